// Records that own their arrays and texts: a copy does not compile, a move
// hands everything over, and assigning {} frees.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "datakit/gamedata_writer.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "support/temp_dir.h"

namespace {

// True only when both copies are rejected and both moves are noexcept. A record takes on the
// traits of its members, so one member with a copying or throwing move turns this false and stops
// the build at the asserts below.
template <class T>
constexpr bool MOVE_ONLY = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
                           std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;

static_assert(MOVE_ONLY<OwnedText> && MOVE_ONLY<OwnedArray<u8>> && MOVE_ONLY<OwnedArray<OwnedText>>);
static_assert(MOVE_ONLY<ItemFileRecord> && MOVE_ONLY<DataTable> && MOVE_ONLY<MonsterFileRecord> &&
              MOVE_ONLY<PlacementRecord> && MOVE_ONLY<EventCommandRecord>);
static_assert(MOVE_ONLY<MapRecord> && MOVE_ONLY<MapCell> && MOVE_ONLY<MapEvent> && MOVE_ONLY<MapNpc> &&
              MOVE_ONLY<EncounterZone> && MOVE_ONLY<EventScript>);
static_assert(MOVE_ONLY<Actor> && MOVE_ONLY<PartyMember> && MOVE_ONLY<EnemyActor> && MOVE_ONLY<PartyBlock>);

// The second name, the second byte list and the second table are empty on purpose, so that the
// move test also covers records holding nothing in some of their places.
datakit::MonsterDesc TwoTableMonster() {
    datakit::MonsterDesc m;
    m.names = {"golem", ""};
    m.tables = {datakit::TableDesc{{1, 2, 3}, {400}, {70000}, {{9, 8}, {}}, {{0xBEEF}}, {}},
                datakit::TableDesc{}};
    return m;
}

TEST(OwnedRecords, AMoveHandsTheArraysOverAndLeavesTheSourceEmpty) {
    MonsterFileRecord from = datakit::MakeMonsterRecord(TwoTableMonster());
    // Both addresses are taken before the move, because afterwards the source has no storage left
    // to ask. Finding the same addresses in the target proves that no new arrays were allocated.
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
    // An empty record replaces the filled one, so its arrays are released here and not only at the
    // end of the scope.
    to = {};
    EXPECT_TRUE(to.tables.Empty());
}

// A 1 x 1 map with little in it, but with each side-by-side list filled: two layers with turns 1
// and 2, one event entry, one event whose second page alone has a condition, and one NPC with the
// parameters 7 and 8.
datakit::MapDesc OneCellMap() {
    datakit::MapDesc d;
    d.sizeX = d.sizeZ = 1;
    d.musicNumber = "03";
    d.eventFiles = {"intro"};
    d.cells = {datakit::CellDesc{{{1, 2, 3, 1}, {4, 5, 6, 2}}, {}, {{0, 0, 8}}}};
    d.events = {{{1, 0, 0, {}}, {2, 0, 0, {{0, {1, 2, 0, 0}}}}}};
    d.npcs = {{16, 0, 16, 0, {7, 8}, 0}};
    return d;
}

TEST(OwnedRecords, AMapMovesWithItsCellsEventsAndScripts) {
    datakit::ScriptDesc two;
    two.commands = {{0x0100, datakit::EventBlock({}, {1, 1})}, {0x0100, {}}};
    // The map description names only "intro" but two scripts are passed, so the second gets a name
    // made from its index, "e_1". Its two commands share a code and differ in that only the first
    // has a block.
    MapRecord from = datakit::MakeMapWithScripts(OneCellMap(), {datakit::ScriptDesc{}, two});
    ASSERT_EQ(from.eventFiles.Count(), 2u) << "the second script is named for the map";
    EXPECT_STREQ(from.eventFiles[0].Get(), "intro");
    EXPECT_STREQ(from.eventFiles[1].Get(), "e_1");
    ASSERT_EQ(from.scripts.Count(), 2u);
    EXPECT_EQ(from.scripts[0].CommandCount(), 0u);
    ASSERT_EQ(from.scripts[1].CommandCount(), 2u);
    EXPECT_EQ(from.scripts[1].blockLengths[1], 0u);
    // A command without a block still gets an array, made up of padding alone. Only blockLengths,
    // 0 here, tells the real content from the padding, so the array's own count must not be taken
    // for the block's length.
    EXPECT_EQ(from.scripts[1].blocks[1].Count(), EVENT_BLOCK_PADDING) << "padded as the loader pads";
    const MapCell& cell = from.cells[0][0];
    EXPECT_EQ(cell.LayerCount(), 2u);
    // Turn 2 has to come out as an angle of pi, half a circle; the turn and the angle are kept in
    // two lists under the same layer index.
    EXPECT_EQ(cell.layerTurns[1], 2);
    EXPECT_FLOAT_EQ(cell.layerAngles[1], 3.14159265f);
    EXPECT_EQ(cell.EventEntryCount(), 1u);
    EXPECT_EQ(from.events[0].PageCount(), 2u);
    EXPECT_TRUE(from.events[0].pageConditions[0].Empty());
    EXPECT_EQ(from.events[0].pageConditions[1].Count(), 1u);
    // These addresses lie two levels down, in a cell within a column and in a script within the
    // map. They stay the same only if the outer arrays are handed over whole, without rebuilding
    // their elements.
    const u8* meshes = cell.layerMeshes.Data();
    const u16* code = from.scripts[1].codes.Data();

    MapRecord to = std::move(from);
    EXPECT_TRUE(from.cells.Empty());
    EXPECT_TRUE(from.scripts.Empty());
    EXPECT_FALSE(from.musicNumber);
    EXPECT_EQ(to.cells[0][0].layerMeshes.Data(), meshes) << "moved, not copied";
    EXPECT_EQ(to.scripts[1].codes.Data(), code);
    EXPECT_EQ(to.npcs[0].params[1], 8);
    to = {};
    EXPECT_TRUE(to.events.Empty());
    EXPECT_TRUE(to.npcs.Empty());
}

// Lists that run side by side are written with one count, so a record whose
// lists disagree cannot be written as if they agreed.
TEST(OwnedRecords, SideBySideListsOfUnequalLengthAreNotWritten) {
    test_support::TempDir dir("owned-records");
    // The undamaged map must be written first. Otherwise the refusals below could come from the
    // directory or the description rather than from the damage.
    ASSERT_TRUE(datakit::WriteMapFile(dir.File("whole.rmd"), datakit::MakeMapRecord(OneCellMap())));
    // Each damage is a lambda without captures, which converts to the plain function pointer, and
    // it upsets one list while its neighbours keep their length: one turn against two layers, for
    // example.
    struct Case {
        const char* what;
        void (*damage)(MapRecord&);
    } cases[] = {
        {"a layer without its turn", [](MapRecord& m) { m.cells[0][0].layerTurns = OwnedArray<u8>(1); }},
        {"an event entry without its height", [](MapRecord& m) { m.cells[0][0].eventHeights = {}; }},
        {"a page without its conditions", [](MapRecord& m) { m.events[0].pageConditions = {}; }},
        {"a column short of the map's size", [](MapRecord& m) { m.cells[0] = {}; }},
    };
    for (const Case& c : cases) {
        // A new record is built for each case, since a MapRecord cannot be copied and the damage
        // of one case must not carry over into the next.
        MapRecord m = datakit::MakeMapRecord(OneCellMap());
        c.damage(m);
        EXPECT_FALSE(datakit::WriteMapFile(dir.File("damaged.rmd"), m)) << c.what;
    }
    datakit::ScriptDesc s;
    s.commands = {{0x0100, datakit::EventBlock({}, {1, 1})}};
    EventScript script = datakit::MakeEventScript(s);
    // One command remains while the list of lengths is empty, so code count and length count are 1
    // and 0.
    script.blockLengths = {};
    EXPECT_FALSE(datakit::WriteEventScript(dir.File("damaged.red"), script))
        << "a command without its length";
}

TEST(OwnedRecords, OptionalParametersPastTheEndReadAsZero) {
    datakit::ItemDesc d;
    d.bytes = {7, 9};
    ItemFileRecord item = datakit::MakeItemRecord(d);
    struct Case {
        // With two bytes stored, index 2 is the first one past the end. The largest u32 would slip
        // through a bounds check that adds to the index and wraps.
        u32 index;
        u8 value;
    } cases[] = {{0, 7}, {1, 9}, {2, 0}, {255, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(item.bytes.ValueAt(c.index), c.value) << c.index;
    // No words were described, so the array has no storage at all; ValueAt must answer 0 without
    // touching the null pointer.
    EXPECT_EQ(item.words.ValueAt(0), 0);
    EXPECT_EQ(item.words.Data(), nullptr);
}

TEST(OwnedRecordsDeathTest, AnIndexPastTheEndStopsInsteadOfReadingBeyond) {
    // In this style the death test starts the test program afresh for each dying statement instead
    // of going on in a forked copy, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OwnedArray<u16> words(3);
    words[2] = 5;
    EXPECT_EQ(words[2], 5);
    // Index 3 is one past the last of three elements. The empty pattern accepts whatever the dying
    // process prints, so only the stop itself is checked.
    EXPECT_DEATH(words[3] = 1, "");
    const OwnedArray<u8> none;
    EXPECT_DEATH((void)none[0], "");
}

TEST(OwnedRecords, ACopiedTextIsItsOwnAndAMoveHandsItOn) {
    char source[] = "slime";
    OwnedText t = OwnedText::CopyOf(source);
    // Changing the source after the copy would show through in t if it had kept the pointer
    // instead of the characters.
    source[0] = 'X';
    EXPECT_STREQ(t.Get(), "slime");
    // A null source gives a text that tests false, the same state in which a move leaves its
    // source.
    EXPECT_FALSE(OwnedText::CopyOf(nullptr));
    OwnedText taken = std::move(t);
    EXPECT_FALSE(t);
    EXPECT_STREQ(taken.Get(), "slime");
}

} // namespace
