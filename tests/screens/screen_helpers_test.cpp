// The fade pulse and the closing fade on it, the blink cycle, play-time splitting and the ammunition
// rule the status icons follow.
#include <gtest/gtest.h>

#include <vector>

#include "base/game_globals.h"
#include "battle/ammunition.h"
#include "field/event_interpreter.h"
#include "screens/menu_kit.h"
#include "screens/screen_helpers.h"

namespace {

// The phase is a byte that the caller keeps between calls. The sixteenth call brings it back to 0
// yet must still return 255, or the screen would flash clear in the fade's last frame.
TEST(StepPulse, SixteenCallsMakeOneFade) {
    u8 phase = 0;
    std::vector<u8> values;
    for (int i = 0; i < 16; ++i)
        values.push_back(StepPulse(&phase));
    const std::vector<u8> expected = {32,  64,  96,  128, 160, 192, 224, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(phase, 0);
}

TEST(StepClosingFade, EndsInTheSixteenthFrameAtFullBlackAndLeavesThePhaseAtZero) {
    u8 phase = 0, alpha = 0;
    for (int frame = 1; frame < 16; ++frame) {
        ASSERT_FALSE(StepClosingFade(phase, alpha)) << frame;
        // The ramp adds 32 a frame: 224 in frame 7. Frame 8 would make 256, which a byte cannot
        // hold, so from there the alpha stays at 255.
        EXPECT_EQ(alpha, frame < 8 ? 32 * frame : 255) << frame;
    }
    EXPECT_TRUE(StepClosingFade(phase, alpha));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(phase, 0) << "the next fade starts from 0";
}

// The counter runs from 0 to 20, so the twenty-first step wraps it. It lives in the shared
// campState, hence the reset before counting.
TEST(StepBlinkCounter, CyclesThrough21Frames) {
    campState.blinkCounter = 0;
    for (int i = 0; i < 20; ++i)
        StepBlinkCounter();
    EXPECT_EQ(campState.blinkCounter, 20);
    StepBlinkCounter();
    EXPECT_EQ(campState.blinkCounter, 0);
    campState.blinkCounter = 200; // out of range: back to the start
    StepBlinkCounter();
    EXPECT_EQ(campState.blinkCounter, 0);
}

TEST(SplitPlayTime, HoursMinutesSeconds) {
    struct Case {
        u32 frames;
        u16 h, m, s;
    };
    // Play time counts 25 frames to the second and drops the remainder: 89999 / 25 is 3599 whole
    // seconds, 59:59. The limit is the first frame of 99:59:59, so one frame less still reads 58.
    const Case cases[] = {
        {0, 0, 0, 0},
        {24, 0, 0, 0},
        {25, 0, 0, 1},
        {1500, 0, 1, 0},
        {89999, 0, 59, 59},
        {90000, 1, 0, 0},
        {PLAY_TIME_LIMIT - 1, 99, 59, 58},
        {PLAY_TIME_LIMIT, 99, 59, 59},
    };
    for (const auto& c : cases) {
        // Starting from 1 shows up an output that was never written where 0 is expected.
        u16 h = 1, m = 1, s = 1;
        SplitPlayTime(c.frames, &h, &m, &s);
        EXPECT_EQ(h, c.h) << c.frames;
        EXPECT_EQ(m, c.m) << c.frames;
        EXPECT_EQ(s, c.s) << c.frames;
    }
    // Null outputs are allowed; the call only has to return.
    SplitPlayTime(100, nullptr, nullptr, nullptr);
}

TEST(HasAmmo, ByTheKindOfAmmunition) {
    struct Case {
        u8 ammoKind, gb, rb, en;
        bool has;
    };
    // 0x40 looks at gb alone and 0x80 at rb alone. With both bits set the low bits are the en
    // needed: 0xC5 needs 5, so 4 fails, and 0xC0 needs none.
    const Case cases[] = {
        {0x00, 0, 0, 0, true}, {0x40, 0, 9, 9, false}, {0x40, 1, 0, 0, true}, {0x80, 9, 0, 9, false},
        {0x80, 0, 1, 0, true}, {0xC5, 9, 9, 4, false}, {0xC5, 0, 0, 5, true}, {0xC0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        Actor actor{};
        actor.ammoKind = c.ammoKind;
        actor.gb = c.gb;
        actor.rb = c.rb;
        actor.en = c.en;
        EXPECT_EQ(HasAmmo(&actor), c.has) << std::hex << int(c.ammoKind);
    }
    EXPECT_FALSE(HasAmmo(nullptr));
}

TEST(ComputeProgressMarks, EachMarkFromItsFlagOrVariable) {
    struct Case {
        const char* name;
        u8 variable;
        u32 value;
        u8 flag; // 0: none
        u8 marks;
    };
    // Thresholds differ by variable: 10 is enough for variable 0, variable 2 must pass 12, and
    // variable 4 must be exactly 3. 0xFFFFFFFF would be -1 if signed and miss its mark.
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0x00},
        {"variable 0 at 9", 0, 9, 0, 0x00},
        {"variable 0 at 10", 0, 10, 0, 0x01},
        {"variable 0 compared unsigned", 0, 0xFFFFFFFFu, 0, 0x01},
        {"variable 1 above 10", 1, 11, 0, 0x02},
        {"variable 2 at 12", 2, 12, 0, 0x00},
        {"variable 2 above 12", 2, 13, 0, 0x04},
        {"variable 3 above 10", 3, 11, 0, 0x08},
        {"flag 115", 0, 0, 115, 0x10},
        {"variable 4 equal to 3", 4, 3, 0, 0x20},
        {"variable 4 above 3", 4, 4, 0, 0x00},
        {"flag 138", 0, 0, 138, 0x40},
    };
    for (const Case& c : cases) {
        // The interpreter is shared, so without this a mark from the row before would be added to
        // the next.
        eventInterpreter.ClearFlagsAndVariables();
        eventInterpreter.SetVariable(c.variable, c.value);
        if (c.flag) eventInterpreter.SetFlagRange(c.flag, c.flag, true);
        EXPECT_EQ(ComputeProgressMarks(), c.marks) << c.name;
    }
    // Leaves no flag or variable set for tests that run later in the same process.
    eventInterpreter.ClearFlagsAndVariables();
}

} // namespace
