// The demo's battles: the arena map, the meadow's arena backdrop, the
// battle sheets of the four characters for each weapon kind and of the
// meadow's monsters, the monster files and their placements, the effect
// images and models, and the battle and victory music.
#pragma once

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "mkdemo/painter.h"

namespace mkdemo {

struct DemoMonster {
    std::string file;
    datakit::MonsterDesc desc;
};
std::vector<DemoMonster> BuildDemoMonsters();

// "p_005": the cellar's warden between two frost wisps, the battle of the
// cellar's far corner.
datakit::PlacementDesc CellarWardenPlacement();

// The arena's backdrop: sky, four walls of hills and the grass, as the
// 3 x 2 sheet of faces the arena's quads cut it into.
Canvas MeadowArena();

// Writes everything above. gameDir ends with '/'.
bool WriteBattleWorld(const std::string& gameDir);

// The effect images as plain PNG files, four times their size over a dark
// ground, to judge them. dir ends with '/'.
bool WriteEffectPreviews(const std::string& dir);

} // namespace mkdemo
