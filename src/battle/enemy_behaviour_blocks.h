// The pieces the enemy behaviours are made of: who may be attacked, the
// nearest member and the member in the enemy's lane, counts of close
// members, the draw by wounds, the wander step, walking, chances and the
// two kinds of action. Shared by the default behaviour and the typed ones.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

namespace behaviour {

// Searches for the nearest start from this distance.
constexpr f32 SEARCH_LIMIT = 5000;

// The acting members with HP that are not paralysed, in slot order.
struct Candidates {
    u8 count = 0;
    PartyMember* members[PARTY_SIZE] = {};
};
Candidates GatherCandidates();

// The nearest candidate (the first wins ties), with the close steps: the
// candidates that became the nearest so far while below a radius.
struct Nearest {
    PartyMember* member = nullptr;
    f32 distance = SEARCH_LIMIT;
    u8 closeSteps = 0;
    u8 closeStepsInner = 0;
};
Nearest FindNearest(const Actor* self, const Candidates& c, f32 radius = 0, f32 innerRadius = 0);

// The candidate nearest to the enemy's lane (smallest |dz|), and the last
// one that became so while standing within 60 in z and 120 in x.
struct Lane {
    PartyMember* member = nullptr;
    f32 dz = SEARCH_LIMIT;
    PartyMember* linedUp = nullptr;
};
Lane FindLane(const Actor* self, const Candidates& c);

u8 CountWithin(const Actor* self, const Candidates& c, f32 radius);
// Drawn by weights of 10000 - HP; null when they sum to 0.
PartyMember* WoundedDraw(const Candidates& c);

// A random walk that sometimes starts and then runs for 16 to 31 frames;
// true when it moved the enemy, which ends its routine for the frame.
bool WanderStep(EnemyActor* e);
// A walking step toward p scaled to length 10 over the given length (the
// floor distance when 0); a zero offset walks nowhere.
bool WalkToward(EnemyActor* e, const Actor* p, f32 length = 0);
bool WalkStick(EnemyActor* e, i32 x, i32 z);
bool KeepAway(EnemyActor* e);

// rand () & 1 not 0.
bool Half();
// (q - 1) / q: rand () % q not 0.
bool Chance(i32 q);

void SetTarget(EnemyActor* e, const Actor* a);
bool IsActing(const Actor* a);
// Facing along x only, toward dx.
void TurnToward(EnemyActor* e, f32 dx);

// Ability entry k, when the enemy has it; the basic attack.
bool UseAbility(EnemyActor* e, u8 k);
bool UseBasicAttack(EnemyActor* e);

} // namespace behaviour
