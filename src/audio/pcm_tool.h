// Tools for PCM in memory: stretch to full range, and trim repeated edges.
#pragma once

#include <memory>

#include "types.h"

// 8-bit samples are unsigned (silence 128), 16-bit signed little-endian.
struct PcmBuffer {
    u8 channels = 1;
    u8 bitsPerSample = 16;
    u32 sampleRate = 44100;
    u32 size = 0;
    std::unique_ptr<u8[]> samples;
};

class PcmTool {
  public:
    // Data that is silent, or already touches an end of the range, is left
    // as it is.
    static void Normalize(PcmBuffer& buffer);
    // Drops the run of frames at the start that repeat the first frame and
    // the run at the end that repeat the last, then puts lead copies of the
    // first frame before the rest and trail copies of the last remaining
    // frame after it. A frame is one sample of every channel.
    static void TrimRepeatedEdges(PcmBuffer& buffer, u32 lead, u32 trail);
};
