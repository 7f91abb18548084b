// Seeds for the image decoder: the demo's own pictures and a few drawn ones
// in every format and layout the game reads.
#include <cstring>
#include <string>
#include <vector>

#include "corpus.h"
#include "datakit/image_writer.h"
#include "mkdemo/title_images.h"
#include "platform/image.h"

namespace {

// The pixels are four bytes each, row by row from the first, so rgba holds width * height * 4
// bytes.
struct Picture {
    std::string name;
    u32 width, height;
    std::vector<u8> rgba;
};

Picture FromCanvas(const char* name, const mkdemo::Canvas& c) {
    return {name, c.Width(), c.Height(), c.ToRgba8()};
}

// Bands of colour with a soft alpha edge: runs for the run-length coders and
// gradients for the rest.
Picture Drawn() {
    // Neither side is a multiple of four or a power of two, so row padding and partial blocks come
    // into play.
    Picture p{"bands", 13, 9, {}};
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            // Four columns share a value: x / 4 goes from 0 to 3, giving 0, 80, 160 and 240, which
            // still fits a u8.
            u8 band = static_cast<u8>((x / 4) * 80);
            // The cast keeps the low byte of the alpha: columns 10, 11 and 12 give 400, 440 and
            // 480, stored as 144, 184 and 224.
            p.rgba.insert(p.rgba.end(), {band, static_cast<u8>(y * 28), static_cast<u8>(255 - band),
                                         static_cast<u8>(x < 10 ? 255 : 40 * x)});
        }
    return p;
}

std::vector<u8> Dxt1(u32 width, u32 height) {
    std::vector<u8> h(128, 0);
    auto put = [&](size_t at, u32 v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<u8>(v >> (8 * i));
    };
    std::memcpy(h.data(), "DDS ", 4);
    put(4, 124);
    put(12, height);
    put(16, width);
    put(76, 32);
    put(80, 0x4);
    put(84, 0x31545844);
    // Sides round up to whole 4x4 blocks of 8 bytes: 8x12 makes 2 * 3 = 6 blocks, 48 bytes after
    // the header. Each block holds the little-endian colours 0xF800 and 0x001F, then 32 bits of
    // two-bit indices; the first colour being larger selects the four-colour mode.
    for (u32 i = 0; i < (width + 3) / 4 * ((height + 3) / 4); ++i)
        h.insert(h.end(), {0x00, 0xF8, 0x1F, 0x00, 0x34, 0x12, 0xC0, 0x0F});
    return h;
}

} // namespace

FUZZ_CORPUS(image) {
    std::vector<Picture> pictures = {FromCanvas("emblem", mkdemo::PaintEmblem()),
                                     FromCanvas("arrows", mkdemo::PaintTitleArrows()), Drawn()};
    for (const Picture& p : pictures) {
        const u8* px = p.rgba.data();
        std::vector<u8> bytes;
        // A picture that an encoder refuses gets no seed in that format, and the others are still
        // written.
        if (platform::EncodePng(p.width, p.height, px, &bytes))
            fuzz_corpus::WriteSeed(p.name + ".png", bytes);
        if (platform::EncodeJpeg(p.width, p.height, px, false, &bytes))
            fuzz_corpus::WriteSeed(p.name + ".jpg", bytes);
        if (platform::EncodeJpeg(p.width, p.height, px, true, &bytes))
            fuzz_corpus::WriteSeed(p.name + "-progressive.jpg", bytes);
        // The depth goes into each file name, because WriteSeed truncates an existing file and
        // equal names would leave only the last.
        for (u32 bits : {8u, 24u, 32u}) {
            std::string b = std::to_string(bits);
            fuzz_corpus::WriteSeed(p.name + "-" + b + ".bmp", datakit::BmpBytes(p.width, p.height, px, bits));
            fuzz_corpus::WriteSeed(p.name + "-" + b + ".tga",
                                   datakit::TgaBytes(p.width, p.height, px, bits, false));
            fuzz_corpus::WriteSeed(p.name + "-" + b + "-rle.tga",
                                   datakit::TgaBytes(p.width, p.height, px, bits, true, bits == 24));
        }
    }
    fuzz_corpus::WriteSeed("dxt1.dds", Dxt1(8, 12));
}
