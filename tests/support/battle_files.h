// A small battle's files made by code in a test folder: the arena map, the
// members' and monsters' battle sheets, monster and character files,
// placements, the status atlas and a background, all plain coloured
// pictures so goldens do not follow the demo's art.
#pragma once

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"

#include "types.h"

namespace test_support {

// Monster "m_t0" (one drop of usable item 0 at 100 %, sheet b_00), "m_t1"
// (no drops, sheet b_01); placements "t_001" (one m_t0 facing the party
// across the arena, as the smallest battle has it), "t_003" (m_t0, m_t1,
// m_t0) and "t_008" (eight of both kinds); the character files p_0..p_3;
// "btl_base"; sheets pb_m0 and pb_m1 of the four members, b_00 and b_01;
// grp "bg_t", "mt_07", "mt_00", "mt_01", "mt_04", "ablt_00".."ablt_20" and
// polygon "ablt_00".."ablt_09". root ends with '/'.
bool WriteBattleFiles(const std::string& root);

// The fixture's monster: weight 30, a plain blow with key frame 2, 190 HP
// and 10 a level, the given sheet, drop triples, behaviour type and ability
// triples.
datakit::MonsterDesc FixtureMonster(const char* name, u8 sheet, std::vector<u8> drops, u8 behaviour = 0,
                                    std::vector<u8> abilities = {});

// Monster "name" like m_t0 (sheet b_00, no drops) acting by the behaviour
// type, with 30 AP and three entries of ability 0 learnt at level 1; and placement
// "placement" of two of it on the far side of the arena.
bool WriteBehaviourBattle(const std::string& root, const std::string& name, const std::string& placement,
                          u8 behaviourType);

// One line of the battle's state: the scene-independent record of every
// combatant (position, HP, motion, ailments, presence), the rewards so far
// and the controlled member; "none" outside a battle.
std::string BattleDigest();

// A small field map "f_t", 6 x 6 cells of flat floor, whose inner cells
// lead to the battle "t_001" on the background "bg_t" at level 1.
bool WriteEncounterField(const std::string& root);

// For a game started on these files: the four characters at level 1 with
// full gauges, bare-handed, attacking by their strategies; the party united
// or (split) the first character alone, walking map "f_t".
void EnterEncounterField(bool united);

// Points the game's folders (data loader, executable directory) at root.
void UseBattleFolder(const std::string& root);

} // namespace test_support
