// The demo's ending data as the game reads it: the altar in the shrine that
// ends the story, the garden a save made there resumes in, the credit
// pages, drawn clear of the screen's edges, and the walkers' sheets holding
// every step the staff roll shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_stream.h"
#include "base/shell_globals.h"
#include "field/event_commands.h"
#include "field/field_object_layer.h"
#include "field/sprite_sheet.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/ending_world.h"
#include "mkdemo/field_world.h"
#include "screens/ending.h"
#include "screens/staff_roll_pages.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace {

const mkdemo::DemoMap* Find(const std::vector<mkdemo::DemoMap>& world, const std::string& name) {
    for (const mkdemo::DemoMap& d : world)
        if (d.name == name) return &d;
    return nullptr;
}

TEST(DemoEnding, TheShrinesAltarEndsTheStoryAndTheGardenHoldsTheSave) {
    const std::vector<mkdemo::DemoMap> world = mkdemo::BuildDemoWorld();
    const mkdemo::DemoMap* shrine = Find(world, "dm_21");
    ASSERT_NE(shrine, nullptr);
    // The one script with the ending command is run by a touch cell.
    u32 endings = 0;
    for (const datakit::CellDesc& cell : shrine->map.cells)
        for (const auto& entry : cell.eventEntries)
            for (const datakit::PageDesc& page : shrine->map.events[entry[0]])
                for (const datakit::CommandDesc& c : shrine->scripts[page.script - 1].commands)
                    if (c.code >> 8 == EVCMD_ENDING) ++endings;
    EXPECT_EQ(endings, 1u);

    const mkdemo::DemoMap* garden = Find(world, ENDING_MAP_NAME);
    ASSERT_NE(garden, nullptr);
    u32 x = static_cast<u32>(ENDING_MAP_X) / 32, z = static_cast<u32>(ENDING_MAP_Z) / 32;
    EXPECT_FALSE(garden->map.cells[x * garden->map.sizeZ + z].shapes.empty()) << "a floor to stand on";
    EXPECT_TRUE(garden->map.cells[x * garden->map.sizeZ + z].eventEntries.empty()) << "and no exit";
    ASSERT_EQ(garden->entrances.size(), 1u);
    EXPECT_EQ(garden->entrances[0], (std::pair<u8, u8>{x, z})) << "so its people and its exit are reached";
}

TEST(DemoEnding, TheCreditPagesReadBackAsTheRollShowsThem) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.Write("grp/.keep", ""));
    ASSERT_TRUE(mkdemo::WriteEndingWorld(dir.path()));
    FileStream stream;
    ASSERT_TRUE(stream.Open(dir.File("grp/staff_roll.krt").c_str()));
    StaffRollPages pages;
    ASSERT_TRUE(ReadStaffRollPages(stream, &pages));
    const std::vector<std::string> credits = mkdemo::StaffRollCredits();
    for (u8 page = 0; page < STAFF_CREDIT_PAGES; ++page)
        EXPECT_EQ(pages.text[page], credits[page]);
    EXPECT_EQ(pages.lines[0], 5);
}

// The demo's credit pages as the headless game draws them, each at full
// strength: every lit pixel of its text, in the dark upper half, lies at
// least a margin from the screen's left and right edges.
TEST(DemoEnding, TheCreditPagesAreDrawnClearOfTheScreensEdges) {
    constexpr u32 WIDTH = 640, TEXT_BOTTOM = 240, MARGIN = 48;
    test_support::GameFixture game;
    ASSERT_TRUE(game.dir.Write("grp/.keep", ""));
    ASSERT_TRUE(mkdemo::WriteEndingWorld(game.dir.path()));
    game.WriteTitleImages();
    game.Start();
    ASSERT_FALSE(game.shell.Ended());
    game.Tick(1);
    endingState = EndingState{};
    endingState.SetPhase(ENDING_ROLL_SETUP);
    gameLoop.currentScene = EndingFrame;
    game.Tick(1);
    ASSERT_EQ(endingState.Phase(), ENDING_ROLL);
    const std::vector<std::string> credits = mkdemo::StaffRollCredits();
    for (u8 credit = 0; credit < STAFF_CREDIT_PAGES; ++credit) {
        SCOPED_TRACE(credits[credit]);
        const u8 page = static_cast<u8>(ROLL_HINT + 1 + credit);
        // Half way through the page: the text at full strength.
        for (u32 tick = 0; tick < 2000 && !(endingState.rollPage == page && endingState.rollCounter == 99);
             ++tick)
            game.Tick(1);
        ASSERT_EQ(endingState.rollPage, page);
        const std::vector<u8> frame = game.CaptureNextFrame();
        ASSERT_EQ(frame.size(), WIDTH * 480 * 4);
        u32 left = WIDTH, right = 0, lit = 0;
        for (u32 y = 0; y < TEXT_BOTTOM; ++y)
            for (u32 x = 0; x < WIDTH; ++x) {
                const u8* px = &frame[(y * WIDTH + x) * 4];
                if (px[0] < 128 && px[1] < 128 && px[2] < 128) continue;
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        ASSERT_GT(lit, 0u) << "the page's text is drawn";
        EXPECT_GE(left, MARGIN) << "the text reaches the screen's left edge";
        EXPECT_LT(right, WIDTH - MARGIN) << "the text reaches the screen's right edge";
    }
    game.Stop();
    endingState = EndingState{};
}

TEST(DemoEnding, TheWalkersSheetsHoldEveryStepTheRollShows) {
    test_support::TempDir dir;
    for (const char* sub : {"map", "grp", "chara", "monster", "mon_pos", "polygon", "sound", "music", "item"})
        ASSERT_TRUE(dir.Write(std::string(sub) + "/.keep", ""));
    ASSERT_TRUE(mkdemo::WriteBattleWorld(dir.path()));
    const char* const sheets[5] = {"pb_01", "pb_11", "pb_21", "pb_31", "b_13"};
    for (u8 page = 1; page <= 5; ++page) {
        SCOPED_TRACE(sheets[page - 1]);
        SpriteSheet sheet{};
        sheet.flags = SHEET_LOADED;
        u32 length = 0;
        std::unique_ptr<u8[]> image;
        ASSERT_TRUE(
            SpriteSheetReader::Read(dir.File(std::string("chara/") + sheets[page - 1] + ".krc").c_str(),
                                    &sheet.data, &length, &image));
        EXPECT_GT(length, 0u) << "with its image";
        // Any size will do: the frames are what is looked for.
        sheet.textureWidth = sheet.textureHeight = 256.0f;
        for (u8 t = 0; t <= 200; ++t) {
            RollWalker w = RollWalkerAt(page, t);
            SpriteFrame frame{};
            ASSERT_TRUE(FindWalkerFrame(sheet, w.animation, w.step, &frame)) << int(t);
            EXPECT_GT(frame.width, 0);
        }
        SpriteSheetReader::Free(&sheet.data);
    }
}

} // namespace
