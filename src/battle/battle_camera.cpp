/*
 * Picks what the battle's camera should look at and glides it there in limited steps.
 * UpdateBattleCamera settles on one view per call and passes it to MoveBattleCamera, which moves
 * the target in battleState and the eye values in the battle map, then hands the result to the
 * screen's camera. The choice of whom to watch lasts between calls through idleFrames, followSlot
 * and followFrames, so these three have to be changed together.
 */
#include "battle/battle_camera.h"

#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "graphics/screen.h"
#include "platform/crt.h"

namespace {

constexpr f32 TARGET_SPEED = 24;
constexpr i32 EYE_SPEED = 16;
constexpr u8 IDLE_LIMIT = 50;
constexpr u8 FOLLOW_FRAMES = 25;

// The map's second and third camera values, read signed.
i16 EyeValue(u8 i) {
    // Without a battle map the value reads as 0, and SetEyeValue drops what it is given.
    return battleState.battleMap ? static_cast<i16>(battleState.battleMap->cameraValues[i]) : 0;
}
void SetEyeValue(u8 i, i16 v) {
    if (battleState.battleMap) battleState.battleMap->cameraValues[i] = static_cast<u16>(v);
}

// The motion bound differs by side, so the caller has to pass the right one; for a slot number
// that is slot < FIRST_ENEMY_SLOT.
bool IsBusy(const Actor* a, bool member) {
    return a->motion == MOTION_ATTACK || a->motion > (member ? 7 : 4);
}

struct View {
    i16 eyeHeight, eyeDistance;
    f32 x, y, z;
};

View Watch(const Actor* a, i16 h, i16 d) {
    return {h, d, a->x, a->y + 16, a->z};
}

} // namespace

// Any one of the ailment bits 0x02, 0x04 and 0x20 makes the actor inactive, and so does a null
// pointer.
bool IsActorActive(const Actor* actor) {
    return actor && actor->motion != MOTION_STAND && (actor->ailments & 0x26) == 0;
}

// Each axis moves on its own and snaps once the gap is 24 or less. A gap of 60 shrinks to 36, then
// 12, and the third call closes it without clearing arrived.
u8 MoveBattleCamera(i16 eyeHeight, i16 eyeDistance, f32 x, f32 y, f32 z, i8 directionX, i8 directionZ) {
    u8 arrived = 1;
    const f32 wanted[3] = {x, y, z};
    for (u8 k = 0; k < 3; ++k) {
        f32& c = battleState.cameraTarget[k];
        if (c - wanted[k] > TARGET_SPEED) {
            c -= TARGET_SPEED;
            arrived = 0;
        } else if (wanted[k] - c > TARGET_SPEED) {
            c += TARGET_SPEED;
            arrived = 0;
        } else {
            c = wanted[k];
        }
    }
    battleState.cameraDirection[0] = directionX;
    battleState.cameraDirection[1] = directionZ;
    const i16 want[2] = {eyeHeight, eyeDistance};
    for (u8 k = 0; k < 2; ++k) {
        i32 v = EyeValue(static_cast<u8>(k + 1));
        if (v - want[k] > EYE_SPEED) {
            v -= EYE_SPEED;
            arrived = 0;
        } else if (want[k] - v > EYE_SPEED) {
            v += EYE_SPEED;
            arrived = 0;
        } else {
            v = want[k];
        }
        SetEyeValue(static_cast<u8>(k + 1), static_cast<i16>(v));
    }
    ViewOffset offset = screen.UpdateFieldCamera(battleState.cameraTarget[0], battleState.cameraTarget[1],
                                                 battleState.cameraTarget[2], directionX, directionZ);
    // The sprites turn their faces to the camera as on the field.
    if (battleState.objectLayer) battleState.objectLayer->SetCameraDirection(offset.x, offset.y, offset.z);
    return arrived;
}

void UpdateBattleCamera() {
    u8& idle = battleState.idleFrames;
    u8& follow = battleState.followSlot;
    u8& frames = battleState.followFrames;
    const Actor* controlled = &partyBlock.members[battleState.controlledMember & 3];
    // A placeholder: each path below puts a real view in its place.
    View view = {70, 130, 0, 0, 0};
    bool followMember = idle <= IDLE_LIMIT;
    if (!followMember) {
        // The controlled member takes the camera back at once, and clearing the slot makes the
        // next idle spell choose afresh.
        if (IsActorActive(controlled)) {
            idle = 0;
            follow = NONE_U8;
            frames = NONE_U8;
            followMember = true;
        } else {
            const Actor* watched = follow != NONE_U8 ? CombatantOfSlot(follow) : nullptr;
            // Busy motion puts the count back to 0, so a living combatant is kept until it has
            // gone 25 frames without any.
            if (frames < FOLLOW_FRAMES && watched && watched->hp > 0) {
                ++frames;
                view = Watch(watched, 70, 130);
                if (IsBusy(watched, follow < FIRST_ENEMY_SLOT)) frames = 0;
            } else {
                follow = NONE_U8;
                frames = 0;
                u8 chosen = NONE_U8;
                bool busyTaken = false;
                // The first busy combatant ends the search. Otherwise each later candidate
                // replaces the earlier one on a coin toss: of three, the last wins half the time
                // and the others a quarter each.
                if (partyBlock.partyUnited == 1) {
                    for (u8 m = 0; m < PARTY_SIZE && !busyTaken; ++m) {
                        const Actor* a = &partyBlock.members[m];
                        if (a->hp == 0 || !IsActorActive(a)) continue;
                        if (IsBusy(a, true)) {
                            chosen = m;
                            busyTaken = true;
                        } else if (chosen == NONE_U8 || (platform::Random() & 1)) {
                            chosen = m;
                        }
                    }
                }
                // busyTaken carries over, so a busy member shuts the enemies out, while one that
                // merely moves can still be replaced.
                for (u8 i = 0; i < ENEMY_SLOTS && !busyTaken; ++i) {
                    const EnemyActor* e = &battleState.enemies[i];
                    if (e->presence == 0 || !IsActorActive(e)) continue;
                    u8 slot = static_cast<u8>(FIRST_ENEMY_SLOT + i);
                    if (IsBusy(e, false)) {
                        chosen = slot;
                        busyTaken = true;
                    } else if (chosen == NONE_U8 || (platform::Random() & 1)) {
                        chosen = slot;
                    }
                }
                follow = chosen;
                // With nobody to watch the camera looks at the middle of the arena, (256 + 1024) /
                // 2 = 640 on both axes.
                if (chosen == NONE_U8)
                    view = {250, 640, 640, 0, 640};
                else
                    view = Watch(CombatantOfSlot(chosen), 70, 130);
            }
        }
    }
    // Counting from 0, the idle member is followed for 51 calls; idle then rests at 51, as the
    // watching branch does not raise it.
    if (followMember) {
        view = Watch(controlled, 70, 130);
        if (IsActorActive(controlled))
            idle = 0;
        else
            ++idle;
    }
    MoveBattleCamera(view.eyeHeight, view.eyeDistance, view.x, view.y, view.z, 0, 1);
}
