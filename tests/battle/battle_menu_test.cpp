// The battle's command menu and member selection, driven through their
// input step: the item grid, the refusals, item use and its cooldown, the
// strategy edit, the shortcut list and the member search.
#include <string>

#include "battle/battle_menu.h"
#include "battle/party_control.h"
#include "battle_fixture.h"
#include "datakit/gamedata_writer.h"
#include "gamedata/inventory.h"
#include "input/pad_buttons.h"
#include "support/temp_dir.h"

namespace battle_test {
namespace {

// Walks the battle's command menu and member selection one input step at a time and checks the
// globals they change. A test prepares partyBlock, the inventory and battleState, calls
// StepCommandMenu or StepMemberSelect with a stick vector and a button mask, then reads the
// cursor, depth and value back. Depth 0 is the row of commands, 1 the list or member row behind a
// command, 2 the target or edit step; a true result means the menu is finished. Menu state is
// global, so a step continues from where the last one left it unless the test resets it.
PadVector Stick(i16 x, i16 z) {
    PadVector v;
    v.x = x;
    v.z = z;
    return v;
}
const PadVector NONE = Stick(0, 0);
const PadVector RIGHT = Stick(10, 0);
const PadVector LEFT = Stick(-10, 0);
const PadVector UP = Stick(0, 10);
const PadVector DOWN = Stick(0, -10);

class MenuTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        // The data folder has to point at the temporary one before GiveItems runs, because that is
        // where it writes the item files.
        ASSERT_TRUE(datakit::UseGameDataFolder(dir.path()));
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            Member(i, 300.0f + 40 * i, 600);
    }
    void TearDown() override {
        // The inventory lists live outside the fixture, so items left in them would carry over;
        // the test of the empty grid counts on finding none.
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            FreeInventoryList(i);
        BattleTest::TearDown();
    }
    // n usable items: item k heals HP by 10 (k + 1) %, except the effect
    // bytes given.
    void GiveItems(u8 n, u8 effects = ITEM_HEAL_HP) {
        // The percentage tells the entries apart: k = 2 heals 30 %, so itemPercent alone shows
        // which item the menu has read. It is stored in one byte, which limits n to 25 (250 %).
        for (u8 k = 0; k < n; ++k) {
            datakit::ItemDesc item;
            item.name = "item " + std::to_string(k);
            item.sortKey = "key";
            item.category = ITEM_USABLE;
            item.bytes = {effects, static_cast<u8>(10 * (k + 1))};
            item.dwords = {10, 5};
            ASSERT_TRUE(datakit::WriteItemInto(dir.path(), ITEM_USABLE, k, item));
        }
        // Each added item goes to the front: add in reverse for list order.
        for (u8 k = n; k-- > 0;)
            ASSERT_TRUE(ChangeItemCount(ITEM_USABLE, k, 1));
    }
    // Confirming on the reset state picks the item command. The step returns false whether the
    // grid opens or the command is refused, so callers look at depth: 1 for open, 0 for refused.
    void OpenItemGrid() {
        battleState.menu = BattleMenuState{};
        EXPECT_FALSE(StepCommandMenu(NONE, PAD_CONFIRM));
    }
    test_support::TempDir dir;
};

struct GridCase {
    u8 n;
    u16 from;
    PadVector stick;
    u16 to;
};

// Entries lie in rows of two, index = 2 * row + column, and moves wrap round. An odd count leaves
// the last row without a right cell: with 5 items, UP from 1 and DOWN from 3 would reach 5 and
// land on 4 instead. RIGHT from the lone entry 4 goes to 2, the left cell of the row above, just
// as 2 goes to 0 with 3 items.
TEST_F(MenuTest, ItemGridMovesOverTwoColumns) {
    const GridCase cases[] = {
        {5, 4, RIGHT, 2}, {5, 1, UP, 4},   {5, 3, DOWN, 4},  {5, 0, RIGHT, 1}, {5, 1, LEFT, 0},
        {5, 2, UP, 0},    {5, 0, UP, 4},   {5, 4, DOWN, 0},  {5, 2, DOWN, 4},  {4, 0, UP, 2},
        {4, 1, UP, 3},    {4, 3, DOWN, 1}, {1, 0, RIGHT, 0}, {1, 0, UP, 0},    {1, 0, DOWN, 0},
        {2, 0, UP, 0},    {2, 1, DOWN, 1}, {2, 1, RIGHT, 0}, {3, 2, RIGHT, 0}, {3, 1, DOWN, 2},
    };
    u8 given = 0;
    for (const GridCase& c : cases) {
        if (c.n != given) {
            // Each item was given once, so taking one unit empties the list. Otherwise GiveItems
            // would add to the old stacks, and a smaller n would still find the longer list.
            for (u8 k = 0; k < given; ++k)
                ChangeItemCount(ITEM_USABLE, k, -1);
            GiveItems(c.n);
            given = c.n;
        }
        OpenItemGrid();
        ASSERT_EQ(battleState.menu.depth, 1);
        battleState.menu.cursor = c.from;
        StepCommandMenu(c.stick, 0);
        // The cast prints the u8 count as a number, not as a character.
        EXPECT_EQ(battleState.menu.cursor, c.to) << int(c.n) << " items from " << c.from;
        EXPECT_EQ(battleState.menu.itemPercent, 10 * (c.to + 1))
            << "the effect of the entry under the cursor";
    }
}

TEST_F(MenuTest, ItemMenuWithoutUsableItemsStaysEmpty) {
    OpenItemGrid();
    EXPECT_EQ(battleState.menu.depth, 1);
    // With no entries there is no row to wrap to, so every direction has to leave the cursor at 0.
    for (PadVector s : {RIGHT, LEFT, UP, DOWN}) {
        StepCommandMenu(s, 0);
        EXPECT_EQ(battleState.menu.cursor, 0);
    }
    EXPECT_EQ(battleState.menu.itemEffects, 0);
    StepCommandMenu(NONE, PAD_CONFIRM);
    EXPECT_EQ(battleState.menu.depth, 1) << "nothing to use";
}

TEST_F(MenuTest, CursorLeftPastTheListComesBackToItsEnd) {
    GiveItems(3);
    OpenItemGrid();
    battleState.menu.cursor = 7; // the list was longer when the menu closed
    // A step without input still pulls the cursor into the list, from 7 to 2 with three items, and
    // loads the effect of the entry it lands on.
    StepCommandMenu(NONE, 0);
    EXPECT_EQ(battleState.menu.cursor, 2);
    EXPECT_EQ(battleState.menu.itemPercent, 30);
}

TEST_F(MenuTest, ItemCommandRefusedWhileCoolingDownOrLocked) {
    GiveItems(1);
    battleState.itemCooldown = 3;
    OpenItemGrid();
    EXPECT_EQ(battleState.menu.depth, 0);
    // Cleared so that the ailments alone decide what follows. Poison, tried last, does not lock
    // the command.
    battleState.itemCooldown = 0;
    for (u8 ailment : {AILMENT_PARALYSIS, AILMENT_BIND, AILMENT_STUN}) {
        partyBlock.members[0].ailments = ailment;
        OpenItemGrid();
        EXPECT_EQ(battleState.menu.depth, 0) << int(ailment);
    }
    partyBlock.members[0].ailments = AILMENT_POISON;
    OpenItemGrid();
    EXPECT_EQ(battleState.menu.depth, 1);
}

TEST_F(MenuTest, UsingAnItemStartsTheCooldownAndAFullMemberRefusesIt) {
    GiveItems(2);
    partyBlock.members[2].hp = 100;
    OpenItemGrid();
    battleState.menu.cursor = 1;
    // The cursor was set by hand, so a neutral step first brings the loaded effect into line with
    // entry 1.
    StepCommandMenu(NONE, 0);
    StepCommandMenu(NONE, PAD_CONFIRM);
    ASSERT_EQ(battleState.menu.depth, 2);
    EXPECT_EQ(battleState.menu.value, 0) << "the controlled member is offered first";
    // A refusal returns false and costs nothing: the target step stays open and the item's
    // quantity is still 1.
    EXPECT_FALSE(StepCommandMenu(NONE, PAD_CONFIRM)) << "member 0 has nothing to heal";
    EXPECT_EQ(battleState.menu.depth, 2);
    EXPECT_EQ(GetNthItemQuantity(ITEM_USABLE, 1), 1);
    StepCommandMenu(RIGHT, 0);
    StepCommandMenu(RIGHT, 0);
    EXPECT_EQ(battleState.menu.value, 2);
    EXPECT_TRUE(StepCommandMenu(NONE, PAD_CONFIRM));
    // Item 1 heals 20 % of the maximum of 1000: 100 + 200 = 300.
    EXPECT_EQ(partyBlock.members[2].hp, 300u);
    EXPECT_EQ(battleState.itemCooldown, ITEM_COOLDOWN_FRAMES);
    EXPECT_EQ(battleState.menu.depth, 0);
}

// A full stack of a healing item, offered to each member in turn: one with
// full HP and a fallen one refuse it (a heal raises nobody) and the menu
// waits on the target; the hurt one takes it and one unit goes.
TEST_F(MenuTest, AHealGoesOnlyToAHurtMemberAndTakesOneFromAFullStack) {
    GiveItems(1);
    // One unit from GiveItems plus 14 makes the full stack of 15.
    ASSERT_TRUE(ChangeItemCount(ITEM_USABLE, 0, 14));
    ASSERT_EQ(GetNthItemQuantity(ITEM_USABLE, 0), ITEM_QUANTITY_LIMIT);
    partyBlock.members[1].hp = 0;
    partyBlock.members[2].hp = 400;
    // The case that uses the item has to come last: it starts the cooldown, and OpenItemGrid would
    // then be refused for any case after it.
    struct Case {
        u8 target;
        bool used;
        u32 hpAfter;
        u8 left;
    } const cases[] = {{0, false, 1000, 15}, {1, false, 0, 15}, {2, true, 500, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        OpenItemGrid();
        StepCommandMenu(NONE, PAD_CONFIRM);
        // The target starts on member 0, so target k takes k moves. The fallen member 1 can still
        // be pointed at; only the confirm turns him down.
        for (u8 k = 0; k < c.target; ++k)
            StepCommandMenu(RIGHT, 0);
        ASSERT_EQ(battleState.menu.value, c.target);
        EXPECT_EQ(StepCommandMenu(NONE, PAD_CONFIRM), c.used);
        EXPECT_EQ(battleState.menu.depth, c.used ? 0 : 2);
        EXPECT_EQ(partyBlock.members[c.target].hp, c.hpAfter);
        EXPECT_EQ(GetNthItemQuantity(ITEM_USABLE, 0), c.left);
    }
}

TEST_F(MenuTest, StrategyEditIsWrittenOnConfirmAndDroppedOnCancel) {
    battleState.menu.topChoice = MENU_STRATEGY;
    StepCommandMenu(NONE, PAD_CONFIRM);
    StepCommandMenu(RIGHT, 0);
    EXPECT_EQ(battleState.menu.cursor, 1);
    StepCommandMenu(NONE, PAD_CONFIRM);
    ASSERT_EQ(battleState.menu.depth, 2);
    StepCommandMenu(UP, 0);
    StepCommandMenu(UP, 0);
    // The edit opens on column 0, and LEFT wraps from there to the last of three columns. Until
    // the confirm, the edit exists only in menu.value.
    StepCommandMenu(LEFT, 0); // column 2, recovery
    StepCommandMenu(UP, 0);
    u8 edited = static_cast<u8>(battleState.menu.value);
    EXPECT_EQ(GetStrategyField(edited, 0), 2);
    EXPECT_EQ(GetStrategyField(edited, 2), 1);
    StepCommandMenu(NONE, PAD_CANCEL);
    EXPECT_EQ(partyBlock.members[1].strategy, 0);
    // Reopening starts again from the stored strategy and column 0. One UP therefore gives a
    // single step from 0; a leftover of the dropped edit would show up in the comparison.
    StepCommandMenu(NONE, PAD_CONFIRM);
    StepCommandMenu(UP, 0);
    StepCommandMenu(NONE, PAD_CONFIRM);
    EXPECT_EQ(partyBlock.members[1].strategy, StepStrategyField(0, 0, 1));
    EXPECT_EQ(battleState.menu.depth, 1);
    // The first cancel goes from the member row back to the commands, the second closes the menu.
    StepCommandMenu(NONE, PAD_CANCEL);
    EXPECT_TRUE(StepCommandMenu(NONE, PAD_CANCEL));
}

TEST_F(MenuTest, ShortcutListWrapsAndItsFirstRowClearsTheSlot) {
    PartyMember& m = partyBlock.members[0];
    m.abilities = OwnedArray<AbilityEntry>::Of({{4, 0}, {7, 0}, {9, 0}});
    m.abilityCount = 3;
    // Four bits per slot, slot 0 lowest; 0xF marks an empty one, so all four slots start empty.
    m.shortcuts = 0xFFFF;
    battleState.menu.topChoice = MENU_ABILITY;
    StepCommandMenu(NONE, PAD_CONFIRM);
    StepCommandMenu(DOWN, 0);
    StepCommandMenu(DOWN, 0);
    // The low byte of the cursor is the member, the high byte the slot.
    EXPECT_EQ(battleState.menu.cursor, 0x0200) << "member 0, slot 2";
    StepCommandMenu(NONE, PAD_CONFIRM);
    StepCommandMenu(UP, 0);
    EXPECT_EQ(battleState.menu.subCursor, 3) << "3 abilities give 4 rows";
    // Row 0 clears and row r stores list index r - 1, not the ability's id. Row 3 puts 2 into bits
    // 8 to 11, which turns 0xFFFF into 0xF2FF.
    StepCommandMenu(NONE, PAD_CONFIRM);
    EXPECT_EQ(GetShortcut(&m, 2), 2);
    EXPECT_EQ(m.shortcuts, 0xF2FF);
    StepCommandMenu(NONE, PAD_CONFIRM);
    StepCommandMenu(NONE, PAD_CONFIRM); // row 0
    EXPECT_EQ(GetShortcut(&m, 2), SHORTCUT_EMPTY);
    m.shortcuts = 0xFFF9; // an index past the list, as a save may hold
    EXPECT_EQ(GetShortcut(&m, 0), SHORTCUT_EMPTY);
    m.abilities = {};
}

TEST_F(MenuTest, ShortcutListOffersOnlyWhatFourBitsCanHold) {
    PartyMember& m = partyBlock.members[0];
    // Of 20 abilities only indices 0 to 14 can be offered, since 15 means empty. With the clearing
    // row that makes 16 rows, and the last row, 15, stores 14.
    m.abilityCount = 20;
    EXPECT_EQ(AbilityListRows(&m), 16);
    battleState.menu = BattleMenuState{2, MENU_ABILITY, 0, 0, 0, 0, 0};
    StepCommandMenu(UP, 0);
    EXPECT_EQ(battleState.menu.subCursor, 15);
    StepCommandMenu(NONE, PAD_CONFIRM);
    EXPECT_EQ(m.shortcuts & 15, 14);
}

// While the party is split, sideways input must not reach another member in the ability menu, the
// strategy menu, the target selector or the member selection. Each starts on member 2, the
// controlled one, and has to stay there.
TEST_F(MenuTest, SplitPartyMovesNoMemberCursor) {
    partyBlock.partyUnited = 0;
    battleState.controlledMember = 2;
    battleState.menu = BattleMenuState{1, MENU_ABILITY, 2, 0, 0, 0, 0};
    StepCommandMenu(RIGHT, 0);
    EXPECT_EQ(battleState.menu.cursor, 2);
    StepCommandMenu(DOWN, 0);
    EXPECT_EQ(battleState.menu.cursor, 0x0102) << "the slot still moves";
    battleState.menu = BattleMenuState{1, MENU_STRATEGY, 2, 0, 0, 0, 0};
    StepCommandMenu(LEFT, 0);
    EXPECT_EQ(battleState.menu.cursor, 2);
    u16 target = 2;
    CycleSelector(RIGHT, &target);
    EXPECT_EQ(target, 2);
    battleState.memberCursor = 2;
    EXPECT_FALSE(StepMemberSelect(RIGHT, 0));
    EXPECT_EQ(battleState.memberCursor, 2);
}

TEST_F(MenuTest, MemberSelectionSkipsTheFallenAndLocked) {
    partyBlock.members[1].hp = 0;
    partyBlock.members[2].ailments = AILMENT_BIND;
    battleState.memberCursor = 0;
    // From 0 the search passes the fallen 1 and the bound 2 to reach 3, then wraps to 0. LEFT from
    // 0 wraps the other way, to 3.
    StepMemberSelect(RIGHT, 0);
    EXPECT_EQ(battleState.memberCursor, 3);
    StepMemberSelect(RIGHT, 0);
    EXPECT_EQ(battleState.memberCursor, 0);
    StepMemberSelect(LEFT, 0);
    EXPECT_EQ(battleState.memberCursor, 3);
    EXPECT_TRUE(StepMemberSelect(NONE, PAD_CANCEL));
    EXPECT_EQ(battleState.controlledMember, 0) << "cancel keeps the member";
    // Cancel left memberCursor on 3, so this confirm hands control to 3 without another move.
    EXPECT_TRUE(StepMemberSelect(NONE, PAD_CONFIRM));
    EXPECT_EQ(battleState.controlledMember, 3);
    // Nobody else eligible: the search comes back to where it began.
    partyBlock.members[0].ailments = AILMENT_PARALYSIS;
    // Now all four are out, the starting member included. The search has to stop after one round
    // instead of looping for ever.
    partyBlock.members[3].hp = 0;
    battleState.memberCursor = 3;
    StepMemberSelect(RIGHT, 0);
    EXPECT_EQ(battleState.memberCursor, 3);
}

} // namespace
} // namespace battle_test
