// The enemies' expanding spheres: the caster walks up until its target is
// within 40 units, then releases a shock wave centred on its own body that
// grows by 5 a frame to a radius of 120 and strikes each member it reaches
// once, throwing it away from the centre; the action then lingers. They
// differ in when the wave leaves (at once, at the end of a casting motion,
// on a key frame), how hard it throws and how it is drawn. Each is a row of
// one engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

constexpr u32 SPHERE_GROWTH = 5;
constexpr u32 SPHERE_RADIUS = 120;

enum class SphereRelease : u8 {
    RELEASE_IN_REACH,     // as soon as the target is in reach, paid then
    RELEASE_AFTER_MOTION, // once the casting motion has run, paid then
    RELEASE_ON_KEY_1,     // on key frame 1 of its motion, paid then
};
using enum SphereRelease;

enum class SphereLook : u8 {
    SPHERE_TURNING_IMAGE, // with an image, turning by its radius in degrees
    SPHERE_PLAIN,         // the model's own materials
    SPHERE_IMAGE,         // with an image, not turned
};
using enum SphereLook;

struct SphereRow {
    u8 id;
    i8 profile[ELEMENT_COUNT];
    SphereRelease release;
    u8 motion; // of the casting, or MOTION_FROM_TABLE
    u16 sound;
    void (*strike)(Actor* caster, Actor* member);
    u32 linger;
    SphereLook look;
    u16 image;
};

// The install list of the sphere abilities.
std::span<const RoutineEntry> SphereAbilityRoutines();

// The rows, for the table tests.
std::span<const SphereRow> SphereAbilityRows();
