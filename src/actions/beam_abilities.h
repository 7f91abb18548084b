// The enemies' beams across the arena: each fires one ten-frame beam from
// the caster's front along x, toward the side it faces, striking every
// member it meets once, and then keeps its action, detached, for a while
// before it ends. Two fire as soon as the caster stands in line with its
// target; two first play a motion and announce themselves when they fire.
// Each is a row of constants on the beam engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "actions/beam_engine.h"
#include "gamedata/actor.h"
#include "types.h"

// The words a beam ability keeps: the beam's frame is lastKeyFrame (these
// routines read no key frames into it), then the scratch: frames since the
// beam ended (0 while it has not), the muzzle, and the side fixed when the
// caster committed.
template <class Word> struct BeamAbilityView {
    BeamView<Word> beam;
    Word& after;
    Word& leftward;
};
using BeamAbilityWords = BeamAbilityView<u32>;
BeamAbilityWords BeamAbilityWordsOf(Actor* actor);
BeamAbilityView<const u32> BeamAbilityWordsOf(const Actor* actor);

// A muzzle height taken from the caster's motion bytes, or half its height.
enum class MuzzleHeight : u8 {
    MUZZLE_MOTION_BYTE_0,
    MUZZLE_MOTION_BYTE_1,
    MUZZLE_HALF_HEIGHT,
};
using enum MuzzleHeight;

// When the beam fires.
enum class BeamFiring : u8 {
    FIRES_AT_COMMIT,      // the frame after the commit, announced at the commit
    FIRES_AFTER_MOTION,   // once the casting motion has played through, announced then
    FIRES_ON_KEY_FRAME_1, // on the motion's key frame 1, announced then
};
using enum BeamFiring;

// How the rod is drawn.
enum class BeamRodLook : u8 {
    ROD_PLAIN,      // the model's own materials
    ROD_WITH_FLARE, // an image on the rod and a flare at the muzzle
    ROD_SPINNING,   // an image on the rod, turning about its length each frame
};
using enum BeamRodLook;

struct BeamAbilityRow {
    u8 id;
    i8 profile[ELEMENT_COUNT];
    BeamFiring fires;
    u8 motion; // a motion number, or MOTION_FROM_TABLE
    MuzzleHeight muzzle;
    // The approach line: x 0..1280, z and y +- this about the muzzle.
    f32 approachHalf;
    BeamDesc beam;
    u16 sound; // at the first beam frame (FIRES_AT_COMMIT), else at firing
    // The value of the after-count at which the action ends.
    u32 endsAfter;
    BeamRodLook look = ROD_PLAIN;
    u16 rodImage = 0; // screen quad of the rod's image
};

// The install list of the beam abilities.
std::span<const RoutineEntry> BeamAbilityRoutines();

// The rows, for the table tests.
std::span<const BeamAbilityRow> BeamAbilityRows();
