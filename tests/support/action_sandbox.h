// A small battle for the action routines: combatants placed by hand, each
// with a sprite sheet built in memory whose motions have the key frames a
// test asks for, the game's own rand seeded, and a frame that runs as the
// battle's does: the routines' logic, the animation choice, the draw pass
// and the animation step. Sounds played are caught from the sound device;
// the effect models drawn by the routines live in graphicsDevice's mesh
// slots (no window is needed: nothing reaches a screen).
#pragma once

#include <vector>

#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "types.h"

namespace test_support {

// Motions 0..11 of each combatant's sheet.
constexpr u8 SANDBOX_MOTIONS = 12;

class ActionSandbox {
  public:
    // Clears the battle and the party, installs the game's action routines
    // and seeds rand. Every motion starts as four key frames of two ticks.
    explicit ActionSandbox(u32 seed = 1);
    ~ActionSandbox();
    ActionSandbox(const ActionSandbox&) = delete;
    ActionSandbox& operator=(const ActionSandbox&) = delete;

    // A living combatant at (x, z) on the floor: box 8 x 32 x 8, facing +x,
    // HP and AP 1000, accuracy and evasion 100, weight 50, walk speed 6,
    // strength and defence 100, attack element 0 at 100 %.
    PartyMember* Member(u8 i, f32 x, f32 z);
    EnemyActor* Enemy(u8 i, f32 x, f32 z);

    // The key frames of one motion of a combatant, the same for both
    // facings: each step is shown for duration + 1 frames.
    void SetMotion(u8 slot, u8 motion, const std::vector<AnimationStep>& steps, u8 loopStep = 0);
    // Steps of the given durations.
    static std::vector<AnimationStep> Steps(std::initializer_list<u8> durations);

    // Gives the actor one ability entry, id, running as its abilitySlot,
    // with motion bytes from the entry's motion index 0 on (an enemy's
    // casting motion + 5, its launch height, ...), both the actor's own.
    void GiveAbility(Actor* actor, u8 id, std::initializer_list<u8> motionBytes);
    // The same with a monster's whole list of motion bytes, the entry's own
    // starting at motionIndex.
    void GiveAbility(Actor* actor, u8 id, const std::vector<u8>& motionBytes, u8 motionIndex);

    // An enemy that a routine brings into the battle takes part in the
    // frames as a placed one does; its records go with the battle record.

    // The battle's PerformAction.
    u8 Perform(Actor* actor, u8 action);
    // One frame of the battle: its main frame, or while screen-wide attacks
    // registered in a main frame play, their scene's frame. A main frame is
    // its logic pass, the draw pass and the sprites drawn (with the hand-over
    // to the screen-wide attacks), which a test may also run one by one.
    void Frame();
    bool InScreenAttacks() const;
    void LogicPass();
    void DrawPass();
    void DrawSprites();
    // Whether the actor's action has started and is not over yet.
    static bool Running(const Actor* actor) { return actor->actionFlags & ACTION_STARTED; }
    // Frames until the actor's action is over (flags clear), at most limit;
    // limit + 1 when it is still running.
    u32 RunAction(const Actor* actor, u32 limit = 600);

    // The effects played since the last call, in order.
    std::vector<u16> TakeSounds();
    // Whether sounds can be caught here (the sound device started).
    static bool HearsSounds();

    u8 AnimationStepOf(u8 slot) const;

    // Frames run so far.
    u32 frames = 0;
    FieldObjectLayer layer;
    // The arena's record holds the battle camera's eye height and distance.
    MapRecord arena{};

  private:
    void BuildSheet(u8 slot);
    void CatchSounds();

    std::vector<AnimationStep> motions[COMBATANT_SLOTS][SANDBOX_MOTIONS];
    u8 loops[COMBATANT_SLOTS][SANDBOX_MOTIONS] = {};
    std::vector<u16> sounds;
};

} // namespace test_support
