// The .krc reader: round trips through the data kit's writer, damaged and
// cut files, and the builder that packs drawn pictures into a sheet.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/file_stream.h"
#include "datakit/sprite_sheet_writer.h"
#include "field/sprite_sheet.h"
#include "platform/image.h"
#include "support/temp_dir.h"

namespace {

using datakit::SpriteSheetDesc;

// A sheet owns its tables: a copy would free them twice, so none compiles;
// whoever reads a loaded sheet borrows it from its layer.
template <class T>
constexpr bool MOVE_ONLY = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
                           std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;
// Each animation owns a step array of its own inside the sheet's table, so the element type is
// checked as well as the sheet.
static_assert(MOVE_ONLY<SpriteAnimation> && MOVE_ONLY<SpriteSheetData>);

// The three animations cover the loop cases: a loop to step 1 of two, no steps at all, and a loop
// step of 9 where only step 0 exists. The image is ten marker bytes that no decoder would accept,
// which is enough because the reader hands the bytes over undecoded.
SpriteSheetDesc TwoFrameDesc() {
    SpriteSheetDesc d;
    d.cellWidth = 16;
    d.cellHeight = 32;
    d.frames = {{0, 0, 16, 32}, {16, 0, 16, 32}};
    d.animations = {{1, {{0, 3}, {1, 0}}}, {0, {}}, {9, {{1, 2}}}};
    d.image = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 250};
    return d;
}

// Goes straight to Parse, so the file name check made by Read plays no part and damaged bytes need
// no file on disk.
bool ParseBytes(const std::vector<u8>& bytes, SpriteSheetData* data, u32* length,
                std::unique_ptr<u8[]>* image) {
    FileStream stream;
    stream.OpenMemory(bytes.data(), static_cast<u32>(bytes.size()));
    return SpriteSheetReader::Parse(stream, data, length, image);
}

TEST(SpriteSheetFile, RoundTripThroughTheWriter) {
    test_support::TempDir dir;
    SpriteSheetDesc desc = TwoFrameDesc();
    ASSERT_TRUE(datakit::WriteSpriteSheet(dir.File("pc_0.krc"), desc));
    SpriteSheetData data{};
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    ASSERT_TRUE(SpriteSheetReader::Read(dir.File("pc_0.krc").c_str(), &data, &length, &image));
    EXPECT_EQ(data.cellWidth, 16);
    EXPECT_EQ(data.cellHeight, 32);
    ASSERT_EQ(data.frameCount, 2);
    EXPECT_EQ(data.frames[1].u, 16);
    EXPECT_EQ(data.frames[1].height, 32);
    ASSERT_EQ(data.animationCount, 3);
    EXPECT_EQ(data.animations[0].loopStep, 1);
    ASSERT_EQ(data.animations[0].stepCount, 2);
    EXPECT_EQ(data.animations[0].steps[0].duration, 3);
    EXPECT_EQ(data.animations[1].stepCount, 0);
    EXPECT_TRUE(data.animations[1].steps.Empty()) << "an animation without steps has no array";
    EXPECT_EQ(data.animations[2].loopStep, 0) << "a loop step past the last step holds the last step";
    ASSERT_EQ(length, desc.image.size());
    // The array pointer carries no size, so length is the only record of where the image ends.
    EXPECT_EQ(std::vector<u8>(image.get(), image.get() + length), desc.image)
        << "the image comes back unscrambled";
    SpriteSheetReader::Free(&data);
    EXPECT_TRUE(data.frames.Empty());
    EXPECT_EQ(data.animationCount, 0);
}

TEST(SpriteSheetFile, EmptySheet) {
    SpriteSheetDesc desc;
    desc.frames.clear();
    SpriteSheetData data{};
    // Starts at 7 so that the 0 expected below proves Parse wrote it.
    u32 length = 7;
    std::unique_ptr<u8[]> image;
    ASSERT_TRUE(ParseBytes(datakit::SpriteSheetBytes(desc), &data, &length, &image));
    EXPECT_EQ(data.frameCount, 0);
    EXPECT_TRUE(data.frames.Empty());
    EXPECT_TRUE(data.animations.Empty());
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(image, nullptr);
}

TEST(SpriteSheetFile, OnlyTheExactEndingIsASheet) {
    test_support::TempDir dir;
    std::vector<u8> bytes = datakit::SpriteSheetBytes(TwoFrameDesc());
    for (const char* name : {"PC_0.KRC", "pc_0.Krc", "pc_0.krc.bak", "pc_0.krc"}) {
        // The same good bytes go under every name, so a refusal can only come from the name. It
        // also means that on a file system that ignores case, where some of these names are one
        // file, the content is still right.
        ASSERT_TRUE(dir.Write(name, std::string(bytes.begin(), bytes.end())));
        SpriteSheetData data{};
        u32 length = 0;
        std::unique_ptr<u8[]> image;
        bool read = SpriteSheetReader::Read(dir.File(name).c_str(), &data, &length, &image);
        EXPECT_EQ(read, std::string(name) == "pc_0.krc") << name;
        EXPECT_EQ(data.frameCount != 0, read) << name;
        // Free also runs after a refused read, where the tables are empty.
        SpriteSheetReader::Free(&data);
    }
    SpriteSheetData data{};
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    EXPECT_FALSE(SpriteSheetReader::Read(dir.File("missing.krc").c_str(), &data, &length, &image));
}

// Every cut of a file reads without running past its end; a cut inside the
// tables leaves no data, a cut inside the image keeps the tables.
TEST(SpriteSheetFile, EveryCutFailsCleanly) {
    std::vector<u8> bytes = datakit::SpriteSheetBytes(TwoFrameDesc());
    // The image comes last, behind its length. A length of 10 fits in one byte, which is the 1
    // taken off here, so imageStart is the first offset at which the tables are complete. A cut
    // exactly there loses the length byte yet keeps the frames.
    size_t imageStart = bytes.size() - TwoFrameDesc().image.size() - 1;
    // The loop stops one short of the full size, because the whole file would parse.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<u8> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        SpriteSheetData data{};
        u32 length = 0;
        std::unique_ptr<u8[]> image;
        EXPECT_FALSE(ParseBytes(part, &data, &length, &image)) << cut;
        EXPECT_EQ(image, nullptr) << cut;
        EXPECT_EQ(length, 0u) << cut;
        EXPECT_EQ(data.frameCount != 0, cut >= imageStart) << cut;
        SpriteSheetReader::Free(&data);
    }
}

// Counts are stored seven bits to a byte, low bits first, with the top bit set when another byte
// follows: 0xFF 0x01 is 127 + 128 = 255. A claimed count must be held against the bytes left
// before a table is allocated for it.
TEST(SpriteSheetFile, HugeCountsAllocateNothing) {
    // 255 frames claimed, 4 bytes present.
    std::vector<u8> bytes = {16, 32, 0xFF, 0x01, 1, 2, 3, 4};
    SpriteSheetData data{};
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    EXPECT_FALSE(ParseBytes(bytes, &data, &length, &image));
    EXPECT_TRUE(data.frames.Empty());
    // An image length of 4 GiB in a tiny file.
    bytes = {16, 32, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2};
    // The two zeros after the cell size are the frame and animation counts, so this input gets as
    // far as the image length. The five bytes after them decode to 0xFFFFFFFF, with only two bytes
    // behind them.
    EXPECT_FALSE(ParseBytes(bytes, &data, &length, &image));
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(data.cellWidth, 16) << "the tables before the image are kept";
}

TEST(SpriteSheetBuilder, PacksPicturesIntoAPowerOfTwoImage) {
    datakit::SpriteSheetBuilder builder(16, 32);
    std::vector<datakit::SpritePicture> pictures;
    for (u32 i = 0; i < 3; ++i) {
        datakit::SpritePicture p{20, 30, std::vector<u8>(20 * 30 * 4)};
        for (u32 k = 0; k < 20 * 30; ++k) {
            // The red value marks the picture: 0, 80 or 160, each of which fits a byte. Full alpha
            // makes every pixel opaque.
            p.rgba[k * 4 + 0] = static_cast<u8>(80 * i);
            p.rgba[k * 4 + 3] = 255;
        }
        EXPECT_EQ(builder.AddFrame(p), i);
        pictures.push_back(p);
    }
    // A picture 300 pixels wide is refused with 255 in place of an index. It must not leave a
    // frame behind, which is why three frames are expected after the build.
    EXPECT_EQ(builder.AddFrame(datakit::SpritePicture{300, 2, std::vector<u8>(300 * 2 * 4)}), 255);
    // Setting animation 2 alone makes the list three long, and the numbers below it are filled
    // with animations that have no steps.
    builder.SetAnimation(2, {{0, 1}, {2, 1}});
    SpriteSheetDesc desc;
    ASSERT_TRUE(builder.Build(&desc));
    ASSERT_EQ(desc.animations.size(), 3u);
    EXPECT_TRUE(desc.animations[0].steps.empty());
    ASSERT_EQ(desc.frames.size(), 3u);
    platform::Image image;
    ASSERT_TRUE(platform::DecodeImage(desc.image.data(), static_cast<u32>(desc.image.size()), &image));
    // NextPowerOfTwo gives back a value that already is a power of two, so equality is the test
    // for one.
    EXPECT_EQ(image.width, platform::NextPowerOfTwo(image.width));
    EXPECT_EQ(image.height, platform::NextPowerOfTwo(image.height));
    for (u32 i = 0; i < 3; ++i) {
        const SpriteFrame& f = desc.frames[i];
        EXPECT_LE(f.u + f.width, image.width);
        EXPECT_LE(f.v + f.height, image.height);
        // Byte offset of the pixel 7 across and 5 down inside the frame, in rows of image.width
        // pixels at four bytes each. Its red value must match the picture that was added under
        // this index, so swapped or overlapping frames show up.
        size_t at = (static_cast<size_t>(f.v + 5) * image.width + f.u + 7) * 4;
        EXPECT_EQ(image.pixels[at], 80 * i) << "frame " << i;
        EXPECT_EQ(image.pixels[at + 3], 255);
    }
}

} // namespace
