// The shell's own global objects. Every subsystem defines its own beside its
// class, all in the order global_order gives.
#include "base/instance_guard.h"
#include "base/shell_globals.h"
#include "shell/control_router.h"

[[gnu::init_priority(global_order::CONTROL_ROUTER)]] ControlRouter controlRouter;
[[gnu::init_priority(global_order::INSTANCE_GUARD)]] InstanceGuard instanceGuard;
