// Save files: a whole game through a save and a load, the bytes of a small
// save, the list and the numbering of files, damaged files refused without
// touching the running game, saves cut off at every frame (a killed
// process, the window closed, a full disk) that leave the old file whole,
// and files laid out by an attacker.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/file_stream.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "base/system_file.h"
#include "datakit/save_file_writer.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"
#include "platform/files.h"
#include "screens/save_session.h"
#include "support/fresh_names.h"
#include "support/full_disk.h"
#include "support/game_digest.h"
#include "support/party_fixture.h"
#include "support/temp_dir.h"

namespace {

using gamedata_test::PartyTest;

// What the replays' digest leaves out of a member, and the story state in
// full, so a round trip is compared field by field.
std::string Details() {
    std::ostringstream out;
    for (const PartyMember& m : partyBlock.members) {
        out << "strategy " << int(m.strategy) << " shortcuts " << m.shortcuts << " formation " << m.formationX
            << " " << m.formationZ << " gauges " << int(m.gb) << " " << int(m.rb) << " " << int(m.en)
            << " stats " << m.strength << " " << m.defence << " " << m.baseSpeed << " " << m.accuracy << " "
            << m.evasion << " " << int(m.weight) << " abilities " << int(m.abilityCount) << "\n";
    }
    for (const InventoryList& l : partyBlock.inventories)
        for (u8 i = 0; i < l.entries.Count(); ++i)
            out << "item " << int(l.entries[i].id) << " order " << int(l.entries[i].order) << " name "
                << l.entries[i].name.Get() << " key " << l.entries[i].sortKey.Get() << "\n";
    out << "position " << gameGlobals.playerPosition.x << " " << gameGlobals.playerPosition.y << " "
        << gameGlobals.playerPosition.z << "\n";
    return out.str();
}

std::string State() {
    return test_support::GameDigest() + Details();
}

std::vector<u8> FileBytes(const std::string& path) {
    std::vector<u8> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    u8 buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The field maps the games below stand on: 12 x 12 cells of 32 units, each
// cell with three floors, one above the other.
constexpr f32 FIELD_MAP_EXTENT = 12 * 32;
datakit::MapDesc FieldMap() {
    datakit::MapDesc m;
    m.sizeX = 12;
    m.sizeZ = 12;
    m.startEvent = 255;
    datakit::CellDesc c;
    c.shapes = {{0, {0, 0, 0, 0}}, {0, {40, 0, 0, 0}}, {0, {80, 0, 0, 0}}};
    m.cells.assign(12 * 12, c);
    return m;
}

// A place on the maps above, on no cell's edge.
constexpr f32 ON_MAP_X = 48.5f, ON_MAP_Z = 80.0f;

datakit::SaveGroupDesc& StandOn(datakit::SaveGroupDesc& g, const char* map) {
    g.mapName = map;
    g.x = ON_MAP_X;
    g.z = ON_MAP_Z;
    return g;
}

class SaveFilesTest : public PartyTest {
  protected:
    void SetUp() override {
        PartyTest::SetUp();
        platform::SetExeDirectory(dir.path().c_str());
        ClearGameGlobals();
        gameGlobals.lastSaveSlot = 255;
        eventInterpreter.ClearFlagsAndVariables();
        ReleaseSaveSession();
        WriteCharacters();
        for (u8 id : {0, 1, 2})
            WriteItem(ITEM_WEAPON, id, {});
        WriteItem(ITEM_SHIELD, 0, {});
        WriteItem(ITEM_ACCESSORY, 3, {});
        for (u8 id : {0, 8, 12})
            WriteItem(ITEM_USABLE, id, {ITEM_HEAL_HP, 30}, {}, "key " + std::to_string(id));
        // The maps the games below stand on: a load checks they can be read.
        for (const char* map : {"dm_10_7", "dm_01_0", "dm_21"})
            ASSERT_TRUE(datakit::WriteMapInto(dir.path(), map, FieldMap()));
    }
    void TearDown() override {
        ReleaseSaveSession();
        eventInterpreter.ClearFlagsAndVariables();
        PartyTest::TearDown();
    }

    // A game that sets every field a save keeps to a value of its own.
    void BuildGame(bool united) {
        gamedata_test::ClearParty();
        partyBlock.partyUnited = united ? 1 : 0;
        const char* maps[4] = {"dm_10_7", "dm_01_0", "dm_21", ""};
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            AddExperience(&m, 500u * i + 40u);
            m.equipment[0] = i % 3;
            m.equipment[1] = 0;
            m.equipment[2] = i == 1 ? 3 : 255;
            m.equipment[3] = 255;
            // Four strategies the tactics screen can make, each its own.
            m.strategy = std::array<u8, 4>{0x34, 0x13, 0x05, 0x22}[i];
            // Each knows one ability: its shortcut on a slot of its own.
            m.shortcuts = static_cast<u16>(0xFFFFu & ~(0xFu << (4 * i)));
            m.formationX = 100.5f + i;
            m.formationZ = 90.25f - i;
            if (united && i > 0) continue;
            partyBlock.money[i] = 1000u * i + 7u;
            if (maps[i][0]) partyBlock.mapName[i] = OwnedText::CopyOf(maps[i]);
            partyBlock.mapX[i] = 16.0f * i + 0.5f;
            partyBlock.mapZ[i] = 300.0f - i;
            partyBlock.mapFloor[i] = i;
            partyBlock.currentMember = i;
            ChangeItemCount(ITEM_USABLE, 0, static_cast<i8>(i + 1));
            ChangeItemCount(ITEM_USABLE, 8, 4);
            if (i == 3) ChangeItemCount(ITEM_USABLE, 12, 15);
        }
        ComputeBaseStats();
        ComputePartyDerivedStats();
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            m.hp = m.maxHp - 3 * i;
            m.ap = static_cast<u16>(m.maxAp - i);
            m.ailments = i == 2 ? AILMENT_POISON : 0;
            m.gb = static_cast<u8>(10 + i);
            m.rb = static_cast<u8>(20 + i);
            m.en = static_cast<u8>(30 + i);
        }
        partyBlock.currentMember = united ? 0 : 2;
        partyBlock.encounterSteps = 321;
        partyBlock.poisonSteps = 9;
        gameGlobals.playTimeFrames = 8999974;
        gameGlobals.playerPosition = {48.5f, 8.0f, 296.0f};
        eventInterpreter.SetFlagRange(3, 9, true);
        eventInterpreter.SetFlagRange(255, 255, true);
        eventInterpreter.SetVariable(0, 1);
        eventInterpreter.SetVariable(17, 0xFFFFFFFFu);
        eventInterpreter.SetVariable(255, 123456);
    }

    // Another game altogether, so a load has everything to put back.
    void PlayOn() {
        gamedata_test::ClearParty();
        partyBlock.members[0].experience = 99;
        partyBlock.money[1] = 5;
        partyBlock.mapName[3] = OwnedText::CopyOf("elsewhere");
        gameGlobals.playTimeFrames = 12;
        gameGlobals.playerPosition = {1.0f, 2.0f, 3.0f};
        eventInterpreter.ClearFlagsAndVariables();
        eventInterpreter.SetVariable(40, 40);
    }

    // Opens the list and starts the save or load of a row, as confirming it
    // on the screen does; its steps are then the test's.
    void BeginSession(bool load, u8 row) {
        BeginSaveLoad(load);
        saveLoadState.selectedRow = row;
        saveLoadState.saveStep = 0;
        saveLoadState.subState = SAVE_PROCESSING;
    }

    // Runs a whole save or load of a row as the screen does, one step per
    // frame; the sub-state it ends in.
    u8 RunSession(bool load, u8 row, u32* frames = nullptr) {
        BeginSession(load, row);
        u32 n = 0;
        while (saveLoadState.subState == SAVE_PROCESSING && n < 100) {
            RunSaveFileStep();
            ++n;
        }
        if (frames) *frames = n;
        u8 result = saveLoadState.subState;
        ReleaseSaveSession();
        return result;
    }

    // Writes the save as file 0 and loads it over another game: true when it
    // loaded. A save refused is refused whole, its header listed as sound,
    // and leaves the other game exactly as it was.
    bool LoadOverAnotherGame(datakit::SaveFileDesc& d) {
        EXPECT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, datakit::FillSaveHeader(d)));
        PlayOn();
        gameGlobals.lastSaveSlot = 200;
        const std::string running = State();
        EXPECT_TRUE(BeginSaveLoad(true));
        EXPECT_FALSE(saveLoadState.headers.Empty() || saveLoadState.headers[0].damaged);
        ReleaseSaveSession();
        if (RunSession(true, 0) == SAVE_DONE) return true;
        EXPECT_EQ(test_support::FirstDifference(running, State()), "");
        EXPECT_EQ(gameGlobals.lastSaveSlot, 200);
        return false;
    }

    // Writes the system file (last slot 6) or, as the screen does, the save
    // of row 0.
    void WriteSystemFileOrSave(bool systemFile) {
        if (systemFile) {
            gameGlobals.lastSaveSlot = 6;
            EXPECT_TRUE(WriteSystemFile(ControllerConfig{}));
        } else {
            EXPECT_EQ(RunSession(false, 0), SAVE_DONE);
        }
    }
    // What WriteSystemFileOrSave wrote reads back: the system file's last
    // slot, or the save loaded over another game gives back running.
    void ExpectWrittenReadsBack(bool systemFile, const std::string& running) {
        if (systemFile) {
            gameGlobals.lastSaveSlot = 0;
            ControllerConfig config;
            EXPECT_TRUE(ReadSystemFile(&config));
            EXPECT_EQ(gameGlobals.lastSaveSlot, 6);
        } else {
            PlayOn();
            EXPECT_EQ(RunSession(true, 0), SAVE_DONE);
            EXPECT_EQ(test_support::FirstDifference(running, State()), "");
        }
    }

    // A child process saves over the row and is killed after `frames`
    // frames of the save.
    void KillASaveAfter(u8 row, u8 frames) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            BeginSession(false, row);
            for (u8 i = 0; i < frames; ++i)
                RunSaveFileStep();
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(2);
            for (;;)
                pause();
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    std::string SavePath(u8 n) const { return dir.File(datakit::SaveFileName(n)); }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
    // Files a save made beside the save files and left there.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("Vostrelane_", 0) == 0 && name.size() > 4 &&
                name.substr(name.size() - 4) != ".vls")
                left.push_back(name);
        }
        return left;
    }
};

TEST_F(SaveFilesTest, AWholeGameComesBackFromItsSave) {
    for (bool united : {false, true}) {
        SCOPED_TRACE(united ? "united" : "apart");
        std::filesystem::remove(SavePath(0));
        BuildGame(united);
        const std::string saved = State();
        u32 frames = 0;
        ASSERT_EQ(RunSession(false, 0, &frames), SAVE_DONE);
        EXPECT_EQ(frames, 13u) << "one step per frame, 0 to 12";
        EXPECT_TRUE(Exists(SavePath(0)));
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        EXPECT_EQ(gameGlobals.lastSaveSlot, 0);

        PlayOn();
        gameGlobals.lastSaveSlot = 7;
        ASSERT_EQ(RunSession(true, 0), SAVE_DONE);
        EXPECT_EQ(gameGlobals.lastSaveSlot, 0);
        const std::string loaded = State();
        EXPECT_EQ(test_support::FirstDifference(saved, loaded), "");
        if (united) {
            for (u8 i = 1; i < PARTY_SIZE; ++i) {
                EXPECT_EQ(partyBlock.money[i], 0u);
                EXPECT_EQ(partyBlock.mapName[i].Get(), nullptr);
                EXPECT_EQ(partyBlock.inventories[i].entries.Count(), 0);
            }
        } else {
            EXPECT_EQ(partyBlock.mapName[3].Get(), nullptr) << "a character without a map loads without one";
        }
    }
}

// The layout, byte by byte, of a small save of a united party.
TEST_F(SaveFilesTest, ASmallSaveHasItsLayoutByteForByte) {
    datakit::SaveFileDesc d;
    d.headerNumber = 0;
    d.playFrames = 300;
    d.currentMember = 1;
    d.position = {1.0f, 2.0f, -0.5f};
    d.united = true;
    d.groups[0] = {200, "ab", 4.0f, 8.0f, 2, {{ITEM_USABLE, 8, 3, 0}}};
    d.encounterSteps = 0x0102;
    d.poisonSteps = 3;
    d.members[2].experience = 130;
    d.members[2].hp = 9999;
    d.members[2].ap = 20;
    d.flagsOn = {0, 9};
    d.variables = {{1, 128}};
    datakit::FillSaveHeader(d).progressMarks = 0x41;
    ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, d));

    std::vector<u8> b;
    auto u8s = [&](std::initializer_list<u8> v) { b.insert(b.end(), v); };
    auto f32s = [&](f32 v) {
        u8 raw[4];
        std::memcpy(raw, &v, 4);
        b.insert(b.end(), raw, raw + 4);
    };
    u8s({0, 0xAC, 0x02, 0xC8, 0x01, 0x41, 0x80}); // header: number, 300, 200, marks, united
    u8s({1, 0x2C, 0x01, 0, 0});                   // current member, 300 as u32
    f32s(1.0f), f32s(2.0f), f32s(-0.5f);          // player position
    u8s({1, 0xC8, 0x01, 2, 'a', 'b'});            // united, money 200, name "ab"
    f32s(4.0f), f32s(8.0f), u8s({2});             // x, z, floor
    u8s({1, ITEM_USABLE, 8, 3, 0});               // one list of one item
    u8s({0x02, 0x01, 3});                         // field counters
    for (u8 i = 0; i < 4; ++i) {
        if (i == 2)
            u8s({0x82, 0x01}); // experience 130
        else
            u8s({0});
        u8s({0, 0, 255, 255, 0x34, 0xFF, 0xFF}); // equipment, strategy, shortcuts
        f32s(128.0f), f32s(128.0f);              // formation
        if (i == 2)
            u8s({0x8F, 0x4E, 20}); // hp 9999, ap 20
        else
            u8s({0, 0});
        u8s({0, 0, 0, 0}); // ailments, gb, rb, en
    }
    u8s({0x01, 0x02}); // flags 0 and 9
    b.insert(b.end(), 30, 0);
    u8s({0, 0x80, 0x01}); // variables 0 and 1
    b.insert(b.end(), 254, 0);
    EXPECT_EQ(FileBytes(SavePath(0)), b);
}

TEST_F(SaveFilesTest, TheListComesFromTheFileNames) {
    datakit::SaveFileDesc d;
    d.headerPlayFrames = 250;
    d.headerMoney = 77;
    d.progressMarks = 5;
    d.portrait = 2;
    StandOn(d.groups[0], "dm_10_7");
    for (u8 n : {0, 1, 3, 6, 7, 9}) {
        d.headerNumber = n == 6 ? 1 : n; // file 6 was copied from file 1
        ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), n, d));
    }
    EXPECT_EQ(CountSaveFiles(), 6);
    gameGlobals.lastSaveSlot = 9;
    ASSERT_TRUE(BeginSaveLoad(true));
    ASSERT_EQ(saveLoadState.rowCount, 6);
    const u8 numbers[] = {0, 1, 3, 6, 7, 9};
    for (u8 i = 0; i < 6; ++i)
        EXPECT_EQ(saveLoadState.headers[i].fileNumber, numbers[i]);
    EXPECT_EQ(saveLoadState.headers[2].playFrames, 250u);
    EXPECT_EQ(saveLoadState.headers[2].money, 77u);
    EXPECT_EQ(saveLoadState.headers[2].progressMarks, 5);
    EXPECT_EQ(saveLoadState.headers[2].portrait, 2);
    EXPECT_EQ(saveLoadState.selectedRow, 5) << "the row of the file used last";
    EXPECT_EQ(saveLoadState.firstVisibleRow, 2) << "and among the four rows shown";
    ReleaseSaveSession();

    ASSERT_TRUE(BeginSaveLoad(false));
    EXPECT_EQ(saveLoadState.rowCount, 7) << "the save list ends with a new-file row";
    ReleaseSaveSession();

    // The new file takes the lowest free number; the copy's inside byte
    // names file 1 but its own name is 6.
    BuildGame(false);
    ASSERT_EQ(RunSession(false, 6), SAVE_DONE);
    EXPECT_TRUE(Exists(SavePath(2)));
    ASSERT_EQ(RunSession(true, 4), SAVE_DONE) << "row 4 is now file 6";
    EXPECT_EQ(gameGlobals.lastSaveSlot, 6);
}

TEST_F(SaveFilesTest, ListsWithoutFilesAndWithAllFifteen) {
    EXPECT_FALSE(BeginSaveLoad(true)) << "no row to load";
    EXPECT_EQ(saveLoadState.rowCount, 0);
    saveLoadState.saveStep = 0;
    saveLoadState.subState = SAVE_PROCESSING;
    RunSaveFileStep();
    EXPECT_EQ(saveLoadState.subState, SAVE_FAILED)
        << "a load of no row fails instead of reading past the list";
    ReleaseSaveSession();
    EXPECT_TRUE(BeginSaveLoad(false));
    EXPECT_EQ(saveLoadState.rowCount, 1);
    ReleaseSaveSession();

    BuildGame(true);
    for (u8 n = 0; n < SAVE_FILE_LIMIT; ++n)
        ASSERT_EQ(RunSession(false, n), SAVE_DONE) << n;
    for (u8 n = 0; n < SAVE_FILE_LIMIT; ++n)
        EXPECT_TRUE(Exists(SavePath(n))) << n;
    // The sixteenth row of a full list has no number: choosing it fails.
    EXPECT_EQ(RunSession(false, 15), SAVE_FAILED);
    EXPECT_EQ(CountSaveFiles(), 15);
}

TEST_F(SaveFilesTest, SavingOverAFileKeepsItsNumberAndTheCursor) {
    BuildGame(false);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    ASSERT_EQ(RunSession(false, 1), SAVE_DONE);
    gameGlobals.playTimeFrames = 4242;
    BeginSaveLoad(false);
    saveLoadState.selectedRow = 1;
    saveLoadState.firstVisibleRow = 1;
    saveLoadState.saveStep = 0;
    saveLoadState.subState = SAVE_PROCESSING;
    while (saveLoadState.subState == SAVE_PROCESSING)
        RunSaveFileStep();
    EXPECT_EQ(saveLoadState.subState, SAVE_DONE);
    EXPECT_EQ(saveLoadState.rowCount, 3);
    EXPECT_EQ(saveLoadState.selectedRow, 1);
    EXPECT_EQ(saveLoadState.firstVisibleRow, 1);
    EXPECT_EQ(saveLoadState.headers[1].fileNumber, 1);
    EXPECT_EQ(saveLoadState.headers[1].playFrames, 4242u);
    EXPECT_EQ(saveLoadState.headers[0].playFrames, 8999974u);
    ReleaseSaveSession();
}

// Every shorter copy of a save, and saves holding values no game holds, fail
// their load and leave the running game exactly as it was.
TEST_F(SaveFilesTest, ADamagedSaveFailsAndChangesNothing) {
    BuildGame(false);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    const std::vector<u8> good = FileBytes(SavePath(0));
    PlayOn();
    gameGlobals.lastSaveSlot = 200;
    const std::string running = State();

    auto expectRefused = [&](const std::vector<u8>& bytes, const std::string& what) {
        WriteBytes(SavePath(0), bytes);
        EXPECT_EQ(RunSession(true, 0), SAVE_FAILED) << what;
        EXPECT_EQ(test_support::FirstDifference(running, State()), "") << what;
        EXPECT_EQ(gameGlobals.lastSaveSlot, 200) << what;
    };
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<u8> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        expectRefused(cut, "cut to " + std::to_string(n) + " bytes");
        if (HasFailure()) return;
    }

    // Offsets in the save of the split party: the header's money is 2007
    // (two bytes) and its play time 8999974 (four).
    const size_t location = 1 + 4 + 2 + 2;
    const size_t map = location + 1 + 4 + 12;
    const size_t firstName = map + 1 + 1 + 1; // money 7, length 7
    struct Case {
        const char* what;
        size_t offset;
        std::vector<u8> bytes;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    u8 nanBytes[4];
    std::memcpy(nanBytes, &nan, 4);
    const Case cases[] = {
        {"current member 4", location, {4}},
        {"player position not a number", location + 5, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}},
        {"united byte 2", map, {2}},
        {"name length past the end", map + 2, {0xFF, 0x7F}},
        {"map name leaving the folder", firstName, {'.', '.', '/', 'x'}},
        {"map name with a terminator", firstName + 2, {0}},
    };
    ASSERT_EQ(good[map + 2], 7) << "the first map name is dm_10_7";
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.offset));
        expectRefused(bad, c.what);
    }
}

TEST_F(SaveFilesTest, ItemsNoGameHoldsAreRefused) {
    struct Case {
        const char* what;
        SaveInventoryItem item;
    };
    const Case cases[] = {
        {"category 4", {4, 0, 1, 0}},
        {"no item", {ITEM_USABLE, NO_ITEM, 1, 0}},
        {"no units", {ITEM_USABLE, 0, 0, 0}},
        {"sixteen units", {ITEM_USABLE, 0, 16, 0}},
    };
    PlayOn();
    const std::string running = State();
    for (const Case& c : cases) {
        datakit::SaveFileDesc d;
        d.united = true;
        d.groups[0] = {0, "dm_10_7", ON_MAP_X, ON_MAP_Z, 0, {{ITEM_USABLE, 8, 2, 0}, c.item}};
        ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, d));
        EXPECT_EQ(RunSession(true, 0), SAVE_FAILED) << c.what;
        EXPECT_EQ(test_support::FirstDifference(running, State()), "") << c.what;
    }
}

// Money no game holds: a purse, or the header's, past the limit loads at
// the limit, in the list and in the game, on every group of a split party.
TEST_F(SaveFilesTest, MoneyPastThePursesLimitLoadsAtTheLimit) {
    const struct {
        u32 stored, loaded;
    } cases[] = {{MONEY_LIMIT, MONEY_LIMIT},
                 {MONEY_LIMIT + 1, MONEY_LIMIT},
                 {0x80000000u, MONEY_LIMIT},
                 {0xFFFFFFFFu, MONEY_LIMIT},
                 {12, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        datakit::SaveFileDesc d;
        StandOn(d.groups[0], "dm_10_7");
        for (datakit::SaveGroupDesc& g : d.groups)
            g.money = c.stored;
        d.headerMoney = c.stored;
        ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, d));
        ASSERT_TRUE(BeginSaveLoad(true));
        EXPECT_EQ(saveLoadState.headers[0].money, c.loaded);
        ReleaseSaveSession();
        PlayOn();
        ASSERT_EQ(RunSession(true, 0), SAVE_DONE);
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            EXPECT_EQ(partyBlock.money[i], c.loaded) << "purse " << int(i);
    }
}

// An item the file lists more than once is one entry of the units of all,
// cut at the limit an entry holds; the entry keeps the place of its first.
TEST_F(SaveFilesTest, AnItemListedManyTimesLoadsAsOneEntryWithinItsLimit) {
    datakit::SaveFileDesc d;
    d.united = true;
    StandOn(d.groups[0], "dm_10_7");
    std::vector<SaveInventoryItem>& items = d.groups[0].items;
    items.push_back({ITEM_USABLE, 8, 2, 1});
    items.push_back({ITEM_USABLE, 0, 3, 0});
    items.push_back({ITEM_USABLE, 8, 4, 2}); // 6 of item 8
    items.push_back({ITEM_WEAPON, 0, 1, 3}); // another category, the same id
    while (items.size() < 255)
        items.push_back({ITEM_USABLE, 12, ITEM_QUANTITY_LIMIT, 4}); // 251 x 15 of item 12
    ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, datakit::FillSaveHeader(d)));
    PlayOn();
    ASSERT_EQ(RunSession(true, 0), SAVE_DONE);
    const InventoryList& l = partyBlock.inventories[0];
    ASSERT_EQ(l.entries.Count(), 4u);
    const SaveInventoryItem expected[] = {
        {ITEM_USABLE, 8, 6, 1}, {ITEM_USABLE, 0, 3, 0}, {ITEM_WEAPON, 0, 1, 3}, {ITEM_USABLE, 12, 15, 4}};
    for (u8 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.entries[i].category, expected[i].category);
        EXPECT_EQ(l.entries[i].id, expected[i].id);
        EXPECT_EQ(l.entries[i].quantity, expected[i].quantity);
        EXPECT_EQ(l.entries[i].order, expected[i].order);
    }
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 12), ITEM_QUANTITY_LIMIT);
    EXPECT_FALSE(ChangeItemCount(ITEM_USABLE, 12, 1)) << "an entry at its limit takes no more";
}

// Saves 0 to 3 and something else named as save 4: the new-file row passes
// over that name, whatever stands there, and saves as file 5; what stood
// there is left as it was.
TEST_F(SaveFilesTest, TheNewFileRowPassesOverANameTakenByAnythingButASave) {
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    enum Kind { FOLDER, LINK_TO_FILE, LINK_TO_NOTHING, FIFO };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {{"a folder", FOLDER},
                 {"a link to a file elsewhere", LINK_TO_FILE},
                 {"a link that leads nowhere", LINK_TO_NOTHING},
                 {"a FIFO", FIFO}};
    const std::vector<u8> kept = {'k', 'e', 'p', 't'};
    BuildGame(true);
    for (u8 n = 0; n < 4; ++n)
        ASSERT_EQ(RunSession(false, n), SAVE_DONE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string taken = SavePath(4);
        WriteBytes(elsewhere.File("target"), kept);
        switch (c.kind) {
        case FOLDER:
            ASSERT_TRUE(std::filesystem::create_directory(taken));
            break;
        case LINK_TO_FILE:
            std::filesystem::create_symlink(elsewhere.File("target"), taken);
            break;
        case LINK_TO_NOTHING:
            std::filesystem::create_symlink(elsewhere.File("nothing"), taken);
            break;
        case FIFO:
            ASSERT_EQ(mkfifo(taken.c_str(), 0644), 0);
            break;
        }
        ASSERT_TRUE(BeginSaveLoad(false));
        ASSERT_EQ(saveLoadState.rowCount, c.kind == LINK_TO_FILE ? 6 : 5)
            << "a link to a file is listed as a file";
        const u8 newRow = static_cast<u8>(saveLoadState.rowCount - 1);
        ReleaseSaveSession();
        EXPECT_EQ(RunSession(false, newRow), SAVE_DONE);
        EXPECT_EQ(gameGlobals.lastSaveSlot, 5);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(SavePath(5))));
        EXPECT_EQ(FileBytes(elsewhere.File("target")), kept);
        EXPECT_EQ(std::filesystem::symlink_status(taken).type(),
                  c.kind == FOLDER ? std::filesystem::file_type::directory
                  : c.kind == FIFO ? std::filesystem::file_type::fifo
                                   : std::filesystem::file_type::symlink);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        std::filesystem::remove(taken);
        std::filesystem::remove(SavePath(5));
    }
}

// With every free number's name taken the save fails before it writes
// anything, and the panel says no number was left.
TEST_F(SaveFilesTest, WithNoNumberLeftTheNewFileRowFailsAndSaysWhy) {
    BuildGame(true);
    for (u8 n = 0; n + 1 < SAVE_FILE_LIMIT; ++n)
        ASSERT_EQ(RunSession(false, n), SAVE_DONE);
    ASSERT_TRUE(std::filesystem::create_directory(SavePath(SAVE_FILE_LIMIT - 1)));
    gameGlobals.lastSaveSlot = 255;
    ASSERT_TRUE(BeginSaveLoad(false));
    ASSERT_EQ(saveLoadState.rowCount, SAVE_FILE_LIMIT) << "fourteen files and the new-file row";
    saveLoadState.selectedRow = SAVE_FILE_LIMIT - 1;
    saveLoadState.saveStep = 0;
    saveLoadState.subState = SAVE_PROCESSING;
    RunSaveFileStep();
    EXPECT_EQ(saveLoadState.subState, SAVE_FAILED);
    EXPECT_EQ(saveLoadState.failure, SAVE_FAILURE_NO_NUMBER);
    EXPECT_EQ(gameGlobals.lastSaveSlot, 255);
    EXPECT_TRUE(std::filesystem::is_directory(SavePath(SAVE_FILE_LIMIT - 1)));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    // The next failure, of the file itself, is told as one again.
    platform::SetExeDirectory(dir.File("missing/").c_str());
    BeginSession(false, 0);
    RunSaveFileStep();
    EXPECT_EQ(saveLoadState.subState, SAVE_FAILED);
    EXPECT_EQ(saveLoadState.failure, SAVE_FAILURE_FILE);
    ReleaseSaveSession();
}

TEST_F(SaveFilesTest, ASaveThatCannotBeCreatedFailsAtOnce) {
    BuildGame(true);
    const std::string running = State();
    platform::SetExeDirectory(dir.File("missing/").c_str());
    u32 frames = 0;
    EXPECT_EQ(RunSession(false, 0, &frames), SAVE_FAILED);
    EXPECT_EQ(frames, 1u);
    EXPECT_EQ(State(), running);
    EXPECT_EQ(gameGlobals.lastSaveSlot, 255) << "a failed save used no slot";
}

// The window closed while a save runs: the session ends and the old file
// stays as it was, without a leftover.
TEST_F(SaveFilesTest, ASaveLeftHalfWayKeepsTheOldFile) {
    BuildGame(false);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    const std::vector<u8> old = FileBytes(SavePath(0));
    gameGlobals.playTimeFrames = 1;
    for (u8 steps = 1; steps <= SAVE_STEP_COUNT; ++steps) {
        BeginSession(false, 0);
        for (u8 i = 0; i < steps; ++i)
            RunSaveFileStep();
        ReleaseSaveSession();
        EXPECT_EQ(FileBytes(SavePath(0)), old) << steps << " steps";
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << steps << " steps";
    }
}

// A child process saves a new game over an old file and is killed after
// each frame of the save in turn; the old file is whole every time (and
// loads), until the last frame has put the new one in its place.
TEST_F(SaveFilesTest, ASaveKilledAtAnyFrameLeavesAFileThatLoads) {
    BuildGame(false);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    const std::vector<u8> old = FileBytes(SavePath(0));
    const std::string oldState = State();
    BuildGame(true);
    gameGlobals.playTimeFrames = 77;
    const std::string newState = State();

    for (u8 frames = 0; frames <= SAVE_STEP_COUNT + 1; ++frames) {
        SCOPED_TRACE("killed after " + std::to_string(frames) + " frames");
        ASSERT_NO_FATAL_FAILURE(KillASaveAfter(0, frames));

        bool replaced = frames > SAVE_STEP_COUNT;
        if (!replaced) {
            EXPECT_EQ(FileBytes(SavePath(0)), old);
        }
        EXPECT_EQ(CountSaveFiles(), 1);
        PlayOn();
        ASSERT_EQ(RunSession(true, 0), SAVE_DONE);
        EXPECT_EQ(test_support::FirstDifference(replaced ? newState : oldState, State()), "");
        if (replaced) {
            EXPECT_NE(FileBytes(SavePath(0)), old);
        }
        BuildGame(true);
        gameGlobals.playTimeFrames = 77;
    }
}

// A disk that takes only part of the file: the save says it failed, and the
// old file and nothing else is left.
TEST_F(SaveFilesTest, ASaveOnAFullDiskFailsAndKeepsTheOldFile) {
    BuildGame(true);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    const size_t newSize = FileBytes(SavePath(0)).size();
    ASSERT_GT(newSize, 200u);
    BuildGame(false);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    const std::vector<u8> old = FileBytes(SavePath(0));
    for (u64 room : {u64{0}, u64{40}, u64{200}, static_cast<u64>(newSize - 1)}) {
        std::string said;
        int result = test_support::ExitCodeOnFullDisk(
            room,
            [this] {
                BuildGame(true);
                return RunSession(false, 0);
            },
            &said);
        EXPECT_EQ(result, SAVE_FAILED) << "room for " << room << " bytes";
        EXPECT_EQ(FileBytes(SavePath(0)), old) << "room for " << room << " bytes";
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "room for " << room << " bytes";
        // The panel says only that it failed; the terminal says why, and of
        // which file (the test's disk limit is the system's "File too large").
        EXPECT_NE(said.find("Vostrelane: the save could not be written: " +
                            std::string(std::strerror(EFBIG)) + " (" + SavePath(0) + ")\n"),
                  std::string::npos)
            << "room for " << room << " bytes, said: " << said;
    }
}

// A save killed part-way leaves its new file beside the save: the next save
// of that file takes it away, while what was left beside another save, or
// beside the system file, waits for a write of its own file.
TEST_F(SaveFilesTest, WhatACutOffWriteLeftGoesWithTheNextWriteOfItsFile) {
    BuildGame(true);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    ASSERT_EQ(RunSession(false, 1), SAVE_DONE) << "the new-file row makes file 1";
    ASSERT_NO_FATAL_FAILURE(KillASaveAfter(0, 5));
    ASSERT_NO_FATAL_FAILURE(KillASaveAfter(1, 5));
    // The system file is written at once, not frame by frame: its cut-off
    // write is laid by hand, under a name its writer gives.
    const std::string systemLeftover = "Vostrelane_sys.vls.tmp-K1lledAtC5";
    WriteBytes(dir.File(systemLeftover), {'c', 'u', 't'});
    auto leftoversOf = [this](const std::string& file) {
        std::vector<std::string> of;
        for (const std::string& name : Leftovers())
            if (name.rfind(file + ".tmp-", 0) == 0) of.push_back(name);
        return of;
    };
    const std::string save0 = datakit::SaveFileName(0), save1 = datakit::SaveFileName(1);
    ASSERT_EQ(leftoversOf(save0).size(), 1u);
    ASSERT_EQ(leftoversOf(save1).size(), 1u);
    ASSERT_EQ(Leftovers().size(), 3u);

    EXPECT_EQ(RunSession(false, 0), SAVE_DONE);
    EXPECT_EQ(leftoversOf(save0), std::vector<std::string>{});
    EXPECT_EQ(leftoversOf(save1).size(), 1u);
    EXPECT_EQ(leftoversOf("Vostrelane_sys.vls"), std::vector<std::string>{systemLeftover});

    EXPECT_TRUE(WriteSystemFile(ControllerConfig{}));
    EXPECT_EQ(leftoversOf("Vostrelane_sys.vls"), std::vector<std::string>{});
    EXPECT_EQ(leftoversOf(save1).size(), 1u);

    EXPECT_EQ(RunSession(false, 1), SAVE_DONE);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(CountSaveFiles(), 2);
}

} // namespace

namespace {

// The character in control is saved where its object stands; with the player
// taken off the field, where its map place says.
TEST_F(SaveFilesTest, TheControlledCharacterIsSavedWhereItsObjectStands) {
    struct Case {
        const char* what;
        bool placed;
        f32 x, z;
    };
    const Case cases[] = {{"on the field", true, 77.0f, 99.5f}, {"off the field", false, 32.5f, 298.0f}};
    for (const Case& c : cases) {
        BuildGame(false); // character 2 in control, its map place (32.5, 298) on floor 2
        fieldObjectLayer.AllocObjects(5);
        fieldObjectLayer.objects[0].flags = c.placed ? OBJECT_IN_USE : 0;
        fieldObjectLayer.objects[0].x = 77.0f;
        fieldObjectLayer.objects[0].z = 99.5f;
        std::filesystem::remove(SavePath(0));
        ASSERT_EQ(RunSession(false, 0), SAVE_DONE) << c.what;
        fieldObjectLayer.FreeAllObjects();
        PlayOn();
        ASSERT_EQ(RunSession(true, 0), SAVE_DONE) << c.what;
        EXPECT_EQ(partyBlock.mapX[2], c.x) << c.what;
        EXPECT_EQ(partyBlock.mapZ[2], c.z) << c.what;
        EXPECT_EQ(partyBlock.mapFloor[2], 2) << c.what << ": no floor found keeps the map's";
        EXPECT_EQ(partyBlock.mapX[1], 16.5f) << c.what << ": the others keep their places";
    }
}

} // namespace

namespace {

// The last frame puts the new file in place; when that fails (here a folder
// took the place of the file saved over while the save ran) the save says
// so and leaves nothing behind.
TEST_F(SaveFilesTest, ASaveThatCannotReplaceItsFileFailsWithoutALeftover) {
    BuildGame(true);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    gameGlobals.lastSaveSlot = 255;
    BeginSession(false, 0);
    RunSaveFileStep();
    ASSERT_EQ(saveLoadState.subState, SAVE_PROCESSING);
    std::filesystem::remove(SavePath(0));
    ASSERT_TRUE(std::filesystem::create_directory(SavePath(0)));
    WriteBytes(SavePath(0) + "/keep", {1});
    while (saveLoadState.subState == SAVE_PROCESSING)
        RunSaveFileStep();
    EXPECT_EQ(saveLoadState.subState, SAVE_FAILED);
    EXPECT_EQ(saveLoadState.failure, SAVE_FAILURE_FILE);
    ReleaseSaveSession();
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(gameGlobals.lastSaveSlot, 255) << "a failed save used no slot";
}

} // namespace

namespace {

// ---- Files laid out by an attacker -----------------------------------------
//
// Links where the game writes, FIFOs, devices and folders under the names it
// reads, and saves that read cleanly but hold no game to go on with. Each
// leaves files elsewhere as they were and the running game untouched.

// Whoever holds a FIFO open for reading waits for a writer; past the
// deadline this one opens every FIFO for writing and closes it again, so a
// read that hangs ends (at the end of an empty file) and the test can fail.
class FifoWatchdog {
  public:
    explicit FifoWatchdog(std::vector<std::string> fifos) : paths(std::move(fifos)) {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            if (done.wait_for(lock, std::chrono::seconds(3), [this] { return stopped; })) return;
            while (!stopped) {
                for (const std::string& p : paths) {
                    int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        fired = true;
                        ::close(fd);
                    }
                }
                done.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped; });
            }
        });
    }
    ~FifoWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        done.notify_all();
        thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    std::atomic<bool> fired{false};

  private:
    std::vector<std::string> paths;
    std::mutex mutex;
    std::condition_variable done;
    bool stopped = false;
    std::thread thread;
};

TEST_F(SaveFilesTest, LinksLaidWhereTheGameWritesAreNotWrittenThrough) {
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    const std::vector<u8> kept = {'k', 'e', 'p', 't'};
    const struct {
        const char* what;
        const char* link;
        bool systemFile;
    } cases[] = {
        {"a link under the name the save's temporary had", "Vostrelane_data_0.vls.tmp", false},
        {"the save itself a link to a file elsewhere", "Vostrelane_data_0.vls", false},
        {"a link under the name the system file's temporary had", "Vostrelane_sys.vls.tmp", true},
        {"the system file itself a link to a file elsewhere", "Vostrelane_sys.vls", true},
    };
    BuildGame(true);
    const std::string running = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = dir.File(c.systemFile ? "Vostrelane_sys.vls" : "Vostrelane_data_0.vls");
        WriteBytes(elsewhere.File("target"), kept);
        std::filesystem::create_symlink(elsewhere.File("target"), dir.File(c.link));
        WriteSystemFileOrSave(c.systemFile);
        EXPECT_EQ(FileBytes(elsewhere.File("target")), kept) << "the file elsewhere is as it was";
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(written)))
            << "a file of the game's own, not a link";
        ExpectWrittenReadsBack(c.systemFile, running);
        std::filesystem::remove(dir.File(c.link));
        std::filesystem::remove(written);
    }
}

// A file and a link laid under the very name the save's new file tries
// first: each is left as it was, and the save takes the next fresh name and
// lands; the system file's new file likewise.
TEST_F(SaveFilesTest, AFileOrLinkAtTheTemporarysNameIsLeftAndTheSaveLands) {
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    const std::vector<u8> kept = {'k', 'e', 'p', 't'};
    enum Kind { PLAIN_FILE, LINK };
    const struct {
        const char* what;
        Kind kind;
        bool systemFile;
    } cases[] = {
        {"a file at the save's temporary", PLAIN_FILE, false},
        {"a link at the save's temporary", LINK, false},
        {"a file at the system file's temporary", PLAIN_FILE, true},
        {"a link at the system file's temporary", LINK, true},
    };
    BuildGame(true);
    const std::string running = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = dir.File(c.systemFile ? "Vostrelane_sys.vls" : "Vostrelane_data_0.vls");
        const std::string laid = written + ".tmp-laid";
        WriteBytes(elsewhere.File("target"), kept);
        if (c.kind == LINK)
            std::filesystem::create_symlink(elsewhere.File("target"), laid);
        else
            WriteBytes(laid, kept);
        {
            test_support::FreshNames names({"laid"});
            WriteSystemFileOrSave(c.systemFile);
        }
        EXPECT_EQ(FileBytes(elsewhere.File("target")), kept);
        EXPECT_EQ(FileBytes(laid), kept) << "what was laid is as it was";
        EXPECT_EQ(std::filesystem::symlink_status(laid).type(),
                  c.kind == LINK ? std::filesystem::file_type::symlink : std::filesystem::file_type::regular);
        EXPECT_FALSE(std::filesystem::exists(written + ".tmp-next0")) << "the next name was put in place";
        ExpectWrittenReadsBack(c.systemFile, running);
        if (!c.systemFile) BuildGame(true);
        std::filesystem::remove(laid);
        std::filesystem::remove(written);
    }
}

// A FIFO under a save's name would hold the title's count of the saves, the
// load list and the loader for good; a device or a folder is no file
// either. Each is refused as not a regular file; a link to a regular file
// reads as that file.
TEST_F(SaveFilesTest, OnlyRegularFilesAreReadAsSavesSettingsOrMaps) {
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    enum Kind { FIFO, FOLDER, DEVICE, LINK_TO_FIFO, LINK_TO_FILE };
    enum Reader { SAVE_LIST_READER, MAP_READER, SYSTEM_READER };
    const struct {
        const char* what;
        Kind kind;
        Reader reader;
        const char* name;
    } cases[] = {
        {"a FIFO named like a save", FIFO, SAVE_LIST_READER, "Vostrelane_data_0.vls"},
        {"a folder named like a save", FOLDER, SAVE_LIST_READER, "Vostrelane_data_0.vls"},
        {"a link to a device named like a save", DEVICE, SAVE_LIST_READER, "Vostrelane_data_0.vls"},
        {"a link to a FIFO named like a save", LINK_TO_FIFO, SAVE_LIST_READER, "Vostrelane_data_0.vls"},
        {"a link to a save elsewhere", LINK_TO_FILE, SAVE_LIST_READER, "Vostrelane_data_0.vls"},
        {"a FIFO named like a map", FIFO, MAP_READER, "map/dm_10_7.rmd"},
        {"a link to a map elsewhere", LINK_TO_FILE, MAP_READER, "map/dm_10_7.rmd"},
        {"a FIFO named like the system file", FIFO, SYSTEM_READER, "Vostrelane_sys.vls"},
        {"a link to a device named like the system file", DEVICE, SYSTEM_READER, "Vostrelane_sys.vls"},
    };
    BuildGame(true);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    gameGlobals.lastSaveSlot = 3;
    ASSERT_TRUE(WriteSystemFile(ControllerConfig{}));
    for (const char* name : {"Vostrelane_data_0.vls", "map/dm_10_7.rmd", "Vostrelane_sys.vls"})
        std::filesystem::copy_file(dir.File(name), elsewhere.File(std::filesystem::path(name).filename()));
    PlayOn();
    const std::string running = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string laid = dir.File(c.name);
        const std::string original = elsewhere.File(std::filesystem::path(c.name).filename());
        std::filesystem::remove(laid);
        std::vector<std::string> fifos;
        switch (c.kind) {
        case FIFO:
            ASSERT_EQ(mkfifo(laid.c_str(), 0600), 0);
            fifos.push_back(laid);
            break;
        case FOLDER:
            std::filesystem::create_directory(laid);
            break;
        case DEVICE:
            std::filesystem::create_symlink("/dev/zero", laid);
            break;
        case LINK_TO_FIFO:
            ASSERT_EQ(mkfifo(elsewhere.File("fifo").c_str(), 0600), 0);
            fifos.push_back(elsewhere.File("fifo"));
            std::filesystem::create_symlink(elsewhere.File("fifo"), laid);
            break;
        case LINK_TO_FILE:
            std::filesystem::create_symlink(original, laid);
            break;
        }
        const bool readable = c.kind == LINK_TO_FILE;
        FifoWatchdog watchdog(fifos);
        gameGlobals.lastSaveSlot = 200;
        switch (c.reader) {
        case SAVE_LIST_READER:
            EXPECT_EQ(CountSaveFiles(), readable ? 1 : 0);
            EXPECT_EQ(BeginSaveLoad(true), readable);
            ReleaseSaveSession();
            EXPECT_EQ(RunSession(true, 0), readable ? SAVE_DONE : SAVE_FAILED);
            break;
        case MAP_READER: {
            // A save of that map loads only when the map can be read.
            MapRecord map{};
            EXPECT_EQ(gameDataLoader.LoadMapFile("dm_10_7", &map), readable);
            map = {};
            EXPECT_EQ(RunSession(true, 0), readable ? SAVE_DONE : SAVE_FAILED);
            break;
        }
        case SYSTEM_READER: {
            ControllerConfig config;
            EXPECT_EQ(ReadSystemFile(&config), readable);
            break;
        }
        }
        if (!readable) {
            EXPECT_EQ(test_support::FirstDifference(running, State()), "") << "the game as it was";
            FileStream probe;
            EXPECT_FALSE(probe.Open(laid.c_str()));
            EXPECT_EQ(platform::LastFileFailure(), platform::FileFailure::NotRegular) << "and why";
        }
        EXPECT_FALSE(watchdog.fired) << "a read waited on the FIFO";
        std::filesystem::remove_all(laid);
        std::filesystem::remove(elsewhere.File("fifo"));
        std::filesystem::copy_file(original, laid);
        PlayOn();
    }
}

// Saves whose blocks read cleanly but hold no game the field can go on
// with, and a file of noise: the load fails before the party is reset.
TEST_F(SaveFilesTest, SavesWithNoGameToGoOnWithAreRefused) {
    datakit::MapDesc damaged;
    damaged.cellShift = 27;
    ASSERT_TRUE(datakit::WriteMapInto(dir.path(), "dm_bad", damaged));
    BuildGame(true);
    ASSERT_EQ(RunSession(false, 0), SAVE_DONE);
    const size_t length = FileBytes(SavePath(0)).size();
    auto save = [](bool united, u8 current, std::array<const char*, 4> maps) {
        datakit::SaveFileDesc d;
        d.united = united;
        d.currentMember = current;
        for (u8 i = 0; i < 4; ++i)
            StandOn(d.groups[i], maps[i]);
        datakit::FillSaveHeader(d);
        return d;
    };
    std::mt19937 noise(34);
    std::vector<u8> random(length);
    for (u8& b : random)
        b = static_cast<u8>(noise());
    random[1] = 0x05; // one-byte play time and money, so that byte 4 is the
    random[2] = 0x07; // portrait: one of no member
    random[4] = 0x41;
    const struct {
        const char* what;
        std::vector<u8> bytes;
        datakit::SaveFileDesc desc;
        bool listedDamaged;
    } cases[] = {
        {"all zero bytes", std::vector<u8>(4096, 0), {}, false},
        {"a map name that names no map", {}, save(true, 0, {"dm_99", "", "", ""}), false},
        {"the map it resumes on without a name", {}, save(false, 1, {"dm_10_7", "", "dm_21", ""}), false},
        {"a map the reader refuses", {}, save(true, 0, {"dm_bad", "", "", ""}), false},
        {"another character's map names no map",
         {},
         save(false, 0, {"dm_10_7", "dm_21", "dm_99", ""}),
         false},
        {"noise", random, {}, true},
    };
    PlayOn();
    gameGlobals.lastSaveSlot = 200;
    const std::string running = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayOn();
        gameGlobals.lastSaveSlot = 200;
        if (c.bytes.empty())
            ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, c.desc));
        else
            WriteBytes(SavePath(0), c.bytes);
        ASSERT_TRUE(BeginSaveLoad(true));
        EXPECT_EQ(saveLoadState.headers[0].damaged, c.listedDamaged);
        ReleaseSaveSession();
        EXPECT_EQ(RunSession(true, 0), SAVE_FAILED);
        EXPECT_EQ(test_support::FirstDifference(running, State()), "");
        EXPECT_EQ(gameGlobals.lastSaveSlot, 200);
    }
}

// A place a save names must be one on its map where a character can stand
// and walk on: inside the map's cells, off the edge of an ordinary map, on a
// floor its cell has, within a map's width of the wrapping map (its walk
// brings such a point back onto the map), and on a field map, not the
// battle's arena. A save that names another fails its load as a damaged one
// does, whichever character stands there.
TEST_F(SaveFilesTest, APlaceOffItsMapIsRefused) {
    // The wrapping map: 4 x 4 cells of 64 units.
    datakit::MapDesc wrapping = FieldMap();
    wrapping.cellShift = 1;
    wrapping.sizeX = wrapping.sizeZ = 4;
    wrapping.cells.resize(16);
    const f32 wrapExtent = 4 * 64;
    ASSERT_TRUE(datakit::WriteMapInto(dir.path(), "fm_00", wrapping));
    ASSERT_TRUE(datakit::WriteMapInto(dir.path(), BATTLE_ARENA_MAP, FieldMap()));
    const f32 huge = std::numeric_limits<f32>::max();
    const struct {
        const char* what;
        const char* map;
        f32 x, z;
        u8 floor;
        bool apart; // stood on by character 2, character 0 in control
        bool loads;
    } cases[] = {
        {"the largest position", "dm_10_7", huge, huge, 0, false, false},
        {"the map's corner", "dm_10_7", 0.0f, 0.0f, 0, false, false},
        {"before the corner", "dm_10_7", -1.0f, -1.0f, 0, false, false},
        {"far out in empty space", "dm_10_7", 1.0e9f, 1.0e9f, 0, false, false},
        {"on the east edge", "dm_10_7", FIELD_MAP_EXTENT, ON_MAP_Z, 0, false, false},
        {"past the south edge", "dm_10_7", ON_MAP_X, FIELD_MAP_EXTENT + 20.0f, 0, false, false},
        {"a fourth floor of three", "dm_10_7", ON_MAP_X, ON_MAP_Z, 3, false, false},
        {"floor 255", "dm_10_7", ON_MAP_X, ON_MAP_Z, 255, false, false},
        {"the battle's arena", BATTLE_ARENA_MAP, ON_MAP_X, ON_MAP_Z, 0, false, false},
        {"the wrapping map far out", "fm_00", 1.0e9f, ON_MAP_Z, 0, false, false},
        {"more than its width before it", "fm_00", -wrapExtent - 1.0f, ON_MAP_Z, 0, false, false},
        {"another character off its map", "dm_21", -1.0f, -1.0f, 0, true, false},
        {"another character on the arena", BATTLE_ARENA_MAP, ON_MAP_X, ON_MAP_Z, 0, true, false},
        {"the top floor", "dm_10_7", ON_MAP_X, ON_MAP_Z, 2, false, true},
        {"by the corner", "dm_10_7", 0.5f, FIELD_MAP_EXTENT - 0.5f, 0, false, true},
        {"the wrapping map's edge", "fm_00", 0.0f, wrapExtent, 0, false, true},
        {"just across the wrapping map's edge", "fm_00", -3.0f, wrapExtent + 3.0f, 0, false, true},
        {"another character on its map", "dm_21", 300.0f, 20.0f, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        datakit::SaveFileDesc d;
        d.united = !c.apart;
        StandOn(d.groups[0], "dm_10_7");
        datakit::SaveGroupDesc& g = d.groups[c.apart ? 2 : 0];
        g = {0, c.map, c.x, c.z, c.floor, {}};
        ASSERT_EQ(LoadOverAnotherGame(d), c.loads);
        if (!c.loads) continue;
        u8 i = c.apart ? 2 : 0;
        EXPECT_STREQ(partyBlock.mapName[i].Get(), c.map);
        EXPECT_EQ(partyBlock.mapX[i], c.x);
        EXPECT_EQ(partyBlock.mapZ[i], c.z);
        EXPECT_EQ(partyBlock.mapFloor[i], c.floor);
    }
}

// A member's strategy and ailments as the game makes them: three levels of
// at most 3 that share 4 points in the low six bits, and poison or
// paralysis, the two that outlast a battle; a save that holds others is
// damaged and fails its load. Any GB, RB and EN up to 255 is a stock the
// supply station sells, and loads as it is.
TEST_F(SaveFilesTest, StrategiesAndAilmentsNoGameMakesAreRefused) {
    const struct {
        const char* what;
        u8 strategy, ailments, gauges;
        bool loads;
    } cases[] = {
        {"all three at their top", 0x3F, 0, 0, false},
        {"every bit", 0xFF, 0, 0, false},
        {"bit 6", 0x40, 0, 0, false},
        {"bit 7 over a sound byte", 0xB4, 0, 0, false},
        {"five points", 0x35, 0, 0, false},
        {"two and three", 0x0E, 0, 0, false},
        {"bind", 0x34, AILMENT_BIND, 0, false},
        {"slow", 0x34, AILMENT_SLOW, 0, false},
        {"hidden", 0x34, AILMENT_HIDDEN, 0, false},
        {"stun", 0x34, AILMENT_STUN, 0, false},
        {"bit 6 of the ailments", 0x34, 0x40, 0, false},
        {"bit 7 of the ailments with poison", 0x34, 0x81, 0, false},
        {"none", 0x00, 0, 0, true},
        {"attack 3 and support 1", 0x34, 0, 255, true},
        {"support 1 and recovery 3", 0x07, AILMENT_POISON | AILMENT_PARALYSIS, 255, true},
        {"two and two", 0x22, AILMENT_PARALYSIS, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        datakit::SaveFileDesc d;
        d.united = true;
        StandOn(d.groups[0], "dm_10_7");
        datakit::SaveMemberDesc& m = d.members[1];
        m.strategy = c.strategy;
        m.ailments = c.ailments;
        m.gb = m.rb = m.en = c.gauges;
        ASSERT_EQ(LoadOverAnotherGame(d), c.loads);
        if (!c.loads) continue;
        const PartyMember& loaded = partyBlock.members[1];
        EXPECT_EQ(loaded.strategy, c.strategy);
        EXPECT_LE(GetStrategyPointsLeft(loaded.strategy), STRATEGY_POINTS);
        EXPECT_EQ(loaded.ailments, c.ailments);
        EXPECT_EQ(loaded.gb, c.gauges);
        EXPECT_EQ(loaded.rb, c.gauges);
        EXPECT_EQ(loaded.en, c.gauges);
    }
}

// Gauges read from a save stay within the maxima of the loaded levels and
// equipment.
TEST_F(SaveFilesTest, GaugesAboveTheirMaximaAreCutToThem) {
    const struct {
        const char* what;
        u32 hp;
        u16 ap;
        bool cut;
    } cases[] = {
        {"the largest values the file holds", 0xFFFFFFFFu, 0xFFFF, true},
        {"one above", 9011, 23, true}, // level 1: HP 9010, AP 22
        {"at the maxima", 9010, 22, false},
        {"below", 5, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        datakit::SaveFileDesc d;
        d.united = true;
        StandOn(d.groups[0], "dm_10_7");
        for (datakit::SaveMemberDesc& m : d.members) {
            m.hp = c.hp;
            m.ap = c.ap;
        }
        ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, datakit::FillSaveHeader(d)));
        ASSERT_EQ(RunSession(true, 0), SAVE_DONE);
        for (const PartyMember& m : partyBlock.members) {
            EXPECT_EQ(m.hp, c.cut ? m.maxHp : c.hp);
            EXPECT_EQ(m.ap, c.cut ? m.maxAp : c.ap);
        }
    }
}

// A shortcut is four bits of the save, and may name an ability the member
// does not know (the members below know one each): such a slot loads empty.
TEST_F(SaveFilesTest, ShortcutsPastTheMembersAbilitiesLoadEmpty) {
    datakit::SaveFileDesc d;
    d.united = true;
    StandOn(d.groups[0], "dm_10_7");
    const u16 stored[4] = {0x0F21, 0xFFFF, 0x0000, 0xE0D1};
    const u16 loaded[4] = {0x0FFF, 0xFFFF, 0x0000, 0xF0FF};
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        d.members[i].shortcuts = stored[i];
    ASSERT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, datakit::FillSaveHeader(d)));
    ASSERT_EQ(RunSession(true, 0), SAVE_DONE);
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        ASSERT_EQ(partyBlock.members[i].abilityCount, 1);
        EXPECT_EQ(partyBlock.members[i].shortcuts, loaded[i]) << "member " << int(i);
    }
}

} // namespace
