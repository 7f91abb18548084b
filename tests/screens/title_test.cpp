// The title: opening-page timing and fades, the ring's navigation over the
// four combinations of saves and controller, and the ring mid-turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "platform/input.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"

namespace {

TEST(TitleFades, OpeningPagesFadeInShowFadeOutAndHoldBlack) {
    struct Case {
        u8 frame;
        u8 alpha;
    };
    // Alpha here is the strength of the black cover: 255 hides the page, 0 shows it. It moves 5.1
    // a frame with the fraction dropped, so frame 1 gives 255 - 5.1 = 249.9, read as 249, and
    // frame 199 gives 49 * 5.1 = 249.9, again 249. The pairs 49/50, 150/151 and 199/200 pin the
    // edges of each phase.
    const Case cases[] = {{1, 249}, {25, 127}, {49, 5},    {50, 0},    {149, 0},
                          {150, 0}, {151, 5},  {199, 249}, {200, 255}, {224, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(OpeningFadeAlpha(c.frame), c.alpha) << "frame " << int(c.frame);
}

TEST(TitleFades, MenuFadesInAndOutIn25Frames) {
    struct Case {
        u8 counter;
        u8 alpha;
    };
    // 10.2 in single precision times 25 rounds to exactly 255.
    const Case cases[] = {{1, 244}, {24, 10}, {25, 0}, {26, 10}, {49, 244}, {50, 255}};
    // The cast makes a failure print a number; a u8 would be streamed as a character.
    for (const auto& c : cases)
        EXPECT_EQ(TitleMenuFadeAlpha(c.counter), c.alpha) << "counter " << int(c.counter);
}

class TitleScene : public ::testing::Test {
  protected:
    void StartGame(bool saveFile, bool controllerAttached) {
        // The save file and the pad are put in place before Start, so the title opens with them
        // already there.
        if (saveFile) game->dir.Write("Vostrelane_data_0.vls", std::string(8, '\0'));
        if (controllerAttached) platform::AttachFakeJoystick("Test Pad");
        platform::SetInputInjection(true);
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
    }
    // Skips the opening with the confirm button and waits for the menu to
    // come alive.
    void ReachMenu() {
        game->Tick(1); // set-up
        game->TapKey(platform::DIK_SPACE);
        ASSERT_EQ(titleState.OpeningPage(), TITLE_PAGE_MENU);
        game->Tick(25);
        ASSERT_EQ(titleState.frameCounter, 25);
    }
    // One tap of a direction and the turn it starts.
    u8 Turn(u8 key) {
        game->TapKey(key);
        // The tap itself runs a frame and leaves the step at 1; seven more ticks outlast the
        // six-step turn, so the ring is at rest before the entry is read.
        game->Tick(7);
        EXPECT_EQ(titleState.RotationStep(), 0);
        return titleState.RingEntry();
    }
    std::unique_ptr<test_support::GameFixture> game = std::make_unique<test_support::GameFixture>();
};

TEST_F(TitleScene, RingSkipsEntriesThatAreNotOffered) {
    struct Case {
        bool saves;
        bool pad;
        u8 first;
        std::vector<u8> right;
        std::vector<u8> left;
    };
    // Entry 1 appears only with saves and entry 3 only with a controller. Each right list goes
    // once round and ends on the first entry, which is where the left list then starts.
    const Case cases[] = {
        {false, false, TITLE_NEW_GAME, {2, 4, 0}, {4, 2, 0}},
        {true, false, TITLE_CONTINUE, {2, 4, 0, 1}, {0, 4, 2, 1}},
        {false, true, TITLE_NEW_GAME, {2, 3, 4, 0}, {4, 3, 2, 0}},
        {true, true, TITLE_CONTINUE, {2, 3, 4, 0, 1}, {0, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("saves ") + (c.saves ? "1" : "0") + " controller " + (c.pad ? "1" : "0"));
        // Assigning alone would build the new fixture while the old one still lived; the reset
        // destroys the old one first.
        game.reset(); // one fresh game per case
        game = std::make_unique<test_support::GameFixture>();
        StartGame(c.saves, c.pad);
        ReachMenu();
        EXPECT_EQ(titleState.RingEntry(), c.first);
        for (u8 expected : c.right)
            EXPECT_EQ(Turn(platform::DIK_RIGHT), expected);
        for (u8 expected : c.left)
            EXPECT_EQ(Turn(platform::DIK_LEFT), expected);
    }
}

TEST_F(TitleScene, InputIsIgnoredWhileTheRingTurns) {
    StartGame(false, false);
    ReachMenu();
    game->TapKey(platform::DIK_RIGHT);
    EXPECT_EQ(titleState.RotationStep(), 1);
    game->TapKey(platform::DIK_LEFT); // mid-turn: ignored
    // The ignored tap still costs a frame, so the turn moves on from step 1 to 2.
    EXPECT_EQ(titleState.RotationStep(), 2);
    game->Tick(5);
    EXPECT_EQ(titleState.RingEntry(), TITLE_MUSIC_ROOM);
}

TEST_F(TitleScene, OpeningPagesRunTheirCourseWithoutAButton) {
    StartGame(false, false);
    game->Tick(1);
    EXPECT_EQ(titleState.OpeningPage(), TITLE_PAGE_NOTICE);
    // Each page lasts 225 ticks: the notice is still up after tick 225 and gives way on tick 226.
    game->Tick(224);
    EXPECT_EQ(titleState.OpeningPage(), TITLE_PAGE_NOTICE);
    game->Tick(1);
    EXPECT_EQ(titleState.OpeningPage(), TITLE_PAGE_ADDRESS);
    game->Tick(225);
    EXPECT_EQ(titleState.OpeningPage(), TITLE_PAGE_MENU);
    EXPECT_EQ(titleState.frameCounter, 0);
}

TEST_F(TitleScene, QuitFadesOutThenClosesTheGameWritingTheSystemFile) {
    StartGame(false, false);
    ReachMenu();
    Turn(platform::DIK_LEFT); // new game -> quit
    ASSERT_EQ(titleState.RingEntry(), TITLE_QUIT);
    game->TapKey(platform::DIK_SPACE);
    // The tap plus 23 ticks is one frame short of the 25-frame fade; the next five ticks leave
    // some slack for closing.
    game->Tick(23);
    EXPECT_FALSE(game->shell.Ended()) << "still fading out";
    game->Tick(5);
    EXPECT_TRUE(game->shell.Ended());
    EXPECT_EQ(game->dir.Read("Vostrelane_sys.vls").size(), 41u);
}

TEST_F(TitleScene, RingMidTurnMatchesGolden) {
    game->WriteTitleImages();
    StartGame(false, false);
    ReachMenu();
    game->TapKey(platform::DIK_RIGHT);
    // The tap gives step 1, and two ticks bring it to 3.
    game->Tick(2); // step 3 of 6: both labels on the ring
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "title_ring_mid_turn", &message)) << message;
}

} // namespace
