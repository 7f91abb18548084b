#include "mkdemo/party_data.h"

#include <cstdio>
#include <utility>

#include "gamedata/ability_ids.h"
#include "gamedata/inventory.h"
#include "mkdemo/balance.h"
#include "platform/encoding.h"

namespace mkdemo {

namespace {

// The game's texts are CP932; these are written here in UTF-8.
std::string Text(const char* utf8) {
    return platform::Utf8ToCp932(utf8);
}

// One character's growth: a stat at level L is base + L x growth.
struct Growth {
    u16 base = 0;
    u8 growth = 0;
};

// Where a sword's cut reaches: from how near in front, at what height, how
// long and how high the cut is.
struct BladeReach {
    u8 near = 0, height = 0, length = 0, cutHeight = 0;
};

// An ability a character learns, and at which level.
struct Learnt {
    u8 id = 0, level = 0;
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
    u8 weight = 0;
    u8 fistKeyFrame = 0, fistReach = 0; // bare hands
    BladeReach bladeReach;              // with a sword
    std::vector<Learnt> abilities;      // by level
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
     .hp = {.base = 150, .growth = 14},
     .ap = {.base = 0, .growth = 30},
     .strength = {.base = 32, .growth = 3},
     .defence = {.base = 24, .growth = 2},
     .speed = {.base = 16000, .growth = 60},
     .psychic = {.base = 10, .growth = 1},
     .accuracy = {.base = 60, .growth = 2},
     .evasion = {.base = 30, .growth = 1},
     .weight = 48,
     .fistKeyFrame = 2,
     .fistReach = 14,
     .bladeReach = {.near = 6, .height = 12, .length = 30, .cutHeight = 14},
     .abilities = {{.id = ABILITY_FALLING_SLASH, .level = 1},
                   {.id = ABILITY_FULL_SWING, .level = 2},
                   {.id = ABILITY_KI_FIST, .level = 3},
                   {.id = ABILITY_SPIN_SLASH, .level = 4},
                   {.id = ABILITY_WAVE_SLASH, .level = 5},
                   {.id = ABILITY_FLURRY_FIST, .level = 6},
                   {.id = ABILITY_CHARGING_CUT, .level = 7},
                   {.id = ABILITY_PEERLESS_FIST, .level = 8},
                   {.id = ABILITY_BLAST_BLADE, .level = 9},
                   {.id = ABILITY_WAVE_CHAIN_SLASH, .level = 10},
                   {.id = ABILITY_RIFT_BLADE, .level = 11},
                   {.id = ABILITY_DEMON_CLEAVER, .level = 12}}},
    {.name = "Sera", // the quick blade: light and hard to hit
     .hp = {.base = 160, .growth = 12},
     .ap = {.base = 0, .growth = 46},
     .strength = {.base = 26, .growth = 3},
     .defence = {.base = 24, .growth = 2},
     .speed = {.base = 20000, .growth = 80},
     .psychic = {.base = 14, .growth = 2},
     .accuracy = {.base = 64, .growth = 2},
     .evasion = {.base = 44, .growth = 2},
     .weight = 40,
     .fistKeyFrame = 2,
     .fistReach = 14,
     .bladeReach = {.near = 6, .height = 12, .length = 36, .cutHeight = 16},
     .abilities = {{.id = ABILITY_PEERLESS_GLAIVE, .level = 1},
                   {.id = ABILITY_LEGENDARY_SHURIKEN, .level = 2},
                   {.id = ABILITY_GLAIVE_DANCE, .level = 3},
                   {.id = ABILITY_FRENZY_SLASH, .level = 4},
                   {.id = ABILITY_RISKY_SCROLL, .level = 5},
                   {.id = ABILITY_LIGHT_KUNAI, .level = 6},
                   {.id = ABILITY_CLONE_SWORD, .level = 7},
                   {.id = ABILITY_DEATH_BLADE, .level = 8},
                   {.id = ABILITY_SHURIKEN_BARRAGE, .level = 9},
                   {.id = ABILITY_RADIANT_SLASH, .level = 11},
                   {.id = ABILITY_ODD_SHURIKEN, .level = 12}}},
    {.name = "Rowan", // the gunner: a sure aim, AP for the costly shots
     .hp = {.base = 130, .growth = 12},
     .ap = {.base = 40, .growth = 10},
     .strength = {.base = 22, .growth = 2},
     .defence = {.base = 24, .growth = 2},
     .speed = {.base = 15000, .growth = 50},
     .psychic = {.base = 8, .growth = 1},
     .accuracy = {.base = 80, .growth = 3},
     .evasion = {.base = 28, .growth = 1},
     .weight = 52,
     .fistKeyFrame = 2,
     .fistReach = 12,
     .bladeReach = {.near = 6, .height = 12, .length = 26, .cutHeight = 12},
     .abilities = {{.id = ABILITY_TELEPORT, .level = 1},
                   {.id = ABILITY_PEERLESS_BULLET, .level = 2},
                   {.id = ABILITY_BURST_SHOT, .level = 4},
                   {.id = ABILITY_SHADOW_SNIPE, .level = 6},
                   {.id = ABILITY_WHITE_SHOT, .level = 8},
                   {.id = ABILITY_HOLY_SHOT, .level = 10}}},
    {.name = "Mira", // the cannoneer: frail, the strongest mind
     .hp = {.base = 140, .growth = 10},
     .ap = {.base = 4, .growth = 121},
     .strength = {.base = 16, .growth = 2},
     .defence = {.base = 16, .growth = 1},
     .speed = {.base = 14000, .growth = 50},
     .psychic = {.base = 30, .growth = 4},
     .accuracy = {.base = 70, .growth = 2},
     .evasion = {.base = 32, .growth = 1},
     .weight = 38,
     .fistKeyFrame = 2,
     .fistReach = 12,
     .bladeReach = {.near = 6, .height = 12, .length = 24, .cutHeight = 12},
     .abilities = {{.id = ABILITY_TELEPORT, .level = 1},
                   {.id = ABILITY_CURSE, .level = 2},
                   {.id = ABILITY_DETONATION, .level = 3},
                   {.id = ABILITY_SHADOW_SNIPE, .level = 4},
                   {.id = ABILITY_TARGO_ATTACK, .level = 5},
                   {.id = ABILITY_GREAT_SCROLL, .level = 6},
                   {.id = ABILITY_MUSKET_SQUAD, .level = 7},
                   {.id = ABILITY_CALAMITY, .level = 12}}},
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
        c.bladeReach.near,
        c.bladeReach.height,
        c.bladeReach.length,
        c.bladeReach.cutHeight,
    };
    t.words = {c.hp.base, c.speed.base, c.accuracy.base, c.evasion.base};
    std::vector<u8> abilities;
    for (const Learnt& a : c.abilities)
        abilities.insert(abilities.end(), {a.id, a.level});
    t.byteLists = {abilities};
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

// An accessory's effect bits: 0x01 regenerates EN, 0x02 HP, 0x10 AP.
constexpr u8 REGENERATES_HP = 0x02;

// Element shares in percent, by element.
using ElementShares = std::vector<std::pair<u32, u8>>;

// Every row below opens with what every item has: its number within its
// category, its name, the key the bag sorts it by and the line the menus
// describe it with; and closes with its price (a store buys it back for
// less: RESALE_DIVISOR).
template <class Row>
DemoItem Item(u8 category, const Row& row, std::vector<u8> bytes, std::vector<u16> words) {
    DemoItem item;
    item.category = category;
    item.id = row.id;
    item.desc.name = Text(row.name);
    item.desc.sortKey = Text(row.sortKey);
    item.desc.description = Text(row.description);
    item.desc.category = category;
    item.desc.bytes = std::move(bytes);
    item.desc.words = std::move(words);
    item.desc.dwords = {row.price, row.price / RESALE_DIVISOR};
    return item;
}

// Bytes 0..8 of a weapon, armour or accessory: one percentage per element.
std::vector<u8> Elements(const ElementShares& set, size_t total) {
    std::vector<u8> b(total, 0);
    for (const auto& [element, percent] : set)
        b[element] = percent;
    return b;
}

// A weapon: the elements its blow is made of, the shares of its wielder's
// strength and psychic power it strikes with, its weight, kind and who may
// wield it, and what it adds to the wielder's strength and accuracy. The
// party's weapons fire without ammunition: a new game starts with the
// ammunition gauges empty and the demo has no supply station.
struct WeaponRow {
    u8 id = 0;
    const char* name = "";
    const char* sortKey = "";
    const char* description = "";
    ElementShares elements = {{BLOW, 100}};
    u8 strengthPercent = 100, psychicPercent = 0;
    u8 weight = 0;
    u8 kind = KIND_FIST;
    u8 wielders = FOR_ALL;
    u16 strength = 0, accuracy = 0;
    u32 price = 0;
};

DemoItem Weapon(const WeaponRow& w) {
    std::vector<u8> b = Elements(w.elements, 14);
    b[9] = w.strengthPercent;
    b[10] = w.psychicPercent;
    b[11] = w.weight;
    b[12] = static_cast<u8>(w.kind | w.wielders);
    b[13] = 0; // no ammunition
    return Item(ITEM_WEAPON, w, b, {w.strength, w.accuracy});
}

// Armour, worn by anyone: the share of each element it keeps off, its
// weight and the defence it adds.
struct ArmourRow {
    u8 id = 0;
    const char* name = "";
    const char* sortKey = "";
    const char* description = "";
    ElementShares resistances;
    u8 weight = 0;
    u16 defence = 0;
    u32 price = 0;
};

DemoItem Armour(const ArmourRow& a) {
    std::vector<u8> b = Elements(a.resistances, 12);
    b[10] = a.weight;
    b[11] = FOR_ALL;
    return Item(ITEM_SHIELD, a, b, {a.defence});
}

// An accessory, worn by anyone: the share of each element it keeps off, its
// bonuses in percent to its wearer's stats, and its effect bits.
struct AccessoryRow {
    u8 id = 0;
    const char* name = "";
    const char* sortKey = "";
    const char* description = "";
    ElementShares resistances;
    u8 strengthBonus = 0, defenceBonus = 0, speedBonus = 0, psychicBonus = 0, accuracyBonus = 0,
       evasionBonus = 0;
    u8 effects = 0;
    u32 price = 0;
};

DemoItem Accessory(const AccessoryRow& a) {
    std::vector<u8> b = Elements(a.resistances, 17);
    const u8 bonuses[6] = {a.strengthBonus, a.defenceBonus,  a.speedBonus,
                           a.psychicBonus,  a.accuracyBonus, a.evasionBonus};
    for (u32 k = 0; k < 6; ++k)
        b[9 + k] = bonuses[k];
    b[15] = a.effects;
    b[16] = FOR_ALL;
    return Item(ITEM_ACCESSORY, a, b, {});
}

// A usable item: its effect bits (ITEM_HEAL_HP ...) and how much it
// restores, in percent of the gauge.
struct UsableRow {
    u8 id = 0;
    const char* name = "";
    const char* sortKey = "";
    const char* description = "";
    u8 effects = 0;
    u8 percent = 0;
    u32 price = 0;
};

DemoItem Usable(const UsableRow& u) {
    return Item(ITEM_USABLE, u, {u.effects, u.percent}, {});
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
        Weapon({.id = IRON_SWORD,
                .name = "Iron Sword",
                .sortKey = "iron sword",
                .description = "A one-handed blade of forged iron.",
                .weight = 6,
                .kind = KIND_SWORD,
                .wielders = FOR_SWORDSMEN,
                .strength = 8,
                .accuracy = 4,
                .price = 120}),
        Weapon({.id = HANDGUN,
                .name = "Handgun",
                .sortKey = "handgun",
                .description = "A small gun, easy to handle.",
                .weight = 5,
                .kind = KIND_GUN,
                .wielders = FOR_GUNNER,
                .strength = 6,
                .accuracy = 12,
                .price = 150}),
        Weapon({.id = BEAM_CANNON,
                .name = "Beam Cannon",
                .sortKey = "beam cannon",
                .description = "Turns the mind's power into a bolt of light.",
                .elements = {{LIGHT, 70}, {THUNDER, 30}},
                .strengthPercent = 80,
                .psychicPercent = 60,
                .weight = 9,
                .kind = KIND_BEAM,
                .wielders = FOR_CANNONEER,
                .strength = 4,
                .accuracy = 6,
                .price = 200}),
        Weapon({.id = STEEL_LONGSWORD,
                .name = "Steel Longsword",
                .sortKey = "steel longsword",
                .description = "Keen, and a little heavy.",
                .strengthPercent = 110,
                .weight = 8,
                .kind = KIND_SWORD,
                .wielders = FOR_SWORDSMEN,
                .strength = 20,
                .accuracy = 6,
                .price = 480}),
        // Within a new game's purse: lighter and surer than the iron sword,
        // and weaker.
        Weapon({.id = HUNTING_KNIFE,
                .name = "Hunting Knife",
                .sortKey = "hunting knife",
                .description = "Light and quick, if not very sharp.",
                .strengthPercent = 90,
                .weight = 3,
                .kind = KIND_SWORD,
                .wielders = FOR_SWORDSMEN,
                .strength = 5,
                .accuracy = 10,
                .price = 24}),
        // The swordsmen's bare-handed arts need their hands free of the
        // sword: iron knuckles strike as fists do.
        Weapon({.id = IRON_KNUCKLES,
                .name = "Iron Knuckles",
                .sortKey = "iron knuckles",
                .description = "Iron bands for the fists; frees the hands for the fist arts.",
                .weight = 2,
                .kind = KIND_FIST,
                .wielders = FOR_SWORDSMEN,
                .strength = 6,
                .accuracy = 8,
                .price = 60}),
        Armour({.id = TRAVELLING_CLOTHES,
                .name = "Travelling Clothes",
                .sortKey = "travelling clothes",
                .description = "Clothes of stout cloth.",
                .resistances = {{BLOW, 5}},
                .weight = 3,
                .defence = 6,
                .price = 60}),
        Armour({.id = LEATHER_ARMOUR,
                .name = "Leather Armour",
                .sortKey = "leather armour",
                .description = "Tanned leather; it keeps a little fire off.",
                .resistances = {{BLOW, 15}, {FIRE, 5}},
                .weight = 7,
                .defence = 16,
                .price = 320}),
        Accessory({.id = GALE_CHARM,
                   .name = "Gale Charm",
                   .sortKey = "gale charm",
                   .description = "Quickens the step and the dodge.",
                   .speedBonus = 15,
                   .evasionBonus = 10,
                   .price = 250}),
        Accessory({.id = MENDING_RING,
                   .name = "Mending Ring",
                   .sortKey = "mending ring",
                   .description = "Heals its wearer little by little in battle.",
                   .effects = REGENERATES_HP,
                   .price = 600}),
        // A new game gives four each of items 0 and 8.
        Usable({.id = SALVE,
                .name = "Salve",
                .sortKey = "salve",
                .description = "Restores three tenths of HP.",
                .effects = ITEM_HEAL_HP,
                .percent = 30,
                .price = 8}),
        Usable({.id = STRONG_SALVE,
                .name = "Strong Salve",
                .sortKey = "strong salve",
                .description = "Restores seven tenths of HP.",
                .effects = ITEM_HEAL_HP,
                .percent = 70,
                .price = 40}),
        Usable({.id = TONIC,
                .name = "Tonic",
                .sortKey = "tonic",
                .description = "Restores four tenths of AP.",
                .effects = ITEM_HEAL_AP,
                .percent = 40,
                .price = 30}),
        Usable({.id = CLEAR_WATER,
                .name = "Clear Water",
                .sortKey = "clear water",
                .description = "Cures poison and paralysis.",
                .effects = ITEM_CURE_POISON | ITEM_CURE_PARALYSIS,
                .price = 12}),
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
