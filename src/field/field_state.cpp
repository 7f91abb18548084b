/*
 * Holds the field's shared state and steps the wanderer's generator by xoring its value with two
 * rotated copies of itself. SetUpNpcRandom belongs before the first draw, since two zero amounts
 * leave the value unchanged.
 */
#include "field/field_state.h"

#include <cstring>

FieldState fieldState;
FieldLighting fieldLighting;
NpcRandomState npcRandomState;

namespace {

u32 RotateRight(u32 value, u32 amount) {
    amount &= 31;
    // A shift by 32 is undefined, so amount 0 returns early.
    return amount ? (value >> amount) | (value << (32 - amount)) : value;
}

} // namespace

void ClearFieldState() {
    std::memset(&fieldState, 0, sizeof fieldState);
    fieldLighting = FieldLighting{};
}

void SetUpNpcRandom() {
    npcRandomState.words[0] = (npcRandomState.words[0] & ~0x3FFu) | 3u | (5u << 5);
}

u32 NextRandom(NpcRandomState* state) {
    u32 value = state->words[1];
    u32 r1 = state->words[0] & 31, r2 = (state->words[0] >> 5) & 31;
    value ^= RotateRight(value, r1) ^ RotateRight(value, r2);
    state->words[1] = value;
    return value;
}

void ResetEventCommandSlots() {
    fieldState.messageSlot = 0;
    fieldState.choiceSlot = 0;
    fieldState.transferSlot = 0;
    fieldState.tintSlots[0] = 0;
    fieldState.tintSlots[1] = 0;
}
