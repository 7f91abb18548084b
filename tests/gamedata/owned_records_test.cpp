// Records that own their arrays and texts: a copy does not compile, a move
// hands everything over, and assigning {} frees.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "datakit/gamedata_writer.h"
#include "gamedata/data_records.h"

namespace {

template <class T>
constexpr bool MOVE_ONLY = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
                           std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;

static_assert(MOVE_ONLY<OwnedText> && MOVE_ONLY<OwnedArray<u8>> && MOVE_ONLY<OwnedArray<OwnedText>>);
static_assert(MOVE_ONLY<ItemFileRecord> && MOVE_ONLY<DataTable> && MOVE_ONLY<MonsterFileRecord> &&
              MOVE_ONLY<PlacementRecord> && MOVE_ONLY<EventCommandRecord>);

datakit::MonsterDesc TwoTableMonster() {
    datakit::MonsterDesc m;
    m.names = {"golem", ""};
    m.tables = {datakit::TableDesc{{1, 2, 3}, {400}, {70000}, {{9, 8}, {}}, {{0xBEEF}}, {}},
                datakit::TableDesc{}};
    return m;
}

TEST(OwnedRecords, AMoveHandsTheArraysOverAndLeavesTheSourceEmpty) {
    MonsterFileRecord from = datakit::MakeMonsterRecord(TwoTableMonster());
    const u8* list = from.tables[0].byteLists[0].Data();
    const char* name = from.names[0].Get();

    MonsterFileRecord to = std::move(from);
    EXPECT_TRUE(from.names.Empty());
    EXPECT_TRUE(from.tables.Empty());
    ASSERT_EQ(to.tables.Count(), 2u);
    EXPECT_EQ(to.tables[0].byteLists[0].Data(), list) << "moved, not copied";
    EXPECT_EQ(to.names[0].Get(), name);
    EXPECT_EQ(to.names[1].Get(), nullptr) << "an empty text is stored as none";

    // Assigning a loaded record over another frees the old one's arrays
    // (the leak checker of the sanitizer build sees it if not).
    to = datakit::MakeMonsterRecord(TwoTableMonster());
    EXPECT_NE(to.tables[0].byteLists[0].Data(), nullptr);
    to = {};
    EXPECT_TRUE(to.tables.Empty());
}

TEST(OwnedRecords, OptionalParametersPastTheEndReadAsZero) {
    datakit::ItemDesc d;
    d.bytes = {7, 9};
    ItemFileRecord item = datakit::MakeItemRecord(d);
    struct Case {
        u32 index;
        u8 value;
    } cases[] = {{0, 7}, {1, 9}, {2, 0}, {255, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(item.bytes.ValueAt(c.index), c.value) << c.index;
    EXPECT_EQ(item.words.ValueAt(0), 0);
    EXPECT_EQ(item.words.Data(), nullptr);
}

TEST(OwnedRecordsDeathTest, AnIndexPastTheEndStopsInsteadOfReadingBeyond) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OwnedArray<u16> words(3);
    words[2] = 5;
    EXPECT_EQ(words[2], 5);
    EXPECT_DEATH(words[3] = 1, "");
    const OwnedArray<u8> none;
    EXPECT_DEATH((void)none[0], "");
}

TEST(OwnedRecords, ACopiedTextIsItsOwnAndReleasingItHandsItOn) {
    char source[] = "slime";
    OwnedText t = OwnedText::CopyOf(source);
    source[0] = 'X';
    EXPECT_STREQ(t.Get(), "slime");
    EXPECT_FALSE(OwnedText::CopyOf(nullptr));
    char* taken = t.Release();
    EXPECT_FALSE(t);
    EXPECT_STREQ(taken, "slime");
    delete[] taken;
}

} // namespace
