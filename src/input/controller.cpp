/*
 * Merges the keyboard, the joystick axes and the hat into one direction and one button word, and
 * works out what is new since the tick before. Update reads the InputDevices it was given and
 * stores the held and pressed state; GetPressed hands the pressed part on, and ReadDirectionRepeat
 * adds the menu repeat on top. A second Update on the same readings would find nothing new and
 * wipe the presses.
 */
#include "input/controller.h"

#include "base/shell_globals.h"
#include <cmath>

[[gnu::init_priority(global_order::CONTROLLER)]] Controller controller;

namespace {

constexpr f32 RADIANS_PER_DEGREE = 0.017453292f;

// Pressed in the first tick a side is held, again whenever it flips to the
// other side, and not while it stays on one side.
i8 DetectPress(i16 value, i8& last) {
    // A zero clears last, so the next push counts as new. Going from 7 to 10 stays on one side and
    // gives 0; going from 7 to -7 gives -7.
    if (value == 0 || last == 0 || (value < 0) != (last < 0)) {
        last = static_cast<i8>(value);
        return static_cast<i8>(value);
    }
    return 0;
}

i16 Clamp10(i32 v) {
    return static_cast<i16>(v < -10 ? -10 : (v > 10 ? 10 : v));
}

// delay counts the first 7 ticks after a press, period the 4 between
// repeats; at the end of each the held direction is reported again.
void RepeatComponent(i16& pressed, i16 held, u8& delay, u8& period) {
    if (pressed != 0) {
        delay = 0;
        period = 0;
    } else if (delay < 7) {
        ++delay;
    } else if (period < 3) {
        ++period;
    } else {
        // Reached on the 11th tick after the press: seven ticks fill delay and three fill period.
        // Since delay stays full, the next repeat comes 4 ticks later.
        pressed = held;
        period = 0;
    }
}

} // namespace

Controller::Controller() {
    SetDefaultMapping();
}

void Controller::SetDefaultMapping() {
    config = ControllerConfig{};
}

void Controller::GetConfig(u8* axisBytes, u16* buttonMap) const {
    if (!axisBytes || !buttonMap) return;
    axisBytes[0] = config.axisForX;
    axisBytes[1] = config.axisForZ;
    axisBytes[2] = config.hatIndex;
    for (u32 i = 0; i < MAPPED_BUTTON_COUNT; ++i)
        buttonMap[i] = config.buttonMap[i];
}

void Controller::SetConfig(const u8* axisBytes, const u16* buttonMap) {
    if (!axisBytes || !buttonMap) return;
    config.axisForX = axisBytes[0];
    config.axisForZ = axisBytes[1];
    config.hatIndex = axisBytes[2];
    for (u32 i = 0; i < MAPPED_BUTTON_COUNT; ++i)
        config.buttonMap[i] = buttonMap[i];
}

void Controller::GetConfig(ControllerConfig* out) const {
    if (out) *out = config;
}

void Controller::SetConfig(const ControllerConfig* in) {
    if (in) config = *in;
}

i16 Controller::ReadJoystickAxis(u8 axis) const {
    if (!devices || axis >= JOYSTICK_AXIS_COUNT) return 0;
    return devices->axes[axis];
}

PadVector Controller::ReadHatVector(u8 hat) const {
    PadVector v;
    if (!devices || hat >= JOYSTICK_HAT_COUNT) return v;
    u16 value = devices->GetHat(hat);
    if (value == HAT_CENTRED_VALUE) return v;
    // The hat reports hundredths of a degree, with 0 as up: 4500 becomes 45 degrees, and x and z
    // are both 7 once 7.07 is truncated.
    f32 a = static_cast<f32>(value / 100) * RADIANS_PER_DEGREE;
    v.x = static_cast<i16>(std::trunc(std::sin(a) * 10.0f));
    v.z = static_cast<i16>(std::trunc(std::cos(a) * 10.0f));
    return v;
}

void Controller::Update(PadVector* direction, u16* buttons) {
    PadVector d;
    i8 keyX = devices ? devices->GetKeyX() : 0;
    i8 keyY = devices ? devices->GetKeyY() : 0;
    d.x = keyX;
    // Each component falls back on its own, so a key for x can combine with the joystick for z.
    // The clamp is needed because a stored reading can span the whole i8 range.
    if (d.x == 0 && joystickEnabled) d.x = Clamp10(ReadJoystickAxis(config.axisForX));
    d.z = keyY;
    // A joystick reports down as positive.
    if (d.z == 0 && joystickEnabled) d.z = Clamp10(-ReadJoystickAxis(config.axisForZ));
    if (d.x == 0 && d.z == 0 && joystickEnabled)
        d = ReadHatVector(config.hatIndex);
    else
        d.y = 0;

    pressedX = DetectPress(d.x, lastX);
    pressedZ = DetectPress(d.z, lastZ);

    // Keyboard buttons win over the joystick for the whole tick.
    u16 b = devices ? devices->GetKeyButtons() : 0;
    if (b == 0 && joystickEnabled && devices) {
        u16 joystickButtons = devices->GetJoystickButtons();
        for (u32 i = 0; i < MAPPED_BUTTON_COUNT; ++i)
            if (joystickButtons & (1u << i)) b |= config.buttonMap[i];
    }
    // Must come before heldButtons is replaced: with 0x0001 held and b at 0x0003, only 0x0002 is
    // new.
    pressedButtons = b & ~heldButtons;
    heldButtons = b;

    if (direction) *direction = d;
    if (buttons) *buttons = b;
}

void Controller::GetPressed(PadVector* direction, u16* buttons) const {
    if (direction) *direction = PadVector{pressedX, 0, pressedZ};
    if (buttons) *buttons = pressedButtons;
}

void ReadDirectionRepeat(PadVector* direction, u16* buttons) {
    PadVector d;
    u16 b = 0;
    controller.GetPressed(&d, &b);
    u8* counters = gameGlobals.menuRepeatCounters;
    // Each component has its own pair of counters. The held direction comes from gameGlobals, so
    // that copy has to be this tick's before the call.
    RepeatComponent(d.x, gameGlobals.padDirection.x, counters[0], counters[1]);
    RepeatComponent(d.z, gameGlobals.padDirection.z, counters[2], counters[3]);
    if (direction) *direction = d;
    if (buttons) *buttons = b;
}
