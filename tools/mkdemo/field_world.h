// The demo's world: the town where a new game begins, the meadow with its
// encounters, the cellar under the hills and the shrine, with their people,
// their event scripts and their music.
#pragma once

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"

namespace mkdemo {

struct DemoMap {
    std::string name;
    datakit::MapDesc map;
    // Scripts in the order of the map's event-file list.
    std::vector<datakit::ScriptDesc> scripts;
    // Cells (x, z) the player is put on: start places and arrivals.
    std::vector<std::pair<u8, u8>> entrances;
};

std::vector<DemoMap> BuildDemoWorld();
// Whether every entrance of the map reaches every cell with a touch entry
// and every person standing on the floor (walking from floor cell to floor
// cell).
bool EntrancesReachEverything(const DemoMap& map, std::string* problem);

// Writes the maps, scripts and the maps' music. gameDir ends with '/'.
bool WriteFieldWorld(const std::string& gameDir);
std::vector<u8> ComposeMapMidi(u32 tune);

} // namespace mkdemo
