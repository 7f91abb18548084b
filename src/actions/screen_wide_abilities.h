// The party's screen-wide attacks: the rending waves of the sword (13, 16),
// the curse (19), the calamity (22), the beast that visits every enemy
// (23), the musketeers' volleys (24) and the great scroll (33). Each plays
// as its own short scene while the battle stands still, on the shared steps
// of screen_wide_steps.h: it registers, opens its turn with the camera on
// its actor, plays its effect over the enemies and adds the damage of every
// victim to the battle's sums, which land together when the scene ends;
// then it lingers. Each is a row of one engine: what leads to its
// registration, its turn and its effect are named steps of the row.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The key frame of motion 8 from which the curse, the calamity, the beast
// and the volleys play their scene, held there until they strike.
constexpr u8 SCENE_KEY_FRAME = 2;

struct ScreenWideRow {
    u8 id;
    bool needsTarget; // the start refuses without a target enemy
    i8 profile[ELEMENT_COUNT];
    u8 motion;
    // The phase its turn opens in (announcing it); the phases before it
    // lead to the registration.
    i32 turnPhase;
    void (*lead)(Actor* actor, const ScreenWideRow& row);
    // Every call of the turn from its opening on.
    void (*turn)(Actor* actor, const ScreenWideRow& row);
    // Its effect, while the action still has its actor.
    void (*draw)(const Actor* actor, const ScreenWideRow& row);
    StrikeDesc strike;
    u32 linger;
    u16 sound; // of its effect (the calamity's first of five, the scroll's loop)
    u16 image; // the screen quad of its effect's picture
};

// The volleys': where the column stands and whether it is shown yet; the
// volleys fired are counted in actionFrames.
struct VolleyWords {
    u32& x;
    u32& z;
    u32& shown;
};
VolleyWords VolleyWordsOf(Actor* actor);
// The scroll's looping sound; its turn in degrees is kept in actionFrames.
u32& ScrollVoiceOf(Actor* actor);

// The install list of the party's screen-wide attacks.
std::span<const RoutineEntry> ScreenWideAbilityRoutines();

// The rows, for the table tests.
std::span<const ScreenWideRow> ScreenWideAbilityRows();
