// The ability routines: each announces its own table row when it commits,
// and the melee engine's rows strike as their constants say.
#include <gtest/gtest.h>

#include <string>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/melee_abilities.h"
#include "battle/action_dispatch.h"
#include "battle/hit_rules.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// The abilities that charge, play a casting motion or wait for a key frame
// after their commit announce (and pay) only when they act.
bool AnnouncesWhenItFires(u8 id) {
    for (u8 late : {49, 50, 51, 63, 64, 65, 66, 72, 73, 74, 75, 77, 78, 80})
        if (id == late) return true;
    return false;
}

// The screen-wide attacks announce (and pay) on the first call of their turn,
// in the scene that follows their registration, whose display runs the
// banner down from that frame on.
bool AnnouncesInItsTurn(u8 id) {
    for (u8 screenWide : {13, 16, 19, 22, 23, 24, 33, 52, 62, 68, 70, 71, 79})
        if (id == screenWide) return true;
    return false;
}

TEST(AbilityRoutines, EachAnnouncesTheNameAndCostOfItsTableRowWhenItCommits) {
    u32 routines = 0;
    for (u8 id = 0; id < ABILITY_COUNT; ++id) {
        ActionSandbox s;
        if (!actionDispatch.abilities[id]) continue;
        ++routines;
        bool party = id < FIRST_ENEMY_ABILITY;
        Actor* caster = party ? static_cast<Actor*>(s.Member(0, 500, 500)) : s.Enemy(0, 500, 500);
        Actor* target = party ? static_cast<Actor*>(s.Enemy(1, 516, 500)) : s.Member(1, 516, 500);
        caster->target = target->slot;
        caster->gb = caster->rb = caster->en = 50;
        caster->ap = caster->maxAp = 2000; // the dearest costs 1450
        // Narrow enough for the shortest reach (3 units, 5 ahead) once
        // they stand face to face.
        caster->halfWidth = target->halfWidth = 4;
        // The enemies' routines that read their motion bytes find seven: a
        // motion of 5 and a reach 5 ahead, 12 long, at height 14 for 8 (for
        // the fire combo, heights 5, 14 and 12 for 8 each).
        s.GiveAbility(caster, id, {10, 5, 14, 12, 8, 8, 8});
        // A gun's muzzle 5 ahead at height 14.
        caster->reach[0] = 5;
        caster->reach[1] = 14;
        AbilityStatus row;
        GetAbilityStatus(&row, id);
        ASSERT_EQ(s.Perform(caster, id), 1) << int(id);
        EXPECT_EQ(battleState.bannerTimer, 0) << "nothing is announced before the commit";
        while (caster->actionPhase == 0 && ActionSandbox::Running(caster) && s.frames < 300)
            s.Frame();
        ASSERT_NE(caster->actionPhase, 0) << int(id) << " commits";
        if (AnnouncesInItsTurn(id)) {
            while (caster->ap == 2000 && ActionSandbox::Running(caster) && s.frames < 300) {
                EXPECT_EQ(battleState.bannerTimer, 0) << int(id) << " announces nothing before its turn";
                s.Frame();
            }
        } else if (AnnouncesWhenItFires(id)) {
            EXPECT_EQ(battleState.bannerTimer, 0) << int(id) << " announces nothing before it fires";
            while (!(caster->actionFlags & ACTION_DETACHED) && ActionSandbox::Running(caster) &&
                   s.frames < 300)
                s.Frame();
        }
        EXPECT_STREQ(battleState.abilityBanner, row.name) << int(id);
        EXPECT_EQ(battleState.bannerTimer, AnnouncesInItsTurn(id) ? 254 : 255) << int(id);
        EXPECT_EQ(caster->ap, 2000 - row.apCost) << int(id);
    }
    EXPECT_GT(routines, 0u);
}

TEST(AbilityRoutines, MeleeRowsStrikeOnRisingKeyFrames) {
    ASSERT_FALSE(MeleeAbilityRows().empty());
    for (const MeleeAbilityRow& r : MeleeAbilityRows()) {
        ASSERT_LE(r.strikeCount, MELEE_STRIKE_FRAMES);
        for (u8 k = 1; k < r.strikeCount; ++k)
            EXPECT_LT(r.strikes[k - 1].key, r.strikes[k].key) << int(r.id);
    }
}

TEST(AbilityRoutines, TheTwoHitPunchStrikesOnceAtAQuarterMoreAndIsHeardOnce) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 520, 500);
    m->accuracy = 1; // a blow from behind always lands, never as a critical
    e->facingX = 1;
    e->weight = 255;
    m->target = e->slot;
    m->attackKind = 0;
    ASSERT_EQ(s.Perform(m, 0), 1);
    while (m->actionPhase == 0)
        s.Frame();
    EXPECT_EQ(m->motion, 8);
    // The first strike frame sees key frame 1: the blow's damage is the
    // formula's draw times 1.25.
    u32 seed = platform::RandomState();
    i32 damage = ComputeDamage(m->strength, e->defence, m->actionAttributes, e->resistances);
    platform::SeedRandom(seed);
    u32 hp = e->hp;
    u32 hits = 0, frames = 0;
    while (ActionSandbox::Running(m) && frames++ < 100) {
        u32 before = e->hp;
        s.Frame();
        if (e->hp < before) ++hits;
    }
    EXPECT_EQ(hits, 1u) << "both hit key frames, one hit";
    EXPECT_EQ(static_cast<i32>(hp - e->hp), static_cast<i32>(static_cast<f32>(damage) * 1.25f));
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{24});
    EXPECT_EQ(m->motion, MOTION_STAND);
}

} // namespace
