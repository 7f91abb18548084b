// Shared helpers of the sound and music tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "types.h"

namespace audio_test {

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

inline std::string Str(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}
inline std::vector<u8> Vec(const std::string& s) {
    return std::vector<u8>(s.begin(), s.end());
}

// A repeatable byte sequence with no structure an encoder could use.
inline std::vector<u8> Noise(u32 n, u32 seed = 1) {
    std::vector<u8> out(n);
    for (u32 i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<u8>(seed >> 16);
    }
    return out;
}

// Root-mean-square level of one channel of interleaved stereo.
inline double Rms(const std::vector<float>& stereo, size_t from, size_t to, int channel = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = from; f < to; ++f, ++n)
        sum += double(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return n ? std::sqrt(sum / n) : 0.0;
}

// Energy of one frequency in a span of a channel (Goertzel).
inline double ToneLevel(const std::vector<float>& stereo, size_t from, size_t to, double frequency,
                        double rate = 44100.0) {
    double w = 2.0 * M_PI * frequency / rate, c = 2.0 * std::cos(w), s1 = 0, s2 = 0;
    for (size_t f = from; f < to; ++f) {
        double s0 = stereo[2 * f] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return std::sqrt(power) / double(to - from);
}

} // namespace audio_test
