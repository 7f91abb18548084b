// The merged pad, tick by tick: keys and controller buttons to pad bits,
// which source wins, newly pressed detection, the menu repeat and
// assignments a damaged system file can hold.
#include <gtest/gtest.h>

#include <vector>

#include "input/controller.h"
#include "platform/input.h"
#include "support/input_fixture.h"

namespace {

using namespace platform;
using input_test::InputTest;

// Drives injected keys and a fake joystick through the shared inputDevices and controller objects,
// then checks what lands in gameGlobals and the menu variables. A test sets the input, lets Tick
// carry it through, and reads the held direction and buttons; GetPressed tells what is new in that
// tick. Some tests call Poll or Update themselves, where the point lies between those steps.
// Straight directions read as 10, key and hat diagonals as 7 on each axis, and z is positive for
// up.
class Pad : public InputTest {};

TEST_F(Pad, EveryKeyGivesItsPadBit) {
    struct Case {
        u8 key;
        u16 bit;
    };
    // Several keys may share a bit, as Backspace and X do for cancel. Escape and the keypad Enter
    // are listed with 0 because they must give nothing, although the main Enter key gives the menu
    // bit.
    const Case cases[] = {
        {DIK_RETURN, PAD_MENU},
        {DIK_SPACE, PAD_CONFIRM},
        {DIK_BACK, PAD_CANCEL},
        {DIK_X, PAD_CANCEL},
        {DIK_A, PAD_GUARD},
        {DIK_F2, PAD_ABILITY4},
        {DIK_F11, PAD_ABILITY1},
        {DIK_F3, PAD_TURN_LEFT},
        {DIK_F10, PAD_TURN_RIGHT},
        {DIK_TAB, 0x0100},
        {DIK_CAPITAL, 0x0200},
        {DIK_F1, 0x0400},
        {DIK_F12, 0x0800},
        {DIK_S, 0x1000},
        {DIK_L, 0x2000},
        {DIK_O, 0x4000},
        {DIK_C, 0x8000},
        {DIK_ESCAPE, 0},
        {0x9C /* keypad Enter */, 0},
    };
    // The empty tick after each key brings the pad back to rest, so a bit left over from one key
    // cannot pass for the next one's.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        Keys({c.key});
        Tick();
        EXPECT_EQ(gameGlobals.padButtons, c.bit);
        Keys({});
        Tick();
    }
}

TEST_F(Pad, DefaultButtonMapGivesButtonIPlusOneBitI) {
    u32 pad = OpenFakeJoystick();
    // Walks one raw bit through the low sixteen buttons: at i = 3 just button 4 is down and the
    // pad must read 0x0008.
    for (u32 i = 0; i < 16; ++i) {
        FakeJoystickInput in;
        in.buttons = 1u << i;
        SetFakeJoystickInput(pad, in);
        Tick();
        EXPECT_EQ(gameGlobals.padButtons, 1u << i) << "button " << i + 1;
    }
    FakeJoystickInput in;
    in.buttons = 0xFFFF0000u; // buttons 17 to 32 are not mapped
    SetFakeJoystickInput(pad, in);
    Tick();
    EXPECT_EQ(gameGlobals.padButtons, 0);
}

TEST_F(Pad, KeyboardAndControllerMerge) {
    u32 pad = OpenFakeJoystick();
    struct Case {
        const char* name;
        std::vector<u8> keys;
        FakeJoystickInput stick;
        i16 x, z;
        u16 buttons;
    };
    // Raw axis 1 grows downwards while pad z grows upwards, so the merge turns its sign: a raw
    // 32767 here comes out as z -10.
    auto stick = [](i16 ax, i16 ay, u8 hat, u32 buttons) {
        FakeJoystickInput in;
        in.axes[0] = ax;
        in.axes[1] = ay;
        in.hats[0] = hat;
        in.buttons = buttons;
        return in;
    };
    // Keys and axes combine per direction axis, but the hat stands in for the whole direction and
    // counts when keys and axes both rest. LEFT with the stick at lower right gives x -10 from the
    // key and z -10 from the stick, while DOWN with the hat at right leaves x at 0. Buttons do not
    // mix: SPACE hides the stick's third button. A raw 22880 scales to 5, and 10000 lies inside
    // the dead zone.
    const Case cases[] = {
        {"stick alone, down reads as -z", {}, stick(32767, 32767, 0, 0), 10, -10, 0},
        {"stick up-left", {}, stick(-32767, -22880, 0, 0), -10, 5, 0},
        {"key x wins, stick gives z", {DIK_LEFT}, stick(32767, 32767, 0, 0), -10, -10, 0},
        {"key z wins, stick gives x", {DIK_UP}, stick(22880, 32767, 0, 0), 5, 10, 0},
        {"hat only when both axes rest", {}, stick(0, 0, HAT_RIGHT, 0), 10, 0, 0},
        {"axis beats the hat", {}, stick(0, 32767, HAT_RIGHT, 0), 0, -10, 0},
        {"a key direction beats the hat", {DIK_DOWN}, stick(0, 0, HAT_RIGHT, 0), 0, -10, 0},
        {"axis inside the dead zone rests", {}, stick(10000, -10000, HAT_UP, 0), 0, 10, 0},
        {"stick buttons alone", {}, stick(0, 0, 0, 0x0003), 0, 0, PAD_MENU | PAD_CONFIRM},
        {"a key button shuts out every stick button", {DIK_SPACE}, stick(0, 0, 0, 0x0004), 0, 0, PAD_CONFIRM},
        {"key direction does not shut out stick buttons",
         {DIK_RIGHT},
         stick(0, 0, 0, 0x0008),
         10,
         0,
         PAD_GUARD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Injecting a key down does not lift the others, so the previous case's keys have to be
        // released first.
        Keys({});
        for (u8 k : c.keys)
            InjectKeyState(k, true);
        SetFakeJoystickInput(pad, c.stick);
        Tick();
        EXPECT_EQ(gameGlobals.padDirection.x, c.x);
        EXPECT_EQ(gameGlobals.padDirection.y, 0);
        EXPECT_EQ(gameGlobals.padDirection.z, c.z);
        EXPECT_EQ(gameGlobals.padButtons, c.buttons);
    }
}

TEST_F(Pad, DisabledControllerContributesNothing) {
    u32 pad = OpenFakeJoystick();
    FakeJoystickInput in;
    // Axis, hat and buttons are all active, so the zeros below cover all three sources at once.
    in.axes[0] = 32767;
    in.hats[0] = HAT_UP;
    in.buttons = 0xFFFF;
    SetFakeJoystickInput(pad, in);
    controller.SetJoystickEnabled(0);
    Tick();
    EXPECT_EQ(gameGlobals.padDirection.x, 0);
    EXPECT_EQ(gameGlobals.padDirection.z, 0);
    EXPECT_EQ(gameGlobals.padButtons, 0);
    // The fake input was left as it was, so enabling alone must bring it back. The hat points up
    // but stays out, because axis 0 is deflected.
    controller.SetJoystickEnabled(1);
    Tick();
    EXPECT_EQ(gameGlobals.padDirection.x, 10);
    EXPECT_EQ(gameGlobals.padButtons, 0xFFFF);
}

TEST_F(Pad, TwoButtonsOnOneBitEitherGivesIt) {
    u32 pad = OpenFakeJoystick();
    ControllerConfig config;
    config.buttonMap[1] = PAD_CONFIRM;
    config.buttonMap[8] = PAD_CONFIRM;
    controller.SetConfig(&config);
    // The buttons are held one at a time, so neither index can hide a failure of the other: 1 and
    // 8 must each give the confirm bit alone.
    for (u32 button : {1u, 8u}) {
        FakeJoystickInput in;
        in.buttons = 1u << button;
        SetFakeJoystickInput(pad, in);
        Tick();
        EXPECT_EQ(gameGlobals.padButtons, PAD_CONFIRM);
    }
}

TEST_F(Pad, AssignedAxesAndHatDriveTheDirection) {
    u32 pad = OpenFakeJoystick();
    // Every axis and hat reads differently, so the wrong one shows.
    FakeJoystickInput in;
    const i16 raw[8] = {32767, 32767, 0, -32767, 22880, 0, 22880, -22880}; // 10 10 0 -10 5 0 5 -5
    for (u32 i = 0; i < 8; ++i)
        in.axes[i] = raw[i];
    in.hats[0] = HAT_UP;
    in.hats[2] = HAT_LEFT;
    in.hats[3] = HAT_DOWN | HAT_RIGHT;
    struct Case {
        const char* name;
        u8 axisForX, axisForZ, hatIndex;
        bool axesRest;
        i16 x, z;
    };
    // The axis assigned to z is negated whichever one it is: axis 6 reads 5 and gives -5, axis 7
    // reads -5 and gives 5. Hat 0 points up in the first three cases and must not show. With axis
    // 2 at rest and axis 4 at 5, hat 2 would add x -10, but one moving axis is enough to keep it
    // out.
    const Case cases[] = {
        {"x rotation and slider U", 3, 6, 0, false, -10, -5},
        {"the two axes swapped", 1, 0, 0, false, 10, -10},
        {"Y rotation and slider V", 4, 7, 0, false, 5, 5},
        {"one axis at rest keeps the hat out", 2, 4, 2, false, 0, -5},
        {"hat 3", 0, 1, 3, true, 7, -7},
        {"hat 2", 0, 1, 2, true, -10, 0},
        {"hat 1 is centred", 0, 1, 1, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so resting the axes for the hat cases leaves the raw readings whole for
        // the others.
        FakeJoystickInput now = in;
        if (c.axesRest)
            for (auto& a : now.axes)
                a = 0;
        SetFakeJoystickInput(pad, now);
        ControllerConfig config;
        config.axisForX = c.axisForX;
        config.axisForZ = c.axisForZ;
        config.hatIndex = c.hatIndex;
        controller.SetConfig(&config);
        Tick();
        EXPECT_EQ(gameGlobals.padDirection.x, c.x);
        EXPECT_EQ(gameGlobals.padDirection.y, 0);
        EXPECT_EQ(gameGlobals.padDirection.z, c.z);
    }
}

TEST_F(Pad, HatDirections) {
    u32 pad = OpenFakeJoystick();
    struct Case {
        u8 bits;
        i16 x, z;
    };
    // A diagonal gives 7 on both axes, 10 divided by the square root of 2 and cut to a whole
    // number, so it is about as long as a straight 10.
    const Case cases[] = {
        {0, 0, 0},
        {HAT_UP, 0, 10},
        {HAT_UP | HAT_RIGHT, 7, 7},
        {HAT_RIGHT, 10, 0},
        {HAT_DOWN | HAT_RIGHT, 7, -7},
        {HAT_DOWN, 0, -10},
        {HAT_DOWN | HAT_LEFT, -7, -7},
        {HAT_LEFT, -10, 0},
        {HAT_UP | HAT_LEFT, -7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bits));
        FakeJoystickInput in;
        in.hats[0] = c.bits;
        SetFakeJoystickInput(pad, in);
        Tick();
        EXPECT_EQ(gameGlobals.padDirection.x, c.x);
        EXPECT_EQ(gameGlobals.padDirection.y, 0);
        EXPECT_EQ(gameGlobals.padDirection.z, c.z);
    }
}

TEST_F(Pad, DirectionPressedOnlyWhenNewOrFlipped) {
    struct Step {
        std::vector<u8> keys;
        i16 heldX, pressedX;
    };
    // A direction is new when its side changes, not its size. From -10 to -7 x stays negative, so
    // nothing is pressed; from -7 to 10 it changes sides and 10 is reported at once.
    const Step steps[] = {
        {{DIK_RIGHT}, 10, 10},  {{DIK_RIGHT}, 10, 0},
        {{DIK_RIGHT}, 10, 0},   {{DIK_LEFT}, -10, -10}, // flipped without a neutral tick
        {{DIK_LEFT}, -10, 0},   {{}, 0, 0},
        {{DIK_LEFT}, -10, -10}, {{DIK_LEFT, DIK_UP}, -7, 0}, // the diagonal stays on the same side
        {{DIK_RIGHT}, 10, 10},
    };
    int tick = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(tick++);
        Keys({});
        for (u8 k : s.keys)
            InjectKeyState(k, true);
        Tick();
        EXPECT_EQ(gameGlobals.padDirection.x, s.heldX);
        PadVector pressed;
        // Either output of GetPressed may be null when the caller wants just the other one.
        controller.GetPressed(&pressed, nullptr);
        EXPECT_EQ(pressed.x, s.pressedX);
    }
}

TEST_F(Pad, ButtonsPressedInTheirFirstTickOnly) {
    u32 pad = OpenFakeJoystick();
    struct Step {
        std::vector<u8> keys;
        u32 stickButtons;
        u16 held, pressed;
    };
    // New bits are those held now that were not held in the tick before: confirm plus guard after
    // confirm alone leaves guard. The comparison works on the merged bits, so confirm passing from
    // the stick to the keyboard is no new press.
    const Step steps[] = {
        {{DIK_SPACE}, 0, PAD_CONFIRM, PAD_CONFIRM},
        {{DIK_SPACE}, 0, PAD_CONFIRM, 0},
        {{DIK_SPACE, DIK_A}, 0, PAD_CONFIRM | PAD_GUARD, PAD_GUARD},
        {{}, 0, 0, 0},
        {{}, 0x2, PAD_CONFIRM, PAD_CONFIRM}, // the same bit again, from the stick
        {{DIK_SPACE}, 0x2, PAD_CONFIRM, 0},  // and held on from the keyboard
        {{}, 0x1, PAD_MENU, PAD_MENU},
    };
    int tick = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(tick++);
        Keys({});
        for (u8 k : s.keys)
            InjectKeyState(k, true);
        FakeJoystickInput in;
        in.buttons = s.stickButtons;
        SetFakeJoystickInput(pad, in);
        Tick();
        u16 pressed = 0;
        controller.GetPressed(nullptr, &pressed);
        EXPECT_EQ(gameGlobals.padButtons, s.held);
        EXPECT_EQ(pressed, s.pressed);
        // The menus get the new bits rather than the held ones, so a button kept down acts once.
        EXPECT_EQ(menuButtons, s.pressed);
    }
}

TEST_F(Pad, TapBetweenTwoTicksIsKept) {
    Keys({DIK_RETURN});
    inputDevices.Poll();
    // The key is down for one poll and up again before the tick. Key bits are ORed over the polls,
    // so the update still finds it; the later Tick must then read 0, which shows that the
    // collected bits do not outlive their tick.
    Keys({});
    Tick(5);
    EXPECT_EQ(gameGlobals.padButtons, PAD_MENU);
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    EXPECT_EQ(pressed, PAD_MENU);
    Tick();
    EXPECT_EQ(gameGlobals.padButtons, 0);
}

TEST_F(Pad, ClearPressedDropsThePressForTheRestOfTheTick) {
    Keys({DIK_SPACE});
    inputDevices.Poll();
    // The steps of a tick are made by hand here, so that ClearPressed can come after Update and
    // before the reset.
    controller.Update(&gameGlobals.padDirection, &gameGlobals.padButtons);
    controller.ClearPressed();
    // Starts at 1, so the 0 below shows that GetPressed wrote to it.
    u16 pressed = 1;
    controller.GetPressed(nullptr, &pressed);
    EXPECT_EQ(pressed, 0);
    // Empties what the polls collected, while the key itself stays down. ClearPressed must drop
    // the press without forgetting that the button is held, or the next Tick would report confirm
    // as new again.
    inputDevices.ResetState();
    Tick(); // still held: not pressed again
    controller.GetPressed(nullptr, &pressed);
    EXPECT_EQ(pressed, 0);
}

TEST_F(Pad, MenuDirectionRepeatsAtElevenThenEveryFour) {
    struct Hold {
        const char* name;
        u8 key;
        bool alongX;
        i16 value;
    };
    const Hold holds[] = {
        {"down", DIK_DOWN, false, -10},
        {"right", DIK_RIGHT, true, 10},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        // A tick at rest makes the next key a new press and starts its repeat count from zero.
        Keys({});
        Tick();
        std::vector<int> reported;
        Keys({h.key});
        // Tick 0 is the press itself. The first repeat comes 11 ticks later and the others 4
        // apart, so 28 ticks, 0 to 27, just take in the fifth repeat.
        for (int tick = 0; tick < 28; ++tick) {
            Tick();
            i16 v = h.alongX ? menuDirection.x : menuDirection.z;
            i16 other = h.alongX ? menuDirection.z : menuDirection.x;
            EXPECT_EQ(other, 0);
            if (v != 0) {
                EXPECT_EQ(v, h.value);
                reported.push_back(tick);
            }
            EXPECT_EQ(menuButtons, 0);
        }
        EXPECT_EQ(reported, (std::vector<int>{0, 11, 15, 19, 23, 27}));
    }
}

TEST_F(Pad, MenuRepeatStartsOverOnANewPress) {
    Keys({DIK_UP});
    std::vector<int> reported;
    for (int tick = 0; tick < 35; ++tick) {
        if (tick == 13) Keys({});         // released after the first repeat
        if (tick == 14) Keys({DIK_UP});   // and pressed again
        if (tick == 20) Keys({DIK_DOWN}); // flipped without release
        Tick();
        // The side is folded into the tick number: up at 14 is stored as 14, down at 20 as -20. At
        // tick 0 the two would look the same.
        if (menuDirection.z != 0) reported.push_back(tick * (menuDirection.z > 0 ? 1 : -1));
    }
    // The release at 13 cancels the repeat due at 15. The press at 14 would repeat at 25, but the
    // flip at 20 starts a new count, and 20 + 11 gives 31. The next repeat, at 35, lies past the
    // loop.
    EXPECT_EQ(reported, (std::vector<int>{0, 11, 14, -20, -31}));
}

TEST_F(Pad, MenuRepeatKeepsTheTwoAxesApart) {
    Keys({DIK_RIGHT});
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    Keys({DIK_RIGHT, DIK_UP}); // z pressed at tick 5; x goes on counting
    std::vector<std::pair<int, int>> reported;
    // x was pressed at tick 0 and so repeats at 11 and 15; z was pressed at 5 and repeats at 16.
    // Going from 10 to 7 when the diagonal begins is no new press of x and must not restart its
    // count.
    for (int tick = 5; tick < 17; ++tick) {
        Tick();
        // Packs both axes into one number, x times 100 plus z: 700 is x alone, 7 is z alone, and
        // 707 would mean that both were reported in the same tick.
        if (menuDirection.x || menuDirection.z)
            reported.push_back({tick, menuDirection.x * 100 + menuDirection.z});
    }
    // The diagonal reads as 7 on each axis.
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{5, 7}, {11, 700}, {15, 700}, {16, 7}}));
}

TEST_F(Pad, DamagedAssignmentIndexesNothingOutside) {
    u32 pad = OpenFakeJoystick();
    FakeJoystickInput in;
    for (auto& a : in.axes)
        a = 32767;
    for (auto& h : in.hats)
        h = HAT_UP;
    in.buttons = 0x0001 | 0x0004;
    SetFakeJoystickInput(pad, in);
    struct Case {
        const char* name;
        u8 axisForX, axisForZ, hatIndex;
        u16 map0, map2;
        i16 x, z;
        u16 buttons;
    };
    // All axes are at full travel and all hats point up, so an index in range cannot read as rest
    // and a 0 shows that it was refused. Axes 8 and 255 read 0, which counts as rest, and so hat 0
    // takes over with z 10. Map entries are masks, not bit numbers: 0xFFFF sets all sixteen pad
    // bits from one button.
    const Case cases[] = {
        {"axes out of range read 0, the hat takes over", 8, 255, 0, 1, 4, 0, 10, 0x0005},
        {"hat out of range is centred", 9, 200, 4, 1, 4, 0, 0, 0x0005},
        {"hat 255 is centred", 9, 200, 255, 1, 4, 0, 0, 0x0005},
        {"one good axis still drives", 7, 8, 17, 1, 4, 10, 0, 0x0005},
        {"a button mapped to no bit gives nothing", 0, 1, 0, 0, 0, 10, -10, 0},
        {"a button mapped to every bit gives all", 0, 1, 0, 0xFFFF, 0, 10, -10, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        u8 axisBytes[3] = {c.axisForX, c.axisForZ, c.hatIndex};
        u16 map[16] = {};
        map[0] = c.map0;
        map[2] = c.map2;
        controller.SetConfig(axisBytes, map);
        Tick();
        EXPECT_EQ(gameGlobals.padDirection.x, c.x);
        EXPECT_EQ(gameGlobals.padDirection.z, c.z);
        EXPECT_EQ(gameGlobals.padButtons, c.buttons);
        // Gives the direct reads below a fresh reading; the reset after them keeps this extra poll
        // out of the next case.
        inputDevices.Poll();
        EXPECT_EQ(controller.ReadJoystickAxis(c.axisForX), c.axisForX < 8 ? 10 : 0);
        EXPECT_EQ(controller.ReadHatVector(c.hatIndex).z, c.hatIndex < 4 ? 10 : 0);
        inputDevices.ResetState();
    }
}

TEST_F(Pad, AssignmentIsKeptExactlyAsGiven) {
    const u8 axisBytes[3] = {9, 0xFF, 7};
    u16 map[16];
    // The values run from 0x1234 to 0xF415, all different and within 16 bits, so a swapped or
    // shortened entry would show.
    for (u32 i = 0; i < 16; ++i)
        map[i] = static_cast<u16>(0x1234 + i * 0x0F0F);
    // Indexes outside the axes and hats are stored as they are and not corrected. The range is
    // checked when an axis or hat is read.
    controller.SetConfig(axisBytes, map);
    u8 axesOut[3] = {};
    u16 mapOut[16] = {};
    controller.GetConfig(axesOut, mapOut);
    EXPECT_EQ(std::vector<u8>(axesOut, axesOut + 3), std::vector<u8>(axisBytes, axisBytes + 3));
    EXPECT_EQ(std::vector<u16>(mapOut, mapOut + 16), std::vector<u16>(map, map + 16));
    // Null pointers change nothing.
    controller.SetConfig(nullptr, map);
    controller.SetConfig(axisBytes, nullptr);
    controller.GetConfig(nullptr, mapOut);
    // Replaces the odd values set above: axis 0 for x, axis 1 for z, hat 0, and button i on bit i.
    controller.SetDefaultMapping();
    ControllerConfig config;
    controller.GetConfig(&config);
    EXPECT_EQ(config.axisForX, 0);
    EXPECT_EQ(config.axisForZ, 1);
    EXPECT_EQ(config.hatIndex, 0);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(config.buttonMap[i], 1u << i);
}

TEST_F(Pad, NoControllerOpenLeavesOnlyTheKeyboard) {
    Keys({DIK_LEFT, DIK_C});
    Tick();
    EXPECT_EQ(gameGlobals.padDirection.x, -10);
    EXPECT_EQ(gameGlobals.padDirection.z, 0);
    EXPECT_EQ(gameGlobals.padButtons, 0x8000);
    Controller alone; // no devices at all
    // The outputs start at 1, so the zeros show that Update writes all of them even when it has no
    // devices to read.
    PadVector d{1, 1, 1};
    u16 b = 1;
    alone.Update(&d, &b);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.z, 0);
    EXPECT_EQ(b, 0);
}

} // namespace
