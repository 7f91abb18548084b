// The music player: one track at a time, read from a KMP or MIDI file and
// played by the platform's sequencer. Positions are music time, 768 units
// per quarter note. Stopping keeps the position reached, so the next Play
// resumes there.
#pragma once

#include <memory>

#include "audio/music_file.h"
#include "types.h"

// A track's loop value counts from one quarter note before the loop start.
constexpr u32 MUSIC_LOOP_OFFSET = 768;
constexpr u8 MUSIC_TRACK_NONE = 255;

class MusicPlayer {
  public:
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool Init();
    bool IsInitialized() const { return performanceReady; }
    // Unloads, then reads a track; false (nothing loaded) when the file is
    // missing or damaged. Does not play.
    bool Load(const char* path);
    void Unload();
    void Play();
    void Stop();
    void Rewind();
    void SetStartPoint(u32 musicTime);
    u32 GetPosition() const;
    u32 GetLength() const;
    void SetLoopPoints(u32 start, u32 end);
    void SetLoopMode(u32 mode);
    u32 GetLoopMode() const { return loopMode; }
    u32 GetLoopStart() const { return loopStart; }
    // From Play until Stop, or until a track played without its loop ends.
    bool IsPlaying() const;
    const char* GetName() const { return name; }
    // Hundredths of a decibel, 0 = full; it stays set for later tracks.
    void SetMasterVolume(i32 volume);

    bool IsLoaded() const { return segmentLoaded; }

  private:
    void ApplyLoop(u32 end);

    std::unique_ptr<u8[]> body;
    u32 bodyLength;
    u32 startPoint;
    u32 loopMode;
    u32 loopStart;
    char name[MUSIC_TITLE_SIZE];
    bool performanceReady;
    bool segmentLoaded;
    bool repeating;
    bool playing;
};

extern MusicPlayer musicPlayer;

// Plays "%s\music\%02u.kmp" from music time start and marks the track as
// heard and current; the current track is left alone, 255 stops the music.
void PlayMusicTrack(u8 track, u32 start);
void PlayMusic(u8 track);
u32 AlwaysZero();
