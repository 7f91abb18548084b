// The shell's own global objects. Every subsystem defines its own beside its
// class, all in the order global_order gives.
#include "shell/control_router.h"
#include "shell/instance_guard.h"
#include "shell/shell_globals.h"

[[gnu::init_priority(global_order::CONTROL_ROUTER)]] ControlRouter controlRouter;
[[gnu::init_priority(global_order::INSTANCE_GUARD)]] InstanceGuard instanceGuard;
