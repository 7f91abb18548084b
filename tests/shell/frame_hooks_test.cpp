// The input calls in the game loop's three hooks: polled on every idle pass,
// merged before the scene, reset after it. A key seen by any pass between
// two ticks reaches the next tick, and only that one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "shell/game_loop.h"
#include "support/input_fixture.h"

namespace {

using namespace platform;

std::vector<u16> sceneButtons;
std::vector<u16> scenePressed;

void Merge() {
    controller.Update(&gameGlobals.padDirection, &gameGlobals.padButtons);
}
void Reset() {
    inputDevices.ResetState();
}
void Poll() {
    inputDevices.Poll();
}
void RecordScene() {
    sceneButtons.push_back(gameGlobals.padButtons);
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    scenePressed.push_back(pressed);
}

class FrameHooks : public input_test::InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        UseManualClock(true);
        SetManualTime(1000);
        saved = gameLoop;
        gameLoop = GameLoopConfig{};
        nextTickTime = 0;
        tickCarry = 0;
        gameLoop.frameInterval = 40;
        gameLoop.preFrameHook = Merge;
        gameLoop.currentScene = RecordScene;
        gameLoop.postFrameHook = Reset;
        gameLoop.idleHook = Poll;
        sceneButtons.clear();
        scenePressed.clear();
    }
    void TearDown() override {
        gameLoop = saved;
        UseManualClock(false);
        InputTest::TearDown();
    }
    // One idle pass of the loop at the given time.
    void PassAt(u32 ms) {
        SetManualTime(ms);
        TickGameLoop();
    }
    GameLoopConfig saved;
};

TEST_F(FrameHooks, KeySeenBetweenTicksReachesTheNextTickOnly) {
    PassAt(1000); // tick 1, then a poll with nothing down
    Keys({DIK_SPACE});
    PassAt(1010); // polled, no tick
    Keys({});
    PassAt(1020);
    PassAt(1040); // tick 2 sees the tap; the poll after it does not
    PassAt(1080); // tick 3
    EXPECT_EQ(sceneButtons, (std::vector<u16>{0, PAD_CONFIRM, 0}));
    EXPECT_EQ(scenePressed, (std::vector<u16>{0, PAD_CONFIRM, 0}));
}

TEST_F(FrameHooks, KeyDownAtThePassThatTicksCountsForTheTickAfter) {
    PassAt(1000);
    Keys({DIK_RETURN});
    PassAt(1040); // the tick merges what the earlier polls saw: nothing
    Keys({});
    PassAt(1080); // the poll after tick 2 saw Enter
    PassAt(1120);
    EXPECT_EQ(sceneButtons, (std::vector<u16>{0, 0, PAD_MENU, 0}));
}

} // namespace
