#include "input/controller_select.h"

#include "base/string_util.h"
#include "input/input_devices.h"

u16 FindControllerByName(const char* name) {
    if (!name || !name[0]) return 0;
    for (u16 i = 0; i < inputDevices.GetJoystickCount(); ++i)
        if (StringUtil::Equals(inputDevices.GetJoystickName(i), name)) return static_cast<u16>(i + 1);
    return 0;
}

u16 SelectControllerByName(const char* name) {
    inputDevices.CloseJoystick();
    u16 found = FindControllerByName(name);
    if (!found) return 0;
    inputDevices.OpenJoystick(static_cast<u16>(found - 1));
    // Reported only when it really opened, so a saved assignment is never
    // applied to a controller that is not there.
    return inputDevices.joystick ? found : 0;
}
