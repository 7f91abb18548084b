// The event commands the field registers with the interpreter at start-up.
#pragma once

#include "field/event_interpreter.h"

// Stores the handler of every command id that has one (ids 1 and 2 are
// run by the interpreter itself; 14 has no command).
void RegisterEventCommands(EventInterpreter* interpreter);
