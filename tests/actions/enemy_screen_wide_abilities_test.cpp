// The enemies' screen-wide attacks in the sandbox battle, handed over to
// the real screen-attack scene as the battle frame does: registration, the
// turn's course, the summed strike that lands when the scene ends, the
// linger; the dead tank's knock-out, a split party, and a turn whose
// casting motion does not come round in time.
#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "actions/enemy_screen_wide_abilities.h"
#include "audio/sound_effect_pool.h"
#include "battle/actor_state.h"
#include "battle/battle_fixture.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"
#include "support/party_cast.h"

namespace {

using test_support::ActionSandbox;

constexpr u8 TABLE_MOTION = 6;
constexpr u16 CASTER_POWER = 300;
constexpr u16 MEMBER_POWER = 40;

// Whether rand () is drawn after each member's damage: the blizzard's bind
// roll, the tank's knock-out roll.
enum Draws : u8 { DRAWS_NONE, DRAWS_BIND, DRAWS_KNOCK_OUT };

struct Case {
    u8 id;
    u8 motion;
    u32 length;
    u32 linger;
    u8 attackShift;
    f32 factor;
    Draws draws;
    std::vector<u16> sounds;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {52, TABLE_MOTION, 40, 234, 0, 0, DRAWS_NONE, {22, 22, 22, 22, 22, 22}},
        {62, TABLE_MOTION, 96, 277, 0, 0, DRAWS_BIND, {12}},
        {68, 5, 75, 186, 0, 1.3f, DRAWS_NONE, {22}},
        {70, TABLE_MOTION, 75, 215, 0, 0, DRAWS_NONE, {21}},
        {71, 5, 100, 215, 2, 0, DRAWS_KNOCK_OUT, {}},
        {79, 2, 75, 215, 0, 0, DRAWS_NONE, std::vector<u16>(10, 13)},
    };
    return cases;
}

struct Cast : test_support::PartyCast {
    std::vector<u16> sounds;

    explicit Cast(u8 id)
        : PartyCast(id, {.firstMemberX = 600,
                         .casterPower = CASTER_POWER,
                         .memberPower = MEMBER_POWER,
                         .motionByte = TABLE_MOTION + 5}) {}

    u32 EffectFrame() const { return EnemyScreenWordsOf(caster).frame; }
    bool InScene() const { return s.InScreenAttacks(); }
    void Frame() {
        s.Frame();
        for (u16 effect : s.TakeSounds())
            sounds.push_back(effect);
    }
    // Scene frames until the call that strikes comes next.
    void RunToStrike(u32 length) {
        for (u32 n = 0; n < 2000 && InScene() && !(caster->actionPhase == 4 && EffectFrame() == length); ++n)
            Frame();
    }
};

// What the strike sums for each member standing, drawn as the strike draws.
std::vector<i32> ExpectedSums(const Cast& t, const Case& c) {
    u32 state = platform::RandomState();
    std::vector<i32> sums(PARTY_SIZE, -1);
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const PartyMember& m = *t.members[i];
        if (m.hp == 0) continue;
        i32 d = ComputeDamage(static_cast<u16>(t.caster->psychicPower >> c.attackShift), m.psychicPower,
                              t.caster->actionAttributes, m.resistances);
        sums[i] = c.factor != 0 ? ApplyFactor(d, c.factor) : d;
        // A bind roll that comes up draws once more for the ailment's chance.
        if (c.draws == DRAWS_BIND && (platform::Random() & 4)) platform::Random();
        if (c.draws == DRAWS_KNOCK_OUT && platform::Random() % 12 == 0) platform::Random();
    }
    platform::SeedRandom(state);
    return sums;
}

TEST(EnemyScreenWideAbilities, EachPlaysItsCourseInItsTurnAndItsSumsLandWhenTheSceneEnds) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(int(c.id));
        Cast t(c.id);
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1);
        // Registration: the first frame registers and casts; nothing paid.
        t.Frame();
        EXPECT_EQ(battleState.screenAttackers, 1u << FIRST_ENEMY_SLOT);
        EXPECT_EQ(t.caster->actionPhase, 1);
        EXPECT_EQ(t.caster->motion, c.motion);
        EXPECT_EQ(t.caster->ap, 1000);
        ASSERT_TRUE(t.InScene());

        // Casting with the camera in: the cost is paid on the turn's first
        // call, and the motion waits on its first step until the camera is
        // on the caster.
        u32 castingFrames = 0, heldFrames = 0;
        bool cameraIn = false;
        for (u32 n = 0; n < 300 && t.caster->actionPhase <= 2; ++n) {
            t.Frame();
            if (n == 0) {
                EXPECT_EQ(t.caster->ap, 1000 - AbilityCostOf(c.id).apCost);
                EXPECT_GT(battleState.bannerTimer, 250);
            }
            if (t.caster->actionPhase != 2) break;
            cameraIn = cameraIn || battleState.cameraTarget[0] == t.caster->x;
            if (cameraIn)
                ++castingFrames;
            else if (t.s.AnimationStepOf(t.caster->slot) == 0)
                ++heldFrames;
        }
        EXPECT_GT(heldFrames, 5u) << "the camera has a way to go";
        EXPECT_GE(castingFrames, 7u) << "the casting motion runs once with the camera in";
        EXPECT_EQ(t.caster->motion, MOTION_STAND);

        // Camera out to the centre, then the effect frames one a call.
        u32 cameraOut = 0;
        while (t.caster->actionPhase == 3 && cameraOut < 300) {
            t.Frame();
            ++cameraOut;
        }
        EXPECT_GT(cameraOut, 1u);
        ASSERT_EQ(t.caster->actionPhase, 4);
        EXPECT_NEAR(battleState.cameraTarget[0], 640, 24)
            << "the quake's camera wanders from its first frame";
        for (u32 n = t.EffectFrame(); n < c.length; ++n) {
            EXPECT_EQ(t.EffectFrame(), n);
            t.Frame();
        }
        ASSERT_EQ(t.EffectFrame(), c.length);
        EXPECT_EQ(battleState.screenAttackTargets, 0) << "nothing is summed before the strike";

        // The strike sums for the three standing members and detaches.
        std::vector<i32> sums = ExpectedSums(t, c);
        t.Frame();
        EXPECT_TRUE(t.caster->actionFlags & ACTION_DETACHED);
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            SCOPED_TRACE(int(i));
            if (sums[i] < 0) {
                EXPECT_FALSE(battleState.screenAttackTargets & (1u << i));
                continue;
            }
            if (t.members[i]->hp == 0) continue; // the tank's knock-out roll took it
            EXPECT_TRUE(battleState.screenAttackTargets & (1u << i));
            EXPECT_EQ(battleState.screenAttackDamage[i], sums[i]);
            EXPECT_EQ(t.members[i]->hp, 1000u) << "the sums land at the scene's end";
        }

        // The next frame ends the scene and applies them; then the linger.
        t.Frame();
        ASSERT_FALSE(t.InScene());
        for (u8 i = 0; i < 3; ++i)
            if (t.members[i]->hp != 0) {
                EXPECT_EQ(t.members[i]->hp, 1000u - sums[i]) << int(i);
            }
        u32 linger = 0;
        while (t.Running() && linger < 1000) {
            t.Frame();
            ++linger;
        }
        EXPECT_EQ(linger, c.linger + 1);
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(t.sounds, c.sounds);
        }
    }
}

// Whether the members' sums and their HP after the scene say that member i
// was struck.
TEST(EnemyScreenWideAbilities, WhileThePartyIsSplitOnlyTheMemberInTheBattleIsStruckOrInTheSpotlight) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(int(c.id));
        Cast t(c.id);
        partyBlock.partyUnited = 0;
        battleState.controlledMember = 2;
        battleState.spotlightMember = 2;
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1);
        for (u32 n = 0; n < 2000 && t.Running(); ++n) {
            t.Frame();
            EXPECT_EQ(battleState.spotlightMember, 2);
        }
        for (u8 i = 0; i < 3; ++i)
            EXPECT_EQ(t.members[i]->hp < 1000, i == 2) << int(i);
    }
}

// The tank's knock-out roll, scripted: 1 in 12, then a roll against the
// damage's share of the member's HP.
TEST(EnemyScreenWideAbilities, TheDeadTankKnocksOutOnItsRollButHealsAMemberThatAbsorbsIt) {
    struct KnockCase {
        const char* what;
        i8 resistance;
        u8 traits;
        u8 height;
        bool knockedOut, healed, struck;
    } cases[] = {
        {"a plain member", 0, 0, 99, true, false, true},
        {"a member that absorbs the element", 127, 0, 32, false, true, true},
        {"a member immune to ailments", 0, TRAIT_AILMENT_IMMUNE, 32, false, false, true},
        {"a member whose top stands above the tank", 0, 0, 100, false, false, false},
    };
    for (const KnockCase& k : cases) {
        SCOPED_TRACE(k.what);
        Cast t(71);
        for (u8 i = 1; i < PARTY_SIZE; ++i)
            t.members[i]->hp = 0;
        PartyMember& m = *t.members[0];
        m.hp = 500;
        m.resistances[1] = k.resistance;
        m.traits = k.traits;
        m.height = k.height;
        ASSERT_EQ(t.s.Perform(t.caster, 71), 1);
        t.Frame();
        t.RunToStrike(100);
        ASSERT_EQ(t.EffectFrame(), 100u);
        // The damage's random factor at its highest, the roll of 12 at 0, the
        // knock-out roll at 0.
        battle_test::ScriptDraws({{41, 40}, {12, 0}, {10000, 0}});
        while (t.InScene())
            t.Frame();
        EXPECT_EQ(m.hp == 0, k.knockedOut);
        EXPECT_EQ(m.hp > 500, k.healed) << m.hp;
        EXPECT_EQ(m.hp != 500, k.struck) << m.hp;
    }
}

// The casting motion is far longer than a turn may take: the turn is given
// up, its cost given back and nobody struck, and the battle goes on.
TEST(EnemyScreenWideAbilities, ATurnWhoseMotionNeverComesRoundInTimeIsGivenUpAndTheBattleGoesOn) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(int(c.id));
        Cast t(c.id);
        t.s.SetMotion(t.caster->slot, c.motion, ActionSandbox::Steps({250, 250, 250, 250, 250}));
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1);
        u32 frames = 0;
        for (; frames < 3000 && t.Running(); ++frames)
            t.Frame();
        EXPECT_EQ(frames, KEY_FRAME_WAIT_LIMIT + 2) << "the registration, the turn's calls, the one over";
        EXPECT_EQ(t.caster->ap, 1000);
        EXPECT_EQ(t.caster->motion, MOTION_STAND);
        t.Frame();
        EXPECT_FALSE(t.InScene());
        for (u8 i = 0; i < 3; ++i)
            EXPECT_EQ(t.members[i]->hp, 1000u) << int(i);
    }
}

} // namespace

// The earthquake's rumble loops from its arrival over the centre to its
// strike, held for the caster, so that a cancelled attack (and the battle's
// end, which stops every loop held) stops it too.
TEST(EnemyScreenWideAbilities, TheQuakesRumbleStopsAtTheStrikeOrWithTheCancelledAttack) {
    if (!ActionSandbox::HearsSounds()) GTEST_SKIP() << "no sound device";
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        Cast t(70);
        ASSERT_EQ(t.s.Perform(t.caster, 70), 1);
        for (u32 n = 0; n < 500 && t.EffectFrame() < 10; ++n)
            t.Frame();
        ASSERT_EQ(t.EffectFrame(), 10u);
        u32 voice = EnemyScreenWordsOf(t.caster).voice;
        ASSERT_LT(voice, NO_VOICE);
        EXPECT_EQ(soundEffectPool.LoopOwner(static_cast<u8>(voice)), t.caster->slot);
        if (cancelled) {
            CancelAction(t.caster);
        } else {
            t.RunToStrike(75);
            t.Frame();
            EXPECT_TRUE(t.caster->actionFlags & ACTION_DETACHED);
        }
        EXPECT_EQ(soundEffectPool.LoopOwner(static_cast<u8>(voice)), SoundEffectPool::NO_LOOP);
    }
}

// The blizzard fogs the arena from its arrival over the centre through its
// effect frames, and its strike leaves the fog off, on or off before.
TEST(EnemyScreenWideAbilities, TheBlizzardFogsTheArenaWhileItBlowsAndLeavesTheFogOff) {
    for (bool fogBefore : {false, true}) {
        SCOPED_TRACE(fogBefore);
        Cast t(62);
        graphicsDevice.EnableFog(fogBefore);
        ASSERT_EQ(t.s.Perform(t.caster, 62), 1);
        for (u32 n = 0; n < 500 && t.caster->actionPhase < 4; ++n)
            t.Frame();
        EXPECT_TRUE(graphicsDevice.renderFlags & RENDER_FOG);
        t.RunToStrike(96);
        EXPECT_TRUE(graphicsDevice.renderFlags & RENDER_FOG) << "the last effect frame is fogged";
        t.Frame();
        EXPECT_TRUE(t.caster->actionFlags & ACTION_DETACHED);
        EXPECT_FALSE(graphicsDevice.renderFlags & RENDER_FOG);
    }
}
