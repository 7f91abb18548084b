#include "battle/arena_movement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/battle_state.h"
#include "battle/contact.h"
#include "field/field_object_layer.h"
#include "platform/crt.h"

namespace {

// Push-outs one horizontal move may take. Each one places the actor against
// a face, so more than the other eleven combatants means it is squeezed
// between them and gets no further.
constexpr u32 PUSH_OUT_LIMIT = 16;

// The other combatants in scan order: the acting members, then the eight
// enemy slots; the actor itself is skipped.
template <class F> void ForEachOther(const Actor* self, F&& visit) {
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (IsActingMember(i) && &partyBlock.members[i] != self)
            visit(static_cast<Actor*>(&partyBlock.members[i]));
    for (EnemyActor& e : battleState.enemies)
        if (&e != self) visit(static_cast<Actor*>(&e));
}

Actor* FirstOverlapping(const Actor* actor) {
    Actor* found = nullptr;
    ForEachOther(actor, [&](Actor* o) {
        if (!found && ActorsOverlap(actor, o)) found = o;
    });
    return found;
}

// An actor already inside another without moving has no direction of travel;
// it leaves along the shallowest of the four ways out.
void PushOutStill(Actor* a, const Actor* o) {
    f32 toPlusX = (o->x + o->halfWidth) - (a->x - a->halfWidth);
    f32 toMinusX = (a->x + a->halfWidth) - (o->x - o->halfWidth);
    f32 toPlusZ = (o->z + o->halfDepth) - (a->z - a->halfDepth);
    f32 toMinusZ = (a->z + a->halfDepth) - (o->z - o->halfDepth);
    f32 least = std::min({toPlusX, toMinusX, toPlusZ, toMinusZ});
    if (least == toPlusX)
        a->x = o->x + o->halfWidth + a->halfWidth;
    else if (least == toMinusX)
        a->x = o->x - o->halfWidth - a->halfWidth;
    else if (least == toPlusZ)
        a->z = o->z + o->halfDepth + a->halfDepth;
    else
        a->z = o->z - o->halfDepth - a->halfDepth;
}

// Moves value by step toward the limits low..high; a step that would pass a
// limit stops on it.
f32 StepWithin(f32 value, f32 step, f32 low, f32 high) {
    if (step < 0) return std::max(value + step, low);
    if (step > 0) return std::min(value + step, high);
    return value;
}

PadVector StickToward(f32 dx, f32 dz) {
    PadVector stick;
    f32 length = std::sqrt(dx * dx + dz * dz);
    if (length == 0) return stick;
    stick.x = static_cast<i16>(dx * 10 / length);
    stick.z = static_cast<i16>(dz * 10 / length);
    return stick;
}

// Steps 6 to 10 of an approach: the way back is excluded, blocked sides are
// walked around, and the step is taken.
bool StepAround(Actor* a, PadVector stick, u8 allowed) {
    if (stick.x > 0) allowed &= ~SIDE_MINUS_X;
    if (stick.x < 0) allowed &= ~SIDE_PLUS_X;
    if (stick.z > 0) allowed &= ~SIDE_PLUS_Z;
    if (stick.z < 0) allowed &= ~SIDE_MINUS_Z;
    ForEachOther(a, [&](Actor* o) {
        if (o->hp > 0) allowed &= GetContactSides(a, o);
    });
    allowed &= 0x0F;
    if (allowed == 0) return false;
    if ((stick.x > 0 && !(allowed & SIDE_PLUS_X)) || (stick.x < 0 && !(allowed & SIDE_MINUS_X))) {
        stick.x = 0;
        if (allowed & SIDE_PLUS_Z)
            stick.z = -10;
        else if (allowed & SIDE_MINUS_Z)
            stick.z = 10;
    }
    if ((stick.z < 0 && !(allowed & SIDE_PLUS_Z)) || (stick.z > 0 && !(allowed & SIDE_MINUS_Z))) {
        stick.z = 0;
        if (allowed & SIDE_PLUS_X)
            stick.x = 10;
        else if (allowed & SIDE_MINUS_X)
            stick.x = -10;
    }
    MoveStep(a, stick);
    return true;
}

Actor* LivingTarget(const Actor* actor) {
    Actor* t = CombatantOfSlot(actor->target);
    return t && t->hp > 0 ? t : nullptr;
}

f32 DrawCoordinate(i16 low, i16 span) {
    return static_cast<f32>(platform::Random() % span + low);
}

} // namespace

bool MoveVertical(Actor* actor) {
    f32& stepY = actor->step[1];
    f32 height = actor->height;
    if (stepY > -height) stepY -= 1;
    if (stepY < 0)
        actor->y = actor->y + stepY > 0 ? actor->y + stepY : 0;
    else if (stepY > 0)
        actor->y += stepY;
    bool airborne = actor->y != 0;
    // In scan order, so the last combatant met decides where the actor stays.
    ForEachOther(actor, [&](Actor* o) {
        if (!ActorsOverlap(actor, o)) return;
        actor->y = stepY < 0 ? o->y + o->height : o->y - actor->height;
        stepY = 0;
        airborne = false;
    });
    f32& knockY = actor->knockback[1];
    if (airborne) {
        knockY = knockY > 1 - height ? knockY - 1 : -height;
        // Never exactly 0, so that an actor in the air stays reeling.
        if (knockY == 0) knockY = -1;
        return false;
    }
    actor->step[0] = 0;
    actor->step[2] = 0;
    knockY = 0;
    return true;
}

void MoveHorizontal(Actor* actor) {
    f32 oldX = actor->x, oldZ = actor->z;
    f32 scale = (actor->ailments & AILMENT_SLOW) ? 0.1f : 1.0f;
    actor->x = StepWithin(actor->x, actor->step[0] * scale, ARENA_MIN + actor->halfWidth,
                          ARENA_MAX - actor->halfWidth);
    actor->z = StepWithin(actor->z, actor->step[2] * scale, ARENA_MIN + actor->halfDepth,
                          ARENA_MAX - actor->halfDepth);

    bool settled = false;
    for (u32 pass = 0; pass < PUSH_OUT_LIMIT && !settled; ++pass) {
        const Actor* o = FirstOverlapping(actor);
        if (!o) {
            settled = true;
            break;
        }
        f32 dx = actor->x - oldX, dz = actor->z - oldZ;
        if (dx == 0 && dz == 0) {
            PushOutStill(actor, o);
            continue;
        }
        f32 penX = dx > 0 ? (actor->x + actor->halfWidth) - (o->x - o->halfWidth)
                          : (o->x + o->halfWidth) - (actor->x - actor->halfWidth);
        f32 penZ = dz > 0 ? (actor->z + actor->halfDepth) - (o->z - o->halfDepth)
                          : (o->z + o->halfDepth) - (actor->z - actor->halfDepth);
        // Out through the face crossed last, backed up along the path on the
        // other axis, so the actor stops where it touched.
        if (std::fabs(dz) * penX > std::fabs(dx) * penZ) {
            actor->z =
                dz > 0 ? o->z - o->halfDepth - actor->halfDepth : o->z + o->halfDepth + actor->halfDepth;
            actor->x -= penZ * dx / std::fabs(dz);
        } else {
            actor->x =
                dx > 0 ? o->x - o->halfWidth - actor->halfWidth : o->x + o->halfWidth + actor->halfWidth;
            actor->z -= penX * dz / std::fabs(dx);
        }
    }
    if (!settled && FirstOverlapping(actor)) {
        actor->x = oldX;
        actor->z = oldZ;
    }
    actor->step[0] = actor->step[1] = actor->step[2] = 0;
}

bool MoveStep(Actor* actor, PadVector stick) {
    if (MoveVertical(actor)) {
        actor->step[0] = stick.x * actor->walkSpeed / 10;
        actor->step[2] = -stick.z * actor->walkSpeed / 10;
        if (actor->step[0] == 0 && actor->step[2] == 0) {
            actor->motion = MOTION_STAND;
            return false;
        }
        actor->facingX = actor->step[0];
        actor->facingZ = -actor->step[2];
        actor->motion = MOTION_WALK;
    }
    MoveHorizontal(actor);
    return true;
}

u8 GetFacingSector(const Actor* actor, u8 sectors) {
    constexpr f32 QUARTER = std::numbers::pi_v<f32> / 4;
    constexpr f32 HALF = std::numbers::pi_v<f32> / 2;
    constexpr f32 THREE_QUARTERS = 3 * std::numbers::pi_v<f32> / 4;
    f32 a = std::atan2(actor->facingZ, actor->facingX);
    if (sectors == 2) return (a < -HALF || a > HALF) ? 1 : 0;
    if (sectors != 4) return 0;
    if (-THREE_QUARTERS < a && a < -QUARTER) return 0;
    if (-QUARTER <= a && a <= QUARTER) return 1;
    if (QUARTER < a && a < THREE_QUARTERS) return 2;
    return 3;
}

u8 MemberAnimationOf(const Actor* member) {
    if (member->motion <= MOTION_WALK)
        return static_cast<u8>(member->motion * 4 + GetFacingSector(member, 4));
    return static_cast<u8>(member->motion * 2 + 4 + GetFacingSector(member, 2));
}

u8 EnemyAnimationOf(const Actor* enemy) {
    return static_cast<u8>(enemy->motion * 2 + GetFacingSector(enemy, 2));
}

u8 MemberMotionOfAnimation(u8 animation) {
    return animation < 8 ? animation / 4 : animation / 2 - 2;
}

u8 EnemyMotionOfAnimation(u8 animation) {
    return animation / 2;
}

namespace {

void ShowAnimation(u8 animation, u8 (*motionOf)(u8), const Actor* actor) {
    FieldObjectLayer* layer = battleState.objectLayer;
    if (!layer) return;
    u8 current = 0;
    layer->GetAnimationState(&current, nullptr, nullptr, actor->slot);
    if (motionOf(current) == motionOf(animation))
        layer->SetAnimationKeepStep(animation, actor->slot);
    else
        layer->SetAnimation(animation, actor->slot);
}

} // namespace

void UpdateMemberAnimation(const Actor* member) {
    ShowAnimation(MemberAnimationOf(member), MemberMotionOfAnimation, member);
}

void UpdateEnemyAnimation(const Actor* enemy) {
    ShowAnimation(EnemyAnimationOf(enemy), EnemyMotionOfAnimation, enemy);
}

void ChooseTarget(Actor* actor) {
    u8 target = NONE_U8, fallback = NONE_U8;
    f32 nearest = 10000, nearestFree = 10000;
    auto consider = [&](const Actor* other, u8 slot) {
        u8 improved = 0, inFront = 0;
        f32 d = MeasureTargetAhead(actor, other, &nearest, &improved, &inFront);
        if (inFront && d < nearestFree && (FindFreeSidesOfTarget(actor, other) & 0x0C)) {
            target = slot;
            nearestFree = d;
        } else if (improved) {
            fallback = slot;
        }
    };
    if (actor->slot < PARTY_SIZE) {
        for (u8 i = 0; i < ENEMY_SLOTS; ++i)
            if (battleState.enemies[i].presence != 0)
                consider(&battleState.enemies[i], static_cast<u8>(FIRST_ENEMY_SLOT + i));
    } else {
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            if (IsActingMember(i)) consider(&partyBlock.members[i], i);
    }
    actor->target = target != NONE_U8 ? target : fallback;
}

u8 FindFreeSidesOfTarget(const Actor* actor, const Actor* target) {
    u8 result = 0xFF;
    // Kept in 8 bits as the game always had it; only boxes over 250 units
    // wide would wrap.
    u8 room = static_cast<u8>(target->halfWidth + 2 * actor->halfWidth);
    ForEachOther(actor, [&](const Actor* o) {
        if (o == target || o->hp == 0) return;
        if (!(o->z + o->halfDepth > target->z - target->halfDepth &&
              o->z - o->halfDepth < target->z + target->halfDepth))
            return;
        if (o->x > target->x && (o->x - o->halfWidth) - (target->x + target->halfWidth) < room)
            result &= ~SIDE_PLUS_X;
        if (o->x < target->x && (target->x - target->halfWidth) - (o->x + o->halfWidth) < room)
            result &= ~SIDE_MINUS_X;
    });
    if (target->x - ARENA_MIN < room)
        result &= ~SIDE_MINUS_X;
    else if (ARENA_MAX - target->x < room)
        result &= ~SIDE_PLUS_X;
    return result;
}

bool ApproachTarget(Actor* a) {
    const Actor* t = LivingTarget(a);
    if (!t) return false;
    f32 dx = t->x - a->x, dz = a->z - t->z;
    u8 sides = FindFreeSidesOfTarget(a, t) & (SIDE_PLUS_X | SIDE_MINUS_X);
    if (sides == 0) return false;
    u8 allowed = 0x0F;
    f32 w = static_cast<f32>(t->halfWidth + a->halfWidth + 1);
    f32 d = static_cast<f32>(a->halfDepth + t->halfDepth + 16);
    // Walking round the target to its free side: the goal moves D in z to
    // the actor's own side of it.
    auto sidestep = [&] { dz = dz <= 0 ? dz + d : dz - d; };
    if (sides == SIDE_MINUS_X) {
        if (dx < 0) sidestep();
        dx -= w;
        if (dx < 0) allowed &= ~SIDE_PLUS_X;
    } else if (sides == SIDE_PLUS_X) {
        f32 before = dx;
        if (dx > 0) sidestep();
        dx += w;
        // The party and the enemies test the way back on either side of the
        // shift; the behaviours were tuned with it.
        if ((t->slot < PARTY_SIZE ? before : dx) > 0) allowed &= ~SIDE_MINUS_X;
    } else {
        dx = dx <= 0 ? dx + w : dx - w;
    }
    bool outsideDepth =
        a->z > t->z + t->halfDepth + a->halfDepth || a->z < t->z - t->halfDepth - a->halfDepth;
    bool besidePlus = a->x > t->x + t->halfWidth + a->halfWidth &&
                      a->x < t->x + t->halfWidth + 2 * a->halfWidth && (sides & SIDE_PLUS_X);
    bool besideMinus = a->x > t->x - t->halfWidth - 2 * a->halfWidth &&
                       a->x < t->x - t->halfWidth - a->halfWidth && (sides & SIDE_MINUS_X);
    if (outsideDepth && (besidePlus || besideMinus)) dx = 0;
    return StepAround(a, StickToward(dx, dz), allowed);
}

bool ApproachTargetAlongX(Actor* a) {
    const Actor* t = LivingTarget(a);
    if (!t) return false;
    f32 dx = t->x - a->x, dz = a->z - t->z;
    f32 w = static_cast<f32>(t->halfWidth + a->halfWidth + 1);
    // Only backs off to the touching gap; never closes in along x.
    f32 gx = dx <= 0 ? dx + w : dx - w;
    if ((gx > 0 && dx > 0) || (gx < 0 && dx < 0)) gx = 0;
    return StepAround(a, StickToward(gx, dz), 0x0F);
}

u8 FindOpenDirections(const Actor* a) {
    u8 open = 0x0F;
    // The half width serves for both axes, in 8 bits as the game had it.
    u8 room = static_cast<u8>(2 * a->halfWidth);
    ForEachOther(a, [&](const Actor* o) {
        if (o->hp == 0) return;
        if (o->z + o->halfDepth > a->z - a->halfDepth && o->z - o->halfDepth < a->z + a->halfDepth) {
            // Each blocker has its own way round, whether or not an earlier
            // one already shut this side.
            bool blocks = true;
            if (o->x > a->x && (o->x - o->halfWidth) - (a->x + a->halfWidth) < room)
                open &= ~SIDE_PLUS_X;
            else if (o->x < a->x && (a->x - a->halfWidth) - (o->x + o->halfWidth) < room)
                open &= ~SIDE_MINUS_X;
            else
                blocks = false;
            if (blocks) {
                // The way round o may be shut by a wall.
                if ((o->z - o->halfDepth) - ARENA_MIN < room)
                    open &= ~SIDE_MINUS_Z;
                else if (ARENA_MAX - (o->z + o->halfDepth) < room)
                    open &= ~SIDE_PLUS_Z;
            }
        }
        if (o->x + o->halfWidth > a->x - a->halfWidth && o->x - o->halfWidth < a->x + a->halfWidth) {
            bool blocks = true;
            if (o->z > a->z && (o->z - o->halfDepth) - (a->z + a->halfDepth) < room)
                open &= ~SIDE_PLUS_Z;
            else if (o->z < a->z && (a->z - a->halfDepth) - (o->z + o->halfDepth) < room)
                open &= ~SIDE_MINUS_Z;
            else
                blocks = false;
            if (blocks) {
                if ((o->x - o->halfWidth) - ARENA_MIN < room)
                    open &= ~SIDE_MINUS_X;
                else if (ARENA_MAX - (o->x + o->halfWidth) < room)
                    open &= ~SIDE_PLUS_X;
            }
        }
    });
    if (a->x - ARENA_MIN < room)
        open &= ~SIDE_MINUS_X;
    else if (ARENA_MAX - a->x < room)
        open &= ~SIDE_PLUS_X;
    if (a->z - ARENA_MIN < room)
        open &= ~SIDE_MINUS_Z;
    else if (ARENA_MAX - a->z < room)
        open &= ~SIDE_PLUS_Z;
    return open;
}

bool PlaceRandomly(f32 x, f32 z, Actor* actor) {
    // The half width also serves for z.
    i16 low = static_cast<i16>(ARENA_MIN + actor->halfWidth);
    i16 span = static_cast<i16>(768 - 2 * actor->halfWidth);
    if (x == 0) x = DrawCoordinate(low, span);
    if (z == 0) z = DrawCoordinate(low, span);
    const f32 was[3] = {actor->x, actor->y, actor->z};
    // A spot given beside someone at the wall is pulled inside the arena.
    auto put = [actor](f32 px, f32 pz) {
        actor->x = std::clamp(px, ARENA_MIN + actor->halfWidth, ARENA_MAX - actor->halfWidth);
        actor->z = std::clamp(pz, ARENA_MIN + actor->halfDepth, ARENA_MAX - actor->halfDepth);
    };
    put(x, z);
    actor->y = 0;
    for (u32 redraw = 0; redraw < PLACEMENT_REDRAW_LIMIT && FirstOverlapping(actor); ++redraw) {
        f32 drawnX = DrawCoordinate(low, span);
        put(drawnX, DrawCoordinate(low, span));
    }
    if (!FirstOverlapping(actor)) return true;
    actor->x = was[0];
    actor->y = was[1];
    actor->z = was[2];
    return false;
}
