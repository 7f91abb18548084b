// The colour helpers of the status and menu screens, and the text rectangle.
#include <gtest/gtest.h>

#include "datakit/gamedata_writer.h"
#include "gamedata/data_records.h"
#include "gamedata/game_data_loader.h"
#include "graphics/screen.h"

namespace {

// The top byte is alpha, followed by red, green and blue, so 0xFFFFFF00 is opaque yellow.
constexpr u32 WHITE = 0xFFFFFFFFu;
constexpr u32 YELLOW = 0xFFFFFF00u;
constexpr u32 RED = 0xFFFF0000u;
constexpr u32 SELECTED = 0xFF00A0FFu;
constexpr u32 GREY = 0xFF404040u;

// The pairs straddle the boundary: a tenth of 9999 is 999.9, so 999 warns and 1000 does not. The
// case of 4000000000 out of itself catches a comparison done as value times ten in 32 bits, which
// would wrap to 1345294336 and turn yellow.
TEST(ScreenHelpers, HpTextColorWarnsAtATenthAndAtZero) {
    struct Case {
        u32 value, max, color;
    } cases[] = {
        {1, 10, YELLOW}, // exactly a tenth is not above it
        {2, 10, WHITE},
        {0, 10, RED},
        {10, 100, YELLOW},
        {11, 100, WHITE},
        {999, 9999, YELLOW},
        {1000, 9999, WHITE},
        {5, 0, WHITE}, // against a maximum of 0 any value counts as plenty
        {0, 0, RED},
        {4000000000u, 4000000000u, WHITE},
        {1, 4000000000u, YELLOW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HpTextColor(c.value, c.max), c.color) << c.value << "/" << c.max;
}

// A row is grey when it lies beyond selected plus limit: 200 + 54 is 254, so row 255 is grey,
// while a limit of 55 just reaches it. Rows before the selection stay white.
TEST(ScreenHelpers, ChoiceTextColorGreysRowsPastTheLimitWithoutWrapping) {
    struct Case {
        u8 row, selected, limit;
        u32 color;
    } cases[] = {
        {3, 3, 0, SELECTED},  {4, 3, 0, GREY},        {4, 3, 1, WHITE},
        {2, 3, 0, WHITE},     {250, 200, 100, WHITE}, // 200 + 100 must not wrap to 44
        {255, 200, 54, GREY}, {255, 200, 55, WHITE},  {0, 255, 255, WHITE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoiceTextColor(c.row, c.selected, c.limit), c.color)
            << int(c.row) << " " << int(c.selected) << " " << int(c.limit);
}

TEST(ScreenHelpers, TextRectRoundTrips) {
    Screen s;
    // The setter takes a width and height but the getter returns edges: 18 + 586 is 604 and 410 +
    // 34 is 444.
    s.SetTextRect(18, 410, 586, 34);
    i16 l, t, r, b;
    s.GetTextRect(&l, &t, &r, &b);
    EXPECT_EQ(l, 18);
    EXPECT_EQ(t, 410);
    EXPECT_EQ(r, 604);
    EXPECT_EQ(b, 444);
}

// The release is the one start-up registers.
TEST(ScreenHelpers, DestructorFreesTheMapRecordContents) {
    datakit::MapDesc desc;
    desc.musicNumber = "001";
    desc.textures = {"a", "b"};
    MapRecord record = datakit::MakeMapRecord(desc);
    {
        // The screen has its own block so that its destructor runs before the checks, while the
        // record outlives it and can still be read.
        Screen s;
        s.SetMapRecord(&record);
        s.SetMapRelease([](MapRecord* map) { *map = {}; });
    }
    EXPECT_EQ(record.musicNumber.Get(), nullptr);
    EXPECT_TRUE(record.textures.Empty());
}

} // namespace
