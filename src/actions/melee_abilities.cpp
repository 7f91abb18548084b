#include "actions/melee_abilities.h"

#include "actions/ability_table.h"
#include "battle/action_dispatch.h"

namespace {

constexpr MeleeAbilityRow MELEE_ROWS[] = {
    // A two-hit punch.
    {.id = 0,
     .motion = 8,
     .approach = {5, 6, 14, 22},
     .strikeCount = 2,
     .strikes = {{1, {5, 12, 14, 22}}, {2, {9, 8, 15, 21}}},
     .desc = {.factor = 1.25f, .knockBack = 1.3f, .stagger = 1.0f},
     .sound = {SOUND_FIRST_FIND, 24}},
};

// The party's abilities hit the enemies, the enemies' the party.
u8 SideOfAbility(u8 id) {
    return id < FIRST_ENEMY_ABILITY ? SIDE_ENEMIES : SIDE_PARTY;
}

const MeleeStrikeFrame* StrikeOnKey(const MeleeAbilityRow& row, u8 key) {
    for (u8 i = 0; i < row.strikeCount && i < MELEE_STRIKE_FRAMES; ++i)
        if (row.strikes[i].key == key) return &row.strikes[i];
    return nullptr;
}

u8 MeleeStart(Actor* actor, const MeleeAbilityRow& row, ActionRoutine self) {
    return StartAction(actor, self, SideOfAbility(row.id), nullptr);
}

void MeleeApproach(Actor* actor, const MeleeAbilityRow& row) {
    u8 side = SideOfAbility(row.id);
    ApproachStep(actor, side, APPROACH_WALK, AbilityCommit(row.id, row.motion),
                 [&] { return TargetInAheadBox(actor, row.approach, side); });
}

void MeleeStrike(Actor* actor, const MeleeAbilityRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    const MeleeStrikeFrame* strike = StrikeOnKey(row, f.key);
    if (!strike) {
        RunEndTest(actor, f);
        return;
    }
    HitBox box = AheadBox(actor, SideSign(actor->facingX), strike->box, StrikeHalfDepth(actor));
    StrikeBox(actor, box, SideOfAbility(row.id), row.desc, row.sound);
}

constexpr Routine<MeleeAbilityRow> MELEE_ROUTINE{MeleeStart, nullptr, {MeleeApproach, MeleeStrike}};
constexpr auto MELEE_ROUTINES = RoutineList<MELEE_ROWS, MELEE_ROUTINE>();

} // namespace

std::span<const RoutineEntry> MeleeAbilityRoutines() {
    return MELEE_ROUTINES;
}

std::span<const MeleeAbilityRow> MeleeAbilityRows() {
    return MELEE_ROWS;
}
