/*
 * Plays and draws a beam from four stored words, its frame and its muzzle. The muzzle must be set
 * before the first step, since striking and drawing both read it. Each step raises the frame
 * before it strikes, and the rod takes its width from that same frame, so it is as thick as the
 * box just tested.
 */
#include "actions/beam_engine.h"

namespace {

f32 Word(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

} // namespace

void SetBeamMuzzle(BeamWords w, f32 x, f32 y, f32 z) {
    w.x = static_cast<u32>(static_cast<i32>(x));
    w.y = static_cast<u32>(static_cast<i32>(y));
    w.z = static_cast<u32>(static_cast<i32>(z));
}

bool BeamStep(Actor* actor, BeamWords w, bool rightward, u8 side, const BeamDesc& beam) {
    if (w.frame >= BEAM_FRAMES) return false;
    ++w.frame;
    // At thickness 4, frame 7 gives 4 * 3 = 12 each way; frame 10 gives 0, a flat box.
    f32 t = static_cast<f32>(beam.thickness * BeamHalfThickness(w.frame));
    f32 x = Word(w.x), y = Word(w.y), z = Word(w.z);
    HitBox box{z - t, z + t, 0, 0, y + t, y - t};
    if (rightward) {
        box.xMin = x;
        box.xMax = ARENA_FAR_X;
    } else {
        box.xMin = 0;
        box.xMax = x;
    }
    const f32 along[3] = {rightward ? 1.0f : -1.0f, 0, 0};
    // hitMask is kept for the whole beam: each target is struck once.
    StrikeBox(actor, box, side, beam.strike, {SOUND_NONE, 0}, along);
    return true;
}

void DrawBeamRod(BeamReadWords w, bool rightward, u8 thickness, const BeamLook& look) {
    if (w.frame == 0) return;
    f32 x = Word(w.x);
    f32 width = static_cast<f32>(2 * thickness * BeamHalfThickness(w.frame));
    f32 length = rightward ? ARENA_FAR_X - x : x;
    // The model is centred on its origin, so it sits midway: a muzzle at 400 facing left gives
    // length 400, centre 200.
    f32 centre = rightward ? x + length / 2 : length / 2;
    DrawEffectMesh(MESH_BEAM_ROD,
                   {centre, Word(w.y), Word(w.z), look.rotX, look.rotY, look.rotZ, width, length, width},
                   look.mode, look.stageTexture);
}
