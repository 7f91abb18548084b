// The runner every action routine goes through, the install lists made from
// a family's rows, the shared steps and the rules of a strike row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actions/action_frame.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"
#include "support/device_slots.h"

namespace {

using test_support::ActionSandbox;

// The id is what the install list carries over; the tests tell the rows apart by their address.
struct TestRow {
    u8 id;
    u8 mark;
};

// What the family's pieces were called with, in order.
std::vector<int> calls;
// Compared by address with the entries of TEST_ROWS, so a piece that was handed a copy or a
// neighbouring row would fail.
const TestRow* rowSeen = nullptr;

// Logs before it tries to start, so a refused start shows in the record too. Passing self on is
// what makes the routine the actor's actionRoutine.
u8 TestStart(Actor* actor, const TestRow& row, ActionRoutine self) {
    calls.push_back(-1);
    rowSeen = &row;
    return StartAction(actor, self, SIDE_ENEMIES, nullptr);
}
void TestDraw(const Actor*, const TestRow& row) {
    calls.push_back(-2);
    rowSeen = &row;
}
// Each phase logs its own number from 0 up, which cannot be confused with the -1 of the start or
// the -2 of the draw.
template <int N> void TestPhase(Actor*, const TestRow& row) {
    calls.push_back(N);
    rowSeen = &row;
}

// The ids are deliberately unlike the positions: 7 stands first and 3 second, so a list that
// sorted or indexed by id would be noticed.
constexpr TestRow TEST_ROWS[] = {{7, 70}, {3, 30}};
// Phases 2 and 4 are left to the entries below them.
constexpr Routine<TestRow> TEST_ROUTINE{
    TestStart, TestDraw, {TestPhase<0>, TestPhase<1>, nullptr, TestPhase<3>, nullptr}};
// The table and the routine are template arguments, so each row gets a plain function of its own
// that needs nothing but the actor. Both must be constants with static storage for this.
constexpr auto TEST_LIST = RoutineList<TEST_ROWS, TEST_ROUTINE>();

TEST(RoutineRunner, EachCallRunsTheDrawTheStartOrThePhaseOfActionPhase) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    s.Enemy(0, 600, 500);
    ASSERT_EQ(TEST_LIST.size(), 2u);
    ActionRoutine routine = TEST_LIST[1].routine;
    EXPECT_EQ(TEST_LIST[0].id, 7);
    EXPECT_EQ(TEST_LIST[1].id, 3);

    calls.clear();
    // Without a target StartAction refuses and the action stays unstarted, so the next call goes
    // through the start again.
    m->target = NONE_U8;
    EXPECT_EQ(routine(m), 0) << "the start's refusal is the call's result";
    m->target = 4;
    EXPECT_EQ(routine(m), 1);
    EXPECT_EQ(rowSeen, &TEST_ROWS[1]) << "the routine of id 3 runs the row of id 3";
    EXPECT_EQ(m->actionRoutine, routine);
    battleState.drawPass = 1;
    EXPECT_EQ(routine(m), 1);
    battleState.drawPass = 0;
    // Two starts, the refused one and the good one, then the draw. No phase has run yet: the call
    // that starts the action does not also run phase 0.
    EXPECT_EQ(calls, (std::vector<int>{-1, -1, -2}));

    // actionPhase -> the entry that runs.
    struct Case {
        i32 phase;
        int runs;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {100, 3}, {-1, 3}};
    // An empty entry falls back to the nearest filled one below it: 2 runs 1, and 4 runs 3. Phases
    // past the table, 5 and 100, end up at its last entry and so at 3 as well, and -1 is treated
    // like a number past the end.
    for (const Case& c : cases) {
        calls.clear();
        m->actionPhase = c.phase;
        EXPECT_EQ(routine(m), 1);
        EXPECT_EQ(calls, std::vector<int>{c.runs}) << c.phase;
    }
}

TEST(RoutineRunner, DetachLingerAndTheDetachingEndTest) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    m->actionFlags = ACTION_STARTED;
    m->motion = MOTION_ATTACK;
    m->hitMask = 0x05;
    // Without options Detach only adds its flag; the motion and the hit marks change solely when
    // the second call asks for it.
    Detach(m, 0);
    EXPECT_EQ(m->actionFlags, ACTION_STARTED | ACTION_DETACHED);
    EXPECT_EQ(m->motion, MOTION_ATTACK);
    EXPECT_EQ(m->hitMask, 0x05);
    Detach(m, DETACH_STANDS | DETACH_CLEARS_HITS);
    EXPECT_EQ(m->motion, MOTION_STAND);
    EXPECT_EQ(m->hitMask, 0);

    // A linger of 3: three calls count, the fourth ends the action.
    u32 counter = 0;
    // The counter belongs to the caller and has to start at 0. Each call that returns false raises
    // it by one, so a linger of L takes L + 1 calls in all.
    for (u32 n = 1; n <= 3; ++n) {
        EXPECT_FALSE(LingerStep(m, counter, 3));
        EXPECT_EQ(counter, n);
        EXPECT_NE(m->actionFlags, 0);
    }
    EXPECT_TRUE(LingerStep(m, counter, 3));
    EXPECT_EQ(m->actionFlags, 0);

    // The linger has just cleared the flags, so the action is set up again by hand.
    m->actionFlags = ACTION_STARTED;
    m->motion = MOTION_ATTACK;
    // Key frame 2 sits above the low byte, giving 512. An end at {3, 0} is still ahead of it,
    // while {0, 0} has been passed.
    m->lastKeyFrame = 2 << 8;
    EXPECT_FALSE(RunEndTest(m, {3, 0}, END_DETACHES));
    EXPECT_TRUE(RunEndTest(m, {0, 0}, END_DETACHES));
    EXPECT_EQ(m->actionFlags, ACTION_STARTED | ACTION_DETACHED) << "goes on detached";
    EXPECT_EQ(m->motion, MOTION_STAND);
}

// One strike of desc on one enemy from a fixed seed, and what it did.
struct Struck {
    i32 hpLost;
    bool ailmentCall; // InflictAilments passed its gate (an immune target lost its slow)
    f32 knockback[3];
    // Set by a dodge as well as by a hit, so it does not prove that damage was dealt.
    bool marked;
};

class StrikeRow : public ::testing::Test {
  protected:
    // Must stay the first member: m and e are initialised from it, and members are built in the
    // order they are declared.
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 520, 500);

    void SetUp() override {
        m->facingX = 1;
        e->target = NONE_U8;
        // The target has to be set before StartAction, which refuses an actor without one. The
        // action is started once here, so the tests can call StrikeTargets directly without
        // playing a motion.
        m->target = e->slot;
        ASSERT_EQ(StartAction(m, nullptr, SIDE_ENEMIES, nullptr), 1);
        e->maxHp = 90000;
        e->weight = 1; // pushed by the least damage
    }

    // Puts back everything a blow changes, so one test can strike many times and compare the
    // results. The seed is set last, right before the strike, which makes the blow's own draws the
    // first ones after it.
    Struck Strike(const StrikeDesc& desc, u32 seed, const f32* given = nullptr) {
        e->hp = 90000;
        e->traits = TRAIT_AILMENT_IMMUNE;
        // The slow is a tracer: on an immune target InflictAilments removes it, so its absence
        // afterwards shows that the call was made.
        e->ailments = AILMENT_SLOW;
        e->motion = MOTION_STAND;
        e->hitStun = 0;
        e->knockback[0] = e->knockback[1] = e->knockback[2] = 0;
        // A target already marked would not be struck again by the same action.
        m->hitMask = 0;
        platform::SeedRandom(seed);
        StrikeTargets(m, 0x01, SIDE_ENEMIES, desc, given);
        return {static_cast<i32>(90000 - e->hp),
                !(e->ailments & AILMENT_SLOW),
                {e->knockback[0], e->knockback[1], e->knockback[2]},
                m->hitMask != 0};
    }
    // ComputeDamage's result from seed.
    i32 Raw(u32 seed, u16 attack, u16 defence) {
        // The same seed gives ComputeDamage the same draws here as inside the strike, as long as
        // the strike draws nothing before its damage. The cases that compare the two therefore use
        // ROLL_PLAIN.
        platform::SeedRandom(seed);
        return ComputeDamage(attack, defence, m->actionAttributes, e->resistances);
    }
};

TEST_F(StrikeRow, TheStatsFactorAndShiftMakeTheDamage) {
    m->strength = 100;
    // The two psychic powers differ from the other stats, so a row that reads the wrong one gives
    // other damage. Four fifths of 250 is the attack of 200 in the last case.
    m->psychicPower = 250;
    e->defence = 100;
    e->psychicPower = 40;
    struct Case {
        const char* what;
        StrikeDesc desc;
        u16 attack, defence;
        f32 factor;
        u8 shift;
    } cases[] = {
        {"strength against defence", {.roll = ROLL_PLAIN}, 100, 100, 0, 0},
        {"a factor truncates", {.factor = 1.25f, .roll = ROLL_PLAIN}, 100, 100, 1.25f, 0},
        {"a quarter", {.damageShift = 2, .roll = ROLL_PLAIN}, 100, 100, 0, 2},
        {"a fixed attack",
         {.attack = ATTACK_FIXED, .fixedAttack = 11500, .roll = ROLL_PLAIN},
         11500,
         100,
         0,
         0},
        {"psychic against psychic",
         {.attack = ATTACK_PSYCHIC, .defence = DEFENCE_PSYCHIC, .roll = ROLL_PLAIN},
         250,
         40,
         0,
         0},
        {"four fifths of the psychic power",
         {.attack = ATTACK_PSYCHIC_SCALED, .roll = ROLL_PLAIN},
         200,
         100,
         0,
         0},
    };
    for (const Case& c : cases) {
        for (u32 seed : {1u, 77u, 4000u}) {
            i32 raw = Raw(seed, c.attack, c.defence);
            // A factor of 0 means none, not zero damage. The factor comes first and drops the
            // fraction, then the shift divides: a raw 103 without a factor and with a shift of 2
            // costs 103 >> 2 = 25 HP.
            i32 damage = c.factor != 0 ? ApplyFactor(raw, c.factor) : raw;
            // With a raw damage of 0 the comparison would hold for any factor or shift and prove
            // nothing.
            ASSERT_GT(raw, 0);
            EXPECT_EQ(Strike(c.desc, seed).hpLost, damage >> c.shift) << c.what << " seed " << seed;
        }
    }
}

TEST_F(StrikeRow, ThePushRules) {
    // The attacker stands at 500, 500, so the target is 3 to the right and 4 back in z: the offset
    // is (3, -4). A facing of -2 points the other way, which keeps the facing rules apart from the
    // away rules.
    e->x = 503;
    e->z = 496;
    const f32 given[3] = {1, 0, 0};
    struct Case {
        PushRule rule;
        f32 facingX;
        f32 want[3];
    } cases[] = {
        {PUSH_FACING, -2, {-2, 0, 0}},        {PUSH_AWAY_X, -2, {3, 0, 0}},
        {PUSH_AWAY_XZ, -2, {3, 0, -4}},       {PUSH_LIFT_ABS, -2, {-2, 20, 0}},
        {PUSH_LIFT_SIGNED, -2, {-2, -20, 0}}, {PUSH_LIFT_SIGNED, 2, {2, 20, 0}},
        {PUSH_GIVEN, -2, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        m->facingX = c.facingX;
        Struck got = Strike({.knockBack = 1.0f, .direction = c.rule, .roll = ROLL_PLAIN}, 5, given);
        // Only directions are compared, since the length of the push depends on the damage and the
        // weight. (3, 0, -4) has length 5 and becomes (0.6, 0, -0.8).
        f32 wantLength = std::hypot(c.want[0], c.want[1], c.want[2]);
        f32 gotLength = std::hypot(got.knockback[0], got.knockback[1], got.knockback[2]);
        // Stops the test before the division below if the blow did not push at all.
        ASSERT_GT(gotLength, 0) << int(c.rule);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got.knockback[i] / gotLength, c.want[i] / wantLength, 1e-4f)
                << int(c.rule) << " " << i;
    }
}

TEST_F(StrikeRow, AilmentRulesAndTheDamageTheyAreGiven) {
    m->traits = 0x08; // the attacker's blows poison
    // A factor that leaves no damage: only the damage before it passes the
    // ailments' gate.
    constexpr f32 NOTHING_LEFT = 0.0001f;
    struct Case {
        const char* what;
        AilmentDesc ailments;
        f32 factor;
        // The attacker's traits, not the target's; they replace the value set above for each case.
        u8 traits;
        bool called;
    } cases[] = {
        {"none", {}, 0, 0x08, false},
        {"traits", {.rule = AILMENTS_TRAITS}, 0, 0x08, true},
        {"traits, none to pass", {.rule = AILMENTS_TRAITS}, 0, 0, false},
        {"a fixed mask", {.rule = AILMENTS_MASK, .mask = AILMENT_PARALYSIS}, 0, 0, true},
        {"after the factor", {.rule = AILMENTS_TRAITS}, NOTHING_LEFT, 0x08, false},
        {"before the factor",
         {.rule = AILMENTS_TRAITS, .damage = AILMENT_DAMAGE_BEFORE_FACTOR},
         NOTHING_LEFT,
         0x08,
         true},
    };
    for (const Case& c : cases) {
        m->traits = c.traits;
        EXPECT_EQ(Strike({.factor = c.factor, .roll = ROLL_PLAIN, .ailments = c.ailments}, 9).ailmentCall,
                  c.called)
            << c.what;
    }

    // Half the time: bit 2 of the draw that follows the hit decides.
    bool seen[2] = {false, false};
    // The first strike uses up the draws of the hit itself, so the next number is the one the half
    // chance will see. Repeating the strike from the same seed must then agree with bit 2 of that
    // number.
    for (u32 seed = 1; seed <= 16; ++seed) {
        Strike({.roll = ROLL_PLAIN}, seed);
        bool bit = platform::Random() & 0x04;
        seen[bit] = true;
        StrikeDesc half{.roll = ROLL_PLAIN,
                        .ailments = {.rule = AILMENTS_MASK_HALF_CHANCE, .mask = AILMENT_PARALYSIS}};
        EXPECT_EQ(Strike(half, seed).ailmentCall, bit) << seed;
    }
    // Without both outcomes among the 16 seeds, a rule that always or never inflicts could pass.
    EXPECT_TRUE(seen[0] && seen[1]);
}

// The hooks are lambdas without captures, so the one that runs after the hit reports through this
// variable.
bool afterEachRan = false;

TEST_F(StrikeRow, APlainRollNeverMissesAndATargetHookMayTakeTheHitOver) {
    // e faces the blow and cannot be hit by a roll.
    e->facingX = -1;
    e->evasion = 30000;
    m->accuracy = 1;
    // An empty row rolls to hit, and accuracy 1 against evasion 30000 fails. The plain strike
    // below uses the same seed and differs only in its roll.
    EXPECT_FALSE(Strike({}, 3).hpLost > 0) << "rolled: dodged";
    EXPECT_TRUE(Strike({}, 3).marked) << "a dodge marks";
    EXPECT_GT(Strike({.roll = ROLL_PLAIN}, 3).hpLost, 0);

    StrikeDesc takesOver{.roll = ROLL_PLAIN,
                         .ailments = {.rule = AILMENTS_MASK, .mask = AILMENT_POISON},
                         .onTarget =
                             [](Actor*, Actor* t, u8 kind) {
                                 // Returning true tells StrikeTargets that the hook has dealt with
                                 // the target: the mark, the ailments and afterEach are then all
                                 // skipped. Returning false lets the ordinary hit go on.
                                 if (kind != HIT_NORMAL) return false;
                                 t->hp = 1;
                                 return true;
                             },
                         .afterEach = [](Actor*, Actor*, u8) { afterEachRan = true; }};
    afterEachRan = false;
    Struck got = Strike(takesOver, 3);
    EXPECT_EQ(e->hp, 1u);
    EXPECT_FALSE(got.marked) << "no ApplyHit";
    EXPECT_FALSE(got.ailmentCall);
    EXPECT_FALSE(afterEachRan);
    // Only the hook is exchanged. afterEachRan is still false, as just checked, so it needs no
    // reset before the second strike.
    takesOver.onTarget = [](Actor*, Actor*, u8) { return false; };
    got = Strike(takesOver, 3);
    EXPECT_TRUE(got.marked && got.ailmentCall && afterEachRan)
        << "a hook that declines leaves the hit as it was";
}

TEST(EffectDrawing, AQuadStandsAtTheBattlePositionWithItsPartOfTheImage) {
    test_support::DeviceSlots slots;
    slots.WorldQuads(8);
    // The image part is given as left, top, width and height: u runs from 0.25 to 0.25 + 0.25 =
    // 0.5 and v from 0.5 to 0.5 + 0.5 = 1.
    DrawEffectQuad(7, 20, {100, 20, 300, 0, 0, 0, 8, 8, 1}, {0.25f, 0.5f, 0.25f, 0.5f}, DRAW_MODE_3D);
    const WorldQuad* q = graphicsDevice.worldQuads.At(7);
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q->world.m[3][0], 100);
    EXPECT_FLOAT_EQ(q->world.m[3][1], 20);
    EXPECT_FLOAT_EQ(q->world.m[3][2], -300) << "the device sees z negated";
    EXPECT_FLOAT_EQ(q->world.m[0][0], 8);
    // Each minimum starts high and each maximum low, so the vertices replace them.
    f32 uMin = 1, uMax = 0, vMin = 1, vMax = 0, xMin = 9, xMax = -9;
    for (const WorldVertex& v : q->vertices) {
        uMin = std::min(uMin, v.u), uMax = std::max(uMax, v.u);
        vMin = std::min(vMin, v.v), vMax = std::max(vMax, v.v);
        xMin = std::min(xMin, v.x), xMax = std::max(xMax, v.x);
    }
    EXPECT_FLOAT_EQ(uMin, 0.25f);
    EXPECT_FLOAT_EQ(uMax, 0.5f);
    EXPECT_FLOAT_EQ(vMin, 0.5f);
    EXPECT_FLOAT_EQ(vMax, 1.0f);
    // The vertices keep a width of 1; the size of 8 is found only in the world matrix.
    EXPECT_FLOAT_EQ(xMax - xMin, 1.0f) << "a unit square";
}

} // namespace
