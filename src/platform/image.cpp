#include "platform/image.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {

namespace {

constexpr u32 DDS_HEADER_BYTES = 128;
constexpr u32 DDPF_ALPHAPIXELS = 0x1;
constexpr u32 DDPF_FOURCC = 0x4;
constexpr u32 DDPF_RGB = 0x40;
constexpr u32 DDPF_LUMINANCE = 0x20000;
constexpr u32 MAX_SIDE = 16384;

u32 Le32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

struct DdsInfo {
    u32 width = 0, height = 0, flags = 0, fourCC = 0, bits = 0;
    u32 masks[4] = {};
};

bool ReadDdsHeader(const u8* data, u32 size, DdsInfo* info) {
    if (size < DDS_HEADER_BYTES || std::memcmp(data, "DDS ", 4) != 0 || Le32(data + 4) != 124) return false;
    info->height = Le32(data + 12);
    info->width = Le32(data + 16);
    info->flags = Le32(data + 80);
    info->fourCC = Le32(data + 84);
    info->bits = Le32(data + 88);
    for (int i = 0; i < 4; ++i)
        info->masks[i] = Le32(data + 92 + 4 * i);
    return info->width > 0 && info->height > 0 && info->width <= MAX_SIDE && info->height <= MAX_SIDE;
}

// Value of a channel under a bit mask, scaled to 0..255.
u8 Channel(u32 pixel, u32 mask) {
    if (mask == 0) return 0;
    u32 shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    u32 max = mask >> shift;
    u32 value = (pixel & mask) >> shift;
    return static_cast<u8>((value * 255 + max / 2) / max);
}

void Rgb565(u16 c, u8 out[3]) {
    out[0] = static_cast<u8>(((c >> 11) & 31) * 255 / 31);
    out[1] = static_cast<u8>(((c >> 5) & 63) * 255 / 63);
    out[2] = static_cast<u8>((c & 31) * 255 / 31);
}

// Colour part of a DXT block into a 4x4 RGBA block.
void DecodeColorBlock(const u8* block, bool allowTransparent, u8 out[16][4]) {
    u16 c0 = static_cast<u16>(block[0] | (block[1] << 8)), c1 = static_cast<u16>(block[2] | (block[3] << 8));
    u8 palette[4][4];
    Rgb565(c0, palette[0]);
    Rgb565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    if (c0 > c1 || !allowTransparent) {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = static_cast<u8>((2 * palette[0][k] + palette[1][k] + 1) / 3);
            palette[3][k] = static_cast<u8>((palette[0][k] + 2 * palette[1][k] + 1) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int k = 0; k < 3; ++k) {
            palette[2][k] = static_cast<u8>((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    u32 bits = Le32(block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out[i], palette[(bits >> (2 * i)) & 3], 4);
}

bool DecodeDds(const u8* data, u32 size, Image* out) {
    DdsInfo info;
    if (!ReadDdsHeader(data, size, &info)) return false;
    const u8* body = data + DDS_HEADER_BYTES;
    u64 available = size - DDS_HEADER_BYTES;
    u32 w = info.width, h = info.height;
    if (info.flags & DDPF_FOURCC) {
        u32 kind = info.fourCC;
        bool dxt1 = kind == 0x31545844, dxt3 = kind == 0x33545844, dxt5 = kind == 0x35545844;
        if (!dxt1 && !dxt3 && !dxt5) return false;
        u64 blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
        u64 blockBytes = dxt1 ? 8 : 16;
        if (blocksX * blocksY * blockBytes > available) return false;
        out->width = w;
        out->height = h;
        out->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
        for (u64 by = 0; by < blocksY; ++by)
            for (u64 bx = 0; bx < blocksX; ++bx) {
                const u8* block = body + (by * blocksX + bx) * blockBytes;
                u8 texels[16][4];
                if (dxt1) {
                    DecodeColorBlock(block, true, texels);
                } else {
                    DecodeColorBlock(block + 8, false, texels);
                    if (dxt3) {
                        for (int i = 0; i < 16; ++i) {
                            u8 nibble = static_cast<u8>((block[i / 2] >> ((i & 1) * 4)) & 15);
                            texels[i][3] = static_cast<u8>(nibble * 17);
                        }
                    } else {
                        u8 a[8];
                        a[0] = block[0];
                        a[1] = block[1];
                        if (a[0] > a[1]) {
                            for (int i = 1; i < 7; ++i)
                                a[i + 1] = static_cast<u8>(((7 - i) * a[0] + i * a[1] + 3) / 7);
                        } else {
                            for (int i = 1; i < 5; ++i)
                                a[i + 1] = static_cast<u8>(((5 - i) * a[0] + i * a[1] + 2) / 5);
                            a[6] = 0;
                            a[7] = 255;
                        }
                        u64 bits = 0;
                        for (int i = 0; i < 6; ++i)
                            bits |= static_cast<u64>(block[2 + i]) << (8 * i);
                        for (int i = 0; i < 16; ++i)
                            texels[i][3] = a[(bits >> (3 * i)) & 7];
                    }
                }
                for (int i = 0; i < 16; ++i) {
                    u64 x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                    if (x < w && y < h) std::memcpy(&out->pixels[(y * w + x) * 4], texels[i], 4);
                }
            }
        return true;
    }
    if (!(info.flags & (DDPF_RGB | DDPF_LUMINANCE))) return false;
    u32 bytesPer = info.bits / 8;
    if (bytesPer < 1 || bytesPer > 4 || info.bits % 8 != 0) return false;
    u64 pitch = static_cast<u64>(w) * bytesPer;
    if (pitch * h > available) return false;
    out->width = w;
    out->height = h;
    out->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    bool luminance = (info.flags & DDPF_LUMINANCE) != 0;
    bool alpha = (info.flags & DDPF_ALPHAPIXELS) != 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const u8* p = body + y * pitch + static_cast<u64>(x) * bytesPer;
            u32 pixel = 0;
            for (u32 k = 0; k < bytesPer; ++k)
                pixel |= static_cast<u32>(p[k]) << (8 * k);
            u8* o = &out->pixels[(static_cast<size_t>(y) * w + x) * 4];
            if (luminance) {
                o[0] = o[1] = o[2] = Channel(pixel, info.masks[0]);
            } else {
                o[0] = Channel(pixel, info.masks[0]);
                o[1] = Channel(pixel, info.masks[1]);
                o[2] = Channel(pixel, info.masks[2]);
            }
            o[3] = alpha ? Channel(pixel, info.masks[3]) : 255;
        }
    return true;
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<u8>*>(context);
    const u8* p = static_cast<const u8*>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

bool DecodeImage(const u8* data, u32 size, Image* out) {
    out->width = out->height = 0;
    out->pixels.clear();
    if (!data || size == 0) return false;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) {
        if (DecodeDds(data, size, out)) return true;
        out->width = out->height = 0;
        out->pixels.clear();
        return false;
    }
    if (size > 0x7FFFFFFF) return false;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!pixels) return false;
    out->width = static_cast<u32>(w);
    out->height = static_cast<u32>(h);
    out->pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

bool GetImageSize(const u8* data, u32 size, u32* width, u32* height) {
    if (!data || size == 0) return false;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) {
        DdsInfo info;
        if (!ReadDdsHeader(data, size, &info)) return false;
        *width = info.width;
        *height = info.height;
        return true;
    }
    if (size > 0x7FFFFFFF) return false;
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &n)) return false;
    *width = static_cast<u32>(w);
    *height = static_cast<u32>(h);
    return true;
}

bool ResizeImage(const Image& in, u32 width, u32 height, Image* out) {
    if (in.width == 0 || in.height == 0 || width == 0 || height == 0) return false;
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    return stbir_resize_uint8_generic(
               in.pixels.data(), static_cast<int>(in.width), static_cast<int>(in.height), 0,
               out->pixels.data(), static_cast<int>(width), static_cast<int>(height), 0, 4, 3, 0,
               STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

u32 NextPowerOfTwo(u32 value) {
    u32 p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

bool EncodePng(u32 width, u32 height, const u8* rgba, std::vector<u8>* out) {
    out->clear();
    return stbi_write_png_to_func(AppendBytes, out, static_cast<int>(width), static_cast<int>(height), 4,
                                  rgba, static_cast<int>(width * 4)) != 0;
}

bool WritePng(const char* path, u32 width, u32 height, const u8* rgba) {
    return stbi_write_png(path, static_cast<int>(width), static_cast<int>(height), 4, rgba,
                          static_cast<int>(width * 4)) != 0;
}

} // namespace platform
