// The keyboard and controller as the idle polls see them: focus, the
// direction and key bits accumulated over a tick, the scaled axes, hats and
// buttons, unplugging, and the two-pass controller list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/input_devices.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "support/input_fixture.h"

namespace {

using namespace platform;
using input_test::InputTest;

// Feeds raw key states and fake joystick readings to inputDevices and checks what its polls make
// of them before a controller merges anything. Polls add to the state until ResetState clears it:
// directions and axes keep the side seen first, buttons are ORed, and hats hold the latest
// reading. Losing the window's focus or the joystick makes readings stop until a later poll takes
// the device back. The list tests go from EnumJoysticks to OpenJoystick, which consumes the list
// when it succeeds.
class Devices : public InputTest {};

// ---- keyboard

struct DirectionCase {
    const char* name;
    std::vector<std::vector<u8>> polls; // keys down at each poll of one tick
    i8 keyX, keyY;
};

TEST_F(Devices, DirectionAccumulatesOverTheTick) {
    // The two axes are collected apart and each keeps the first side it saw, so left then right
    // stays -10. Up and left in different polls still make a diagonal, which shortens both from 10
    // to 7. When opposite keys are down in one poll, up and left win.
    const DirectionCase cases[] = {
        {"up", {{DIK_UP}}, 0, 10},
        {"down", {{DIK_DOWN}}, 0, -10},
        {"left", {{DIK_LEFT}}, -10, 0},
        {"right", {{DIK_RIGHT}}, 10, 0},
        {"up then left", {{DIK_UP}, {DIK_LEFT}}, -7, 7},
        {"down and right", {{DIK_DOWN, DIK_RIGHT}}, 7, -7},
        {"up and down: up wins", {{DIK_UP, DIK_DOWN}}, 0, 10},
        {"left and right: left wins", {{DIK_LEFT, DIK_RIGHT}}, -10, 0},
        {"left then right keeps left", {{DIK_LEFT}, {DIK_RIGHT}}, -10, 0},
        {"down then up keeps down", {{DIK_DOWN}, {DIK_UP}}, 0, -10},
        {"released before the tick", {{DIK_UP}, {}}, 0, 10},
        {"keypad arrows are not cursor keys", {{0x48, 0x50, 0x4B, 0x4D}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the direction of the case before, which would otherwise hold its side against the
        // new keys.
        inputDevices.ResetState();
        for (const auto& poll : c.polls) {
            // Replaces the held keys for this poll alone; what earlier polls collected stays in
            // inputDevices.
            Keys({});
            for (u8 k : poll)
                InjectKeyState(k, true);
            inputDevices.Poll();
        }
        EXPECT_EQ(inputDevices.GetKeyX(), c.keyX);
        EXPECT_EQ(inputDevices.GetKeyY(), c.keyY);
    }
}

TEST_F(Devices, KeyButtonsAreOredOverThePolls) {
    Keys({DIK_SPACE});
    inputDevices.Poll();
    Keys({DIK_X});
    inputDevices.Poll();
    Keys({});
    inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0x0002 | 0x0004);
    inputDevices.ResetState();
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0);
    // This poll finds no key down, so the bits cleared by the reset must not return.
    inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0) << "a key released before the first poll is not seen";
}

TEST_F(Devices, KeyboardReadsOnlyWithFocusAndComesBackAfterIt) {
    Keys({DIK_SPACE, DIK_RIGHT});
    inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0x0002);
    // Without this reset the bits from the poll above would still stand and hide whether the
    // unfocused polls read anything.
    inputDevices.ResetState();

    // Headless, a hidden window has no focus.
    ShowWindow(mainWindow, SW_HIDE);
    // Polls more than once, because the poll that loses the keyboard and the ones that fail to
    // take it back are different paths.
    for (int i = 0; i < 3; ++i)
        inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0);
    EXPECT_EQ(inputDevices.GetKeyX(), 0);

    ShowWindow(mainWindow, SW_SHOWNORMAL);
    inputDevices.Poll(); // takes the keyboard back
    inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0x0002);
    EXPECT_EQ(inputDevices.GetKeyX(), 10);
}

TEST_F(Devices, KeyboardStateFollowsFocus) {
    // A second keyboard apart from the one in inputDevices, so that the status of each single read
    // can be checked. It belongs to this test and is released at the end.
    Keyboard* keyboard = CreateKeyboard(mainWindow);
    ASSERT_NE(keyboard, nullptr);
    u8 state[KEYBOARD_STATE_SIZE];
    // A new keyboard is not acquired yet, so reading it must fail before the first
    // AcquireKeyboard.
    EXPECT_EQ(ReadKeyboard(keyboard, state), InputStatus::NOT_ACQUIRED);
    ASSERT_TRUE(AcquireKeyboard(keyboard));
    InjectKeyState(DIK_F12, true);
    ASSERT_EQ(ReadKeyboard(keyboard, state), InputStatus::OK);
    EXPECT_EQ(state[DIK_F12], KEY_DOWN);
    EXPECT_EQ(state[DIK_F11], 0);

    ShowWindow(mainWindow, SW_HIDE);
    // The loss is reported once as LOST. After that the keyboard simply counts as not acquired,
    // and acquiring it again fails until the window is back.
    EXPECT_EQ(ReadKeyboard(keyboard, state), InputStatus::LOST);
    EXPECT_EQ(ReadKeyboard(keyboard, state), InputStatus::NOT_ACQUIRED);
    EXPECT_FALSE(AcquireKeyboard(keyboard));
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    EXPECT_TRUE(AcquireKeyboard(keyboard));
    EXPECT_EQ(ReadKeyboard(keyboard, state), InputStatus::OK);
    ReleaseKeyboard(keyboard);
}

// Runs without the fixture, so it clears the injected input and turns injection on for itself.
TEST(DevicesWithoutWindow, NoKeyboardAndNothingRead) {
    platform::ClearInjectedInput();
    SetInputInjection(true);
    // The window handle is a global that other tests use, so it is kept here and put back at the
    // end.
    HWND saved = mainWindow;
    mainWindow = nullptr;
    {
        // The inner scope destroys the devices while the window is still null, before the old
        // handle returns.
        InputDevices devices;
        EXPECT_FALSE(devices.InitKeyboard());
        EXPECT_EQ(devices.keyboard, nullptr);
        // The key is down, so a zero below comes from the missing keyboard and not from missing
        // input.
        InjectKeyState(DIK_SPACE, true);
        devices.Poll();
        EXPECT_EQ(devices.GetKeyButtons(), 0);
        EXPECT_FALSE(devices.EnumJoysticks()) << "nothing attached";
        EXPECT_EQ(devices.GetJoystickCount(), 0);
        EXPECT_STREQ(devices.GetJoystickName(0), "");
        devices.OpenJoystick(0);
        EXPECT_EQ(devices.joystick, nullptr);
        for (u8 h = 0; h < 4; ++h)
            EXPECT_EQ(devices.GetHat(h), 0xFFFF);
    }
    mainWindow = saved;
    platform::ClearInjectedInput();
}

// ---- controller axes, hats, buttons

struct AxisCase {
    i16 raw;
    i8 expected;
};

TEST_F(Devices, AxesScaleWithDeadZoneAndSaturation) {
    u32 pad = OpenFakeJoystick();
    // 33 % of the travel reads 0 and 99.5 % reads the end; linear and
    // truncated in between.
    const AxisCase cases[] = {
        {0, 0},      {10813, 0},  {10814, 0},  {12992, 0},   {12993, 1},   {22880, 5},    {32603, 9},
        {32604, 10}, {32767, 10}, {-10813, 0}, {-12993, -1}, {-32603, -9}, {-32604, -10}, {-32768, -10},
    };
    // Travel is raw / 32767, and the result is 10 * (travel - 0.33) / 0.665, cut towards zero. For
    // 22880 the travel is about 0.698, which gives 5.5 and so 5. 10814 is just past the dead zone
    // but still cuts to 0; the first 1 comes at 12993. -32768 must stop at -10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        FakeJoystickInput in;
        for (auto& a : in.axes)
            a = c.raw;
        SetFakeJoystickInput(pad, in);
        // An axis keeps its largest reading, so without the reset a small value would be hidden by
        // a larger one from the case before.
        inputDevices.ResetState();
        inputDevices.Poll();
        for (u32 i = 0; i < JOYSTICK_AXES; ++i)
            EXPECT_EQ(inputDevices.axes[i], c.expected) << "axis " << i;
    }
}

TEST_F(Devices, AxisKeepsItsExtremeOnTheFirstSide) {
    u32 pad = OpenFakeJoystick();
    struct Case {
        std::vector<i16> readings;
        i8 expected;
    };
    // 5, -8, 9 and -3, 6 in axis units.
    const Case cases[] = {
        {{22880, -29000, 31000}, 9},
        {{-18000, 25000}, -3},
        {{0, 0, -32767, -16384}, -10},
        {{20000, 0}, 4},
    };
    // The first reading other than 0 fixes the side, and after that just a larger one on that side
    // counts. 5, -8, 9 ends at 9; -3, 6 stays at -3 although 6 is larger. Zeros choose no side,
    // and falling back to 0 does not undo a 4.
    for (const auto& c : cases) {
        inputDevices.ResetState();
        for (i16 r : c.readings) {
            FakeJoystickInput in;
            in.axes[3] = r;
            SetFakeJoystickInput(pad, in);
            inputDevices.Poll();
        }
        EXPECT_EQ(inputDevices.GetAxisRx(), c.expected);
    }
}

TEST_F(Devices, AxesTheControllerLacksReadZero) {
    // The fake joystick has two axes, yet all eight values are set below, so the extra ones must
    // be ignored rather than passed on.
    u32 pad = OpenFakeJoystick("Two Axes", 2);
    FakeJoystickInput in;
    for (auto& a : in.axes)
        a = 32767;
    SetFakeJoystickInput(pad, in);
    inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetAxisX(), 10);
    EXPECT_EQ(inputDevices.GetAxisY(), 10);
    for (u32 i = 2; i < JOYSTICK_AXES; ++i)
        EXPECT_EQ(inputDevices.axes[i], 0);
}

TEST_F(Devices, HatsInHundredthsOfADegree) {
    u32 pad = OpenFakeJoystick();
    struct Case {
        u8 bits;
        u16 expected;
    };
    // Angles run clockwise from up in steps of 4500, so right is 9000 and left 27000. Up is 0,
    // which is why a centred hat needs another value, 0xFFFF. Up and down together name no
    // direction and read as centred.
    const Case cases[] = {
        {0, 0xFFFF},
        {HAT_UP, 0},
        {HAT_UP | HAT_RIGHT, 4500},
        {HAT_RIGHT, 9000},
        {HAT_DOWN | HAT_RIGHT, 13500},
        {HAT_DOWN, 18000},
        {HAT_DOWN | HAT_LEFT, 22500},
        {HAT_LEFT, 27000},
        {HAT_UP | HAT_LEFT, 31500},
        {HAT_UP | HAT_DOWN, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bits));
        FakeJoystickInput in;
        in.hats[2] = c.bits;
        SetFakeJoystickInput(pad, in);
        inputDevices.Poll();
        EXPECT_EQ(inputDevices.GetHat(2), c.expected);
        // Just hat 2 is moved, so hat 0 must stay centred whatever the other one reads.
        EXPECT_EQ(inputDevices.GetHat(0), 0xFFFF);
    }
}

TEST_F(Devices, HatsAreTheLatestReadingAndCentredAfterTheReset) {
    u32 pad = OpenFakeJoystick();
    FakeJoystickInput in;
    in.hats[0] = HAT_RIGHT;
    SetFakeJoystickInput(pad, in);
    inputDevices.Poll();
    in.hats[0] = HAT_LEFT;
    SetFakeJoystickInput(pad, in);
    inputDevices.Poll();
    // The second poll replaced 9000 with 27000. Hats are not collected over the tick as buttons
    // are.
    EXPECT_EQ(inputDevices.GetHat(0), 27000);
    inputDevices.ResetState();
    EXPECT_EQ(inputDevices.GetHat(0), 0xFFFF);
    EXPECT_EQ(inputDevices.GetHat(4), 0xFFFF) << "outside the four hats";
}

TEST_F(Devices, ThirtyTwoButtonsAccumulateAndTheLowSixteenAreReported) {
    u32 pad = OpenFakeJoystick();
    FakeJoystickInput in;
    in.buttons = 0x80000001u;
    SetFakeJoystickInput(pad, in);
    inputDevices.Poll();
    in.buttons = 0x00010000u | 0x0100u;
    SetFakeJoystickInput(pad, in);
    inputDevices.Poll();
    in.buttons = 0;
    SetFakeJoystickInput(pad, in);
    inputDevices.Poll();
    // 0x80000001 and 0x00010100 are ORed into 0x80010101, and the poll with nothing down takes
    // none of it away. GetJoystickButtons cuts this to the low half, 0x0101.
    EXPECT_EQ(inputDevices.joystickButtons, 0x80010101u);
    EXPECT_EQ(inputDevices.GetJoystickButtons(), 0x0101);
}

TEST_F(Devices, UnpluggedControllerFailsQuietlyAndComesBack) {
    u32 pad = OpenFakeJoystick();
    FakeJoystickInput in;
    in.axes[0] = 32767;
    in.hats[0] = HAT_UP;
    in.buttons = 1;
    SetFakeJoystickInput(pad, in);
    // Unplugged before the first poll, so none of the input set above may reach the state.
    UnplugFakeJoystick(pad);
    // Repeated polls must neither collect anything nor close the joystick, since the open device
    // is what later polls use to take it back.
    for (int i = 0; i < 5; ++i)
        inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetAxisX(), 0);
    EXPECT_EQ(inputDevices.GetHat(0), 0xFFFF);
    EXPECT_EQ(inputDevices.joystickButtons, 0u);
    EXPECT_NE(inputDevices.joystick, nullptr) << "stays open, as a device that may come back";

    ReplugFakeJoystick(pad);
    inputDevices.Poll(); // takes it back
    // The poll before this one took the device back; this one brings the reading in.
    inputDevices.Poll();
    EXPECT_EQ(inputDevices.GetAxisX(), 10);
    EXPECT_EQ(inputDevices.GetHat(0), 0);
    EXPECT_EQ(inputDevices.joystickButtons, 1u);
}

// ---- the list

TEST_F(Devices, ListHoldsCp932NamesInOrder) {
    AttachFakeJoystick("Pad One");
    AttachFakeJoystick("コントローラ");
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    ASSERT_EQ(inputDevices.GetJoystickCount(), 2);
    EXPECT_STREQ(inputDevices.GetJoystickName(0), "Pad One");
    // The name is attached as UTF-8 and must come out of the list in CP932.
    EXPECT_STREQ(inputDevices.GetJoystickName(1), Sjis("コントローラ"));
    EXPECT_STREQ(inputDevices.GetJoystickName(2), "");
    // An index past the list gives an empty string, not null, so it can be compared or printed
    // directly.
    EXPECT_STREQ(inputDevices.GetJoystickName(0xFFFF), "");
}

TEST_F(Devices, LongNamesAreCutWithoutSplittingACharacter) {
    std::string ascii(300, 'n');
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "ア"; // two bytes each in CP932
    AttachFakeJoystick(ascii.c_str());
    AttachFakeJoystick(wide.c_str());
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    // A single-byte name fills the entry up to its last byte, which holds the terminator.
    EXPECT_EQ(std::strlen(inputDevices.GetJoystickName(0)), PRODUCT_NAME_SIZE - 1);
    std::string cut = inputDevices.GetJoystickName(1);
    // Two-byte characters cannot fill the odd number of bytes before the terminator, so one more
    // byte stays unused.
    EXPECT_EQ(cut.size(), PRODUCT_NAME_SIZE - 2);
    // Each character takes two bytes in CP932 and three in UTF-8, so size / 2 * 3 finds the same
    // cut in the UTF-8 text: 10 bytes are 5 characters and 15 bytes there.
    EXPECT_EQ(Cp932ToUtf8(cut), wide.substr(0, cut.size() / 2 * 3));
}

// Acts when one pass has already run, so the joystick is counted in the first pass and gone in the
// second. The context points to its id.
void UnplugSecondOnPassTwo(u32 callsBefore, void* context) {
    if (callsBefore == 1) UnplugFakeJoystick(*static_cast<u32*>(context));
}
// Attaches a joystick that the counting pass did not see.
void AttachOneOnPassTwo(u32 callsBefore, void*) {
    if (callsBefore == 1) AttachFakeJoystick("Late Pad");
}

TEST_F(Devices, ControllerGoneBetweenThePassesLeavesNoBlankEntry) {
    AttachFakeJoystick("First");
    u32 second = AttachFakeJoystick("Second");
    AttachFakeJoystick("Third");
    // The hook gets the address of a local, so that variable must live until EnumJoysticks
    // returns.
    SetJoystickEnumHook(UnplugSecondOnPassTwo, &second);
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    // The first pass counted three and the second found two. The count must follow what was filled
    // in, and Third moves up into the place of Second.
    ASSERT_EQ(inputDevices.GetJoystickCount(), 2);
    EXPECT_STREQ(inputDevices.GetJoystickName(0), "First");
    EXPECT_STREQ(inputDevices.GetJoystickName(1), "Third");
    EXPECT_STREQ(inputDevices.GetJoystickName(2), "");
    // Opening index 1 shows that the entry moved up still leads to a real device and not just to a
    // name.
    inputDevices.OpenJoystick(1);
    EXPECT_NE(inputDevices.joystick, nullptr);
}

TEST_F(Devices, ControllerAddedBetweenThePassesIsLeftOut) {
    AttachFakeJoystick("First");
    SetJoystickEnumHook(AttachOneOnPassTwo, nullptr);
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    // The list was sized for one joystick by the first pass, so the late one must not be written
    // past its end.
    ASSERT_EQ(inputDevices.GetJoystickCount(), 1);
    EXPECT_STREQ(inputDevices.GetJoystickName(0), "First");
}

TEST_F(Devices, NothingAttachedKeepsTheEarlierList) {
    u32 a = AttachFakeJoystick("A");
    u32 b = AttachFakeJoystick("B");
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    UnplugFakeJoystick(a);
    UnplugFakeJoystick(b);
    // When nothing is found the call returns false before touching the list, so the two old names
    // can still be read.
    EXPECT_FALSE(inputDevices.EnumJoysticks());
    ASSERT_EQ(inputDevices.GetJoystickCount(), 2);
    EXPECT_STREQ(inputDevices.GetJoystickName(1), "B");
}

TEST_F(Devices, OpeningReleasesTheListAndResetsTheState) {
    AttachFakeJoystick("A");
    AttachFakeJoystick("B");
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    Keys({DIK_SPACE});
    inputDevices.Poll();
    // A successful open starts from a clean state: the list is gone and the SPACE bit collected by
    // the poll before is cleared too.
    inputDevices.OpenJoystick(1);
    ASSERT_NE(inputDevices.joystick, nullptr);
    EXPECT_EQ(inputDevices.GetJoystickCount(), 0);
    EXPECT_EQ(inputDevices.joystickList, nullptr);
    EXPECT_EQ(inputDevices.GetKeyButtons(), 0);
}

TEST_F(Devices, OpenOutsideTheListOrOfAnUnpluggedControllerOpensNothing) {
    u32 a = AttachFakeJoystick("A");
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    // The list has one entry, so index 1 is the first number outside it.
    inputDevices.OpenJoystick(1);
    EXPECT_EQ(inputDevices.joystick, nullptr);
    inputDevices.OpenJoystick(0xFFFF);
    EXPECT_EQ(inputDevices.joystick, nullptr);
    UnplugFakeJoystick(a);
    // The index is valid here, but the device behind it is gone, so the open itself fails.
    inputDevices.OpenJoystick(0);
    EXPECT_EQ(inputDevices.joystick, nullptr);
    EXPECT_EQ(inputDevices.GetJoystickCount(), 1) << "the list stays after a failed open";

    // Plugged in again it is a new instance: the stale entry still opens nothing.
    ReplugFakeJoystick(a);
    inputDevices.OpenJoystick(0);
    EXPECT_EQ(inputDevices.joystick, nullptr);
    // A new enumeration replaces the stale entry, and the same index opens the joystick again.
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    inputDevices.OpenJoystick(0);
    EXPECT_NE(inputDevices.joystick, nullptr);
}

} // namespace
