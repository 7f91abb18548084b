// Seeds for the image decoder: small DDS files of each kind it reads.
#include <cstring>
#include <vector>

#include "corpus.h"

namespace {

std::vector<unsigned char> Dds(unsigned width, unsigned height, unsigned fourCC, unsigned bits,
                               const unsigned masks[4], unsigned bodyBytes) {
    // The buffer is filled with 0x5A and its first 128 bytes are then cleared, so unset header
    // fields read as zero while the pixel data does not.
    std::vector<unsigned char> h(128 + bodyBytes, 0x5A);
    std::memset(h.data(), 0, 128);
    auto put = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    std::memcpy(h.data(), "DDS ", 4);
    put(4, 124);
    put(12, height);
    put(16, width);
    put(76, 32);
    // 0x4 marks a four-character code, 0x40 plain RGB and 0x1 an alpha mask: argb gives 0x41,
    // rgb565 gives 0x40.
    put(80, fourCC ? 0x4 : (0x40 | (masks[3] ? 0x1 : 0)));
    put(84, fourCC);
    put(88, bits);
    for (int i = 0; i < 4; ++i)
        put(92 + 4 * i, masks[i]);
    return h;
}

} // namespace

FUZZ_CORPUS(dds) {
    const unsigned none[4] = {0, 0, 0, 0};
    const unsigned argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const unsigned rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
    // Body sizes are exact. DXT counts whole 4x4 blocks, so 5x5 takes 2 * 2 blocks of 16 bytes, 64
    // in all; argb takes 3 * 2 * 4 = 24.
    fuzz_corpus::WriteSeed("dxt1.dds", Dds(8, 4, 0x31545844, 0, none, 16));
    fuzz_corpus::WriteSeed("dxt3.dds", Dds(4, 8, 0x33545844, 0, none, 32));
    fuzz_corpus::WriteSeed("dxt5.dds", Dds(5, 5, 0x35545844, 0, none, 64));
    fuzz_corpus::WriteSeed("argb.dds", Dds(3, 2, 0, 32, argb, 24));
    fuzz_corpus::WriteSeed("rgb565.dds", Dds(2, 3, 0, 16, rgb565, 12));
}
