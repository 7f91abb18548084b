// Moving combatants' boxes in the arena one frame at a time: gravity and
// landing, the arena limits, collision with the other combatants, walking
// steps from stick vectors, the facing, the automatic target, the approach
// to a free side of the target, random placement and the free-room queries.
#pragma once

#include "base/game_globals.h"
#include "gamedata/actor.h"
#include "types.h"

// The walkable square on both floor axes; a box centre keeps its half
// width (x) or half depth (z) away from each edge.
constexpr f32 ARENA_MIN = 256;
constexpr f32 ARENA_MAX = 1024;

// One frame of vertical movement; true when the actor is on the ground or
// on another combatant.
bool MoveVertical(Actor* actor);
// Applies Actor::step in x and z within the arena and out of the other
// combatants' boxes, then clears the step.
void MoveHorizontal(Actor* actor);
// One walking step of a stick vector (-10..10; stick z +1 walks toward -z).
// False for a grounded actor with a zero stick, which stands.
bool MoveStep(Actor* actor, PadVector stick);

// The facing sector of 2 (0 right, 1 left) or 4 sectors.
u8 GetFacingSector(const Actor* actor, u8 sectors);
// The sprite animation a member's or an enemy's motion and facing show,
// and the motion an animation number belongs to.
u8 MemberAnimationOf(const Actor* member);
u8 EnemyAnimationOf(const Actor* enemy);
u8 MemberMotionOfAnimation(u8 animation);
u8 EnemyMotionOfAnimation(u8 animation);
// Shows the animation on the combatant's object of battleState.objectLayer;
// turning within the same motion keeps the step of its cycle.
void UpdateMemberAnimation(const Actor* member);
void UpdateEnemyAnimation(const Actor* enemy);

// The controlled member's automatic target: the nearest opponent ahead with
// a free side, else the nearest ahead, else none.
void ChooseTarget(Actor* actor);
// 0xFF less 0x08 when the target's +x side has no room for the actor, less
// 0x04 when its -x side has none.
u8 FindFreeSidesOfTarget(const Actor* actor, const Actor* target);
// One step toward a fighting position beside the target; false, without a
// step, when there is no living target, no free side or no way.
bool ApproachTarget(Actor* actor);
// One step into the target's lane for attacks that fire along x.
bool ApproachTargetAlongX(Actor* actor);
// The direction bits in which the actor has room to walk away.
u8 FindOpenDirections(const Actor* actor);

// Puts the actor on the floor at (x, z), drawing a coordinate given as 0,
// and draws both anew while the spot overlaps somebody; every spot is held
// inside the arena. False when no free spot came within the redraws: the
// actor is left where it was.
bool PlaceRandomly(f32 x, f32 z, Actor* actor);
// Redraws PlaceRandomly makes before it gives up: a combatant too wide for
// any free spot left must not hang the battle.
constexpr u32 PLACEMENT_REDRAW_LIMIT = 64;
