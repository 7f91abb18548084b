// The melee abilities: each row played against one target in reach, the
// turned and motion-byte boxes, and the members with a rule of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/melee_abilities.h"
#include "battle/action_dispatch.h"
#include "battle/battle_fixture.h"
#include "battle/hit_rules.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

const MeleeAbilityRow& RowOf(u8 id) {
    for (const MeleeAbilityRow& r : MeleeAbilityRows())
        if (r.id == id) return r;
    ADD_FAILURE() << "no row " << int(id);
    return MeleeAbilityRows()[0];
}

// Ability 43's motion bytes: motion 10 - 5, 5 ahead, height 14 for 8, 12 long.
void GiveMotionBytes(Actor* a) {
    a->abilities = OwnedArray<AbilityEntry>::Of({{43, 0}});
    a->abilityCount = 1;
    a->abilitySlot = 0;
    a->motionTable = OwnedArray<u8>::Of({10, 5, 14, 12, 8});
    a->motionTableLength = 5;
}
void TakeMotionBytes(Actor* a) {
    a->abilities = {};
    a->abilityCount = 0;
    a->motionTable = {};
    a->motionTableLength = 0;
}

// A caster and a target 16 to its right, each facing right (the blows come
// from behind and always land), too heavy to be pushed out of reach and
// narrow enough for the shortest reach (3 units, 5 ahead) once they touch.
struct Duel {
    ActionSandbox s;
    Actor* caster;
    Actor* target;
    explicit Duel(u8 id) {
        bool party = id < FIRST_ENEMY_ABILITY;
        caster = party ? static_cast<Actor*>(s.Member(0, 500, 500)) : s.Enemy(0, 500, 500);
        target = party ? static_cast<Actor*>(s.Enemy(0, 516, 500)) : s.Member(0, 516, 500);
        caster->target = target->slot;
        caster->gb = 50;
        target->weight = 255;
        caster->halfWidth = target->halfWidth = 4;
        for (u8 m = 0; m < test_support::SANDBOX_MOTIONS; ++m)
            s.SetMotion(caster->slot, m, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1, 1, 1}));
        GiveMotionBytes(caster);
    }
    ~Duel() { TakeMotionBytes(caster); }
    // Frames until the commit; false when it never comes.
    bool Commit() {
        while (caster->actionPhase == 0 && ActionSandbox::Running(caster))
            if (s.frames > 300)
                return false;
            else
                s.Frame();
        return caster->actionPhase != 0;
    }
    // Runs the action to its end, counting the frames that cost the target HP.
    u32 Hits() {
        u32 hits = 0;
        for (u32 n = 0; ActionSandbox::Running(caster) && n < 300; ++n) {
            u32 before = target->hp;
            s.Frame();
            if (target->hp < before) ++hits;
        }
        return hits;
    }
};

TEST(MeleeAbilities, EachStrikesItsTargetAsOftenAsItsKeyFramesSayAndIsHeardByItsRule) {
    struct Case {
        u8 id;
        u8 motion;
        u32 hits;
        std::vector<u16> sounds;
    } cases[] = {
        {0, 8, 1, {24}},
        {1, 2, 1, {3}},
        {2, 8, 1, {3}},
        // Every hit key frame strikes anew: 1, 2, 4 and 5, then 6 and 7.
        {3, 9, 6, {19, 19, 19, 19, 24, 24}},
        {5, 8, 1, {3}},
        // The second half of the spin finds the target already struck.
        {9, 9, 1, {2}},
        {17, 9, 1, {24}},
        {18, 9, 1, {2}},
        {35, 5, 1, {3}},
        {36, 5, 1, {23}},
        // Three thrusts, each heard.
        {38, 6, 3, {2, 2, 2}},
        {43, 5, 1, {24}},
        {53, 5, 1, {18}},
        // Both frames of key frame 1 strike and are heard; 2 and 3 find the
        // target struck.
        {60, 5, 2, {22, 22}},
        {61, 5, 1, {22}},
        {76, 5, 1, {19}},
    };
    ASSERT_EQ(std::size(cases), MeleeAbilityRows().size());
    for (const Case& c : cases) {
        Duel d(c.id);
        ASSERT_EQ(d.s.Perform(d.caster, c.id), 1) << int(c.id);
        ASSERT_TRUE(d.Commit()) << int(c.id);
        EXPECT_EQ(d.caster->motion, c.motion) << int(c.id);
        d.s.TakeSounds();
        EXPECT_EQ(d.Hits(), c.hits) << int(c.id);
        EXPECT_EQ(d.s.TakeSounds(), c.sounds) << int(c.id);
        EXPECT_EQ(d.caster->actionFlags, 0) << int(c.id) << " ends";
        EXPECT_EQ(d.caster->motion, MOTION_STAND) << int(c.id);
    }
}

TEST(MeleeAbilities, TurnedAndMotionByteBoxes) {
    ActionSandbox s;
    EnemyActor* a = s.Enemy(0, 500, 500); // half depth 8
    GiveMotionBytes(a);
    struct Case {
        u8 id;
        int strike; // -1: the approach box
        f32 sign;
        HitBox want; // z, x, y max, y min
    } cases[] = {
        // 1 reaches behind the actor and leans to one side in z, turned on the left.
        {1, -1, 1, {495, 508, 489, 511, 26, 10}},
        {1, -1, -1, {492, 505, 489, 511, 26, 10}},
        {1, 0, 1, {490, 508, 489, 515, 26, 10}},
        {1, 0, -1, {492, 510, 485, 511, 26, 10}},
        // The spins' halves, in their two orders.
        {9, 0, 1, {486, 500, 483, 515, 15, 10}},
        {9, 0, -1, {500, 514, 485, 517, 15, 10}},
        {9, 1, 1, {500, 514, 483, 515, 15, 10}},
        {18, 0, 1, {500, 514, 483, 515, 15, 10}},
        {18, 1, 1, {486, 500, 483, 515, 15, 10}},
        // 43: T[m+1] ahead; half of T[m+3] long to approach, all of it to strike.
        {43, -1, 1, {497, 503, 505, 511, 22, 14}},
        {43, 0, -1, {497, 503, 483, 495, 22, 14}},
    };
    for (const Case& c : cases) {
        const MeleeAbilityRow& r = RowOf(c.id);
        HitBox got = MeleeBox(a, c.strike < 0 ? r.approach : r.strikes[c.strike].box, c.sign, 3);
        EXPECT_EQ(got.zMin, c.want.zMin) << int(c.id) << " " << c.strike << " " << c.sign;
        EXPECT_EQ(got.zMax, c.want.zMax) << int(c.id) << " " << c.strike << " " << c.sign;
        EXPECT_EQ(got.xMin, c.want.xMin) << int(c.id) << " " << c.strike << " " << c.sign;
        EXPECT_EQ(got.xMax, c.want.xMax) << int(c.id) << " " << c.strike << " " << c.sign;
        EXPECT_EQ(got.yMax, c.want.yMax) << int(c.id) << " " << c.strike << " " << c.sign;
        EXPECT_EQ(got.yMin, c.want.yMin) << int(c.id) << " " << c.strike << " " << c.sign;
    }
    TakeMotionBytes(a);

    // Without its motion bytes 43 has no motion or reach and does not start.
    Duel d(43);
    TakeMotionBytes(d.caster);
    EXPECT_EQ(d.s.Perform(d.caster, 43), 0);
    EXPECT_EQ(d.caster->actionFlags, 0);
}

TEST(MeleeAbilities, TheKillingBladeKillsOnACriticalUnlessTheTargetIsImmuneOrABossThatTransforms) {
    struct Case {
        bool critical, immune;
        u8 behaviour;
        bool killed, marked;
    } cases[] = {
        {true, false, 0, true, false},
        {true, true, 0, false, true},
        {false, false, 0, false, true},
        // A boss that transforms when it falls takes the critical as a blow.
        {true, false, 7, false, true},
        {true, false, 11, false, true},
    };
    for (const Case& c : cases) {
        Duel d(5);
        // A sure critical, or a plain hit from behind.
        d.caster->accuracy = c.critical ? 30000 : 1;
        d.target->evasion = 1;
        d.target->traits = c.immune ? TRAIT_AILMENT_IMMUNE : 0;
        battleState.enemies[0].behaviourType = c.behaviour;
        d.target->hp = d.target->maxHp = 60000;
        ASSERT_EQ(d.s.Perform(d.caster, 5), 1);
        ASSERT_TRUE(d.Commit());
        d.Hits();
        EXPECT_EQ(d.target->hp == 0, c.killed) << c.critical << c.immune << int(c.behaviour);
        EXPECT_EQ(d.caster->hitMask != 0, c.marked) << c.critical << c.immune << int(c.behaviour);
    }
}

TEST(MeleeAbilities, TheChargeWalksAtFourteenAndKeepsTheActorsOwnPace) {
    f32 stepOf[2];
    for (u8 i = 0; i < 2; ++i) {
        u8 id = i == 0 ? 2 : 1;
        Duel d(id);
        d.target->x = 800;
        ASSERT_EQ(d.s.Perform(d.caster, id), 1);
        d.s.Frame();
        f32 x = d.caster->x;
        d.s.Frame();
        stepOf[i] = d.caster->x - x;
        EXPECT_EQ(d.caster->walkSpeed, 6) << int(id);
    }
    EXPECT_GT(stepOf[1], 0);
    EXPECT_FLOAT_EQ(stepOf[0] / stepOf[1], 14.0f / 6.0f);
}

TEST(MeleeAbilities, TheRushIsHeardOnEveryFrameOfItsFirstKeyEvenWithNobodyThere) {
    Duel d(60);
    ASSERT_EQ(d.s.Perform(d.caster, 60), 1);
    ASSERT_TRUE(d.Commit());
    EXPECT_EQ(MeleeAbilityWordsOf(d.caster).word0, 1u) << "marked at the commit";
    d.target->x = 900;
    d.s.TakeSounds();
    EXPECT_EQ(d.Hits(), 0u);
    EXPECT_EQ(d.s.TakeSounds(), (std::vector<u16>{22, 22}));
}

TEST(MeleeAbilities, PushesOfTheSpinsTheUpperCutAndTheFlurrysUppercut) {
    // The blow of each, on a target up and to the side; the direction of the
    // push it gets.
    struct Case {
        u8 id;
        u8 blow;
        f32 facingX;
        f32 sx, sy, sz; // signs of the push: -1, 0, +1
    } cases[] = {
        {9, 0, -1, 1, 0, 1},                         // straight away from the actor, whatever it faces
        {18, 0, 1, 1, 0, 1},    {53, 0, 1, 1, 1, 0}, // lifts facing right
        {53, 0, -1, -1, -1, 0},                      // presses down facing left
        {3, 1, -1, -1, 1, 0},                        // the uppercut lifts either way
        {3, 0, 1, 1, 0, 0},
    };
    auto sign = [](f32 v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; };
    for (const Case& c : cases) {
        ActionSandbox s;
        Actor* caster =
            c.id < FIRST_ENEMY_ABILITY ? static_cast<Actor*>(s.Member(0, 500, 500)) : s.Enemy(0, 500, 500);
        Actor* target =
            c.id < FIRST_ENEMY_ABILITY ? static_cast<Actor*>(s.Enemy(0, 510, 505)) : s.Member(0, 510, 505);
        u8 side = c.id < FIRST_ENEMY_ABILITY ? SIDE_ENEMIES : SIDE_PARTY;
        caster->target = target->slot;
        ASSERT_EQ(StartAction(caster, nullptr, side, nullptr), 1);
        caster->facingX = c.facingX;
        target->facingX = c.facingX; // struck from behind: never dodged
        target->weight = 1;
        target->traits = TRAIT_AILMENT_IMMUNE;
        StrikeTargets(caster, 0x01, side, RowOf(c.id).blows[c.blow]);
        EXPECT_EQ(sign(target->knockback[0]), c.sx) << int(c.id) << " " << c.facingX;
        EXPECT_EQ(sign(target->knockback[1]), c.sy) << int(c.id) << " " << c.facingX;
        EXPECT_EQ(sign(target->knockback[2]), c.sz) << int(c.id) << " " << c.facingX;
    }
}

// Each hit key frame's blow as the family's table gives it: the factor on
// the damage (0 for none), the knock-back and the stagger; the rush takes a
// quarter by its shift. The damage column is what a ComputeDamage result
// of 100 becomes through the factor.
TEST(MeleeAbilities, EachKeyFramesBlowHasTheFactorKnockBackAndStaggerOfItsRow) {
    struct Case {
        const char* name;
        u8 id, key;
        f32 factor, knockBack, stagger;
        u8 shift;
        i32 damage;
    } cases[] = {
        {"0 fist, key 1", 0, 1, 1.25f, 1.3f, 1.0f, 0, 125},
        {"0 fist, key 2", 0, 2, 1.25f, 1.3f, 1.0f, 0, 125},
        {"1 swing-through", 1, 1, 1.25f, 1.3f, 1.0f, 0, 125},
        {"2 charge", 2, 1, 1.4f, 1.4f, 1.1f, 0, 139},
        {"3 flurry, key 1", 3, 1, 0.7f, 0.8f, 1.0f, 0, 69},
        {"3 flurry, key 2", 3, 2, 0.7f, 0.8f, 1.0f, 0, 69},
        {"3 flurry, key 4 uppercut", 3, 4, 1.2f, 1.0f, 1.3f, 0, 120},
        {"3 flurry, key 5", 3, 5, 0.7f, 0.8f, 1.0f, 0, 69},
        {"3 flurry, key 6", 3, 6, 1.4f, 1.3f, 1.1f, 0, 139},
        {"3 flurry, key 7", 3, 7, 1.0f, 0.5f, 1.0f, 0, 100},
        {"5 killing blade", 5, 1, 0.0f, 0.0f, 0.5f, 0, 100},
        {"9 spin, key 1", 9, 1, 0.75f, 0.75f, 1.0f, 0, 75},
        {"9 spin, key 2", 9, 2, 0.75f, 0.75f, 1.0f, 0, 75},
        {"17 fist, key 1", 17, 1, 1.25f, 1.3f, 1.0f, 0, 125},
        {"17 fist, key 2", 17, 2, 1.25f, 1.3f, 1.0f, 0, 125},
        {"18 spin, key 1", 18, 1, 0.75f, 0.75f, 1.0f, 0, 75},
        {"18 spin, key 2", 18, 2, 0.75f, 0.75f, 1.0f, 0, 75},
        {"35 cleave", 35, 1, 1.3f, 1.3f, 1.3f, 0, 129},
        {"36 bite", 36, 1, 1.5f, 0.6f, 1.25f, 0, 150},
        {"38 thrust", 38, 1, 1.2f, 0.75f, 1.2f, 0, 120},
        {"43 super fist", 43, 0, 1.5f, 0.6f, 1.25f, 0, 150},
        {"53 upper", 53, 1, 1.2f, 1.6f, 1.0f, 0, 120},
        {"60 rush, key 1", 60, 1, 0.0f, 0.0f, 1.4f, 2, 100},
        {"60 rush, key 2", 60, 2, 0.0f, 0.5f, 1.4f, 2, 100},
        {"60 rush, key 3", 60, 3, 0.0f, 1.0f, 1.4f, 2, 100},
        {"61 beam blade", 61, 1, 1.3f, 0.0f, 1.75f, 0, 129},
        {"76 scissors", 76, 1, 1.6f, 1.2f, 1.0f, 0, 160},
    };
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 560, 500);
    std::fill(std::begin(m->actionAttributes), std::end(m->actionAttributes), i8{0});
    m->actionAttributes[0] = 100;
    std::fill(std::begin(e->resistances), std::end(e->resistances), i8{0});
    m->strength = 2;
    e->defence = 1;
    u32 seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeleeAbilityRow& row = RowOf(c.id);
        const MeleeStrikeFrame* strike = nullptr;
        for (u8 i = 0; i < row.strikeCount; ++i)
            if (row.strikes[i].key == c.key) strike = &row.strikes[i];
        ASSERT_NE(strike, nullptr) << "no strike on key frame " << int(c.key);
        ASSERT_LT(strike->blow, MELEE_BLOWS);
        const StrikeDesc& blow = row.blows[strike->blow];
        EXPECT_EQ(blow.factor, c.factor);
        EXPECT_EQ(blow.knockBack, c.knockBack);
        EXPECT_EQ(blow.stagger, c.stagger);
        EXPECT_EQ(blow.damageShift, c.shift);
        battle_test::ScriptDraws({{41, 25}}); // 100 from ComputeDamage
        StrikeDamages dealt = StrikeDamage(m, e, blow);
        EXPECT_EQ(dealt.raw, 100);
        EXPECT_EQ(dealt.damage, c.damage);
        ++seen;
    }
    // Every hit key frame of every row has its case.
    u32 strikes = 0;
    for (const MeleeAbilityRow& r : MeleeAbilityRows())
        strikes += r.strikeCount;
    EXPECT_EQ(seen, strikes);
}

} // namespace
