// Puts the action routines and the ability costs into the battle's
// dispatch table.
#pragma once

void InstallActionRoutines();
