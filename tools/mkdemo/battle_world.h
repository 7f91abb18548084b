// The demo's battles: the arena map, the meadow's arena backdrop, the
// battle sheets of the four characters for each weapon kind and of the
// meadow's monsters, the monster files and their placements, the effect
// images and models, and the battle and victory music.
#pragma once

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"

namespace mkdemo {

struct DemoMonster {
    std::string file;
    datakit::MonsterDesc desc;
};
std::vector<DemoMonster> BuildDemoMonsters();

// Writes everything above. gameDir ends with '/'.
bool WriteBattleWorld(const std::string& gameDir);

} // namespace mkdemo
