// The controller screen, entered from the title's ring with two named fake
// pads attached and driven by the keyboard: its modes, the controller
// choice (one that fails to open is not taken), the axis and button swaps,
// the closing question's three answers, a damaged system file's numbers,
// the chosen pad found again by its name at the next start, and its
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "base/game_globals.h"
#include "input/controller.h"
#include "input/controller_select.h"
#include "input/input_devices.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screens/pad_config.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

using platform::DIK_DOWN;
using platform::DIK_LEFT;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_UP;
using platform::DIK_X;
using platform::Sjis;
using test_support::SOUND_CANCEL;
using test_support::SOUND_CONFIRM;
using test_support::SOUND_CURSOR;

// Each pad holds one button of its own down, so the open one can be told.
constexpr u32 PAD_ONE_BUTTON = 1u << 4, PAD_TWO_BUTTON = 1u << 5;

// The system file as the game writes it: last save, heard music, the
// controller's name and its assignment.
std::string SystemFile(const std::string& name, const ControllerConfig& c) {
    std::string bytes("\x00\x01\x00\x00\x00", 5);
    bytes += static_cast<char>(name.size());
    bytes += name;
    bytes += static_cast<char>(c.axisForX);
    bytes += static_cast<char>(c.axisForZ);
    bytes += static_cast<char>(c.hatIndex);
    for (u16 bits : c.buttonMap) {
        bytes += static_cast<char>(bits & 0xFF);
        bytes += static_cast<char>(bits >> 8);
    }
    return bytes;
}

class PadConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::WriteScreenFiles(game->dir.path()));
        game->WriteTitleImages();
    }
    // Two pads attached in this order, started and on the controller screen.
    void Open(const char* first = "Pad One", const char* second = "Pad Two") {
        platform::SetInputInjection(true);
        one = platform::AttachFakeJoystick(first);
        two = platform::AttachFakeJoystick(second);
        platform::FakeJoystickInput in;
        in.buttons = std::string(first) == "Pad One" ? PAD_ONE_BUTTON : PAD_TWO_BUTTON;
        platform::SetFakeJoystickInput(one, in);
        in.buttons = in.buttons == PAD_ONE_BUTTON ? PAD_TWO_BUTTON : PAD_ONE_BUTTON;
        platform::SetFakeJoystickInput(two, in);
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
        // New game -> music room -> controller.
        ASSERT_TRUE(driver.ChooseTitleEntry(2, PadConfigFrame));
        ASSERT_EQ(controller.joystickEnabled, 0) << "the pad does not move the cursor while it is assigned";
    }
    u16 Press(u8 key) { return driver.Press(key); }
    void ToRow(u16 row) {
        while (padConfig.row != row)
            EXPECT_EQ(Press(DIK_DOWN), SOUND_CURSOR);
    }
    // Which pad is open: the buttons it reports held.
    static u32 OpenPadButtons() {
        inputDevices.Poll();
        u32 held = inputDevices.GetJoystickButtons();
        inputDevices.ResetState();
        return held;
    }
    static std::string Assignment(u16 row) {
        char text[PAD_ASSIGNMENT_SIZE];
        FormatAssignment(text, row);
        return text;
    }
    // Chooses list entry n (0: none) of the controller row.
    void ChooseController(u16 n) {
        ToRow(PAD_ROW_CONTROLLER);
        EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
        ASSERT_EQ(padConfig.mode, PAD_MODE_CONTROLLER);
        while (padConfig.choice != n)
            EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
        EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
        EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);
    }
    // Cancel from the list opens the question; the answer is confirmed.
    void Answer(u16 answer) {
        EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
        ASSERT_EQ(padConfig.mode, PAD_MODE_QUESTION);
        while (padConfig.choice != answer)
            EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
        EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    }
    // The fade after an answer, to the title's set-up.
    void FadeOut() {
        EXPECT_EQ(padConfig.fade, 16 * 3) << "two frames of it ran with the press";
        game->Tick(12);
        EXPECT_EQ(gameLoop.currentScene, PadConfigFrame);
        game->Tick(1);
        EXPECT_EQ(gameLoop.currentScene, SetupTitleScene);
        EXPECT_EQ(controller.joystickEnabled, 1);
    }
    void CloseGame() {
        platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
        game->Tick(1);
        ASSERT_TRUE(game->shell.Ended());
    }

    std::unique_ptr<test_support::GameFixture> game = std::make_unique<test_support::GameFixture>();
    test_support::ScreenDriver driver{*game};
    u32 one = 0, two = 0;
};

TEST_F(PadConfig, CancelAndConfirmMoveBetweenTheModes) {
    Open();
    EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);
    EXPECT_EQ(Assignment(PAD_ROW_CONTROLLER), Sjis("(指定無し)"));
    EXPECT_EQ(Press(DIK_UP), SOUND_CURSOR); // round the list
    EXPECT_EQ(padConfig.row, PAD_CONFIG_ROWS - 1);
    EXPECT_EQ(Press(DIK_LEFT), test_support::SOUND_NONE) << "the list moves up and down only";

    EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
    EXPECT_EQ(padConfig.mode, PAD_MODE_QUESTION);
    EXPECT_EQ(padConfig.choice, PAD_ANSWER_YES);
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR);
    EXPECT_EQ(padConfig.choice, PAD_ANSWER_AGAIN);
    EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
    EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);

    for (u16 row : {PAD_ROW_AXIS_X, PAD_ROW_HAT, PAD_ROW_FIRST_BUTTON}) {
        ToRow(row);
        EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
        EXPECT_EQ(padConfig.mode, row == PAD_ROW_FIRST_BUTTON ? PAD_MODE_BUTTON : PAD_MODE_AXIS);
        EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
        EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);
    }

    // With both pads gone the controller row stays on the list.
    platform::UnplugFakeJoystick(one);
    platform::UnplugFakeJoystick(two);
    ToRow(PAD_ROW_CONTROLLER);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);
}

TEST_F(PadConfig, TheChosenPadOpensAndItsNameIsShown) {
    Open();
    ToRow(PAD_ROW_CONTROLLER);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    ASSERT_EQ(padConfig.mode, PAD_MODE_CONTROLLER);
    EXPECT_EQ(padConfig.choice, 0) << "no saved controller";
    EXPECT_EQ(inputDevices.GetJoystickCount(), 2);
    // None, the two pads, and round again.
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR);
    EXPECT_EQ(padConfig.choice, 2);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(padConfig.choice, 0);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_STREQ(padConfig.deviceName, "Pad One");
    EXPECT_EQ(Assignment(PAD_ROW_CONTROLLER), "Pad One");
    EXPECT_EQ(OpenPadButtons(), PAD_ONE_BUTTON);

    // Back on the controller row the cursor starts on the open pad.
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.choice, 1);
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM); // none: the pad closes
    EXPECT_STREQ(padConfig.deviceName, "");
    EXPECT_EQ(inputDevices.joystick, nullptr);
}

TEST_F(PadConfig, APadThatFailsToOpenIsNeitherShownNorSaved) {
    Open();
    ToRow(PAD_ROW_CONTROLLER);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    ASSERT_EQ(padConfig.choice, 2);
    // Pulled out after it was listed: it is still named, but will not open.
    platform::UnplugFakeJoystick(two);
    EXPECT_EQ(FindControllerByName("Pad Two"), 2);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);
    EXPECT_STREQ(padConfig.deviceName, "");
    EXPECT_EQ(Assignment(PAD_ROW_CONTROLLER), Sjis("(指定無し)"));
    EXPECT_EQ(inputDevices.joystick, nullptr);

    // The lookup itself says so.
    ASSERT_TRUE(inputDevices.EnumJoysticks());
    platform::UnplugFakeJoystick(one);
    EXPECT_EQ(FindControllerByName("Pad One"), 1);
    EXPECT_EQ(SelectControllerByName("Pad One"), 0);
    EXPECT_EQ(inputDevices.joystick, nullptr);

    Answer(PAD_ANSWER_YES);
    FadeOut();
    EXPECT_STREQ(gameGlobals.controllerName, "");
    CloseGame();
    EXPECT_EQ(game->dir.Read("Vostrelane_sys.vls").substr(5, 1), std::string(1, '\0')) << "no name saved";
}

TEST_F(PadConfig, AxesHatAndButtonsSwapSoNoTwoRowsShareOne) {
    Open();
    // X's row takes Y: Y's row takes X.
    ToRow(PAD_ROW_AXIS_X);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.choice, 0);
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR); // round the eight axes
    EXPECT_EQ(padConfig.choice, 7);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.config.axisForX, 1);
    EXPECT_EQ(padConfig.config.axisForZ, 0);
    EXPECT_EQ(Assignment(PAD_ROW_AXIS_X), Sjis("Y軸"));
    EXPECT_EQ(Assignment(PAD_ROW_AXIS_Z), Sjis("X軸"));
    // The hat row goes round four.
    ToRow(PAD_ROW_HAT);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR);
    EXPECT_EQ(padConfig.choice, 3);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Assignment(PAD_ROW_HAT), "HS4");

    // Button 9 to confirm: button 2 takes button 9's bit.
    ToRow(PAD_ROW_FIRST_BUTTON);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    ASSERT_EQ(padConfig.mode, PAD_MODE_BUTTON);
    EXPECT_EQ(padConfig.choice, 1) << "on button 2, which holds confirm";
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR); // round the line
    EXPECT_EQ(padConfig.choice, 3);
    EXPECT_EQ(Press(DIK_UP), SOUND_CURSOR); // round the grid
    EXPECT_EQ(padConfig.choice, 15);
    EXPECT_EQ(Press(DIK_UP), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(padConfig.choice, 8);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.config.buttonMap[8], 0x0002);
    EXPECT_EQ(padConfig.config.buttonMap[1], 0x0100);
    EXPECT_EQ(Assignment(PAD_ROW_FIRST_BUTTON), Sjis("ボタン 9"));

    // Nothing reaches the pad before the answer.
    ControllerConfig standing;
    EXPECT_EQ(controller.config.axisForX, standing.axisForX);
    EXPECT_EQ(controller.config.buttonMap[8], standing.buttonMap[8]);
    Answer(PAD_ANSWER_AGAIN);
    EXPECT_EQ(padConfig.mode, PAD_MODE_LIST);
    EXPECT_EQ(padConfig.fade, 0);
    EXPECT_EQ(controller.config.axisForX, standing.axisForX);
    Answer(PAD_ANSWER_YES);
    FadeOut();
    EXPECT_EQ(controller.config.axisForX, 1);
    EXPECT_EQ(controller.config.axisForZ, 0);
    EXPECT_EQ(controller.config.hatIndex, 3);
    EXPECT_EQ(controller.config.buttonMap[8], 0x0002);
    EXPECT_EQ(controller.config.buttonMap[1], 0x0100);
}

TEST_F(PadConfig, NoReopensTheSavedPadWithItsAssignment) {
    ControllerConfig saved;
    saved.axisForX = 2;
    game->dir.Write("Vostrelane_sys.vls", SystemFile("Pad One", saved));
    Open();
    EXPECT_STREQ(padConfig.deviceName, "Pad One");
    EXPECT_EQ(Assignment(PAD_ROW_AXIS_X), Sjis("Z軸"));
    ChooseController(2);
    EXPECT_EQ(OpenPadButtons(), PAD_TWO_BUTTON);
    // An edit of every kind: an axis, the hat and a button.
    ToRow(PAD_ROW_AXIS_X);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    ASSERT_EQ(padConfig.config.axisForX, 3);
    ToRow(PAD_ROW_HAT);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_LEFT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    ASSERT_NE(padConfig.config.hatIndex, saved.hatIndex);
    ToRow(PAD_ROW_FIRST_BUTTON);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    ASSERT_FALSE(
        std::equal(std::begin(saved.buttonMap), std::end(saved.buttonMap), padConfig.config.buttonMap));
    Answer(PAD_ANSWER_NO);
    FadeOut();
    EXPECT_EQ(OpenPadButtons(), PAD_ONE_BUTTON);
    EXPECT_STREQ(gameGlobals.controllerName, "Pad One");
    // The settings are the saved ones, not the edit.
    EXPECT_EQ(controller.config.axisForX, saved.axisForX);
    EXPECT_EQ(controller.config.axisForZ, saved.axisForZ);
    EXPECT_EQ(controller.config.hatIndex, saved.hatIndex);
    for (u32 b = 0; b < std::size(saved.buttonMap); ++b)
        EXPECT_EQ(controller.config.buttonMap[b], saved.buttonMap[b]) << "button " << b + 1;
}

TEST_F(PadConfig, TheChosenPadIsFoundByNameAtTheNextStart) {
    Open();
    ChooseController(2);
    ToRow(PAD_ROW_AXIS_Z);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM); // Z axis for up and down
    Answer(PAD_ANSWER_YES);
    FadeOut();
    CloseGame();
    std::string file = game->dir.Read("Vostrelane_sys.vls");

    // Plugged in the other way round, the pad is found by its name.
    game.reset();
    game = std::make_unique<test_support::GameFixture>();
    game->dir.Write("Vostrelane_sys.vls", file);
    platform::SetInputInjection(true);
    u32 first = platform::AttachFakeJoystick("Pad Two");
    platform::AttachFakeJoystick("Pad One");
    platform::FakeJoystickInput in;
    in.buttons = PAD_TWO_BUTTON;
    platform::SetFakeJoystickInput(first, in);
    game->Start();
    ASSERT_FALSE(game->shell.Ended());
    EXPECT_STREQ(gameGlobals.controllerName, "Pad Two");
    EXPECT_EQ(OpenPadButtons(), PAD_TWO_BUTTON);
    EXPECT_EQ(controller.config.axisForZ, 2);
    EXPECT_EQ(controller.joystickEnabled, 1);
}

TEST_F(PadConfig, ADamagedSystemFileShowsQuestionMarksAndKeepsTheCursorOnTheGrid) {
    ControllerConfig damaged;
    damaged.axisForX = 9;
    damaged.axisForZ = 200;
    damaged.hatIndex = 5;
    for (u16& bits : damaged.buttonMap)
        bits = 0x4000; // nobody holds confirm
    game->dir.Write("Vostrelane_sys.vls", SystemFile("Pad One", damaged));
    Open();
    EXPECT_EQ(Assignment(PAD_ROW_AXIS_X), "?");
    EXPECT_EQ(Assignment(PAD_ROW_AXIS_Z), "?");
    EXPECT_EQ(Assignment(PAD_ROW_HAT), "?");
    EXPECT_EQ(Assignment(PAD_ROW_FIRST_BUTTON), Sjis("ボタン ?"));
    game->Tick(2); // drawn with them

    for (u16 row : {PAD_ROW_AXIS_X, PAD_ROW_HAT}) {
        ToRow(row);
        EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
        EXPECT_EQ(padConfig.mode, PAD_MODE_AXIS);
        EXPECT_EQ(padConfig.choice, 0) << "row " << row;
        EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
    }
    ToRow(PAD_ROW_FIRST_BUTTON);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    ASSERT_EQ(padConfig.mode, PAD_MODE_BUTTON);
    EXPECT_EQ(padConfig.choice, 0) << "on the grid";
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(padConfig.config.buttonMap[0], 0x0002);
    for (u32 i = 1; i < MAPPED_BUTTON_COUNT; ++i)
        EXPECT_EQ(padConfig.config.buttonMap[i], 0x4000) << i;
    EXPECT_EQ(Assignment(PAD_ROW_FIRST_BUTTON), Sjis("ボタン 1"));
}

TEST_F(PadConfig, ListMatchesGolden) {
    Open();
    ChooseController(1);
    ToRow(PAD_ROW_AXIS_Z);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "pad_config_list", &message)) << message;
}

// The chooser with its count of the two pads and "none", and the closing
// question over the dimmed list.
TEST_F(PadConfig, ControllerChooserAndQuestionMatchGoldens) {
    Open();
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "pad_config_chooser", &message)) << message;
    EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
    EXPECT_EQ(Press(DIK_X), SOUND_CANCEL);
    EXPECT_EQ(Press(DIK_RIGHT), SOUND_CURSOR);
    ASSERT_EQ(padConfig.choice, PAD_ANSWER_NO);
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "pad_config_question", &message)) << message;
}

TEST_F(PadConfig, ButtonGridMatchesGolden) {
    Open();
    ToRow(PAD_ROW_FIRST_BUTTON + 1);
    EXPECT_EQ(Press(DIK_SPACE), SOUND_CONFIRM);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "pad_config_buttons", &message)) << message;
}

} // namespace
