// The system's own controller layer, through a controller it makes itself:
// listing with a CP932 name, scaling, hats, buttons, unplugging and plugging
// back in, as a real device goes through them.
#include <gtest/gtest.h>

#include <string>

#include "input/controller.h"
#include "input/input_devices.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "support/input_fixture.h"

namespace {

using namespace platform;

class SystemDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        mainWindow = input_test::MainWindowForTests();
        ASSERT_TRUE(IsWindow(mainWindow));
        ShowWindow(mainWindow, SW_SHOWNORMAL);
        ClearInjectedInput();
        ASSERT_TRUE(devices.InitKeyboard());
    }
    void TearDown() override {
        devices.CloseJoystick();
        for (u32 h : attached)
            DetachSystemTestJoystick(h);
        ClearInjectedInput();
    }
    u32 Attach(const char* name) {
        u32 h = AttachSystemTestJoystick(name);
        if (h) attached.push_back(h);
        return h;
    }
    // The list index of the first controller of that (CP932) name, or -1.
    int Find(const char* name) {
        if (!devices.EnumJoysticks()) return -1;
        for (u16 i = 0; i < devices.GetJoystickCount(); ++i)
            if (std::string(devices.GetJoystickName(i)) == name) return i;
        return -1;
    }
    InputDevices devices;
    std::vector<u32> attached;
};

TEST_F(SystemDevices, ListedWithItsNameAndReadScaled) {
    u32 pad = Attach("仮想パッド");
    if (!pad) GTEST_SKIP() << "the system cannot make a controller here";
    int index = Find(Sjis("仮想パッド"));
    ASSERT_GE(index, 0);
    devices.OpenJoystick(static_cast<u16>(index));
    ASSERT_NE(devices.joystick, nullptr);

    FakeJoystickInput in;
    const i16 raw[8] = {32767, -32768, 12993, 12992, -32604, 0, 22880, -10813};
    const i8 expected[8] = {10, -10, 1, 0, -10, 0, 5, 0};
    for (u32 i = 0; i < 8; ++i)
        in.axes[i] = raw[i];
    in.hats[0] = HAT_UP | HAT_RIGHT;
    in.hats[3] = HAT_LEFT;
    in.buttons = 0x80000002u;
    SetSystemTestJoystickInput(pad, in);
    devices.Poll();
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(devices.axes[i], expected[i]) << "axis " << i;
    EXPECT_EQ(devices.GetHat(0), 4500);
    EXPECT_EQ(devices.GetHat(1), 0xFFFF);
    EXPECT_EQ(devices.GetHat(3), 27000);
    EXPECT_EQ(devices.joystickButtons, 0x80000002u);
}

TEST_F(SystemDevices, UnpluggedReadsFailQuietlyAndThePadComesBack) {
    u32 pad = Attach("Replug Pad");
    if (!pad) GTEST_SKIP() << "the system cannot make a controller here";
    int index = Find("Replug Pad");
    ASSERT_GE(index, 0);
    devices.OpenJoystick(static_cast<u16>(index));
    ASSERT_NE(devices.joystick, nullptr);

    DetachSystemTestJoystick(pad);
    for (int i = 0; i < 3; ++i)
        devices.Poll();
    EXPECT_EQ(devices.GetAxisX(), 0);
    EXPECT_EQ(devices.GetHat(0), 0xFFFF);
    EXPECT_EQ(devices.joystickButtons, 0u);

    u32 again = Attach("Replug Pad");
    ASSERT_NE(again, 0u);
    FakeJoystickInput in;
    in.axes[0] = -32767;
    in.buttons = 1;
    SetSystemTestJoystickInput(again, in);
    devices.Poll(); // takes it back
    devices.Poll();
    EXPECT_EQ(devices.GetAxisX(), -10);
    EXPECT_EQ(devices.joystickButtons, 1u);
}

void DetachOnPassTwo(u32 callsBefore, void* context) {
    if (callsBefore == 1) DetachSystemTestJoystick(*static_cast<u32*>(context));
}

TEST_F(SystemDevices, GoneBetweenThePassesLeavesNoBlankEntry) {
    u32 first = Attach("Pass Pad A");
    u32 second = Attach("Pass Pad B");
    if (!first || !second) GTEST_SKIP() << "the system cannot make a controller here";
    SetJoystickEnumHook(DetachOnPassTwo, &second);
    ASSERT_TRUE(devices.EnumJoysticks());
    SetJoystickEnumHook(nullptr, nullptr);
    for (u16 i = 0; i < devices.GetJoystickCount(); ++i) {
        EXPECT_STRNE(devices.GetJoystickName(i), "Pass Pad B");
        EXPECT_STRNE(devices.GetJoystickName(i), "") << "entry " << i << " left blank";
    }
    EXPECT_EQ(Find("Pass Pad A") >= 0, true);
}

TEST_F(SystemDevices, InjectionHidesTheSystemControllers) {
    if (!Attach("Hidden Pad")) GTEST_SKIP() << "the system cannot make a controller here";
    ASSERT_GE(Find("Hidden Pad"), 0);
    SetInputInjection(true);
    EXPECT_FALSE(devices.EnumJoysticks() && Find("Hidden Pad") >= 0);
}

// The system's own key events, through its event queue: a tap whose press
// and release both arrive between two ticks (a key sent by a tool, a very
// short tap while a frame is worked) is seen, on exactly one tick, however
// often that tick polls, and is let go on the tick after it; the same key
// tapped again later is a fresh press.
TEST_F(SystemDevices, AKeyTappedBetweenTwoTicksIsSeenOnExactlyOneTick) {
    Controller pad;
    pad.SetInputDevices(&devices);
    struct Tick {
        u16 held = 0, pressed = 0;
    };
    auto tick = [&](u32 polls) {
        platform::Msg msg;
        while (platform::PeekMessage(&msg, true)) {
        }
        for (u32 i = 0; i < polls; ++i)
            devices.Poll();
        Tick t;
        pad.Update(nullptr, &t.held);
        pad.GetPressed(nullptr, &t.pressed);
        devices.ResetState();
        return t;
    };
    auto tap = [](u8 key) {
        ASSERT_TRUE(PushSystemKeyEvent(key, true));
        ASSERT_TRUE(PushSystemKeyEvent(key, false));
    };
    Tick t = tick(1);
    EXPECT_EQ(t.held | t.pressed, 0) << "nothing pressed yet";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first tap" : "the same key tapped again");
        tap(DIK_RETURN);
        t = tick(3);
        EXPECT_EQ(t.pressed, PAD_MENU) << "the tap, on the tick after it";
        EXPECT_EQ(t.held, PAD_MENU);
        for (int after = 0; after < 2; ++after) {
            t = tick(1);
            EXPECT_EQ(t.held, 0) << "let go on the tick after the tap";
            EXPECT_EQ(t.pressed, 0) << "and never pressed again";
        }
    }
    // Two taps of different keys in one pass both count.
    tap(DIK_BACK);
    tap(DIK_SPACE);
    t = tick(1);
    EXPECT_EQ(t.pressed, PAD_CANCEL | PAD_CONFIRM);
    t = tick(1);
    EXPECT_EQ(t.held | t.pressed, 0);
}

} // namespace
