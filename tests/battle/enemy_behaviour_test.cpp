// The enemies' behaviour frame: the type table, the action slot services,
// the attacker draw, the weighted draws and the default behaviour's moods.
#include "battle/enemy_behaviour.h"
#include "battle/enemy_behaviour_types.h"
#include "control_fixture.h"

namespace battle_test {
namespace {

class EnemyBehaviourTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            Member(i, 800, 300 + 150.0f * i)->hp = 0;
        }
        enemy = Enemy(0, 500, 500);
    }
    void TearDown() override {
        for (EnemyActor& e : battleState.enemies)
            e.abilities = {};
        ControlTest::TearDown();
    }
    void GiveAbilities(std::initializer_list<u8> ids) {
        abilities.clear();
        for (u8 id : ids)
            abilities.push_back({id, 0});
        enemy->abilities =
            OwnedArray<AbilityEntry>::CopyOf(abilities.data(), static_cast<u32>(abilities.size()));
        enemy->abilityCount = static_cast<u8>(abilities.size());
    }
    PartyMember* Living(u8 i, f32 x, f32 z, u32 hp = 1000) {
        PartyMember* m = Member(i, x, z);
        m->hp = hp;
        return m;
    }
    EnemyActor* enemy = nullptr;
    std::vector<AbilityEntry> abilities;
};

TEST_F(EnemyBehaviourTest, TypesOutsideOneToTwentyUseTheDefault) {
    for (u8 type : {0, 21, 255})
        EXPECT_EQ(BehaviourOfType(type), RunDefaultBehaviour) << int(type);
    for (u8 type = 1; type <= BEHAVIOUR_TYPE_COUNT; ++type)
        EXPECT_EQ(BehaviourOfType(type), TYPED_BEHAVIOURS[type - 1]) << int(type);
    EXPECT_EQ(BehaviourOfType(1), RunMeleeAndRangedBehaviour);
    EXPECT_EQ(BehaviourOfType(20), RunGuardingBehaviour);
}

TEST_F(EnemyBehaviourTest, AStartFacesTheTargetAndAnIdleFrameDropsIt) {
    // Type 10 strikes the nearest member with its basic attack.
    enemy->behaviourType = 10;
    Living(0, 300, 500);
    enemy->target = 2;
    ScriptDraws({{8, 1, 7}, {100, 0, 87}});
    RunEnemyBehaviour(0);
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 0x80, 0}}));
    EXPECT_EQ(enemy->target, 0) << "the nearest member";
    EXPECT_LT(enemy->facingX, 0) << "it turned to its target";
    // An enemy that only walks ends without a target.
    enemy->behaviourType = 1;
    enemy->actionFlags = 0;
    enemy->target = 0;
    ScriptDraws({{8, 1, 7}});
    RunEnemyBehaviour(0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(enemy->target, NONE_U8);
    EXPECT_LT(enemy->x, 500) << "it walked toward member 0";
}

TEST_F(EnemyBehaviourTest, ActionSlotsNoteTheComboStep) {
    GiveAbilities({40, 54, 55});
    enemy->aiWork.comboStep = 2;
    EXPECT_FALSE(UseActionSlot(enemy, 1)) << "no target";
    EXPECT_EQ(enemy->aiWork.comboStep, 2);
    enemy->target = 0;
    EXPECT_FALSE(UseActionSlot(enemy, 3)) << "no fourth ability";
    EXPECT_EQ(enemy->aiWork.comboStep, 0);
    EXPECT_TRUE(UseActionSlot(enemy, 2));
    EXPECT_EQ(enemy->aiWork.comboStep, 3);
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 55, 2}}));
    enemy->actionFlags = 0;
    EXPECT_TRUE(UseActionSlot(enemy, ACTION_SLOT_BASIC));
    EXPECT_EQ(enemy->aiWork.comboStep, 0);
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 0x80, 2}}));
}

TEST_F(EnemyBehaviourTest, AttackersAndRandomMembersAreDrawnEvenly) {
    Living(0, 600, 500);
    Living(1, 600, 600)->target = 4;
    Living(2, 600, 700);
    Living(3, 600, 800)->target = 4;
    for (i32 r : {0, 1}) {
        ScriptDraws({{2, r}});
        EXPECT_EQ(PickAttackerOf(4), r == 0 ? 1 : 3);
    }
    EXPECT_EQ(PickAttackerOf(5), -1);

    // Bound and paralysed members are left out of the first-ability draw.
    GiveAbilities({40});
    partyBlock.members[0].ailments = AILMENT_BIND;
    partyBlock.members[2].ailments = AILMENT_PARALYSIS;
    ScriptDraws({{2, 1}});
    EXPECT_TRUE(UseFirstAbilityOnRandomMember(enemy));
    EXPECT_EQ(enemy->target, 3);
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 40, 0}}));
    enemy->abilityCount = 0;
    EXPECT_FALSE(UseFirstAbilityOnRandomMember(enemy));
}

TEST_F(EnemyBehaviourTest, WeightedDrawsTryEachOptionOnceWithoutReplacement) {
    GiveAbilities({40, 41, 42});
    Living(0, 600, 500);
    enemy->target = 0;
    // Type 17, set 1: 25, 20, 17, 3. r = 26 is the first of ability 0.
    ScriptDraws({{65, 25}});
    EXPECT_TRUE(TryWeightedActionType17(enemy, 1));
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 40, 0}}));

    // Everything refused: each option with a weight is tried once; an
    // ability the enemy lacks is drawn but starts nothing.
    enemy->actionFlags = 0;
    GiveAbilities({40, 41});
    refused = {0x80, 40, 41};
    attempts.clear();
    EXPECT_FALSE(TryWeightedActionType19(enemy, 0, 1));
    std::multiset<u8> tried;
    for (const Started& s : attempts)
        tried.insert(s.action);
    EXPECT_EQ(tried, (std::multiset<u8>{0x80, 41})) << "weights 5, 0, 50, 0, 1000, 250";
    EXPECT_FALSE(TryWeightedActionType18(enemy, 0)) << "only the missing ability 2 weighs";
}

TEST_F(EnemyBehaviourTest, LevelTwoHundredWeighsTypeEighteenWithoutWrapping) {
    GiveAbilities({40, 41, 42});
    Living(0, 600, 500);
    enemy->target = 0;
    enemy->level = 200;
    // 45, 205, 100, 27: r = 251 is the first of ability 1.
    ScriptDraws({{377, 250}});
    EXPECT_TRUE(TryWeightedActionType18(enemy, 1));
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 41, 1}}));
}

TEST_F(EnemyBehaviourTest, DefaultAttackMoodWithNobodyLeftTriesTheNextMood) {
    // Level 0: stand 102, wander 107, face 20, attack 14. The attack mood
    // first, then stand; the random-member way is drawn, but the last member
    // fell earlier in the frame.
    ScriptDraws({{243, 229, 242},
                 {229, 0, 101},
                 {127, 0, 106},
                 {20, 0, 19},
                 {201, 200},
                 {201, 0},
                 {1, 0},
                 {370, 0, 269},
                 {26, 0, 25}});
    EXPECT_FALSE(RunDefaultBehaviour(enemy));
    EXPECT_EQ(enemy->target, NONE_U8);
    EXPECT_EQ(enemy->aiWork.keepAwayTimer, MOOD_STAND);
    EXPECT_GE(enemy->aiWork.keepAwayX, 14) << "stand timer";
    EXPECT_LE(enemy->aiWork.keepAwayX, 39);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EnemyBehaviourTest, DefaultAttackMoodAtLevelHundredGoesForTheWeakest) {
    Living(0, 600, 500, 500);
    Living(1, 700, 500, 100);
    Living(3, 300, 900, 50); // out of range of 25 x walk speed 10 for the first in the scan
    enemy->level = 150;
    // Stand 2, wander 7, face 70, attack 214: attack first. Then the ways:
    // 0, 0 and 100 + rand () % 201; then rand () % 150 > 100 keeps the basic
    // attack first.
    ScriptDraws({{293, 79, 292},
                 {79, 0, 1},
                 {77, 0, 6},
                 {70, 0, 69},
                 {1, 0},
                 {1, 0},
                 {201, 0},
                 {100, 0, 99},
                 {150, 101, 149}});
    EXPECT_TRUE(RunDefaultBehaviour(enemy));
    EXPECT_EQ(Take(), (std::vector<Started>{{4, 0x80, 0}}));
    // Member 3 is out of range itself, but a nearer member before it in the
    // scan had opened the range.
    EXPECT_EQ(enemy->target, 3);
    EXPECT_EQ(enemy->aiWork.keepAwayTimer, MOOD_ATTACK);
    EXPECT_EQ(enemy->aiWork.keepAwayX, 0) << "the attack mood never lasts";
}

TEST_F(EnemyBehaviourTest, DefaultMoodsLastTheirTimerAndFaceAttackers) {
    PartyMember* m = Living(2, 700, 500);
    m->target = 4;
    // Level 0: face first (r 209..228), then the rest in any order.
    ScriptDraws({{243, 209, 228}, {223, 0, 101}, {121, 0, 106}, {14, 0, 13}, {1, 0}, {30, 29}});
    EXPECT_FALSE(RunDefaultBehaviour(enemy));
    EXPECT_EQ(enemy->motion, MOTION_GUARD);
    EXPECT_EQ(enemy->facingX, 1);
    EXPECT_EQ(enemy->aiWork.keepAwayTimer, MOOD_FACE);
    EXPECT_EQ(enemy->aiWork.keepAwayX, 41) << "12 + rand () % 30 at level 0";
    EXPECT_EQ(enemy->aiWork.keepAwayZ, 2) << "the member it faces";
    // The next frame keeps facing; the attacker turned away, so another is
    // drawn, and without one the next mood of the order runs.
    EXPECT_FALSE(RunDefaultBehaviour(enemy));
    EXPECT_EQ(enemy->aiWork.keepAwayX, 40);
    EXPECT_EQ(enemy->motion, MOTION_GUARD);
    m->target = NONE_U8;
    enemy->aiWork.keepAwayX = 5;
    enemy->motion = MOTION_WALK;
    EXPECT_FALSE(RunDefaultBehaviour(enemy));
    EXPECT_NE(enemy->motion, MOTION_GUARD);
    EXPECT_NE(enemy->aiWork.keepAwayTimer, MOOD_FACE);
}

TEST_F(EnemyBehaviourTest, DefaultWanderWalksItsVectorForItsTimer) {
    // Wander first at level 0 (r 102..208); the vector (100, 0) becomes
    // (10, 0) and the timer 15 + 54.
    ScriptDraws({{243, 102, 208}, {136, 0, 101}, {34, 0, 19}, {14, 0, 13}, {201, 200}, {201, 100}, {55, 54}});
    EXPECT_FALSE(RunDefaultBehaviour(enemy));
    EXPECT_EQ(enemy->aiWork.keepAwayTimer, MOOD_WANDER);
    EXPECT_EQ(enemy->aiWork.keepAwayX, 69);
    EXPECT_EQ(enemy->aiWork.keepAwayZ, 10);
    EXPECT_EQ(enemy->aiWork.wanderTimer, 0);
    EXPECT_EQ(enemy->x, 510);
    EXPECT_FALSE(RunDefaultBehaviour(enemy));
    EXPECT_EQ(enemy->x, 520);
    EXPECT_EQ(enemy->aiWork.keepAwayX, 68);
}

} // namespace
} // namespace battle_test
