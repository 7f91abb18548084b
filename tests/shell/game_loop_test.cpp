// The frame tick on the manual clock: due times, no catching up, the 2^32
// wrap, and the hooks around the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/game_loop.h"

namespace {

std::vector<std::string> order;
void Pre() {
    order.push_back("pre");
}
void Post() {
    order.push_back("post");
}
void SceneB() {
    order.push_back("B");
}
void SceneA() {
    order.push_back("A");
    gameLoop.currentScene = SceneB;
}
void SlowScene() {
    gameLoop.frameInterval = 100;
}

class GameLoopTick : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UseManualClock(true);
        order.clear();
        SetGameLoopDefaults();
        gameLoop.frameInterval = 40;
        gameLoop.preFrameHook = nullptr;
        gameLoop.postFrameHook = nullptr;
    }
    void TearDown() override {
        gameLoop = GameLoopConfig{};
        platform::UseManualClock(false);
    }
    // One idle pass at the given clock reading.
    bool PassAt(u32 ms) {
        platform::SetManualTime(ms);
        return TickGameLoop();
    }
};

TEST_F(GameLoopTick, FirstPassTicksAndNoTickComesEarly) {
    EXPECT_TRUE(PassAt(5000));
    EXPECT_FALSE(PassAt(5039));
    EXPECT_TRUE(PassAt(5040));
    EXPECT_EQ(nextTickTime, 5080u);
}

TEST_F(GameLoopTick, LateTickIsNotMadeUp) {
    EXPECT_TRUE(PassAt(1000));
    // The frame took 100 ms: one tick at once, the next a full interval on.
    EXPECT_TRUE(PassAt(1140));
    EXPECT_FALSE(PassAt(1140));
    EXPECT_FALSE(PassAt(1179));
    EXPECT_TRUE(PassAt(1180));
}

TEST_F(GameLoopTick, WrapOfTheClockCarriesOneInterval) {
    struct Step {
        u32 clock;
        bool ticks;
        u32 next;
        u32 carry;
    };
    // The tick due just before the wrap, then across it.
    const Step steps[] = {
        {0xFFFFFFF6u, true, 70, 40}, {20, false, 70, 40}, {30, true, 110, 0},
        {109, false, 110, 0},        {110, true, 150, 0},
    };
    nextTickTime = 0xFFFFFFF6u;
    for (const auto& s : steps) {
        EXPECT_EQ(PassAt(s.clock), s.ticks) << "at " << s.clock;
        EXPECT_EQ(nextTickTime, s.next) << "at " << s.clock;
        EXPECT_EQ(tickCarry, s.carry) << "at " << s.clock;
    }
}

TEST_F(GameLoopTick, DueTimePassedJustBeforeTheWrapStillTicksAfterIt) {
    // Due at 2^32 - 60, first seen at 10 after the wrap (a long loading
    // frame): the tick runs at once instead of weeks later.
    EXPECT_TRUE(PassAt(0xFFFFFF9Cu));
    EXPECT_EQ(nextTickTime, 0xFFFFFFC4u);
    EXPECT_TRUE(PassAt(10));
    EXPECT_EQ(nextTickTime, 50u);
}

TEST_F(GameLoopTick, SleepingUntilTheNextDueTimeTicksWhenPassingEveryMillisecondDoes) {
    // The clock readings at which ticks run, from a start reading over 400
    // ms: idle passes a millisecond apart, or passes that sleep as long as
    // TimeUntilNextTick says (never past a due time, never 0 before one).
    auto ticks = [this](u32 start, u32 firstDue, bool sleeping) {
        nextTickTime = firstDue;
        tickCarry = 0;
        std::vector<u32> at;
        u32 clock = start;
        for (u32 passed = 0; passed <= 400;) {
            if (PassAt(clock)) at.push_back(clock);
            u32 step = sleeping ? TimeUntilNextTick() : 1;
            if (sleeping && step == 0) ADD_FAILURE() << "no sleep right after a pass at " << clock;
            if (step == 0) step = 1;
            clock += step;
            passed += step;
        }
        return at;
    };
    const struct {
        u32 start, firstDue;
    } cases[] = {{5000, 0}, {0xFFFFFF00u, 0}, {0xFFFFFFD0u, 0xFFFFFFF6u}, {100, 10}};
    for (const auto& c : cases) {
        std::vector<u32> every = ticks(c.start, c.firstDue, false);
        EXPECT_EQ(ticks(c.start, c.firstDue, true), every) << "from " << c.start;
        EXPECT_GE(every.size(), 9u); // ten intervals, one lost to the carry at the wrap
    }
}

TEST_F(GameLoopTick, HooksRunAroundTheSceneAndASwitchTakesEffectNextTick) {
    gameLoop.preFrameHook = Pre;
    gameLoop.postFrameHook = Post;
    gameLoop.currentScene = SceneA;
    PassAt(100);
    PassAt(140);
    EXPECT_EQ(order, (std::vector<std::string>{"pre", "A", "post", "pre", "B", "post"}));
}

TEST_F(GameLoopTick, IntervalChangedByASceneAppliesFromTheNextTick) {
    gameLoop.currentScene = SlowScene;
    EXPECT_TRUE(PassAt(100));
    EXPECT_EQ(nextTickTime, 140u); // computed before the scene ran
    EXPECT_TRUE(PassAt(140));
    EXPECT_EQ(nextTickTime, 240u);
}

TEST(GameConfiguration, GameValuesAndTheCursorHandler) {
    SetShellDefaults();
    SetUpApplication();
    EXPECT_EQ(gameLoop.fullScreen, 1);
    EXPECT_EQ(gameLoop.frameInterval, 40);
    EXPECT_STREQ(windowSettings.title, "Vostrelane");
    EXPECT_EQ(windowSettings.messageMode, 1);
    EXPECT_EQ(messageHandlers[platform::WM_KEYDOWN], HandleKeyDown);
    EXPECT_EQ(messageHandlers[platform::WM_SETCURSOR], HandleSetCursor);
    EXPECT_EQ(shellHooks.afterCreateHook, RunInitHook);
    EXPECT_NE(shellHooks.idleHandler, nullptr);

    gameLoop = GameLoopConfig{};
}

} // namespace
