// The battles the demo's encounter zones send, read from the demo's world
// as mkdemo builds it.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace mkdemo_test {

// A group as a zone of a map sends it: its placement, the backdrop and
// the monsters' level range of the cells that name the zone.
struct Encounter {
    std::string map, group, background;
    u8 minLevel = 255, maxLevel = 0;
};

// Each group once, or (asDrawn) every entry of each zone's list in its
// order, a group as often as the zone names it.
std::vector<Encounter> DemoEncounters(bool asDrawn = false);

} // namespace mkdemo_test
