// The keyboard and the one game controller in use, read on every idle pass
// of the message loop and accumulated until the frame tick has used them, so
// that a key tapped between two ticks is not lost. Also the list of attached
// controllers the player chooses from.
#pragma once

#include <memory>

#include "platform/input.h"
#include "types.h"

constexpr u32 PRODUCT_NAME_SIZE = platform::JOYSTICK_NAME_SIZE;

struct JoystickListEntry {
    platform::JoystickInstance instance;
    char productName[PRODUCT_NAME_SIZE]; // CP932
};

// Bits of InputDevices::keyButtons, one per key (BackSpace and X share one).
struct KeyButton {
    u8 key;
    u16 bit;
};
constexpr KeyButton KEY_BUTTONS[] = {
    {platform::DIK_RETURN, 0x0001}, {platform::DIK_SPACE, 0x0002},   {platform::DIK_BACK, 0x0004},
    {platform::DIK_X, 0x0004},      {platform::DIK_A, 0x0008},       {platform::DIK_F2, 0x0010},
    {platform::DIK_F11, 0x0020},    {platform::DIK_F3, 0x0040},      {platform::DIK_F10, 0x0080},
    {platform::DIK_TAB, 0x0100},    {platform::DIK_CAPITAL, 0x0200}, {platform::DIK_F1, 0x0400},
    {platform::DIK_F12, 0x0800},    {platform::DIK_S, 0x1000},       {platform::DIK_L, 0x2000},
    {platform::DIK_O, 0x4000},      {platform::DIK_C, 0x8000},
};

constexpr u16 HAT_CENTRED_VALUE = 0xFFFF;
constexpr i32 JOYSTICK_AXIS_RANGE = 10;
constexpr u32 JOYSTICK_DEAD_ZONE = 3300;  // hundredths of a percent
constexpr u32 JOYSTICK_SATURATION = 9950; // hundredths of a percent

struct InputDevices {
    u16 cursor = 0;
    u16 joystickCount = 0;
    i8 keyX = 0; // -10 left, +10 right, +-7 on a diagonal
    i8 keyY = 0; // +10 up, -10 down, +-7 on a diagonal
    u16 keyButtons = 0;
    i8 axes[platform::JOYSTICK_AXES] = {};
    u16 hats[platform::JOYSTICK_HATS] = {};
    u32 joystickButtons = 0;
    std::unique_ptr<JoystickListEntry[]> joystickList; // joystickCount entries, null when no list is held
    bool inputStarted = false;
    platform::Keyboard* keyboard = nullptr;
    platform::Joystick* joystick = nullptr;

    InputDevices();
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // The keyboard of the main window; false when there is none.
    bool InitKeyboard();
    // Rebuilds the list; true when at least one controller is attached. With
    // none attached the list keeps what it had.
    bool EnumJoysticks();
    u16 GetJoystickCount() const { return joystickCount; }
    // "" for an index outside the list, or when no list is held.
    const char* GetJoystickName(u16 index) const;
    // Opens list entry index (an open controller is closed first) and
    // releases the list. An index outside the list changes nothing; a
    // controller that cannot be opened leaves none open and the list held.
    void OpenJoystick(u16 index);
    void CloseJoystick();
    bool ConfigureAxis(u8 axis);
    void Poll();
    void ResetState();

    i8 GetKeyX() const { return keyX; }
    i8 GetKeyY() const { return keyY; }
    u16 GetKeyButtons() const { return keyButtons; }
    i8 GetAxisX() const { return axes[0]; }
    i8 GetAxisY() const { return axes[1]; }
    i8 GetAxisZ() const { return axes[2]; }
    i8 GetAxisRx() const { return axes[3]; }
    i8 GetAxisRy() const { return axes[4]; }
    i8 GetAxisRz() const { return axes[5]; }
    i8 GetSliderU() const { return axes[6]; }
    i8 GetSliderV() const { return axes[7]; }
    // HAT_CENTRED_VALUE for an index outside the four hats.
    u16 GetHat(u8 index) const { return index < platform::JOYSTICK_HATS ? hats[index] : HAT_CENTRED_VALUE; }
    u16 GetJoystickButtons() const { return static_cast<u16>(joystickButtons); }

  private:
    void PollKeyboard();
    void PollJoystick();
    void FreeList();
};

extern InputDevices inputDevices;
