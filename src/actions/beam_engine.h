// A straight beam along x, from a muzzle to the edge of the arena it faces:
// ten frames whose half thickness swells to 5 and shrinks to 0 (times the
// beam's own scale), each striking whoever the beam's box meets that it has
// not struck before, so each target is struck at most once per beam. The
// basic attack of weapon kind 3 and the enemies' beam abilities run on it.
#pragma once

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// Effect model of the beams (mesh slot 6), one unit long along its own y and
// one unit across, centred on its origin.
constexpr u16 MESH_BEAM_ROD = 6;
constexpr u32 BEAM_FRAMES = 10;

// The beam's half thickness on its frame n (1..10) at scale 1: it swells to
// 5 and shrinks back to 0.
inline u32 BeamHalfThickness(u32 n) {
    return n < 5 ? n : 10 - n;
}

// The words a beam keeps: its frame (0 before the beam, 1..10 the frame just
// played) and its muzzle in whole units. Each family says which of its
// action fields they are.
template <class Word> struct BeamView {
    Word& frame;
    Word& x;
    Word& y;
    Word& z;
};
using BeamWords = BeamView<u32>;
using BeamReadWords = BeamView<const u32>;

// The muzzle, truncated toward zero.
void SetBeamMuzzle(BeamWords w, f32 x, f32 y, f32 z);

struct BeamDesc {
    u8 thickness; // the half thickness is this times BeamHalfThickness
    StrikeDesc strike;
};

// One beam frame toward +x when rightward, else toward -x: false, doing
// nothing, once the ten frames have been played. The strike's PUSH_GIVEN
// direction is the beam's side, +1 or -1 in x.
bool BeamStep(Actor* actor, BeamWords w, bool rightward, u8 side, const BeamDesc& beam);

// The rod of the current frame, rotated as given (in the device's order);
// nothing before the first frame.
struct BeamLook {
    f32 rotX, rotY, rotZ;
    u8 mode;
    u16 stageTexture; // NO_STAGE_TEXTURE: the model's own materials
};
void DrawBeamRod(BeamReadWords w, bool rightward, u8 thickness, const BeamLook& look);
