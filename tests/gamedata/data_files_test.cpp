// The item, monster, placement, map and event-script files: written by
// datakit, read back by the game's loaders, and damaged files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "datakit/gamedata_writer.h"
#include "gamedata/game_data_loader.h"
#include "support/temp_dir.h"

namespace {

using namespace datakit;

// Sample builders give valid descriptions, which the tests write into a temporary game folder and
// load through gameDataLoader, or write to a plain file whose bytes go to a Parse function from
// memory. The refusal tests break one thing in valid data and look at results such as the return
// value, the reason in LastLoadFailure and whether the record was emptied. That reason is shared
// by the loaders, so it has to be read before the next load. Later tests rely on byte offsets and
// out-of-range numbers that follow from the samples, so changing a sample can move them.
std::string Text(const char* s) {
    return s ? std::string(s) : std::string("<null>");
}
// Going through the pointer overload makes a null text compare as "<null>", so it can't pass for
// an empty one.
std::string Text(const OwnedText& s) {
    return Text(s.Get());
}

// "回復薬" in CP932: its second bytes include 0x5C, which must survive as a
// name byte.
const std::string SJIS_NAME = "\x89\xF1\x95\x9C\x96\xF2";

// The description and the word list are left empty on purpose, since the round trip checks that
// both come back as null pointers. The lengths here also fix where the category byte lies in the
// damaged-file test.
ItemDesc SampleItem() {
    ItemDesc item;
    item.name = SJIS_NAME;
    item.sortKey = "kaifukuyaku";
    item.description = "";
    item.category = ITEM_USABLE;
    item.bytes = {0x81, 30};
    item.words = {};
    item.dwords = {120, 60};
    return item;
}

// One table is filled in every kind of list and the other is wholly empty, so a reader that loses
// its place after an empty list or table shows up. The empty second name is there for the same
// reason.
MonsterDesc SampleMonster() {
    MonsterDesc m;
    m.names = {"slime", "", "second name"};
    TableDesc t;
    t.bytes.assign(MONSTER_TABLE_BYTES, 0);
    // Each byte is its index plus one, so a value read from a neighbouring position doesn't match.
    // The words below do the same from 1000 upwards.
    for (u32 i = 0; i < MONSTER_TABLE_BYTES; ++i)
        t.bytes[i] = static_cast<u8>(i + 1);
    t.words.assign(MONSTER_TABLE_WORDS, 0);
    for (u32 i = 0; i < MONSTER_TABLE_WORDS; ++i)
        t.words[i] = static_cast<u16>(1000 + i);
    t.dwords = {70000};
    // The third list starts with an item category, here 3. The placement test raises it to 4 to
    // make the monster unusable.
    t.byteLists = {{40, 1, 6, 41, 5, 7}, {}, {3, 2, 50}};
    t.wordLists = {{0xBEEF}};
    t.dwordLists = {{}, {0xDEADBEEF, 7}};
    m.tables = {t, TableDesc{}};
    return m;
}

// Two names and two entries, with kinds 0 and 1 as indices into the names. Kind 2 is therefore the
// first bad value, which the damaged-file test uses.
PlacementDesc SamplePlacement() {
    PlacementDesc p;
    p.partyCellZ = 1;
    p.partyCellX = 2;
    p.monsterNames = {"slime", "bat"};
    // Each entry takes six bytes in the file, kind first, so the two entries fill the last 12
    // bytes and their count sits 13 bytes from the end.
    p.entries = {{0, 1, 1, 10, 99, 20}, {1, 0, 2, 30, 0, 40}};
    return p;
}

// A 2 x 2 map with layers, two floors in one cell, event entries, two
// events (one with two pages and conditions), a person and a zone.
MapDesc SampleMap() {
    // The list sizes are small so that the index tests can step just past them: two events, two
    // event files, two ground variants, one encounter group, one sheet and one zone.
    MapDesc m;
    m.cellShift = 0;
    m.startEvent = 1;
    m.sizeX = 2;
    m.sizeZ = 2;
    m.cameraType = 3;
    m.cameraValues = {1, 200, 300, 16383, 65535, 0};
    m.musicNumber = "12";
    m.groundTexture = "gr_00";
    m.eventFiles = {"ev_a", "ev_b"};
    m.models = {"house"};
    m.textures = {"wall", "roof"};
    m.encounterGroups = {"grp_1"};
    m.groundVariants = {"bg_1", "bg_2"};
    m.sheets = {"npc_0"};
    CellDesc a;
    // The third number of a layer is its texture and the fourth its angle in quarter turns, so 3
    // loads as 270 degrees.
    a.layers = {{1, 2, 3, 0}, {4, 5, 6, 3}};
    a.shapes = {{0, {0, 0, 0, 0}}, {8, {1, 2, 3, 4}}};
    a.eventEntries = {{0, 0, 32}, {1, 4, 16}};
    a.noEncounter = 0;
    a.zone = 0;
    // Backgrounds count from one, so 2 names "bg_2", the last variant. The zone above counts from
    // zero.
    a.background = 2;
    a.minLevel = 3;
    a.maxLevel = 7;
    CellDesc b;
    b.layers = {{9, 9, 9, 1}};
    // The order is x outer, z inner: with two cells in z, the third entry lands at cells[1][0] and
    // the fourth at cells[1][1].
    m.cells = {a, b, CellDesc{}, b};
    // A page starts with its script and sheet, then its facing. Scripts run up to the number of
    // event files, so the 2 in the second page is the highest that two files allow, and 0 is
    // accepted as well.
    PageDesc first{1, 0, 2, {}};
    PageDesc second{2, 1, 4, {{0, {1, 2, 0, 0}}, {1, {3, 4, 0xFFFFFFFF, 9}}}};
    m.events = {{first, second}, {PageDesc{0, 0, 0, {}}}};
    // The last number of a person is an event index counted from zero. The values 65535 and 0xFFFF
    // fill 16 bits, so a signed read would turn them into -1.
    m.npcs = {{300, 1, 65535, 2, {}, 0}, {16, 0, 48, 1, {5, 6, 0xFFFF}, 1}};
    // The groups count from one, so both name "grp_1". After them come the least and greatest
    // steps, 10 and 30, and the chance of 50.
    m.zones = {{{1, 1}, 10, 30, 50}};
    return m;
}

// The three commands cover a block with all four lists, one without strings, and one with no bytes
// at all.
ScriptDesc SampleScript() {
    ScriptDesc s;
    s.flags = 2;
    s.commands = {
        {0x0000, EventBlock({SJIS_NAME, "hello"}, {1, 2}, {300}, {70000})},
        {0x0100, EventBlock({}, {4, 9})},
        {0x0C01, {}},
    };
    return s;
}

// Each test gets a new fixture object and so a new folder, which keeps files written by one test
// from being found by another.
class DataFilesTest : public ::testing::Test {
  protected:
    // The loaders take their folder from shared state, so it is pointed at this test's directory
    // before anything is loaded. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(UseGameDataFolder(dir.path())); }
    std::string Read(const std::string& name) const { return dir.Read(name); }
    test_support::TempDir dir;
};

// ---- Round trips ---------------------------------------------------------------

TEST_F(DataFilesTest, ItemRoundTripKeepsEveryFieldAndNullsEmptyTexts) {
    // The category and the number 8 choose the file on both sides, so writer and loader must agree
    // on the path as well as on the contents.
    ASSERT_TRUE(WriteItemInto(dir.path(), ITEM_USABLE, 8, SampleItem()));
    ItemFileRecord r = LoadItemRecord(ITEM_USABLE, 8);
    EXPECT_EQ(Text(r.name), SJIS_NAME);
    EXPECT_EQ(Text(r.sortKey), "kaifukuyaku");
    // A text of length zero loads as a null pointer, not as "". Code that uses a loaded
    // description has to allow for that.
    EXPECT_EQ(r.description.Get(), nullptr);
    EXPECT_EQ(r.category, ITEM_USABLE);
    ASSERT_EQ(r.bytes.Count(), 2u);
    EXPECT_EQ(r.bytes[0], 0x81);
    EXPECT_EQ(r.bytes[1], 30);
    EXPECT_EQ(r.words.Count(), 0u);
    // An empty list holds no allocation, so its data pointer is null and only the count may be
    // relied on.
    EXPECT_EQ(r.words.Data(), nullptr);
    ASSERT_EQ(r.dwords.Count(), 2u);
    EXPECT_EQ(r.dwords[0], 120u);
    EXPECT_EQ(r.dwords[1], 60u);
}

TEST_F(DataFilesTest, ItemNamesAreStoredScrambled) {
    ASSERT_TRUE(WriteItemInto(dir.path(), ITEM_USABLE, 8, SampleItem()));
    std::string file = Read("item/i_08.kri");
    // This keeps the substr below inside the file: one length byte and the 6 name bytes need at
    // least 7.
    ASSERT_GE(file.size(), 1 + SJIS_NAME.size());
    EXPECT_EQ(static_cast<u8>(file[0]), SJIS_NAME.size());
    std::string stored = file.substr(1, SJIS_NAME.size());
    EXPECT_NE(stored, SJIS_NAME);
    // The key is seeded with the length of the name, so the 6 from the length byte is needed
    // before any of the text can be restored. A key made for another length would not be the one
    // the writer used.
    RunningKeyXor key(static_cast<u32>(SJIS_NAME.size()));
    key.UnscrambleInPlace(reinterpret_cast<u8*>(stored.data()), static_cast<u32>(stored.size()));
    EXPECT_EQ(stored, SJIS_NAME);
}

TEST_F(DataFilesTest, MonsterRoundTripKeepsTablesAndLists) {
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "slime", SampleMonster()));
    MonsterFileRecord r;
    ASSERT_TRUE(gameDataLoader.LoadMonsterFile("slime", &r));
    ASSERT_EQ(r.names.Count(), 3u);
    EXPECT_EQ(Text(r.names[0]), "slime");
    // The empty name keeps its slot as a null text, so "second name" stays at index 2 and does not
    // move up.
    EXPECT_EQ(r.names[1].Get(), nullptr);
    EXPECT_EQ(Text(r.names[2]), "second name");
    ASSERT_EQ(r.tables.Count(), 2u);
    const DataTable& t = r.tables[0];
    ASSERT_EQ(t.bytes.Count(), MONSTER_TABLE_BYTES);
    EXPECT_EQ(t.bytes[MONSTER_SHEET], MONSTER_SHEET + 1);
    ASSERT_EQ(t.words.Count(), MONSTER_TABLE_WORDS);
    // The last word is checked because it depends on all the words before it being read at the
    // right width.
    EXPECT_EQ(t.words[MONSTER_TABLE_WORDS - 1], 1000 + MONSTER_TABLE_WORDS - 1);
    ASSERT_EQ(t.dwords.Count(), 1u);
    EXPECT_EQ(t.dwords[0], 70000u);
    ASSERT_EQ(t.byteLists.Count(), 3u);
    EXPECT_EQ(t.byteLists[0].Count(), 6u);
    EXPECT_EQ(t.byteLists[0][3], 41);
    EXPECT_EQ(t.byteLists[1].Count(), 0u);
    EXPECT_EQ(t.byteLists[1].Data(), nullptr);
    EXPECT_EQ(t.byteLists[2][2], 50);
    ASSERT_EQ(t.wordLists.Count(), 1u);
    EXPECT_EQ(t.wordLists[0][0], 0xBEEF);
    ASSERT_EQ(t.dwordLists.Count(), 2u);
    EXPECT_EQ(t.dwordLists[0].Data(), nullptr);
    EXPECT_EQ(t.dwordLists[1][0], 0xDEADBEEFu);
    // A table without any contents still takes up its place among the tables, with every count at
    // zero.
    const DataTable& empty = r.tables[1];
    EXPECT_EQ(empty.bytes.Count() + empty.words.Count() + empty.dwords.Count() + empty.byteLists.Count(), 0u);
    EXPECT_EQ(empty.bytes.Data(), nullptr);
}

TEST_F(DataFilesTest, PlacementLoadsEveryNamedMonster) {
    // Both monsters share all their other data, so the first name is what tells their records
    // apart below.
    MonsterDesc bat = SampleMonster();
    bat.names = {"bat"};
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "slime", SampleMonster()));
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "bat", bat));
    ASSERT_TRUE(WritePlacementInto(dir.path(), "grp_1", SamplePlacement()));
    PlacementRecord p;
    OwnedArray<MonsterFileRecord> monsters;
    ASSERT_TRUE(gameDataLoader.LoadPlacementFile("grp_1", &p, &monsters));
    // The Z cell comes before the X cell in the file. The values 1 and 2 differ so that a swap
    // fails.
    EXPECT_EQ(p.partyCellZ, 1);
    EXPECT_EQ(p.partyCellX, 2);
    ASSERT_EQ(p.monsterNames.Count(), 2u);
    EXPECT_EQ(Text(p.monsterNames[1]), "bat");
    ASSERT_EQ(p.entries.Count(), 2u);
    EXPECT_EQ(p.entries[0].offsetX, 10);
    // The reserved byte is stored and given back as it was. Skipping it in the reader would put
    // offsetZ one byte off.
    EXPECT_EQ(p.entries[0].reserved, 99);
    EXPECT_EQ(p.entries[0].offsetZ, 20);
    EXPECT_EQ(p.entries[1].kind, 1);
    EXPECT_EQ(p.entries[1].cellX, 2);
    // Monsters are loaded one for each name and in the order of the names, so an entry's kind can
    // index either list.
    ASSERT_EQ(monsters.Count(), 2u);
    EXPECT_EQ(Text(monsters[0].names[0]), "slime");
    EXPECT_EQ(Text(monsters[1].names[0]), "bat");
    // A second load into the same records replaces what they held.
    ASSERT_TRUE(WritePlacementInto(dir.path(), "grp_2", PlacementDesc{0, 0, {"bat"}, {{0, 0, 0, 0, 0, 0}}}));
    ASSERT_TRUE(gameDataLoader.LoadPlacementFile("grp_2", &p, &monsters));
    // The count drops from 2 to 1 and "bat" moves to index 0, which shows that the second load did
    // not append to the first.
    ASSERT_EQ(monsters.Count(), 1u);
    EXPECT_EQ(Text(monsters[0].names[0]), "bat");
    EXPECT_EQ(p.entries.Count(), 1u);
}

TEST_F(DataFilesTest, MapRoundTripKeepsCellsEventsPeopleZonesAndScripts) {
    ASSERT_TRUE(WriteMapInto(dir.path(), "town", SampleMap()));
    // Loading the map also loads the scripts it lists as event files, so "ev_a" and "ev_b" have to
    // be in the folder by then. They end up in scripts in the same order.
    ASSERT_TRUE(WriteScriptInto(dir.path(), "ev_a", SampleScript()));
    ASSERT_TRUE(WriteScriptInto(dir.path(), "ev_b", ScriptDesc{}));
    MapRecord m{};
    ASSERT_TRUE(gameDataLoader.LoadMapFile("town", &m));
    EXPECT_EQ(m.startEvent, 1);
    EXPECT_EQ(m.cameraType, 3);
    EXPECT_EQ(m.cameraValues[3], 16383);
    EXPECT_EQ(m.cameraValues[4], 65535);
    EXPECT_EQ(Text(m.musicNumber), "12");
    EXPECT_EQ(Text(m.groundTexture), "gr_00");
    ASSERT_EQ(m.textures.Count(), 2);
    EXPECT_EQ(Text(m.textures[1]), "roof");
    EXPECT_EQ(Text(m.sheets[0]), "npc_0");
    ASSERT_EQ(m.sizeX, 2);
    ASSERT_EQ(m.sizeZ, 2);
    const MapCell& a = m.cells[0][0];
    ASSERT_EQ(a.LayerCount(), 2);
    EXPECT_EQ(a.layerTextures[1], 6);
    EXPECT_EQ(a.layerAngles[0], 0.0f);
    // Angles are stored as quarter turns and loaded as radians: 0 gives 0, and 3 gives 270 degrees
    // times 0.017453292. The comparison is exact, so the loader has to multiply in the same way.
    EXPECT_EQ(a.layerAngles[1], static_cast<f32>(270) * 0.017453292f);
    ASSERT_EQ(a.shapes.Count(), 2);
    EXPECT_EQ(a.shapes[1].type, 8);
    EXPECT_EQ(a.shapes[1].params[3], 4);
    ASSERT_EQ(a.EventEntryCount(), 2);
    EXPECT_EQ(a.eventIndices[1], 1);
    EXPECT_EQ(a.eventHeights[0], 32);
    EXPECT_EQ(a.background, 2);
    EXPECT_EQ(a.maxLevel, 7);
    // x outer, z inner: the second cell written is cells[0][1].
    EXPECT_EQ(m.cells[0][1].layerMeshes[0], 9);
    // The third cell of the sample is the empty one. Its layer count is zero and no layer arrays
    // are allocated.
    EXPECT_EQ(m.cells[1][0].LayerCount(), 0);
    EXPECT_TRUE(m.cells[1][0].layerMeshes.Empty());
    ASSERT_EQ(m.events.Count(), 2);
    const MapEvent& e = m.events[0];
    ASSERT_EQ(e.PageCount(), 2);
    EXPECT_TRUE(e.pageConditions[0].Empty());
    ASSERT_EQ(e.pageConditions[1].Count(), 2);
    EXPECT_EQ(e.pageConditions[1][1].type, 1);
    // Condition parameters keep all 32 bits, so this value would come back changed from a narrower
    // field.
    EXPECT_EQ(e.pageConditions[1][1].params[2], 0xFFFFFFFFu);
    EXPECT_EQ(e.pageFacings[1], 4);
    ASSERT_EQ(m.npcs.Count(), 2);
    EXPECT_EQ(m.npcs[0].z, 65535);
    EXPECT_TRUE(m.npcs[0].params.Empty());
    ASSERT_EQ(m.npcs[1].params.Count(), 3);
    EXPECT_EQ(m.npcs[1].params[2], 0xFFFF);
    EXPECT_EQ(m.npcs[1].event, 1);
    ASSERT_EQ(m.zones.Count(), 1);
    EXPECT_EQ(m.zones[0].groups.Count(), 2);
    EXPECT_EQ(m.zones[0].chance, 50);
    ASSERT_FALSE(m.scripts.Empty());
    const EventScript& s = m.scripts[0];
    EXPECT_EQ(s.flags, 2);
    ASSERT_EQ(s.CommandCount(), 3);
    EXPECT_EQ(s.codes[1], 0x0100);
    std::vector<u8> block = EventBlock({SJIS_NAME, "hello"}, {1, 2}, {300}, {70000});
    // The lengths have to match before the memcmp, which would otherwise read past the shorter of
    // the two blocks.
    ASSERT_EQ(s.blockLengths[0], block.size());
    EXPECT_EQ(0, std::memcmp(s.blocks[0].Data(), block.data(), block.size()));
    // The flag command reads bytes 2 and 3 of a block without strings.
    EXPECT_EQ(s.blocks[1][2], 4);
    EXPECT_EQ(s.blocks[1][3], 9);
    // A command without data has length 0 but still gets a block. The padding behind each block
    // lets command code read its first bytes as empty lists, so the block must not be missing.
    EXPECT_EQ(s.blockLengths[2], 0u);
    ASSERT_FALSE(s.blocks[2].Empty());
    // A script file without commands is valid and gives a count of zero with no arrays.
    EXPECT_EQ(m.scripts[1].CommandCount(), 0);
    EXPECT_TRUE(m.scripts[1].codes.Empty());
    // Assigning an empty record has to release what the old one owned and leave its lists empty.
    m = {};
    EXPECT_TRUE(m.cells.Empty());
    EXPECT_TRUE(m.scripts.Empty());
    m = {}; // a cleared record frees nothing
    EXPECT_EQ(m.eventFiles.Count(), 0);
}

TEST_F(DataFilesTest, MapWithoutColumnsStillReadsItsScripts) {
    // With no columns there are 0 times 5 cells, so no cell array is made. The parser still has to
    // read on through the later lists, or the script named here would never be loaded.
    MapDesc m;
    m.sizeX = 0;
    m.sizeZ = 5;
    m.eventFiles = {"ev_a"};
    ASSERT_TRUE(WriteMapInto(dir.path(), "empty", m));
    ASSERT_TRUE(WriteScriptInto(dir.path(), "ev_a", SampleScript()));
    MapRecord r{};
    ASSERT_TRUE(gameDataLoader.LoadMapFile("empty", &r));
    EXPECT_TRUE(r.cells.Empty());
    ASSERT_FALSE(r.scripts.Empty());
    EXPECT_EQ(r.scripts[0].CommandCount(), 3);
    r = {};
}

TEST_F(DataFilesTest, NamesOf64KiBAndMoreRoundTrip) {
    MonsterDesc m;
    // Both lengths go beyond 16 bits: cut to 16 bits, 70000 would become 4464 and 65536 would
    // become 0. The file stores them as LEB128, so 70000 takes the three bytes F0 A2 04.
    std::string longName(70000, 'x');
    // The letters repeat every 26, which does not divide 65536. At index 65536 the text holds 'q',
    // so a copy that started over there would give 'a' and fail.
    for (size_t i = 0; i < longName.size(); ++i)
        longName[i] = static_cast<char>('a' + i % 26);
    // No tables are given, yet the file loads: whether a monster is fit for use is not part of
    // loading it by itself.
    m.names = {longName, std::string(65536, 'q')};
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "long", m));
    MonsterFileRecord r;
    ASSERT_TRUE(gameDataLoader.LoadMonsterFile("long", &r));
    ASSERT_EQ(r.names.Count(), 2u);
    EXPECT_EQ(Text(r.names[0]), longName);
    EXPECT_EQ(Text(r.names[1]), std::string(65536, 'q'));
}

TEST(EmptyEquipmentRecord, HasTheParameterShapeOfItsCategory) {
    // Each row holds a category and the number of bytes and words its record must have. The two
    // dwords are the same for all four categories.
    struct Case {
        u8 category;
        u8 bytes, words;
    } cases[] = {{0, 14, 2}, {1, 12, 1}, {2, 17, 0}, {3, 2, 0}};
    for (const Case& c : cases) {
        ItemFileRecord r = MakeEmptyEquipmentRecord(c.category);
        EXPECT_STREQ(r.name.Get(), "(\x91\x95\x94\xF5\x82\xC8\x82\xB5)");
        // These texts are empty but not null, unlike the empty texts of an item read from a file.
        EXPECT_STREQ(r.sortKey.Get(), "");
        EXPECT_STREQ(r.description.Get(), "");
        EXPECT_EQ(r.category, c.category);
        ASSERT_EQ(r.bytes.Count(), c.bytes);
        EXPECT_EQ(r.words.Count(), c.words);
        EXPECT_EQ(r.dwords.Count(), 2u);
        // All parameter bytes are zero except byte 9 in category 0, which is 100. The && binds
        // before the ?:, so both conditions must hold for the 100.
        for (u32 i = 0; i < r.bytes.Count(); ++i)
            EXPECT_EQ(r.bytes[i], c.category == 0 && i == 9 ? 100 : 0);
        EXPECT_TRUE(ItemHasParameters(r, c.category));
    }
    // The number NO_ITEM gives the ready-made empty record. No file has been written for it here.
    ItemFileRecord none = LoadItemRecord(ITEM_WEAPON, NO_ITEM);
    EXPECT_EQ(none.bytes[9], 100);
}

// ---- Missing and damaged files -------------------------------------------------

TEST_F(DataFilesTest, MissingFilesLeaveEmptyRecords) {
    // The item loader returns the record itself and no success flag, so a missing file shows as a
    // null name and empty lists. The monster and map loaders return false and give a reason.
    ItemFileRecord item = LoadItemRecord(ITEM_WEAPON, 3);
    EXPECT_EQ(item.name.Get(), nullptr);
    EXPECT_TRUE(item.bytes.Empty());
    MonsterFileRecord monster;
    EXPECT_FALSE(gameDataLoader.LoadMonsterFile("nobody", &monster));
    EXPECT_EQ(LastLoadFailure(), LoadFailure::NoFile);
    EXPECT_TRUE(monster.tables.Empty());
    MapRecord map{};
    EXPECT_FALSE(gameDataLoader.LoadMapFile("nowhere", &map));
    EXPECT_EQ(LastLoadFailure(), LoadFailure::NoFile);
    EXPECT_TRUE(map.cells.Empty());
    // A category without a file prefix reads nothing.
    ItemFileRecord odd = LoadItemRecord(7, 1);
    EXPECT_EQ(odd.name.Get(), nullptr);
}

TEST_F(DataFilesTest, PlacementNamingAMissingOrUnusableMonsterFails) {
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "slime", SampleMonster()));
    ASSERT_TRUE(WritePlacementInto(dir.path(), "grp_1", SamplePlacement())); // "bat" is missing
    PlacementRecord p;
    OwnedArray<MonsterFileRecord> monsters;
    // "slime" is there and could be loaded, but one missing monster fails the whole placement.
    // Both outputs come back empty, so a caller never sees a group with a gap in it.
    EXPECT_FALSE(gameDataLoader.LoadPlacementFile("grp_1", &p, &monsters));
    EXPECT_EQ(LastLoadFailure(), LoadFailure::BadMonster);
    EXPECT_TRUE(monsters.Empty());
    EXPECT_TRUE(p.monsterNames.Empty());
    EXPECT_TRUE(p.entries.Empty());

    // This file parses well, but its only table holds 3 bytes where MONSTER_TABLE_BYTES are
    // needed. The placement loader checks for that and gives the same reason as for a missing
    // monster.
    MonsterDesc shortBat;
    shortBat.names = {"bat"};
    shortBat.tables = {TableDesc{{1, 2, 3}, {}, {}, {}, {}, {}}};
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "bat", shortBat));
    EXPECT_FALSE(gameDataLoader.LoadPlacementFile("grp_1", &p, &monsters));
    EXPECT_EQ(LastLoadFailure(), LoadFailure::BadMonster);

    MonsterDesc badDrop = SampleMonster();
    badDrop.tables[0].byteLists[2] = {4, 1, 50}; // category 4 names no item
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "bat", badDrop));
    EXPECT_FALSE(gameDataLoader.LoadPlacementFile("grp_1", &p, &monsters));

    // With a good "bat" back in place the same call succeeds and the reason returns to None, so
    // nothing is left over from the earlier failures.
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "bat", SampleMonster()));
    EXPECT_TRUE(gameDataLoader.LoadPlacementFile("grp_1", &p, &monsters));
    EXPECT_EQ(LastLoadFailure(), LoadFailure::None);
    // A failed load after a good one leaves both empty, not half the old.
    ASSERT_TRUE(WriteMonsterInto(dir.path(), "bat", shortBat));
    EXPECT_FALSE(gameDataLoader.LoadPlacementFile("grp_1", &p, &monsters));
    EXPECT_TRUE(monsters.Empty());
    EXPECT_TRUE(p.entries.Empty());
}

TEST_F(DataFilesTest, MapWithAMissingScriptLoadsItEmptyAndWithADamagedOneFails) {
    ASSERT_TRUE(WriteMapInto(dir.path(), "town", SampleMap()));
    ASSERT_TRUE(WriteScriptInto(dir.path(), "ev_a", SampleScript()));
    MapRecord m{};
    ASSERT_TRUE(gameDataLoader.LoadMapFile("town", &m)); // ev_b is missing
    ASSERT_FALSE(m.cells.Empty());
    // A missing script keeps its slot as an empty script. A page that names script 2 can therefore
    // still look it up at index 1.
    ASSERT_FALSE(m.scripts.Empty());
    EXPECT_EQ(m.scripts[0].CommandCount(), 3);
    EXPECT_EQ(m.scripts[1].CommandCount(), 0);
    EXPECT_TRUE(m.scripts[1].codes.Empty());
    EXPECT_TRUE(m.scripts[1].blocks.Empty());
    // The bytes give flags 0, one command with code 0, and a block length of 255 with nothing
    // behind it. The explicit size of 8 is needed because the literal contains zero bytes.
    ASSERT_TRUE(dir.Write("event/ev_b.red", std::string("\x00\x01\x00\x00\xFF\x00\x00\x00", 8)));
    EXPECT_FALSE(gameDataLoader.LoadMapFile("town", &m));
    // The map loader reports BadScript for the damaged script, whatever was wrong inside it. The
    // record still held the map from the first load, so the checks below also show that it was
    // cleared.
    EXPECT_EQ(LastLoadFailure(), LoadFailure::BadScript);
    EXPECT_TRUE(m.cells.Empty());
    EXPECT_TRUE(m.scripts.Empty());
}

// Every file cut short anywhere fails its parse and leaves the record empty.
template <class Record>
void ExpectEveryCutFails(const std::string& file, bool (*parse)(FileStream&, Record*),
                         bool (*isEmpty)(const Record&)) {
    // The cuts run from 0 bytes to one byte less than the file. This works only while the parser
    // needs the last byte of each sample, as a file with unread bytes at its end would still
    // parse.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        FileStream s;
        ASSERT_TRUE(s.OpenMemory(file.data(), static_cast<u32>(cut)));
        Record r{};
        EXPECT_FALSE(parse(s, &r)) << "cut at " << cut << " of " << file.size();
        EXPECT_EQ(LastLoadFailure(), LoadFailure::CutShort) << "cut at " << cut;
        EXPECT_TRUE(isEmpty(r)) << "cut at " << cut;
    }
    // The uncut file must parse and must not count as empty. Without this, a parser that refuses
    // everything or an isEmpty that is always true would pass the loop above.
    FileStream whole;
    ASSERT_TRUE(whole.OpenMemory(file.data(), static_cast<u32>(file.size())));
    Record r{};
    EXPECT_TRUE(parse(whole, &r));
    EXPECT_FALSE(isEmpty(r));
}

TEST_F(DataFilesTest, FilesCutShortAnywhereAreRefused) {
    // These writers take a full path and not a game folder, because the bytes are parsed straight
    // from memory and no loader has to find the file.
    ASSERT_TRUE(WriteItem(dir.File("a.kri"), SampleItem()));
    ASSERT_TRUE(WriteMonster(dir.File("a.krm"), SampleMonster()));
    ASSERT_TRUE(WritePlacement(dir.File("a.krp"), SamplePlacement()));
    ASSERT_TRUE(WriteMap(dir.File("a.rmd"), SampleMap()));
    ASSERT_TRUE(WriteScript(dir.File("a.red"), SampleScript()));
    // The record type is written out because a lambda turns into a function pointer only when the
    // parameter type is already known, and template deduction would fail here.
    ExpectEveryCutFails<ItemFileRecord>(Read("a.kri"), ParseItemFile,
                                        [](const ItemFileRecord& r) { return !r.name && r.dwords.Empty(); });
    ExpectEveryCutFails<MonsterFileRecord>(Read("a.krm"), ParseMonsterFile, [](const MonsterFileRecord& r) {
        return r.names.Empty() && r.tables.Empty();
    });
    ExpectEveryCutFails<PlacementRecord>(Read("a.krp"), ParsePlacementFile, [](const PlacementRecord& r) {
        return r.monsterNames.Empty() && r.entries.Empty();
    });
    // A map has more to undo than the other records, so the check takes in lists from several
    // parts of the file, the music text and the size.
    ExpectEveryCutFails<MapRecord>(Read("a.rmd"), ParseMapFile, [](const MapRecord& r) {
        return r.cells.Empty() && r.eventFiles.Empty() && r.events.Empty() && !r.musicNumber && r.sizeX == 0;
    });
    ExpectEveryCutFails<EventScript>(Read("a.red"), ParseEventScript, [](const EventScript& r) {
        return r.codes.Empty() && r.blocks.Empty() && r.blockLengths.Empty();
    });
}

// Hostile values at the places where the formats put lengths, counts and
// indices. Each case edits a valid file and must be refused.
struct BadFileCase {
    // The file name picks both the bytes to start from and the parser to run. The damage function
    // may overwrite, extend or replace those bytes.
    const char* what;
    const char* file;
    std::function<void(std::string&)> damage;
    LoadFailure why; // the check that must refuse it
};

TEST_F(DataFilesTest, HostileCountsLengthsAndIndicesAreRefused) {
    ItemDesc item = SampleItem();
    ASSERT_TRUE(WriteItem(dir.File("a.kri"), item));
    MonsterDesc monster;
    // With one name and no tables, the last byte of the file is the table count. Setting it to 5
    // asks for tables that aren't there.
    monster.names = {"m"};
    ASSERT_TRUE(WriteMonster(dir.File("a.krm"), monster));
    ASSERT_TRUE(WritePlacement(dir.File("a.krp"), SamplePlacement()));
    ScriptDesc script;
    // The block is 1, 'a', 'b', 0, 1, 1, 0, 0 and starts at offset 8, after the flags, the command
    // count, a two-byte code and a four-byte length. The whole file is 16 bytes, so its byte count
    // lies 4 from the end.
    script.commands = {{0x0100, EventBlock({"ab"}, {1})}};
    ASSERT_TRUE(WriteScript(dir.File("a.red"), script));
    // The map ends with its single page and the empty lists of people and zones, which puts the
    // page's script 6 bytes from the end. With one event file, 2 is the first script number out of
    // range.
    MapDesc onePage;
    onePage.sizeX = onePage.sizeZ = 1;
    onePage.eventFiles = {"e"};
    onePage.events = {{PageDesc{1, 0, 0, {}}}};
    ASSERT_TRUE(WriteMap(dir.File("a.rmd"), onePage));
    // Three length bytes, 6 bytes of name and 11 of sort key come first, so the category is at
    // offset 20. The description adds only its length byte because it is empty.
    const size_t itemCategoryAt = 1 + item.name.size() + 1 + item.sortKey.size() + 1;

    // The offsets count from whichever end is easier to follow. In the item file the two dwords
    // fill the last 8 bytes and their count lies 9 from the end, so a count of 3 asks for 12 bytes
    // where 8 remain.
    const BadFileCase cases[] = {
        {"item category above 3", "a.kri", [&](std::string& f) { f[itemCategoryAt] = 4; },
         LoadFailure::BadCategory},
        {"item dword count past the end", "a.kri", [](std::string& f) { f[f.size() - 9] = 3; },
         LoadFailure::CutShort},
        {"monster name length 0xFFFFFFFF", "a.krm",
         [](std::string& f) { f = std::string("\x01\xFF\xFF\xFF\xFF\x0F", 6) + "m" + std::string(1, '\0'); },
         LoadFailure::CutShort},
        {"monster name length cut inside its LEB128", "a.krm",
         [](std::string& f) { f = std::string("\x01\x80", 2); }, LoadFailure::CutShort},
        {"monster table count past the end", "a.krm", [](std::string& f) { f.back() = 5; },
         LoadFailure::CutShort},
        {"placement kind beyond the names", "a.krp", [](std::string& f) { f[f.size() - 12] = 2; },
         LoadFailure::BadIndex},
        {"placement with nine entries", "a.krp",
         [](std::string& f) {
             // The count grows from 2 to 9, and the next line adds seven blank entries of six
             // bytes. The file is then long enough for all nine, so it is the entry limit that
             // refuses it and not a lack of data.
             f[f.size() - 13] = 9;
             f.append(7 * 6, '\0');
         },
         LoadFailure::TooManyEntries},
        {"placement monster name with a separator", "a.krp",
         [](std::string& f) {
             std::string name = "../x";
             // The name has to be scrambled with the key for its length of 4, or the parser would
             // restore some other text and the separator would not reach the name check.
             RunningKeyXor key(4);
             key.ScrambleInPlace(reinterpret_cast<u8*>(name.data()), 4);
             // Two party cells, one name, its length of 4, the name itself, and no entries. The
             // rest of the file is valid, which leaves the name as the only cause for refusal.
             f = std::string("\x00\x00\x01\x04", 4) + name + std::string(1, '\0');
         },
         LoadFailure::UnsafeName},
        {"event block length past the end", "a.red", [](std::string& f) { f[4] = 0x40; },
         LoadFailure::CutShort},
        {"event block shorter than its strings", "a.red", [](std::string& f) { f[8] = 5; },
         LoadFailure::BadEventBlock},
        {"event block shorter than its bytes", "a.red", [](std::string& f) { f[f.size() - 4] = 4; },
         LoadFailure::BadEventBlock},
        {"event string without its terminator", "a.red",
         [](std::string& f) {
             // The terminator becomes 'c' and the two zero counts at the end become 'd' and 'e'.
             // No zero byte is left in the block, so a search for the end of the string must stop
             // at the block's length.
             f[f.size() - 5] = 'c';
             f[f.size() - 2] = 'd';
             f[f.size() - 1] = 'e';
         },
         LoadFailure::BadEventBlock},
        {"event command count past the end", "a.red", [](std::string& f) { f[1] = 2; },
         LoadFailure::CutShort},
        {"map page naming a script it lacks", "a.rmd", [](std::string& f) { f[f.size() - 6] = 2; },
         LoadFailure::BadIndex},
        {"map cell count beyond the file", "a.rmd", [](std::string& f) { f[2] = static_cast<char>(200); },
         LoadFailure::CutShort},
    };
    for (const BadFileCase& c : cases) {
        // The file is read again for each case, so one case's damage is not carried into the next.
        std::string bytes = Read(c.file);
        ASSERT_FALSE(bytes.empty()) << c.what;
        c.damage(bytes);
        FileStream s;
        ASSERT_TRUE(s.OpenMemory(bytes.data(), static_cast<u32>(bytes.size())));
        std::string name = c.file;
        // Starting from true means that a case whose parser was not run would fail the check
        // below.
        bool ok = true;
        if (name == "a.kri") {
            ItemFileRecord r;
            ok = ParseItemFile(s, &r);
            EXPECT_EQ(r.name.Get(), nullptr) << c.what;
        } else if (name == "a.krm") {
            MonsterFileRecord r;
            ok = ParseMonsterFile(s, &r);
            EXPECT_TRUE(r.names.Empty()) << c.what;
        } else if (name == "a.krp") {
            PlacementRecord r;
            ok = ParsePlacementFile(s, &r);
            EXPECT_TRUE(r.entries.Empty()) << c.what;
        } else if (name == "a.red") {
            EventScript r{};
            ok = ParseEventScript(s, &r);
            EXPECT_TRUE(r.blocks.Empty()) << c.what;
        } else {
            MapRecord r{};
            ok = ParseMapFile(s, &r);
            EXPECT_TRUE(r.events.Empty()) << c.what;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(LastLoadFailure(), c.why) << c.what;
    }
}

// Indices of the map that the field and the battle read are checked
// against their lists.
TEST_F(DataFilesTest, MapIndicesOutsideTheirListsAreRefused) {
    struct Case {
        const char* what;
        // The damage is done to the description before writing, so the lengths and counts in the
        // file agree and only the chosen value is wrong.
        std::function<void(MapDesc&)> damage;
        LoadFailure why;
    };
    // Several values are the first ones past their limit, which also shows where each index
    // starts. Zone 1 of one zone and event 2 of two events fail because those count from zero,
    // while script 3 of two files and background 3 of two variants count from one. Cells are 32
    // units shifted left by the cell shift: a shift of 3 gives 256, and 27 would push the 32 out
    // of a 32-bit number.
    const Case cases[] = {
        {"level range given backwards", [](MapDesc& m) { m.cells[0].minLevel = 9; }, LoadFailure::BadRange},
        {"cell zone beyond the zones", [](MapDesc& m) { m.cells[0].zone = 1; }, LoadFailure::BadIndex},
        {"background 0 on an encounter cell", [](MapDesc& m) { m.cells[0].background = 0; },
         LoadFailure::BadIndex},
        {"background beyond the variants", [](MapDesc& m) { m.cells[0].background = 3; },
         LoadFailure::BadIndex},
        {"cell event entry beyond the events", [](MapDesc& m) { m.cells[0].eventEntries[0][0] = 2; },
         LoadFailure::BadIndex},
        {"floor shape type above 8", [](MapDesc& m) { m.cells[0].shapes[0].type = 9; },
         LoadFailure::BadIndex},
        {"zone group 0", [](MapDesc& m) { m.zones[0].groups[0] = 0; }, LoadFailure::BadIndex},
        {"zone group beyond the groups", [](MapDesc& m) { m.zones[0].groups[1] = 2; }, LoadFailure::BadIndex},
        {"zone without groups", [](MapDesc& m) { m.zones[0].groups.clear(); }, LoadFailure::BadRange},
        {"zone steps given backwards", [](MapDesc& m) { m.zones[0].minSteps = 31; }, LoadFailure::BadRange},
        {"page script beyond the event files", [](MapDesc& m) { m.events[0][1].script = 3; },
         LoadFailure::BadIndex},
        {"page sheet beyond the sheets", [](MapDesc& m) { m.events[0][0].sheet = 2; }, LoadFailure::BadIndex},
        {"person event beyond the events", [](MapDesc& m) { m.npcs[1].event = 2; }, LoadFailure::BadIndex},
        {"texture name climbing out of its folder", [](MapDesc& m) { m.textures[0] = "..\\grp\\x"; },
         LoadFailure::UnsafeName},
        {"event file name with a slash", [](MapDesc& m) { m.eventFiles[1] = "a/b"; },
         LoadFailure::UnsafeName},
        {"cells of 256 units", [](MapDesc& m) { m.cellShift = 3; }, LoadFailure::BadCellShift},
        {"a cell shift past a 32-bit shift", [](MapDesc& m) { m.cellShift = 27; }, LoadFailure::BadCellShift},
        {"cell shift 255", [](MapDesc& m) { m.cellShift = 255; }, LoadFailure::BadCellShift},
    };
    {
        // The undamaged sample has to parse first. Otherwise the refusals below could come from
        // the sample and not from the change each case makes.
        FileStream s;
        ASSERT_TRUE(WriteMap(dir.File("good.rmd"), SampleMap()));
        std::string good = Read("good.rmd");
        ASSERT_TRUE(s.OpenMemory(good.data(), static_cast<u32>(good.size())));
        MapRecord r{};
        ASSERT_TRUE(ParseMapFile(s, &r));
        r = {};
    }
    for (const Case& c : cases) {
        MapDesc desc = SampleMap();
        c.damage(desc);
        ASSERT_TRUE(WriteMap(dir.File("bad.rmd"), desc)) << c.what;
        std::string bytes = Read("bad.rmd");
        FileStream s;
        ASSERT_TRUE(s.OpenMemory(bytes.data(), static_cast<u32>(bytes.size())));
        MapRecord r{};
        EXPECT_FALSE(ParseMapFile(s, &r)) << c.what;
        EXPECT_EQ(LastLoadFailure(), c.why) << c.what;
        EXPECT_TRUE(r.cells.Empty()) << c.what;
    }
}

TEST(EventBlock, WellFormedBlocksHoldTheirListsWithinTheirLength) {
    // A block may end after any complete list, and the lists that follow count as empty. A list
    // that has begun must fit: two words need 4 bytes where the failing case has 3, and one dword
    // needs 4 where 3 remain.
    struct Case {
        const char* what;
        std::vector<u8> block;
        bool ok;
    } cases[] = {
        {"empty", {}, true},
        {"all four lists", EventBlock({"ab", ""}, {1, 2}, {3}, {4}), true},
        {"ends after the strings", {1, 'a', 0}, true},
        {"ends after the bytes", {0, 2, 7, 8}, true},
        {"string runs to the end", {1, 'a', 'b'}, false},
        {"more strings than the block holds", {2, 'a', 0}, false},
        {"bytes past the end", {0, 3, 1, 2}, false},
        {"words past the end", {0, 0, 2, 1, 2, 3}, false},
        {"dwords past the end", {0, 0, 0, 1, 1, 2, 3}, false},
    };
    // The empty block may pass a null pointer, since an empty vector need not have storage, so the
    // check has to look at the length before it reads.
    for (const Case& c : cases)
        EXPECT_EQ(EventBlockIsWellFormed(c.block.data(), static_cast<u32>(c.block.size())), c.ok) << c.what;
}

TEST(DataNames, SeparatorsAndParentStepsAreRefused) {
    EXPECT_TRUE(IsSafeDataName("dm_10_7"));
    // A single dot is allowed. Two in a row are refused even in the middle of a name, as "x..y"
    // below shows.
    EXPECT_TRUE(IsSafeDataName("a.b"));
    for (const char* bad : {"a/b", "a\\b", "..", "x..y", "/abs"})
        EXPECT_FALSE(IsSafeDataName(bad)) << bad;
    EXPECT_FALSE(IsSafeDataName(nullptr));
    MapRecord r{};
    // The loader turns an unsafe name away with the same reason as a missing file, so callers
    // can't tell the two apart.
    EXPECT_FALSE(gameDataLoader.LoadMapFile("../map/x", &r));
    EXPECT_EQ(LastLoadFailure(), LoadFailure::NoFile);
}

TEST(DataStrings, ZeroLengthGivesNoTextAndReadsOnlyItsLength) {
    // One zero length for each of the three string readers, then a length of 5 with nothing after
    // it for the last check.
    const u8 bytes[] = {0x00, 0x00, 0x00, 0x05};
    FileStream s;
    ASSERT_TRUE(s.OpenMemory(bytes, sizeof bytes));
    EXPECT_FALSE(gameDataLoader.ReadPlainString(s));
    // A zero length uses up its own byte and no more. The position is therefore 1 after the first
    // reader and 3 after all three.
    EXPECT_EQ(s.TellRead(), 1);
    EXPECT_FALSE(gameDataLoader.ReadScrambledShortString(s));
    EXPECT_FALSE(gameDataLoader.ReadScrambledString(s));
    EXPECT_EQ(s.TellRead(), 3);
    // A length beyond the end reads no text.
    EXPECT_FALSE(gameDataLoader.ReadPlainString(s));
}

} // namespace
