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

// The usable items' numbers, for the scripts, the drops and the store.
constexpr u8 SALVE = 0, STRONG_SALVE = 1, TONIC = 2, CLEAR_WATER = 8;

struct DemoItem {
    u8 category, id;
    datakit::ItemDesc desc;
};
std::vector<DemoItem> BuildDemoItems();

// Writes the character and item files. gameDir ends with '/'.
bool WritePartyData(const std::string& gameDir);

} // namespace mkdemo
