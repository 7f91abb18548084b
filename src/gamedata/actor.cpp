/*
 * Keeps the one party block, empties records by assigning fresh ones, which frees what they own,
 * and unpacks the strategy byte.
 */
#include "gamedata/actor.h"

PartyBlock partyBlock;

void ClearPartyBlock() {
    partyBlock = PartyBlock{};
}

void ResetActor(Actor* actor) {
    if (!actor) return;
    *actor = Actor{};
}

void ResetEnemyActor(EnemyActor* enemy) {
    if (!enemy) return;
    *enemy = EnemyActor{};
}

u8 GetStrategyField(u8 strategy, u8 field) {
    if (field > STRATEGY_RECOVERY) return 0;
    // Field 0 sits highest: strategy 0x25 shifted by 4, 2 and 0 gives levels 2, 1 and 1.
    return (strategy >> (4 - 2 * field)) & 3;
}

u8 GetStrategyPointsLeft(u8 strategy) {
    return static_cast<u8>(STRATEGY_POINTS - (strategy & 3) - ((strategy >> 2) & 3) - (strategy >> 4));
}

bool IsStrategyInRange(u8 strategy) {
    u32 spent = 0;
    for (u8 field = STRATEGY_ATTACK; field <= STRATEGY_RECOVERY; ++field)
        spent += GetStrategyField(strategy, field);
    return (strategy & 0xC0) == 0 && spent <= STRATEGY_POINTS;
}
