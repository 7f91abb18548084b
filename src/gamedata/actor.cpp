#include "gamedata/actor.h"

PartyBlock partyBlock;

void ClearPartyBlock() {
    partyBlock = PartyBlock{};
}

void ResetActor(Actor* actor) {
    if (!actor) return;
    delete[] actor->name;
    delete[] actor->abilities;
    delete[] actor->motionTable;
    *actor = Actor{};
}

void ResetEnemyActor(EnemyActor* enemy) {
    if (!enemy) return;
    ResetActor(enemy);
    delete[] enemy->dropRates;
    *enemy = EnemyActor{};
}
