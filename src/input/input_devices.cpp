#include "input/input_devices.h"

#include <cstring>

#include "base/shell_globals.h"

[[gnu::init_priority(global_order::INPUT_DEVICES)]] InputDevices inputDevices;

namespace {

bool Down(const u8* state, u8 key) {
    return (state[key] & platform::KEY_DOWN) != 0;
}

bool CountDevice(const platform::JoystickDescription&, void* context) {
    auto* devices = static_cast<InputDevices*>(context);
    if (devices->joystickCount < 0xFFFF) ++devices->joystickCount;
    return true;
}

bool FillDevice(const platform::JoystickDescription& device, void* context) {
    auto* devices = static_cast<InputDevices*>(context);
    // One attached between the two passes finds no room and is left out.
    if (devices->cursor >= devices->joystickCount) return true;
    JoystickListEntry& entry = devices->joystickList[devices->cursor++];
    entry.instance = device.instance;
    std::memcpy(entry.productName, device.productName, PRODUCT_NAME_SIZE);
    entry.productName[PRODUCT_NAME_SIZE - 1] = '\0';
    return true;
}

// A reading replaces the stored one only when it is farther out on the same
// side, so the extreme of the tick survives until the reset.
void Accumulate(i8& stored, i32 reading) {
    if ((stored >= 0 && reading > stored) || (stored <= 0 && reading < stored))
        stored = static_cast<i8>(reading < -128 ? -128 : (reading > 127 ? 127 : reading));
}

bool ShouldAcquire(platform::InputStatus status) {
    // Not acquired counts too: a device lost while the window was in the
    // background would otherwise never read again.
    return status == platform::InputStatus::LOST || status == platform::InputStatus::NOT_ACQUIRED;
}

} // namespace

InputDevices::InputDevices() {
    ResetState();
}

InputDevices::~InputDevices() {
    FreeList();
    CloseJoystick();
    if (keyboard) {
        platform::UnacquireKeyboard(keyboard);
        platform::ReleaseKeyboard(keyboard);
        keyboard = nullptr;
    }
    if (inputStarted) platform::StopInput();
    inputStarted = false;
}

bool InputDevices::InitKeyboard() {
    if (keyboard) return true;
    bool startedHere = false;
    if (!inputStarted) {
        if (!platform::StartInput()) return false;
        inputStarted = true;
        startedHere = true;
    }
    keyboard = platform::CreateKeyboard(mainWindow);
    if (!keyboard) {
        if (startedHere) {
            platform::StopInput();
            inputStarted = false;
        }
        return false;
    }
    platform::AcquireKeyboard(keyboard);
    return true;
}

void InputDevices::FreeList() {
    joystickList.reset();
    joystickCount = 0;
    cursor = 0;
}

bool InputDevices::EnumJoysticks() {
    // The controllers can be listed before (or without) a keyboard.
    if (!inputStarted) inputStarted = platform::StartInput();
    u16 previousCount = joystickCount;
    joystickCount = 0;
    if (!platform::EnumJoysticks(CountDevice, this) || joystickCount == 0) {
        joystickCount = previousCount;
        return false;
    }
    joystickList = std::make_unique<JoystickListEntry[]>(joystickCount);
    cursor = 0;
    platform::EnumJoysticks(FillDevice, this);
    // One unplugged between the two passes leaves fewer entries than
    // counted; the count follows what was filled, so no entry is left blank.
    joystickCount = cursor;
    return joystickCount > 0;
}

const char* InputDevices::GetJoystickName(u16 index) const {
    if (!joystickList || index >= joystickCount) return "";
    return joystickList[index].productName;
}

void InputDevices::OpenJoystick(u16 index) {
    if (!joystickList || index >= joystickCount) return;
    CloseJoystick();
    joystick = platform::OpenJoystick(joystickList[index].instance);
    if (!joystick) return;
    u8 axisCount = platform::JoystickAxisCount(joystick);
    for (u8 axis = 0; axis < axisCount; ++axis)
        if (!ConfigureAxis(axis)) break;
    platform::AcquireJoystick(joystick);
    FreeList();
    ResetState();
}

void InputDevices::CloseJoystick() {
    if (!joystick) return;
    platform::CloseJoystick(joystick);
    joystick = nullptr;
}

bool InputDevices::ConfigureAxis(u8 axis) {
    return platform::SetJoystickAxisRange(joystick, axis, -JOYSTICK_AXIS_RANGE, JOYSTICK_AXIS_RANGE) &&
           platform::SetJoystickDeadZone(joystick, JOYSTICK_DEAD_ZONE) &&
           platform::SetJoystickSaturation(joystick, JOYSTICK_SATURATION);
}

void InputDevices::Poll() {
    PollKeyboard();
    PollJoystick();
}

void InputDevices::PollKeyboard() {
    if (!keyboard) return;
    u8 state[platform::KEYBOARD_STATE_SIZE];
    platform::InputStatus status = platform::ReadKeyboard(keyboard, state);
    if (status != platform::InputStatus::OK) {
        if (ShouldAcquire(status)) platform::AcquireKeyboard(keyboard);
        return;
    }
    // Up wins over down and left over right; a direction set in this tick
    // stays until the reset, whatever is pressed after it.
    if (keyY == 0) {
        if (Down(state, platform::DIK_UP))
            keyY = 10;
        else if (Down(state, platform::DIK_DOWN))
            keyY = -10;
    }
    if (keyX == 0) {
        if (Down(state, platform::DIK_LEFT))
            keyX = -10;
        else if (Down(state, platform::DIK_RIGHT))
            keyX = 10;
    }
    if (keyX != 0 && keyY != 0) {
        keyX = keyX < 0 ? -7 : 7;
        keyY = keyY < 0 ? -7 : 7;
    }
    for (const KeyButton& k : KEY_BUTTONS)
        if (Down(state, k.key)) keyButtons |= k.bit;
}

void InputDevices::PollJoystick() {
    if (!joystick) return;
    platform::InputStatus status = platform::PollJoystick(joystick);
    platform::JoystickState state;
    if (status == platform::InputStatus::OK) status = platform::ReadJoystick(joystick, &state);
    if (status != platform::InputStatus::OK) {
        if (ShouldAcquire(status)) platform::AcquireJoystick(joystick);
        return;
    }
    for (u32 i = 0; i < platform::JOYSTICK_AXES; ++i)
        Accumulate(axes[i], state.axes[i]);
    for (u32 i = 0; i < platform::JOYSTICK_BUTTONS; ++i)
        if (state.buttons[i] & platform::KEY_DOWN) joystickButtons |= 1u << i;
    for (u32 i = 0; i < platform::JOYSTICK_HATS; ++i)
        hats[i] = static_cast<u16>(state.hats[i]);
}

void InputDevices::ResetState() {
    keyX = 0;
    keyY = 0;
    keyButtons = 0;
    for (i8& a : axes)
        a = 0;
    joystickButtons = 0;
    for (u16& h : hats)
        h = HAT_CENTRED_VALUE;
}
