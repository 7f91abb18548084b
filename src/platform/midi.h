// Music: a Standard MIDI File sequencer of our own driving a General MIDI
// synthesiser. One sequence is loaded at a time; it plays inside the sound
// output's mix, so its clock is the output's sample clock.
//
// Music time counts 768 units per quarter note whatever the file's own
// division. A play starts at a music time; the controllers, programs and
// pitch bends before it are sent first, its notes are not. A looping
// sequence jumps from its loop end back to its loop start forever.
#pragma once

#include <vector>

#include "types.h"

namespace platform::midi {

constexpr u32 MUSIC_TIME_PER_QUARTER = 768;

// Hooks the sequencer into the sound output (which it opens). The
// synthesiser and its SoundFont come with the first piece loaded, so a start
// reads none of it before it shows a picture: the file VOSTRELANE_SOUNDFONT
// names, then those of a fixed list, the first that is a regular file the
// synthesiser takes. Which one it is, or that there is none and why, is said
// on the terminal then, once a run.
// Without a SoundFont the sequencer still runs and the music is silent.
// False when there is no sound output at all.
bool Init();
void Shutdown();
bool IsInitialized();
// The SoundFont in use, "" when none was found; looked for now if no piece
// has been loaded yet.
const char* SoundFontPath();
// How many times this process has opened a SoundFont's file. The file stays
// open while the synthesiser lives, however many instruments it reads.
u32 SoundFontFileOpens();
// What this process has read of its SoundFonts' files: the reads made, the
// bytes they read, and the bytes read while the mixer lock was held, where
// every read holds back the sound card's next period. A piece's samples are
// read when it is loaded, before the lock is taken.
struct SoundFontReads {
    u64 reads;
    u64 bytes;
    u64 bytesUnderMixerLock;
};
SoundFontReads SoundFontReadCounts();

// Parses and installs a sequence; the one loaded before is dropped. False
// (and nothing loaded) for data that is not a well-formed type 0 or 1 file
// with a metrical division.
bool Load(const u8* data, u32 size);
void Unload();
bool IsLoaded();
// The music time of the last event or end of track.
u32 GetLength();

// Loops between start and end, or plays once when looping is false. A loop
// whose start is not before its end loops the whole sequence.
void SetLoop(bool looping, u32 start, u32 end);
void Play(u32 startPoint);
// Ends the play at once; GetPosition keeps the time reached.
void Stop();
// Between Play and Stop, until a sequence played without its loop reaches
// its end.
bool IsPlaying();
// The music time reached (inside the loop for a looping sequence).
u32 GetPosition();

// Hundredths of a decibel, 0 = full level; kept across sequences.
void SetMasterVolume(i32 hundredthsOfDb);
i32 GetMasterVolume();

// Reverb and chorus of the synthesiser, on by default. Their running state
// makes two renders of the same notes differ slightly; level measurements
// switch them off.
void SetEffects(bool on);

// Every event sent to the synthesiser, for tests: the music time it belongs
// to, its status and data bytes, and whether it was sent as part of the
// state before a start point. Called on the sound thread under its lock.
struct SentEvent {
    u32 musicTime;
    u8 status;
    u8 data1;
    u8 data2;
    bool chased;
};
using EventObserver = void (*)(const SentEvent& event, void* user);
void SetEventObserver(EventObserver observer, void* user);

} // namespace platform::midi
