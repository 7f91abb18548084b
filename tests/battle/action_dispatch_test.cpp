// Starting actions: the busy test, ammunition and AP, the two id lists and
// the routine chosen, with stand-in routines in the dispatch table.
#include <vector>

#include "battle/action_dispatch.h"
#include "battle_fixture.h"

namespace battle_test {
namespace {

std::vector<int> calls;

// The template makes one function per N, so the recorded number tells which table entry was taken.
// It leaves ACTION_STARTED set, which makes the actor busy for the next PerformAction until the
// flag is cleared.
template <int N> u8 Starts(Actor* actor) {
    calls.push_back(N);
    actor->actionFlags |= ACTION_STARTED;
    return 1;
}
// Leaves actionFlags alone and records -1, so a routine that was called and refused differs from
// one that was never called.
u8 Refuses(Actor*) {
    calls.push_back(-1);
    return 0;
}

// Ability 2 is a weapon technique costing 12, ability 3 costs 20; ability 5
// is on the technique list but its row says it is not one, and ability 0's
// row claims the technique flag it does not have.
AbilityCost TestCosts(u8 id) {
    switch (id) {
    case 2:
        return {12, ABILITY_WEAPON_TECHNIQUE};
    case 3:
        return {20, 0};
    case 5:
        return {0, 0};
    case 0:
        return {0, ABILITY_WEAPON_TECHNIQUE};
    // Any other id is free, and its row agrees with the technique list.
    default:
        return {0, id < ABILITY_COUNT && IsWeaponTechniqueId(id) ? ABILITY_WEAPON_TECHNIQUE : u8{0}};
    }
}

class DispatchTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        calls.clear();
        actionDispatch.basicAttacks[0] = actionDispatch.basicAttacks[1] = Starts<100>;
        actionDispatch.basicAttacks[2] = Starts<102>;
        actionDispatch.basicAttacks[14] = Starts<114>;
        // Fill first, then replace: run after the lines for 2, 3 and 4, this loop would wipe them
        // out. A wrong pick of the filler still shows, since it records a 0 where a case without a
        // routine expects an empty list.
        for (u8 id = 0; id < ABILITY_COUNT; ++id)
            actionDispatch.abilities[id] = Starts<0>;
        actionDispatch.abilities[2] = Starts<2>;
        actionDispatch.abilities[3] = Starts<3>;
        actionDispatch.abilities[4] = Refuses;
        actionDispatch.abilityCost = TestCosts;
        actor = Member(0, 500, 500);
        actor->motion = MOTION_WALK;
        actor->ap = 20;
        actor->gb = 1;
    }
    Actor* actor = nullptr;
};

// Actions with 0x80 set go by attackKind, the others are ability ids: 0xFF with kind 2 runs 102,
// while action 3 needs its full 20 AP, so 19 fails.
TEST_F(DispatchTest, StartsTheRoutineThatFits) {
    struct Case {
        const char* name;
        u8 action, attackKind, ammoKind;
        u16 ap;
        u8 started;
        int routine; // 0: none called
    } cases[] = {
        {"bare hands", 0x80, 0, 0, 0, 1, 100},
        {"sword shares the routine", 0x81, 1, 0, 0, 1, 100},
        {"low bits ignored", 0xFF, 2, 0, 0, 1, 102},
        {"enemy kind 14", 0x80, 14, 0, 0, 1, 114},
        {"kind 15 starts nothing", 0x80, 15, 0, 0, 0, 0},
        {"kind without a routine yet", 0x80, 3, 0, 0, 0, 0},
        {"empty magazine", 0x80, 2, 0x80, 0, 0, 0},
        {"GB there", 0x80, 2, 0x40, 0, 1, 102},
        {"AP exactly the cost", 3, 0, 0, 20, 1, 3},
        {"one AP short", 3, 0, 0, 19, 0, 0},
        {"technique with ammunition", 2, 1, 0x40, 12, 1, 2},
        {"technique without ammunition", 2, 1, 0x80, 12, 0, 0},
        {"technique flag off the list", 0, 0, 0, 20, 0, 0},
        {"list id whose row says no technique", 5, 1, 0, 20, 0, 0},
        {"id past the table", 81, 0, 0, 20, 0, 0},
        {"a refusing routine", 4, 1, 0, 20, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The case before may have started a routine; with its flag still set this call would be
        // refused as busy, whatever the case holds.
        actor->actionFlags = 0;
        actor->motion = MOTION_WALK;
        actor->attackKind = c.attackKind;
        actor->ammoKind = c.ammoKind;
        actor->ap = c.ap;
        EXPECT_EQ(PerformAction(actor, c.action), c.started);
        EXPECT_EQ(calls, c.routine ? std::vector<int>{c.routine} : std::vector<int>{});
        // A start leaves the motion to the routine; a refusal makes the actor stand.
        EXPECT_EQ(actor->motion, c.started ? MOTION_WALK : MOTION_STAND);
    }
}

// Unlike the refusals in the table above, this one does not make the actor stand: its walk goes
// on.
TEST_F(DispatchTest, ABusyActorIsLeftAlone) {
    actor->actionFlags = ACTION_STARTED;
    EXPECT_EQ(PerformAction(actor, 0x80), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(actor->motion, MOTION_WALK);
}

TEST_F(DispatchTest, WithoutTheAbilityTableNothingIsAWeaponTechnique) {
    // Without a cost function ability 3 starts at 0 AP, although TestCosts would ask 20.
    actionDispatch.abilityCost = nullptr;
    actor->ap = 0;
    EXPECT_EQ(PerformAction(actor, 3), 1);
    EXPECT_EQ(PerformAction(actor, 2), 0);
}

// Taken in three stages: no routine stored yet, a routine without ACTION_STARTED, then both. Only
// the last one calls it.
TEST_F(DispatchTest, RunActionRoutineCallsTheStoredRoutineWhileItsActionRuns) {
    RunActionRoutine(actor);
    EXPECT_TRUE(calls.empty());
    actor->actionRoutine = Refuses;
    RunActionRoutine(actor);
    EXPECT_TRUE(calls.empty()) << "an ended action is not called again";
    actor->actionFlags = ACTION_STARTED;
    RunActionRoutine(actor);
    EXPECT_EQ(calls, std::vector<int>{-1});
}

TEST(AbilityLists, SplitTheTableIn24TechniquesAnd57Others) {
    int techniques = 0, others = 0;
    for (u8 id = 0; id < ABILITY_COUNT; ++id) {
        // Exactly one list must hold each id, so 24 and 57 add up to the 81 ids of the table; 81
        // itself is the first id past it.
        EXPECT_NE(IsWeaponTechniqueId(id), IsOtherAbilityId(id)) << int(id);
        techniques += IsWeaponTechniqueId(id);
        others += IsOtherAbilityId(id);
    }
    EXPECT_EQ(techniques, 24);
    EXPECT_EQ(others, 57);
    for (u8 id : {u8{81}, u8{127}, u8{255}}) {
        EXPECT_FALSE(IsWeaponTechniqueId(id));
        EXPECT_FALSE(IsOtherAbilityId(id));
    }
}

} // namespace
} // namespace battle_test
