// A melee of four members and eight enemies on the rules alone: a seeded
// battle plays the same every time, and the movement keeps everybody in the
// arena and out of one another.
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle_fixture.h"
#include "support/battle_skirmish.h"

namespace battle_test {
namespace {

// Adds nothing of its own; it gives these tests their own suite name on top of the battle fixture.
class SkirmishTest : public BattleTest {};

u64 Play(u32 seed, u32 frames, u32* blows) {
    // Each run seeds and builds the battle anew, so several can follow one another in one test.
    // The digest describes the shared battle state and has to be taken before the next run
    // replaces it.
    test_support::SetUpSkirmish(seed);
    *blows = 0;
    for (u32 f = 0; f < frames; ++f)
        *blows += test_support::SkirmishFrame();
    return test_support::SkirmishDigest();
}

TEST_F(SkirmishTest, TheSameSeedPlaysTheSameBattle) {
    u32 blowsA = 0, blowsB = 0, blowsC = 0;
    u64 a = Play(7, 600, &blowsA);
    // The second run starts on what the first left behind, so anything the setup fails to reset
    // shows up as a difference. The third, with another seed, proves that the digest does react to
    // the course of the battle.
    u64 b = Play(7, 600, &blowsB);
    u64 c = Play(8, 600, &blowsC);
    EXPECT_EQ(a, b);
    EXPECT_EQ(blowsA, blowsB);
    EXPECT_NE(a, c);
    EXPECT_GT(blowsA, 100u) << "the two sides came to blows";
}

TEST_F(SkirmishTest, EverybodyStaysInTheArenaAndApart) {
    for (u32 seed : {99u, 1u, 2024u}) {
        SCOPED_TRACE(seed);
        test_support::SetUpSkirmish(seed);
        for (u32 f = 0; f < 1500; ++f) {
            test_support::SkirmishFrame();
            for (u8 s = 0; s < COMBATANT_SLOTS; ++s) {
                const Actor* a = CombatantOfSlot(s);
                // The limits apply to the edges of the box, not its centre, so half the width or
                // depth is taken off on each side.
                ASSERT_GE(a->x, ARENA_MIN + a->halfWidth) << "frame " << f << " slot " << int(s);
                ASSERT_LE(a->x, ARENA_MAX - a->halfWidth) << "frame " << f << " slot " << int(s);
                ASSERT_GE(a->z, ARENA_MIN + a->halfDepth) << "frame " << f << " slot " << int(s);
                ASSERT_LE(a->z, ARENA_MAX - a->halfDepth) << "frame " << f << " slot " << int(s);
                ASSERT_GE(a->y, 0) << "frame " << f << " slot " << int(s);
                // Comparing only with lower slots checks each pair once and never a fighter with
                // itself.
                for (u8 o = 0; o < s; ++o)
                    ASSERT_FALSE(ActorsOverlap(a, CombatantOfSlot(o)))
                        << "frame " << f << " slots " << int(o) << ", " << int(s);
            }
        }
    }
}

} // namespace
} // namespace battle_test
