// The enemies' party-wide abilities in the sandbox battle: the casting
// motion, the act on every member in the battle in one frame, and the
// linger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/party_wide_abilities.h"
#include "battle/battle_state.h"
#include "datakit/model_writer.h"
#include "graphics/graphics_device.h"
#include "support/action_sandbox.h"
#include "support/device_slots.h"
#include "support/party_cast.h"

namespace {

using test_support::ActionSandbox;

// The caster reaches 16 high.
struct Cast : test_support::PartyCast {
    // The motion byte holds the motion plus 5, so 11 here selects motion 6, which a row that takes
    // its motion from the table is expected to play.
    explicit Cast(u8 id)
        : PartyCast(id, {.firstMemberX = 500, .casterPower = 200, .memberPower = 50, .motionByte = 6 + 5}) {
        caster->reach[1] = 16;
    }
    // Frames until the act: the frame that paid the cost.
    u32 RunToAct() {
        // The cost is paid in the same frame as the act, so the first change of the AP from 1000
        // marks it. This needs an ability that costs something; the limit of 200 frames ends the
        // wait if the act never comes.
        while (Running() && caster->ap == 1000 && s.frames < 200)
            s.Frame();
        return s.frames;
    }
};

const PartyWideRow& RowOf(u8 id) {
    for (const PartyWideRow& r : PartyWideAbilityRows())
        if (r.id == id) return r;
    // The failure is recorded without stopping the test, so a row still has to be returned; the
    // first one keeps the reference valid.
    ADD_FAILURE() << int(id);
    return PartyWideAbilityRows()[0];
}

TEST(PartyWideAbilities, EachActsOnceTheMotionHasRunAndLingersForItsCount) {
    struct Case {
        u8 id;
        bool damages;
        u16 sound;
    } cases[] = {{49, true, 26}, {50, false, 12}, {51, true, 12}, {65, true, 9}};
    for (const Case& c : cases) {
        Cast t(c.id);
        const PartyWideRow& row = RowOf(c.id);
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1) << int(c.id);
        t.s.Frame();
        EXPECT_EQ(t.caster->motion, row.motion == MOTION_FROM_TABLE ? 6 : row.motion) << int(c.id);
        EXPECT_EQ(battleState.bannerTimer, 0) << int(c.id) << ": nothing before the act";
        // Empties the record, so that the list read after the act holds the act's own sound and
        // nothing from the casting motion.
        t.s.TakeSounds();
        u32 act = t.RunToAct();
        EXPECT_EQ(t.caster->ap, 1000 - AbilityCostOf(c.id).apCost) << int(c.id);
        EXPECT_EQ(battleState.bannerTimer, 255) << int(c.id);
        EXPECT_TRUE(t.caster->actionFlags & ACTION_DETACHED) << int(c.id);
        // Only the first three members are compared by HP; the fourth is the one that is down.
        for (u8 i = 0; i < 3; ++i)
            EXPECT_EQ(t.members[i]->hp < 1000, c.damages) << int(c.id) << " member " << int(i);
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(t.s.TakeSounds(), std::vector<u16>{c.sound}) << int(c.id);
        }
        while (t.Running() && t.s.frames < 1000)
            t.s.Frame();
        // The linger counts its frames and ends on the one after, hence the + 1; bolts add their
        // own frames and one more. An act on frame 20 with a linger of 3 and no bolts would end
        // the action on frame 24.
        u32 expected = act + row.linger + 1 + (row.boltsOnMembers ? BOLT_FRAMES + 1 : 0);
        EXPECT_EQ(t.s.frames, expected) << int(c.id);
    }
}

TEST(PartyWideAbilities, TheMembersOutOfTheBattleOfASplitPartyAreNeverStruck) {
    for (u8 id : {u8{49}, u8{51}, u8{65}}) {
        Cast t(id);
        // With the party split, only the controlled member is in the battle, so member 1 alone may
        // lose HP. Both fields are set before the cast starts.
        partyBlock.partyUnited = 0;
        battleState.controlledMember = 1;
        ASSERT_EQ(t.s.Perform(t.caster, id), 1);
        t.RunToAct();
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            // Member 3 is the one down, so it is judged by its motion after the loop and not by
            // its HP.
            if (i == 3) continue;
            EXPECT_EQ(t.members[i]->hp < 1000, i == 1) << int(id) << " member " << int(i);
        }
        EXPECT_EQ(t.members[3]->motion, 0) << int(id) << ": the one down out of the battle is left alone";
    }
}

// The act on one member, as the cast makes it.
TEST(PartyWideAbilities, GravityPressesDownAndTheGaleThrowsEachTowardItsBack) {
    {
        Cast t(49);
        ASSERT_EQ(t.s.Perform(t.caster, 49), 1);
        // A push already under way shows that gravity adds to the vertical speed and does not
        // replace it: 2 - 15 = -13.
        t.members[0]->knockback[1] = 2;
        RowOf(49).act(t.caster, t.members[0]);
        EXPECT_FLOAT_EQ(t.members[0]->knockback[1], 2 - 15.0f);
        EXPECT_LT(t.members[0]->hp, 1000u);
    }
    struct Case {
        f32 facing, moving, after;
    } cases[] = {{1, 0, -20}, {-1, 0, 20}, {0, 0, 20}, {1, 20, -15}};
    // Facing 0 is thrown like facing left. The last case starts with a push of 20 and ends at -15,
    // so the old push is neither dropped (-20) nor kept whole (0).
    for (const Case& c : cases) {
        Cast t(51);
        ASSERT_EQ(t.s.Perform(t.caster, 51), 1);
        t.members[0]->facingX = c.facing;
        t.members[0]->knockback[0] = c.moving;
        RowOf(51).act(t.caster, t.members[0]);
        EXPECT_FLOAT_EQ(t.members[0]->knockback[0], c.after) << c.facing << " " << c.moving;
    }
}

TEST(PartyWideAbilities, TheHeadWindDealsNoDamageAndCannotSlowAgainstNoPsychicPower) {
    Cast t(50);
    // No random seed is fixed here, so the check on the slow holds only because zero psychic power
    // rules it out whatever is drawn.
    t.caster->psychicPower = 0;
    ASSERT_EQ(t.s.Perform(t.caster, 50), 1);
    t.RunToAct();
    for (u8 i = 0; i < 3; ++i) {
        EXPECT_EQ(t.members[i]->hp, 1000u);
        EXPECT_FALSE(t.members[i]->ailments & AILMENT_SLOW);
    }
}

TEST(PartyWideAbilities, AnInterruptedCastPaysNothingAndActsOnNobody) {
    Cast t(49);
    ASSERT_EQ(t.s.Perform(t.caster, 49), 1);
    t.s.Frame();
    t.s.Frame();
    // The stun arrives after the cast has begun and before the act. The next frame ends the
    // action, and since the cost falls due with the act, the AP is still whole.
    t.caster->hitStun = 10;
    t.s.Frame();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.caster->ap, 1000);
    EXPECT_EQ(t.members[0]->hp, 1000u);
}

TEST(PartyWideAbilities, TheLightningRefusesALowTargetAndDrawsItsBoltsWhereTheMembersStood) {
    {
        Cast t(65);
        t.members[0]->height = 10;
        EXPECT_EQ(t.s.Perform(t.caster, 65), 0);
        EXPECT_FALSE(t.Running());
    }
    test_support::DeviceSlots slots;
    slots.MeshSlots(10);
    // The bolts are drawn through mesh slot 6, so a one-unit block is loaded there first; its
    // world matrix is what the checks below read.
    std::string rod = datakit::ModelText(datakit::BlockModel(1, 1, 1));
    graphicsDevice.LoadMeshFromMemory(reinterpret_cast<const u8*>(rod.data()), static_cast<u32>(rod.size()),
                                      6);
    Cast t(65);
    ASSERT_EQ(t.s.Perform(t.caster, 65), 1);
    t.RunToAct();
    // Read before the member is moved by 100, so the last check can tell the place stored at the
    // act from the place where the member is now.
    f32 stoodAt = t.members[2]->x;
    t.members[2]->x += 100; // moves after the act
    t.s.Frame();
    t.s.Frame();
    // All bolts share this slot, so it keeps the matrix of the last one drawn. Row 3 is the
    // position and m[0][0] the width: two frames at 8 each give 16.
    const MeshSlot* bolt = graphicsDevice.meshes.At(6);
    ASSERT_NE(bolt, nullptr);
    // The last bolt drawn is member 3's (the one down is struck too).
    EXPECT_FLOAT_EQ(bolt->world.m[3][0], static_cast<f32>(static_cast<i32>(t.members[3]->x)));
    EXPECT_FLOAT_EQ(bolt->world.m[3][1], 250);
    EXPECT_FLOAT_EQ(bolt->world.m[0][0], 16) << "eight wider a frame";
    EXPECT_EQ(BoltPlaceOf(t.caster, 2).x, static_cast<u32>(stoodAt));
}

} // namespace
