// Shared between the platform's sound units only.
#pragma once

#include <mutex>

#include "types.h"

namespace platform::audio {

// Everything the mixer and the music sequencer share is guarded by this
// lock; the sound card's callback holds it while it mixes.
std::mutex& MixerLock();

// Called under the mixer lock at the start of every mix: writes frames of
// interleaved stereo music into out (which is cleared before). A null out
// moves the music on by frames without making sound.
using MusicRenderer = void (*)(float* out, u32 frames);
void SetMusicRenderer(MusicRenderer renderer);

} // namespace platform::audio
