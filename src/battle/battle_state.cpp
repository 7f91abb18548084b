/*
 * Holds the battle's shared record and translates between combatant slots, actor pointers and
 * target bits. Actors live in two arrays, partyBlock for slots 0 to 3 and battleState for 4 to 11.
 */
#include "battle/battle_state.h"

#include <type_traits>

// The enemies own their lists, so the record is emptied by assignment, which
// frees them, and never copied.
static_assert(std::is_nothrow_move_assignable_v<BattleState> && !std::is_copy_assignable_v<BattleState>,
              "the battle record is emptied by assigning it {}");

BattleState battleState;
OwnedArray<DropTable> battleDropTables;

void ClearBattleState() {
    battleState = BattleState{};
}

Actor* CombatantOfSlot(u8 slot) {
    if (slot < PARTY_SIZE) return &partyBlock.members[slot];
    if (slot < COMBATANT_SLOTS) return &battleState.enemies[slot - FIRST_ENEMY_SLOT];
    return nullptr;
}

PartyMember* AsPartyMember(Actor* actor) {
    // Compares addresses only, so a copy of a member's record is not recognised and a null actor
    // gives null.
    for (PartyMember& m : partyBlock.members)
        if (actor == &m) return &m;
    return nullptr;
}

EnemyActor* AsEnemy(Actor* actor) {
    for (EnemyActor& e : battleState.enemies)
        if (actor == &e) return &e;
    return nullptr;
}

bool IsActingMember(u8 member) {
    if (member >= PARTY_SIZE) return false;
    return partyBlock.partyUnited == 1 || member == battleState.controlledMember;
}

u8 ActingMemberCount() {
    return partyBlock.partyUnited == 1 ? PARTY_SIZE : 1;
}

u8 SideBitOfSlot(u8 slot) {
    // Slot 6 is enemy 2 and gives bit 4, the same bit as member 2, so a mask means nothing without
    // its side.
    u8 index = slot < FIRST_ENEMY_SLOT ? slot : static_cast<u8>(slot - FIRST_ENEMY_SLOT);
    return index < 8 ? static_cast<u8>(1u << index) : 0;
}
