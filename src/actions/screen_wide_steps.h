// The steps every screen-wide attack is made of, the party's and the
// enemies' alike. Such an attack registers with the battle in a battle frame
// (RegisterScreenAttack); at the end of that frame the battle stands still
// for everybody else and gives each registered attacker one turn, in slot
// order, in which only its routine runs. In its turn the routine announces
// itself (the AP is paid then), steers the camera, plays its effect and, at
// its strike, adds each victim's damage to the battle's sums instead of
// hitting it (AddScreenStrike); then it ends its turn by detaching, which
// passes the turn on. After the last turn every sum lands at once, the
// battle goes on, and each routine lingers detached for a fixed number of
// calls (LingerStep) before its action ends.
//
// Two guards keep a broken attack from holding the battle: a wait for a key
// frame of the casting motion gives up after KEY_FRAME_WAIT_LIMIT calls,
// and a looping sound started with StartLoopingSound stops with the attack
// however it ends (its strike, its cancellation, the battle's end).
//
// As everywhere in the routines, the steps never pick a scratch word of
// their own: the routine hands them the counter or voice word it keeps.
#pragma once

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// ---- Registration and the turn ----

// Registers the attack for the scene at the end of this battle frame and
// moves the action on to phase next.
void RegisterScreenAttack(Actor* actor, i32 next);
// The first call of the turn, in phase open: the table's name and cost of
// ability id are announced and the phase moves on; true on that call.
bool OpenScreenTurn(Actor* actor, u8 id, i32 open);
// The turn is over: the actor stands and the action goes on detached, which
// passes the turn on.
void EndScreenTurn(Actor* actor);

// ---- The camera ----

// The arena's middle in x and z, where the views over the whole arena look.
constexpr f32 ARENA_MIDDLE = 640;
// On the actor's chest, close as every attack opens its turn (or from
// eyeHeight and eyeDistance); 1 once it is there.
u8 CameraOnActor(const Actor* actor, i16 eyeHeight = 40, i16 eyeDistance = 110);
// On the middle of a combatant's height, from eyeHeight and eyeDistance.
u8 CameraOnMiddle(i16 eyeHeight, i16 eyeDistance, const Actor* combatant);
// On the arena's middle at height y.
u8 CameraOverArena(i16 eyeHeight, i16 eyeDistance, f32 y);

// ---- Victims and the strike ----

// The bit of a combatant in its side's target masks.
u8 VictimBit(const Actor* combatant);
// Everybody of side still standing (HP not 0): the enemies present, hidden
// ones too; of the party only the members in the battle, so that while the
// party is split the others are never struck.
u8 StandingVictims(u8 side);
// The summed strike: for each target of mask, in slot order, the damage
// desc deals it (its attack and defence stats, the action's elements, its
// factor) is added to the battle's sum for that target, never applied here.
// desc.onTarget may take a target over (nothing is added for it); the
// ailments of desc and desc.afterEach follow each addition as for a plain
// hit. Rolls, knock-back and stagger do not apply. takesOver, when given,
// sees each target's damage after desc.onTarget and may take the target
// over as well.
using ScreenStrikeTakeOver = bool (*)(Actor* actor, Actor* target, i32 damage);
void AddScreenStrike(Actor* actor, u8 mask, u8 side, const StrikeDesc& desc,
                     ScreenStrikeTakeOver takesOver = nullptr);

// ---- Looping sounds ----

constexpr u32 NO_VOICE = 0xFF;
// Starts effect looping for the actor's attack; the voice to keep (NO_VOICE
// when every voice was busy).
u32 StartLoopingSound(const Actor* actor, u16 effect);
// Stops the loop on voice, which becomes NO_VOICE.
void StopLoopingSound(u32& voice);

// ---- The watchdog ----

// The longest an attack waits for a key frame of its motion, in calls. A
// motion that lacks the key frame would otherwise hold the actor for good,
// and in its turn the whole battle.
constexpr u32 KEY_FRAME_WAIT_LIMIT = 250;
enum class WaitPaid : u8 {
    WAIT_UNPAID, // before the turn: nothing was spent
    WAIT_PAID,   // in the turn: the announcement spent what the ability costs
};
using enum WaitPaid;
// One call on which the awaited key frame is not shown, counted in waited.
// The call that finds waited at the limit gives the attack up and returns
// true: the actor stands, the action is over (a turn passes on), a loop it
// started stops, nobody is struck and a paid cost is given back (AP, and
// the shot of a weapon technique).
bool WaitGivesUp(Actor* actor, u8 id, u32& waited, WaitPaid paid);
