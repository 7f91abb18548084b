// The combatant records shared by the party and the enemies, and the party
// block that holds the four characters and everything they own. A record
// owns its name and its lists, so it moves and never copies: a second record
// made from one (a summoned copy) copies the lists it needs by name, and
// emptying a record is assigning it {}.
#pragma once

#include <type_traits>

#include "gamedata/owned_array.h"
#include "types.h"

constexpr u8 ELEMENT_COUNT = 9;
constexpr u8 PARTY_SIZE = 4;
constexpr u8 ENEMY_SLOTS = 8;

// Actor::ailments
constexpr u8 AILMENT_POISON = 0x01;
constexpr u8 AILMENT_PARALYSIS = 0x02;
constexpr u8 AILMENT_BIND = 0x04;
constexpr u8 AILMENT_SLOW = 0x08;
constexpr u8 AILMENT_HIDDEN = 0x10;
constexpr u8 AILMENT_STUN = 0x20;

// The ailments that outlast a battle, and so all a member can hold on the
// field or in a save.
constexpr u8 AILMENTS_LASTING = AILMENT_POISON | AILMENT_PARALYSIS;

// Fields of PartyMember::strategy, three 2-bit levels 0..3 (attack in bits
// 4-5, support in 2-3, recovery in 0-1) that share 4 points; bits 6 and 7
// are never set.
constexpr u8 STRATEGY_ATTACK = 0;
constexpr u8 STRATEGY_SUPPORT = 1;
constexpr u8 STRATEGY_RECOVERY = 2;
constexpr u8 STRATEGY_POINTS = 4;
constexpr u8 STRATEGY_LEVEL_MAX = 3;

// Actor::traits
constexpr u8 TRAIT_DOUBLE_STRIKE = 0x01;
constexpr u8 TRAIT_GUARD_REPELS = 0x02;
constexpr u8 TRAIT_HALF_DAMAGE = 0x04;
constexpr u8 TRAIT_POISON_BLOWS = 0x08;
constexpr u8 TRAIT_PARALYSIS_BLOWS = 0x10;
constexpr u8 TRAIT_AILMENT_IMMUNE = 0x20;

// Actor::accessoryEffects (low byte accessory 1, high byte accessory 2)
constexpr u16 EFFECT_HP_REGEN = 0x01;
constexpr u16 EFFECT_AP_REGEN = 0x02;
constexpr u16 EFFECT_EN_REGEN = 0x04;
constexpr u16 EFFECT_REVIVE = 0x08;
constexpr u16 EFFECT_FULL_REVIVE = 0x10;

// Actor::motion
constexpr u8 MOTION_STAND = 0;
constexpr u8 MOTION_WALK = 1;
constexpr u8 MOTION_ATTACK = 2;
constexpr u8 MOTION_GUARD = 3;
constexpr u8 MOTION_HURT = 4;
constexpr u8 MOTION_DOWN = 5;

// Actor::actionFlags
constexpr u8 ACTION_STARTED = 0x01;
constexpr u8 ACTION_DETACHED = 0x02;

// PartyMember::shortcuts: a 4-bit slot holding this is empty.
constexpr u8 SHORTCUT_EMPTY = 15;

struct Actor;

// The per-frame routine of one basic attack or ability; the result is a
// truth value (0 on a start call that finds no target).
using ActionRoutine = u8 (*)(Actor* actor);

// One entry of Actor::abilities.
struct AbilityEntry {
    u8 id;
    u8 motionIndex;
};

struct Actor {
    u32 maxHp;
    u16 maxAp;
    u16 baseStrength;
    u16 baseDefence;
    u16 baseSpeed;
    u16 basePsychicPower;
    u16 baseAccuracy;
    u16 baseEvasion;
    u8 baseWeight;
    OwnedText name;
    i8 attackAttributes[ELEMENT_COUNT];
    i8 resistances[ELEMENT_COUNT];
    u32 hp;
    u16 ap;
    u16 strength;
    u16 defence;
    u16 psychicPower;
    u16 accuracy;
    u16 evasion;
    u8 weight;
    u8 ammoKind;
    u8 traits;
    u16 accessoryEffects;
    u8 ailments;
    u8 attackKind;
    u8 basicHitKeyFrame;
    u8 reach[4];
    u8 gb;
    u8 rb;
    u8 en;
    // The entries in use: never more than abilities holds.
    u8 abilityCount;
    OwnedArray<AbilityEntry> abilities;
    OwnedArray<u8> motionTable;
    // Bytes of motionTable in use: the routines that read an entry's motion
    // bytes check them against it and refuse to start past its end.
    u8 motionTableLength;
    // Battle state from here on.
    f32 walkSpeed;
    f32 x, y, z;
    u8 halfWidth;
    u8 height;
    u8 halfDepth;
    f32 facingX, facingZ;
    f32 step[3];
    f32 knockback[3];
    u8 motion;
    u8 slot;
    u8 target;
    u8 hitStun;
    u8 actionFlags;
    // The 32-byte action scratch: phase, frames, last key frame and five
    // words of the routine's own, zeroed together when an action starts.
    i32 actionPhase;
    u32 actionFrames;
    u32 lastKeyFrame;
    u32 actionScratch[5];
    i8 actionAttributes[ELEMENT_COUNT];
    u8 actionStage;
    u8 hitMask;
    ActionRoutine actionRoutine;
    u8 abilitySlot;
};

// Scratch of the automatic control of a combatant; never saved.
struct AiWork {
    u8 inUse;
    i32 comboStep;
    i32 keepAwayTimer;
    i32 keepAwayX;
    i32 keepAwayZ;
    i32 wanderTimer;
    i32 wanderX;
    i32 wanderZ;
};

struct PartyMember : Actor {
    u8 level;
    AiWork aiWork;
    u32 experience;
    u8 equipment[4];
    u8 strategy;
    u16 shortcuts;
    f32 formationX, formationZ;
};

struct EnemyActor : Actor {
    u8 presence;
    u8 behaviourType;
    AiWork aiWork;
    u8 level;
    u16 expReward;
    u8 moneyReward;
    u8 dropCount;
    OwnedArray<u8> dropRates; // dropCount of them
};

// An entry always carries its texts (empty ones for an item whose file has
// none), so the screens and the name sort never meet a missing one.
struct InventoryEntry {
    OwnedText name;
    OwnedText sortKey;
    u8 category = 0;
    u8 id = 0;
    u8 quantity = 0;
    u8 order = 0;
};

// At most INVENTORY_ENTRY_LIMIT entries, so the count fits the save's byte.
struct InventoryList {
    OwnedArray<InventoryEntry> entries;
};

struct PartyBlock {
    PartyMember members[PARTY_SIZE];
    u32 money[PARTY_SIZE];
    InventoryList inventories[PARTY_SIZE];
    OwnedText mapName[PARTY_SIZE];
    f32 mapX[PARTY_SIZE];
    f32 mapZ[PARTY_SIZE];
    u8 mapFloor[PARTY_SIZE];
    u8 partyUnited;
    u8 currentMember;
    u16 encounterSteps;
    u8 poisonSteps;
};

static_assert(!std::is_copy_constructible_v<PartyMember> && !std::is_copy_constructible_v<EnemyActor> &&
                  std::is_nothrow_move_assignable_v<PartyMember> &&
                  std::is_nothrow_move_assignable_v<EnemyActor>,
              "an actor record owns its lists: it moves, and a copy of one is made field by field");

extern PartyBlock partyBlock;

u8 GetStrategyField(u8 strategy, u8 field);
u8 GetStrategyPointsLeft(u8 strategy);
// Whether the byte is one the strategy screens make: the levels within the
// points and bits 6 and 7 clear (the points left of any other are no count).
bool IsStrategyInRange(u8 strategy);

// Clears the whole party block with everything the members own.
void ClearPartyBlock();

// Clears the actor's head, its name and lists with it.
void ResetActor(Actor* actor);
// Clears the whole enemy record, its drop rates with it.
void ResetEnemyActor(EnemyActor* enemy);
