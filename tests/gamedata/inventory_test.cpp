// The item lists: adding and removing with the acquisition ranks, the limits
// of 15 units and 255 items, the three sorts and recovery items.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "support/party_fixture.h"

namespace {

using namespace gamedata_test;

// The defaulted comparison covers id, quantity and order, so a list check fails if any one of them
// differs. An order of 0 marks the item acquired last, and higher values go back in time.
struct Row {
    u8 id, quantity, order;
    bool operator==(const Row&) const = default;
};

OwnedText Copy(const std::string& s) {
    return OwnedText::CopyOf(s.c_str());
}

// Fixture for tests that check list 0 as a whole. SetList writes the entries directly instead of
// going through ChangeItemCount, so a test can begin from any mix of positions and ranks.
class InventoryTest : public PartyTest {
  protected:
    // Puts usable items straight into list 0.
    void SetList(const std::vector<Row>& rows, u8 category = ITEM_USABLE) {
        // Some tests call SetList several times, so the old list goes before the new one is built.
        FreeInventoryList(0);
        InventoryList& l = partyBlock.inventories[0];
        // The array is sized to exactly the number of rows, because Count() is read as the number
        // of items held.
        l.entries = OwnedArray<InventoryEntry>(static_cast<u32>(rows.size()));
        // Name and sort key derive from the id, so id 3 gets "n3" and "k3". Ranks are stored
        // unchecked: callers pass each value from 0 to n-1 once.
        for (size_t i = 0; i < rows.size(); ++i)
            l.entries[i] = {Copy("n" + std::to_string(rows[i].id)),
                            Copy("k" + std::to_string(rows[i].id)),
                            category,
                            rows[i].id,
                            rows[i].quantity,
                            rows[i].order};
    }
    // Rows come back in list order, so comparing them checks positions as well as contents.
    // Category and texts are left out.
    std::vector<Row> Rows(u8 list = 0) const {
        std::vector<Row> rows;
        const InventoryList& l = partyBlock.inventories[list];
        for (u32 i = 0; i < l.entries.Count(); ++i)
            rows.push_back({l.entries[i].id, l.entries[i].quantity, l.entries[i].order});
        return rows;
    }
};

// Ranks must stay a gapless run from 0. A gain sets the item to 0 and raises the ranks that were
// below its old one; a deletion lowers the ranks above the removed one.
TEST_F(InventoryTest, AddingAndRemovingKeepsTheRanksInStep) {
    // Item 20 enters as a new entry and needs a file. Item 13 is already held and grows without
    // this test writing one.
    WriteItem(ITEM_USABLE, 20, {ITEM_HEAL_HP, 30});
    SetList({{10, 1, 1}, {11, 1, 0}, {12, 1, 3}, {13, 1, 5}, {14, 1, 2}, {15, 1, 4}});
    // The steps build on each other: each starts from the list the previous one left, so they
    // can't be reordered. The changed field is the expected return value, which is true even when
    // just 15 of 20 units fit.
    struct Step {
        const char* what;
        u8 id;
        i8 delta;
        bool changed;
        std::vector<Row> after;
    } steps[] = {
        {"one more of the item at position 3 with order 5 moves it to the front",
         13,
         1,
         true,
         {{13, 2, 0}, {10, 1, 2}, {11, 1, 1}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"removing all of the item with order 2 closes the gap",
         10,
         -1,
         true,
         {{13, 2, 0}, {11, 1, 1}, {12, 1, 3}, {14, 1, 2}, {15, 1, 4}}},
        {"20 of a new item give 15 at the front",
         20,
         20,
         true,
         {{20, 15, 0}, {13, 2, 1}, {11, 1, 2}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"an item at 15 takes no more and does not move",
         20,
         1,
         false,
         {{20, 15, 0}, {13, 2, 1}, {11, 1, 2}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"removing part of an item keeps its place and rank",
         13,
         -1,
         true,
         {{20, 15, 0}, {13, 1, 1}, {11, 1, 2}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"removing an item not held does nothing",
         99,
         -5,
         false,
         {{20, 15, 0}, {13, 1, 1}, {11, 1, 2}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"a delta of 0 does nothing",
         11,
         0,
         false,
         {{20, 15, 0}, {13, 1, 1}, {11, 1, 2}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"an item without a file is not added",
         77,
         1,
         false,
         {{20, 15, 0}, {13, 1, 1}, {11, 1, 2}, {12, 1, 4}, {14, 1, 3}, {15, 1, 5}}},
        {"removing more than is held deletes the entry",
         20,
         -100,
         true,
         {{13, 1, 0}, {11, 1, 1}, {12, 1, 3}, {14, 1, 2}, {15, 1, 4}}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ChangeItemCount(ITEM_USABLE, s.id, s.delta), s.changed) << s.what;
        EXPECT_EQ(Rows(), s.after) << s.what;
    }
    // The five remaining items hold one unit each, so each call deletes an entry, and the last
    // call must leave an empty list.
    for (u8 id : {13, 11, 12, 14, 15})
        ChangeItemCount(ITEM_USABLE, id, -1);
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 0);
    EXPECT_TRUE(partyBlock.inventories[0].entries.Empty());
}

TEST_F(InventoryTest, QuantitiesStopAtFifteen) {
    // The sum has to be clamped in a type wider than the i8 delta: 1 + 127 is 128, which an i8
    // can't hold, and must end at 15. 10 + 5 reaches the limit exactly, 14 + 5 passes it.
    struct Case {
        u8 start;
        i8 delta;
        u8 after;
    } cases[] = {{1, 1, 2}, {14, 1, 15}, {14, 5, 15}, {10, 5, 15}, {10, 4, 14}, {15, 1, 15}, {1, 127, 15}};
    for (const Case& c : cases) {
        SetList({{3, c.start, 0}});
        ChangeItemCount(ITEM_USABLE, 3, c.delta);
        // The casts make the message show numbers; u8 and i8 would be streamed as characters.
        EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 3), c.after) << int(c.start) << "+" << int(c.delta);
    }
}

TEST_F(InventoryTest, ANewItemTakesItsTextsFromItsFile) {
    WriteItem(ITEM_WEAPON, 4, {}, {}, "sword key");
    WriteItem(ITEM_USABLE, 5, {}, {}, ""); // no sort key in the file
    ASSERT_TRUE(ChangeItemCount(ITEM_WEAPON, 4, 1));
    ASSERT_TRUE(ChangeItemCount(ITEM_USABLE, 5, 1));
    // New entries go to the front, so the weapon added first is now at index 1 and the usable item
    // at index 0.
    const InventoryList& l = partyBlock.inventories[0];
    ASSERT_EQ(l.entries.Count(), 2u);
    EXPECT_STREQ(l.entries[1].name.Get(), "w_04");
    EXPECT_STREQ(l.entries[1].sortKey.Get(), "sword key");
    EXPECT_EQ(l.entries[1].category, ITEM_WEAPON);
    // A missing key must become an empty text, not a null one.
    ASSERT_TRUE(l.entries[0].sortKey);
    EXPECT_STREQ(l.entries[0].sortKey.Get(), "");
}

TEST_F(InventoryTest, TheListHoldsAtMost255Items) {
    WriteItem(ITEM_WEAPON, 0, {});
    std::vector<Row> rows;
    // Ids 0 to 253 give 254 entries whose rank equals both id and position. Weapon 0 shares its id
    // with a usable item but differs in category, so adding it makes a new entry.
    for (u32 id = 0; id < 254; ++id)
        rows.push_back({static_cast<u8>(id), 1, static_cast<u8>(id)});
    SetList(rows);
    EXPECT_TRUE(ChangeItemCount(ITEM_WEAPON, 0, 1)); // the 255th
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 255);
    EXPECT_EQ(partyBlock.inventories[0].entries[0].order, 0);
    // The former last entry moved from index 253 to 254, and its rank rose from 253 to 254 with
    // it.
    EXPECT_EQ(partyBlock.inventories[0].entries[254].order, 254);

    rows.push_back({254, 1, 254});
    SetList(rows); // 255 usable items
    std::vector<Row> before = Rows();
    EXPECT_FALSE(ChangeItemCount(ITEM_WEAPON, 0, 1)); // the 256th is refused
    // A refused item must not shift any rank or position either.
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(ChangeItemCount(ITEM_USABLE, 100, 1)); // items already held still grow
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 100), 2);
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 255);
}

TEST_F(InventoryTest, QueriesCountOnlyTheirCategoryInListOrder) {
    SetList({{1, 2, 0}, {7, 3, 1}});
    InventoryList& l = partyBlock.inventories[0];
    // SetList gives all rows one category, so the mixed list is assembled by hand in a larger
    // array, and the two existing entries are moved across.
    OwnedArray<InventoryEntry> grown(3);
    grown[0] = std::move(l.entries[0]);
    grown[1] = std::move(l.entries[1]);
    // Same id as the first usable item, but with 1 unit instead of 2, so a lookup that ignored the
    // category would return the wrong quantity.
    grown[2] = {Copy("sword"), Copy("s"), ITEM_WEAPON, 1, 1, 2};
    l.entries = std::move(grown);
    WriteItem(ITEM_USABLE, 7, {ITEM_HEAL_AP, 50});

    EXPECT_EQ(CountItemsInCategory(ITEM_USABLE), 2);
    EXPECT_EQ(CountItemsInCategory(ITEM_WEAPON), 1);
    EXPECT_EQ(CountItemsInCategory(ITEM_SHIELD), 0);
    // The index is zero-based and counts within the category: weapon 0 is the third entry of the
    // list. Past the end, the id query gives NO_ITEM and the quantity query 0.
    EXPECT_EQ(GetNthItemId(ITEM_USABLE, 1), 7);
    EXPECT_EQ(GetNthItemId(ITEM_WEAPON, 0), 1);
    EXPECT_EQ(GetNthItemId(ITEM_WEAPON, 1), NO_ITEM);
    EXPECT_EQ(GetNthItemQuantity(ITEM_USABLE, 1), 3);
    EXPECT_EQ(GetNthItemQuantity(ITEM_USABLE, 2), 0);
    EXPECT_EQ(GetItemQuantity(ITEM_WEAPON, 1), 1);
    EXPECT_EQ(GetItemQuantity(ITEM_SHIELD, 1), 0);
    ItemFileRecord r = GetNthItemRecord(ITEM_USABLE, 1);
    // The record holds the two parameter bytes written above, effect mask first and amount second.
    ASSERT_EQ(r.bytes.Count(), 2u);
    EXPECT_EQ(r.bytes[1], 50);
    ItemFileRecord none = GetNthItemRecord(ITEM_USABLE, 5);
    EXPECT_EQ(none.name.Get(), nullptr);
}

TEST_F(InventoryTest, EachCharacterHasItsOwnListWhileThePartyIsSplit) {
    WriteItem(ITEM_USABLE, 1, {});
    partyBlock.partyUnited = 0;
    // While the party is split, the current member's number selects the list, here list 3. While
    // united, list 0 is used.
    partyBlock.currentMember = 3;
    ASSERT_TRUE(ChangeItemCount(ITEM_USABLE, 1, 2));
    EXPECT_EQ(partyBlock.inventories[3].entries.Count(), 1);
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 0);
    // Setting the flag merges nothing: member 3's two units stay in list 3 and the query now looks
    // in list 0.
    partyBlock.partyUnited = 1;
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 1), 0);
}

// ---- Sorting ----------------------------------------------------------------

TEST(NameOrder, BytesCompareAsSignedValues) {
    // As signed values these bytes are -126 and -96, below the terminating 0. That is why even the
    // empty string counts as greater than this text.
    const char* sjis = "\x82\xA0"; // a Shift-JIS character
    struct Case {
        const char *a, *b;
        bool greater;
    } cases[] = {
        {"ab", "a", true},    {"a", "ab", false},        {"a", "a", false},    {"b", "a", true},
        {sjis, "a", false},   {"a", sjis, true},         {"", sjis, true},     {nullptr, "a", false},
        {"a", nullptr, true}, {nullptr, nullptr, false}, {nullptr, "", false},
    };
    // Null is never greater than anything, including another null, while "a" is greater than null.
    for (const Case& c : cases)
        EXPECT_EQ(IsNameGreater(c.a, c.b), c.greater)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
}

TEST_F(InventoryTest, SortsByEachKeyAscending) {
    SetList({{9, 1, 2}, {3, 1, 0}, {200, 1, 4}, {0, 1, 1}, {17, 1, 5}, {5, 1, 3}});
    // This pointer is read again after the sorts, so the test relies on them rearranging the
    // entries within the same array.
    InventoryEntry* e = partyBlock.inventories[0].entries.Data();
    const char* keys[] = {"b", "", "\x82\xA0", "a", nullptr, "ab"};
    for (u32 i = 0; i < 6; ++i) {
        e[i].sortKey = keys[i] ? Copy(keys[i]) : OwnedText{}; // a damaged entry without a key
    }

    SortInventory(SORT_BY_ORDER);
    std::vector<u8> orders;
    for (const Row& r : Rows())
        orders.push_back(r.order);
    EXPECT_EQ(orders, (std::vector<u8>{0, 1, 2, 3, 4, 5}));

    // Ids compare as unsigned: 200 comes last, whereas as a signed byte it would be -56 and come
    // first.
    SortInventory(SORT_BY_ID);
    std::vector<u8> ids;
    for (const Row& r : Rows())
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<u8>{0, 3, 5, 9, 17, 200}));

    SortInventory(SORT_BY_NAME);
    std::vector<std::string> sorted;
    // A null key is recorded as "", so the check doesn't fix which of the null and the empty key
    // comes first.
    for (u32 i = 0; i < 6; ++i)
        sorted.push_back(e[i].sortKey ? e[i].sortKey.Get() : "");
    // Shift-JIS first, then the empty keys, then ASCII.
    EXPECT_EQ(sorted, (std::vector<std::string>{"\x82\xA0", "", "", "a", "ab", "b"}));

    std::vector<Row> before = Rows();
    // A value outside the three sort kinds must leave the list as it is.
    SortInventory(3);
    EXPECT_EQ(Rows(), before);
}

TEST_F(InventoryTest, SortingAnEmptyOrOneEntryListChangesNothing) {
    SortInventory(SORT_BY_NAME);
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 0);
    SetList({{4, 2, 0}});
    SortInventory(SORT_BY_ID);
    EXPECT_EQ(Rows(), (std::vector<Row>{{4, 2, 0}}));
}

// ---- Recovery items -------------------------------------------------------------

class RecoveryTest : public InventoryTest {
  protected:
    // HP starts at half while AP and EN start full, so an AP or EN item has an effect only after a
    // test lowers the gauge. EN has no maximum field here; 255 is full.
    void SetUp() override {
        InventoryTest::SetUp();
        for (PartyMember& m : partyBlock.members) {
            m.maxHp = 200;
            m.hp = 100;
            m.maxAp = 50;
            m.ap = 50;
            m.en = 255;
        }
    }
    // One usable item with the effect mask and amount as list entry 0.
    void Hold(u8 id, u8 mask, u8 percent, u8 quantity = 3) {
        // The file supplies the effect and the list supplies the units. UseRecoveryItem takes a
        // position in the list, not an id, which is why the tests pass 0 whatever id is held.
        WriteItem(ITEM_USABLE, id, {mask, percent});
        SetList({{id, quantity, 0}});
    }
};

TEST_F(RecoveryTest, HealsTheMemberAndUsesOneUnit) {
    Hold(0, ITEM_HEAL_HP, 30);
    EXPECT_EQ(UseRecoveryItem(1, 0), 1);
    // The amount is a percentage of the maximum: 30 % of 200 is 60, so 100 becomes 160. A
    // percentage of current HP would give 130.
    EXPECT_EQ(partyBlock.members[1].hp, 160u);
    EXPECT_EQ(partyBlock.members[0].hp, 100u);
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 0), 2);
}

TEST_F(RecoveryTest, AnItemWithNoEffectIsKept) {
    struct Case {
        const char* what;
        u8 mask, percent;
        void (*prepare)();
    } cases[] = {
        {"HP already full", ITEM_HEAL_HP, 30, [] { partyBlock.members[1].hp = 200; }},
        {"HP healing does not raise the fallen", ITEM_HEAL_HP, 30, [] { partyBlock.members[1].hp = 0; }},
        {"AP already full", ITEM_HEAL_AP, 30, [] {}},
        {"EN already full", ITEM_HEAL_EN, 30, [] {}},
        {"not poisoned", ITEM_CURE_POISON, 0, [] {}},
        {"nobody to revive", ITEM_REVIVE, 50, [] {}},
        // 1 % of 50 HP rounds to 0, which must not empty the gauge.
        {"an amount that rounds to nothing", ITEM_HEAL_HP, 1, [] { partyBlock.members[1].maxHp = 50; }},
    };
    for (const Case& c : cases) {
        // Each case resets the party by hand so that changes such as a lowered maxHp don't reach
        // the next one. The framework also runs SetUp and TearDown around the whole test, so both
        // must bear repeated calls.
        SetUp();
        c.prepare();
        Hold(2, c.mask, c.percent);
        // Read after prepare, since several cases change HP there.
        u32 hp = partyBlock.members[1].hp;
        EXPECT_EQ(UseRecoveryItem(1, 0), 0) << c.what;
        EXPECT_EQ(partyBlock.members[1].hp, hp) << c.what;
        EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 2), 3) << c.what;
        TearDown();
    }
}

TEST_F(RecoveryTest, WholePartyItemsReachEveryoneOnlyWhileUnited) {
    // 10 % of 200 adds 20 to each member, although member 2 is the one named as target.
    Hold(4, ITEM_HEAL_HP | ITEM_WHOLE_PARTY, 10);
    ASSERT_EQ(UseRecoveryItem(2, 0), 1);
    for (const PartyMember& m : partyBlock.members)
        EXPECT_EQ(m.hp, 120u);

    partyBlock.partyUnited = 0;
    partyBlock.currentMember = 0; // list 0 stays the list in use
    // With the party split, the same item reaches just its target: member 2 goes from 120 to 140
    // and member 1 stays at 120.
    ASSERT_EQ(UseRecoveryItem(2, 0), 1);
    EXPECT_EQ(partyBlock.members[2].hp, 140u);
    EXPECT_EQ(partyBlock.members[1].hp, 120u);
}

TEST_F(RecoveryTest, CuresAndRevival) {
    // Static, because the placement callback has no captures and can reach the vector only that
    // way. It is cleared since it outlives a single run of the test.
    static std::vector<u8> placed;
    placed.clear();
    SetRevivePlacement([](u8 member) { placed.push_back(member); });
    partyBlock.members[0].hp = 0;
    partyBlock.members[3].hp = 0;
    // Slow is not in the item's mask, so it must survive the cure that removes the other two.
    partyBlock.members[1].ailments = AILMENT_POISON | AILMENT_PARALYSIS | AILMENT_SLOW;
    Hold(9, ITEM_REVIVE | ITEM_CURE_POISON | ITEM_CURE_PARALYSIS | ITEM_WHOLE_PARTY, 50, 1);
    ASSERT_EQ(UseRecoveryItem(0, 0), 1);
    EXPECT_EQ(partyBlock.members[0].hp, 100u);
    EXPECT_EQ(partyBlock.members[3].hp, 100u);
    // Reviving gives 50 % of 200 to the fallen and adds nothing to members still standing, so
    // member 2 keeps its 100.
    EXPECT_EQ(partyBlock.members[2].hp, 100u);
    EXPECT_EQ(partyBlock.members[1].ailments, AILMENT_SLOW);
    // The callback runs once for each revived member, in member order.
    EXPECT_EQ(placed, (std::vector<u8>{0, 3}));
    // The last unit is gone with its entry.
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 0);
}

TEST_F(RecoveryTest, ApAndEnHealByTheirOwnMaximum) {
    partyBlock.members[1].ap = 0;
    partyBlock.members[1].en = 0;
    Hold(6, ITEM_HEAL_AP | ITEM_HEAL_EN, 50);
    ASSERT_EQ(UseRecoveryItem(1, 0), 1);
    EXPECT_EQ(partyBlock.members[1].ap, 25);
    // 50 % of 255 is 127.5 and is rounded down to 127, while AP gets 50 % of its own maximum of
    // 50.
    EXPECT_EQ(partyBlock.members[1].en, 127);
}

TEST_F(RecoveryTest, NoSuchItemOrMemberDoesNothing) {
    // The list is still empty here, so position 0 doesn't exist. The calls after Hold try a
    // position past the single entry and then a member number past the last.
    EXPECT_EQ(UseRecoveryItem(0, 0), 0);
    Hold(1, ITEM_HEAL_HP, 50);
    EXPECT_EQ(UseRecoveryItem(0, 1), 0);
    EXPECT_EQ(UseRecoveryItem(4, 0), 0);
    // A usable item whose file has no parameters.
    WriteItem(ITEM_USABLE, 8, {});
    // The item is held and its position is valid, but without an effect mask the use must return
    // 0.
    SetList({{8, 1, 0}});
    EXPECT_EQ(UseRecoveryItem(0, 0), 0);
}

} // namespace
