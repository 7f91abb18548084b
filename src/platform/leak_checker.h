// Under the leak checker, the libraries the platform layer's own libraries
// load (the GL driver, the sound back end, the joystick support) stay loaded
// to the end of the process. What such a library keeps for the process's
// lifetime is then named by its library in the report, where the
// suppressions (tests/lsan.supp) match it, instead of standing at the
// addresses of a library unloaded when its subsystem closed. Without the
// sanitizer this does nothing.
#pragma once

namespace platform {

void KeepLibrariesLoadedForTheLeakChecker();

} // namespace platform
