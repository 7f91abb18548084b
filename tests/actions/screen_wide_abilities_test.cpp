// The party's screen-wide attacks in the sandbox battle, which hands over
// to the scene of their turns as the battle does: what each costs and when,
// when it registers, how long its turn plays and where it leaves the
// camera, that its damage is summed and lands only when the scene ends, and
// its linger; the scene shared by two attackers; and the attacks whose
// motion lacks the key frame they wait for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actions/ability_table.h"
#include "actions/screen_wide_abilities.h"
#include "actions/screen_wide_steps.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "battle/battle_state.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

constexpr u32 ENEMY_HP = 1000000;

// Member 0 with its target enemy 0 ahead in its lane and enemy 1 beside
// it; both stand in the wedge before the blade and in the volleys' lanes.
struct Scene {
    ActionSandbox s;
    PartyMember* m;
    EnemyActor* e0;
    EnemyActor* e1;
    explicit Scene(u32 seed = 1) : s(seed) {
        m = s.Member(0, 300, 600);
        m->psychicPower = 300;
        m->ap = m->maxAp = 2000;
        m->ammoKind = 0x40; // a gun's shots stand in for the blade's
        m->gb = 5;
        e0 = s.Enemy(0, 700, 600);
        e1 = s.Enemy(1, 800, 640);
        for (EnemyActor* e : {e0, e1}) {
            e->hp = e->maxHp = ENEMY_HP;
            e->psychicPower = 50;
            e->defence = 50;
        }
        m->target = e0->slot;
    }
};

const ScreenWideRow& RowOf(u8 id) {
    for (const ScreenWideRow& r : ScreenWideAbilityRows())
        if (r.id == id) return r;
    static const ScreenWideRow none{};
    return none;
}

// What one attack did, frame by frame.
struct Played {
    u32 registered = 0;  // the frame at whose end the scene was handed over
    u32 sceneFrames = 0; // frames of the scene
    u32 turnCalls = 0;   // scene frames on which its motion showed the scene's key frame or later
    u32 lingered = 0;    // frames from the scene's end to the action's end
    u16 apInScene = 0;   // AP after the first scene frame
    u16 apBefore = 0;    // AP on the registration frame
    u8 gbAtRegistration = 0;
    i32 sums[COMBATANT_SLOTS] = {};
    u32 hpBeforeEnd[2] = {};
    f32 lookAt[3] = {};
    u32 volley[2] = {};
    std::vector<u16> sounds;
};

Played Play(Scene& t, u8 id, u8 fromKey) {
    Played p;
    EXPECT_EQ(t.s.Perform(t.m, id), 1) << int(id);
    t.s.TakeSounds();
    while (ActionSandbox::Running(t.m) && t.s.frames < 2000) {
        bool inScene = t.s.InScreenAttacks();
        bool inTurn = inScene && !(t.m->actionFlags & ACTION_DETACHED);
        u8 key = t.s.AnimationStepOf(0);
        if (inScene) {
            p.hpBeforeEnd[0] = t.e0->hp;
            p.hpBeforeEnd[1] = t.e1->hp;
        }
        t.s.Frame();
        if (!inScene && t.s.InScreenAttacks()) {
            p.registered = t.s.frames;
            p.apBefore = t.m->ap;
            p.gbAtRegistration = t.m->gb;
        }
        if (inScene) {
            ++p.sceneFrames;
            if (p.sceneFrames == 1) p.apInScene = t.m->ap;
            if (inTurn && key >= fromKey) ++p.turnCalls;
            if (!t.s.InScreenAttacks()) {
                for (u8 k = 0; k < COMBATANT_SLOTS; ++k)
                    p.sums[k] = battleState.screenAttackDamage[k];
            }
            // Where it looks on the last call before its strike.
            if (!(t.m->actionFlags & ACTION_DETACHED)) {
                for (u8 k = 0; k < 3; ++k)
                    p.lookAt[k] = battleState.cameraTarget[k];
                p.volley[0] = VolleyWordsOf(t.m).x;
                p.volley[1] = VolleyWordsOf(t.m).z;
            }
        } else if (p.sceneFrames) {
            ++p.lingered;
        }
    }
    p.sounds = t.s.TakeSounds();
    return p;
}

TEST(ScreenWideAbilities, EachIsPaidInItsTurnPlaysItsSceneSumsItsDamageForTheEndAndLingers) {
    struct Case {
        u8 id;
        u8 fromKey;      // the key frame its scene counts from
        u32 registersOn; // the frame that registers it
        u32 turnCalls;   // its calls from that key frame on, to the strike
        bool strikesE1;  // the second enemy is struck too
        std::vector<u16> sounds;
        f32 lookAt[3]; // where the camera looks at the strike (the volleys': their last place)
    } cases[] = {
        {13, 2, 3, 40, true, {7}, {640, 0, 640}},
        {16, 2, 3, 40, true, {22}, {640, 0, 640}},
        {19, 2, 1, 88, false, std::vector<u16>(24, 8), {700, 16, 600}},
        {22, 2, 1, 80, true, {9, 10, 11, 12, 13}, {700, 16, 600}},
        {23, 2, 1, 104, true, {14, 14}, {800, 16, 640}},
        {24, 2, 1, 416, true, std::vector<u16>(8, 16), {0, 16, 0}},
        {33, 0, 5, 128, true, {21}, {1136, 128, 640}},
    };
    for (const Case& c : cases) {
        Scene t;
        const ScreenWideRow& row = RowOf(c.id);
        ASSERT_EQ(row.id, c.id);
        u16 cost = AbilityCostOf(c.id).apCost;
        Played p = Play(t, c.id, c.fromKey);
        SCOPED_TRACE(int(c.id));

        EXPECT_EQ(p.registered, c.registersOn);
        EXPECT_EQ(p.apBefore, 2000) << "nothing is paid before the turn";
        EXPECT_EQ(p.apInScene, 2000 - cost) << "the cost is paid on the turn's first call";
        EXPECT_EQ(t.m->ap, 2000 - cost);
        bool technique = IsWeaponTechniqueId(c.id);
        EXPECT_EQ(p.gbAtRegistration, technique ? 4 : 5) << "a technique's shot goes at its registration";

        // 22 counts only while its camera rests on the enemy.
        if (c.id == 22) {
            EXPECT_GE(p.turnCalls, c.turnCalls);
        } else {
            EXPECT_EQ(p.turnCalls, c.turnCalls);
        }

        // Summed over the turn, landed together at its end.
        EXPECT_EQ(p.hpBeforeEnd[0], ENEMY_HP) << "nothing lands before the scene ends";
        EXPECT_GT(p.sums[FIRST_ENEMY_SLOT], 0);
        EXPECT_EQ(ENEMY_HP - t.e0->hp, static_cast<u32>(p.sums[FIRST_ENEMY_SLOT]));
        EXPECT_EQ(ENEMY_HP - t.e1->hp, static_cast<u32>(p.sums[FIRST_ENEMY_SLOT + 1]));
        EXPECT_EQ(p.sums[FIRST_ENEMY_SLOT + 1] > 0, c.strikesE1);
        EXPECT_EQ(battleState.spotlightMember, 0);

        f32 want[3] = {c.lookAt[0], c.lookAt[1], c.lookAt[2]};
        if (c.id == 24) {
            want[0] = static_cast<f32>(p.volley[0]);
            want[2] = static_cast<f32>(p.volley[1]);
        }
        for (u8 k = 0; k < 3; ++k)
            EXPECT_NEAR(p.lookAt[k], want[k], 0.5f) << "look-at " << int(k);

        EXPECT_EQ(p.lingered, row.linger + 1);
        EXPECT_FALSE(ActionSandbox::Running(t.m));
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(p.sounds, c.sounds);
        }
    }
}

TEST(ScreenWideAbilities, TheDoubledWaveStrikesTwiceAsHardAsTheRendingWaveFromTheSameDraws) {
    i32 sums[2] = {};
    for (u8 k = 0; k < 2; ++k) {
        Scene t(7);
        // The same profile for both, so that only the factor differs.
        Played p = Play(t, k == 0 ? 13 : 16, 2);
        (void)p;
        sums[k] = static_cast<i32>(ENEMY_HP - t.e0->hp);
    }
    // Elements differ (7 and 5) but the enemies resist neither: the doubled
    // wave deals twice its own draw, which stays within 80 to 120 %.
    EXPECT_GE(sums[1], 2 * (sums[0] * 80 / 120) - 2);
    EXPECT_LE(sums[1], 2 * (sums[0] * 120 / 80) + 2);
    EXPECT_EQ(sums[1] % 2, 0);
}

TEST(ScreenWideAbilities, TwoMembersRegisteringTogetherShareOneSceneInSlotOrder) {
    Scene t;
    PartyMember* second = t.s.Member(1, 320, 560);
    second->psychicPower = 300;
    second->ap = second->maxAp = 2000;
    second->target = t.e0->slot;
    ASSERT_EQ(t.s.Perform(second, 19), 1);
    ASSERT_EQ(t.s.Perform(t.m, 22), 1);
    t.s.Frame();
    ASSERT_TRUE(t.s.InScreenAttacks());
    EXPECT_EQ(battleState.screenAttackers, 0x03);
    bool secondWaited = true;
    while (t.s.InScreenAttacks() && t.s.frames < 1000) {
        if (!(t.m->actionFlags & ACTION_DETACHED) && second->ap != 2000) secondWaited = false;
        t.s.Frame();
    }
    EXPECT_TRUE(secondWaited) << "member 1's turn (and its cost) comes after member 0's";
    EXPECT_EQ(second->ap, 2000 - 45);
    EXPECT_EQ(ENEMY_HP - t.e0->hp, static_cast<u32>(battleState.screenAttackDamage[FIRST_ENEMY_SLOT]));
    EXPECT_TRUE(t.e0->motion == MOTION_HURT);
    EXPECT_EQ(battleState.spotlightMember, 1) << "the last party attacker's";
}

TEST(ScreenWideAbilities, WithNobodyStandingTheScenesPlayAndStrikeNobody) {
    for (u8 id : {19, 22, 23, 33}) {
        Scene t;
        if (id == 19) {
            ASSERT_EQ(t.s.Perform(t.m, id), 1);
            t.s.Frame();
            t.e0->hp = 0; // it falls before the curse strikes
        } else {
            t.e0->hp = 0;
            t.e1->hp = 0;
            ASSERT_EQ(t.s.Perform(t.m, id), 1);
        }
        u32 scene = 0;
        while (ActionSandbox::Running(t.m) && t.s.frames < 2000) {
            if (t.s.InScreenAttacks()) ++scene;
            t.s.Frame();
        }
        SCOPED_TRACE(int(id));
        EXPECT_GT(scene, 0u) << "the scene still plays";
        EXPECT_EQ(battleState.screenAttackTargets, 0) << "nobody is marked";
        EXPECT_EQ(t.m->ap, 2000 - AbilityCostOf(id).apCost);
    }
    // Without a target enemy the curse, the waves and the volleys do not
    // start; the others need none.
    for (const ScreenWideRow& row : ScreenWideAbilityRows()) {
        Scene t;
        t.m->target = NONE_U8;
        EXPECT_EQ(t.s.Perform(t.m, row.id), row.needsTarget ? 0 : 1) << int(row.id);
    }
}

TEST(ScreenWideAbilities, TheScrollsLoopingSoundPlaysThroughItsTurnAndStopsAtItsStrike) {
    if (!ActionSandbox::HearsSounds()) GTEST_SKIP() << "no sound device";
    Scene t;
    ASSERT_EQ(t.s.Perform(t.m, 33), 1);
    while (!(t.s.InScreenAttacks() && t.m->actionPhase > 3) && t.s.frames < 100)
        t.s.Frame();
    u32 voice = ScrollVoiceOf(t.m);
    ASSERT_LT(voice, NO_VOICE);
    EXPECT_EQ(soundEffectPool.LoopOwner(static_cast<u8>(voice)), 0);
    for (int k = 0; k < 60; ++k)
        t.s.Frame();
    EXPECT_TRUE(soundDevice.IsVoicePlaying(static_cast<u16>(voice))) << "it loops";
    while (!(t.m->actionFlags & ACTION_DETACHED) && t.s.frames < 400)
        t.s.Frame();
    EXPECT_FALSE(soundDevice.IsVoicePlaying(static_cast<u16>(voice)));
    EXPECT_EQ(soundEffectPool.LoopOwner(static_cast<u8>(voice)), SoundEffectPool::NO_LOOP);
}

// Motions that never reach the key frame the attack waits for: before its
// registration it gives up unpaid, in its turn it gives back its cost, and
// either way the battle goes on.
TEST(ScreenWideAbilities, AMotionWithoutItsKeyFrameEndsTheAttackInsteadOfHoldingTheBattle) {
    struct Case {
        u8 id;
        u8 motion;
        std::initializer_list<u8> steps;
        bool registers;
    } cases[] = {
        {19, 8, {1, 1}, true},     // never key frame 2: held in its turn
        {24, 8, {1, 1}, true},     //
        {13, 11, {1, 1, 1}, true}, // key frame 2 but never 3
        {16, 11, {1}, false},      // never key frame 1: held before registering
        {33, 10, {1, 1}, false},   // never key frame 2
    };
    for (const Case& c : cases) {
        Scene t;
        t.s.SetMotion(0, c.motion, ActionSandbox::Steps(c.steps));
        ASSERT_EQ(t.s.Perform(t.m, c.id), 1);
        bool sawScene = false;
        u32 frames = 0;
        while (ActionSandbox::Running(t.m) && frames < 2000) {
            t.s.Frame();
            sawScene = sawScene || t.s.InScreenAttacks();
            ++frames;
        }
        SCOPED_TRACE(int(c.id));
        EXPECT_FALSE(ActionSandbox::Running(t.m));
        EXPECT_LE(frames, KEY_FRAME_WAIT_LIMIT + 10);
        t.s.Frame(); // the scene passes the turn on
        EXPECT_EQ(sawScene, c.registers);
        EXPECT_FALSE(t.s.InScreenAttacks()) << "the battle goes on";
        EXPECT_EQ(t.m->ap, 2000) << "nothing spent";
        EXPECT_EQ(t.m->gb, 5);
        EXPECT_EQ(t.e0->hp, ENEMY_HP);
        EXPECT_EQ(t.m->motion, MOTION_STAND);
    }
}

} // namespace
