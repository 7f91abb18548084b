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

// The items' numbers within their category (a file is named by both:
// w_00, a_01, p_00, i_08), for the scripts, the drops and the store.
// Weapons (ITEM_WEAPON):
constexpr u8 IRON_SWORD = 0, HANDGUN = 1, BEAM_CANNON = 2, STEEL_LONGSWORD = 3, HUNTING_KNIFE = 4,
             IRON_KNUCKLES = 5;
// Armour (ITEM_SHIELD):
constexpr u8 TRAVELLING_CLOTHES = 0, LEATHER_ARMOUR = 1;
// Accessories (ITEM_ACCESSORY):
constexpr u8 GALE_CHARM = 0, MENDING_RING = 1;
// Usable items (ITEM_USABLE):
constexpr u8 SALVE = 0, STRONG_SALVE = 1, TONIC = 2, CLEAR_WATER = 8;

struct DemoItem {
    u8 category, id;
    datakit::ItemDesc desc;
};
std::vector<DemoItem> BuildDemoItems();

// Writes the character and item files. gameDir ends with '/'.
bool WritePartyData(const std::string& gameDir);

} // namespace mkdemo
