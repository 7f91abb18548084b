/*
 * Edits PCM samples in place of the old ones, either scaling them towards full range or cutting
 * repeated frames at both ends. Normalize makes two passes, one to find the headroom and one to
 * scale. TrimRepeatedEdges builds a new block and swaps it into the buffer.
 */
#include "audio/pcm_tool.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {
i32 Sample16(const u8* p) {
    // The cast to i16 restores the sign: bytes FF FF give -1.
    return static_cast<i16>(p[0] | p[1] << 8);
}
void Store16(u8* p, i32 v) {
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(static_cast<u16>(v) >> 8);
}
} // namespace

void PcmTool::Normalize(PcmBuffer& buffer) {
    if (!buffer.samples || buffer.size == 0) return;
    if (buffer.bitsPerSample == 8) {
        i32 h = 255;
        for (u32 i = 0; i < buffer.size; ++i) {
            i32 s = buffer.samples[i];
            // The distance to the nearer end of the range; h ends as the smallest, the headroom of
            // the loudest sample.
            i32 d = s >= 128 ? 255 - s : s;
            if (d < h) h = d;
        }
        // Every sample at 127 or 128 has no range to stretch.
        if (h >= 127) return;
        for (u32 i = 0; i < buffer.size; ++i) {
            i32 s = buffer.samples[i];
            // With h = 63, sample 192 becomes 254 and sample 63 becomes 0.
            i32 v = s >= 128 ? (s - 128) * 127 / (127 - h) + 127 : 127 - (127 - s) * 127 / (127 - h);
            buffer.samples[i] = static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    } else if (buffer.bitsPerSample == 16) {
        u32 count = buffer.size / 2;
        if (count == 0) return;
        i32 h = 65535;
        for (u32 i = 0; i < count; ++i) {
            i32 s = Sample16(buffer.samples.get() + 2 * i);
            i32 d = s < 0 ? s + 32768 : 32767 - s;
            if (d < h) h = d;
        }
        // The peak is at least 1, so the division below holds even for all zeros.
        i32 peak = h > 32765 ? 1 : 32767 - h;
        for (u32 i = 0; i < count; ++i) {
            i32 s = Sample16(buffer.samples.get() + 2 * i);
            // With a lowest sample of -16384 the peak is 16383 and the result -32769, which
            // Store16 limits to -32768.
            Store16(buffer.samples.get() + 2 * i, static_cast<i32>(static_cast<i64>(s) * 32767 / peak));
        }
    }
}

void PcmTool::TrimRepeatedEdges(PcmBuffer& buffer, u32 lead, u32 trail) {
    u32 frameSize = buffer.channels * (buffer.bitsPerSample / 8u);
    if (!buffer.samples || frameSize == 0 || buffer.size < frameSize) return;
    // Bytes after the last whole frame are not carried over.
    u32 frames = buffer.size / frameSize;
    const u8* s = buffer.samples.get();
    auto same = [&](u32 a, u32 b) {
        return std::memcmp(s + a * frameSize, s + b * frameSize, frameSize) == 0;
    };
    u32 first = 0;
    while (first < frames && same(first, 0))
        ++first;
    u32 last = frames;
    // Stopping at first keeps the two runs from overlapping. Frames A A B C C C give first = 2 and
    // last = 3, so with lead 1 and trail 2 the result is A B B B.
    while (last > first && same(last - 1, frames - 1))
        --last;
    // With every frame the same, the first frame stands for the rest.
    u32 edge = last > first ? last - 1 : 0;
    std::vector<u8> out;
    out.reserve(static_cast<size_t>(lead + (last - first) + trail) * frameSize);
    for (u32 i = 0; i < lead; ++i)
        out.insert(out.end(), s, s + frameSize);
    out.insert(out.end(), s + first * frameSize, s + last * frameSize);
    for (u32 i = 0; i < trail; ++i)
        out.insert(out.end(), s + edge * frameSize, s + (edge + 1) * frameSize);
    auto samples = std::make_unique_for_overwrite<u8[]>(out.size() ? out.size() : 1);
    if (!out.empty()) std::memcpy(samples.get(), out.data(), out.size());
    // The old samples are freed here, so everything read through s must already be in out.
    buffer.samples = std::move(samples);
    buffer.size = static_cast<u32>(out.size());
}
