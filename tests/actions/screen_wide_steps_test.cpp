// The steps the screen-wide attacks share, in the sandbox battle: the summed
// strike and whom it reaches while the party is split, the looping sound
// that stops however the attack ends, and the wait for a key frame that
// gives up instead of holding the battle.
#include <gtest/gtest.h>

#include "actions/ability_table.h"
#include "actions/screen_wide_steps.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

constexpr StrikeDesc PSYCHIC_STRIKE{.attack = ATTACK_PSYCHIC, .defence = DEFENCE_PSYCHIC};

// A registered attack by an enemy on a split party: only the controlled
// member fights; the others stand in the arena's records.
TEST(ScreenWideSteps, WhileThePartyIsSplitOnlyTheMemberInTheBattleIsStruckOrShown) {
    ActionSandbox s;
    EnemyActor* caster = s.Enemy(0, 600, 600);
    caster->psychicPower = 100;
    caster->actionAttributes[0] = 100;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        s.Member(i, 300.0f + 30 * i, 600);
    partyBlock.partyUnited = 0;
    battleState.controlledMember = 2;
    battleState.spotlightMember = 2;

    EXPECT_EQ(StandingVictims(SIDE_PARTY), 0x04);
    AddScreenStrike(caster, 0x0F, SIDE_PARTY, PSYCHIC_STRIKE);
    EXPECT_EQ(battleState.screenAttackTargets, 0x04) << "the members away are never marked";
    EXPECT_GT(battleState.screenAttackDamage[2], 0);
    EXPECT_EQ(battleState.screenAttackDamage[0], 0);

    // A member away from the battle never becomes the spotlight, as
    // attacker or as a victim.
    AddScreenAttack(5, 0, FIRST_ENEMY_SLOT);
    AddScreenAttack(5, 2, 1);
    EXPECT_EQ(battleState.spotlightMember, 2);

    partyBlock.partyUnited = 1;
    partyBlock.members[3].hp = 0;
    EXPECT_EQ(StandingVictims(SIDE_PARTY), 0x07) << "united, every standing member";
}

TEST(ScreenWideSteps, TheStrikeSumsFactoredDamageForEveryStandingEnemyHiddenOnesToo) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 300, 600);
    m->psychicPower = 200;
    EnemyActor* a = s.Enemy(0, 700, 600);
    EnemyActor* b = s.Enemy(1, 800, 600);
    EnemyActor* fallen = s.Enemy(2, 900, 600);
    b->ailments = AILMENT_HIDDEN;
    fallen->hp = 0;
    s.Enemy(3, 1000, 600)->presence = 0;
    u8 victims = StandingVictims(SIDE_ENEMIES);
    EXPECT_EQ(victims, 0x03);

    m->actionAttributes[0] = 100;
    AddScreenStrike(m, victims, SIDE_ENEMIES, PSYCHIC_STRIKE);
    i32 once = battleState.screenAttackDamage[FIRST_ENEMY_SLOT];
    ASSERT_GT(once, 0);
    StrikeDesc doubled = PSYCHIC_STRIKE;
    doubled.factor = 2;
    AddScreenStrike(m, VictimBit(a), SIDE_ENEMIES, doubled);
    i32 twice = battleState.screenAttackDamage[FIRST_ENEMY_SLOT] - once;
    // ComputeDamage draws 80 to 120 % each time.
    EXPECT_GE(twice, 2 * (once * 80 / 120) - 1);
    EXPECT_EQ(battleState.screenAttackTargets, (1u << FIRST_ENEMY_SLOT) | (1u << (FIRST_ENEMY_SLOT + 1)));
    EXPECT_EQ(a->hp, 1000u) << "nothing lands before the scene ends";
    EXPECT_EQ(battleState.spotlightMember, 0);
}

// The sound device holds the voice; a stopped loop frees it.
bool Looping(u32 voice) {
    return voice < NO_VOICE && soundDevice.IsVoicePlaying(static_cast<u16>(voice)) &&
           soundEffectPool.LoopOwner(static_cast<u8>(voice)) != SoundEffectPool::NO_LOOP;
}

TEST(ScreenWideSteps, ALoopingSoundStopsAtItsStrikeWhenItsAttackIsCancelledAndWhenTheBattleEnds) {
    if (!ActionSandbox::HearsSounds()) GTEST_SKIP() << "no sound device";
    ActionSandbox s;
    PartyMember* m = s.Member(0, 300, 600);
    PartyMember* other = s.Member(1, 340, 600);
    s.Enemy(0, 700, 600);

    // Its own end.
    u32 voice = StartLoopingSound(m, 21);
    ASSERT_TRUE(Looping(voice));
    StopLoopingSound(voice);
    EXPECT_EQ(voice, NO_VOICE);

    // A hit cancels the attack while it still needs its actor; another
    // member's loop plays on.
    m->actionFlags = ACTION_STARTED;
    u32 kept = StartLoopingSound(m, 21);
    u32 others = StartLoopingSound(other, 21);
    ASSERT_TRUE(Looping(kept));
    m->hitStun = 10;
    s.Frame();
    EXPECT_EQ(m->actionFlags, 0);
    EXPECT_FALSE(Looping(kept));
    EXPECT_TRUE(Looping(others));

    // The battle's end (the game's close ends the battle the same way).
    // The layer and the arena are the sandbox's own, not the battle's.
    battleState.objectLayer = nullptr;
    battleState.battleMap = nullptr;
    ReleaseBattle();
    battleState.objectLayer = &s.layer;
    battleState.battleMap = &s.arena;
    EXPECT_FALSE(Looping(others));
}

TEST(ScreenWideSteps, AWaitForAKeyFrameThatNeverComesGivesUpAndGivesBackWhatWasPaid) {
    struct Case {
        u8 id;
        WaitPaid paid;
        u32 apAfter;
    } cases[] = {{19, WAIT_PAID, 1000},
                 {13, WAIT_PAID, 1000},
                 {33, WAIT_UNPAID, 1000 - 466},
                 {16, WAIT_UNPAID, 1000 - 500}};
    for (const Case& c : cases) {
        ActionSandbox s;
        PartyMember* m = s.Member(0, 300, 600);
        m->ammoKind = 0x40;
        m->gb = 5;
        m->actionFlags = ACTION_STARTED;
        m->motion = 8;
        // An unpaid wait has nothing to give back, whatever was spent.
        AnnounceAbilityOf(m, c.id);
        if (IsWeaponTechniqueId(c.id)) ConsumeAmmo(m);
        u32 voice = StartLoopingSound(m, 21);
        u32 waited = 0;
        u32 calls = 0;
        while (!WaitGivesUp(m, c.id, waited, c.paid) && calls < 1000)
            ++calls;
        EXPECT_EQ(calls, KEY_FRAME_WAIT_LIMIT) << int(c.id);
        EXPECT_EQ(m->actionFlags, 0) << int(c.id);
        EXPECT_EQ(m->motion, MOTION_STAND);
        EXPECT_EQ(m->ap, c.apAfter) << int(c.id);
        EXPECT_EQ(m->gb, c.paid == WAIT_PAID || !IsWeaponTechniqueId(c.id) ? 5 : 4) << int(c.id);
        if (ActionSandbox::HearsSounds()) {
            EXPECT_FALSE(Looping(voice)) << int(c.id);
        }
    }
}

} // namespace
