// Battles for the abilities: the battle test files with sheets whose every
// motion shows eight key frames (so each routine finds the key frames it
// waits for), monsters that act by their abilities alone, and a party that
// carries the abilities of the standing families on its shortcuts. The
// families' ids and the way to tell from a running actor which ability it
// runs serve the replays, the goldens and the benchmark alike.
#pragma once

#include <string>
#include <vector>

#include "gamedata/actor.h"
#include "types.h"

namespace test_support {

// One family of ability routines built on one engine, by its ids.
struct AbilityFamily {
    const char* name;
    std::vector<u8> ids;
};
// The families that stand, each id in one of them.
const std::vector<AbilityFamily>& StandingAbilityFamilies();
// Their ids of one side (party: 0..34, else 35..80), in id order.
std::vector<u8> StandingAbilityIds(bool party);

// The motion bytes every ability entry of these monsters points at: a
// casting motion 5 and a reach 5 ahead, 12 long at height 14 for 8.
extern const std::vector<u8> ABILITY_MOTION_BYTES;

// The enemies of one battle: for each (at most eight), the abilities it
// carries.
using EnemyGroup = std::vector<std::vector<u8>>;

// WriteBattleFiles, then member sheets of motions 0..13 and monster sheets
// of motions 0..11, each of eight key frames of three frames; and for each
// group a monster for each of its enemies that carries its abilities
// (learnt at level 1, on the motion bytes above) with AP and HP enough for
// a long battle and no basic attack of its own, and a placement of eight
// enemies of the group's monsters in turn; placement "t_a1x" of the first
// group's first monster alone, close before the party. root ends with '/'.
bool WriteAbilityBattleFiles(const std::string& root, const std::vector<EnemyGroup>& groups);
// The monster and placement names of a group (0..25).
std::string AbilityMonsterName(u8 group, u8 enemy);
std::string AbilityPlacementName(u8 group);

// The four members as EnterEncounterField leaves them, then armed for a
// battle that has started: member i fights with weapon kind kinds[i] (no
// ammunition), knows abilities[i] (at most four) on its shortcuts 1..4 in
// order, has HP and AP to last and is immune to ailments.
void ArmParty(const u8 (&kinds)[PARTY_SIZE], const std::vector<u8> (&abilities)[PARTY_SIZE]);

// The ability id whose routine the actor runs, 255 when it runs none (or a
// basic attack).
u8 RunningAbility(const Actor* actor);

} // namespace test_support
