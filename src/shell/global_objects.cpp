// The game's global objects, defined in one place so that they are
// constructed in this order before the entry runs and destroyed in the
// reverse order after it returns.
#include "shell/control_router.h"
#include "shell/instance_guard.h"

ControlRouter controlRouter;
InstanceGuard instanceGuard;
