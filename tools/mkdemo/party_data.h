// The demo's party: the four characters' files "p_0".."p_3" (stats that grow
// by level, the abilities each learns) and the items a new game hands out,
// with a few more for the shops.
#pragma once

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "types.h"

namespace mkdemo {

// Character i's file is "p_<i>" in the monster folder.
std::vector<datakit::MonsterDesc> BuildPartyCharacters();

struct DemoItem {
    u8 category, id;
    datakit::ItemDesc desc;
};
std::vector<DemoItem> BuildDemoItems();

// Writes the character and item files. gameDir ends with '/'.
bool WritePartyData(const std::string& gameDir);

} // namespace mkdemo
