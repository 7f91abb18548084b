// The demo's battles: the arena map, the meadow's and the cellar's arena
// backdrops, the battle sheets of the four characters for each weapon kind
// and of the monsters, the monster files and their placements, the effect
// images and models, and the battle and victory music.
#pragma once

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "mkdemo/monster_groups.h"
#include "mkdemo/painter.h"

namespace mkdemo {

struct DemoMonster {
    std::string file;
    datakit::MonsterDesc desc;
};
std::vector<DemoMonster> BuildDemoMonsters();

struct DemoPlacement {
    std::string file;
    datakit::PlacementDesc desc;
};
// Every placement of the demo: the meadow's groups, the cellar's warden and
// the groups of the cellar and the plains.
std::vector<DemoPlacement> BuildDemoPlacements();

// "p_005": the cellar's warden between two frost wisps, the battle of the
// cellar's far corner.
datakit::PlacementDesc CellarWardenPlacement();

// The arena's backdrops, each as the 3 x 2 sheet of faces the arena's
// quads cut it into: the meadow's sky, four walls of hills and the grass,
// and the cellar's vault, stone walls and flagstones.
Canvas MeadowArena();
Canvas CellarArena();

// The warden as it stands in the cellar's far corner on the field: its
// battle look, turned to either side.
bool WriteWardenFieldSheet(const std::string& path);

// Writes everything above but the warden's field sheet, which the field's
// art writes. gameDir ends with '/'.
bool WriteBattleWorld(const std::string& gameDir);

// The effect images as plain PNG files, four times their size over a dark
// ground, to judge them. dir ends with '/'.
bool WriteEffectPreviews(const std::string& dir);
// The monsters' looks in four poses, four times their size.
bool WriteMonsterPreviews(const std::string& dir);

} // namespace mkdemo
