// The enemies' screen-wide attacks: each registers for a turn of the
// screen-attack scene on its first call and in its turn runs one course:
// the camera closes in on the caster while it plays its casting motion,
// pulls back over the arena's centre, an effect plays for a fixed number of
// frames, and the strike sums a damage for every member standing in the
// battle, which lands when the scene ends. Then it lingers. Each is a row
// of one engine; what makes one itself are the hooks of its row.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "actions/screen_wide_steps.h"
#include "gamedata/actor.h"
#include "types.h"

constexpr u16 NO_ATTACK_SOUND = 0xFFFF;

struct EnemyScreenAttackRow {
    u8 id;
    u8 motion; // a motion number, or MOTION_FROM_TABLE
    i8 profile[ELEMENT_COUNT];
    // The height the camera looks at over the arena's centre.
    f32 centreHeight;
    // Played on arriving over the centre; a looping one plays until the
    // strike.
    u16 arrivalSound = NO_ATTACK_SOUND;
    bool arrivalSoundLoops = false;
    // Effect frames before the strike.
    u32 length;
    // Played on every eighth effect frame, from the first.
    u16 beatSound = NO_ATTACK_SOUND;
    // Whether each effect frame keeps the camera over the centre.
    bool holdsCamera = false;
    // The psychic power strikes shifted right by this, and the damage is
    // multiplied by the factor (0: none), truncated toward zero.
    u8 attackShift = 0;
    f32 factor = 0;
    u32 linger;
    // The ailments each member struck may take.
    AilmentDesc ailments;
    // What sets this one apart, each may be null: on arriving over the
    // centre; after each effect frame, with its new count; before the
    // strike; whether a member can be struck at all; a member's damage taken
    // over (nothing is summed for it).
    void (*onArrival)(Actor* caster) = nullptr;
    void (*afterEffectFrame)(Actor* caster, u32 frame) = nullptr;
    void (*beforeStrike)(Actor* caster) = nullptr;
    bool (*reaches)(const Actor* member) = nullptr;
    ScreenStrikeTakeOver takesOver = nullptr;
    // The effect of the effect frame count n.
    void (*draw)(const Actor* caster, u32 n);
};

// The turn's phases as actionPhase holds them.
constexpr i32 SCREEN_ATTACK_REGISTERED = 1;
constexpr i32 SCREEN_ATTACK_CASTING = 2;
constexpr i32 SCREEN_ATTACK_CAMERA_OUT = 3;
constexpr i32 SCREEN_ATTACK_EFFECT = 4;

// The knock-out of the dead tank: the members whose top is this high or
// higher escape the strike.
constexpr f32 DEAD_TANK_REACH = 100;

// The scratch words of the course.
struct EnemyScreenWords {
    u32& frame;  // the effect frames played
    u32& voice;  // the looping sound's voice
    u32& waited; // the calls the casting has taken
};
EnemyScreenWords EnemyScreenWordsOf(Actor* actor);

// The install list of the enemies' screen-wide attacks.
std::span<const RoutineEntry> EnemyScreenAttackRoutines();

// The rows, for the table tests.
std::span<const EnemyScreenAttackRow> EnemyScreenAttackRows();
