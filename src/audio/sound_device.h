// The sound device: a table of sources, each the decoded PCM of one sound
// file, and a table of voices, duplicates of a source that share its samples
// and play on their own. Every method takes the slot number last; a slot
// beyond the table or an empty slot makes it do nothing.
#pragma once

#include "base/slot_table.h"
#include "platform/audio.h"
#include "types.h"

constexpr u32 DSBPLAY_LOOPING = 1;
constexpr u32 DS3DMODE_NORMAL = 0;
constexpr u32 DS3DMODE_HEADRELATIVE = 1;
constexpr u32 DS3DMODE_DISABLE = 2;

struct SoundSource {
    u32 length = 0;
    platform::audio::BufferId buffer = 0;
};
using SoundVoice = SoundSource;

class SoundDevice {
  public:
    SoundDevice();
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    bool Init();
    bool IsInitialized() const { return initialized; }
    void SetPrimaryVolume(i32 volume);

    void CreateSources(u16 count);
    bool LoadSource(const char* path, u16 slot);
    bool LoadSourceFromPcm(u16 rate, u8 bits, u32 size, const u8* pcm, u16 slot);
    u32 GetSourceLength(u16 slot) const;
    void SetSourcePlayCursor(u32 position, u16 slot);
    u32 GetSourcePlayCursor(u16 slot) const;
    bool IsSourcePlaying(u16 slot) const;
    void PlaySource(u32 flags, u16 slot);
    void StopSource(u16 slot);
    void ReleaseSource(u16 slot);
    void DestroySources();

    void CreateVoices(u16 count);
    void DuplicateIntoVoice(u16 source, u16 voice);
    u32 GetVoiceLength(u16 voice) const;
    void SetVoicePlayCursor(u32 position, u16 voice);
    u32 GetVoicePlayCursor(u16 voice) const;
    // Busy from the moment PlayVoice starts it until a one-shot play ends
    // or the voice is stopped.
    bool IsVoicePlaying(u16 voice) const;
    void PlayVoice(u32 flags, u16 voice);
    void StopVoice(u16 voice);
    void ReleaseVoice(u16 voice);
    void DestroyVoices();

    // Positional sound. Nothing in the game moves the listener or a sound,
    // so every effect is heard centred and at full level; these keep the
    // interface and change nothing that is heard.
    void SetSourceDistances(f32, f32, u16) {}
    void SetSourcePosition(f32, f32, f32, u16) {}
    void SetSourceVelocity(f32, f32, f32, u16) {}
    void SetSourceConeAngles(u32, u32, u16) {}
    void SetSourceConeOrientation(f32, f32, f32, u16) {}
    void SetSourceConeOutsideVolume(i32, u16) {}
    void SetSourceMode(u32, u16) {}
    void SetVoiceDistances(f32, f32, u16) {}
    void SetVoicePosition(f32, f32, f32, u16) {}
    void SetVoiceVelocity(f32, f32, f32, u16) {}
    void SetVoiceConeAngles(u32, u32, u16) {}
    void SetVoiceConeOrientation(f32, f32, f32, u16) {}
    void SetVoiceConeOutsideVolume(i32, u16) {}
    void SetVoiceMode(u32, u16) {}
    void SetDistanceFactor(f32) {}
    void SetDopplerFactor(f32) {}
    void SetListenerPosition(f32, f32, f32) {}
    void SetListenerVelocity(f32, f32, f32) {}
    void SetListenerOrientation(f32, f32, f32, f32, f32, f32) {}
    void SetRolloffFactor(f32) {}
    void CommitDeferredSettings() {}

    u16 GetSourceCount() const { return sources.Count(); }
    u16 GetVoiceCount() const { return voices.Count(); }

  private:
    // The entry at a slot that holds a buffer; null otherwise.
    static const SoundSource* Loaded(const SlotTable<SoundSource>& table, u16 slot);
    static bool Release(SlotTable<SoundSource>& table, u16 slot);
    static void SetCursor(const SoundSource* entry, u32 position);

    i32 savedPrimaryVolume = 0;
    bool initialized = false;
    SlotTable<SoundSource> sources;
    SlotTable<SoundVoice> voices;
};

extern SoundDevice soundDevice;

bool AlwaysFalse();
