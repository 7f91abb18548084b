// How a check of the demo's data names what it found: the number the files
// hold, with the name a reader knows it by beside it.
#pragma once

#include <string>

#include "mkdemo/battle_world.h"
#include "types.h"

namespace mkdemo_test {

// "ability 40 (<its name in the ability table>)".
std::string AbilityLabel(u8 id);
// "m_00 (Moss Slime)": the monster's file and its first name.
std::string MonsterLabel(const mkdemo::DemoMonster& monster);

} // namespace mkdemo_test
