// The field's own state kept across scripts and frames, and the person
// wanderer's random generator.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

struct FieldState {
    f32 playerFacingX, playerFacingZ; // kept while a script runs
    i16 cameraSweep;
    u8 playerFloor;
    // Work-slot numbers of the commands that span frames.
    u8 messageSlot, choiceSlot, transferSlot;
    u8 tintSlots[2];
    u8 walkFlags; // bit 0: a walk command moved the player this frame
};

extern FieldState fieldState;

// The light the story set on the map: the light command's colour,
// direction and ambient colour. A map is entered in daylight; the screens
// the field hands over to (a shop, the camp, a battle) take the device's
// light for their own, and the field's return draws with this one again,
// as it keeps the tint.
struct FieldLighting {
    f32 diffuse[3] = {1.0f, 1.0f, 1.0f};
    f32 direction[3] = {1.0f, -1.0f, 1.0f};
    u32 ambient = 0xFF303030u;
};
extern FieldLighting fieldLighting;

// Word 0 holds the two rotation amounts (bits 0-4 and 5-9), word 1 the value.
struct NpcRandomState {
    u32 words[2];
};

extern NpcRandomState npcRandomState;

constexpr u8 WALK_MOVED_PLAYER = 0x01;

// The field's state and the story's light (daylight again).
void ClearFieldState();
// The rotation amounts 3 and 5, keeping the other bits of word 0.
void SetUpNpcRandom();
u32 NextRandom(NpcRandomState* state);
void ResetEventCommandSlots();

// The acting members: all four while the party is united, else the one
// under control.
template <class Visit> void ForEachActingMember(Visit&& visit) {
    if (partyBlock.partyUnited)
        for (PartyMember& m : partyBlock.members)
            visit(m);
    else
        visit(partyBlock.members[partyBlock.currentMember & 3]);
}
