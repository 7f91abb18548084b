// BMP, TGA, JPEG and PNG read back what the writers stored, and hostile
// headers and bodies of every format fail cleanly without a buffer sized
// from the header alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "datakit/image_writer.h"
#include "platform/image.h"

using platform::Image;

namespace {

// 1 MiB, exactly the RGBA buffer of a 512 x 512 picture (512 * 512 * 4). The hostile files must
// stay below it, and the sound 512 x 512 file must reach it.
constexpr size_t SMALL_ALLOCATION = 1 << 20;

// Opaque colours with a clear column, seeded noise in the low bits.
std::vector<u8> Picture(u32 w, u32 h) {
    // Seeded on every call, so two calls of one size return the same bytes. The casts wrap in
    // wider pictures: at x = 7 red is 280 - 256 = 24. A 16 x 16 picture has 256 pixels and so at
    // most 256 colours, which an 8-bit palette can hold.
    std::srand(12);
    std::vector<u8> rgba;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {static_cast<u8>(x * 40), static_cast<u8>(y * 50 + std::rand() % 4),
                                     static_cast<u8>(200 - x * 20), static_cast<u8>(x == 1 ? 0 : 255)});
    return rgba;
}

// What a decoder should return for a file that carries no alpha. The argument is a copy, so the
// caller's picture keeps its clear column.
std::vector<u8> Opaque(std::vector<u8> rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return rgba;
}

void Put16(std::vector<u8>* b, size_t at, u32 v) {
    (*b)[at] = static_cast<u8>(v);
    (*b)[at + 1] = static_cast<u8>(v >> 8);
}
// Low half first, as BMP, TGA and DDS headers store their numbers. The bytes are overwritten in
// place, so b must already reach at + 4.
void Put32(std::vector<u8>* b, size_t at, u32 v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
// High byte first, the order of PNG and JPEG fields.
void PutBe16(std::vector<u8>* b, size_t at, u32 v) {
    (*b)[at] = static_cast<u8>(v >> 8);
    (*b)[at + 1] = static_cast<u8>(v);
}
void PutBe32(std::vector<u8>* b, size_t at, u32 v) {
    PutBe16(b, at, v >> 16);
    PutBe16(b, at + 2, v & 0xFFFF);
}

std::vector<u8> Cut(std::vector<u8> b, size_t size) {
    b.resize(size);
    return b;
}

// Each writer's output is decoded and compared byte for byte. The expected column records which
// formats keep alpha: 8-bit and 32-bit TGA and 32-bit BMP do, while 8-bit BMP and both 24-bit
// formats come back opaque.
TEST(ImageFormats, BmpAndTgaReadBackWhatWasWritten) {
    const u32 w = 5, h = 3;
    std::vector<u8> rgba = Picture(w, h);
    struct Case {
        const char* name;
        std::vector<u8> file;
        std::vector<u8> expected;
    } cases[] = {
        {"bmp 8", datakit::BmpBytes(w, h, rgba.data(), 8), Opaque(rgba)},
        {"bmp 24", datakit::BmpBytes(w, h, rgba.data(), 24), Opaque(rgba)},
        {"bmp 32", datakit::BmpBytes(w, h, rgba.data(), 32), rgba},
        {"tga 8", datakit::TgaBytes(w, h, rgba.data(), 8, false), rgba},
        {"tga 24", datakit::TgaBytes(w, h, rgba.data(), 24, false), Opaque(rgba)},
        {"tga 32", datakit::TgaBytes(w, h, rgba.data(), 32, false), rgba},
        {"tga 8 rle", datakit::TgaBytes(w, h, rgba.data(), 8, true), rgba},
        {"tga 24 rle bottom up", datakit::TgaBytes(w, h, rgba.data(), 24, true, true), Opaque(rgba)},
        {"tga 32 rle", datakit::TgaBytes(w, h, rgba.data(), 32, true), rgba},
    };
    for (const Case& c : cases) {
        Image img;
        ASSERT_TRUE(platform::DecodeImage(c.file.data(), static_cast<u32>(c.file.size()), &img)) << c.name;
        EXPECT_EQ(img.width, w) << c.name;
        EXPECT_EQ(img.height, h) << c.name;
        EXPECT_EQ(img.pixels, c.expected) << c.name;
        u32 sw = 0, sh = 0;
        EXPECT_TRUE(platform::GetImageSize(c.file.data(), static_cast<u32>(c.file.size()), &sw, &sh))
            << c.name;
        // Checks both sides in one number: 5 x 3 gives 53, while swapped sides would give 35.
        EXPECT_EQ(sw * 10 + sh, w * 10 + h) << c.name;
    }
}

TEST(ImageFormats, BmpRowOrderAndPlainAlpha) {
    std::vector<u8> rgba = Picture(2, 2);
    // A negative height stores the top row first.
    std::vector<u8> bmp = datakit::BmpBytes(2, 2, rgba.data(), 24);
    // Byte 22 holds the height. The writer put the bottom row first, so with -2 that same row is
    // now read as the top one.
    Put32(&bmp, 22, static_cast<u32>(-2));
    Image img;
    ASSERT_TRUE(platform::DecodeImage(bmp.data(), static_cast<u32>(bmp.size()), &img));
    // rgba[8] is the first pixel of the second row, at two pixels of four bytes a row. Three bytes
    // are compared because a 24-bit file has no alpha.
    EXPECT_EQ(0, std::memcmp(img.pixels.data(), &rgba[8], 3)) << "the file's first row on top";
    // A plain 32-bit file whose fourth bytes are all zero is opaque.
    std::vector<u8> clear(16, 0);
    // One colour byte that is not zero shows that the pixel itself is read, and that only its
    // alpha is replaced by 255.
    clear[0] = 200;
    std::vector<u8> zeroAlpha = datakit::BmpBytes(2, 2, clear.data(), 32);
    ASSERT_TRUE(platform::DecodeImage(zeroAlpha.data(), static_cast<u32>(zeroAlpha.size()), &img));
    EXPECT_EQ(img.pixels[0], 200);
    EXPECT_EQ(img.pixels[3], 255);
}

// JPEG is lossy, so the picture is two flat halves and the samples may differ by up to 8. Both
// baseline and progressive files are decoded.
TEST(ImageFormats, JpegDecodesCloseToTheOriginal) {
    std::vector<u8> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        bool left = (i / 4) % 16 < 8;
        rgba[i] = left ? 220 : 20;
        rgba[i + 1] = 90;
        rgba[i + 2] = left ? 30 : 200;
        rgba[i + 3] = 255;
    }
    for (bool progressive : {false, true}) {
        std::vector<u8> jpeg;
        ASSERT_TRUE(platform::EncodeJpeg(16, 16, rgba.data(), progressive, &jpeg));
        Image img;
        ASSERT_TRUE(platform::DecodeImage(jpeg.data(), static_cast<u32>(jpeg.size()), &img));
        ASSERT_EQ(img.width, 16u);
        // Pixels (0, 0) and (2, 3) lie in the left half, (13, 12) in the right.
        for (u32 at : {0u, 3u * 16 + 2, 12u * 16 + 13}) // away from the colour edge
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(img.pixels[at * 4 + c], rgba[at * 4 + c], 8) << at << " " << c;
    }
}

// The source is one opaque and one clear pixel, scaled to twice its size. Blending the colours
// without regard to alpha would bring the hidden green into the visible red.
TEST(ImageFormats, ResizeKeepsFlatColourAndClearPixelsLendNone) {
    Image in;
    in.width = 2;
    in.height = 1;
    in.pixels = {200, 0, 0, 255, 0, 255, 0, 0}; // red, then clear green
    Image out;
    ASSERT_TRUE(platform::ResizeImage(in, 4, 2, &out));
    for (u32 i = 0; i < 8; ++i) {
        const u8* p = &out.pixels[i * 4];
        // The colour of a fully clear pixel does not show, so it is left unchecked.
        if (p[3] == 0) continue;
        EXPECT_EQ(p[0], 200) << i;
        EXPECT_EQ(p[1], 0) << i << ": no green from the clear pixel";
    }
    EXPECT_EQ(out.pixels[3], 255);
    // Pixel 3 is the right end of the top row, farthest from the red pixel, and has to stay fully
    // clear.
    EXPECT_EQ(out.pixels[3 * 4 + 3], 0);
    // A side of zero and one of 16384 are both refused.
    EXPECT_FALSE(platform::ResizeImage(in, 0, 4, &out));
    EXPECT_FALSE(platform::ResizeImage(in, 16384, 4, &out));
}

// The CRC-32 of PNG chunks, one bit at a time from the low end. 0u - (crc & 1) is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
u32 Crc32(const u8* p, size_t n) {
    u32 crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Appends one chunk. length is written as given and not taken from data, so a test can declare
// more bytes than follow.
void PngChunk(std::vector<u8>* png, const char type[4], const std::vector<u8>& data, u32 length) {
    size_t at = png->size();
    png->resize(at + 8);
    PutBe32(png, at, length);
    std::memcpy(&(*png)[at + 4], type, 4);
    png->insert(png->end(), data.begin(), data.end());
    // Covers the type and the data actually present, but not the length field, as PNG requires. A
    // chunk with a false length therefore still has a checksum that fits its bytes.
    u32 crc = Crc32(&(*png)[at + 4], 4 + data.size());
    png->resize(png->size() + 4);
    PutBe32(png, png->size() - 4, crc);
}

// Signature and header (33 bytes), then what follows.
std::vector<u8> PngHead(u32 w, u32 h, u8 depth = 8, u8 colour = 6) {
    std::vector<u8> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    // The last three bytes stay zero: compression, filter and interlace methods. PngChunk adds a
    // matching checksum, so an odd size or depth is not masked by a CRC error.
    std::vector<u8> ihdr(13, 0);
    PutBe32(&ihdr, 0, w);
    PutBe32(&ihdr, 4, h);
    ihdr[8] = depth;
    ihdr[9] = colour;
    PngChunk(&png, "IHDR", ihdr, 13);
    return png;
}

std::vector<u8> PngWith(std::vector<u8> png, const char type[4], const std::vector<u8>& data, u32 length) {
    PngChunk(&png, type, data, length);
    return png;
}

// A real PNG of width x height black pixels of one bit: one literal and
// then matches of 258 bytes a back-reference, 13 bits for each, so a few
// kilobytes stand for millions of pixels.
std::vector<u8> BlankPng(u32 w, u32 h) {
    // Each row is one filter byte plus its pixels packed eight to a byte. 8192 pixels make 1 +
    // 1024 bytes, so 8192 rows make 8396800.
    const u64 raw = static_cast<u64>(h) * (1 + (w + 7) / 8);
    // The two-byte zlib header; the deflate block and the Adler-32 sum follow it.
    std::vector<u8> z = {0x78, 0x01};
    u32 bits = 0, used = 0;
    auto put = [&](u32 value, u32 count) { // least significant bit first
        for (u32 i = 0; i < count; ++i) {
            bits |= ((value >> i) & 1u) << used;
            if (++used == 8) {
                z.push_back(static_cast<u8>(bits));
                bits = used = 0;
            }
        }
    };
    auto code = [&](u32 value, u32 count) { // Huffman codes go most significant bit first
        for (u32 i = count; i-- > 0;)
            put((value >> i) & 1u, 1);
    };
    put(1, 1);     // the last block
    put(1, 2);     // fixed codes
    code(0x30, 8); // literal 0
    u64 left = raw - 1;
    // Distance 1 repeats the byte before, so each match adds 258 zeros. For 4096 x 4 the raw size
    // is 4 * 513 = 2052: after the first literal, 7 matches cover 1806 bytes and the loop below
    // writes the other 245 as literals.
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    // A last byte that is only partly filled still has to go out; its unused high bits are zero.
    if (used) z.push_back(static_cast<u8>(bits));
    // Adler-32 of nothing but zeros: the low sum stays at 1 and the high sum grows by 1 for each
    // byte, so it is raw modulo 65521. For 2052 bytes the result is 0x08040001.
    const u32 adler = static_cast<u32>(raw % 65521) << 16 | 1u;
    for (int i = 3; i >= 0; --i)
        z.push_back(static_cast<u8>(adler >> (8 * i)));
    // One bit a pixel, greyscale, so the zero bits are black.
    std::vector<u8> png = PngHead(w, h, 1, 0);
    PngChunk(&png, "IDAT", z, static_cast<u32>(z.size()));
    PngChunk(&png, "IEND", {}, 0);
    return png;
}

// Finds the first matching pair of bytes without walking the segments. The search starts after the
// two-byte start marker, so a result of 0 can only mean that nothing was found.
size_t FindMarker(const std::vector<u8>& jpeg, u8 marker) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return 0;
}

// Rewrites the size in the frame header: after the marker come two bytes of length and one of
// precision, then the height at 5 and the width at 7. It looks for 0xC0, the baseline frame
// marker, so jpeg must not be progressive.
std::vector<u8> JpegSized(std::vector<u8> jpeg, u32 w, u32 h) {
    size_t sof = FindMarker(jpeg, 0xC0);
    PutBe16(&jpeg, sof + 5, h);
    PutBe16(&jpeg, sof + 7, w);
    return jpeg;
}

std::vector<u8> BmpHeader(i32 w, i32 h, u16 bits = 24) {
    // The temporary pixel vector lives until the end of this statement, long enough for the call.
    // Cutting the result to 54 bytes leaves the two headers and no pixels, whatever size is then
    // written into them.
    std::vector<u8> bmp = datakit::BmpBytes(1, 1, std::vector<u8>(4, 9).data(), 24);
    bmp.resize(54);
    Put32(&bmp, 18, static_cast<u32>(w));
    Put32(&bmp, 22, static_cast<u32>(h));
    Put16(&bmp, 28, bits);
    return bmp;
}

// A bare 18-byte header with no identification, colour map or pixels. Callers append a body or set
// the map fields themselves.
std::vector<u8> TgaHeader(u32 w, u32 h, u8 type = 2, u8 bits = 24) {
    std::vector<u8> tga(18, 0);
    tga[2] = type;
    Put16(&tga, 12, w);
    Put16(&tga, 14, h);
    tga[16] = bits;
    return tga;
}

// Height comes before width in this header. The body is 64 bytes whatever size is claimed.
std::vector<u8> DdsHeader(u32 w, u32 h) {
    std::vector<u8> dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    Put32(&dds, 4, 124);
    Put32(&dds, 12, h);
    Put32(&dds, 16, w);
    Put32(&dds, 80, 0x4);
    Put32(&dds, 84, 0x31545844);
    dds.resize(128 + 64, 0);
    return dds;
}

// Each case breaks one of the small files made here, or claims a size its bytes cannot back. It
// then has to fail with an empty image and without an allocation of SMALL_ALLOCATION or more.
TEST(ImageFormats, HostileHeadersAndBodiesFailWithoutLargeAllocations) {
    std::vector<u8> rgba = Picture(16, 16);
    std::vector<u8> png, jpeg;
    ASSERT_TRUE(platform::EncodePng(16, 16, rgba.data(), &png));
    ASSERT_TRUE(platform::EncodeJpeg(16, 16, rgba.data(), false, &jpeg));
    // 33 bytes are the signature and the IHDR chunk. What is left can follow a header of another
    // size, giving a file whose chunks are sound but whose data is far too short.
    std::vector<u8> idat(png.begin() + 33, png.end()); // the picture's own data and end
    std::vector<u8> bmp = datakit::BmpBytes(16, 16, rgba.data(), 24);
    std::vector<u8> bmp8 = datakit::BmpBytes(16, 16, rgba.data(), 8);
    std::vector<u8> tgaRle = datakit::TgaBytes(16, 16, rgba.data(), 24, true);
    std::vector<u8> tga8 = datakit::TgaBytes(16, 16, rgba.data(), 8, false);

    std::vector<u8> pngHuge = PngHead(16384, 16384);
    pngHuge.insert(pngHuge.end(), idat.begin(), idat.end());
    std::vector<u8> pngBig = PngHead(8192, 8192);
    pngBig.insert(pngBig.end(), idat.begin(), idat.end());
    std::vector<u8> pngBadCrc = png;
    pngBadCrc[20] ^= 1;
    std::vector<u8> jpegHuffman = jpeg;
    // 0xC4 marks a Huffman table. Two bytes of length and one of table id follow the marker, so
    // the 16 code counts start at offset 5.
    size_t dht = FindMarker(jpeg, 0xC4);
    ASSERT_NE(dht, 0u);
    for (int i = 0; i < 16; ++i)
        jpegHuffman[dht + 5 + i] = 0x40; // 1024 codes where 256 at most fit
    std::vector<u8> bmpRle = bmp8;
    // Byte 30 holds the compression method; 1 stands for run-length coding.
    Put32(&bmpRle, 30, 1);
    std::vector<u8> bmpPlanes = bmp;
    Put16(&bmpPlanes, 26, 2);
    std::vector<u8> bmpOffset = bmp;
    Put32(&bmpOffset, 10, 0x7FFFFFF0);
    std::vector<u8> bmpNoPalette = bmp8;
    // Pixels that start at byte 54, straight after the headers, leave no room for the palette an
    // 8-bit file needs.
    Put32(&bmpNoPalette, 10, 54);
    std::vector<u8> bmpHeaderSize = bmp;
    Put32(&bmpHeaderSize, 14, 0xFFFFFFF0);
    std::vector<u8> tgaShortMap = tga8;
    Put16(&tgaShortMap, 5, 2); // two entries; the picture uses more
    std::vector<u8> tgaRleBig = TgaHeader(8192, 8192, 10);
    // A packet is one count byte and three colour bytes, so 200 bytes are 50 packets or 6400
    // pixels, where 8192 x 8192 needs 67108864.
    tgaRleBig.insert(tgaRleBig.end(), 200, 0xFF); // runs of 128 pixels
    std::vector<u8> tgaBigMap = TgaHeader(4, 4, 1, 8);
    tgaBigMap[1] = 1;
    // 65535 entries of 32 bits would take 262140 bytes, but the file ends after its 18-byte
    // header.
    Put16(&tgaBigMap, 5, 65535);
    tgaBigMap[7] = 32;

    // headerRefused is false where the damage lies behind a sound header: GetImageSize still
    // succeeds there and only DecodeImage fails.
    struct Case {
        const char* name;
        std::vector<u8> file;
        bool headerRefused; // the size query fails too
    } cases[] = {
        {"png 16384 a side", pngHuge, true},
        {"png 8192 a side from a few hundred bytes", pngBig, true},
        {"png that decodes to 8192 a side", BlankPng(8192, 8192), true},
        {"png 4097 wide", BlankPng(4097, 4), true},
        {"png zero width", PngWith(PngHead(0, 16), "IEND", {}, 0), true},
        {"png chunk of 1 GiB in 45 bytes", PngWith(PngHead(16, 16), "IDAT", {}, 0x40000000), false},
        {"png header cut", Cut(png, 20), true},
        {"png body cut", Cut(png, png.size() / 2), false},
        {"png checksum", pngBadCrc, true},
        {"png bit depth 3", PngWith(PngHead(16, 16, 3, 0), "IEND", {}, 0), true},
        {"jpeg 16384 a side", JpegSized(jpeg, 16384, 16384), true},
        {"jpeg 8192 a side from a few hundred bytes", JpegSized(jpeg, 8192, 8192), true},
        {"jpeg zero height", JpegSized(jpeg, 16, 0), true},
        {"jpeg Huffman counts past 256", jpegHuffman, true},
        {"jpeg body cut", Cut(jpeg, jpeg.size() - 12), false},
        {"jpeg start only", Cut(jpeg, 4), true},
        {"bmp 16384 a side", BmpHeader(16384, 16384), true},
        {"bmp 8192 a side, no body", BmpHeader(8192, 8192), true},
        {"bmp zero height", BmpHeader(16, 0), true},
        {"bmp negative width", BmpHeader(-16, 16), true},
        {"bmp lowest height", BmpHeader(16, INT32_MIN), true},
        {"bmp 7 bits", BmpHeader(1, 1, 7), true},
        {"bmp run-length body", bmpRle, true},
        {"bmp two planes", bmpPlanes, true},
        {"bmp pixels past the end", bmpOffset, true},
        {"bmp 8 bits without a palette", bmpNoPalette, true},
        {"bmp header size", bmpHeaderSize, true},
        {"bmp body cut", Cut(bmp, bmp.size() - 1), true},
        {"tga 16384 high", TgaHeader(100, 16384), true},
        {"tga 8192 a side, no body", TgaHeader(8192, 8192), true},
        {"tga 8192 a side, run-length in 200 bytes", tgaRleBig, true},
        {"tga zero width", TgaHeader(0, 16), true},
        {"tga type 4", TgaHeader(4, 4, 4), true},
        {"tga 7 bits", TgaHeader(4, 4, 2, 7), true},
        {"tga colour map past the end", tgaBigMap, true},
        {"tga index past the colour map", tgaShortMap, false},
        {"tga run-length body cut", Cut(tgaRle, tgaRle.size() - 2), false},
        {"dds 16384 a side", DdsHeader(16384, 16384), true},
        {"dds zero height", DdsHeader(16, 0), true},
        {"empty", {}, true},
    };
    // The watch sees a picture's buffer: a 512 x 512 file fills a 1 MiB one.
    std::vector<u8> tgaFull = TgaHeader(512, 512);
    tgaFull.resize(tgaFull.size() + 512 * 512 * 3, 7);
    Image full;
    // Reset after the file is built, so that Largest covers the decoding and not the making of the
    // input.
    allocation_watch::Reset();
    ASSERT_TRUE(platform::DecodeImage(tgaFull.data(), static_cast<u32>(tgaFull.size()), &full));
    // The decoded picture takes 1048576 bytes, exactly the limit. If the watch missed such a
    // buffer, the checks in the loop below would pass without proving anything.
    EXPECT_GE(allocation_watch::Largest(), SMALL_ALLOCATION);
    // The widest picture that passes: 4096 pixels.
    std::vector<u8> widest = BlankPng(4096, 4);
    ASSERT_TRUE(platform::DecodeImage(widest.data(), static_cast<u32>(widest.size()), &full));
    EXPECT_EQ(full.width, 4096u);
    EXPECT_EQ(full.pixels[3], 255) << "black, opaque";
    for (const Case& c : cases) {
        Image img;
        // The image starts out filled, so the checks below show that a failed decode empties it
        // and does not just leave it untouched.
        img.width = 5;
        img.pixels.resize(8);
        allocation_watch::Reset();
        EXPECT_FALSE(platform::DecodeImage(c.file.data(), static_cast<u32>(c.file.size()), &img)) << c.name;
        EXPECT_LT(allocation_watch::Largest(), SMALL_ALLOCATION) << c.name;
        EXPECT_EQ(img.width, 0u) << c.name;
        EXPECT_EQ(img.height, 0u) << c.name;
        EXPECT_TRUE(img.pixels.empty()) << c.name;
        u32 w = 0, h = 0;
        EXPECT_EQ(platform::GetImageSize(c.file.data(), static_cast<u32>(c.file.size()), &w, &h),
                  !c.headerRefused)
            << c.name;
    }
}

} // namespace
