#include "battle/enemy_behaviour_types.h"

#include <cmath>
#include <utility>

#include "battle/actor_state.h"
#include "battle/battle_state.h"
#include "battle/enemy_behaviour_blocks.h"
#include "platform/crt.h"

using namespace behaviour;

namespace {

// The start of types 1 to 16: the wander step, which ends the frame when it
// moved the enemy, and no target yet.
bool Wandered(EnemyActor* e) {
    if (WanderStep(e)) return true;
    e->target = NONE_U8;
    return false;
}

// The last group of rules many routines end in: keep away, and only when
// the enemy is hemmed in, the actions given.
template <class Actions> bool EndBlock(EnemyActor* e, Actions&& actions) {
    if (KeepAway(e)) return false;
    return actions();
}

// A step along z toward the lane of member m (toward 1) or away from it.
bool StepOnLane(EnemyActor* e, const Actor* m, bool toward) {
    bool lower = e->z - m->z > 0;
    return WalkStick(e, 0, (lower == toward) ? 10 : -10);
}

// Tries two actions in an order a coin decides.
template <class First, class Second> bool EitherOrder(First&& first, Second&& second) {
    if (Half()) return first() || second();
    return second() || first();
}

// Types 2 and 3: a member drawn by its wounds.
bool RunWoundedTarget(EnemyActor* e, bool (*strike)(EnemyActor*, const PartyMember*)) {
    if (Wandered(e)) return false;
    if (e->actionFlags & ACTION_DETACHED) {
        KeepAway(e);
        return false;
    }
    PartyMember* t = WoundedDraw(GatherCandidates());
    if (!t) {
        e->motion = MOTION_STAND;
        return false;
    }
    SetTarget(e, t);
    if (strike(e, t)) return true;
    f32 dx = t->x - e->x;
    e->facingX = dx == 0 ? 1 : dx;
    e->facingZ = 0;
    // It has always stood here: the guard pose it once took was replaced by
    // standing in the same step.
    e->motion = MOTION_STAND;
    return false;
}

bool AnyAbilityStrike(EnemyActor* e, const PartyMember* t) {
    if (e->abilityCount > 0 && (!IsActing(t) || Half())) {
        u8 s = static_cast<u8>(platform::Random() % e->abilityCount);
        return UseAbility(e, s) || UseBasicAttack(e);
    }
    return UseBasicAttack(e);
}

bool FirstAbilityStrike(EnemyActor* e, const PartyMember* t) {
    if ((!IsActing(t) && Half()) || e->abilityCount == 0) return UseBasicAttack(e);
    u8 s = (platform::Random() % 10 < 8 || e->abilityCount == 1) ? 0 : 1;
    return UseAbility(e, s) || UseBasicAttack(e);
}

// Type 4's offsets from a member, and its view of it.
struct Offsets {
    f32 dx, dy, dz;
    bool held, engaged;
};

Offsets OffsetsTo(const EnemyActor* e, const Actor* m) {
    return {m->x - e->x, m->y - e->y, m->z - e->z, (m->ailments & (AILMENT_BIND | AILMENT_STUN)) != 0,
            m->target == e->slot && IsActing(m)};
}

// Follows up the last action of a combo while its target still stands.
bool FollowCombo(EnemyActor* e, const Offsets& n) {
    Actor* t = CombatantOfSlot(e->target);
    if (e->target >= PARTY_SIZE || !t || t->hp == 0) return false;
    i32 step = e->aiWork.comboStep;
    e->aiWork.comboStep = 0;
    if (step == 1) return t->y > 0 && UseActionSlot(e, 1);
    if (step == 2) {
        if (t->ailments & (AILMENT_BIND | AILMENT_STUN)) return UseActionSlot(e, 3);
        if (t->target == e->slot && IsActing(t)) {
            e->motion = MOTION_GUARD;
            TurnToward(e, t->x - e->x);
        }
        return false;
    }
    if (step == 3 && std::fabs(n.dx) < t->halfWidth + e->halfWidth &&
        std::fabs(n.dy) < t->height + e->height && std::fabs(n.dz) < t->halfDepth + e->halfDepth) {
        u8 slots[3] = {ACTION_SLOT_BASIC, 0, 3};
        for (u8 i = 0; i < 3; ++i)
            std::swap(slots[i], slots[platform::Random() % 3]);
        for (u8 s : slots)
            if (UseActionSlot(e, s)) return true;
    }
    return false;
}

// Type 4 with AP to spare: the action for the band of |dx| the member is
// in, -1 when none fits.
i32 ComboDecision(const EnemyActor* e, const PartyMember* m, const Offsets& n, f32 distance) {
    f32 ax = std::fabs(n.dx), ay = std::fabs(n.dy), az = std::fabs(n.dz);
    bool busy = n.held || n.engaged;
    if (ax > 400) return busy ? 0 : 1;
    if (ax > 150) {
        if (busy) return 0;
        return az < m->halfDepth + e->halfDepth && !IsActing(m) ? 2 : 1;
    }
    bool touching = ax < m->halfWidth + e->halfWidth + 9 && az < m->halfDepth + e->halfDepth &&
                    ay < m->height + e->height;
    if (touching) return n.held ? 6 : n.engaged ? 4 : 3;
    if (distance < 60) return n.held ? 3 : n.engaged ? 4 : 5;
    return -1;
}

bool ActOnDecision(EnemyActor* e, i32 decision) {
    auto slot = [e](u8 s) { return [e, s] { return UseActionSlot(e, s); }; };
    switch (decision) {
    case 0:
        return UseActionSlot(e, 1);
    case 1:
        return EitherOrder(slot(1), slot(2));
    case 2:
        return UseActionSlot(e, 2);
    case 3:
        return EitherOrder(slot(0), slot(3));
    case 4:
        return UseActionSlot(e, 0);
    case 5:
        return UseActionSlot(e, ACTION_SLOT_BASIC);
    case 6:
        return UseActionSlot(e, 3);
    default:
        return false;
    }
}

// Steps round the member to come at it from its side.
bool FlankingStep(EnemyActor* e, const PartyMember* m, const Offsets& n) {
    i32 sz = n.dz > 0 ? -7 : 7;
    if (n.dx > -1 && n.dx < 100) return WalkStick(e, 7, sz);
    if (n.dx > -100 && n.dx <= -1) return WalkStick(e, -7, sz);
    if (n.dx >= 100) return WalkStick(e, m->x > 420 ? -7 : 7, -sz);
    return WalkStick(e, m->x > 860 ? 7 : -7, -sz);
}

// Closes in along x while holding a z offset just outside the member's
// depth, or strikes once beside it. Answers 1 started, 0 stepped, -1 go on.
i32 Approach(EnemyActor* e, const PartyMember* m, const Offsets& n) {
    i32 sx = n.dx > 0 ? 7 : -7;
    if (std::fabs(n.dx) > 400) return WalkStick(e, sx, n.dz > 0 ? 7 : -7) ? 0 : -1;
    if (std::fabs(n.dx) <= m->halfWidth + e->halfWidth + 15) {
        if (IsActing(m)) {
            TurnToward(e, n.dx);
            // The fallback replaces this guard with an action's motion or
            // with standing, as the game has always done.
            e->motion = MOTION_GUARD;
            return -1;
        }
        SetTarget(e, m);
        return UseActionSlot(e, ACTION_SLOT_BASIC) ? 1 : 0;
    }
    f32 zl = static_cast<f32>(m->halfDepth + e->halfDepth + 5);
    bool moved;
    if (n.dz < -zl - 45 || (0 < n.dz && n.dz < zl))
        moved = WalkStick(e, sx, 7);
    else if (n.dz > zl + 45 || (-zl < n.dz && n.dz <= 0))
        moved = WalkStick(e, sx, -7);
    else
        moved = WalkStick(e, n.dx > 0 ? 10 : -10, 0);
    return moved ? 0 : -1;
}

// The nearest member is the target, as in types 17 to 20: no action routine starts without one.
Nearest AimAtNearest(EnemyActor* e, const Candidates& c, f32 radius = 0, f32 innerRadius = 0) {
    Nearest n = FindNearest(e, c, radius, innerRadius);
    SetTarget(e, n.member);
    return n;
}

// Types 10 to 12: N with the close steps within 50.
u8 TrioCloseSteps(EnemyActor* e) {
    return AimAtNearest(e, GatherCandidates(), 50).closeSteps;
}

// Types 17 to 20: the nearest member as target, the lane member and the
// count of members within the radius.
struct WeightedScan {
    PartyMember* lane;
    u8 count;
};

WeightedScan ScanForWeighted(EnemyActor* e, f32 radius) {
    e->target = NONE_U8;
    Candidates c = GatherCandidates();
    SetTarget(e, FindNearest(e, c).member);
    return {FindLane(e, c).member, CountWithin(e, c, radius)};
}

// The shape of types 19 and 20: a near and a far draw, then keep away and
// the fallback draw on the lane member.
bool RunTwoSetDraw(EnemyActor* e, f32 radius, bool (*draw)(EnemyActor*, u8, u8)) {
    WeightedScan s = ScanForWeighted(e, radius);
    if (s.count == 1 && draw(e, 1, 0)) return true;
    if (s.count == 0) {
        SetTarget(e, s.lane);
        if (draw(e, 0, 0)) return true;
    }
    if (KeepAway(e)) return false;
    SetTarget(e, s.lane);
    return draw(e, 1, 1);
}

} // namespace

bool RunMeleeAndRangedBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Nearest n = FindNearest(e, GatherCandidates());
    if (!n.member) return false;
    SetTarget(e, n.member);
    if (n.distance > 300 && UseAbility(e, 1)) return true;
    if (n.distance < 50) {
        if (Half() && UseAbility(e, 0)) return true;
        if (UseBasicAttack(e)) return true;
    }
    f32 dx = n.member->x - e->x, dz = n.member->z - e->z;
    // Walks in along all three axes' distance, so a member above it slows
    // the approach.
    if (n.distance == 0)
        WalkStick(e, 0, 0);
    else
        WalkStick(e, static_cast<i32>(dx / n.distance * 10), static_cast<i32>(-dz / n.distance * 10));
    return false;
}

bool RunWoundedTargetAbilityBehaviour(EnemyActor* e) {
    return RunWoundedTarget(e, AnyAbilityStrike);
}

bool RunWoundedTargetStrikeBehaviour(EnemyActor* e) {
    return RunWoundedTarget(e, FirstAbilityStrike);
}

bool RunComboFighterBehaviour(EnemyActor* e) {
    if (WanderStep(e)) return false;
    Nearest near = FindNearest(e, GatherCandidates());
    PartyMember* m = near.member;
    if (!m) return false;
    Offsets n = OffsetsTo(e, m);
    if (e->ap > 21) {
        if (FollowCombo(e, n)) return true;
        SetTarget(e, m);
        i32 decision = ComboDecision(e, m, n, near.distance);
        if (decision >= 0) {
            if (ActOnDecision(e, decision)) return true;
        } else if (FlankingStep(e, m, n)) {
            return false;
        }
    }
    i32 approach = Approach(e, m, n);
    if (approach >= 0) return approach == 1;
    SetTarget(e, m);
    for (u8 s : {u8{3}, u8{0}, u8{1}, u8{2}, ACTION_SLOT_BASIC})
        if (UseActionSlot(e, s)) return true;
    e->motion = MOTION_STAND;
    return false;
}

bool RunCrowdBurstBehaviour(EnemyActor* e) {
    if (WanderStep(e)) return false;
    Candidates c = GatherCandidates();
    Nearest n = FindNearest(e, c);
    if (!n.member) return false;
    u8 c40 = CountWithin(e, c, 40);
    f32 dx = n.member->x - e->x;
    if (n.distance > 100) {
        if (std::fabs(dx) > 50) {
            WalkStick(e, dx > 0 ? 10 : -10, 0);
            return false;
        }
    } else if (c40 >= 2) {
        SetTarget(e, n.member);
        if (e->ap >= 5 && e->abilityCount > 0 ? UseAbility(e, 0) : UseBasicAttack(e)) return true;
    } else if (c40 == 1) {
        // Guards only against a lone member whose attack holds it in place.
        if (IsActing(n.member) && !(n.member->actionFlags & ACTION_DETACHED) && Half()) {
            e->motion = MOTION_GUARD;
            TurnToward(e, dx);
            return false;
        }
        SetTarget(e, n.member);
        if (UseBasicAttack(e)) return true;
    }
    WalkToward(e, n.member);
    return false;
}

bool RunCounterBehaviour(EnemyActor* e) {
    e->target = NONE_U8;
    if (WanderStep(e)) return false;
    // A member paralysed while its detached attack runs still counts as an
    // attacker, though it is no candidate for the wounded draw.
    Candidates attackers;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember* m = &partyBlock.members[i];
        if (IsActingMember(i) && m->hp > 0 && m->target == e->slot && IsActing(m))
            attackers.members[attackers.count++] = m;
    }
    if (PartyMember* a = FindNearest(e, attackers).member) {
        SetTarget(e, a);
        if (UseAbility(e, 0)) return true;
    }
    if (PartyMember* t = WoundedDraw(GatherCandidates())) {
        SetTarget(e, t);
        if (UseBasicAttack(e)) return true;
    }
    KeepAway(e);
    return false;
}

bool RunLaneSniperBehaviour(EnemyActor* e) {
    // The wander step runs a second time when the first did not move it, so
    // a standing one sets off with 15 in 64 a frame; the boss is tuned so.
    if (Wandered(e) || Wandered(e)) return false;
    Candidates c = GatherCandidates();
    Nearest n = AimAtNearest(e, c);
    auto end = [e] { return EndBlock(e, [e] { return UseAbility(e, 1) || UseBasicAttack(e); }); };
    if (!n.member) return end();
    f32 dzN = e->z - n.member->z;
    u8 c50 = CountWithin(e, c, 50), c150 = CountWithin(e, c, 150), c200 = CountWithin(e, c, 200);
    if (c50 == 0 && std::fabs(dzN) < 60) {
        if (c200 == 0 && UseAbility(e, 0)) return true;
        if (c200 < 2 && UseAbility(e, 1)) return true;
        if (UseBasicAttack(e)) return true;
        KeepAway(e);
        return false;
    }
    if (c50 == 0) {
        if (StepOnLane(e, n.member, true)) return false;
    } else if (c50 == 1) {
        if (c150 == 1 && UseAbility(e, 1)) return true;
        if (EitherOrder([e] { return UseAbility(e, 1); }, [e] { return UseBasicAttack(e); })) return true;
    } else if (KeepAway(e)) {
        return false;
    }
    return end();
}

bool RunHuntWeakestBehaviour(EnemyActor* e) {
    if (WanderStep(e)) return false;
    Candidates c = GatherCandidates();
    Nearest n = FindNearest(e, c);
    u8 c50 = CountWithin(e, c, 50), c150 = CountWithin(e, c, 150);
    PartyMember* weakest = nullptr;
    for (u8 i = 0; i < c.count; ++i)
        if (!weakest || c.members[i]->hp < weakest->hp) weakest = c.members[i];
    if (c50 == 0) {
        if (weakest && WalkToward(e, weakest)) return false;
    } else if (c50 == 1) {
        SetTarget(e, n.member);
        if ((c150 == 1 || Half()) && UseAbility(e, 0)) return true;
        if (UseBasicAttack(e)) return true;
    }
    return EndBlock(e, [&] {
        SetTarget(e, n.member);
        return (Half() && UseAbility(e, 0)) || UseBasicAttack(e);
    });
}

bool RunLaneGunnerBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Candidates c = GatherCandidates();
    u8 c50 = 0;
    for (u8 i = 0; i < c.count; ++i)
        if (DistanceBetween(e, c.members[i]) < 50) {
            ++c50;
            SetTarget(e, c.members[i]);
        }
    if (c50 == 0) {
        Lane l = FindLane(e, c);
        SetTarget(e, l.member);
        if (l.member) {
            if (l.dz < 50) {
                if (UseBasicAttack(e)) return true;
            } else if (StepOnLane(e, l.member, true)) {
                return false;
            }
        }
    } else if (c50 == 1) {
        if (UseAbility(e, 0) || UseBasicAttack(e)) return true;
    }
    return EndBlock(e, [e] { return UseAbility(e, 0) || UseBasicAttack(e); });
}

bool RunStrikerBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    if (TrioCloseSteps(e) >= 2) return false;
    if (platform::Random() % 100 > 87 && UseAbility(e, 0)) return true;
    return UseBasicAttack(e);
}

bool RunRandomAbilityBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    u8 c50 = TrioCloseSteps(e);
    if (c50 >= 2) return false;
    if ((c50 == 0 || Half()) && UseFirstAbilityOnRandomMember(e)) return true;
    return UseBasicAttack(e);
}

bool RunSecondAbilityBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Candidates c = GatherCandidates();
    u8 c50 = AimAtNearest(e, c, 50).closeSteps;
    if (c50 >= 2) return false;
    if (c50 == 0) {
        // This chance of rand () % 1 never comes up; the trio was balanced
        // with ability 1 alone at close range in its lane.
        if (FindLane(e, c).dz < 40 && Chance(1) && UseAbility(e, 0)) return true;
        return UseAbility(e, 1) || UseBasicAttack(e);
    }
    if (Chance(8) && UseAbility(e, 0)) return true;
    if (Chance(4) && UseAbility(e, 1)) return true;
    return UseBasicAttack(e);
}

bool RunRangeBandCasterBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Candidates c = GatherCandidates();
    Lane l = FindLane(e, c);
    Nearest n = AimAtNearest(e, c, 300, 150);
    if (n.closeStepsInner == 1) {
        if ((Chance(4) && UseAbility(e, 1)) || UseBasicAttack(e)) return true;
    } else if (n.closeStepsInner == 0) {
        SetTarget(e, l.member);
        if (n.closeSteps == 0) {
            if (l.dz < 60 && Chance(8) && UseAbility(e, 0)) return true;
            if (l.dz < 200 && Chance(4) && UseAbility(e, 2)) return true;
        }
        if (UseAbility(e, 1)) return true;
    }
    return EndBlock(e, [e] { return (Half() && UseAbility(e, 1)) || UseBasicAttack(e); });
}

bool RunLaneCasterBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Candidates c = GatherCandidates();
    Lane l = FindLane(e, c);
    u8 c130 = AimAtNearest(e, c, 130).closeSteps;
    if (c130 == 1) {
        if ((Chance(4) && UseAbility(e, 2)) || UseBasicAttack(e)) return true;
    } else if (c130 == 0 && l.member) {
        if (l.dz >= 60) {
            if (StepOnLane(e, l.member, false)) return false;
        } else {
            SetTarget(e, l.member);
            if (Chance(4) && e->abilityCount >= 2 ? UseAbility(e, 1) : UseAbility(e, 0)) return true;
        }
    } else if (c130 >= 2) {
        if (UseAbility(e, 2)) return true;
    }
    return EndBlock(e, [e] { return (Chance(4) && UseAbility(e, 2)) || UseBasicAttack(e); });
}

bool RunLaneStrikerBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Candidates c = GatherCandidates();
    Lane l = FindLane(e, c);
    u8 c50 = AimAtNearest(e, c, 50).closeSteps;
    if (c50 == 1) {
        if ((Half() && UseAbility(e, 0)) || UseBasicAttack(e)) return true;
    } else if (c50 == 0 && l.member) {
        if (l.dz < 60) {
            if (!l.linedUp) {
                SetTarget(e, l.member);
                if (Chance(8) && UseAbility(e, 0)) return true;
                if (Chance(4) && UseAbility(e, 1)) return true;
            } else {
                SetTarget(e, l.linedUp);
                if (UseAbility(e, 0)) return true;
            }
        }
        if (!(e->actionFlags & ACTION_STARTED) && StepOnLane(e, l.member, false)) return false;
    }
    return EndBlock(e, [e] { return UseBasicAttack(e); });
}

bool RunLongRangeCasterBehaviour(EnemyActor* e) {
    if (Wandered(e)) return false;
    Nearest n = AimAtNearest(e, GatherCandidates(), 50);
    if (n.closeSteps == 1) {
        if ((Chance(4) && UseAbility(e, 2)) || UseBasicAttack(e)) return true;
    } else if (n.closeSteps == 0) {
        if (n.distance >= 150 && platform::Random() % 100 < 80 && UseAbility(e, 0)) return true;
        if ((Chance(3) && UseAbility(e, 2)) || UseAbility(e, 1)) return true;
    }
    return EndBlock(e, [e] { return UseAbility(e, 2) || UseBasicAttack(e); });
}

bool RunWeightedActionBehaviour(EnemyActor* e) {
    WeightedScan s = ScanForWeighted(e, 100);
    if (s.count == 1 && TryWeightedActionType17(e, 1)) return true;
    if (s.count == 0 && TryWeightedActionType17(e, 0)) return true;
    return EndBlock(e, [e] { return TryWeightedActionType17(e, 1); });
}

bool RunLevelWeightedBehaviour(EnemyActor* e) {
    WeightedScan s = ScanForWeighted(e, 70);
    if (s.count == 1 && TryWeightedActionType18(e, 1)) return true;
    if (s.count == 0 && !(e->actionFlags & ACTION_STARTED) && s.lane) {
        SetTarget(e, s.lane);
        if (TryWeightedActionType18(e, 0)) return true;
        if (WalkToward(e, s.lane)) return false;
    }
    return EndBlock(e, [e] { return TryWeightedActionType18(e, 1); });
}

bool RunSixActionBehaviour(EnemyActor* e) {
    return RunTwoSetDraw(e, 70, TryWeightedActionType19);
}

bool RunGuardingBehaviour(EnemyActor* e) {
    i32& guard = e->aiWork.wanderTimer;
    if (guard == 0 && (platform::Random() & 14) == 0) guard = (platform::Random() & 31) + 20;
    if (guard != 0) {
        --guard;
        e->motion = MOTION_GUARD;
        return false;
    }
    return RunTwoSetDraw(e, 100, TryWeightedActionType20);
}
