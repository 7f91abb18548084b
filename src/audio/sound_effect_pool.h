// The one way the game plays a sound effect: effect n (0 to 26) is source
// slot n of the sound device, played on the next free of the pool's voices,
// taken in turn. A play that finds every voice busy is dropped.
#pragma once

#include "types.h"

class SoundDevice;

constexpr u16 SOUND_EFFECT_BANK_SIZE = 27;
constexpr u8 SOUND_EFFECT_VOICE_COUNT = 8;

class SoundEffectPool {
  public:
    SoundEffectPool() = default;
    void SetSoundDevice(SoundDevice* device) { soundDevice = device; }
    void CreateChannels(u8 count);
    // flags 0 plays once; 1 loops until the caller releases the returned
    // voice with SoundDevice::ReleaseVoice. 255 when every voice was busy.
    u8 Play(u32 flags, u16 effect);

    u8 nextVoice = 0;
    u8 voiceCount = 0;
    SoundDevice* soundDevice = nullptr;
};

extern SoundEffectPool soundEffectPool;
