// The encounter counter over walked distance, the zone and the override,
// and what a battle takes from the player's cell.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "field_fixture.h"
#include "platform/crt.h"

namespace {

using field_test::CellOf;
using field_test::FlatMapDesc;
using field_test::LayerFixture;

// 4 x 4 cells: the left two columns are grass (zone 0, background 2,
// levels 3..5), the rest forbids encounters. Cell (1, 3) names a zone the
// map lacks.
datakit::MapDesc GrassMap(u8 minSteps, u8 maxSteps, u8 chance) {
    datakit::MapDesc d = FlatMapDesc(4, 4);
    d.encounterGroups = {"p_000", "p_001", "p_002"};
    d.groundVariants = {"bg_00", "bg_01"};
    // The zone numbers its groups from 1, so 2 and 3 mean p_001 and p_002. A cell's background
    // counts the same way, with 0 for none.
    d.zones = {datakit::ZoneDesc{{2, 3}, minSteps, maxSteps, chance}};
    for (u32 x = 0; x < 2; ++x)
        for (u32 z = 0; z < 4; ++z) {
            datakit::CellDesc& c = CellOf(d, x, z);
            c.noEncounter = 0;
            c.zone = 0;
            c.background = 2;
            c.minLevel = 3;
            c.maxLevel = 5;
        }
    // Only zone 0 exists, so 4 points past the end of the list.
    CellOf(d, 1, 3).zone = 4;
    return d;
}

class Encounters : public ::testing::Test {
  protected:
    // The defaults give a threshold of exactly 100 and a certain battle, so tests based directly
    // on this fixture know when the check must come.
    explicit Encounters(u8 minSteps = 100, u8 maxSteps = 100, u8 chance = 100)
        : f(GrassMap(minSteps, maxSteps, chance)) {
        f.SetPlainSheet(0, 16);
        f.Place(0, 0, 16, 0, 16);
        // The generator is global, and without a seed the results would depend on the tests that
        // ran before.
        platform::SeedRandom(1234);
    }
    // Reports a movement without making it, so the object stays in its cell while the counter
    // grows.
    bool Step(f32 speed) {
        const f32 v[3] = {0, 0, speed};
        return f.layer.StepEncounterCounter(v, &counter, 0);
    }
    LayerFixture f;
    u16 counter = 0;
};

// Movement up to 0.1 adds nothing. Above that the speed is truncated, but at least 1 is added, so
// 0.11 gives 1 and 4.7 gives 4. Starting from 10 keeps the counter far below the threshold.
TEST_F(Encounters, GrowthFollowsTheSpeed) {
    const struct {
        f32 speed;
        u16 growth;
    } cases[] = {{0.1f, 0}, {0.11f, 1}, {1.0f, 1}, {4.7f, 4}, {8.0f, 8}};
    for (const auto& c : cases) {
        counter = 10;
        EXPECT_FALSE(Step(c.speed));
        EXPECT_EQ(counter, 10 + c.growth) << c.speed;
    }
    counter = 10;
    Step(70000.0f);
    EXPECT_EQ(counter, 0xFFFF) << "the counter saturates";
}

// The check looks at the counter as it was before the step. 100 is not past 100, the next step
// only raises it to 104, and the one after that finds 104, rolls and resets to 0.
TEST_F(Encounters, AFixedThresholdIsPassedThenChecked) {
    for (u16 expected = 4; expected <= 104; expected += 4) {
        EXPECT_FALSE(Step(4));
        EXPECT_EQ(counter, expected);
    }
    EXPECT_TRUE(Step(4)) << "past 100, the check rolls the chance of 100";
    EXPECT_EQ(counter, 0);
}

TEST_F(Encounters, NothingOnProtectedCellsOrWithoutAZone) {
    f.layer.SetPosition(80, 0, 16, 0);
    f.layer.SetEncounterOverride(0, 0, 100);
    counter = 500;
    EXPECT_FALSE(Step(4)) << "a protected cell wins over the override";
    EXPECT_EQ(counter, 500);
    f.layer.ClearEncounterOverride();
    // x = 48 and z = 112 fall in column 1 and row 3.
    f.layer.SetPosition(48, 0, 112, 0); // the cell naming a missing zone
    EXPECT_FALSE(Step(4));
    EXPECT_EQ(counter, 500);
    f.layer.SetEncounterOverride(0, 0, 100);
    EXPECT_TRUE(Step(4)) << "the override does not need the cell's zone";
}

TEST_F(Encounters, ChanceZeroNeverStartsABattle) {
    // With a threshold of 1 a check follows every step that grows the counter, so the 200 steps
    // make about 100 rolls.
    f.layer.SetEncounterOverride(1, 1, 0);
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(Step(4));
}

// A long walk over the grass with a seeded generator: every check comes
// once the counter has passed the minimum and before it passes the maximum
// by more than a step, and about half of them start a battle.
class EncounterWalk : public Encounters {
  protected:
    EncounterWalk() : Encounters(60, 120, 50) {}
    std::vector<int> Walk(u32 seed) {
        platform::SeedRandom(seed);
        f.layer.SetPosition(16, 0, 16, 0);
        counter = 0;
        std::vector<int> battles;
        checks = 0;
        for (int frame = 0; frame < 6000; ++frame) {
            // Twelve frames forward and twelve back cover 48 units, from z = 16 to 64, so the walk
            // never leaves the grass.
            const f32 step[3] = {0, 0, (frame / 12) % 2 ? -4.0f : 4.0f};
            f32 made[3];
            // The counter is fed the movement MoveObject reports as made, not the one asked for.
            f.layer.MoveObject(made, step, 1, 0);
            u16 before = counter;
            bool battle = f.layer.StepEncounterCounter(made, &counter, 0);
            // A check resets the counter whether or not a battle follows, so a drop to 0 is how
            // checks are counted.
            if (counter == 0 && before != 0) {
                ++checks;
                EXPECT_GT(before, 60);
                // The highest threshold is 120, and the step that passes it can add 4 more.
                EXPECT_LE(before, 124);
            }
            if (battle) battles.push_back(frame);
        }
        return battles;
    }
    int checks = 0;
};

TEST_F(EncounterWalk, ChecksComeWithinTheZoneRange) {
    std::vector<int> battles = Walk(99);
    // The walk covers 6000 * 4 = 24000 units. At most 124 per check gives at least 193 checks, and
    // at least 60 gives at most 400, with 5 to spare on either side.
    EXPECT_GT(checks, 6000 * 4 / 124 - 5);
    EXPECT_LT(checks, 6000 * 4 / 60 + 5);
    EXPECT_GT(battles.size(), checks * 3u / 10);
    EXPECT_LT(battles.size(), checks * 7u / 10);
    EXPECT_EQ(Walk(99), battles) << "the same seed gives the same walk";
}

TEST_F(Encounters, InfoComesFromTheZoneAndTheCell) {
    char group[ENCOUNTER_NAME_SIZE] = "x", background[ENCOUNTER_NAME_SIZE] = "x";
    u8 minLevel = 0, maxLevel = 0;
    std::set<std::string> groups;
    // The group is picked at random on each call, so it takes many calls to see every possible
    // one.
    for (int i = 0; i < 40; ++i) {
        f.layer.GetEncounterInfo(group, background, &minLevel, &maxLevel, 0);
        groups.insert(group);
    }
    EXPECT_EQ(groups, (std::set<std::string>{"p_001", "p_002"})) << "the zone's groups 2 and 3";
    EXPECT_STREQ(background, "bg_01");
    EXPECT_EQ(minLevel, 3);
    EXPECT_EQ(maxLevel, 5);

    f.layer.SetEncounterOverride(1, 2, 3);
    groups.clear();
    for (int i = 0; i < 60; ++i) {
        f.layer.GetEncounterInfo(group, background, &minLevel, &maxLevel, 0);
        groups.insert(group);
    }
    EXPECT_EQ(groups.size(), 3u) << "any of the map's groups while overridden";
    EXPECT_STREQ(background, "bg_01") << "the cell's background still applies";
    EXPECT_EQ(maxLevel, 5);

    // The object stands in cell (0, 0), so changing this cell of the loaded map takes effect on
    // the next call. The results not wanted are passed as null.
    f.map.cells[0][0].background = 0;
    f.layer.GetEncounterInfo(nullptr, background, nullptr, nullptr, 0);
    EXPECT_STREQ(background, "") << "no background is an empty name";
}

} // namespace
