#include "mkdemo/party_data.h"

#include <array>
#include <cstdio>
#include <initializer_list>

#include "gamedata/inventory.h"
#include "platform/encoding.h"

namespace mkdemo {

namespace {

// The game's texts are CP932; these are written here in UTF-8.
std::string Text(const char* utf8) {
    return platform::Utf8ToCp932(utf8);
}

// One character's growth: a stat at level L is base + L x growth.
struct Growth {
    u16 base;
    u8 growth;
};

struct CharacterPlan {
    const char* name;
    Growth hp;       // base in a word, growth in a byte
    Growth ap;       // both bytes
    Growth strength; // both bytes
    Growth defence;  // both bytes
    Growth speed;    // base in a word; only the walking pace follows it
    Growth psychic;  // both bytes
    Growth accuracy; // base in a word
    Growth evasion;  // base in a word
    u8 weight;
    u8 fistKeyFrame, fistReach; // bare hands
    u8 bladeReach[4];           // with a sword: near distance, height, length, height of the cut
    std::vector<u8> abilities;  // {ability id, learnt at level}, by level
};

// Two swordsmen (the hardy one and the quick one, who learns the long
// sword's arts), a gunner and the one who fires the beam cannon by psychic
// power. Every technique the game has is learnt by somebody by level 12,
// each affordable when it is learnt, the cheap ones early and the costly
// waves and summons late. The swordsmen learn the bare-handed arts too, the
// hardy one the fists and the quick one the throwing stars and scrolls:
// they need the store's knuckles in place of the sword. The gunner learns
// the shots, the cannoneer the curses and great summons (and the shadow
// shot, which the beam cannon fires as well as a gun). The attacks that stop
// the whole battle cost hundreds of AP and come late; the AP pools grow
// only as fast as the costliest attack of each member needs (the
// cannoneer's calamity, 1450 AP at level 12), and a member out of battle
// gets no AP back but from a tonic or a rest: a member on its strategy
// spends a full pool on two or three of them at most before its AP is gone.
const CharacterPlan CHARACTERS[4] = {
    {.name = "Alden", // the swordsman: hardy and strong
     .hp = {150, 14},
     .ap = {0, 30},
     .strength = {32, 3},
     .defence = {24, 2},
     .speed = {16000, 60},
     .psychic = {10, 1},
     .accuracy = {60, 2},
     .evasion = {30, 1},
     .weight = 48,
     .fistKeyFrame = 2,
     .fistReach = 14,
     .bladeReach = {6, 12, 30, 14},
     .abilities = {8, 1, 1, 2, 0, 3, 9, 4, 4, 5, 3, 6, 2, 7, 17, 8, 11, 9, 6, 10, 13, 11, 14, 12}},
    {.name = "Sera", // the quick blade: light and hard to hit
     .hp = {160, 12},
     .ap = {0, 46},
     .strength = {26, 3},
     .defence = {24, 2},
     .speed = {20000, 80},
     .psychic = {14, 2},
     .accuracy = {64, 2},
     .evasion = {44, 2},
     .weight = 40,
     .fistKeyFrame = 2,
     .fistReach = 14,
     .bladeReach = {6, 12, 36, 16},
     .abilities = {18, 1, 25, 2, 20, 3, 10, 4, 26, 5, 32, 6, 28, 7, 5, 8, 31, 9, 16, 11, 34, 12}},
    {.name = "Rowan", // the gunner: a sure aim, AP for the costly shots
     .hp = {130, 12},
     .ap = {40, 10},
     .strength = {22, 2},
     .defence = {24, 2},
     .speed = {15000, 50},
     .psychic = {8, 1},
     .accuracy = {80, 3},
     .evasion = {28, 1},
     .weight = 52,
     .fistKeyFrame = 2,
     .fistReach = 12,
     .bladeReach = {6, 12, 26, 12},
     .abilities = {27, 1, 21, 2, 7, 4, 30, 6, 12, 8, 15, 10}},
    {.name = "Mira", // the cannoneer: frail, the strongest mind
     .hp = {140, 10},
     .ap = {4, 121},
     .strength = {16, 2},
     .defence = {16, 1},
     .speed = {14000, 50},
     .psychic = {30, 4},
     .accuracy = {70, 2},
     .evasion = {32, 1},
     .weight = 38,
     .fistKeyFrame = 2,
     .fistReach = 12,
     .bladeReach = {6, 12, 24, 12},
     .abilities = {27, 1, 19, 2, 29, 3, 30, 4, 23, 5, 33, 6, 24, 7, 22, 12}},
};

datakit::MonsterDesc CharacterFile(const CharacterPlan& c) {
    datakit::TableDesc t;
    t.bytes = {
        c.hp.growth,
        static_cast<u8>(c.ap.base),
        c.ap.growth,
        static_cast<u8>(c.strength.base),
        c.strength.growth,
        static_cast<u8>(c.defence.base),
        c.defence.growth,
        c.speed.growth,
        static_cast<u8>(c.psychic.base),
        c.psychic.growth,
        c.accuracy.growth,
        c.evasion.growth,
        c.weight,
        c.fistKeyFrame,
        c.fistReach,
        c.bladeReach[0],
        c.bladeReach[1],
        c.bladeReach[2],
        c.bladeReach[3],
    };
    t.words = {c.hp.base, c.speed.base, c.accuracy.base, c.evasion.base};
    t.byteLists = {c.abilities};
    datakit::MonsterDesc m;
    m.names = {Text(c.name)};
    m.tables = {t};
    return m;
}

// Who may equip an item: bit 7 the first character, down to bit 4 the fourth.
constexpr u8 FOR_ALL = 0xF0;
constexpr u8 FOR_SWORDSMEN = 0x80 | 0x40;
constexpr u8 FOR_GUNNER = 0x20;
constexpr u8 FOR_CANNONEER = 0x10;

// Weapon kinds in the low two bits of byte 12.
constexpr u8 KIND_FIST = 0;
constexpr u8 KIND_SWORD = 1;
constexpr u8 KIND_GUN = 2;
constexpr u8 KIND_BEAM = 3;

// Elements by index: 0 fire, 2 thunder, 5 light, 8 a plain blow.
constexpr u32 FIRE = 0, THUNDER = 2, LIGHT = 5, BLOW = 8;

DemoItem Item(u8 category, u8 id, const char* name, const char* sortKey, const char* description,
              std::vector<u8> bytes, std::vector<u16> words, u32 buy) {
    DemoItem item;
    item.category = category;
    item.id = id;
    item.desc.name = Text(name);
    item.desc.sortKey = Text(sortKey);
    item.desc.description = Text(description);
    item.desc.category = category;
    item.desc.bytes = std::move(bytes);
    item.desc.words = std::move(words);
    item.desc.dwords = {buy, buy / 2};
    return item;
}

// Bytes 0..8 of a weapon, armour or accessory: one percentage per element.
std::vector<u8> Elements(std::initializer_list<std::pair<u32, u8>> set, size_t total) {
    std::vector<u8> b(total, 0);
    for (const auto& [element, percent] : set)
        b[element] = percent;
    return b;
}

// Element share, strength multiplier and psychic share in percent, weight,
// kind and wielders, ammunition; the bonuses to strength and accuracy. The
// party's weapons fire without ammunition: a new game starts with the
// ammunition gauges empty and the demo has no supply station.
DemoItem Weapon(u8 id, const char* name, const char* sortKey, const char* description,
                std::initializer_list<std::pair<u32, u8>> elements, u8 strengthPercent, u8 psychicPercent,
                u8 weight, u8 kind, u8 wielders, u16 strength, u16 accuracy, u32 buy) {
    std::vector<u8> b = Elements(elements, 14);
    b[9] = strengthPercent;
    b[10] = psychicPercent;
    b[11] = weight;
    b[12] = static_cast<u8>(kind | wielders);
    b[13] = 0;
    return Item(ITEM_WEAPON, id, name, sortKey, description, b, {strength, accuracy}, buy);
}

DemoItem Armour(u8 id, const char* name, const char* sortKey, const char* description,
                std::initializer_list<std::pair<u32, u8>> resistances, u8 weight, u16 defence, u32 buy) {
    std::vector<u8> b = Elements(resistances, 12);
    b[10] = weight;
    b[11] = FOR_ALL;
    return Item(ITEM_SHIELD, id, name, sortKey, description, b, {defence}, buy);
}

// Bonuses in percent: strength, defence, speed, psychic power, accuracy,
// evasion; then the effect bits (1 EN, 2 HP, 0x10 AP regeneration).
DemoItem Accessory(u8 id, const char* name, const char* sortKey, const char* description,
                   std::initializer_list<std::pair<u32, u8>> resistances, std::array<u8, 6> bonuses,
                   u8 effects, u32 buy) {
    std::vector<u8> b = Elements(resistances, 17);
    for (u32 k = 0; k < 6; ++k)
        b[9 + k] = bonuses[k];
    b[15] = effects;
    b[16] = FOR_ALL;
    return Item(ITEM_ACCESSORY, id, name, sortKey, description, b, {}, buy);
}

DemoItem Usable(u8 id, const char* name, const char* sortKey, const char* description, u8 effects, u8 percent,
                u32 buy) {
    return Item(ITEM_USABLE, id, name, sortKey, description, {effects, percent}, {}, buy);
}

} // namespace

std::vector<datakit::MonsterDesc> BuildPartyCharacters() {
    std::vector<datakit::MonsterDesc> party;
    for (const CharacterPlan& c : CHARACTERS)
        party.push_back(CharacterFile(c));
    return party;
}

std::vector<DemoItem> BuildDemoItems() {
    return {
        // What a new game equips: the swordsmen's sword, the gunner's gun,
        // the beam cannon, and everyone's clothes.
        Weapon(0, "Iron Sword", "iron sword", "A one-handed blade of forged iron.", {{BLOW, 100}}, 100, 0, 6,
               KIND_SWORD, FOR_SWORDSMEN, 8, 4, 120),
        Weapon(1, "Handgun", "handgun", "A small gun, easy to handle.", {{BLOW, 100}}, 100, 0, 5, KIND_GUN,
               FOR_GUNNER, 6, 12, 150),
        Weapon(2, "Beam Cannon", "beam cannon", "Turns the mind's power into a bolt of light.",
               {{LIGHT, 70}, {THUNDER, 30}}, 80, 60, 9, KIND_BEAM, FOR_CANNONEER, 4, 6, 200),
        Weapon(3, "Steel Longsword", "steel longsword", "Keen, and a little heavy.", {{BLOW, 100}}, 110, 0, 8,
               KIND_SWORD, FOR_SWORDSMEN, 20, 6, 480),
        // Within a new game's purse: lighter and surer than the iron sword,
        // and weaker.
        Weapon(4, "Hunting Knife", "hunting knife", "Light and quick, if not very sharp.", {{BLOW, 100}}, 90,
               0, 3, KIND_SWORD, FOR_SWORDSMEN, 5, 10, 24),
        // The swordsmen's bare-handed arts need their hands free of the
        // sword: iron knuckles strike as fists do.
        Weapon(5, "Iron Knuckles", "iron knuckles",
               "Iron bands for the fists; frees the hands for the fist arts.", {{BLOW, 100}}, 100, 0, 2,
               KIND_FIST, FOR_SWORDSMEN, 6, 8, 60),
        Armour(0, "Travelling Clothes", "travelling clothes", "Clothes of stout cloth.", {{BLOW, 5}}, 3, 6,
               60),
        Armour(1, "Leather Armour", "leather armour", "Tanned leather; it keeps a little fire off.",
               {{BLOW, 15}, {FIRE, 5}}, 7, 16, 320),
        Accessory(0, "Gale Charm", "gale charm", "Quickens the step and the dodge.", {}, {0, 0, 15, 0, 0, 10},
                  0, 250),
        Accessory(1, "Mending Ring", "mending ring", "Heals its wearer little by little in battle.", {},
                  {0, 0, 0, 0, 0, 0}, 0x02, 600),
        // A new game gives four each of items 0 and 8.
        Usable(SALVE, "Salve", "salve", "Restores three tenths of HP.", ITEM_HEAL_HP, 30, 8),
        Usable(STRONG_SALVE, "Strong Salve", "strong salve", "Restores seven tenths of HP.", ITEM_HEAL_HP, 70,
               40),
        Usable(TONIC, "Tonic", "tonic", "Restores four tenths of AP.", ITEM_HEAL_AP, 40, 30),
        Usable(CLEAR_WATER, "Clear Water", "clear water", "Cures poison and paralysis.",
               ITEM_CURE_POISON | ITEM_CURE_PARALYSIS, 0, 12),
    };
}

bool WritePartyData(const std::string& gameDir) {
    bool ok = true;
    std::vector<datakit::MonsterDesc> party = BuildPartyCharacters();
    for (size_t i = 0; i < party.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p_%u", static_cast<unsigned>(i));
        ok = datakit::WriteMonsterInto(gameDir, name, party[i]) && ok;
    }
    for (const DemoItem& item : BuildDemoItems())
        ok = datakit::WriteItemInto(gameDir, item.category, item.id, item.desc) && ok;
    return ok;
}

} // namespace mkdemo
