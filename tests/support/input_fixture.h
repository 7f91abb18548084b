// A shown main window (headless it counts as focused), injected input, and
// the game's input objects reset around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/game_globals.h"
#include "input/controller.h"
#include "input/input_devices.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/message_loop.h"
#include "support/test_window.h"

namespace input_test {

// The main window for the whole program; created once.
inline platform::HWND MainWindowForTests() {
    static platform::HWND window = [] {
        platform::HWND w = test_support::CreateTestWindow();
        platform::ShowWindow(w, platform::SW_SHOWNORMAL);
        return w;
    }();
    return window;
}

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainWindow = MainWindowForTests();
        ASSERT_TRUE(platform::IsWindow(mainWindow));
        platform::ShowWindow(mainWindow, platform::SW_SHOWNORMAL);
        platform::ClearInjectedInput();
        platform::SetInputInjection(true);
        ClearGameGlobals();
        inputDevices.CloseJoystick();
        inputDevices.ResetState();
        ASSERT_TRUE(inputDevices.InitKeyboard());
        controller = Controller{};
        controller.SetInputDevices(&inputDevices);
    }
    void TearDown() override {
        inputDevices.CloseJoystick();
        inputDevices.ResetState();
        platform::ClearInjectedInput();
    }

    static void Keys(std::initializer_list<u8> down) {
        for (u32 k = 0; k < platform::KEYBOARD_STATE_SIZE; ++k)
            platform::InjectKeyState(static_cast<u8>(k), false);
        for (u8 k : down)
            platform::InjectKeyState(k, true);
    }

    // One frame tick as the loop runs it: idle polls, the pre-frame merge,
    // the scene, the post-frame reset.
    void Tick(u32 polls = 1) {
        for (u32 i = 0; i < polls; ++i)
            inputDevices.Poll();
        controller.Update(&gameGlobals.padDirection, &gameGlobals.padButtons);
        ReadDirectionRepeat(&menuDirection, &menuButtons);
        inputDevices.ResetState();
    }

    // A fake controller attached and opened as the one in use.
    u32 OpenFakeJoystick(const char* name = "Test Pad", u8 axisCount = platform::JOYSTICK_AXES) {
        u32 handle = platform::AttachFakeJoystick(name, axisCount);
        EXPECT_TRUE(inputDevices.EnumJoysticks());
        inputDevices.OpenJoystick(static_cast<u16>(inputDevices.GetJoystickCount() - 1));
        EXPECT_NE(inputDevices.joystick, nullptr);
        return handle;
    }

    PadVector menuDirection;
    u16 menuButtons = 0;
};

} // namespace input_test
