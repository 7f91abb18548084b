// The enemies' beam abilities in the sandbox battle: when each fires and
// announces, how long it keeps its action, whom it strikes and how hard,
// and how its rod is drawn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/beam_abilities.h"
#include "battle/battle_state.h"
#include "datakit/model_writer.h"
#include "graphics/graphics_device.h"
#include "support/action_sandbox.h"
#include "support/device_slots.h"

namespace {

using test_support::ActionSandbox;

// The caster's motion bytes: a casting motion of 6 (+ 5) and 20, the
// laser's muzzle height.
constexpr u8 MOTION_BYTE_0 = 6 + 5;
constexpr u8 MOTION_BYTE_1 = 20;

// An enemy at x 300 facing a member at 700 across its line of fire, and one
// member behind it; the members face away from the caster.
struct Beam {
    ActionSandbox s;
    EnemyActor* caster;
    PartyMember* target;
    PartyMember* behind;

    // The target's facing is left as the sandbox set it, which is already away from the caster;
    // only the member behind is turned, to -1, since it stands on the caster's other side. Passing
    // other bytes replaces both motion bytes, so a test can hand over one or none.
    explicit Beam(u8 id, std::initializer_list<u8> bytes = {MOTION_BYTE_0, MOTION_BYTE_1}) {
        caster = s.Enemy(0, 300, 500);
        target = s.Member(0, 700, 500);
        behind = s.Member(1, 100, 500);
        behind->facingX = -1;
        caster->target = target->slot;
        caster->psychicPower = 100;
        caster->accuracy = 1;
        target->psychicPower = 100;
        s.GiveAbility(caster, id, bytes);
    }
    bool Running() const { return ActionSandbox::Running(caster); }
};

// A missing id is recorded as a failure but does not stop the test, because a fatal assertion
// cannot be used in a function that returns a value. The first row is returned only so the
// reference stays valid, and later expectations then compare against the wrong row.
const BeamAbilityRow& RowOf(u8 id) {
    for (const BeamAbilityRow& r : BeamAbilityRows())
        if (r.id == id) return r;
    ADD_FAILURE() << "no beam row " << int(id);
    return BeamAbilityRows()[0];
}

// Each milestone is pinned to the one before it. For id 75 with a commit on frame n, the shot
// comes on n + 8, beam frames run from n + 9 to n + 18, the wait starts on n + 19, and the action
// ends endsAfter frames later.
TEST(BeamAbilities, EachFiresWhenItsRowSaysAndKeepsItsActionForItsCountAfterTheBeam) {
    struct Case {
        u8 id;
        u32 commitToFire; // frames from the commit to the frame that fires (0: the commit fires)
        u16 sound;
    } cases[] = {{47, 0, 22}, {48, 0, 22}, {75, 8, 7}, {78, 2, 12}};
    for (const Case& c : cases) {
        Beam b(c.id);
        const BeamAbilityRow& row = RowOf(c.id);
        ASSERT_EQ(b.s.Perform(b.caster, c.id), 1) << int(c.id);
        // Zero stands for "not seen yet". This works because the frame count is read only after a
        // frame has run, so a recorded frame is at least 1.
        u32 commit = 0, fire = 0, firstBeam = 0, lastBeam = 0, after = 0, end = 0;
        u32 hits = 0, hitsBehind = 0;
        u32 hp = b.target->hp, hpBehind = b.behind->hp;
        // Drops whatever was heard up to the start, so the list taken after the loop holds only
        // the sounds of this run.
        b.s.TakeSounds();
        while (b.Running() && b.s.frames < 600) {
            u32 was = b.caster->lastKeyFrame;
            b.s.Frame();
            u32 n = b.s.frames;
            // The commit has to be noted before the beam check below, which needs it. Noting
            // commit and shot from the same n lets ids 47 and 48 give a difference of 0.
            if (!commit && b.caster->actionPhase != 0) commit = n;
            if (!fire && battleState.bannerTimer == 255) fire = n;
            // A beam frame is one on which the key frame counter moved, after the commit and
            // before the wait began. Without the commit condition, changes during the casting
            // motion would count as beam frames; without the one on the wait, later changes would
            // stretch lastBeam.
            if (b.caster->lastKeyFrame != was && BeamAbilityWordsOf(b.caster).after == 0 && commit) {
                if (!firstBeam) firstBeam = n;
                lastBeam = n;
            }
            if (!after && BeamAbilityWordsOf(b.caster).after != 0) after = n;
            // Hits are counted as frames on which HP fell, so two losses within one frame would
            // count once. The stored HP moves down with each loss, ready for the next comparison.
            if (b.target->hp < hp) ++hits, hp = b.target->hp;
            if (b.behind->hp < hpBehind) ++hitsBehind, hpBehind = b.behind->hp;
            // Set only if the action stops by itself. If the 600 frame limit ends the loop, end
            // stays 0 and the expectation on it fails.
            if (!b.Running()) end = n;
        }
        ASSERT_NE(commit, 0u) << int(c.id);
        EXPECT_EQ(fire, commit + c.commitToFire) << int(c.id) << ": announced when it fires";
        EXPECT_EQ(firstBeam, fire + 1) << int(c.id);
        EXPECT_EQ(lastBeam, fire + 10) << int(c.id) << ": ten beam frames";
        EXPECT_EQ(after, fire + 11) << int(c.id);
        EXPECT_EQ(end, after + row.endsAfter) << int(c.id);
        EXPECT_EQ(hits, 1u) << int(c.id) << ": once a beam";
        EXPECT_EQ(hitsBehind, 0u) << int(c.id) << ": the beam goes one way";
        EXPECT_EQ(b.caster->ap, 1000 - AbilityCostOf(c.id).apCost) << int(c.id);
        std::vector<u16> sounds = b.s.TakeSounds();
        // Sounds are compared only where the sandbox can hear them. The braces build a list of one
        // element, so a second sound would fail the test as surely as a wrong one.
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(sounds, std::vector<u16>{c.sound}) << int(c.id);
        }
    }
}

TEST(BeamAbilities, TheFixedRaysDoTheSameDamageWhateverTheCastersStats) {
    // Each stat value gets a fresh battle, so both losses are measured from a full 1000 HP.
    // Strength and psychic power change together, which shows that neither one enters the damage.
    for (u8 id : {u8{47}, u8{48}}) {
        u32 lost[2];
        for (u16 stat : {u16{1}, u16{900}}) {
            Beam b(id);
            b.caster->strength = b.caster->psychicPower = stat;
            ASSERT_EQ(b.s.Perform(b.caster, id), 1);
            while (b.Running() && b.s.frames < 300)
                b.s.Frame();
            lost[stat == 1 ? 0 : 1] = 1000 - b.target->hp;
        }
        // Without this check two misses would pass, since 0 equals 0.
        EXPECT_GT(lost[0], 0u) << int(id);
        EXPECT_EQ(lost[0], lost[1]) << int(id);
    }
}

TEST(BeamAbilities, TheDarkBeamsAreNeverDodged) {
    for (u8 id : {u8{75}, u8{78}}) {
        Beam b(id);
        // The fixture leaves the member with its back to the caster, so it has to be turned round
        // before its evasion can be put to the test.
        b.target->facingX = -1; // facing the beam
        b.target->evasion = 60000;
        ASSERT_EQ(b.s.Perform(b.caster, id), 1);
        while (b.Running() && b.s.frames < 400)
            b.s.Frame();
        EXPECT_LT(b.target->hp, 1000u) << int(id);
    }
}

// Only the two beams with a gap between commit and shot can be interrupted this way. Id 78 has the
// shorter one: it fires two frames after the commit, and the stun takes effect on the first, so
// neither cost nor banner has come yet.
TEST(BeamAbilities, ACasterStruckWhileItChargesPaysNothing) {
    for (u8 id : {u8{75}, u8{78}}) {
        Beam b(id);
        ASSERT_EQ(b.s.Perform(b.caster, id), 1);
        while (b.caster->actionPhase == 0 && b.s.frames < 100)
            b.s.Frame();
        b.caster->hitStun = 10;
        b.s.Frame();
        EXPECT_FALSE(b.Running()) << int(id);
        EXPECT_EQ(b.caster->ap, 1000) << int(id);
        EXPECT_EQ(battleState.bannerTimer, 0) << int(id);
    }
}

// A motion 2 without its key frame 1 would hold the caster for good.
TEST(BeamAbilities, AWaitForAKeyFrameTheMotionLacksEndsWhenTheMotionComesRound) {
    Beam b(78);
    // The replacement motion has a single key frame, number 0, so the awaited number 1 cannot
    // arrive. It must be set after the fixture is built and before the action starts.
    b.s.SetMotion(b.caster->slot, MOTION_ATTACK, ActionSandbox::Steps({2}));
    ASSERT_EQ(b.s.Perform(b.caster, 78), 1);
    // The limit turns an endless wait into a failed expectation below instead of a hung test.
    while (b.Running() && b.s.frames < 100)
        b.s.Frame();
    EXPECT_FALSE(b.Running());
    EXPECT_EQ(b.caster->motion, MOTION_STAND);
    EXPECT_EQ(b.caster->ap, 1000) << "nothing fired, nothing paid";
    EXPECT_EQ(b.target->hp, 1000u);
}

TEST(BeamAbilities, ACasterWithoutTheMotionBytesItsBeamReadsCannotCast) {
    struct Case {
        u8 id;
        std::initializer_list<u8> bytes;
        u8 started;
    } cases[] = {{47, {MOTION_BYTE_0}, 0}, {48, {}, 0}, {75, {}, 0}, {78, {}, 1}};
    // Perform answers 0 for a refused cast. Id 47 is refused even with its first byte present, so
    // it needs the second as well, while id 78 starts with no bytes at all.
    for (const Case& c : cases) {
        Beam b(c.id, c.bytes);
        EXPECT_EQ(b.s.Perform(b.caster, c.id), c.started) << int(c.id);
    }
}

class BeamDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Eight world quads make index 7, where the flare is looked up, the last valid one.
        slots.MeshSlots(10).WorldQuads(8);
        std::string rod = datakit::ModelText(datakit::BlockModel(1, 1, 1));
        graphicsDevice.LoadMeshFromMemory(reinterpret_cast<const u8*>(rod.data()),
                                          static_cast<u32>(rod.size()), MESH_BEAM_ROD);
    }
    test_support::DeviceSlots slots;
};

// Treats the point as a row vector with w = 1, so the translation sits in row 3. The rod's end (0,
// 0.5, 0) becomes half of row 1 plus row 3. There is no divide by w, so this suits world matrices
// but not projections.
std::array<f32, 3> Transform(const platform::Matrix& m, f32 x, f32 y, f32 z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

f32 Distance(std::array<f32, 3> a, std::array<f32, 3> b) {
    f32 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(BeamDrawing, TheRodRunsFromTheMuzzleToTheEdgeAsThickAsTheBeamAndTheDarkBeamFlares) {
    for (u8 id : {u8{47}, u8{48}, u8{75}, u8{78}}) {
        Beam b(id);
        const BeamAbilityRow& row = RowOf(id);
        ASSERT_EQ(b.s.Perform(b.caster, id), 1);
        while (b.caster->lastKeyFrame != 5 && b.s.frames < 200)
            b.s.Frame();
        ASSERT_EQ(b.caster->lastKeyFrame, 5u) << int(id) << ": the fifth beam frame";
        const MeshSlot* rod = graphicsDevice.meshes.At(MESH_BEAM_ROD);
        ASSERT_NE(rod, nullptr);
        // The rod's length lies along its local y axis, from -0.5 to 0.5, which leaves x and z to
        // measure its thickness.
        std::array<f32, 3> start = Transform(rod->world, 0, -0.5f, 0);
        std::array<f32, 3> end = Transform(rod->world, 0, 0.5f, 0);
        std::array<f32, 3> centre = Transform(rod->world, 0, 0, 0);
        f32 muzzle = 300 + 8; // the caster's front face
        // Taking the smaller and larger x keeps the check independent of which end of the rod is
        // placed at the muzzle.
        EXPECT_NEAR(std::min(start[0], end[0]), muzzle, 0.01f) << int(id);
        EXPECT_NEAR(std::max(start[0], end[0]), 1280, 0.01f) << int(id);
        // World z is the battle's z negated, so the lane at 500 is drawn at -500.
        EXPECT_NEAR(start[2], -500, 0.01f) << int(id);
        // The final 5 is the beam frame waited for above. A row thickness of 3 would give a width
        // of 30, and a point half a unit off the axis should then lie 15 from the centre.
        f32 width = 2.0f * row.beam.thickness * 5;
        EXPECT_NEAR(Distance(Transform(rod->world, 0.5f, 0, 0), centre), width / 2, 0.01f) << int(id);
        EXPECT_NEAR(Distance(Transform(rod->world, 0, 0, 0.5f), centre), width / 2, 0.01f) << int(id);
        if (id == 75) {
            const WorldQuad* flare = graphicsDevice.worldQuads.At(7);
            ASSERT_NE(flare, nullptr);
            EXPECT_NEAR(flare->world.m[3][0], muzzle, 0.01f);
            // The distance between these two points is the length of the matrix's first row, the
            // quad's x scale, with the translation cancelled out: 8 times 5 frames is 40.
            EXPECT_NEAR(Distance(Transform(flare->world, 1, 0, 0), Transform(flare->world, 0, 0, 0)), 40,
                        0.01f)
                << "eight a frame";
        }
    }
}

TEST_F(BeamDrawing, TheSpinningRodTurnsAboutItsLengthEachFrame) {
    Beam b(78);
    ASSERT_EQ(b.s.Perform(b.caster, 78), 1);
    while (b.caster->lastKeyFrame != 1 && b.s.frames < 200)
        b.s.Frame();
    const MeshSlot* rod = graphicsDevice.meshes.At(MESH_BEAM_ROD);
    ASSERT_NE(rod, nullptr);
    std::array<f32, 3> across1 = Transform(rod->world, 0.5f, 0, 0);
    std::array<f32, 3> centre1 = Transform(rod->world, 0, 0, 0);
    // The rod pointer is kept across this frame, and the reads below pick up the new matrix
    // through it.
    b.s.Frame();
    std::array<f32, 3> across2 = Transform(rod->world, 0.5f, 0, 0);
    std::array<f32, 3> centre2 = Transform(rod->world, 0, 0, 0);
    // The rod widens from frame 1 to 2: compare the directions.
    f32 a1[3], a2[3];
    for (int k = 0; k < 3; ++k)
        a1[k] = across1[k] - centre1[k], a2[k] = across2[k] - centre2[k];
    f32 l1 = std::sqrt(a1[0] * a1[0] + a1[1] * a1[1] + a1[2] * a1[2]);
    f32 l2 = std::sqrt(a2[0] * a2[0] + a2[1] * a2[1] + a2[2] * a2[2]);
    f32 cosine = (a1[0] * a2[0] + a1[1] * a2[1] + a1[2] * a2[2]) / (l1 * l2);
    // Rounding can push the cosine of two unit directions slightly past 1, where acos yields NaN,
    // hence the clamp. The angle comes out unsigned, so the test fixes a turn of 32 degrees but
    // not its direction.
    EXPECT_NEAR(std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180 / 3.14159265f, 32, 0.1f);
}

} // namespace
