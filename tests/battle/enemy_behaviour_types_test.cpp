// The twenty behaviour types, one table of situations each: members placed
// around enemy 0 at (500, 500), random draws scripted, and the action that
// starts (or the step, guard or stand that takes its place).
#include <cmath>
#include <functional>
#include <string>

#include "battle/enemy_behaviour.h"
#include "battle/enemy_behaviour_types.h"
#include "control_fixture.h"

namespace battle_test {
namespace {

struct MemberAt {
    f32 x, z;
    u32 hp = 1000;
};

// The enemy's abilities have ids 40 + k, except where a case gives its own.
struct TypeCase {
    // Rows fill these fields by position, so a new field belongs at the end, with a default; one
    // put in the middle would shift the values after it.
    std::string name;
    u8 type;
    // Members past the end of this list still exist in the test, at 0 HP, so a case also shows
    // that the behaviour passes over the fallen.
    std::vector<MemberAt> members;
    // Each draw gives the modulus, then the value or the lowest and highest value wanted: {10, 7}
    // is 7 out of 10, {100, 88, 99} one of the last twelve of 100. They stand in the order in
    // which the behaviour asks for them.
    std::vector<Draw> draws;
    u8 abilities = 0;
    // 0xFF: nothing starts; 0x80 the basic attack; else the ability slot.
    u8 action = 0xFF;
    // After set-up, before the call: ailments, AP, flags and the like.
    std::function<void(EnemyActor*)> prepare = nullptr;
    // Checked afterwards, for cases that walk, guard or stand.
    std::function<void(const EnemyActor*)> check = nullptr;
    u8 target = 0xFE; // 0xFE: not checked
};

// No wander: rand () & 7 not 0.
const Draw STAY{8, 1, 7};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of TypeCase. Without it a failed case would be shown as the raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << "type " << int(c.type) << ": " << c.name;
}

// Measures the step of the one frame that the test runs, from the start at (500, 500). The rows
// expect 10 along one axis but 7 on each for a diagonal; 10 over the root of 2, about 7.07, would
// fail, as the comparison allows only rounding error.
auto MovedBy(f32 dx, f32 dz) {
    return [dx, dz](const EnemyActor* e) {
        EXPECT_FLOAT_EQ(e->x, 500 + dx);
        EXPECT_FLOAT_EQ(e->z, 500 + dz);
    };
}

auto Shows(u8 motion) {
    return [motion](const EnemyActor* e) {
        EXPECT_EQ(e->motion, motion);
        EXPECT_EQ(e->x, 500);
        EXPECT_EQ(e->z, 500);
    };
}

// Makes a member count as attacking the enemy. The default flags are an action started but not
// detached, which the type 5 cases treat as a blow still held; ACTION_DETACHED gives one already
// running.
auto Acting(u8 member, u8 flags = ACTION_STARTED) {
    return [member, flags](EnemyActor* e) {
        PartyMember* m = &partyBlock.members[member];
        m->actionFlags = flags;
        m->target = e->slot;
    };
}

// A behaviour that draws more often or in another order can fail a row although its choice rule is
// unchanged. With nobody acting, types 2 and 6 weigh a member by 10000 - HP. In type 6, HP of 100
// and 9999 give 9900 and 1, so 0 to 9899 out of 9901 picks member 0.
const TypeCase TYPE_CASES[] = {
    // 1: ability 0 or basic attack up close, ability 1 from afar, else walks in.
    {"a member at 200 is walked to", 1, {{700, 500}}, {STAY}, 2, 0xFF, nullptr, MovedBy(10, 0), 0},
    {"with one ability a member at 400 is walked to",
     1,
     {{900, 500}},
     {STAY},
     1,
     0xFF,
     nullptr,
     MovedBy(10, 0)},
    {"ability 1 from afar", 1, {{900, 500}}, {STAY}, 2, 1},
    {"ability 0 up close on heads", 1, {{530, 500}}, {STAY, {2, 1}}, 2, 0, nullptr, nullptr, 0},
    {"basic attack up close on tails", 1, {{530, 500}}, {STAY, {2, 0}}, 2, 0x80},
    {"a new wander vector is walked at once",
     1,
     {{530, 500}},
     {{8, 0}, {16, 5}, {21, 20}, {21, 10}},
     2,
     0xFF,
     nullptr,
     [](const EnemyActor* e) {
         // The draw of 5 out of 16 leaves a timer of 20 after this frame. The two draws out of 21
         // are the vector, 20 standing for +10 in x and 10 for 0 in z, hence the step to 510.
         EXPECT_EQ(e->aiWork.wanderTimer, 20);
         EXPECT_FLOAT_EQ(e->x, 510);
     }},
    // 2: the wounded draw: 9000 HP weighs 1000, 100 HP 9900.
    {"the draw's first 1000 go to the member at 9000 HP",
     2,
     {{600, 500, 9000}, {400, 500, 100}},
     {STAY, {10900, 0, 999}, {2, 1}},
     2,
     1,
     nullptr,
     nullptr,
     0},
    {"the rest to the one at 100 HP",
     2,
     {{600, 500, 9000}, {400, 500, 100}},
     {STAY, {10900, 1000, 10899}},
     0,
     0x80,
     nullptr,
     nullptr,
     1},
    {"while its own action runs detached it only keeps away",
     2,
     {{600, 500}},
     {STAY},
     2,
     0xFF,
     [](EnemyActor* e) { e->actionFlags = ACTION_STARTED | ACTION_DETACHED; },
     Shows(MOTION_STAND)},
    {"an acting member gets the ability only on heads",
     2,
     {{600, 500}},
     {STAY, {1000, 0}, {2, 0}},
     2,
     0x80,
     Acting(0)},
    {"nothing starts: it turns and stands",
     2,
     {{400, 500}},
     {STAY, {9000, 0}},
     0,
     0xFF,
     [](EnemyActor*) { refused = {0x80}; },
     [](const EnemyActor* e) {
         // The basic attack is refused and there are no abilities, so nothing can start. The
         // member is at x 400, to the left, and only the sign of the facing is tested.
         EXPECT_EQ(e->motion, MOTION_STAND);
         EXPECT_LT(e->facingX, 0);
     }},
    // 3: mostly ability 0.
    {"a member not acting, heads: basic attack", 3, {{600, 500}}, {STAY, {9000, 0}, {2, 1}}, 2, 0x80},
    {"a member not acting, tails: ability 0 on 8 in 10",
     3,
     {{600, 500}},
     {STAY, {9000, 0}, {2, 0}, {10, 7}},
     2,
     0},
    {"an acting member, 2 in 10: ability 1", 3, {{600, 500}}, {STAY, {9000, 0}, {10, 8, 9}}, 2, 1, Acting(0)},
    {"one ability: always ability 0", 3, {{600, 500}}, {STAY, {9000, 0}, {2, 0}, {10, 9}}, 1, 0},
    // 4: distance bands, guard and the combo.
    {"low AP: far in x, a stick of 7 in z against the member's side",
     4,
     {{1000, 600}},
     {STAY},
     4,
     0xFF,
     nullptr,
     MovedBy(7, -7)},
    {"low AP never follows the combo: it strikes beside the member",
     4,
     {{520, 500}},
     {STAY},
     4,
     0x80,
     [](EnemyActor* e) {
         // Combo step, target and airborne member are the same as in the next row, which has 50 AP
         // and follows the combo. So the 21 AP alone keep the enemy to its basic attack here.
         e->ap = 21;
         e->aiWork.comboStep = 1;
         e->target = 0;
         partyBlock.members[0].y = 10;
     },
     [](const EnemyActor* e) { EXPECT_EQ(e->aiWork.comboStep, 0); }},
    {"combo step 1 on an airborne target: slot 1",
     4,
     {{520, 500}},
     {STAY},
     4,
     1,
     [](EnemyActor* e) {
         e->ap = 50;
         e->aiWork.comboStep = 1;
         e->target = 0;
         partyBlock.members[0].y = 10;
     }},
    {"combo step 2 on a held target: slot 3",
     4,
     {{520, 500}},
     {STAY},
     4,
     3,
     [](EnemyActor* e) {
         e->ap = 50;
         e->aiWork.comboStep = 2;
         e->target = 0;
         partyBlock.members[0].ailments = AILMENT_STUN;
     }},
    {"touching a free member: slot 0 or 3 by a coin",
     4,
     {{515, 500}},
     {STAY, {2, 1}},
     4,
     0,
     [](EnemyActor* e) { e->ap = 50; },
     [](const EnemyActor* e) { EXPECT_EQ(e->aiWork.comboStep, 1) << "ability 53 begins the combo"; }},
    {"touching an engaged member: slot 0",
     4,
     {{515, 500}},
     {STAY},
     4,
     0,
     [](EnemyActor* e) {
         e->ap = 50;
         Acting(0)(e);
     }},
    {"between 150 and 400 in its lane: slot 2",
     4,
     {{800, 505}},
     {STAY},
     4,
     2,
     [](EnemyActor* e) { e->ap = 50; }},
    {"near but not touching and nothing fits: it flanks",
     4,
     {{580, 520}},
     {STAY},
     4,
     0xFF,
     [](EnemyActor* e) { e->ap = 50; },
     MovedBy(7, 7)},
    // 5: ability 0 when two crowd it.
    {"two members within 40: ability 0",
     5,
     {{530, 500}, {470, 510}},
     {STAY},
     1,
     0,
     [](EnemyActor* e) { e->ap = 5; }},
    {"a lone attacker holding its blow: guard on heads",
     5,
     {{530, 500}},
     {STAY, {2, 1}},
     1,
     0xFF,
     Acting(0),
     Shows(MOTION_GUARD)},
    {"a lone attacker whose blow runs detached: basic attack",
     5,
     {{530, 500}},
     {STAY},
     1,
     0x80,
     Acting(0, ACTION_STARTED | ACTION_DETACHED)},
    {"far and off in x: straight along x", 5, {{700, 600}}, {STAY}, 1, 0xFF, nullptr, MovedBy(10, 0)},
    // 6: ability 0 against its attackers.
    {"the nearest attacker gets ability 0",
     6,
     {{700, 500}, {600, 500}},
     {STAY},
     1,
     0,
     [](EnemyActor* e) {
         // Both members attack, from 200 and from 100 away. The nearer one has the higher index,
         // so simply taking the first attacker in the list would fail.
         Acting(0)(e);
         Acting(1)(e);
     },
     nullptr,
     1},
    {"a member paralysed while its detached attack runs is still an attacker",
     6,
     {{700, 500}, {600, 500}},
     {STAY},
     1,
     0,
     [](EnemyActor* e) {
         Acting(1, ACTION_STARTED | ACTION_DETACHED)(e);
         // Paralysis is added to an action that is already detached. The row holds that an
         // attacker is known by its running action and its target, not by whether it could start a
         // new one.
         partyBlock.members[1].ailments = AILMENT_PARALYSIS;
     },
     nullptr,
     1},
    {"otherwise a wounded member gets the basic attack",
     6,
     {{700, 500, 100}, {600, 500, 9999}},
     {STAY, {9901, 0, 9899}},
     1,
     0x80,
     nullptr,
     nullptr,
     0},
    // 7: the lane sniper; its wander step runs twice.
    {"never ability 0 while anyone is within 200", 7, {{650, 500}}, {STAY, STAY}, 2, 1},
    {"ability 0 at the nearest member when it is beyond 200",
     7,
     {{1000, 800}, {750, 500}},
     {STAY, STAY},
     2,
     0,
     nullptr,
     nullptr,
     1},
    {"it steps into the nearest member's lane",
     7,
     {{600, 700}},
     {STAY, STAY},
     2,
     0xFF,
     nullptr,
     MovedBy(0, 10)},
    {"a second wander step when the first did not move it",
     7,
     {{600, 700}},
     {STAY, {8, 0}, {16, 0}, {21, 20}, {21, 10}},
     2,
     0xFF,
     nullptr,
     MovedBy(10, 0)},
    // 8: hunts the weakest.
    {"nobody within 50: walks to the weakest",
     8,
     {{500, 700}, {700, 500, 10}},
     {STAY},
     1,
     0xFF,
     nullptr,
     MovedBy(10, 0)},
    {"one close member alone within 150: ability 0", 8, {{530, 500}}, {STAY}, 1, 0, nullptr, nullptr, 0},
    // 9: the lane gunner.
    {"basic attack from afar once a member is within 50 of its lane",
     9,
     {{900, 540}},
     {STAY},
     1,
     0x80,
     nullptr,
     nullptr,
     0},
    {"otherwise it steps toward the lane", 9, {{900, 300}}, {STAY}, 1, 0xFF, nullptr, MovedBy(0, -10)},
    {"one member within 50: ability 0 on it", 9, {{530, 500}, {900, 300}}, {STAY}, 1, 0, nullptr, nullptr, 0},
    // 10 to 12, the boss trio, stand still with two close steps.
    {"two close steps: nothing", 10, {{540, 500}, {530, 500}}, {STAY}, 1, 0xFF, nullptr, Shows(MOTION_STAND)},
    {"ability 0 on 12 in 100", 10, {{600, 500}}, {STAY, {100, 88, 99}}, 1, 0},
    {"basic attack otherwise", 10, {{600, 500}}, {STAY, {100, 0, 87}}, 1, 0x80},
    {"two close steps: nothing", 11, {{540, 500}, {530, 500}}, {STAY}, 1, 0xFF, nullptr, Shows(MOTION_STAND)},
    {"nobody close: ability 0 on a member drawn",
     11,
     {{600, 500}, {700, 500}},
     {STAY, {2, 1}},
     1,
     0,
     nullptr,
     nullptr,
     1},
    {"one close step, tails: basic attack", 11, {{530, 500}}, {STAY, {2, 0}}, 1, 0x80},
    {"two close steps: nothing", 12, {{540, 500}, {530, 500}}, {STAY}, 2, 0xFF, nullptr, Shows(MOTION_STAND)},
    {"in its lane the ability 0 chance never comes up", 12, {{700, 520}}, {STAY, {1, 0}}, 2, 1},
    {"one close step: ability 0 on 7 in 8", 12, {{530, 500}}, {STAY, {8, 1, 7}}, 2, 0},
    {"one close step: ability 1 on 3 in 4 after that", 12, {{530, 500}}, {STAY, {8, 0}, {4, 1, 3}}, 2, 1},
    // 13: range bands.
    {"alone and in its lane: ability 0 on 7 in 8",
     13,
     {{900, 520}},
     {STAY, {8, 1, 7}},
     3,
     0,
     nullptr,
     nullptr,
     0},
    {"within 200 of its lane: ability 2 on 3 in 4", 13, {{900, 650}}, {STAY, {4, 1, 3}}, 3, 2},
    {"someone within 300: ability 1", 13, {{700, 500}}, {STAY}, 3, 1},
    {"one within 150: ability 1 on 3 in 4", 13, {{600, 500}}, {STAY, {4, 1, 3}}, 3, 1},
    // 14: lane caster.
    {"steps away from the lane member while not lined up",
     14,
     {{900, 600}},
     {STAY},
     3,
     0xFF,
     nullptr,
     MovedBy(0, -10)},
    {"lined up: ability 1 on 3 in 4 with two abilities",
     14,
     {{900, 530}},
     {STAY, {4, 1, 3}},
     3,
     1,
     nullptr,
     nullptr,
     0},
    {"lined up with one ability: ability 0", 14, {{900, 530}}, {STAY, {4, 1, 3}}, 1, 0},
    {"crowded: ability 2", 14, {{540, 500}, {530, 500}}, {STAY}, 3, 2},
    // 15: lane striker.
    {"a lined-up member near in x gets ability 0", 15, {{600, 520}}, {STAY}, 2, 0, nullptr, nullptr, 0},
    {"a far lane member: ability 1 on 3 in 4", 15, {{900, 520}}, {STAY, {8, 0}, {4, 1, 3}}, 2, 1},
    {"nothing fires: it steps away from the lane",
     15,
     {{900, 600}},
     {STAY},
     2,
     0xFF,
     nullptr,
     MovedBy(0, -10)},
    // 16: three abilities by range.
    {"far: ability 0 on 80 in 100 at the nearest member",
     16,
     {{900, 500}, {1000, 700}},
     {STAY, {100, 0, 79}},
     3,
     0,
     nullptr,
     nullptr,
     0},
    {"far, then ability 2 on 2 in 3", 16, {{900, 500}}, {STAY, {100, 80, 99}, {3, 1, 2}}, 3, 2},
    {"near: ability 1 on 1 in 3", 16, {{600, 500}}, {STAY, {3, 0}}, 3, 1},
    // 17 to 20: weighted draws.
    {"nobody within 100: 0, 15, 25, 7", 17, {{700, 500}}, {{47, 20}}, 3, 1, nullptr, nullptr, 0},
    {"one within 100: 25, 20, 17, 3", 17, {{550, 500}}, {{65, 0, 24}}, 3, 0x80},
    {"one within 70: 45, level + 5, 300 - level, 27", 18, {{550, 500}}, {{377, 45, 49}}, 3, 0},
    {"nobody within 70: ability 2 on the lane member",
     18,
     {{500, 900}, {900, 520}},
     {{1, 0}},
     3,
     2,
     nullptr,
     nullptr,
     1},
    {"nobody within 70 without ability 2: it walks to the lane member",
     18,
     {{900, 500}},
     {},
     2,
     0xFF,
     nullptr,
     MovedBy(10, 0)},
    {"nobody within 70: 500, 0, 35, 35", 19, {{900, 500}}, {{570, 500, 534}}, 3, 1},
    {"one within 70: 110, 260, 230, 57, 0, 360", 19, {{550, 500}}, {{1017, 657, 1016}}, 5, 4},
    {"a guard of 20 to 51 frames starts on 1 in 8",
     20,
     {{550, 500}},
     {{16, 0, 1}, {32, 5}},
     3,
     0xFF,
     nullptr,
     [](const EnemyActor* e) {
         // The first draw, 0 or 1 out of 16, starts the guard. Its length is 20 plus the draw of
         // 5, and this frame already uses one of the 25, which leaves 24.
         EXPECT_EQ(e->motion, MOTION_GUARD);
         EXPECT_EQ(e->aiWork.wanderTimer, 24);
     }},
    {"a running guard goes on without a draw",
     20,
     {{550, 500}},
     {},
     3,
     0xFF,
     [](EnemyActor* e) { e->aiWork.wanderTimer = 1; },
     [](const EnemyActor* e) {
         EXPECT_EQ(e->motion, MOTION_GUARD);
         EXPECT_EQ(e->aiWork.wanderTimer, 0);
     }},
    {"no guard, one within 100: 67, 23, 0, 7, 0", 20, {{550, 500}}, {{16, 2, 15}, {97, 67, 89}}, 3, 0},
};

class BehaviourTypeTest : public ControlTest, public ::testing::WithParamInterface<TypeCase> {
  protected:
    void TearDown() override {
        // The enemy lives in the global battleState, so its copied ability array would outlast the
        // test. It is let go before the base class takes down the rest.
        battleState.enemies[0].abilities = {};
        ControlTest::TearDown();
    }
    // Set out for type 4: the combo ids in slots 0 to 2 and a plain ability in slot 3. GoogleTest
    // builds a new fixture for each case, so the test may overwrite the ids without touching the
    // next case.
    AbilityEntry abilities[8] = {{53, 0}, {54, 0}, {55, 0}, {42, 0}, {44, 0}, {45, 0}, {46, 0}, {47, 0}};
};

// The order matters: actors and abilities first, then the case's own changes, and the random draws
// last, directly before the call, so that no set-up step can use them up.
TEST_P(BehaviourTypeTest, PicksItsAction) {
    const TypeCase& c = GetParam();
    // Members not in the case stand at x 300 with 0 HP. Member 2, for one, is then at (300, 500),
    // in line with the enemy and 200 away, so a behaviour that counted the fallen could choose
    // otherwise.
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember* m = Member(i, 300, 260 + 120.0f * i);
        m->hp = 0;
        if (i < c.members.size()) {
            m->x = c.members[i].x;
            m->z = c.members[i].z;
            m->hp = c.members[i].hp;
            m->maxHp = 9999;
        }
    }
    EnemyActor* e = Enemy(0, 500, 500);
    e->behaviourType = c.type;
    // Type 4 knows the combo abilities 53 to 55; the others plain ones.
    if (c.type != 4)
        for (u8 k = 0; k < 8; ++k)
            abilities[k].id = static_cast<u8>(40 + k);
    // The copy has to come after the ids are settled. It takes all eight entries, and the count
    // set next limits what may be used: type 18 with a count of 2 must walk although a third entry
    // is there.
    e->abilities = OwnedArray<AbilityEntry>::CopyOf(abilities, 8);
    e->abilityCount = c.abilities;
    if (c.prepare) c.prepare(e);
    if (c.draws.empty())
        platform::SeedRandom(1);
    else
        ScriptDraws(c.draws);
    // The type's function is called directly, not through RunEnemyBehaviour, which drops the
    // target of an enemy that starts nothing. That is why cases that only walk can still check the
    // target.
    bool result = BehaviourOfType(c.type)(e);
    std::vector<Started> s = Take();
    if (c.action == 0xFF) {
        EXPECT_FALSE(result);
        EXPECT_TRUE(s.empty()) << "started " << int(s.empty() ? 0 : s[0].action);
    } else {
        EXPECT_TRUE(result);
        ASSERT_EQ(s.size(), 1u);
        u8 want = c.action == 0x80 ? u8{0x80} : abilities[c.action].id;
        EXPECT_EQ(s[0].action, want);
        // The slot is compared only for abilities: a basic attack leaves the number of the last
        // ability in place, so it says nothing there.
        if (c.action != 0x80) {
            EXPECT_EQ(s[0].abilitySlot, c.action);
        }
    }
    if (c.target != 0xFE) {
        EXPECT_EQ(e->target, c.target);
    }
    if (c.check) c.check(e);
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// the case texts can't serve. The index sets apart the rows of one type, the first being Type1_0,
// and shifts when a row is put in before it.
std::string CaseName(const ::testing::TestParamInfo<TypeCase>& info) {
    std::string n = "Type" + std::to_string(info.param.type) + "_" + std::to_string(info.index);
    return n;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, BehaviourTypeTest, ::testing::ValuesIn(TYPE_CASES), CaseName);

} // namespace
} // namespace battle_test
