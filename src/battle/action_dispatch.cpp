/*
 * Turns an action byte into the start of a routine and keeps that routine running. PerformAction
 * checks AP, ammunition and id against the tables in actionDispatch and makes the start call; from
 * then on ACTION_STARTED in the actor's flags decides whether RunActionRoutine calls the routine
 * stored in the actor. The ability queries read the same set of hooks.
 */
#include "battle/action_dispatch.h"

#include "battle/ammunition.h"

ActionDispatch actionDispatch;

namespace {

constexpr u8 WEAPON_TECHNIQUE_IDS[] = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       14, 15, 16, 18, 20, 21, 28, 30, 32, 58, 60, 61};

// A null routine counts as a refusal, the same as a routine whose start call fails.
u8 StartCall(ActionRoutine routine, Actor* actor) {
    return routine && routine(actor) ? 1 : 0;
}

} // namespace

bool IsWeaponTechniqueId(u8 id) {
    for (u8 t : WEAPON_TECHNIQUE_IDS)
        if (t == id) return true;
    return false;
}

bool IsOtherAbilityId(u8 id) {
    return id < ABILITY_COUNT && !IsWeaponTechniqueId(id);
}

u8 PerformAction(Actor* actor, u8 action) {
    if (actor->actionFlags & ACTION_STARTED) return 0;
    u8 started = 0;
    if (action & ACTION_BASIC_ATTACK) {
        if (HasAmmo(actor) && actor->attackKind < BASIC_ATTACK_KINDS)
            started = StartCall(actionDispatch.basicAttacks[actor->attackKind], actor);
    } else {
        u8 id = action & 0x7F;
        // The hook sees the id before its range is tested, so it must cope with anything from 0 to
        // 127.
        AbilityCost cost = actionDispatch.abilityCost ? actionDispatch.abilityCost(id) : AbilityCost{};
        if (actor->ap >= cost.apCost && id < ABILITY_COUNT) {
            // Each list starts only the abilities whose table row agrees with
            // it, so a technique flag that does not match starts nothing.
            if (cost.targetKind & ABILITY_WEAPON_TECHNIQUE) {
                if (HasAmmo(actor) && IsWeaponTechniqueId(id))
                    started = StartCall(actionDispatch.abilities[id], actor);
            } else if (IsOtherAbilityId(id)) {
                started = StartCall(actionDispatch.abilities[id], actor);
            }
        }
    }
    // A refusal also drops the pose, so a walking actor that lacks AP ends up standing.
    if (!started) actor->motion = MOTION_STAND;
    return started;
}

void RunActionRoutine(Actor* actor) {
    // A routine that has ended its action keeps its pointer until the next
    // start; calling it then would be a fresh start call.
    if (actor->actionRoutine && (actor->actionFlags & ACTION_STARTED)) actor->actionRoutine(actor);
}

AbilityStatus* AbilityStatusOf(AbilityStatus* out, u8 id) {
    if (actionDispatch.abilityStatus) return actionDispatch.abilityStatus(out, id);
    *out = AbilityStatus{};
    out->name = "";
    return out;
}

bool IsAbilityForWeaponKind(const Actor* actor, const AbilityStatus* status) {
    u8 usable = status->usableBy;
    if (usable == USABLE_BY_ANYONE || usable == USABLE_BY_EVERYONE) return true;
    // A usableBy of 0x05 admits kinds 0 and 2; from kind 4 on, only the two open values above let
    // an actor through.
    return actor->attackKind < 4 && (usable & (1u << actor->attackKind));
}

bool CanUseAbilityNow(const Actor* actor, const AbilityStatus* status) {
    if (actor->ap < status->apCost) return false;
    return !(status->targetKind & ABILITY_WEAPON_TECHNIQUE) || HasAmmo(actor);
}
