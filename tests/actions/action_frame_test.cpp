// The shared frame of the action routines: start, approach, end test, the
// shared routines, the reach tests and the side-checked target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actions/action_frame.h"
#include "actions/basic_attacks.h"
#include "battle/battle_fixture.h"
#include "battle/hit_rules.h"
#include "platform/crt.h"
#include "platform/encoding.h"
#include "support/action_sandbox.h"

namespace {

using battle_test::Draw;
using battle_test::ScriptDraws;
using test_support::ActionSandbox;

// A strike's kinds are types of their own: a kind written in another's
// place, or a bare number, does not compile.
template <class Kind> constexpr bool DIRECTION_TAKES = requires(Kind k) {
    StrikeDesc{.direction = k};
};
template <class Kind> constexpr bool ROLL_TAKES = requires(Kind k) {
    StrikeDesc{.roll = k};
};
template <class Kind> constexpr bool ATTACK_TAKES = requires(Kind k) {
    StrikeDesc{.attack = k};
};
template <class Kind> constexpr bool AILMENT_RULE_TAKES = requires(Kind k) {
    AilmentDesc{.rule = k};
};
static_assert(DIRECTION_TAKES<PushRule> && !DIRECTION_TAKES<HitRoll> && !DIRECTION_TAKES<u8>);
static_assert(ROLL_TAKES<HitRoll> && !ROLL_TAKES<PushRule> && !ROLL_TAKES<u8>);
static_assert(ATTACK_TAKES<StrikeAttack> && !ATTACK_TAKES<StrikeDefence> && !ATTACK_TAKES<StrikeElements>);
static_assert(AILMENT_RULE_TAKES<AilmentRule> && !AILMENT_RULE_TAKES<AilmentDamage>);

TEST(ActionFrame, AStartWithoutATargetOnItsSideChangesNothing) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    s.Member(1, 560, 500);
    EnemyActor* e = s.Enemy(0, 600, 500);
    s.Enemy(1, 640, 500);
    // Each routine's side: the weapon attacks hit the other side of their
    // actor; the cannon and the enemies' own blows always hit the party.
    struct Routine {
        ActionRoutine routine;
        bool hitsParty; // whoever runs it
    } routines[] = {{BasicAttackMelee, false},         {BasicAttackGun, false},
                    {BasicAttackBeam, false},          {BasicAttackCannon, true},
                    {EnemyMeleeAttackOfKind(5), true}, {EnemyMeleeAttackOfKind(14), true}};
    for (Actor* a : {static_cast<Actor*>(m), static_cast<Actor*>(e)}) {
        bool member = a == m;
        for (const Routine& r : routines) {
            bool hitsParty = r.hitsParty || !member;
            // None, a slot of the side it does not hit, a slot past the table.
            for (u8 target : {NONE_U8, static_cast<u8>(hitsParty ? 5 : 1), u8{12}, u8{200}}) {
                a->target = target;
                a->motion = MOTION_WALK;
                // The head's bytes, its lists' addresses among them: the
                // actor owns its lists, so a copy of it would free them.
                unsigned char before[sizeof(Actor)];
                std::memcpy(before, static_cast<const void*>(a), sizeof(Actor));
                EXPECT_EQ(r.routine(a), 0) << int(a->slot) << " target " << int(target);
                EXPECT_EQ(std::memcmp(before, static_cast<const void*>(a), sizeof(Actor)), 0)
                    << int(a->slot) << " target " << int(target);
            }
        }
        // Through the battle the refused actor stands.
        a->target = NONE_U8;
        a->attackKind = 0;
        EXPECT_EQ(s.Perform(a, ACTION_BASIC_ATTACK), 0);
        EXPECT_EQ(a->motion, MOTION_STAND);
    }
}

TEST(ActionFrame, TheStartSetsUpTheFieldsAndAProfileReplacesTheActorsOwn) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    s.Enemy(2, 600, 500);
    m->target = 6;
    m->actionPhase = 3;
    m->actionFrames = 9;
    m->lastKeyFrame = 0x305;
    m->actionScratch[4] = 7;
    m->actionStage = 2;
    m->hitMask = 0xFF;
    m->motion = MOTION_GUARD;
    for (u8 i = 0; i < ELEMENT_COUNT; ++i)
        m->attackAttributes[i] = static_cast<i8>(i * 10);
    const i8 profile[ELEMENT_COUNT] = {0, 0, 0, 100, 0, 0, 0, 0, 0};
    ASSERT_EQ(StartAction(m, BasicAttackGun, SIDE_ENEMIES, profile), 1);
    EXPECT_EQ(m->actionFlags, ACTION_STARTED);
    EXPECT_EQ(m->actionPhase, 0);
    EXPECT_EQ(m->actionFrames, 0u);
    EXPECT_EQ(m->lastKeyFrame, 0u);
    EXPECT_EQ(m->actionScratch[4], 0u);
    EXPECT_EQ(m->actionStage, 0);
    EXPECT_EQ(m->hitMask, 0);
    EXPECT_EQ(m->actionRoutine, BasicAttackGun);
    EXPECT_EQ(std::memcmp(m->actionAttributes, profile, ELEMENT_COUNT), 0);
    EXPECT_EQ(m->motion, MOTION_GUARD) << "the start does not change the motion";
    m->actionFlags = 0;
    ASSERT_EQ(StartAction(m, BasicAttackGun, SIDE_ENEMIES, nullptr), 1);
    EXPECT_EQ(std::memcmp(m->actionAttributes, m->attackAttributes, ELEMENT_COUNT), 0);
}

TEST(ActionFrame, TheApproachGivesUpOnTheCallAfterTwoHundredFiftyFramesWithoutPaying) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 300, 500);
    EnemyActor* e = s.Enemy(0, 1000, 500);
    m->walkSpeed = 0.5f;
    m->attackKind = 0;
    m->ammoKind = 0x40;
    m->gb = 3;
    m->reach[2] = 20;
    m->reach[3] = 20;
    m->target = e->slot;
    ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
    for (u32 n = 1; n <= APPROACH_FRAME_LIMIT; ++n) {
        BasicAttackMelee(m);
        ASSERT_EQ(m->actionFlags, ACTION_STARTED) << n;
        ASSERT_EQ(m->actionFrames, n);
    }
    u8 motion = m->motion;
    BasicAttackMelee(m);
    EXPECT_EQ(m->actionFlags, 0);
    EXPECT_EQ(m->motion, motion) << "giving up keeps the motion";
    EXPECT_EQ(m->gb, 3) << "nothing is spent before the commit";

    // A target lost on the way ends the action; the beam, whose step then
    // fails, stands.
    e->z = 700; // out of the beam's lane
    for (u8 kind : {0, 3}) {
        m->attackKind = kind;
        m->target = e->slot;
        ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
        m->actionRoutine(m);
        m->motion = MOTION_WALK;
        m->target = NONE_U8;
        m->actionRoutine(m);
        EXPECT_EQ(m->actionFlags, 0) << int(kind);
        EXPECT_EQ(m->motion, kind == 3 ? MOTION_STAND : MOTION_WALK) << int(kind);
    }
    m->attackKind = 0;
    m->target = e->slot;
    e->z = 500;

    // A refused approach (the target has fallen) ends the action standing.
    e->hp = 0;
    m->motion = MOTION_WALK;
    ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
    BasicAttackMelee(m);
    EXPECT_EQ(m->actionFlags, 0);
    EXPECT_EQ(m->motion, MOTION_STAND);
}

TEST(ActionFrame, TheEndTestSeesTheMotionComeRound) {
    // The key frames a strike step sees, one per call; the call on which the
    // test says the motion has run once.
    struct Case {
        const char* what;
        std::vector<KeyFrame> seen;
        int endsAt; // -1: not within the list
    } cases[] = {
        {"four steps of two ticks", {{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {0, 0}}, 7},
        {"a single step of one tick comes back at once", {{0, 0}}, 0},
        {"a single step of two ticks", {{0, 1}, {0, 0}}, 1},
        {"a jump back to an earlier step", {{0, 1}, {2, 1}, {1, 1}}, 2},
        {"ticks going on within one step", {{1, 1}, {1, 2}, {1, 3}, {2, 0}}, -1},
    };
    for (const Case& c : cases) {
        u32 last = 0;
        int ended = -1;
        for (size_t i = 0; i < c.seen.size() && ended < 0; ++i)
            if (MotionRanOnce(&last, c.seen[i])) ended = static_cast<int>(i);
        EXPECT_EQ(ended, c.endsAt) << c.what;
    }
}

TEST(ActionFrame, AnnounceAndAmmunition) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    m->ap = 30;
    AnnounceAbility(m, 12, platform::Sjis("特攻斬"));
    EXPECT_EQ(platform::Cp932ToUtf8(battleState.abilityBanner), "特攻斬");
    EXPECT_EQ(battleState.bannerTimer, 255);
    EXPECT_EQ(m->ap, 18);
    AnnounceAbility(m, 0, "x");
    EXPECT_EQ(m->ap, 18) << "a cost of 0 spends nothing";

    struct Case {
        u8 ammoKind;
        u8 gb, rb, en;
    } cases[] = {
        {0x00, 5, 5, 50}, {0x3F, 5, 5, 50}, {0x40, 4, 5, 50}, {0x80, 5, 4, 50},
        {0xC5, 5, 5, 45}, {0xC0, 5, 5, 50}, // an EN weapon of cost 0 leaves the gauge as it is
    };
    for (const Case& c : cases) {
        m->ammoKind = c.ammoKind;
        m->gb = m->rb = 5;
        m->en = 50;
        ConsumeAmmo(m);
        EXPECT_EQ(m->gb, c.gb) << int(c.ammoKind);
        EXPECT_EQ(m->rb, c.rb) << int(c.ammoKind);
        EXPECT_EQ(m->en, c.en) << int(c.ammoKind);
    }
}

TEST(ActionFrame, AilmentsPassOnWithFiveOrTenPercent) {
    EXPECT_EQ(AttackAilmentMask(0x08), AILMENT_POISON);
    EXPECT_EQ(AttackAilmentMask(0x10), AILMENT_PARALYSIS);
    EXPECT_EQ(AttackAilmentMask(0xFF), AILMENT_POISON | AILMENT_PARALYSIS);
    EXPECT_EQ(AttackAilmentMask(0x27), 0);

    ActionSandbox s;
    PartyMember* t = s.Member(0, 500, 500);
    // Nothing is drawn when any of the conditions fails.
    struct Quiet {
        i32 damage;
        u8 hitKind;
        u8 mask;
        u32 hp;
    } quiet[] = {{0, 1, 1, 10}, {-5, 1, 1, 10}, {10, 0, 1, 10}, {10, 1, 0, 10}, {10, 1, 1, 0}};
    for (const Quiet& q : quiet) {
        t->hp = q.hp;
        t->ailments = 0;
        u32 state = platform::RandomState();
        InflictAilments(q.damage, q.hitKind, t, q.mask);
        EXPECT_EQ(platform::RandomState(), state);
        EXPECT_EQ(t->ailments, 0);
    }
    t->hp = 10;
    struct Drawn {
        u8 hitKind;
        u8 mask;
        std::initializer_list<Draw> draws;
        u8 ailments;
    } drawn[] = {
        {HIT_NORMAL, AILMENT_POISON, {{2000, 99}}, AILMENT_POISON},
        {HIT_NORMAL, AILMENT_POISON, {{2000, 100}}, 0},
        {HIT_CRITICAL, AILMENT_POISON, {{2000, 199}}, AILMENT_POISON},
        {HIT_CRITICAL, AILMENT_POISON, {{2000, 200}}, 0},
        // Drawn in bit order, one draw each.
        {HIT_NORMAL, AILMENT_POISON | AILMENT_PARALYSIS, {{2000, 500}, {2000, 3}}, AILMENT_PARALYSIS},
        {HIT_NORMAL, AILMENT_STUN | AILMENT_POISON, {{2000, 0}, {2000, 0}}, AILMENT_STUN | AILMENT_POISON},
    };
    for (const Drawn& d : drawn) {
        t->ailments = 0;
        ScriptDraws(d.draws);
        u32 state = platform::RandomState();
        InflictAilments(10, d.hitKind, t, d.mask);
        EXPECT_EQ(t->ailments, d.ailments) << int(d.hitKind) << " " << int(d.mask);
        EXPECT_EQ(battle_test::DrawsBetween(state, platform::RandomState()),
                  static_cast<i32>(d.draws.size()));
    }
    // The status call is made even with nothing drawn: an immune target
    // loses what it had.
    t->traits = TRAIT_AILMENT_IMMUNE;
    t->ailments = AILMENT_SLOW;
    ScriptDraws({{2000, 1999}});
    InflictAilments(10, HIT_NORMAL, t, AILMENT_POISON);
    EXPECT_EQ(t->ailments, 0);
}

TEST(ActionFrame, ReachTestsTurnTowardTheTargetAndSameXCountsAsLeft) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 500, 500);
    e->y = 0;
    m->reach[0] = 0;
    m->reach[1] = 10;
    m->reach[2] = 40;
    m->reach[3] = 10;
    m->target = e->slot;
    HitBox around{490, 510, 480, 520, 40, 0};
    m->facingX = 5;
    m->facingZ = 3;
    ASSERT_TRUE(TargetInBox(m, &around, SIDE_ENEMIES));
    EXPECT_EQ(m->facingX, 0) << "TargetInBox keeps a facing of 0";
    EXPECT_EQ(m->facingZ, 0);
    m->facingX = 5;
    ASSERT_TRUE(InMeleeReach(m, SIDE_ENEMIES));
    EXPECT_EQ(m->facingX, -1);
    m->facingX = 5;
    ASSERT_TRUE(InGunReach(m, SIDE_ENEMIES));
    EXPECT_EQ(m->facingX, -1);
    m->facingX = 5;
    ASSERT_TRUE(InCannonReach(m, SIDE_ENEMIES));
    EXPECT_EQ(m->facingX, -1);

    // Further off, the facing is the distance itself; the wrong side finds
    // nothing.
    e->x = 515;
    ASSERT_TRUE(InMeleeReach(m, SIDE_ENEMIES));
    EXPECT_EQ(m->facingX, 15);
    EXPECT_FALSE(InMeleeReach(m, SIDE_PARTY));
    EXPECT_FALSE(TargetInBox(m, &around, SIDE_PARTY));
    // The melee approach box is half the strike's length: 20 ahead of x + 0.
    e->x = 500 + 20 + 8;
    EXPECT_FALSE(InMeleeReach(m, SIDE_ENEMIES));
    e->x -= 0.5f;
    EXPECT_TRUE(InMeleeReach(m, SIDE_ENEMIES));
    // The gun line runs to the arena's end; the reach tests ignore HP.
    e->x = 1200;
    e->hp = 0;
    EXPECT_TRUE(InGunReach(m, SIDE_ENEMIES));
    // One unit high at y + r1 - 1 .. y + r1: a target above it is missed.
    e->y = 10;
    EXPECT_FALSE(InGunReach(m, SIDE_ENEMIES));
    EXPECT_TRUE(InCannonReach(m, SIDE_ENEMIES));
}

TEST(ActionFrame, MotionBytesAreReadOnlyWithinTheTable) {
    Actor a{};
    EXPECT_EQ(RunningAbilityEntry(&a), nullptr);
    EXPECT_FALSE(HasMotionBytes(&a, 1));
    EXPECT_EQ(MotionByte(&a, 0), 0);
    a.abilities = OwnedArray<AbilityEntry>::Of({{43, 1}, {36, 3}});
    a.abilityCount = 2;
    a.motionTable = OwnedArray<u8>::Of({10, 20, 30, 40});
    a.motionTableLength = 4;
    a.abilitySlot = 0;
    EXPECT_TRUE(HasMotionBytes(&a, 3));
    EXPECT_FALSE(HasMotionBytes(&a, 4));
    EXPECT_EQ(MotionByte(&a, 0), 20);
    EXPECT_EQ(MotionByte(&a, 2), 40);
    EXPECT_EQ(MotionByte(&a, 3), 0);
    a.abilitySlot = 1;
    EXPECT_TRUE(HasMotionBytes(&a, 1));
    EXPECT_FALSE(HasMotionBytes(&a, 2));
    a.abilitySlot = 2; // past the list
    EXPECT_EQ(RunningAbilityEntry(&a), nullptr);
    EXPECT_EQ(MotionByte(&a, 0), 0);
    a.abilitySlot = 0;
    a.motionTableLength = 1;
    EXPECT_FALSE(HasMotionBytes(&a, 1));
    EXPECT_EQ(MotionByte(&a, 0), 0);
}

TEST(ActionFrame, SoundRules) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 520, 500);
    // e faces the blow and cannot be hit: it dodges.
    e->facingX = -1;
    e->evasion = 30000;
    m->accuracy = 1;
    m->facingX = 1;
    m->actionFlags = ACTION_STARTED;
    StrikeDesc desc{.knockBack = 1.0f};
    HitBox empty{0, 1, 0, 1, 1, 0};
    HitBox onTarget = AheadBox(m, 1, 0, 40, 0, 32, 8);

    StrikeBox(m, empty, SIDE_ENEMIES, desc, {SOUND_FIRST_FIND, 24});
    EXPECT_TRUE(s.TakeSounds().empty()) << "nobody found: no sound";
    StrikeBox(m, onTarget, SIDE_ENEMIES, desc, {SOUND_FIRST_FIND, 24});
    EXPECT_EQ(e->hp, 1000u);
    EXPECT_EQ(m->hitMask, 1) << "the dodge marks the target";
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{24});
    StrikeBox(m, onTarget, SIDE_ENEMIES, desc, {SOUND_FIRST_FIND, 24});
    EXPECT_TRUE(s.TakeSounds().empty());

    u32 played = 0;
    PlayOnce(played, 10);
    PlayOnce(played, 10);
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{10}) << "once";
    EXPECT_EQ(played, 1u);

    m->hitMask = 0;
    StrikeBox(m, onTarget, SIDE_ENEMIES, desc, {SOUND_NEW_MARK, 18});
    StrikeBox(m, onTarget, SIDE_ENEMIES, desc, {SOUND_NEW_MARK, 18});
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{18});
}

// The factor's product is taken in double of the single-precision factor
// and truncated: 70 x 1.3 gives 90 (1.2999999523 x 70 = 90.99999...), where
// a single-precision product rounds up to 91.
TEST(ActionFrame, AStrikesFactorIsTakenInDoubleOfTheSinglePrecisionFactorAndTruncated) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 560, 500);
    std::memset(m->actionAttributes, 0, sizeof m->actionAttributes);
    m->actionAttributes[0] = 100;
    std::memset(e->resistances, 0, sizeof e->resistances);
    struct Case {
        u16 strength, defence;
        i32 percent; // the random 80 to 120 % of ComputeDamage
        f32 factor;
        i32 raw, damage;
    } cases[] = {
        {0, 0, 110, 1.3f, 70, 90}, // the screen-wide attacks' own example
        {0, 21, 80, 1.3f, 1, 1},   // a result of 1 stays 1
        {2, 1, 105, 1.3f, 100, 129}, {0, 4, 84, 1.4f, 10, 13},  {0, 4, 84, 1.8f, 10, 17},
        {1, 2, 120, 1.5f, 50, 75},   {0, 0, 110, 0.0f, 70, 70}, // no factor
    };
    for (const Case& c : cases) {
        m->strength = c.strength;
        e->defence = c.defence;
        ScriptDraws({{41, c.percent - 80}});
        StrikeDamages dealt = StrikeDamage(m, e, StrikeDesc{.factor = c.factor});
        EXPECT_EQ(dealt.raw, c.raw) << c.raw << " x " << c.factor;
        EXPECT_EQ(dealt.damage, c.damage) << c.raw << " x " << c.factor;
    }
    // The scaled psychic attack is the same product.
    m->psychicPower = 90;
    e->defence = 0;
    ScriptDraws({{41, 20}});
    StrikeDamages scaled = StrikeDamage(m, e, StrikeDesc{.attack = ATTACK_PSYCHIC_SCALED});
    ScriptDraws({{41, 20}});
    EXPECT_EQ(scaled.raw, ComputeDamage(72, 0, m->actionAttributes, e->resistances));
}

} // namespace
