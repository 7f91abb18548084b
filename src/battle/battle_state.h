// The one record every battle scene works on, and the combatant slots:
// 0..3 are the party members of partyBlock, 4..11 the eight enemies of
// battleState. A target mask has bit i for member i, or for enemy i when it
// concerns the enemy side.
#pragma once

#include "gamedata/actor.h"
#include "gamedata/owned_array.h"
#include "types.h"

struct MapRecord;
class FieldObjectLayer;

constexpr u8 COMBATANT_SLOTS = PARTY_SIZE + ENEMY_SLOTS;
constexpr u8 FIRST_ENEMY_SLOT = PARTY_SIZE;
constexpr u8 DAMAGE_POPUP_COUNT = 64;

// DamagePopup::kind
constexpr u8 POPUP_FREE = 0;
constexpr u8 POPUP_HP = 1;
constexpr u8 POPUP_AP = 2;
constexpr u8 POPUP_EN = 3;

// BattleState::battleFlags
constexpr u8 BATTLE_EVENT = 0x01;
constexpr u8 BATTLE_MAY_LOSE = 0x02;

// Caps of the rewards summed up during a battle.
constexpr u32 BATTLE_REWARD_LIMIT = 9999999;

// One monster kind's drops, side by side; the chance of entry j is each
// enemy's EnemyActor::dropRates[j].
struct DropTable {
    OwnedArray<u8> categories;
    OwnedArray<u8> ids;
    OwnedArray<u8> obtained; // how many of the entry the battle has dropped
    u32 Count() const { return ids.Count(); }
};

// A damage or recovery number floating over an actor: positive values are
// damage, negative ones recovery.
struct DamagePopup {
    u8 kind;
    i32 value;
    f32 x, y, z;
    u8 age;
    // A combatant's popups start at one point and rise to one point: a new
    // one is drawn as many rows lower as keeps it clear of the combatant's
    // live ones, so two numbers never read as one.
    u8 row;
    const Actor* actor; // whose popup it is; only compared
};

struct BattleMenuState {
    u8 depth;
    u16 topChoice;
    u16 cursor;
    u16 subCursor;
    u16 value;
    u8 itemEffects;
    u8 itemPercent;
};

struct BattleState {
    EnemyActor enemies[ENEMY_SLOTS];
    // Borrowed, so the record stays a plain block: the battle's set-up owns
    // both, and the tests point them at their own.
    MapRecord* battleMap;
    FieldObjectLayer* objectLayer;
    u32 expTotal;
    i32 moneyTotal;
    u8 drawPass;
    f32 cameraTarget[3];
    i8 cameraDirection[2];
    u8 idleFrames;
    u8 followSlot;
    u8 followFrames;
    u8 controlledMember;
    u8 spotlightMember;
    u8 itemCooldown;
    u8 frameCounter;
    i32 escapeThreshold;
    u32 escapeCounter;
    u8 popupCursor;
    DamagePopup popups[DAMAGE_POPUP_COUNT];
    BattleMenuState menu;
    u8 memberCursor;
    u8 markerPhase;
    char abilityBanner[64];
    u8 bannerTimer;
    u8 screenAttackCount;
    u8 screenAttackTurn;
    u16 screenAttackers;
    u16 screenAttackTargets;
    i32 screenAttackDamage[COMBATANT_SLOTS];
    u8 battleFlags;
    u8 defeatLabel;
    u8 bossFallMode;
    u8 bossFallFrame;
    u16 introCounter;
    u8 resultShown;
    char resultText[512];
    u8 resultPhase;
    u8 resultCounter;
    u16 resultReveal;
};

extern BattleState battleState;
// The drops of the running battle's monster kinds, by sheet (kind k on
// sheet BATTLE_MONSTER_SHEETS + k). Outside battleState, which is cleared
// as a block: these own their lists.
extern OwnedArray<DropTable> battleDropTables;

// Zeroes the whole record as the game's start-up does, freeing nothing.
void ClearBattleState();

// The combatant of a slot 0..11, or null for any other slot.
Actor* CombatantOfSlot(u8 slot);
// The record an actor lives in, or null when it is not one of them.
PartyMember* AsPartyMember(Actor* actor);
EnemyActor* AsEnemy(Actor* actor);

// The acting members: all four while the party is united, else only the
// controlled member; the others take no part in the battle at all.
bool IsActingMember(u8 member);
u8 ActingMemberCount();

// An actor's bit in a target mask of its own side (slot for a member,
// slot - 4 for an enemy).
u8 SideBitOfSlot(u8 slot);
