// The characters' sheets as the screens read them: by place in a grid of
// 16 x 4 square cells, a column walking in place down its three rows. The
// load list's, the camp's and the status's columns each hold one whole
// figure with its face, not a piece cut from the packed frames.
#include <gtest/gtest.h>

#include <string>

#include "field/sprite_sheet.h"
#include "mkdemo/field_art.h"
#include "platform/image.h"
#include "support/temp_dir.h"

namespace {

struct Cell {
    u32 left, top, size;
};

// Opaque pixels of a cell: their bounds, and whether one has the colour.
struct Figure {
    bool any = false;
    u32 left = 0, right = 0, top = 0, bottom = 0;
    bool hasColour = false;
};

Figure FigureIn(const platform::Image& image, const Cell& c, u32 rgb) {
    Figure f;
    for (u32 y = c.top; y < c.top + c.size; ++y)
        for (u32 x = c.left; x < c.left + c.size; ++x) {
            const u8* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            if (p[3] < 128) continue;
            u32 rx = x - c.left, ry = y - c.top;
            if (!f.any) {
                f = {true, rx, rx, ry, ry, false};
            } else {
                f.left = std::min(f.left, rx);
                f.right = std::max(f.right, rx);
                f.top = std::min(f.top, ry);
                f.bottom = std::max(f.bottom, ry);
            }
            if ((static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2]) == rgb && ry < c.size / 2)
                f.hasColour = true;
        }
    return f;
}

TEST(CharacterSheets, TheScreensColumnsShowEachMemberWholeWithItsFace) {
    test_support::TempDir dir;
    for (u8 member = 0; member < 4; ++member) {
        SCOPED_TRACE(static_cast<int>(member));
        const mkdemo::Outfit& outfit = mkdemo::CharacterOutfit(member);
        const std::string path = dir.File("pc.krc");
        ASSERT_TRUE(mkdemo::WriteCharacterSheet(path, outfit));
        SpriteSheetData data{};
        u32 length = 0;
        std::unique_ptr<u8[]> bytes;
        ASSERT_TRUE(SpriteSheetReader::Read(path.c_str(), &data, &length, &bytes));
        platform::Image image;
        ASSERT_TRUE(platform::DecodeImage(bytes.get(), length, &image));

        ASSERT_EQ(image.width / 16, image.height / 4) << "square cells";
        const u32 size = image.width / 16;
        // The load list's column, the camp's and the status's.
        for (u32 column : {6u, 0u, 2u})
            for (u32 row = 0; row < 3; ++row) {
                Figure f = FigureIn(image, {column * size, row * size, size}, outfit.skin);
                ASSERT_TRUE(f.any) << "column " << column << " row " << row;
                EXPECT_GT(f.left, 0u) << "cut at the left, column " << column << " row " << row;
                EXPECT_LT(f.right, size - 1) << "cut at the right, column " << column << " row " << row;
                EXPECT_GE(f.bottom - f.top + 1, size * 3 / 4) << "a whole figure, column " << column;
                EXPECT_TRUE(f.hasColour) << "a face in the upper half, column " << column << " row " << row;
                // The cell's last row is clear: the portrait of the row below
                // would show it as a line over the head.
                EXPECT_LT(f.bottom, size - 1) << "column " << column << " row " << row;
            }
        // The field's standing frame facing the camera is the grid's own.
        ASSERT_GT(data.animationCount, 0);
        ASSERT_GT(data.animations[0].stepCount, 0);
        const SpriteFrame& front = data.frames[data.animations[0].steps[0].frame];
        EXPECT_EQ(front.u / size, 0u);
        EXPECT_EQ(front.v / size, 0u);
        SpriteSheetReader::Free(&data);
    }
}

} // namespace
