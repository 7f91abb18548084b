// The game's 27 sound effects, synthesised: 0 confirm, 1 cursor, 5 cancel,
// 6 encounter, 21 a looping engine hum, 25 the event chime, the others the
// sounds of attacks and abilities.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace mkdemo {

constexpr u32 SOUND_EFFECT_COUNT = 27;
constexpr u32 SOUND_RATE = 22050;
// Peak level of every effect after normalising (full scale is 32767).
constexpr i32 SOUND_PEAK = 10300;

struct EffectInfo {
    const char* what = ""; // for people reading the data set
    f32 seconds = 0;
};
extern const EffectInfo SOUND_EFFECTS[SOUND_EFFECT_COUNT];

// Mono 16-bit samples at SOUND_RATE, normalised to SOUND_PEAK, of length
// SOUND_EFFECTS[number].seconds. Empty for a number out of range.
std::vector<i16> SynthesiseEffect(u32 number);
u32 EffectSampleCount(u32 number);
// Little-endian 16-bit PCM bytes of the samples.
std::vector<u8> PcmBytes(const std::vector<i16>& samples);

// Writes "sound/sd_000.kvs" to "sound/sd_026.kvs". gameDir ends with '/'.
bool WriteSoundEffects(const std::string& gameDir);

} // namespace mkdemo
