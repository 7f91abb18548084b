/*
 * Strikes and draws a blast from a radius and centre that the calling routine sets and grows. One
 * hit test finds everyone in reach, then each is struck separately because each is pushed in a
 * different direction. Coordinates are kept as signed whole numbers in unsigned words and turned
 * back into floats for the test and the drawing.
 */
#include "actions/blast_engine.h"

#include "base/numeric.h"
#include "battle/area_tests.h"
#include "battle/battle_drawing.h"
#include "graphics/graphics_device.h"

namespace {

f32 Whole(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

} // namespace

BlastWords BlastWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3]};
}

BlastReadWords BlastWordsOf(const Actor* actor) {
    const u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3]};
}

u32 BlastWord(f32 v) {
    return static_cast<u32>(TruncateToInt(v));
}

u32 FaceTowardShooter(const Actor* target, bool shooterFacesRight) {
    i32 x = TruncateToInt(target->x);
    // The x is truncated before the half width is applied: 100.7 with half width 8 gives 92 for a
    // shooter facing right.
    return static_cast<u32>(shooterFacesRight ? x - target->halfWidth : x + target->halfWidth);
}

void StrikeBlast(Actor* actor, const f32* centre, f32 radius, u8 side, const StrikeDesc& desc) {
    u8 mask = HitTestBlast(centre, radius, side, actor);
    for (u8 bit = 0; bit < 8; ++bit) {
        const Actor* t = CombatantOfSideBit(side, bit);
        // A set bit is skipped when no combatant stands behind it, as the push needs a position.
        if (!(mask & (1u << bit)) || !t) continue;
        const f32 away[3] = {t->x - centre[0], t->y - centre[1], t->z - centre[2]};
        StrikeTargets(actor, static_cast<u8>(1u << bit), side, desc, away);
    }
}

void StrikeBlast(Actor* actor, BlastReadWords w, u8 side, const StrikeDesc& desc) {
    const f32 centre[3] = {Whole(w.x), Whole(w.y), Whole(w.z)};
    StrikeBlast(actor, centre, static_cast<f32>(w.radius), side, desc);
}

void DrawBlast(BlastReadWords w, bool plain) {
    graphicsDevice.SetDrawMode(DRAW_MODE_3D_LIT);
    auto draw = plain ? DrawPlainBurstEffect : DrawBurstEffect;
    draw(Whole(w.x), Whole(w.y), Whole(w.z), static_cast<f32>(w.radius));
}

void FreeFromBind(Actor*, Actor* target, u8) {
    // Clears the bind bit alone, so other ailments stay.
    target->ailments &= static_cast<u8>(~AILMENT_BIND);
}
