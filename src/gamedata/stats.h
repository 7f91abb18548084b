// The character rules: base stats from the character files and the level,
// derived stats from the equipment, experience and levels, enemies built from
// monster data, the gauges, the ailment bits and the purses.
#pragma once

#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "types.h"

// AdjustGauges mask bits; 0x20, 0x40 and 0x80 take a value and change nothing.
constexpr u8 GAUGE_HP = 0x01;
constexpr u8 GAUGE_AP = 0x02;
constexpr u8 GAUGE_EN = 0x04;
constexpr u8 GAUGE_GB = 0x08;
constexpr u8 GAUGE_RB = 0x10;
// Given for a gauge, fills it to its maximum.
constexpr i32 GAUGE_FILL = 2147483647;

constexpr u32 PARTY_GAUGE_LIMIT = 9999;
constexpr u32 STAT_LIMIT = 65535;
constexpr u32 WEIGHT_LIMIT = 255;
constexpr u32 EXPERIENCE_LIMIT = 3225800;
constexpr u8 LEVEL_LIMIT = 255;
constexpr u32 MONEY_LIMIT = 9999999;

// partyBlock.currentMember when partyBlock.partyUnited equals united, else 0.
// With 0: the purse, inventory and map slot in use.
u8 ControlledMemberIf(u8 united);
// ControlledMemberIf (0) as an index that is always inside the party's
// per-character arrays.
u8 PurseInUse();

// New game: resets the four members, then their base and derived stats.
// The results of the two steps below: false when a file was missing or short.
bool InitPartyStats();
// Base stats, maximum gauges, weight and name of the four members from the
// character files "p_%u" and their levels. A member whose file is missing
// or short keeps what it had.
bool ComputeBaseStats();
bool ComputePartyDerivedStats();
// Derived stats from base stats, level and the four equipped items; index
// names the character file and becomes the member's slot. An equipped item
// whose file is missing or short counts as an empty slot; a missing or short
// character file reads as zeros. Both make the result false.
bool ComputeDerivedStats(PartyMember* member, u8 index);

// Returns the level before the call.
u8 AddExperience(PartyMember* member, u32 amount);
u32 ExperienceToNextLevel(PartyMember* member);
u32 ExperienceSpanOfLevel(PartyMember* member);

// An enemy of the monster at the level; the record owns its arrays. Values
// the monster data lacks read as 0 (the placement loader refuses such data).
EnemyActor BuildEnemyActor(MonsterFileRecord* monster, u8 level);

// One value per set bit of mask, in ascending bit order: 0 empties the gauge,
// GAUGE_FILL fills it, other values add and clamp to 0..maximum. A bit left
// without a value changes nothing.
void AdjustGaugeValues(Actor* actor, u8 mask, const i32* values, u32 valueCount);
// One value per set bit of mask, in ascending bit order: a value whose low
// byte is non-zero sets the ailment bit, 0 clears it. An actor immune to
// ailments has them all cleared instead.
void SetStatusFlagValues(Actor* actor, u8 mask, const i32* values, u32 valueCount);

template <class... Values> void AdjustGauges(Actor* actor, u8 mask, Values... values) {
    const i32 list[] = {static_cast<i32>(values)..., 0};
    AdjustGaugeValues(actor, mask, list, sizeof...(values));
}
template <class... Values> void SetStatusFlags(Actor* actor, u8 mask, Values... values) {
    const i32 list[] = {static_cast<i32>(values)..., 0};
    SetStatusFlagValues(actor, mask, list, sizeof...(values));
}

// Changes the purse in use, kept within 0..9,999,999.
void AddMoney(i32 delta);
