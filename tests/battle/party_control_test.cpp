// The party in battle: the player's buttons and flight, the strategy byte,
// the recovery item choice, support and attack, and the keep-away walk.
#include <cstring>
#include <string>

#include "battle/party_control.h"
#include "control_fixture.h"
#include "datakit/gamedata_writer.h"
#include "gamedata/inventory.h"
#include "input/controller.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace battle_test {
namespace {

// Each strategy takes two bits of the byte: attack bits 4-5, support bits 2-3, recovery bits 0-1.
// So 0x25, or 10 01 01 in binary, reads 2, 1, 1. The three levels draw on a common pool of four
// points, which 2 + 1 + 1 uses up.
TEST(StrategyByteTest, FieldsPointsStepsAndNames) {
    // attack 2, support 1, recovery 1
    constexpr u8 BYTE = 0x25;
    EXPECT_EQ(GetStrategyField(BYTE, STRATEGY_ATTACK), 2);
    EXPECT_EQ(GetStrategyField(BYTE, STRATEGY_SUPPORT), 1);
    EXPECT_EQ(GetStrategyField(BYTE, STRATEGY_RECOVERY), 1);
    EXPECT_EQ(GetStrategyPointsLeft(BYTE), 0);
    EXPECT_EQ(GetStrategyPointsLeft(0x00), 4);
    // Attack 3 costs three of the four points, so one is left. The table below relies on this:
    // 0x30 still has a point to spend, so a refused step up there can only come from the level
    // limit of 3.
    EXPECT_EQ(GetStrategyPointsLeft(0x30), 1);

    // A step that is not possible returns the byte unchanged; it neither wraps nor borrows from a
    // neighbouring field. A possible one changes only its own two bits: support up turns 0x10 into
    // 0x14, and support down turns 0x25 into 0x21.
    struct Case {
        const char* what;
        u8 byte, field, up, after;
    } cases[] = {
        {"up with no points left", BYTE, STRATEGY_ATTACK, 1, BYTE},
        {"up on level 3", 0x30, STRATEGY_ATTACK, 1, 0x30},
        {"down on level 0", 0x30, STRATEGY_RECOVERY, 0, 0x30},
        {"attack up", 0x10, STRATEGY_ATTACK, 1, 0x20},
        {"support up", 0x10, STRATEGY_SUPPORT, 1, 0x14},
        {"recovery down", 0x03, STRATEGY_RECOVERY, 0, 0x02},
        {"support down frees a point", BYTE, STRATEGY_SUPPORT, 0, 0x21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepStrategyField(c.byte, c.field, c.up), c.after) << c.what;

    EXPECT_STREQ(GetStrategyName(STRATEGY_ATTACK, 3), platform::Sjis("全力で攻撃"));
    EXPECT_STREQ(GetStrategyName(STRATEGY_SUPPORT, 2), platform::Sjis("ピンチなら援護"));
    EXPECT_STREQ(GetStrategyName(STRATEGY_RECOVERY, 0), platform::Sjis("回復しない"));
    // Field 3 and level 4 each lie one past the last valid value and give a null pointer, not an
    // empty string.
    EXPECT_EQ(GetStrategyName(3, 0), nullptr);
    EXPECT_EQ(GetStrategyName(STRATEGY_ATTACK, 4), nullptr);
}

class PartyControlTest : public ControlTest {
  protected:
    // The base SetUp runs first and the values here go on top of it. The members stand in a column
    // at x 700 with z 400, 500, 600 and so on, positions that the distance tests below count on.
    // An escapeThreshold of -1 turns flight off, so only tests that set it see the counter move.
    void SetUp() override {
        ControlTest::SetUp();
        controller.pressedButtons = 0;
        gameGlobals.padButtons = 0;
        gameGlobals.padDirection = {};
        battleState.escapeThreshold = -1;
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            Member(i, 700, 400 + 100.0f * i);
        // Shortcut 1 holds ability 0 (a bare-hand ability), 2 ability 3, 3
        // ability 1 (a sword technique), 4 is empty.
        for (PartyMember& m : partyBlock.members) {
            // Each member gets its own copy, so the fixture's array stays as it is whatever a test
            // does to a member.
            m.abilities = OwnedArray<AbilityEntry>::CopyOf(abilities, 3);
            m.abilityCount = 3;
            // One nibble per shortcut, the lowest for shortcut 1. A nibble is an index into the
            // member's ability list, not an ability id: nibble 1 selects entry 1, which is ability
            // 3. 0xF marks an empty shortcut.
            m.shortcuts = 0xF210;
        }
    }
    // The functions under test read the pad and the party from shared state, which outlives the
    // fixture object. Buttons, inventories and abilities are therefore emptied here, before the
    // base class takes down its own part.
    void TearDown() override {
        controller.pressedButtons = 0;
        gameGlobals.padButtons = 0;
        gameGlobals.padDirection = {};
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            partyBlock.inventories[i] = InventoryList{};
            partyBlock.members[i].abilities = {};
        }
        ControlTest::TearDown();
    }
    // Usable entries (category 3) and others, straight into list 0.
    void Inventory(std::initializer_list<std::pair<u8, u8>> categoryAndId) {
        // The whole list is replaced, so a test can call this once per case without entries of the
        // previous case staying behind.
        InventoryList& list = partyBlock.inventories[0];
        // Sized to the argument at once, because the loop below writes by index.
        list.entries = OwnedArray<InventoryEntry>(static_cast<u32>(categoryAndId.size()));
        u32 i = 0;
        for (auto [category, id] : categoryAndId)
            list.entries[i++] = {OwnedText::CopyOf(""), OwnedText::CopyOf(""), category, id, 3, 0};
    }
    AbilityEntry abilities[3] = {{0, 0}, {3, 0}, {1, 0}};
};

// The first pressed button in the fixed order decides alone. If its shortcut is empty or its
// ability does not suit the weapon, nothing starts, and the lower button that is also pressed gets
// no turn.
TEST_F(PartyControlTest, ButtonsPickTheirActionInOrder) {
    struct Case {
        const char* what;
        u16 pressed, held;
        u8 action; // 0xFF: none
        u8 motion;
    } cases[] = {
        {"confirm beats an ability button", PAD_CONFIRM | PAD_ABILITY1, 0, 0x80, 0},
        {"ability 4 first, but its shortcut is empty", PAD_ABILITY4 | PAD_ABILITY1, 0, 0xFF, 0},
        {"turn left before turn right: a sword technique for bare hands", PAD_TURN_LEFT | PAD_TURN_RIGHT, 0,
         0xFF, 0},
        {"turn right is shortcut 2", PAD_TURN_RIGHT | PAD_ABILITY1, 0, 3, 0},
        {"ability 1 is shortcut 1", PAD_ABILITY1, 0, 0, 0},
        {"guard held", 0, PAD_GUARD, 0xFF, MOTION_GUARD},
    };
    for (const Case& c : cases) {
        PartyMember* m = &partyBlock.members[0];
        // Flags and motion are set anew for each case, so an action started by the row before
        // cannot block this one, and a guard motion can only come from the held button.
        m->actionFlags = 0;
        m->motion = MOTION_WALK;
        controller.pressedButtons = c.pressed;
        gameGlobals.padButtons = c.held;
        ControlPlayerMember();
        // Take () hands over the started actions and empties the record, so each row sees only its
        // own.
        std::vector<Started> s = Take();
        if (c.action == 0xFF) {
            EXPECT_TRUE(s.empty()) << c.what;
            if (c.motion == MOTION_GUARD) {
                EXPECT_EQ(m->motion, MOTION_GUARD) << c.what;
            }
        } else {
            ASSERT_EQ(s.size(), 1u) << c.what;
            EXPECT_EQ(s[0].action, c.action) << c.what;
        }
    }
}

// The stored keep-away vector runs for as long as its timer does. Both the in-use mark and the
// timer must be zero after a frame of player control, or the strategy code could later walk on
// along an old vector.
TEST_F(PartyControlTest, PlayerTakingOverClearsTheStrategyWork) {
    PartyMember* m = &partyBlock.members[0];
    m->aiWork = {1, 2, 30, 5, 5, 0, 0, 0};
    ControlPlayerMember();
    EXPECT_EQ(m->aiWork.inUse, 0);
    EXPECT_EQ(m->aiWork.keepAwayTimer, 0);
}

TEST_F(PartyControlTest, PushingAgainstTheEdgeRaisesTheFlightCounter) {
    PartyMember* m = &partyBlock.members[0];
    // The counter moves by one per call: up while the member pushes outward at an edge, down
    // otherwise, with the threshold as its ceiling. Stick z runs against world z, so +10 pushes
    // toward the low edge at 264. With a threshold of -1 a counter of 0 stays 0; as it is
    // unsigned, a step below would wrap.
    struct Case {
        const char* what;
        f32 x, z;
        PadVector stick;
        i32 threshold;
        u8 flags;
        u32 before, after;
    } cases[] = {
        {"pushing right at the edge", 1016, 600, {10, 0, 0}, 5, 0, 0, 1},
        {"pushing toward -z near the low edge", 600, 264, {0, 0, 10}, 5, 0, 2, 3},
        {"pushing toward +z near the high edge", 600, 1016, {0, 0, -10}, 5, 0, 2, 3},
        {"never above the threshold", 1016, 600, {10, 0, 0}, 5, 0, 5, 5},
        {"an event battle lowers it", 1016, 600, {10, 0, 0}, 5, BATTLE_EVENT, 2, 1},
        {"no flight at all", 1016, 600, {10, 0, 0}, -1, 0, 0, 0},
        {"walking inward lowers it", 1016, 600, {-10, 0, 0}, 5, 0, 3, 2},
        {"standing at the edge lowers it", 1016, 600, {0, 0, 0}, 5, 0, 3, 2},
    };
    for (const Case& c : cases) {
        m->x = c.x;
        m->z = c.z;
        gameGlobals.padDirection = c.stick;
        battleState.escapeThreshold = c.threshold;
        battleState.battleFlags = c.flags;
        battleState.escapeCounter = c.before;
        ControlPlayerMember();
        EXPECT_EQ(battleState.escapeCounter, c.after) << c.what;
    }
    // Attacking keeps the member from walking and lowers the counter.
    m->x = 1016;
    gameGlobals.padDirection = {10, 0, 0};
    battleState.escapeThreshold = 5;
    battleState.battleFlags = 0;
    // Starts above zero so that the drop is visible. The stick and position are those of the first
    // row, which raised the counter.
    battleState.escapeCounter = 3;
    controller.pressedButtons = PAD_CONFIRM;
    ControlPlayerMember();
    EXPECT_EQ(battleState.escapeCounter, 2u);
}

TEST_F(PartyControlTest, RecoveryItemChoice) {
    // The need is a bit mask, served in the order paralysis cure, heal, revive, antidote. The
    // index counts all entries, the position only usable ones: in the list with categories 1, 3,
    // 2, 3 the last entry has index 3 but position 1. Ties differ by kind: equal heals keep the
    // first, equal antidotes end on the last, and a full revive is kept over a plain one in either
    // order.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<u8, u8>> items;
        u8 need, worst;
        u8 index, position;
    } cases[] = {
        {"the weakest heal that covers 45 %", {{3, 1}, {3, 3}, {3, 5}}, NEED_LOW_HP, 45, 1, 1},
        {"the strongest when none covers it", {{3, 0}, {3, 1}}, NEED_LOW_HP, 45, 1, 1},
        {"first of two equal heals", {{3, 3}, {3, 3}}, NEED_LOW_HP, 45, 0, 0},
        {"paralysis cure before everything", {{3, 3}, {3, 19}, {3, 17}}, 0x0F, 45, 2, 2},
        {"the heal before a revive", {{3, 19}, {3, 2}}, NEED_LOW_HP | NEED_REVIVE, 10, 1, 1},
        {"the later full revive over a revive", {{3, 18}, {3, 19}}, NEED_REVIVE, 0, 1, 1},
        {"no revive replaces the full one", {{3, 19}, {3, 18}}, NEED_REVIVE, 0, 0, 0},
        {"the revive before the antidote", {{3, 16}, {3, 18}}, NEED_REVIVE | NEED_POISON, 0, 1, 1},
        {"the last antidote", {{3, 16}, {3, 16}}, NEED_POISON, 0, 1, 1},
        {"positions count only usable items", {{1, 3}, {3, 0}, {2, 1}, {3, 2}}, NEED_LOW_HP, 80, 3, 1},
        {"nothing for the need", {{3, 16}, {3, 0}}, NEED_REVIVE, 0, NONE_U8, 0},
        {"an item of another category", {{2, 17}}, NEED_PARALYSIS, 0, NONE_U8, 0},
    };
    for (const Case& c : cases) {
        Inventory(c.items);
        u8 position = 0;
        EXPECT_EQ(ChooseRecoveryItem(c.need, c.worst, &position), c.index) << c.what;
        // Without a find only the returned index counts; the position in those rows is a filler.
        if (c.index != NONE_U8) {
            EXPECT_EQ(position, c.position) << c.what;
        }
    }
}

TEST_F(PartyControlTest, MemberDrawsFromAMask) {
    // r := rand () % n picks the r-th set bit.
    for (i32 r : {0, 1}) {
        // Each pair is a modulus and the remainder the draw must give. Mask 0x0A has bits 1 and 3
        // set, so n is 2, and r = 0 gives member 1, r = 1 member 3.
        ScriptDraws({{2, r}});
        EXPECT_EQ(PickMemberFromMask(0x0A), r == 0 ? 1 : 3);
    }
    EXPECT_EQ(PickMemberFromMask(0x00), NONE_U8);
    partyBlock.members[0].hp = partyBlock.members[1].hp = partyBlock.members[3].hp = 0;
    // Only member 2 is alive. A draw modulo 1 is 0 whatever the generator returns, so nothing
    // needs scripting.
    EXPECT_EQ(PickRandomLivingMember(), 2);
    partyBlock.members[2].hp = 0;
    EXPECT_EQ(PickRandomLivingMember(), NONE_U8);
}

// Recovery with real item files: the thresholds, the cooldown and the
// receiver drawn from the members at or below the threshold.
class RecoveryStrategyTest : public PartyControlTest {
  protected:
    // The item file has to exist before a strategy runs, and its category and id must match the
    // inventory entry made at the end.
    void SetUp() override {
        PartyControlTest::SetUp();
        ASSERT_TRUE(datakit::UseGameDataFolder(dir.path()));
        datakit::ItemDesc item;
        item.name = datakit::ItemFileName(ITEM_USABLE, 2);
        item.sortKey = "k";
        item.category = ITEM_USABLE;
        // The 50 works as a percentage of the maximum: a member at 400 of 1000 ends at 900.
        item.bytes = {ITEM_HEAL_HP, 50};
        item.dwords = {10, 5};
        ASSERT_TRUE(datakit::WriteItemInto(dir.path(), ITEM_USABLE, 2, item));
        Inventory({{ITEM_USABLE, 2}});
    }
    // A member rather than a local of SetUp, so the folder lives as long as the test that reads
    // from it.
    test_support::TempDir dir;
};

TEST_F(RecoveryStrategyTest, HealsOnlyBelowTheThresholdAndNotDuringTheCooldown) {
    partyBlock.members[1].hp = 400; // 40 %
    EXPECT_FALSE(RunRecoveryStrategy(20));
    EXPECT_EQ(partyBlock.members[1].hp, 400u);
    // Member 1 at 40 % now qualifies under the threshold of 50, so only the cooldown can be what
    // refuses the call.
    battleState.itemCooldown = 1;
    EXPECT_FALSE(RunRecoveryStrategy(50));
    battleState.itemCooldown = 0;
    // One member is in the receiver set, hence a draw modulo 1.
    ScriptDraws({{1, 0}});
    EXPECT_TRUE(RunRecoveryStrategy(50));
    EXPECT_EQ(partyBlock.members[1].hp, 900u);
    EXPECT_EQ(battleState.itemCooldown, ITEM_COOLDOWN_FRAMES);
}

TEST_F(RecoveryStrategyTest, TheReceiverSetKeepsLaterMembersBelowTheThreshold) {
    // Member 1 at 40 % starts the set, member 2 at 10 % replaces it, member
    // 3 at 30 % joins it although its deficit is smaller.
    partyBlock.members[1].hp = 400;
    partyBlock.members[2].hp = 100;
    partyBlock.members[3].hp = 300;
    // The set holds members 2 and 3, so r = 1 picks the second of them: member 3 goes from 300 to
    // 800, although member 2 is worse off.
    ScriptDraws({{2, 1}});
    EXPECT_TRUE(RunRecoveryStrategy(50));
    EXPECT_EQ(partyBlock.members[3].hp, 800u);
    EXPECT_EQ(partyBlock.members[2].hp, 100u);
    EXPECT_EQ(partyBlock.members[1].hp, 400u);
}

TEST_F(RecoveryStrategyTest, AStrategyMemberHealsAndDropsItsTarget) {
    PartyMember* m = &partyBlock.members[1];
    m->strategy = 0x33; // attack 3, recovery 3
    // Targets count the members as 0 to 3 and the enemies from 4, so 4 is enemy 0.
    m->target = 4;
    // 60 % is low enough for recovery level 3. The heal of 500 would reach 1100 and stops at the
    // maximum of 1000.
    partyBlock.members[0].hp = 600;
    Enemy(0, 300, 400)->target = 1;
    // Recovery comes before attack: with an enemy at hand and attack at 3, the frame still goes to
    // the item and no action starts.
    AutoControlPartyMember(1);
    EXPECT_EQ(partyBlock.members[0].hp, 1000u);
    EXPECT_EQ(m->target, NONE_U8);
    EXPECT_EQ(m->aiWork.inUse, 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PartyControlTest, StrategyZeroOnlyWalksAwayFromItsAttackers) {
    PartyMember* m = &partyBlock.members[1];
    m->strategy = 0;
    EnemyActor* e = Enemy(0, 600, 500);
    AutoControlPartyMember(1);
    EXPECT_EQ(m->x, 700);
    EXPECT_EQ(m->motion, MOTION_STAND) << "nobody targets it";
    e->target = 1;
    AutoControlPartyMember(1);
    EXPECT_GT(m->x, 700) << "it walks away from the enemy at -x";
    EXPECT_EQ(m->motion, MOTION_WALK);
    // The timer is 25 plus a draw modulo 75. No draw is scripted here, so the test checks the
    // whole range from 25 to 99.
    EXPECT_GE(m->aiWork.keepAwayTimer, 25);
    EXPECT_LE(m->aiWork.keepAwayTimer, 99);
    EXPECT_EQ(m->aiWork.keepAwayX, 10);
    EXPECT_EQ(m->aiWork.keepAwayZ, 0);
    // Beyond 300 on the floor it is no attacker.
    m->aiWork = AiWork{};
    // 700 - 390 = 310. The work had to be cleared first, since a timer still running would keep
    // the member walking without any attacker.
    e->x = 390;
    m->x = 700;
    AutoControlPartyMember(1);
    EXPECT_EQ(m->x, 700);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PartyControlTest, KeepAwaySumsTheRawOffsetsAndBendsAtWalls) {
    PartyMember* m = &partyBlock.members[1];
    Enemy(0, 600, 500)->target = 1; // 100 away in -x
    Enemy(1, 700, 300)->target = 1; // 200 away in -z
    m->x = 700;
    m->z = 500;
    // Gives a timer of 25 + 10 = 35. The offsets are summed before scaling, so the enemy 200 away
    // bends the path more than the one 100 away.
    ScriptDraws({{75, 10}});
    EXPECT_TRUE(KeepAwayFromAttackers(m));
    // (100, 200) scaled to 10: (4.47, 8.94) truncated; stick z < 0 walks to
    // +z, away from the enemy at lower z.
    EXPECT_EQ(m->aiWork.keepAwayX, 4);
    // 8.94 is cut to 8, not rounded to 9.
    EXPECT_EQ(m->aiWork.keepAwayZ, -8);
    EXPECT_EQ(m->aiWork.keepAwayTimer, 35);
    // The stored vector runs on without new draws.
    u32 state = platform::RandomState();
    KeepAwayFromAttackers(m);
    EXPECT_EQ(m->aiWork.keepAwayTimer, 34);
    EXPECT_EQ(platform::RandomState(), state);

    // Against the +x wall the flight along x turns onto z: the enemy is level
    // in z, so a coin decides.
    m->aiWork = AiWork{};
    // Enemy 1 has to go, or its offset would still be part of the sum.
    battleState.enemies[1] = EnemyActor{};
    m->x = 1010;
    m->z = 600;
    battleState.enemies[0].x = 950;
    battleState.enemies[0].z = 600;
    // The coin for the z direction comes before the draw for the timer, and the script has to keep
    // that order.
    ScriptDraws({{2, 0}, {75, 0}});
    EXPECT_TRUE(KeepAwayFromAttackers(m));
    EXPECT_EQ(m->aiWork.keepAwayX, 0);
    EXPECT_EQ(m->aiWork.keepAwayZ, -10); // (rand () & 2) - 1 with bit 1 clear
}

TEST_F(PartyControlTest, SupportLevelOneWaitsUntilEveryEnemyIsTaken) {
    PartyMember* m = &partyBlock.members[1];
    m->strategy = 0x04; // support 1
    Enemy(0, 500, 400);
    Enemy(1, 500, 600);
    // Target 4 is enemy 0, which leaves enemy 1 free, so support level 1 holds back.
    partyBlock.members[0].target = 4;
    AutoControlPartyMember(1);
    EXPECT_TRUE(Take().empty()) << "enemy 1 has nobody on it";
    partyBlock.members[2].target = 5;
    // Ally 2 (third of the four living), then a shuffle that puts the empty
    // shortcut 4 first and the basic attack second.
    ScriptDraws({{4, 2}, {5, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}});
    // The shuffle has five slots: 0 for the basic attack, 1 to 4 for the shortcuts. Swapping each
    // slot in turn with slot 0 gives 4, 0, 1, 2, 3. Shortcut 4 is empty and is passed over, so the
    // basic attack starts.
    AutoControlPartyMember(1);
    std::vector<Started> s = Take();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Started{1, 0x80, 0}));
    EXPECT_EQ(m->target, 5);
    EXPECT_LT(m->facingX, 0) << "it faces the target";
}

TEST_F(PartyControlTest, SupportLevelTwoHelpsTheWeakestBelowThirtyPercent) {
    Enemy(0, 500, 400);
    partyBlock.members[0].hp = 290;
    partyBlock.members[0].target = 4;
    partyBlock.members[2].hp = 200;
    partyBlock.members[2].target = NONE_U8;
    // Member 0 at 29 % has a target and would qualify, but only the weakest member is considered,
    // and that is member 2 at 20 %.
    EXPECT_FALSE(AssistAlly(2, 1)) << "the weakest has no target";
    // Exactly 30 % no longer counts as below 30 %, and member 0 at 290 is now the weakest.
    partyBlock.members[2].hp = 300;
    EXPECT_TRUE(AssistAlly(2, 1));
    EXPECT_EQ(partyBlock.members[1].target, 4);
    partyBlock.members[0].hp = 300;
    partyBlock.members[1].target = NONE_U8;
    EXPECT_FALSE(AssistAlly(2, 1)) << "nobody below 30 %";
}

TEST_F(PartyControlTest, AttackPicksAReachableEnemyFirst) {
    PartyMember* m = &partyBlock.members[1]; // at (700, 500)
    // Enemy 0 is nearest but has the wall at -x and member 0 at +x.
    Enemy(0, 266, 500);
    partyBlock.members[0].x = 290;
    partyBlock.members[0].z = 500;
    // From (700, 500) this enemy is about 447 away and enemy 0 only 434, so the choice of target 5
    // shows that reach goes before distance.
    Enemy(1, 900, 900);
    EXPECT_TRUE(AttackNearestEnemy(1, 1));
    EXPECT_EQ(m->target, 5) << "the first reachable enemy, however far";
    // Drops the first attack from the record, so the count at the end covers the second call
    // alone.
    Take();
    // A nearer reachable one wins once the target is lost.
    m->actionFlags = 0;
    battleState.enemies[1].hp = 0;
    Enemy(2, 600, 900);
    // About 224 away against 412 for enemy 2, so target 7, which is enemy 3, wins on distance.
    Enemy(3, 800, 300);
    EXPECT_TRUE(AttackNearestEnemy(1, 1));
    EXPECT_EQ(m->target, 7);
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(PartyControlTest, AttackLevelOneWithoutAFreeSideOnlyTurns) {
    PartyMember* m = &partyBlock.members[1];
    // One enemy against the -x wall with a member on its +x side: no room.
    Enemy(0, 266, 500);
    partyBlock.members[0].x = 290;
    partyBlock.members[0].z = 500;
    m->x = 700;
    m->z = 500;
    m->strategy = 0x10;
    // With no reachable enemy the blocked one still becomes the target and the member turns to it,
    // but neither an attack nor a step follows.
    AutoControlPartyMember(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m->target, 4);
    EXPECT_LT(m->facingX, 0);
    EXPECT_EQ(m->x, 700) << "it does not walk away";
}

TEST_F(PartyControlTest, AttackLevelTwoWithANullBlowUsesItsAbilities) {
    PartyMember* m = &partyBlock.members[1];
    EnemyActor* e = Enemy(0, 600, 500);
    e->resistances[0] = 100; // the member's element does nothing
    m->attackAttributes[0] = 100;
    m->strength = 50;
    // With the basic attack refused, the started action can only come from a shortcut.
    refused = {0x80};
    // Damage draw, then a shuffle that puts shortcut 1 first.
    ScriptDraws({{41, 0}, {5, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 4}});
    // The first swap exchanges slots 0 and 1 and the later ones leave each slot in place, so
    // shortcut 1 leads, which holds ability 0.
    EXPECT_TRUE(AttackNearestEnemy(2, 1));
    std::vector<Started> s = Take();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].action, 0);

    // A blow that kills in fewer swings than the AP allows: the basic attack.
    refused.clear();
    // The flags of the action just started are cleared so that the member is free to act again.
    m->actionFlags = 0;
    e->resistances[0] = 0;
    // With 1 HP left and the resistance gone, one swing is enough. That settles the choice without
    // a shuffle, so no draws are scripted.
    e->hp = 1;
    EXPECT_TRUE(AttackNearestEnemy(2, 1));
    s = Take();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].action, 0x80);
}

} // namespace
} // namespace battle_test
