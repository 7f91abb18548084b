// The sound output: one 44,100 Hz stereo stream mixed by our own mixer from
// static mono PCM buffers (each at its own rate, resampled) and the music
// synthesiser.
//
// A buffer holds its samples; a duplicate shares them and plays on its own
// from its own position. The busy test of a buffer is a playing flag set the
// moment it is started and cleared when a one-shot play reaches its end, so
// a buffer started this frame already reads as busy.
//
// Without a sound card the mixer still runs: in pulled mode nothing is
// opened and whoever wants samples (tests, benchmarks) calls Render.
#pragma once

#include "types.h"

namespace platform::audio {

constexpr u32 OUTPUT_RATE = 44100;
constexpr u32 OUTPUT_CHANNELS = 2;
// The highest rate a buffer may have.
constexpr u32 MAX_BUFFER_RATE = 200000;

using BufferId = u32; // 0 = none

// Pulled mode: Open opens no device and the mixer runs only inside Render;
// a device opened before it was set plays silence meanwhile.
void SetPulledMode(bool pulled);
bool IsPulledMode();

// Silent mode, for replays that measure the game itself: the music starts
// no synthesiser, and Render gives silence while every voice and the music
// still move on exactly as if they were heard. Set it before the first Open.
void SetSilentMode(bool silent);
bool IsSilentMode();

// Counted: each successful Open is matched by one Close. False when no
// output exists (the game then runs without sound).
bool Open();
void Close();
bool IsOpen();
// True while the mix plays on a sound card, on the card's own clock.
bool IsOnDevice();

// Mono PCM, 8-bit unsigned or 16-bit signed little-endian. The bytes are
// copied. 0 when the format is refused (rate 0 or above the maximum, other
// widths, no samples).
BufferId CreateBuffer(u32 rate, u8 bits, const void* pcm, u32 size);
// A new buffer sharing the samples of source, stopped at position 0.
BufferId DuplicateBuffer(BufferId source);
void ReleaseBuffer(BufferId buffer);

void PlayBuffer(BufferId buffer, bool looping);
// Stops and moves the position back to 0.
void StopBuffer(BufferId buffer);
bool IsBufferPlaying(BufferId buffer);
// Positions in bytes of the buffer's PCM.
u32 GetBufferPosition(BufferId buffer);
void SetBufferPosition(BufferId buffer, u32 byteOffset);
u32 GetBufferLength(BufferId buffer);
// Number of live buffers (tests check that nothing is left behind).
u32 BufferCount();

// Volume of the whole mix in hundredths of a decibel, 0 = full.
void SetOutputVolume(i32 hundredthsOfDb);

// Mixes frames of interleaved stereo into out and advances every voice and
// the music. Called by the sound card's callback, or directly in pulled mode.
void Render(i16* out, u32 frames);
void RenderFloat(float* out, u32 frames);
// Moves every voice and the music on by frames as Render would, making no
// sample: the same positions, the same one-shot ends, the same loops.
void Advance(u32 frames);

} // namespace platform::audio
