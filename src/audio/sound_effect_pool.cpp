#include "audio/sound_effect_pool.h"

#include "audio/sound_device.h"
#include "shell/shell_globals.h"

[[gnu::init_priority(global_order::SOUND_EFFECT_POOL)]] SoundEffectPool soundEffectPool;

void SoundEffectPool::CreateChannels(u8 count) {
    if (!soundDevice) return;
    soundDevice->DestroyVoices();
    if (count != 0 && voiceCount == 0) {
        voiceCount = count;
        soundDevice->CreateVoices(count);
    }
}

u8 SoundEffectPool::Play(u32 flags, u16 effect) {
    if (!soundDevice) return NONE_U8;
    u8 v = nextVoice;
    // With no voices the search has nothing to test; the play is silent.
    if (voiceCount != 0) {
        while (soundDevice->IsVoicePlaying(v)) {
            v = v < voiceCount - 1 ? static_cast<u8>(v + 1) : 0;
            if (v == nextVoice) return NONE_U8;
        }
    }
    soundDevice->ReleaseVoice(v);
    soundDevice->DuplicateIntoVoice(effect, v);
    soundDevice->SetVoiceMode(DS3DMODE_DISABLE, v);
    soundDevice->PlayVoice(flags, v);
    nextVoice = v < voiceCount - 1 ? static_cast<u8>(v + 1) : 0;
    return v;
}
