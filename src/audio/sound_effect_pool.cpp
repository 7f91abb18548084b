/*
 * Shares the sound device's voices among effects in turn and remembers which voices carry an owned
 * loop. PlayLoop builds on Play and then notes the owner in loopOwners, which the stop methods
 * read to decide what to release. Until a device is set, plays return 255 and nothing sounds.
 */
#include "audio/sound_effect_pool.h"

#include "audio/sound_device.h"
#include "base/shell_globals.h"

[[gnu::init_priority(global_order::SOUND_EFFECT_POOL)]] SoundEffectPool soundEffectPool;

void SoundEffectPool::CreateChannels(u8 count) {
    if (!soundDevice) return;
    for (u8& owner : loopOwners)
        owner = NO_LOOP;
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
            // With voiceCount 8 and nextVoice 6 the search tries 6, 7, 0 and on to 5, and gives up
            // once it is back at 6.
            v = v < voiceCount - 1 ? static_cast<u8>(v + 1) : 0;
            if (v == nextVoice) return NONE_U8;
        }
    }
    soundDevice->ReleaseVoice(v);
    // A leftover owner would let a late StopLoop for the old loop cut off the sound that now takes
    // this voice.
    if (v < SOUND_EFFECT_VOICE_COUNT) loopOwners[v] = NO_LOOP;
    soundDevice->DuplicateIntoVoice(effect, v);
    soundDevice->SetVoiceMode(DS3DMODE_DISABLE, v);
    soundDevice->PlayVoice(flags, v);
    nextVoice = v < voiceCount - 1 ? static_cast<u8>(v + 1) : 0;
    return v;
}

u8 SoundEffectPool::PlayLoop(u16 effect, u8 owner) {
    u8 v = Play(DSBPLAY_LOOPING, effect);
    if (v < SOUND_EFFECT_VOICE_COUNT) loopOwners[v] = owner;
    return v;
}

void SoundEffectPool::StopLoop(u8 voice) {
    if (voice >= SOUND_EFFECT_VOICE_COUNT || loopOwners[voice] == NO_LOOP) return;
    loopOwners[voice] = NO_LOOP;
    if (soundDevice) soundDevice->ReleaseVoice(voice);
}

void SoundEffectPool::StopLoopsOf(u8 owner) {
    for (u8 v = 0; v < SOUND_EFFECT_VOICE_COUNT; ++v)
        if (loopOwners[v] == owner) StopLoop(v);
}

void SoundEffectPool::StopAllLoops() {
    for (u8 v = 0; v < SOUND_EFFECT_VOICE_COUNT; ++v)
        StopLoop(v);
}

u8 SoundEffectPool::LoopOwner(u8 voice) const {
    return voice < SOUND_EFFECT_VOICE_COUNT ? loopOwners[voice] : NO_LOOP;
}
