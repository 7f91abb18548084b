// The game's pad: the keyboard and the game controller merged into one
// direction (x and z from -10 to 10) and sixteen buttons, with what went down
// anew in this tick. Scenes read only this (or the copy of the held state in
// gameGlobals), never the keys or joystick buttons themselves.
#pragma once

#include "base/controller_config.h"
#include "base/game_globals.h"
#include "input/input_devices.h"
#include "input/pad_buttons.h"
#include "types.h"

struct MapRecord;

struct Controller {
    u8 joystickEnabled = 1;
    i8 lastX = 0, lastZ = 0;       // the component when it was last pressed, 0 released
    i8 pressedX = 0, pressedZ = 0; // the component pressed anew in this tick
    u16 heldButtons = 0;
    u16 pressedButtons = 0;
    ControllerConfig config;
    u16 cameraAngle = 0;     // degrees, rotating field camera
    PadVector viewDirection; // horizontal view of the field camera, length 100
    const MapRecord* mapRecord = nullptr;
    const InputDevices* devices = nullptr;

    Controller();

    void SetInputDevices(const InputDevices* inputs) { devices = inputs; }
    void SetMapRecord(const MapRecord* map) { mapRecord = map; }
    void SetJoystickEnabled(u8 enabled) { joystickEnabled = enabled; }
    void SetDefaultMapping();
    // axisBytes: axisForX, axisForZ, hatIndex; buttonMap: 16 words. Nothing
    // when either pointer is null. The values are kept as given (the system
    // file stores them back unchanged); they are checked where they are used.
    void GetConfig(u8* axisBytes, u16* buttonMap) const;
    void SetConfig(const u8* axisBytes, const u16* buttonMap);
    void GetConfig(ControllerConfig* out) const;
    void SetConfig(const ControllerConfig* in);

    // Once per tick, before the scene: the merged direction and buttons.
    void Update(PadVector* direction, u16* buttons);
    // (pressedX, 0, pressedZ) and pressedButtons; either pointer may be null.
    void GetPressed(PadVector* direction, u16* buttons) const;
    void ClearPressed() { pressedButtons = 0; }

    // The axis of the open controller, 0 for a number outside 0 to 7.
    i16 ReadJoystickAxis(u8 axis) const;
    // The hat as a direction; a centred hat, or a number outside 0 to 3,
    // gives (0, 0, 0).
    PadVector ReadHatVector(u8 hat) const;

    // On a rotating-camera map, the camera angle that looks along p; 90 on
    // every other map.
    void SetCameraAngle(PadVector p);
    void SetCameraAngle(const PadVector* p);
    // The step of the controlled character for pad direction d, relative to
    // the field camera (step: x, y, z). Turns the rotating camera by the
    // turn buttons. Without a map, no step.
    void GetFieldMove(f32* step, f32 playerX, f32 playerZ, PadVector direction, u16 heldButtons);
    void GetViewDirection(PadVector* out) const {
        if (out) *out = viewDirection;
    }
};

extern Controller controller;

// The pressed direction and buttons for menus, with the direction repeated
// while held: in the tick of the press, 11 ticks later, then every 4 ticks.
// Buttons never repeat. Keeps its counters in gameGlobals.menuRepeatCounters.
void ReadDirectionRepeat(PadVector* direction, u16* buttons);
