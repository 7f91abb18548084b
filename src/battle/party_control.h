// The frame of control of each party member in a battle: the player's pad
// for the controlled member, with the push against the arena edge that makes
// the party flee, and the strategy byte for the other three (recovery with
// items, support of an ally, attack, and the keep-away walk that the enemy
// behaviours share).
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// Need flags of the recovery strategy.
constexpr u8 NEED_LOW_HP = 0x01;
constexpr u8 NEED_POISON = 0x02;
constexpr u8 NEED_PARALYSIS = 0x04;
constexpr u8 NEED_REVIVE = 0x08;

// Usable item ids the recovery strategy knows: 0..7 heal 30 + 10 x id
// percent of HP.
constexpr u8 RECOVERY_HEAL_IDS = 8;
constexpr u8 ITEM_ID_ANTIDOTE = 16;
constexpr u8 ITEM_ID_PARALYSIS_CURE = 17;
constexpr u8 ITEM_ID_REVIVE = 18;
constexpr u8 ITEM_ID_FULL_REVIVE = 19;

// Frames the battle's item use waits after an item was used.
constexpr u8 ITEM_COOLDOWN_FRAMES = 125;

// The player's frame for battleState.controlledMember.
void ControlPlayerMember();
// The strategy frame of one other acting member.
void AutoControlPartyMember(u8 member);

// Uses an item for the worst need of the party; true when one took effect.
bool RunRecoveryStrategy(u8 thresholdPercent);
// The entry index in inventory list 0 of the item for the needs, with its
// position among the usable items; 255 when none fits.
u8 ChooseRecoveryItem(u8 needFlags, u8 worstDeficit, u8* position);
// A member drawn uniformly from the set bits 0..3; 255 for an empty mask.
u8 PickMemberFromMask(u8 mask);
// A member drawn uniformly from those with HP; 255 when none has any.
u8 PickRandomLivingMember();
// Joins the fight of an ally; true when an action started.
bool AssistAlly(u8 supportLevel, u8 member);
// Attacks the nearest enemy; true when the member dealt with it this frame
// (at level 1 also when it only turns to a target it cannot reach).
bool AttackNearestEnemy(u8 attackLevel, u8 member);
// Walks away from the combatants that target the actor. False only for an
// enemy hemmed in on every side.
bool KeepAwayFromAttackers(Actor* actor);

// One level up (up not 0, while points are left and the level is below 3)
// or down (while above 0); otherwise the byte unchanged.
u8 StepStrategyField(u8 strategy, u8 field, u8 up);
// The CP932 name of a level of a field; null for any other field or level.
const char* GetStrategyName(u8 field, u8 level);
