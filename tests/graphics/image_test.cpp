#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics_fixture.h"
#include "platform/image.h"

using platform::Image;

namespace {

void Put32(std::vector<u8>* b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<u8>(v >> (8 * i));
}

// A DDS header: fourCC non-zero means compressed; otherwise bits and masks.
std::vector<u8> DdsHeader(u32 width, u32 height, u32 fourCC, u32 bits = 0, u32 r = 0, u32 g = 0, u32 bl = 0,
                          u32 a = 0) {
    std::vector<u8> h(128, 0);
    std::memcpy(h.data(), "DDS ", 4);
    Put32(&h, 4, 124);
    Put32(&h, 12, height);
    Put32(&h, 16, width);
    Put32(&h, 76, 32);
    Put32(&h, 80, fourCC ? 0x4 : (0x40 | (a ? 0x1 : 0)));
    Put32(&h, 84, fourCC);
    Put32(&h, 88, bits);
    Put32(&h, 92, r);
    Put32(&h, 96, g);
    Put32(&h, 100, bl);
    Put32(&h, 104, a);
    return h;
}

u32 Rgba(const Image& img, u32 x, u32 y) {
    const u8* p = &img.pixels[(y * img.width + x) * 4];
    return (static_cast<u32>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

constexpr u32 DXT1 = 0x31545844, DXT3 = 0x33545844, DXT5 = 0x35545844;

TEST(ImageTest, UncompressedDdsByMasks) {
    // 2 x 1, A8R8G8B8.
    std::vector<u8> dds = DdsHeader(2, 1, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    for (u32 v : {0x80FF0000u, 0xFF00FF00u}) {
        dds.resize(dds.size() + 4);
        Put32(&dds, dds.size() - 4, v);
    }
    Image img;
    ASSERT_TRUE(platform::DecodeImage(dds.data(), static_cast<u32>(dds.size()), &img));
    EXPECT_EQ(img.width, 2u);
    EXPECT_EQ(Rgba(img, 0, 0), 0xFF000080u);
    EXPECT_EQ(Rgba(img, 1, 0), 0x00FF00FFu);
    // R5G6B5 without alpha reads opaque.
    std::vector<u8> rgb565 = DdsHeader(1, 1, 0, 16, 0xF800, 0x07E0, 0x001F);
    rgb565.push_back(0x1F);
    rgb565.push_back(0x00);
    ASSERT_TRUE(platform::DecodeImage(rgb565.data(), static_cast<u32>(rgb565.size()), &img));
    EXPECT_EQ(Rgba(img, 0, 0), 0x0000FFFFu);
}

TEST(ImageTest, DxtBlocks) {
    // Colour block: red and blue endpoints; texel 1 blue, texel 2 one third of the way.
    const u8 colour4[8] = {0x00, 0xF8, 0x1F, 0x00, 0x34, 0, 0, 0};
    std::vector<u8> dxt1 = DdsHeader(4, 4, DXT1);
    dxt1.insert(dxt1.end(), colour4, colour4 + 8);
    Image img;
    ASSERT_TRUE(platform::DecodeImage(dxt1.data(), static_cast<u32>(dxt1.size()), &img));
    EXPECT_EQ(Rgba(img, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Rgba(img, 1, 0), 0x0000FFFFu);
    EXPECT_EQ(Rgba(img, 2, 0), 0x5500AAFFu);
    // Endpoints in the other order: index 3 is transparent black.
    const u8 colour3[8] = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0, 0, 0};
    std::vector<u8> punch = DdsHeader(4, 4, DXT1);
    punch.insert(punch.end(), colour3, colour3 + 8);
    ASSERT_TRUE(platform::DecodeImage(punch.data(), static_cast<u32>(punch.size()), &img));
    EXPECT_EQ(Rgba(img, 3, 0), 0x00000000u);
    EXPECT_EQ(Rgba(img, 0, 0), 0x0000FFFFu);

    // DXT3: explicit 4-bit alpha (texel 0 0xF, texel 1 0x8).
    std::vector<u8> dxt3 = DdsHeader(4, 4, DXT3);
    const u8 alpha3[8] = {0x8F, 0, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), alpha3, alpha3 + 8);
    dxt3.insert(dxt3.end(), colour4, colour4 + 8);
    ASSERT_TRUE(platform::DecodeImage(dxt3.data(), static_cast<u32>(dxt3.size()), &img));
    EXPECT_EQ(Rgba(img, 0, 0) & 0xFF, 0xFFu);
    EXPECT_EQ(Rgba(img, 1, 0) & 0xFF, 136u);
    EXPECT_EQ(Rgba(img, 2, 0) & 0xFF, 0u);

    // DXT5: alpha endpoints 255 and 0; texel 1 index 1 (0), texel 2 index 2 (6/7 of 255).
    std::vector<u8> dxt5 = DdsHeader(4, 4, DXT5);
    const u8 alpha5[8] = {255, 0, 0x08 | (2 << 6), 0, 0, 0, 0, 0};
    dxt5.insert(dxt5.end(), alpha5, alpha5 + 8);
    dxt5.insert(dxt5.end(), colour4, colour4 + 8);
    ASSERT_TRUE(platform::DecodeImage(dxt5.data(), static_cast<u32>(dxt5.size()), &img));
    EXPECT_EQ(Rgba(img, 0, 0) & 0xFF, 255u);
    EXPECT_EQ(Rgba(img, 1, 0) & 0xFF, 0u);
    EXPECT_EQ(Rgba(img, 2, 0) & 0xFF, 219u);
}

TEST(ImageTest, DamagedFilesFail) {
    std::vector<u8> short1 = DdsHeader(8, 8, DXT1); // needs 4 blocks, has none
    std::vector<u8> huge = DdsHeader(100000, 100000, DXT5);
    std::vector<u8> rgb = DdsHeader(4, 4, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    rgb.resize(rgb.size() + 60); // 4 bytes short of 64
    std::vector<u8> unknown = DdsHeader(4, 4, 0x31495441);
    unknown.resize(unknown.size() + 64);
    std::vector<u8> cutHeader = DdsHeader(4, 4, DXT1);
    cutHeader.resize(100);
    const u8 pngStart[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
    std::vector<u8> png(pngStart, pngStart + sizeof pngStart);
    for (const auto& bad : {short1, huge, rgb, unknown, cutHeader, png}) {
        Image img;
        img.width = 5;
        EXPECT_FALSE(platform::DecodeImage(bad.data(), static_cast<u32>(bad.size()), &img));
        EXPECT_EQ(img.width, 0u);
        EXPECT_TRUE(img.pixels.empty());
    }
}

TEST(ImageTest, PngAndBmpDecodeAndSizeQuery) {
    const u8 rgba[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
    std::vector<u8> png;
    ASSERT_TRUE(platform::EncodePng(2, 2, rgba, &png));
    Image img;
    ASSERT_TRUE(platform::DecodeImage(png.data(), static_cast<u32>(png.size()), &img));
    EXPECT_EQ(img.pixels, std::vector<u8>(rgba, rgba + 16));
    u32 w = 0, h = 0;
    ASSERT_TRUE(platform::GetImageSize(png.data(), static_cast<u32>(png.size()), &w, &h));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);

    // 2 x 1, 24-bit, bottom-up rows padded to 4 bytes: blue then white.
    std::vector<u8> bmp = {'B', 'M', 62, 0, 0, 0, 0,    0,    0, 0,   54,   0,    0,  0, 40, 0,
                           0,   0,   2,  0, 0, 0, 1,    0,    0, 0,   1,    0,    24, 0, 0,  0,
                           0,   0,   8,  0, 0, 0, 0x13, 0x0B, 0, 0,   0x13, 0x0B, 0,  0, 0,  0,
                           0,   0,   0,  0, 0, 0, 255,  0,    0, 255, 255,  255,  0,  0};
    ASSERT_TRUE(platform::DecodeImage(bmp.data(), static_cast<u32>(bmp.size()), &img));
    EXPECT_EQ(Rgba(img, 0, 0), 0x0000FFFFu);
    EXPECT_EQ(Rgba(img, 1, 0), 0xFFFFFFFFu);
    std::vector<u8> dds = DdsHeader(48, 20, DXT1);
    ASSERT_TRUE(platform::GetImageSize(dds.data(), static_cast<u32>(dds.size()), &w, &h));
    EXPECT_EQ(w, 48u);
    EXPECT_EQ(h, 20u);
}

// Asked for the same bytes again (every game a test program starts loads
// the same pictures), the answer is the decode's: a damaged picture fails
// every time, even one whose header reads well, and bytes changed in place
// are decoded afresh, never answered from what they held before.
TEST(ImageTest, DecodedSizesAnswerAsTheDecodeForTheBytesAsTheyAreNow) {
    std::vector<u8> pixels(48 * 20 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<u8>(i * 7 + i / 13);
    std::vector<u8> whole, tall;
    ASSERT_TRUE(platform::EncodePng(48, 20, pixels.data(), &whole));
    ASSERT_TRUE(platform::EncodePng(20, 48, pixels.data(), &tall));
    std::vector<u8> damaged = whole;
    damaged[damaged.size() / 2] ^= 0x5A; // in the compressed rows
    Image img;
    ASSERT_FALSE(platform::DecodeImage(damaged.data(), static_cast<u32>(damaged.size()), &img));
    u32 w = 0, h = 0;
    ASSERT_TRUE(platform::GetImageSize(damaged.data(), static_cast<u32>(damaged.size()), &w, &h));

    struct Case {
        const char* name;
        const std::vector<u8>* bytes;
        bool ok;
        u32 width, height;
    } cases[] = {{"whole", &whole, true, 48, 20},
                 {"damaged", &damaged, false, 0, 0},
                 {"whole again", &whole, true, 48, 20},
                 {"turned", &tall, true, 20, 48},
                 {"damaged again", &damaged, false, 0, 0}};
    // One buffer, its bytes changed in place from case to case, asked twice.
    std::vector<u8> file;
    for (const Case& c : cases) {
        file = *c.bytes;
        for (int twice = 0; twice < 2; ++twice) {
            w = h = 99;
            EXPECT_EQ(platform::DecodedImageSize(file.data(), static_cast<u32>(file.size()), &w, &h), c.ok)
                << c.name << " " << twice;
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        }
    }
    EXPECT_FALSE(platform::DecodedImageSize(nullptr, 8, &w, &h));
    EXPECT_FALSE(platform::DecodedImageSize(file.data(), 0, &w, &h));
}

// Other bytes are another file to the memo, even two made to share a weak
// hash: one set of pixels stored 8 x 2 is not taken for its 4 x 4 twin, nor
// a whole picture asked after its damaged twin for a damaged one.
TEST(ImageTest, DecodedSizesTellApartTwinsCraftedToShareAWeakHash) {
    const graphics_test::TwinFiles sizes = graphics_test::TwinsOfOtherSizes();
    const graphics_test::TwinFiles damaged = graphics_test::DamagedAndWholeTwins();
    ASSERT_EQ(sizes.first.size(), sizes.second.size());
    ASSERT_EQ(damaged.first.size(), damaged.second.size());
    struct Case {
        const char* name;
        const std::vector<u8>* bytes;
        bool ok;
        u32 width, height;
    } cases[] = {{"8 x 2", &sizes.first, true, 8, 2},
                 {"4 x 4", &sizes.second, true, 4, 4},
                 {"damaged", &damaged.first, false, 0, 0},
                 {"whole twin", &damaged.second, true, 4, 4}};
    for (const Case& c : cases) {
        Image img;
        ASSERT_EQ(platform::DecodeImage(c.bytes->data(), static_cast<u32>(c.bytes->size()), &img), c.ok)
            << c.name;
        for (int twice = 0; twice < 2; ++twice) {
            u32 w = 99, h = 99;
            EXPECT_EQ(platform::DecodedImageSize(c.bytes->data(), static_cast<u32>(c.bytes->size()), &w, &h),
                      c.ok)
                << c.name << " " << twice;
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        }
    }
}

// However many files are asked for, only so many answers are kept, and one
// let go is decoded again when asked.
TEST(ImageTest, DecodedSizesKeepABoundedNumberOfFiles) {
    const u8 rgba[4] = {1, 2, 3, 4};
    std::vector<u8> first;
    ASSERT_TRUE(platform::EncodePng(1, 1, rgba, &first));
    u32 w = 0, h = 0;
    ASSERT_TRUE(platform::DecodedImageSize(first.data(), static_cast<u32>(first.size()), &w, &h));
    for (u32 i = 0; i < platform::DECODED_SIZES_KEPT + 16; ++i) {
        u8 other[8] = {};
        std::memcpy(other, &i, sizeof i); // no format: each fails, and is kept as failing
        EXPECT_FALSE(platform::DecodedImageSize(other, sizeof other, &w, &h));
        ASSERT_LE(platform::DecodedSizesKept(), platform::DECODED_SIZES_KEPT);
    }
    EXPECT_EQ(platform::DecodedSizesKept(), platform::DECODED_SIZES_KEPT);
    w = h = 0;
    EXPECT_TRUE(platform::DecodedImageSize(first.data(), static_cast<u32>(first.size()), &w, &h));
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
}

TEST(ImageTest, PowerOfTwoRounding) {
    struct Case {
        u32 in, out;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {20, 32}, {48, 64}, {64, 64}, {513, 1024}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::NextPowerOfTwo(c.in), c.out) << c.in;
}

} // namespace
