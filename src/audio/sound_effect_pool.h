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

    // A looping play that remembers its owner (a combatant slot), so that
    // whoever ends first stops the sound: the attack that started it, or
    // the battle when it cancels that attack or ends. The voice, or 255
    // when every voice was busy.
    u8 PlayLoop(u16 effect, u8 owner);
    // Stops a loop PlayLoop started; 255 and a voice that holds no loop are
    // left alone.
    void StopLoop(u8 voice);
    void StopLoopsOf(u8 owner);
    void StopAllLoops();
    // The owner of the loop on voice, or NO_LOOP.
    u8 LoopOwner(u8 voice) const;
    static constexpr u8 NO_LOOP = 0xFF;

    u8 nextVoice = 0;
    u8 voiceCount = 0;
    SoundDevice* soundDevice = nullptr;

  private:
    u8 loopOwners[SOUND_EFFECT_VOICE_COUNT] = {NO_LOOP, NO_LOOP, NO_LOOP, NO_LOOP,
                                               NO_LOOP, NO_LOOP, NO_LOOP, NO_LOOP};
};

extern SoundEffectPool soundEffectPool;
