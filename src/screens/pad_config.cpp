/*
 * Edits a working copy of the controller assignment in padConfig and hands it over when the
 * closing question is answered yes. SetupPadConfig fills the copy and loads the graphics; from
 * then on PadConfigFrame runs each frame, turning input into a cursor move, a confirm or a cancel,
 * and draws the result. The mode decides what a key does and which windows appear: the list leads
 * to a chooser for the selected row, and cancel on the list leads to the question. Picking a
 * controller opens it at once, so discarding has to reopen the earlier one. Yes and no both end in
 * a fade back to the title.
 */
#include "screens/pad_config.h"

#include <cstdio>
#include <cstring>

#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/controller_labels.h"
#include "input/controller_select.h"
#include "input/input_devices.h"
#include "platform/encoding.h"
#include "screens/menu_kit.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"

// The meaning of choice changes with the mode: joystick number plus one, axis or hat index, button
// index, or answer. Whoever switches to a mode that uses it must set it first, or the cursor
// starts from the last mode's value.
PadConfigState padConfig;

namespace {

using namespace pad_config_slot;
using platform::Sjis;

constexpr u32 CURSOR_BAR_COLOR = 0x60A0FF60u;
constexpr u32 BUTTON_MARK_COLOR = 0x600080FFu;
// How dark the list becomes under the closing question.
constexpr u8 QUESTION_DIM = 160;
constexpr u16 GRID_SIDE = 4; // the sixteen buttons in four lines of four

// Indexed by row. The first four rows are no buttons and hold 0; the eight button rows each hold a
// different single bit, which lets Confirm swap two assignments without losing one.
constexpr u16 ROW_BITS[PAD_CONFIG_ROWS] = {0,      0,      0,      0,      0x0002, 0x0004,
                                           0x0008, 0x0001, 0x0080, 0x0040, 0x0020, 0x0010};

bool IsAxisRow(u16 row) {
    return row == PAD_ROW_AXIS_X || row == PAD_ROW_AXIS_Z;
}

// The first button giving out bits; MAPPED_BUTTON_COUNT for none.
u16 FirstHolder(const ControllerConfig& config, u16 bits) {
    for (u16 i = 0; i < MAPPED_BUTTON_COUNT; ++i)
        if (config.buttonMap[i] == bits) return i;
    return MAPPED_BUTTON_COUNT;
}

// Returns a reference so that Confirm can both read and store through it. Every row other than the
// two axis rows yields the hat index, so call it for rows 1 to 3 alone.
u8& AssignedOfRow(ControllerConfig& config, u16 row) {
    return row == PAD_ROW_AXIS_X   ? config.axisForX
           : row == PAD_ROW_AXIS_Z ? config.axisForZ
                                   : config.hatIndex;
}

// The number of choices on rows 1 to 3; it bounds both the starting cursor and its wrapping.
u16 ChoicesOfRow(u16 row) {
    return IsAxisRow(row) ? JOYSTICK_AXIS_COUNT : JOYSTICK_HAT_COUNT;
}

// The label of a row: one label for the three rows of the direction.
u8 ActionOfRow(u16 row) {
    // Rows 1 to 3 share label 1, so the button rows lie two labels lower than their row number:
    // row 4 takes label 2 and row 11 label 9.
    if (row <= PAD_ROW_AXIS_X) return static_cast<u8>(row);
    if (row < PAD_ROW_FIRST_BUTTON) return 1;
    return static_cast<u8>(row - 2);
}

// Takes the first step of the fade within the frame of the answer. PadConfigFrame goes on with it
// as long as the phase is not 0.
void StartClosingFade(u8& fadeLevel) {
    padConfig.fade = 0;
    fadeLevel = StepPulse(&padConfig.fade);
    // In question mode DrawPadConfig draws the question in place of the fade, so the mode has to
    // go back to the list for the fade to be seen.
    padConfig.mode = PAD_MODE_LIST;
}

// Carries out the confirm key for the current mode. fadeLevel is written when an answer closes the
// screen; otherwise it keeps the caller's value.
void Confirm(u8& fadeLevel) {
    PadConfigState& s = padConfig;
    switch (s.mode) {
    case PAD_MODE_LIST:
        if (s.row == PAD_ROW_CONTROLLER) {
            // The joystick list is built afresh, since opening a controller discards it. When the
            // enumeration reports failure the screen stays on the list.
            if (inputDevices.EnumJoysticks()) s.mode = PAD_MODE_CONTROLLER;
            s.choice = FindControllerByName(s.deviceName);
        } else if (s.row < PAD_ROW_FIRST_BUTTON) {
            s.mode = PAD_MODE_AXIS;
            // A damaged system file may hold any number: the cursor starts
            // on the first choice then.
            u8 assigned = AssignedOfRow(s.config, s.row);
            s.choice = assigned < ChoicesOfRow(s.row) ? assigned : 0;
        } else {
            // The cursor starts on the button that now gives out this row's bit, or on the first
            // button when none does.
            s.mode = PAD_MODE_BUTTON;
            u16 holder = FirstHolder(s.config, PadBitOfRow(s.row));
            s.choice = holder < MAPPED_BUTTON_COUNT ? holder : 0;
        }
        break;
    case PAD_MODE_CONTROLLER: {
        char name[CONTROLLER_NAME_SIZE] = {};
        // Choice 0 means no controller and leaves the name empty; choice n stands for joystick n -
        // 1.
        if (s.choice > 0)
            StringUtil::CopyBounded(name, inputDevices.GetJoystickName(static_cast<u16>(s.choice - 1)),
                                    sizeof name);
        // The list goes with the open; a controller that would not open is
        // not taken, so it is neither shown nor saved.
        if (SelectControllerByName(name) == 0) name[0] = 0;
        // The name is kept in the working copy; gameGlobals gets it when the question is answered
        // yes.
        std::memcpy(s.deviceName, name, sizeof name);
        s.mode = PAD_MODE_LIST;
        break;
    }
    case PAD_MODE_AXIS: {
        u8 chosen = static_cast<u8>(s.choice);
        // An axis already used by the other direction is swapped, so the two do not end up sharing
        // it. With X on axis 0 and Z on axis 1, choosing 1 for X gives Z axis 0 and X axis 1. The
        // swap reads the old value of this row, so it must come before the assignment below.
        if (s.row == PAD_ROW_AXIS_X && s.config.axisForZ == chosen) s.config.axisForZ = s.config.axisForX;
        if (s.row == PAD_ROW_AXIS_Z && s.config.axisForX == chosen) s.config.axisForX = s.config.axisForZ;
        AssignedOfRow(s.config, s.row) = chosen;
        s.mode = PAD_MODE_LIST;
        break;
    }
    case PAD_MODE_BUTTON: {
        u16 bits = PadBitOfRow(s.row);
        // Keeps the index inside buttonMap.
        u16 chosen = s.choice < MAPPED_BUTTON_COUNT ? s.choice : 0;
        u16 holder = FirstHolder(s.config, bits);
        // Without a holder (a damaged system file) the chosen button takes
        // the bit and nothing is swapped.
        if (holder < MAPPED_BUTTON_COUNT) s.config.buttonMap[holder] = s.config.buttonMap[chosen];
        // Completes the swap begun above. If button 0 holds 0x0002 and button 5 holds 0x0008,
        // choosing button 5 on row 4 leaves 0x0008 on button 0 and 0x0002 on button 5. Choosing
        // the holder itself changes nothing.
        s.config.buttonMap[chosen] = bits;
        s.mode = PAD_MODE_LIST;
        break;
    }
    case PAD_MODE_QUESTION:
        if (s.choice == PAD_ANSWER_YES) {
            StringUtil::CopyBounded(gameGlobals.controllerName, s.deviceName, CONTROLLER_NAME_SIZE);
            controller.SetConfig(&s.config);
            StartClosingFade(fadeLevel);
        } else if (s.choice == PAD_ANSWER_NO) {
            // The controller picked here is already open, so the one named in gameGlobals is
            // looked up and opened again; that needs a new enumeration. The edited axes and
            // buttons were never handed over and need no undoing.
            inputDevices.EnumJoysticks();
            SelectControllerByName(gameGlobals.controllerName);
            StartClosingFade(fadeLevel);
        } else {
            // The third answer goes back to the list with the edited assignment intact.
            s.mode = PAD_MODE_LIST;
        }
        break;
    default:
        s.mode = PAD_MODE_LIST;
        break;
    }
}

// The cursor of the mode after the frame's direction; true when it moved.
bool MoveCursor(const PadVector& d) {
    PadConfigState& s = padConfig;
    // Reduces the direction to single steps. A negative z moves down the screen, towards higher
    // rows.
    i32 x = d.x > 0 ? 1 : d.x < 0 ? -1 : 0;
    i32 down = d.z < 0 ? 1 : d.z > 0 ? -1 : 0;
    switch (s.mode) {
    case PAD_MODE_LIST:
        return StepWrapped(s.row, down, PAD_CONFIG_ROWS);
    case PAD_MODE_CONTROLLER:
        // One more than the joysticks, for the choice of no controller.
        return StepWrapped(s.choice, x, inputDevices.GetJoystickCount() + 1u);
    case PAD_MODE_AXIS:
        return StepWrapped(s.choice, x, ChoicesOfRow(s.row));
    case PAD_MODE_BUTTON: {
        u16 column = s.choice % GRID_SIDE, line = s.choice / GRID_SIDE;
        bool moved = StepWrapped(column, x, GRID_SIDE);
        // The step stands before the || so that it is taken even when the column has moved; a
        // diagonal moves both.
        moved = StepWrapped(line, down, GRID_SIDE) || moved;
        s.choice = static_cast<u16>(line * GRID_SIDE + column);
        return moved;
    }
    case PAD_MODE_QUESTION:
        return StepWrapped(s.choice, x, 3);
    default:
        return false;
    }
}

// ---- Drawing --------------------------------------------------------------------

Rect At(i32 left, i32 top, i32 width) {
    // Text boxes are 16 high, so the highlight bars, placed by their centre, lie 8 below the top
    // given here.
    return {left, top, left + width, top + 16};
}

// A row of the list at y; the direction's label stands on its first row only.
void DrawRowTexts(u16 row, i32 y, bool withLabel) {
    // The three columns begin 12 to the right of the windows at 0, 256 and 384 that DrawPadConfig
    // draws.
    const char* label = withLabel ? GetActionName(ActionOfRow(row)) : nullptr;
    if (label) DrawTextIn(label, At(12, y, 220), TEXT_LEFT, FONT_TEXT);
    DrawTextIn(GetKeyName(static_cast<u8>(row)), At(268, y, 106), TEXT_CENTER, FONT_TEXT);
    char assignment[PAD_ASSIGNMENT_SIZE];
    FormatAssignment(assignment, row);
    DrawTextIn(assignment, At(396, y, 232), TEXT_CENTER, FONT_TEXT);
}

void DrawList() {
    for (u16 row = 0; row < PAD_CONFIG_ROWS; ++row)
        DrawRowTexts(row, row * 24 + 108, row <= PAD_ROW_AXIS_X || row >= PAD_ROW_FIRST_BUTTON);
}

void DrawReadout() {
    struct AxisText {
        const char* pattern;
        i32 x, y, width;
        i8 value;
    };
    // The two tables below are matched by index, so the labels and the values must stay in the
    // same order.
    const InputDevices& in = inputDevices;
    const AxisText axes[] = {
        {"X軸[%3d]", 12, 412, 64},    {"Y軸[%3d]", 92, 412, 64},    {"Z軸[%3d]", 172, 412, 64},
        {"X回転[%3d]", 252, 412, 80}, {"Y回転[%3d]", 348, 412, 80}, {"Z回転[%3d]", 444, 412, 80},
        {"U軸[%3d]", 12, 432, 64},    {"V軸[%3d]", 92, 432, 64},
    };
    const i8 values[] = {in.GetAxisX(),  in.GetAxisY(),  in.GetAxisZ(),   in.GetAxisRx(),
                         in.GetAxisRy(), in.GetAxisRz(), in.GetSliderU(), in.GetSliderV()};
    char text[32];
    for (u32 i = 0; i < 8; ++i) {
        std::snprintf(text, sizeof text, Sjis(axes[i].pattern), static_cast<int>(values[i]));
        DrawTextIn(text, At(axes[i].x, axes[i].y, axes[i].width), TEXT_LEFT, FONT_TEXT);
    }
    for (u8 h = 0; h < JOYSTICK_HAT_COUNT; ++h) {
        u16 value = in.GetHat(h);
        // A centred hat has no direction to show and reads OFF; any other value is printed as the
        // device gives it.
        if (value == HAT_CENTRED_VALUE)
            std::snprintf(text, sizeof text, "HS%u[  OFF]", static_cast<unsigned>(h + 1));
        else
            std::snprintf(text, sizeof text, "HS%u[%5d]", static_cast<unsigned>(h + 1),
                          static_cast<int>(value));
        DrawTextIn(text, At(h * 96 + 172, 432, 80), TEXT_LEFT, FONT_TEXT);
    }
    for (u32 b = 0; b < MAPPED_BUTTON_COUNT; ++b) {
        std::snprintf(text, sizeof text, "B%u", static_cast<unsigned>(b + 1));
        // Each label is 24 wide from b * 32 + 12, which puts its centre at b * 32 + 24, where
        // DrawPadConfig lays the bar of a held button.
        DrawTextIn(text, At(static_cast<i32>(b) * 32 + 12, 452, 24), TEXT_LEFT, FONT_TEXT);
    }
}

void DrawChooserTexts() {
    const PadConfigState& s = padConfig;
    // The extra 16 bytes leave room for the arrows and spaces around a controller's name.
    char text[CONTROLLER_NAME_SIZE + 16];
    switch (s.mode) {
    case PAD_MODE_CONTROLLER: {
        DrawRowTexts(PAD_ROW_CONTROLLER, 108, true);
        DrawTextIn(Sjis("使用するコントローラを選択してください"), At(12, 200, 616), TEXT_CENTER, FONT_TEXT);
        // Counts the choice of no controller as the first: with two joysticks the display runs
        // from 1/3 to 3/3.
        std::snprintf(text, sizeof text, "%5u/%5u", static_cast<unsigned>(s.choice + 1),
                      static_cast<unsigned>(inputDevices.GetJoystickCount() + 1));
        DrawTextIn(text, At(12, 232, 616), TEXT_CENTER, FONT_TEXT);
        const char* name =
            s.choice == 0 ? Sjis("(指定無し)") : inputDevices.GetJoystickName(static_cast<u16>(s.choice - 1));
        std::snprintf(text, sizeof text, Sjis("←  %s  →"), name);
        DrawTextIn(text, At(12, 264, 616), TEXT_CENTER, FONT_TEXT);
        break;
    }
    case PAD_MODE_AXIS:
        DrawRowTexts(s.row, 108, true);
        if (s.row == PAD_ROW_HAT) {
            DrawTextIn(Sjis("使用するハットスイッチを選択してください"), At(12, 200, 616), TEXT_CENTER,
                       FONT_TEXT);
            // Counts from 1 to match the names; the first label is centred at 48 + 176 + 12 = 236,
            // where the bar of choice 0 is drawn.
            for (u32 h = 1; h <= JOYSTICK_HAT_COUNT; ++h) {
                std::snprintf(text, sizeof text, "HS%u", static_cast<unsigned>(h));
                DrawTextIn(text, At(static_cast<i32>(h) * 48 + 176, 232, 24), TEXT_LEFT, FONT_TEXT);
            }
        } else {
            DrawTextIn(Sjis("使用する軸を選択してください"), At(12, 200, 616), TEXT_CENTER, FONT_TEXT);
            for (u8 a = 0; a < JOYSTICK_AXIS_COUNT; ++a)
                DrawTextIn(GetAxisName(a), At(a * 56 + 96, 232, 40), TEXT_LEFT, FONT_TEXT);
        }
        break;
    case PAD_MODE_BUTTON:
        DrawRowTexts(s.row, 108, true);
        DrawTextIn(Sjis("使用するボタンを選択してください"), At(12, 200, 616), TEXT_CENTER, FONT_TEXT);
        for (u32 b = 0; b < MAPPED_BUTTON_COUNT; ++b) {
            std::snprintf(text, sizeof text, Sjis("ボタン %u"), static_cast<unsigned>(b + 1));
            DrawTextIn(text,
                       At(static_cast<i32>(b % GRID_SIDE) * 88 + 144,
                          static_cast<i32>(b / GRID_SIDE) * 24 + 232, 72),
                       TEXT_LEFT, FONT_TEXT);
        }
        break;
    default:
        break;
    }
}

// Drawn after the list's text batch has ended, so that the dimming covers the text too; the
// answers then need a batch of their own.
void DrawQuestion() {
    const PadConfigState& s = padConfig;
    DrawFadeQuad(QUESTION_DIM, TARGET_FADE);
    screen.DrawWindowFrame(0, 208, 640, 64);
    // The answers are centred at 160, 320 and 480, so a step of the choice moves the bar by 160.
    DrawHighlightBar(static_cast<f32>(s.choice * 160 + 160), 252.0f, 96.0f, 24.0f, TARGET_BAR,
                     CURSOR_BAR_COLOR);
    graphicsDevice.BeginText();
    DrawTextIn(Sjis("設定した内容を反映しますか？"), At(12, 220, 616), TEXT_CENTER, FONT_TEXT);
    const char* answers[3] = {Sjis("はい"), Sjis("いいえ"), Sjis("再設定")};
    for (i32 i = 0; i < 3; ++i)
        DrawTextIn(answers[i], At(i * 160 + 128, 244, 64), TEXT_CENTER, FONT_TEXT);
    graphicsDevice.EndText();
}

void DrawPadConfig(u8 fadeLevel) {
    const PadConfigState& s = padConfig;
    // Relies on the three chooser modes having consecutive numbers.
    bool chooser = s.mode >= PAD_MODE_CONTROLLER && s.mode <= PAD_MODE_BUTTON;
    // The live values are hidden while a controller is being chosen, during the question and
    // during the fade.
    bool readout = s.mode != PAD_MODE_CONTROLLER && s.mode != PAD_MODE_QUESTION && s.fade == 0;

    graphicsDevice.BeginScene();
    graphicsDevice.DrawQuad(QUAD_TITLE_BAR);
    // One row of 24 or all twelve (288), with 16 for the border. Either way the windows end at
    // 400, where the readout's window begins: the chooser's own window fills 136 to 400.
    u16 headingHeight = chooser ? 40 : 304;
    screen.DrawWindowFrame(0, 96, 256, headingHeight);
    screen.DrawWindowFrame(256, 96, 128, headingHeight);
    screen.DrawWindowFrame(384, 96, 256, headingHeight);
    if (chooser) {
        screen.DrawWindowFrame(0, 136, 640, 264);
        if (s.mode == PAD_MODE_CONTROLLER)
            DrawHighlightBar(320.0f, 272.0f, 624.0f, 24.0f, TARGET_BAR, CURSOR_BAR_COLOR);
        else if (s.mode == PAD_MODE_AXIS && s.row == PAD_ROW_HAT)
            DrawHighlightBar(static_cast<f32>(s.choice * 48 + 236), 240.0f, 32.0f, 24.0f, TARGET_BAR,
                             CURSOR_BAR_COLOR);
        else if (s.mode == PAD_MODE_AXIS)
            DrawHighlightBar(static_cast<f32>(s.choice * 56 + 116), 240.0f, 48.0f, 24.0f, TARGET_BAR,
                             CURSOR_BAR_COLOR);
        else
            DrawHighlightBar(static_cast<f32>((s.choice % GRID_SIDE) * 88 + 180),
                             static_cast<f32>((s.choice / GRID_SIDE) * 24 + 240), 80.0f, 24.0f, TARGET_BAR,
                             CURSOR_BAR_COLOR);
    } else {
        DrawHighlightBar(320.0f, static_cast<f32>(s.row * 24 + 116), 624.0f, 24.0f, TARGET_BAR,
                         CURSOR_BAR_COLOR);
    }
    screen.DrawWindowFrame(0, 400, 640, 80);
    if (readout) {
        u16 held = inputDevices.GetJoystickButtons();
        for (u32 b = 0; b < MAPPED_BUTTON_COUNT; ++b)
            if (held >> b & 1u)
                DrawHighlightBar(static_cast<f32>(b * 32 + 24), 460.0f, 32.0f, 20.0f, TARGET_MARK,
                                 BUTTON_MARK_COLOR);
    }

    // Frames and bars are all drawn by now, so the text lies on top of them.
    graphicsDevice.BeginText();
    if (readout) DrawReadout();
    if (chooser)
        DrawChooserTexts();
    else
        DrawList();
    graphicsDevice.EndText();

    if (s.mode == PAD_MODE_QUESTION)
        DrawQuestion();
    else
        DrawFadeQuad(fadeLevel, TARGET_FADE);
    graphicsDevice.EndScene();
}

} // namespace

// Rows past the table give 0, the same as the rows that are no buttons.
u16 PadBitOfRow(u16 row) {
    return row < PAD_CONFIG_ROWS ? ROW_BITS[row] : 0;
}

// Reads the edited copy, so a change shows before it is accepted. out must hold
// PAD_ASSIGNMENT_SIZE bytes.
void FormatAssignment(char* out, u16 row) {
    if (!out) return;
    const PadConfigState& s = padConfig;
    const char* unknown = "?";
    if (row == PAD_ROW_CONTROLLER) {
        FormatControllerName(out, s.deviceName);
    } else if (IsAxisRow(row)) {
        const char* name = GetAxisName(row == PAD_ROW_AXIS_X ? s.config.axisForX : s.config.axisForZ);
        std::snprintf(out, PAD_ASSIGNMENT_SIZE, "%s", name ? name : unknown);
    } else if (row == PAD_ROW_HAT) {
        if (s.config.hatIndex < JOYSTICK_HAT_COUNT)
            std::snprintf(out, PAD_ASSIGNMENT_SIZE, "HS%u", static_cast<unsigned>(s.config.hatIndex + 1));
        else
            std::snprintf(out, PAD_ASSIGNMENT_SIZE, "%s", unknown);
    } else {
        // The last button holding the bit, as the list has always named it.
        u16 bits = PadBitOfRow(row);
        // The count itself stands for no button found. The test of bits in the loop keeps a row
        // without a bit from matching a button that is mapped to 0.
        u16 named = MAPPED_BUTTON_COUNT;
        for (u16 i = 0; i < MAPPED_BUTTON_COUNT; ++i)
            if (bits && s.config.buttonMap[i] == bits) named = i;
        if (named < MAPPED_BUTTON_COUNT)
            std::snprintf(out, PAD_ASSIGNMENT_SIZE, Sjis("ボタン %u"), static_cast<unsigned>(named + 1));
        else
            std::snprintf(out, PAD_ASSIGNMENT_SIZE, Sjis("ボタン %s"), unknown);
    }
}

void SetupPadConfig() {
    LeaveMap();
    padConfig = PadConfigState{};
    // The readout reads the devices themselves; the joystick must not move
    // the cursor while it is being assigned.
    controller.SetJoystickEnabled(0);
    // Starts from the settings in force, so that accepting without a change keeps them.
    StringUtil::CopyBounded(padConfig.deviceName, gameGlobals.controllerName, CONTROLLER_NAME_SIZE);
    controller.GetConfig(&padConfig.config);

    // The slots are allocated before anything is loaded into them.
    graphicsDevice.AllocQuads(QUAD_COUNT);
    LoadBannerQuad(0.5f, QUAD_TITLE_BAR);
    LoadWindowSkinInto(QUAD_SKIN);
    graphicsDevice.AllocTargetQuads(TARGET_COUNT);
    graphicsDevice.CreateTargetQuad(1, 1, TARGET_BAR);
    CreateFadeTarget(TARGET_FADE);
    graphicsDevice.CreateTargetQuad(1, 1, TARGET_MARK);
    CreateTitleSceneFont(FONT_COUNT, FONT_TEXT);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    gameLoop.currentScene = PadConfigFrame;
}

void PadConfigFrame() {
    PadConfigState& s = padConfig;
    u8 fadeLevel = 0;
    if (s.fade != 0) {
        // The joystick, switched off by SetupPadConfig, is switched on again when the fade ends,
        // on the one path that leaves the screen. Nothing is drawn in that frame.
        if (StepClosingFade(s.fade, fadeLevel)) {
            controller.SetJoystickEnabled(1);
            gameLoop.currentScene = SetupTitleScene;
            return;
        }
    } else {
        PadVector direction;
        u16 pressed = 0;
        ReadDirectionRepeat(&direction, &pressed);
        switch (ReadMenuKey(direction, pressed, LISTEN_CANCEL_FIRST | LISTEN_BUTTONS)) {
        case MenuKey::CANCEL:
            menu_sound::Play(menu_sound::CANCEL);
            // Cancel on the list asks the question with the cursor on yes. In a chooser it drops
            // the choice, and in the question it goes back to editing.
            if (s.mode == PAD_MODE_LIST) {
                s.choice = PAD_ANSWER_YES;
                s.mode = PAD_MODE_QUESTION;
            } else {
                s.mode = PAD_MODE_LIST;
            }
            break;
        case MenuKey::CONFIRM:
            menu_sound::Play(menu_sound::CONFIRM);
            Confirm(fadeLevel);
            break;
        default:
            // The direction is passed on whole, because the button grid needs both its axes at
            // once.
            if (MoveCursor(direction)) menu_sound::Play(menu_sound::CURSOR);
            break;
        }
    }
    DrawPadConfig(fadeLevel);
}
