// The demo's balance in one place: the numbers a designer turns to make the
// demo easier or harder, each with what it does. The monsters' own numbers
// (HP, strength, experience, drops ...) are their named rows in
// battle_world.cpp, the characters' growth and the items' prices theirs in
// party_data.cpp. A change to any of them changes the demo files mkdemo
// writes.
#pragma once

#include "types.h"

namespace mkdemo {

// ---- Random battles --------------------------------------------------------------

// On ground that sends battles the distance walked counts up; each step draws
// a threshold between these two, and once the count passes it, the count
// starts again and a check is made by the chance below. At a walk of 8 a
// frame a check comes about every 1.2 seconds.
constexpr u8 ENCOUNTER_WALK_MIN = 224, ENCOUNTER_WALK_MAX = 255;
// The chance, in percent, that a check sends a battle: the town's, the
// meadow's and the cellar's grass, one battle every 20 seconds or so of
// walking in it; and the plains', whose cells are twice as large and passed
// half as often, so the battles come as often.
constexpr u8 GRASS_ENCOUNTER_CHANCE = 6, PLAIN_ENCOUNTER_CHANCE = 12;
// Once Perrin on the meadow has spoken, the chance of the meadow's checks,
// the grass about him beaten (until the field next enters a map).
constexpr u8 PERRIN_ENCOUNTER_CHANCE = 2;

// The levels of the monsters a random battle sends, by the ground it starts
// on, both ends included.
struct LevelRange {
    u8 min = 0, max = 0;
};
constexpr LevelRange TOWN_GRASS_LEVELS{.min = 1, .max = 2};
constexpr LevelRange MEADOW_GRASS_LEVELS{.min = 1, .max = 3};
constexpr LevelRange CELLAR_FLOOR_LEVELS{.min = 3, .max = 5};
constexpr LevelRange OPEN_PLAIN_LEVELS{.min = 3, .max = 6};
constexpr LevelRange FAR_PLAIN_LEVELS{.min = 5, .max = 8};

// ---- The story's battles ---------------------------------------------------------

// The level of the monsters of each ambush on the way (a monster's stats
// grow with it), and of the cellar's warden and its wisps (whose stats do
// not grow: their level sets only the experience they give).
constexpr u8 MEADOW_AMBUSH_LEVEL = 2, CELLAR_AMBUSH_LEVEL = 4, PLAIN_AMBUSH_LEVEL = 2;
constexpr u8 WARDEN_LEVEL = 60;

// ---- Money and gifts ---------------------------------------------------------

// A store buys an item back at its price divided by this.
constexpr u32 RESALE_DIVISOR = 2;
// What the elder of Aldermere gives once spoken to: salves (while the bag has
// room for all of them; his words say "two more salves") and coins.
constexpr u8 ELDER_GIFT_SALVES = 2;
constexpr i32 ELDER_GIFT_MONEY = 50;
// What the elder asks for each salve he sells once he has given his gift
// (the store's own price is the salve's row in party_data.cpp).
constexpr u16 ELDER_SALVE_PRICE = 10;

} // namespace mkdemo
