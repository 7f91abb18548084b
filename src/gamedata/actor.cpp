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
