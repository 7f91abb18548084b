/*
 * Chooses the next move of a combatant: start the basic attack, walk or stand. The three entry
 * points leave anyone with a started action alone. Automatic members and enemies share
 * GoForNearest, which keeps its pause in the actor's own AiWork, while the player's member takes
 * its orders from the controller.
 */
#include "battle/battle_control.h"

#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "shell/game_globals.h"

namespace {

// Frames an automatic combatant waits after starting a blow.
constexpr i32 BREATH_FRAMES = 30;

bool Standing(const Actor* a) {
    return a && a->hp > 0 && (a->ailments & AILMENT_PARALYSIS) == 0;
}

// The nearest standing opponent, 255 for none.
u8 NearestOpponent(const Actor* a) {
    bool member = a->slot < FIRST_ENEMY_SLOT;
    u8 best = NONE_U8;
    f32 bestDistance = 0;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        bool enemySlot = slot >= FIRST_ENEMY_SLOT;
        if (enemySlot != member) continue;
        // enemySlot != member above leaves only the other side's slots; these must also be present
        // or acting.
        if (enemySlot ? battleState.enemies[slot - FIRST_ENEMY_SLOT].presence == 0 : !IsActingMember(slot))
            continue;
        const Actor* o = CombatantOfSlot(slot);
        if (!Standing(o)) continue;
        f32 dx = o->x - a->x, dz = o->z - a->z;
        // The squared distance orders opponents just as the real one would, without a root. On a
        // tie the lower slot stays.
        f32 d = dx * dx + dz * dz;
        if (best == NONE_U8 || d < bestDistance) {
            best = slot;
            bestDistance = d;
        }
    }
    return best;
}

// After a started blow the timer holds the actor for 30 calls, and the next call looks for a
// target again. The empty stick still goes through MoveStep, so a waiting actor is put to
// standing.
void GoForNearest(Actor* a, AiWork* work) {
    if (work->wanderTimer > 0) {
        --work->wanderTimer;
        MoveStep(a, PadVector{});
        return;
    }
    a->target = NearestOpponent(a);
    if (a->target == NONE_U8) {
        MoveStep(a, PadVector{});
        return;
    }
    FaceTarget(a);
    if (PerformAction(a, ACTION_BASIC_ATTACK))
        work->wanderTimer = BREATH_FRAMES;
    else
        MoveStep(a, PadVector{});
}

} // namespace

void ControlPlayerMember() {
    PartyMember& m = partyBlock.members[battleState.controlledMember & 3];
    // A detached action runs on by itself; nothing new starts beside it.
    if (m.actionFlags & ACTION_STARTED) return;
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    const Actor* target = CombatantOfSlot(m.target);
    // A standing target is kept. Otherwise ChooseTarget looks ahead first, and NearestOpponent
    // then takes anyone standing, whatever the facing.
    if (!Standing(target)) m.target = NONE_U8;
    if (m.target == NONE_U8) ChooseTarget(&m);
    if (m.target == NONE_U8) m.target = NearestOpponent(&m);
    // When the attack is refused the member still walks in this same frame.
    if ((pressed & PAD_CONFIRM) && m.target != NONE_U8 && PerformAction(&m, ACTION_BASIC_ATTACK)) return;
    MoveStep(&m, gameGlobals.padDirection);
}

void AutoControlPartyMember(u8 member) {
    if (member >= PARTY_SIZE) return;
    PartyMember& m = partyBlock.members[member];
    if (m.actionFlags & ACTION_STARTED) return;
    GoForNearest(&m, &m.aiWork);
}

void RunEnemyBehaviour(u8 enemy) {
    if (enemy >= ENEMY_SLOTS) return;
    EnemyActor& e = battleState.enemies[enemy];
    if (e.actionFlags & ACTION_STARTED) return;
    GoForNearest(&e, &e.aiWork);
}
