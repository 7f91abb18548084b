// Image files in memory to RGBA8 pixels: BMP, PNG, TGA, JPEG and DDS
// (uncompressed, DXT1, DXT3, DXT5). Rows top first. Image files come from
// data files, so every header is checked before anything is sized from it:
// at most 4096 pixels a side, no empty side, and no more pixels than the
// file's bytes can hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "types.h"

namespace platform {

struct Image {
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> pixels; // width * height * 4
};

// False for an unknown format or a damaged file (out is then empty).
bool DecodeImage(const u8* data, u32 size, Image* out);
// The stored size without decoding the pixels.
bool GetImageSize(const u8* data, u32 size, u32* width, u32* height);
// A file's bytes as a key: their length and SHA-256 digest. Two files with
// one key are taken for the same bytes, so the hash is one made to resist
// pairs of files crafted to share it.
struct ContentKey {
    std::array<u8, 32> digest{};
    u32 size = 0;
    bool operator==(const ContentKey&) const = default;
};
struct ContentKeyHash {
    size_t operator()(const ContentKey& key) const {
        size_t h = 0;
        std::memcpy(&h, key.digest.data(), sizeof h);
        return h;
    }
};
ContentKey ContentKeyOf(const u8* data, u32 size);

// What DecodeImage gives for these bytes, its size and whether it decodes,
// without the pixels: each file is decoded once a process and what that
// gave is kept by the bytes' content key (a damaged file fails every time;
// a changed one is other bytes, decoded afresh). At most
// DECODED_SIZES_KEPT files are kept, the longest unasked going first.
bool DecodedImageSize(const u8* data, u32 size, u32* width, u32* height);
// The same, for bytes whose key is already known (key is theirs).
bool DecodedImageSize(const ContentKey& key, const u8* data, u32 size, u32* width, u32* height);
constexpr size_t DECODED_SIZES_KEPT = 4096;
size_t DecodedSizesKept();
// Resamples to the given size (triangle filter).
bool ResizeImage(const Image& in, u32 width, u32 height, Image* out);
u32 NextPowerOfTwo(u32 value);

// PNG of RGBA8 pixels (tests, tools).
bool WritePng(const char* path, u32 width, u32 height, const u8* rgba);
bool EncodePng(u32 width, u32 height, const u8* rgba, std::vector<u8>* out);
// JPEG of RGBA8 pixels, alpha dropped (test fixtures).
bool EncodeJpeg(u32 width, u32 height, const u8* rgba, bool progressive, std::vector<u8>* out);

} // namespace platform
