#include "actions/melee_abilities.h"

#include "actions/ability_table.h"
#include "battle/action_dispatch.h"

namespace {

constexpr MeleeAbilityRow MELEE_ROWS[] = {
    // A two-hit punch.
    {0,
     "気功拳",
     5,
     8,
     {5, 6, 14, 22},
     2,
     {{1, {5, 12, 14, 22}}, {2, {9, 8, 15, 21}}},
     {ATTACK_STRENGTH, DEFENCE_DEFENCE, 0, 1.25f, 1.3f, 1.0f, 0, nullptr},
     {SOUND_FIRST_FIND, 24}},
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

u8 RunMeleeAbility(Actor* actor, const MeleeAbilityRow& row, ActionRoutine self) {
    u8 side = SideOfAbility(row.id);
    switch (FrameStepOf(actor)) {
    case STEP_DRAW:
        return 1;
    case STEP_START:
        return StartAction(actor, self, side, nullptr);
    case STEP_APPROACH: {
        u8 flags = COMMIT_ANNOUNCE | (IsWeaponTechniqueId(row.id) ? COMMIT_AMMO : 0);
        CommitDesc commit{row.name, row.apCost, flags, row.motion};
        ApproachStep(actor, side, APPROACH_WALK, commit,
                     [&] { return TargetInAheadBox(actor, row.approach, side); });
        return 1;
    }
    case STEP_STRIKE:
        MeleeStrike(actor, row);
        return 1;
    }
    return 1;
}

} // namespace

u8 AbilityRoutine00(Actor* actor) {
    return RunMeleeAbility(actor, MELEE_ROWS[0], AbilityRoutine00);
}

const MeleeAbilityRow* MeleeAbilityRows(u32* count) {
    *count = sizeof MELEE_ROWS / sizeof MELEE_ROWS[0];
    return MELEE_ROWS;
}
