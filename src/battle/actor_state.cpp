/*
 * Works out an actor's state and applies the effects that need no action of its own.
 * StepActorPhysics turns the stored knock-back into movement and wears it down; while some of it
 * is left, GetActorStateClass reports reeling unless the actor is down or locked. TickStatus
 * changes HP, AP and EN by the shared battle frame counter.
 */
#include "battle/actor_state.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_effect_pool.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "platform/crt.h"

namespace {

// Ailments that wear off by themselves, with the draw of rand () % 10000
// they need to exceed, in the order they are drawn for.
struct NaturalRecovery {
    u8 ailment;
    i32 threshold;
};
// With 9990 only the remainders 9991 to 9999 cure, nine values in 10000; slow has 14 and stun 49.
constexpr NaturalRecovery NATURAL_RECOVERY[] = {
    {AILMENT_BIND, 9990}, {AILMENT_SLOW, 9985}, {AILMENT_STUN, 9950}};

// A value within 1 of 0 becomes 0.
f32 DecayTowardZero(f32 v) {
    if (v > 1) return v - 1;
    if (v < -1) return v + 1;
    return 0;
}

} // namespace

u8 GetActorStateClass(const Actor* actor) {
    if (actor->hp == 0) return ACTOR_DOWN;
    if (actor->ailments & AILMENTS_LOCKING) return ACTOR_LOCKED;
    if (actor->knockback[0] != 0 || actor->knockback[1] != 0 || actor->knockback[2] != 0 ||
        actor->hitStun != 0)
        return ACTOR_REELING;
    if (actor->actionFlags & ACTION_STARTED) return ACTOR_ACTING;
    return ACTOR_IDLE;
}

// The stored routine pointer stays; clearing the flags is what keeps RunActionRoutine from calling
// it.
void CancelAction(Actor* actor) {
    actor->actionFlags = 0;
    soundEffectPool.StopLoopsOf(actor->slot);
}

void StepActorPhysics(Actor* actor) {
    f32 height = actor->height;
    actor->step[1] = std::clamp(actor->knockback[1], -height, height);
    bool grounded = MoveVertical(actor);
    // The half width bounds both floor axes.
    f32 reach = 2.0f * actor->halfWidth;
    // Set only now, because MoveVertical zeroes both floor steps of a grounded actor and would
    // cancel the slide.
    actor->step[0] = std::clamp(actor->knockback[0], -reach, reach);
    actor->step[2] = std::clamp(actor->knockback[2], -reach, reach);
    MoveHorizontal(actor);
    // Friction works on the ground alone: a push of 2.5 goes to 1.5, 0.5, then 0, while an
    // airborne actor keeps its floor speed.
    if (grounded) {
        actor->knockback[0] = DecayTowardZero(actor->knockback[0]);
        actor->knockback[2] = DecayTowardZero(actor->knockback[2]);
    }
}

void TickStatus(Actor* actor) {
    if (actor->hp == 0) return;
    for (const NaturalRecovery& r : NATURAL_RECOVERY)
        if ((actor->ailments & r.ailment) && platform::Random() % 10000 > r.threshold)
            actor->ailments &= static_cast<u8>(~r.ailment);

    if (battleState.frameCounter & 0x7F) return;
    // Losses go to ChangeHp as positive, gains as negative: with maxHp 240 poison passes 9 and the
    // accessory -7, and neither is ever less than 1 in size.
    if (actor->ailments & AILMENT_POISON)
        ChangeHp(static_cast<i32>(std::max<u32>(actor->maxHp / 25, 1)), actor);
    if (actor->accessoryEffects & (EFFECT_HP_REGEN | EFFECT_HP_REGEN << 8))
        ChangeHp(-static_cast<i32>(std::max<u32>(actor->maxHp >> 5, 1)), actor);
    if (actor->accessoryEffects & (EFFECT_AP_REGEN | EFFECT_AP_REGEN << 8)) {
        // There is no minimum of 1 here, so a maxAp below 32 regains nothing.
        u16 r = actor->maxAp >> 5;
        actor->ap = static_cast<u16>(std::min<u32>(actor->ap + r, actor->maxAp));
        AddDamagePopup(POPUP_AP, -r, actor);
    }
    if (actor->accessoryEffects & (EFFECT_EN_REGEN | EFFECT_EN_REGEN << 8)) {
        actor->en = static_cast<u8>(std::min(actor->en + 7, 255));
        // The number shows 7 even when the gauge took less.
        AddDamagePopup(POPUP_EN, -7, actor);
    }
}

void FaceTarget(Actor* actor) {
    const Actor* target = CombatantOfSlot(actor->target);
    if (!target) return;
    f32 dx = target->x - actor->x;
    // With both at the same x the actor turns to plus x, so facingX is never left at 0.
    actor->facingX = dx == 0 ? 1 : dx;
    actor->facingZ = 0;
}
