/*
 * Builds BMP and TGA files in memory from rows of RGBA pixels, top row first. With 8 bits, Palette
 * reduces the picture to a colour table and one index per pixel; otherwise each pixel is stored as
 * blue, green, red and, at 32 bits, alpha. Multi-byte header numbers go out low byte first through
 * Put16 and Put32. The code expects bits to be 8, 24 or 32.
 */
#include "datakit/image_writer.h"

#include <cstring>
#include <map>

namespace datakit {

namespace {

void Put16(std::vector<u8>* b, u32 v) {
    b->push_back(static_cast<u8>(v));
    b->push_back(static_cast<u8>(v >> 8));
}

void Put32(std::vector<u8>* b, u32 v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

u32 PixelAt(const u8* rgba, size_t i) {
    const u8* p = rgba + i * 4;
    // The cast comes before the shift because an alpha of 128 or more shifted by 24 does not fit a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

// Palette of the first 256 colours and each pixel's entry.
std::vector<u32> Palette(u32 width, u32 height, const u8* rgba, std::vector<u8>* indices) {
    std::vector<u32> palette;
    std::map<u32, u8> entry;
    indices->resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < indices->size(); ++i) {
        u32 c = PixelAt(rgba, i);
        auto it = entry.find(c);
        // Entries are numbered as colours first appear; once 256 are taken, a further new colour
        // is drawn with entry 0.
        if (it == entry.end() && palette.size() < 256) {
            it = entry.emplace(c, static_cast<u8>(palette.size())).first;
            palette.push_back(c);
        }
        (*indices)[i] = it == entry.end() ? 0 : it->second;
    }
    return palette;
}

} // namespace

std::vector<u8> BmpBytes(u32 width, u32 height, const u8* rgba, u32 bits) {
    std::vector<u8> indices;
    std::vector<u32> palette;
    if (bits == 8) palette = Palette(width, height, rgba, &indices);
    // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12,
    // 9 of pixels and 3 of padding.
    u32 stride = (width * bits + 31) / 32 * 4;
    // The header fields below come to 54 bytes; the palette follows, then the pixels.
    u32 pixelsAt = 54 + static_cast<u32>(palette.size()) * 4;
    std::vector<u8> b = {'B', 'M'};
    Put32(&b, pixelsAt + stride * height);
    Put32(&b, 0);
    Put32(&b, pixelsAt);
    Put32(&b, 40);
    Put32(&b, width);
    Put32(&b, height);
    Put16(&b, 1);
    Put16(&b, bits);
    Put32(&b, 0);
    Put32(&b, stride * height);
    Put32(&b, 2835);
    Put32(&b, 2835);
    Put32(&b, static_cast<u32>(palette.size()));
    Put32(&b, 0);
    for (u32 c : palette) {
        b.push_back(static_cast<u8>(c >> 16));
        b.push_back(static_cast<u8>(c >> 8));
        b.push_back(static_cast<u8>(c));
        b.push_back(0);
    }
    for (u32 row = 0; row < height; ++row) {
        // A positive height in a BMP means that the bottom row is stored first.
        u32 y = height - 1 - row;
        size_t start = b.size();
        for (u32 x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            const u8* p = rgba + i * 4;
            if (bits == 8) {
                b.push_back(indices[i]);
            } else {
                b.push_back(p[2]);
                b.push_back(p[1]);
                b.push_back(p[0]);
                if (bits == 32) b.push_back(p[3]);
            }
        }
        b.resize(start + stride, 0);
    }
    return b;
}

std::vector<u8> TgaBytes(u32 width, u32 height, const u8* rgba, u32 bits, bool rle, bool bottomUp) {
    std::vector<u8> indices;
    std::vector<u32> palette;
    if (bits == 8) palette = Palette(width, height, rgba, &indices);
    std::vector<u8> b;
    b.push_back(0);
    b.push_back(bits == 8 ? 1 : 0);
    b.push_back(static_cast<u8>((bits == 8 ? 1 : 2) + (rle ? 8 : 0)));
    Put16(&b, 0);
    Put16(&b, static_cast<u32>(palette.size()));
    b.push_back(bits == 8 ? 32 : 0);
    Put16(&b, 0);
    Put16(&b, 0);
    Put16(&b, width);
    Put16(&b, height);
    b.push_back(static_cast<u8>(bits));
    b.push_back(static_cast<u8>((bottomUp ? 0 : 0x20) | (bits == 32 ? 8 : 0)));
    for (u32 c : palette)
        for (int k : {16, 8, 0, 24})
            b.push_back(static_cast<u8>(c >> k));
    u32 bytes = bits / 8;
    auto stored = [&](size_t n) {
        size_t y = n / width, x = n % width;
        // n counts in file order: bottom up at height 4, file row 0 is picture row 3.
        size_t i = (bottomUp ? height - 1 - y : y) * width + x;
        const u8* p = rgba + i * 4;
        u8 out[4] = {p[2], p[1], p[0], p[3]};
        if (bits == 8) out[0] = indices[i];
        return std::vector<u8>(out, out + bytes);
    };
    size_t count = static_cast<size_t>(width) * height;
    for (size_t n = 0; n < count;) {
        if (!rle) {
            std::vector<u8> s = stored(n++);
            b.insert(b.end(), s.begin(), s.end());
            continue;
        }
        // A run of equal pixels, or a raw packet up to the next run.
        size_t run = 1;
        // Compares stored bytes, so at 24 bits pixels that differ only in alpha still form a run.
        // The packet byte has 7 bits for the length less 1, hence the limit of 128.
        while (n + run < count && run < 128 && stored(n + run) == stored(n))
            ++run;
        if (run > 1) {
            b.push_back(static_cast<u8>(0x80 | (run - 1)));
            std::vector<u8> s = stored(n);
            b.insert(b.end(), s.begin(), s.end());
            n += run;
            continue;
        }
        size_t raw = 1;
        // Stops before a pixel that equals its successor, leaving it to start a run: A B C C
        // becomes a raw packet of 2 (header 0x01) and a run of 2 (header 0x81).
        while (n + raw < count && raw < 128 &&
               !(n + raw + 1 < count && stored(n + raw) == stored(n + raw + 1)))
            ++raw;
        b.push_back(static_cast<u8>(raw - 1));
        for (size_t k = 0; k < raw; ++k) {
            std::vector<u8> s = stored(n + k);
            b.insert(b.end(), s.begin(), s.end());
        }
        n += raw;
    }
    return b;
}

} // namespace datakit
