/*
 * Shared steps that an attack's routine calls as its phase advances, from registration through the
 * camera and the strike to the end of the turn. A bit mask links choosing victims to striking
 * them: StandingVictims and VictimBit number bits from the side's first slot, and AddScreenStrike
 * turns each bit back into a combatant. The phase lives in the actor, while wait counters and
 * voices are words the caller passes by reference.
 */
#include "actions/screen_wide_steps.h"

#include "audio/sound_effect_pool.h"
#include "battle/battle_camera.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "battle/screen_attack.h"

// ---- Registration and the turn ----

void RegisterScreenAttack(Actor* actor, i32 next) {
    BeginScreenAttack(actor);
    actor->actionPhase = next;
}

bool OpenScreenTurn(Actor* actor, u8 id, i32 open) {
    // Later calls find the phase past open and return false, so the cost is announced once per
    // turn.
    if (actor->actionPhase != open) return false;
    AnnounceAbilityOf(actor, id);
    actor->actionPhase = open + 1;
    return true;
}

void EndScreenTurn(Actor* actor) {
    Detach(actor, DETACH_STANDS);
}

// ---- The camera ----

u8 CameraOnActor(const Actor* actor, i16 eyeHeight, i16 eyeDistance) {
    return MoveBattleCamera(eyeHeight, eyeDistance, actor->x, actor->y + 16, actor->z, 0, 1);
}

u8 CameraOnMiddle(i16 eyeHeight, i16 eyeDistance, const Actor* combatant) {
    return MoveBattleCamera(eyeHeight, eyeDistance, combatant->x, combatant->y + (combatant->height >> 1),
                            combatant->z, 0, 1);
}

u8 CameraOverArena(i16 eyeHeight, i16 eyeDistance, f32 y) {
    return MoveBattleCamera(eyeHeight, eyeDistance, ARENA_MIDDLE, y, ARENA_MIDDLE, 0, 1);
}

// ---- Victims and the strike ----

u8 VictimBit(const Actor* combatant) {
    u8 slot = combatant->slot;
    // Party slot 0 and enemy slot FIRST_ENEMY_SLOT both give 1, so a mask is meaningful only
    // together with its side.
    return static_cast<u8>(1u << (slot < PARTY_SIZE ? slot : slot - FIRST_ENEMY_SLOT));
}

u8 StandingVictims(u8 side) {
    u8 mask = 0;
    if (side == SIDE_PARTY) {
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            if (IsActingMember(i) && partyBlock.members[i].hp != 0) mask |= static_cast<u8>(1u << i);
        return mask;
    }
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        const EnemyActor& e = battleState.enemies[i];
        if (e.presence != 0 && e.hp != 0) mask |= static_cast<u8>(1u << i);
    }
    return mask;
}

void AddScreenStrike(Actor* actor, u8 mask, u8 side, const StrikeDesc& desc, ScreenStrikeTakeOver takesOver) {
    for (u8 bit = 0; bit < 8; ++bit) {
        if (!(mask & (1u << bit))) continue;
        Actor* target = CombatantOfSideBit(side, bit);
        if (!target) continue;
        StrikeDamages dealt = StrikeDamage(actor, target, desc);
        // The damage is already worked out here; a take-over returning true skips the sum, the
        // ailments and afterEach for this target.
        if (desc.onTarget && desc.onTarget(actor, target, HIT_NORMAL)) continue;
        if (takesOver && takesOver(actor, target, dealt.damage)) continue;
        AddScreenAttack(dealt.damage, actor->slot, target->slot);
        PassStrikeAilments(actor, target, desc, dealt, HIT_NORMAL);
        if (desc.afterEach) desc.afterEach(actor, target, HIT_NORMAL);
    }
}

// ---- Looping sounds ----

u32 StartLoopingSound(const Actor* actor, u16 effect) {
    return soundEffectPool.PlayLoop(effect, actor->slot);
}

void StopLoopingSound(u32& voice) {
    // NO_VOICE is passed over, so stopping twice, or after a start that found no free voice, does
    // nothing.
    if (voice < NO_VOICE) soundEffectPool.StopLoop(static_cast<u8>(voice));
    voice = NO_VOICE;
}

// ---- The watchdog ----

bool WaitGivesUp(Actor* actor, u8 id, u32& waited, WaitPaid paid) {
    // With waited starting at 0, calls 1 to 250 return false and call 251 gives up.
    if (waited < KEY_FRAME_WAIT_LIMIT) {
        ++waited;
        return false;
    }
    // Loops are found by the actor's slot because the routine's voice word is not handed in.
    soundEffectPool.StopLoopsOf(actor->slot);
    if (paid == WAIT_PAID) RefundCommit(actor, id);
    EndAction(actor);
    return true;
}
