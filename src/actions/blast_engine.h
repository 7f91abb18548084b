// A blast that grows about a centre and strikes, once each, whoever of a
// side it reaches: the shot-and-blast guns, the cannons and the missile
// explode on it. Each strike pushes its victim away from the centre.
#pragma once

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The words a blast keeps: its radius (0 before the blast, 50 and above
// once it is over for the families that keep it there) and its centre in
// whole units.
template <class Word> struct BlastView {
    Word& radius;
    Word& x;
    Word& y;
    Word& z;
};
using BlastWords = BlastView<u32>;
using BlastReadWords = BlastView<const u32>;
// Scratch words 0..3, where the families that blast keep them.
BlastWords BlastWordsOf(Actor* actor);
BlastReadWords BlastWordsOf(const Actor* actor);

constexpr u32 BLAST_START_RADIUS = 5;
constexpr u32 BLAST_GROWTH = 5;
constexpr u32 BLAST_END_RADIUS = 50;

// A whole-unit coordinate as the blasts keep it, truncated toward zero.
u32 BlastWord(f32 v);
// The x of target's face toward a shooter facing right (its left face) or
// left (its right face).
u32 FaceTowardShooter(const Actor* target, bool shooterFacesRight);

// The strike on side of a blast of radius about centre: desc for each one
// it reaches that the actor's hit mask does not hold, in slot order,
// pushed away from the centre (PUSH_GIVEN).
void StrikeBlast(Actor* actor, const f32* centre, f32 radius, u8 side, const StrikeDesc& desc);
// StrikeBlast about the words' centre at their radius.
void StrikeBlast(Actor* actor, BlastReadWords w, u8 side, const StrikeDesc& desc);

// The burst model at the words' centre and radius, lit, with its image or
// plain.
void DrawBlast(BlastReadWords w, bool plain);

// A blast's afterEach: the blast frees its victim from a bind.
void FreeFromBind(Actor* attacker, Actor* target, u8 hitKind);
