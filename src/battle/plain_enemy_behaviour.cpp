/*
 * Drives one enemy per call: it counts down a pause, or else picks the closest able member, turns
 * to it and tries the basic attack. A started blow loads the pause; a call that starts none ends
 * in a MoveStep with an empty pad vector.
 */
#include "battle/plain_enemy_behaviour.h"

#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"

namespace {

// Frames an enemy waits after starting a blow.
constexpr i32 BREATH_FRAMES = 30;

// The nearest acting member with HP and without paralysis, 255 for none.
u8 NearestMember(const Actor* a) {
    u8 best = NONE_U8;
    f32 bestDistance = 0;
    for (u8 m = 0; m < PARTY_SIZE; ++m) {
        const PartyMember& o = partyBlock.members[m];
        if (!IsActingMember(m) || o.hp == 0 || (o.ailments & AILMENT_PARALYSIS)) continue;
        f32 dx = o.x - a->x, dz = o.z - a->z;
        // Squared distances compare the same as real ones, so no root is taken; on a tie the lower
        // index stays.
        f32 d = dx * dx + dz * dz;
        if (best == NONE_U8 || d < bestDistance) {
            best = m;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

void RunEnemyBehaviour(u8 enemy) {
    if (enemy >= ENEMY_SLOTS) return;
    EnemyActor& e = battleState.enemies[enemy];
    if (e.actionFlags & ACTION_STARTED) return;
    // Tested after ACTION_STARTED, so the pause does not run down while that flag is set.
    if (e.aiWork.wanderTimer > 0) {
        --e.aiWork.wanderTimer;
        MoveStep(&e, PadVector{});
        return;
    }
    e.target = NearestMember(&e);
    if (e.target != NONE_U8) {
        FaceTarget(&e);
        if (PerformAction(&e, ACTION_BASIC_ATTACK)) {
            e.aiWork.wanderTimer = BREATH_FRAMES;
            return;
        }
    }
    MoveStep(&e, PadVector{});
}
