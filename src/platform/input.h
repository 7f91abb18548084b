// The keyboard and game controllers.
//
// The keyboard is read as a 256-byte state indexed by scan-code key numbers
// (DIK_*), a key being down when bit 7 of its byte is set. It is read only
// while its window has focus: losing focus loses the device, which must be
// acquired again once focus is back.
//
// Game controllers are listed with a 16-byte instance identity and a CP932
// product name, opened by that identity, and read as eight axes scaled into
// a range with a dead zone and saturation, four point-of-view hats in
// hundredths of a degree (0xFFFFFFFF centred) and 32 buttons. A controller
// that is unplugged while open fails its reads until it is plugged in again.
//
// For tests and headless runs, injected input replaces the system's devices:
// injected key states and fake controllers that can be attached, driven,
// unplugged and plugged in again.
#pragma once

#include "platform/window.h"
#include "types.h"

namespace platform {

// Key numbers of the keyboard state.
constexpr u8 DIK_ESCAPE = 0x01;
constexpr u8 DIK_BACK = 0x0E;
constexpr u8 DIK_TAB = 0x0F;
constexpr u8 DIK_O = 0x18;
constexpr u8 DIK_RETURN = 0x1C;
constexpr u8 DIK_A = 0x1E;
constexpr u8 DIK_S = 0x1F;
constexpr u8 DIK_L = 0x26;
constexpr u8 DIK_X = 0x2D;
constexpr u8 DIK_C = 0x2E;
constexpr u8 DIK_SPACE = 0x39;
constexpr u8 DIK_CAPITAL = 0x3A;
constexpr u8 DIK_F1 = 0x3B;
constexpr u8 DIK_F2 = 0x3C;
constexpr u8 DIK_F3 = 0x3D;
constexpr u8 DIK_F10 = 0x44;
constexpr u8 DIK_F11 = 0x57;
constexpr u8 DIK_F12 = 0x58;
constexpr u8 DIK_UP = 0xC8;
constexpr u8 DIK_LEFT = 0xCB;
constexpr u8 DIK_RIGHT = 0xCD;
constexpr u8 DIK_DOWN = 0xD0;

constexpr u32 KEYBOARD_STATE_SIZE = 256;
constexpr u8 KEY_DOWN = 0x80;

enum class InputStatus : u8 {
    OK,
    LOST,         // the device went away (focus lost, unplugged): acquire it again
    NOT_ACQUIRED, // not acquired since it was lost
    FAILED,       // no device
};

// Starts and stops the input system (counted; each start needs one stop).
// Starting never fails: without a controller subsystem nothing is listed.
bool StartInput();
void StopInput();

// ---- keyboard

struct Keyboard;

// A keyboard read in the foreground of window; null without a window.
Keyboard* CreateKeyboard(HWND window);
void ReleaseKeyboard(Keyboard* keyboard);
// True when the window has focus; the keyboard then reads again.
bool AcquireKeyboard(Keyboard* keyboard);
void UnacquireKeyboard(Keyboard* keyboard);
// Fills state[KEYBOARD_STATE_SIZE]. LOST once when focus goes, then
// NOT_ACQUIRED until AcquireKeyboard succeeds.
InputStatus ReadKeyboard(Keyboard* keyboard, u8* state);

// ---- game controllers

constexpr u32 JOYSTICK_AXES = 8; // X, Y, Z, X rotation, Y rotation, Z rotation, slider 0, slider 1
constexpr u32 JOYSTICK_HATS = 4;
constexpr u32 JOYSTICK_BUTTONS = 32;
constexpr u32 JOYSTICK_NAME_SIZE = 260;
constexpr u32 HAT_CENTRED = 0xFFFFFFFFu;
// Hat directions of a fake controller (combine two for a diagonal).
constexpr u8 HAT_UP = 0x01;
constexpr u8 HAT_RIGHT = 0x02;
constexpr u8 HAT_DOWN = 0x04;
constexpr u8 HAT_LEFT = 0x08;

// Tells one attached controller from another, also from an identical one,
// and from the same one plugged in again.
struct JoystickInstance {
    u8 bytes[16];
};

struct JoystickDescription {
    JoystickInstance instance;
    char productName[JOYSTICK_NAME_SIZE]; // CP932, zero-terminated
};

// Called once per attached controller, in order; returning false stops.
using JoystickEnumCallback = bool (*)(const JoystickDescription& device, void* context);
// False when the input system has not been started.
bool EnumJoysticks(JoystickEnumCallback callback, void* context);

struct Joystick;

struct JoystickState {
    i32 axes[JOYSTICK_AXES];      // scaled into each axis's range
    u32 hats[JOYSTICK_HATS];      // hundredths of a degree clockwise from north, HAT_CENTRED
    u8 buttons[JOYSTICK_BUTTONS]; // KEY_DOWN when pressed
};

// Null when no attached controller has that instance (unplugged since it
// was listed).
Joystick* OpenJoystick(const JoystickInstance& instance);
void CloseJoystick(Joystick* joystick);
// The number of axes the controller has (at most JOYSTICK_AXES); they are
// the first ones of JoystickState::axes.
u8 JoystickAxisCount(Joystick* joystick);
// Logical range of one axis. Before it is set an axis reads -32768..32767.
bool SetJoystickAxisRange(Joystick* joystick, u8 axis, i32 minimum, i32 maximum);
// Dead zone and saturation of all axes in hundredths of a percent of the
// travel from the centre (0 to 10000): inside the dead zone an axis reads
// its centre, beyond saturation its end, linearly in between (truncated).
bool SetJoystickDeadZone(Joystick* joystick, u32 hundredthsOfPercent);
bool SetJoystickSaturation(Joystick* joystick, u32 hundredthsOfPercent);
// After LOST, a controller plugged in again is taken back.
bool AcquireJoystick(Joystick* joystick);
InputStatus PollJoystick(Joystick* joystick);
InputStatus ReadJoystick(Joystick* joystick, JoystickState* state);

// ---- injected input (tests, headless runs)

// While on, the system's keyboard and controllers are ignored: the keyboard
// reads the injected key states and only fake controllers are listed.
// Injecting anything turns it on.
void SetInputInjection(bool on);
bool IsInputInjected();
void InjectKeyState(u8 key, bool down);
// Every injected key up, every fake controller removed, injection off.
void ClearInjectedInput();

struct FakeJoystickInput {
    i16 axes[JOYSTICK_AXES] = {}; // raw travel, -32768 to 32767
    u8 hats[JOYSTICK_HATS] = {};  // HAT_* bits, 0 centred
    u32 buttons = 0;              // bit i: button i down
};

// Attaches a fake controller with a UTF-8 name; returns its handle.
u32 AttachFakeJoystick(const char* nameUtf8, u8 axisCount = JOYSTICK_AXES);
void SetFakeJoystickInput(u32 handle, const FakeJoystickInput& input);
void UnplugFakeJoystick(u32 handle);
void ReplugFakeJoystick(u32 handle);
// A key event put into the system's event queue, as the keyboard sends it
// (the system's key state does not change). False for a key the keyboard
// does not have or a full queue.
bool PushSystemKeyEvent(u8 key, bool down);
// A controller made inside the system's own controller layer, read through
// the same code as a plugged-in device; only listed while injection is off.
// 0 when the system cannot make one.
u32 AttachSystemTestJoystick(const char* nameUtf8);
void SetSystemTestJoystickInput(u32 handle, const FakeJoystickInput& input);
void DetachSystemTestJoystick(u32 handle);

// Runs at the start of every EnumJoysticks call with the number of calls
// made before it (tests use it to plug or unplug between two passes).
// Null removes it.
void SetJoystickEnumHook(void (*hook)(u32 callsBefore, void* context), void* context);

} // namespace platform
