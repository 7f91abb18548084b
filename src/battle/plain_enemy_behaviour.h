// What an idle enemy does next in the battle frame. This is the plain
// behaviour the battle runs on until the behaviour types are there: every
// enemy goes for the nearest standing member with its basic attack, with a
// short breath between blows.
#pragma once

#include "types.h"

void RunEnemyBehaviour(u8 enemy);
