// The dashes in the sandbox battle: which key frames of each combo strike,
// the fist combo's two variants, and the charge's warming, flight and stop.
#include <gtest/gtest.h>

#include <vector>

#include "actions/action_frame.h"
#include "actions/dash_abilities.h"
#include "battle/arena_movement.h"
#include "battle/battle_drawing.h"
#include "battle/battle_state.h"
#include "graphics/graphics_device.h"
#include "support/action_sandbox.h"
#include "support/device_slots.h"

namespace {

using test_support::ActionSandbox;

// The caster at (400, 500) facing a heavy target standing just ahead;
// every motion has ten key frames. Returns the key frames on which the
// target lost HP.
std::vector<u8> StrikingKeys(u8 id, std::initializer_list<u8> bytes, f32 targetDz = 0) {
    ActionSandbox s;
    bool enemy = id >= 35;
    Actor* caster = enemy ? static_cast<Actor*>(s.Enemy(0, 400, 500)) : s.Member(0, 400, 500);
    Actor* target =
        enemy ? static_cast<Actor*>(s.Member(0, 416, 500 + targetDz)) : s.Enemy(0, 416, 500 + targetDz);
    target->weight = 255;
    target->facingX = 1;
    caster->accuracy = 1;
    caster->target = target->slot;
    s.GiveAbility(caster, id, bytes);
    for (u8 motion = 0; motion < test_support::SANDBOX_MOTIONS; ++motion)
        s.SetMotion(caster->slot, motion, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s.Perform(caster, id), 1) << int(id);
    std::vector<u8> keys;
    while (ActionSandbox::Running(caster) && s.frames < 200) {
        u8 key = s.AnimationStepOf(caster->slot);
        u32 hp = target->hp;
        // Keep the target where the boxes are, whatever the blows did.
        target->x = caster->x + 16;
        target->knockback[0] = target->knockback[1] = target->knockback[2] = 0;
        target->hitStun = 0;
        s.Frame();
        if (caster->actionPhase != 0 && target->hp < hp) keys.push_back(key);
    }
    EXPECT_FALSE(ActionSandbox::Running(caster)) << int(id);
    return keys;
}

TEST(DashAbilities, EachComboStrikesOnItsKeyFramesAsItsHitMaskRuleAllows) {
    struct Case {
        u8 id;
        std::initializer_list<u8> bytes;
        f32 dz;
        std::vector<u8> keys;
    } cases[] = {
        // The mask starts afresh on every key frame: each hit key frame strikes.
        {10, {}, 0, {1, 3, 5, 7, 9}},
        {20, {}, 0, {1, 4, 6}},
        // Heights from its motion bytes: 0..32 at each of its three blows.
        {41, {6 + 5, 0, 0, 0, 32, 32, 32}, 0, {1, 3, 4}},
        // The last blow does not start the mask afresh: whoever the one
        // before struck is not struck again.
        {56, {0}, 0, {1, 2, 5, 7, 8}},
        {56, {1}, 0, {1, 2, 4, 6, 7}},
        // Never afresh: a member beside its front is struck once.
        {57, {}, -10, {2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrikingKeys(c.id, c.bytes, c.dz), c.keys) << int(c.id);
}

TEST(DashAbilities, TheFireComboFreesTheMemberItLandsOn) {
    ActionSandbox s;
    EnemyActor* e = s.Enemy(0, 400, 500);
    PartyMember* m = s.Member(0, 416, 500);
    m->facingX = 1;
    m->ailments = AILMENT_BIND;
    e->target = 0;
    s.GiveAbility(e, 41, {6 + 5, 0, 0, 0, 32, 32, 32});
    ASSERT_EQ(s.Perform(e, 41), 1);
    s.RunAction(e, 200);
    EXPECT_LT(m->hp, 1000u);
    EXPECT_FALSE(m->ailments & AILMENT_BIND);
}

// The charger at (400, 500) with its motion bytes: motion 6, reach at
// height 0 for 40.
struct Charge {
    test_support::DeviceSlots slots;
    ActionSandbox s;
    EnemyActor* e;
    Charge() {
        slots.WorldQuads(32);
        e = s.Enemy(0, 400, 500);
        s.GiveAbility(e, 55, {6 + 5, 0, 1, 0, 40});
    }
};

TEST(DashAbilities, TheChargeWarmsSixteenFramesThenFliesIntoTheMemberInItsLane) {
    Charge c;
    PartyMember* m = c.s.Member(0, 800, 500);
    m->facingX = 1;
    c.e->target = 0;
    ASSERT_EQ(c.s.Perform(c.e, 55), 1);
    while (c.e->actionPhase == 0 && c.s.frames < 50)
        c.s.Frame();
    std::vector<u32> blues;
    while (c.e->actionPhase == 1 && c.s.frames < 100) {
        c.s.Frame();
        const WorldQuad* q = graphicsDevice.worldQuads.At(SpriteQuadOf(c.e));
        ASSERT_NE(q, nullptr);
        blues.push_back(q->vertices[0].diffuse & 0xFF);
    }
    ASSERT_EQ(blues.size(), CHARGE_FRAMES + 1);
    EXPECT_EQ(blues.front(), 239u);
    EXPECT_EQ(blues[CHARGE_FRAMES - 1], 0u);
    EXPECT_EQ(blues.back(), 255u) << "white again as it flies";
    c.s.TakeSounds();
    f32 x = c.e->x;
    c.s.Frame();
    EXPECT_FLOAT_EQ(c.e->x, x + 32);
    while (c.e->actionPhase == 2 && c.s.frames < 200)
        c.s.Frame();
    EXPECT_LT(m->hp, 1000u);
    EXPECT_FLOAT_EQ(c.e->x, m->x - m->halfWidth - c.e->halfWidth) << "against the member";
    if (ActionSandbox::HearsSounds()) {
        EXPECT_EQ(c.s.TakeSounds(), std::vector<u16>{24});
    }
    c.s.RunAction(c.e, 100);
    EXPECT_FALSE(ActionSandbox::Running(c.e));
}

TEST(DashAbilities, TheChargeStopsAtTheWallOrAnAllyAndPassesAnAbsentMember) {
    {
        // A split party: member 1 is not in the battle; the charger flies
        // through its record to the wall.
        Charge c;
        PartyMember* target = c.s.Member(0, 500, 500);
        PartyMember* absent = c.s.Member(1, 700, 500);
        partyBlock.partyUnited = 0;
        battleState.controlledMember = 0;
        c.e->target = 0;
        ASSERT_EQ(c.s.Perform(c.e, 55), 1);
        while (c.e->actionPhase < 2 && c.s.frames < 50)
            c.s.Frame();
        target->x = 300; // gone from its lane, behind it
        target->z = 700;
        c.s.RunAction(c.e, 200);
        EXPECT_EQ(absent->hp, 1000u);
        EXPECT_FLOAT_EQ(c.e->x, ARENA_MAX - c.e->halfWidth);
    }
    {
        Charge c;
        PartyMember* m = c.s.Member(0, 900, 500);
        EnemyActor* ally = c.s.Enemy(1, 600, 500);
        c.e->target = 0;
        ASSERT_EQ(c.s.Perform(c.e, 55), 1);
        c.s.RunAction(c.e, 200);
        EXPECT_EQ(ally->hp, 1000u) << "an ally stops it unhurt";
        EXPECT_EQ(m->hp, 1000u);
        EXPECT_FLOAT_EQ(c.e->x, ally->x - ally->halfWidth - c.e->halfWidth);
    }
}

} // namespace
