// The wave abilities in the sandbox battle: where and when each wave leaves,
// how it grows and moves, whom it strikes, and how its action ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "actions/action_frame.h"
#include "actions/wave_abilities.h"
#include "battle/action_dispatch.h"
#include "graphics/graphics_device.h"
#include "support/action_sandbox.h"
#include "support/device_slots.h"

namespace {

using test_support::ActionSandbox;

const WaveRow& RowOf(u8 id) {
    for (const WaveRow& r : WaveAbilityRows())
        if (r.id == id) return r;
    ADD_FAILURE() << "no wave row " << int(id);
    return WaveAbilityRows()[0];
}

bool IsEnemyAbility(u8 id) {
    return id >= 35;
}

// An enemy's casting motion is 6 (its table byte 11) and it launches 20
// above its feet.
constexpr u8 ENEMY_MOTION = 6;
constexpr u8 ENEMY_LAUNCH_HEIGHT = 20;

// The caster of id at (x, 500) facing its target at targetX, with the
// psychic power its waves strike with; the targets stand facing away, so a
// wave from behind always lands.
struct Cast {
    ActionSandbox s;
    Actor* caster;
    std::vector<Actor*> targets;

    Cast(u8 id, f32 x, std::initializer_list<f32> targetXs) {
        bool enemy = IsEnemyAbility(id);
        caster = enemy ? static_cast<Actor*>(s.Enemy(0, x, 500)) : s.Member(0, x, 500);
        u8 i = 0;
        for (f32 tx : targetXs) {
            Actor* t = enemy ? static_cast<Actor*>(s.Member(i, tx, 500)) : s.Enemy(i, tx, 500);
            t->facingX = tx > x ? 1.0f : -1.0f;
            targets.push_back(t);
            ++i;
        }
        caster->facingX = targets[0]->x > x ? 1.0f : -1.0f;
        caster->target = targets[0]->slot;
        caster->psychicPower = 100;
        caster->accuracy = 1; // never a critical
        s.GiveAbility(caster, id, {ENEMY_MOTION + 5, ENEMY_LAUNCH_HEIGHT});
    }
    WaveReadWords Wave() const { return WaveWordsOf(static_cast<const Actor*>(caster)); }
    bool Running() const { return ActionSandbox::Running(caster); }
    // Frames until the wave has left (the frame that launched it run).
    bool RunToLaunch(u32 limit = 100) {
        for (u32 n = 0; n < limit && Running(); ++n) {
            s.Frame();
            if (Wave().state != 0) return true;
        }
        return false;
    }
};

TEST(WaveAbilities, EachWaveLeavesFromItsPointAndGrowsAndMovesByItsRow) {
    struct Case {
        u8 id;
        u32 dx, dy; // the launch point from the caster
        u32 speed;
        std::vector<u32> states; // from the launch frame on
    } cases[] = {
        {4, 16, 16, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9}},
        {6, 16, 16, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9}},
        {11, 16, 16, 8, {16, 32, 48, 64, 64, 64}},
        {14, 16, 16, 16, {1, 2, 3, 4, 5, 6, 7, 8, 8, 8}},
        {32, 16, 16, 16, {1, 2, 3, 4, 5, 6, 7, 8, 8, 8}},
        {39, 8, ENEMY_LAUNCH_HEIGHT, 12, {1, 1, 1, 1}},                    // halfWidth 8
        {44, 24, ENEMY_LAUNCH_HEIGHT, 16, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2}}, // halfWidth + 16
    };
    for (const Case& c : cases) {
        Cast t(c.id, 200, {1100});
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1) << int(c.id);
        ASSERT_TRUE(t.RunToLaunch()) << int(c.id);
        const WaveRow& row = RowOf(c.id);
        EXPECT_EQ(t.caster->motion,
                  row.casting.motion == MOTION_FROM_TABLE ? ENEMY_MOTION : row.casting.motion)
            << int(c.id);
        EXPECT_EQ(t.Wave().x, 200 + c.dx) << int(c.id) << ": the wave does not move in its launch frame";
        EXPECT_EQ(t.Wave().y, c.dy) << int(c.id);
        EXPECT_EQ(t.Wave().z, 500u) << int(c.id);
        EXPECT_EQ(t.Wave().leftward, 0u) << int(c.id);
        std::vector<u32> states{t.Wave().state};
        for (size_t n = 1; n < c.states.size(); ++n) {
            u32 x = t.Wave().x;
            t.s.Frame();
            states.push_back(t.Wave().state);
            EXPECT_EQ(t.Wave().x, x + c.speed) << int(c.id);
        }
        EXPECT_EQ(states, c.states) << int(c.id);
    }
}

TEST(WaveAbilities, ALeftwardWaveMirrorsItsLaunchAndTravel) {
    Cast t(4, 800, {300});
    ASSERT_EQ(t.s.Perform(t.caster, 4), 1);
    ASSERT_TRUE(t.RunToLaunch());
    EXPECT_EQ(t.Wave().x, 784u);
    EXPECT_EQ(t.Wave().leftward, 1u);
    t.s.Frame();
    EXPECT_EQ(t.Wave().x, 768u);
}

// A row of three in the wave's lane, the target nearest: a wave spent on its
// first hit strikes one, the others fly through and strike each once.
TEST(WaveAbilities, SpentWavesStrikeOneAndTheOthersEachOfARowOnce) {
    struct Case {
        u8 id;
        u32 struck;
    } cases[] = {{4, 1}, {32, 1}, {39, 1}, {6, 3}, {11, 3}, {14, 3}, {44, 3}};
    for (const Case& c : cases) {
        Cast t(c.id, 200, {500, 600, 700});
        std::vector<u32> hp, hits(3, 0);
        for (Actor* a : t.targets)
            hp.push_back(a->hp);
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1) << int(c.id);
        u32 n = 0;
        for (; n < 400 && t.Running(); ++n) {
            t.s.Frame();
            for (size_t i = 0; i < 3; ++i) {
                if (t.targets[i]->hp < hp[i]) ++hits[i];
                hp[i] = t.targets[i]->hp;
            }
        }
        EXPECT_LT(n, 400u) << int(c.id) << " ends";
        u32 struck = 0;
        for (u32 h : hits) {
            EXPECT_LE(h, 1u) << int(c.id) << ": nobody is struck twice";
            struck += h;
        }
        EXPECT_EQ(struck, c.struck) << int(c.id);
        EXPECT_EQ(hits[0], 1u) << int(c.id) << ": the nearest is struck";
    }
}

TEST(WaveAbilities, TheEndOfTheMotionFreesTheCasterAndOnlySomeForgetWhomTheyStruck) {
    // The close strike's victim stands just ahead; the target far in the
    // lane keeps the wave flying.
    struct Case {
        u8 id;
        bool clears;
    } cases[] = {{4, true}, {6, true}, {11, false}, {14, false}, {32, false}};
    for (const Case& c : cases) {
        Cast t(c.id, 200, {1100, 218});
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1) << int(c.id);
        u32 before = t.targets[1]->hp;
        for (u32 n = 0; n < 100 && !(t.caster->actionFlags & ACTION_DETACHED); ++n) {
            t.s.Frame();
        }
        ASSERT_TRUE(t.caster->actionFlags & ACTION_DETACHED) << int(c.id);
        EXPECT_LT(t.targets[1]->hp, before) << int(c.id) << ": the close strike hit";
        EXPECT_TRUE(t.Running()) << int(c.id) << ": the wave flies on";
        EXPECT_EQ(t.caster->motion, MOTION_STAND) << int(c.id);
        EXPECT_EQ(t.caster->hitMask == 0, c.clears) << int(c.id);
    }
}

TEST(WaveAbilities, TheFistWaveStopsAtTheEdgeAtOnceWhereOthersFlyOnUntilTheDetach) {
    for (u8 id : {u8{44}, u8{39}}) {
        // Launched toward the far edge, with the target beyond it.
        Cast t(id, 1180, {1260});
        // A long casting motion: the wave reaches the edge well before it
        // ends.
        t.s.SetMotion(t.caster->slot, ENEMY_MOTION, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1}));
        ASSERT_EQ(t.s.Perform(t.caster, id), 1);
        ASSERT_TRUE(t.RunToLaunch());
        for (int n = 0; n < 3; ++n)
            t.s.Frame();
        ASSERT_FALSE(t.caster->actionFlags & ACTION_DETACHED) << "still casting";
        if (id == 44) {
            EXPECT_EQ(t.Wave().state, WAVE_SPENT);
        } else {
            EXPECT_NE(t.Wave().state, WAVE_SPENT);
            EXPECT_GT(t.Wave().x, WAVE_FAR_X);
        }
        EXPECT_TRUE(t.Running());
        u32 n = 0;
        while (t.Running() && n++ < 100)
            t.s.Frame();
        EXPECT_FALSE(t.Running()) << int(id) << " ends once detached";
    }
}

TEST(WaveAbilities, AWaveGoingLeftPastZeroCountsAsBeyondTheFarEdge) {
    Cast t(6, 60, {20});
    ASSERT_EQ(t.s.Perform(t.caster, 6), 1);
    u32 n = 0;
    while (t.Running() && n++ < 100)
        t.s.Frame();
    EXPECT_FALSE(t.Running());
    EXPECT_GT(t.Wave().x, WAVE_FAR_X) << "wrapped";
}

// A casting motion that never shows its launch frame leaves no wave to end
// the action by: the action ends with the motion, the caster free to act.
TEST(WaveAbilities, AMotionWithoutItsLaunchFrameEndsTheActionAtItsEnd) {
    for (u8 id : {u8{4}, u8{11}, u8{32}, u8{39}, u8{44}}) {
        Cast t(id, 200, {1100});
        const WaveRow& row = RowOf(id);
        u8 motion = row.casting.motion == MOTION_FROM_TABLE ? ENEMY_MOTION : row.casting.motion;
        // Key frames 0 .. firstKey - 1 only.
        std::vector<AnimationStep> steps(row.launch.firstKey, AnimationStep{0, 1});
        t.s.SetMotion(t.caster->slot, motion, steps);
        ASSERT_EQ(t.s.Perform(t.caster, id), 1) << int(id);
        u32 n = 0;
        while (t.Running() && n++ < 100)
            t.s.Frame();
        EXPECT_FALSE(t.Running()) << int(id);
        EXPECT_EQ(t.Wave().state, 0u) << int(id);
        EXPECT_EQ(t.caster->motion, MOTION_STAND) << int(id);
        EXPECT_EQ(t.s.Perform(t.caster, id), 1) << int(id) << " can cast again";
    }
}

TEST(WaveAbilities, AnEnemyWithoutItsMotionBytesCannotCast) {
    for (u8 id : {u8{39}, u8{44}})
        for (std::initializer_list<u8> bytes : {std::initializer_list<u8>{}, {ENEMY_MOTION + 5}}) {
            Cast t(id, 200, {1100});
            t.s.GiveAbility(t.caster, id, bytes);
            EXPECT_EQ(t.s.Perform(t.caster, id), 0) << int(id) << " with " << bytes.size() << " bytes";
            EXPECT_FALSE(t.Running());
        }
}

TEST(WaveAbilities, TheFistWaveIsHeardOnEveryFrameItMeetsSomebodyNew) {
    if (!ActionSandbox::HearsSounds()) GTEST_SKIP() << "no sound device";
    Cast t(44, 200, {500, 700});
    ASSERT_EQ(t.s.Perform(t.caster, 44), 1);
    u32 n = 0;
    while (t.Running() && n++ < 200)
        t.s.Frame();
    std::vector<u16> sounds = t.s.TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 12), 2);
}

// The leftmost corner's u, the quad's u range and its v range.
struct QuadUv {
    f32 uAtLeft, uMin, uMax, vMin, vMax;
};
QuadUv UvOf(const WorldQuad& q) {
    QuadUv r{0, 9, -9, 9, -9};
    f32 left = 9;
    for (const WorldVertex& v : q.vertices) {
        if (v.x < left) left = v.x, r.uAtLeft = v.u;
        r.uMin = std::min(r.uMin, v.u), r.uMax = std::max(r.uMax, v.u);
        r.vMin = std::min(r.vMin, v.v), r.vMax = std::max(r.vMax, v.v);
    }
    return r;
}

TEST(WaveAbilities, TheDrawShowsTheCellOfTheStateMirroredGoingRight) {
    test_support::DeviceSlots slots;
    slots.WorldQuads(8);
    struct Case {
        u8 id;
        u32 state;
        u32 leftward;
        QuadUv uv;
        f32 width;
    } cases[] = {
        {4, 5, 1, {0.25f, 0.25f, 0.5f, 0, 1}, 32}, // cell 1
        {4, 5, 0, {0.5f, 0.25f, 0.5f, 0, 1}, 32},  // the same, mirrored
        {14, 8, 1, {0.5f, 0.5f, 0.75f, 0, 1}, 32}, // cell 2
        {11, 48, 0, {0, 0, 1, 0, 0.25f}, 48},      // the top quarter, as wide as the state
        {44, 6, 1, {0, 0, 1, 0.5f, 1}, 32},        // the second row
        {44, 2, 0, {1, 0, 1, 0, 0.5f}, 32},        // the first, mirrored
    };
    for (const Case& c : cases) {
        Cast t(c.id, 200, {1100});
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1);
        WaveWords w = WaveWordsOf(t.caster);
        w.state = c.state;
        w.leftward = c.leftward;
        w.x = 400;
        w.y = 16;
        w.z = 500;
        battleState.drawPass = 1;
        t.caster->actionRoutine(t.caster);
        battleState.drawPass = 0;
        const WorldQuad* q = graphicsDevice.worldQuads.At(7);
        ASSERT_NE(q, nullptr);
        QuadUv uv = UvOf(*q);
        EXPECT_FLOAT_EQ(uv.uAtLeft, c.uv.uAtLeft) << int(c.id) << " " << c.state;
        EXPECT_FLOAT_EQ(uv.uMin, c.uv.uMin) << int(c.id);
        EXPECT_FLOAT_EQ(uv.uMax, c.uv.uMax) << int(c.id);
        EXPECT_FLOAT_EQ(uv.vMin, c.uv.vMin) << int(c.id);
        EXPECT_FLOAT_EQ(uv.vMax, c.uv.vMax) << int(c.id);
        EXPECT_FLOAT_EQ(q->world.m[3][0], 400) << int(c.id);
        EXPECT_FLOAT_EQ(q->world.m[3][2], -500) << int(c.id);
        if (c.id != 44) {
            EXPECT_FLOAT_EQ(q->world.m[0][0], c.width) << int(c.id);
        }
    }
}

TEST(WaveAbilities, NothingIsDrawnBeforeTheLaunchOrAfterASpentWave) {
    test_support::DeviceSlots slots;
    slots.WorldQuads(8);
    for (u32 state : {0u, WAVE_SPENT}) {
        Cast t(4, 200, {1100});
        ASSERT_EQ(t.s.Perform(t.caster, 4), 1);
        WaveWordsOf(t.caster).state = state;
        WorldQuad* q = graphicsDevice.worldQuads.At(7);
        ASSERT_NE(q, nullptr);
        q->world.m[3][0] = -1;
        battleState.drawPass = 1;
        t.caster->actionRoutine(t.caster);
        battleState.drawPass = 0;
        EXPECT_FLOAT_EQ(q->world.m[3][0], -1) << state;
    }
}

} // namespace
