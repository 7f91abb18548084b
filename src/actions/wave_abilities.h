// Abilities that send a wave along the arena's x axis. The caster strikes
// close in front of it (the party's sword techniques) and the wave leaves on
// a key frame of the casting motion; once the motion has played through the
// caster is free again (detached) while the wave flies on, striking what it
// meets, until it leaves the arena or is spent on its first hit. Each is a
// row of constants on one engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The wave's words, in the action scratch. state: 0 not launched, 1 and up
// live (the animation step, or the blast's width), WAVE_SPENT once spent.
// The coordinates are whole units and unsigned: a wave travelling left past
// x 0 wraps to a very large x and so counts as beyond the far edge.
template <class Word> struct WaveView {
    Word& state;
    Word& x;
    Word& y;
    Word& z;
    Word& leftward;
};
using WaveWords = WaveView<u32>;
using WaveReadWords = WaveView<const u32>;
WaveWords WaveWordsOf(Actor* actor);
WaveReadWords WaveWordsOf(const Actor* actor);

constexpr u32 WAVE_SPENT = 65535;
// The wave is in the arena while its x stays within these.
constexpr u32 WAVE_NEAR_X = 64;
constexpr u32 WAVE_FAR_X = 1216;

// A launch height read from the caster's motion table: byte 1 of the
// running ability's entry (byte 0 gives its motion, MOTION_FROM_TABLE).
constexpr u8 HEIGHT_FROM_TABLE = 0xFF;

// How far from the caster's x the wave starts.
enum class WaveLaunchX : u8 {
    LAUNCH_AT_16,                // x +- 16
    LAUNCH_AT_HALF_WIDTH,        // x +- halfWidth
    LAUNCH_PAST_HALF_WIDTH_BY_16 // x +- (halfWidth + 16)
};
using enum WaveLaunchX;

// The wave's animation: from its launch value it goes up by step each frame
// while below top, and then becomes wrapTo.
struct WaveAnimation {
    u32 start, step, top, wrapTo;
};

// The hit box of the wave around its centre: x +- halfX (or +- state >> 1
// when halfXFromState), y from yLow to yHigh, z +- the caster's halfDepth
// (or +- zHalf when it is not 0).
struct WaveBox {
    f32 halfX;
    bool halfXFromState;
    f32 yLow, yHigh;
    f32 zHalf;
};

// What ends the action while the caster is detached.
constexpr u8 WAVE_ENDS_OUT_OF_RANGE = 0x01;
constexpr u8 WAVE_ENDS_SPENT = 0x02;

// How the wave is drawn.
enum class WaveLook : u8 {
    LOOK_CELLS,      // a 32 x 32 quad showing cell state >> 2 of four side by side, mirrored going right
    LOOK_BLAST,      // a quad state wide and 16 high showing the image's top quarter
    LOOK_TWO_ROWS,   // a 32 x 32 quad facing the camera, a row of two half-height rows, mirrored going right
    LOOK_SHARD_MESH, // an effect model, lit, turned a quarter about the vertical axis toward its travel
};
using enum WaveLook;

// The cast: the motion, the profile, and the lane the approach looks along:
// x 0..1280, z +- (halfDepth - 1) (or +- approachZHalf when it is not 0),
// y from y + a to y + b (about the launch height for a height read from the
// motion table).
struct WaveCasting {
    u8 motion; // or MOTION_FROM_TABLE
    i8 profile[ELEMENT_COUNT];
    // Whether the commit spends a shot as well, whatever the table says.
    bool spendsAmmo = false;
    f32 approachZHalf;
    f32 approachYLow, approachYHigh;
};

// The blow close in front of the caster on the launch key frames; its box
// is x + near .. x + far facing right (mirrored facing left) over the
// caster's depth.
struct WaveCloseStrike {
    bool present;
    f32 xNear, xFar, yLow, yHigh;
    StrikeDesc strike;
    u16 sound; // heard when it finds anybody and nobody was marked before
};

// The launch, on the first of key frames firstKey..lastKey (every one of
// which strikes close), and the flight.
struct WaveLaunch {
    u8 firstKey, lastKey;
    WaveLaunchX x;
    u8 y;          // above y; or HEIGHT_FROM_TABLE
    u16 sound = 0; // 0: none, else heard after the close strike's
    WaveAnimation animation;
    u32 speed;
};

// How the flying wave strikes.
struct WaveHit {
    WaveBox box;
    StrikeDesc strike;
    bool spentOnHit;
    SoundDesc sound;
};

struct WaveEnding {
    // The end of the motion starts the caster's hit mask afresh, so the wave
    // may strike again whoever the close strike struck.
    bool detachClearsHits = false;
    u8 endsWhen;
    // The wave stops (spent) as soon as it leaves the arena, detached or
    // not, and the end test of the motion runs on every frame before the
    // detach, the launch frame included.
    bool spentAtEdge = false;
};

struct WaveDrawing {
    WaveLook look;
    u16 effect;                     // screen quad of the image, or the mesh slot of the model
    bool drawnOnceLaunched = false; // drawn whenever state is not 0, spent or not
};

struct WaveRow {
    u8 id;
    WaveCasting casting;
    WaveCloseStrike close;
    WaveLaunch launch;
    WaveHit hit;
    WaveEnding ending;
    WaveDrawing drawing;
};

// The install list of the wave abilities.
std::span<const RoutineEntry> WaveAbilityRoutines();

// The rows, for the table tests.
std::span<const WaveRow> WaveAbilityRows();
