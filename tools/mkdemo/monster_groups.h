// The demo's groups of monsters by name: the numbers of their placement
// files, which the maps' encounter lists and the story's battles name and
// battle_world.cpp fills.
#pragma once

#include <string>

#include "types.h"

namespace mkdemo {

// The demo's groups of monsters, each the placement file "p_<number>"
// (GroupFile) that the maps' encounter lists and the story's battles name.
// The town's and the meadow's:
constexpr u8 GROUP_TWO_SLIMES = 0, GROUP_SLIME_AND_BAT = 1, GROUP_BEETLE_AND_BATS = 2, GROUP_GREY_WOLF = 3,
             GROUP_TWIN_SLIME = 4;
// The cellar's warden between two frost wisps, in its far corner:
constexpr u8 GROUP_CELLAR_WARDEN = 5;
// The cellar's floor:
constexpr u8 GROUP_CRAB_AND_IMPS = 6, GROUP_CRAB_AND_GHOST = 7, GROUP_GHOST_AND_IMPS = 8;
// The open plain's:
constexpr u8 GROUP_GUNNER_AND_HAWKS = 9, GROUP_RAM_AND_HAWK = 10, GROUP_BRAWLER_AND_GUNNER = 11;
// The far plain's:
constexpr u8 GROUP_SENTINEL_AND_SERAPH = 12, GROUP_DRAKE_AND_KNIGHT = 13, GROUP_KNIGHT_AND_SERAPHS = 14,
             GROUP_DRAKE_AND_SERAPH = 15;
// "p_000" for group 0.
std::string GroupFile(u8 group);

} // namespace mkdemo
