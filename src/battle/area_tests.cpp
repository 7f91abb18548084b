/*
 * Tests attack shapes against the boxes of one side's combatants and answers with a bit mask, bit
 * i being member i or enemy slot i. The searches walk the slots through Candidate, which drops
 * those that cannot be reached, and then apply their overlap test; the nearest and highest
 * searches keep one best bit instead of collecting them all. Nothing here writes to an actor, so a
 * caller that wants a target struck once must add the result to the attacker's hitMask itself.
 */
#include "battle/area_tests.h"

#include <cmath>

#include "battle/battle_state.h"

namespace {

// Starting value of the searches for a single target; a candidate at this distance or farther is
// never chosen.
constexpr f32 NO_DISTANCE = 5000;
constexpr f32 ARENA_FAR_EDGE = 1280;

// Candidate i of a side, or null when it cannot be reached: a member that is
// not acting or has no HP, an enemy slot that is empty, down or hidden.
const Actor* Candidate(u8 side, u8 i) {
    if (side) {
        if (!IsActingMember(i)) return nullptr;
        const Actor* m = &partyBlock.members[i];
        return m->hp > 0 ? m : nullptr;
    }
    const EnemyActor* e = &battleState.enemies[i];
    if (e->presence == 0 || e->hp == 0 || (e->ailments & AILMENT_HIDDEN)) return nullptr;
    return e;
}

u8 CandidateCount(u8 side) {
    return side ? PARTY_SIZE : ENEMY_SLOTS;
}

// With a null attacker nobody is skipped.
bool InHitMask(const Actor* attacker, u8 i) {
    return attacker && (attacker->hitMask & (1u << i));
}

// x and z are the centre of the body but y is its feet, so it spans y to y + height.
bool OverlapsBox(const Actor* c, const HitBox* b) {
    return c->x - c->halfWidth < b->xMax && c->x + c->halfWidth > b->xMin && c->z - c->halfDepth < b->zMax &&
           c->z + c->halfDepth > b->zMin && c->y < b->yMax && c->y + c->height > b->yMin;
}

// The lane of the firing-line searches: x from x to the far edge, or from 0
// to x, over a depth.
bool OverlapsLane(const Actor* c, f32 xFrom, f32 xTo, f32 zMin, f32 zMax) {
    return c->x - c->halfWidth < xTo && c->x + c->halfWidth > xFrom && c->z - c->halfDepth < zMax &&
           c->z + c->halfDepth > zMin;
}

} // namespace

bool BoxMeetsActor(const HitBox* box, const Actor* actor) {
    return OverlapsBox(actor, box);
}

u8 HitTestBox(const HitBox* box, u8 side, const Actor* attacker) {
    u8 mask = 0;
    for (u8 i = 0; i < CandidateCount(side); ++i) {
        const Actor* c = Candidate(side, i);
        if (c && !InHitMask(attacker, i) && OverlapsBox(c, box)) mask |= static_cast<u8>(1u << i);
    }
    return mask;
}

// The depth is measured to the enemy's far edge: with the actor at x 100 facing plus x and an
// enemy at 150 of half width 10, d is 160 - 100 - 7 = 53, so the enemy's box must come within 53
// of the actor's z. A facingX of 0 counts as minus x.
u8 HitTestWedge(const Actor* actor) {
    u8 mask = 0;
    f32 chest = actor->y + 16;
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        const Actor* e = Candidate(0, i);
        if (!e || !(e->y < chest && chest < e->y + e->height)) continue;
        // The wedge widens by 1 in z per unit of x ahead of the actor.
        f32 d =
            actor->facingX > 0 ? (e->x + e->halfWidth) - actor->x - 7 : actor->x - 7 - (e->x - e->halfWidth);
        if (d > 0 && e->z - e->halfDepth < actor->z + d && e->z + e->halfDepth > actor->z - d)
            mask |= static_cast<u8>(1u << i);
    }
    return mask;
}

// The body's size is added to the squared radius: radius 30, half width 10 and height 40 give 900
// + 200 + 400 = 1500, a reach of about 38.7 from the point to the feet.
bool IsWithinRadius(const f32* point, f32 radius, const Actor* actor) {
    f32 dx = actor->x - point[0], dy = actor->y - point[1], dz = actor->z - point[2];
    i32 halfWidthSquared = actor->halfWidth * actor->halfWidth;
    f32 halfHeight = actor->height / 2.0f;
    return dx * dx + dy * dy + dz * dz - 2 * halfWidthSquared - halfHeight * halfHeight < radius * radius;
}

u8 HitTestBlast(const f32* centre, f32 radius, u8 side, const Actor* attacker) {
    // HitBox lists yMax before yMin, hence plus before minus. The cube has to be met too, since
    // the enlarged radius alone could reach past it.
    HitBox cube{centre[2] - radius, centre[2] + radius, centre[0] - radius,
                centre[0] + radius, centre[1] + radius, centre[1] - radius};
    u8 mask = 0;
    for (u8 i = 0; i < CandidateCount(side); ++i) {
        const Actor* c = Candidate(side, i);
        if (c && !InHitMask(attacker, i) && OverlapsBox(c, &cube) && IsWithinRadius(centre, radius, c))
            mask |= static_cast<u8>(1u << i);
    }
    return mask;
}

// The line has no thickness in y: a body counts only when y lies strictly between its feet and its
// top. Candidates are ranked along x alone, whatever their depth.
u8 FindNearestInLane(f32 x, f32 y, f32 z, u8 halfDepth, i8 direction, u8 side) {
    f32 xFrom = direction > 0 ? x : 0;
    f32 xTo = direction > 0 ? ARENA_FAR_EDGE : x;
    f32 best = NO_DISTANCE;
    u8 found = 0;
    for (u8 i = 0; i < CandidateCount(side); ++i) {
        const Actor* c = Candidate(side, i);
        if (!c || !OverlapsLane(c, xFrom, xTo, z - halfDepth, z + halfDepth)) continue;
        if (!(c->y < y && y < c->y + c->height)) continue;
        f32 d = std::fabs(c->x - x);
        if (d < best) {
            best = d;
            found = static_cast<u8>(1u << i);
        }
    }
    return found;
}

u8 FindNearestInFront(const Actor* actor, i8 direction, u8 side) {
    // The lane starts at the actor's own front edge; as overlaps are strict, the actor cannot find
    // itself when its own side is searched.
    f32 xFrom = direction > 0 ? actor->x + actor->halfWidth : 0;
    f32 xTo = direction > 0 ? ARENA_FAR_EDGE : actor->x - actor->halfWidth;
    f32 best = NO_DISTANCE;
    u8 found = 0;
    for (u8 i = 0; i < CandidateCount(side); ++i) {
        const Actor* c = Candidate(side, i);
        if (!c || !OverlapsLane(c, xFrom, xTo, actor->z - actor->halfDepth, actor->z + actor->halfDepth))
            continue;
        if (!(c->y < actor->y + actor->height && c->y + c->height > actor->y)) continue;
        f32 d = std::fabs(c->x - actor->x);
        if (d < best) {
            best = d;
            found = static_cast<u8>(1u << i);
        }
    }
    return found;
}

// Ranks centres from the edge the attack enters by: going plus x with xMin 200, centres at 190 and
// 210 score -10 and 10, and the first wins.
u8 FindNearestInBox(const HitBox* box, i8 direction, u8 side, const Actor* attacker) {
    f32 best = NO_DISTANCE;
    u8 found = 0;
    for (u8 i = 0; i < CandidateCount(side); ++i) {
        const Actor* c = Candidate(side, i);
        if (!c || InHitMask(attacker, i) || !OverlapsBox(c, box)) continue;
        // Signed: a candidate whose centre lies behind the near edge wins.
        f32 d = direction > 0 ? c->x - box->xMin : box->xMax - c->x;
        if (d < best) {
            best = d;
            found = static_cast<u8>(1u << i);
        }
    }
    return found;
}

u8 FindHighestPartyMemberInBox(const HitBox* box, const Actor* attacker) {
    f32 best = NO_DISTANCE;
    u8 found = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const Actor* c = Candidate(1, i);
        if (!c || InHitMask(attacker, i) || !OverlapsBox(c, box)) continue;
        // The smallest gap below the box top means the highest feet: with yMax 100, feet at 0 and
        // 30 give 100 and 70, so the second is taken.
        f32 d = box->yMax - c->y;
        if (d < best) {
            best = d;
            found = static_cast<u8>(1u << i);
        }
    }
    return found;
}
