// Decodes arbitrary bytes as an image of any format the game reads (BMP,
// PNG, TGA, JPEG, DDS), as textures and sprite sheets arrive from data files.
#include <cstdint>
#include <vector>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    u32 w = 0, h = 0;
    bool sized = platform::GetImageSize(data, static_cast<u32>(size), &w, &h);
    if (sized && (w == 0 || h == 0 || w > 8192 || h > 8192)) __builtin_trap();
    // Large pictures the header allows are real allocations, not findings:
    // past 16 M pixels they would only meet the fuzzer's memory limit.
    if (sized && static_cast<uint64_t>(w) * h > (1u << 24)) return 0;
    platform::Image image;
    if (!platform::DecodeImage(data, static_cast<u32>(size), &image)) {
        if (image.width || image.height || !image.pixels.empty()) __builtin_trap();
        return 0;
    }
    if (!sized || image.width != w || image.height != h ||
        image.pixels.size() != static_cast<size_t>(w) * h * 4)
        __builtin_trap();
    // Textures of other sizes grow to powers of two.
    if (static_cast<uint64_t>(w) * h <= 4096) {
        platform::Image scaled;
        if (!platform::ResizeImage(image, platform::NextPowerOfTwo(w), platform::NextPowerOfTwo(h), &scaled))
            __builtin_trap();
    }
    return 0;
}
