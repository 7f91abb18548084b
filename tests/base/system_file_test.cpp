// The system file: round trip, short and damaged files, and a write that
// fails leaving the old settings in place.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "base/system_file.h"
#include "platform/files.h"
#include "support/full_disk.h"
#include "support/temp_dir.h"

namespace {

// Writes the settings file into a temporary folder, reads it back, and feeds the reader damaged
// bytes. The fixture points the executable directory at that folder and clears gameGlobals before
// each test, because both are process-wide and outlive a test. Slot, mask and controller name
// travel through gameGlobals while the controller layout is passed as an argument, so a full
// comparison has to cover both. The failing writes are judged by the printed message, and on the
// full disk also by the old bytes and the folder listing.
class SystemFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetExeDirectory(dir.path().c_str());
        ClearGameGlobals();
    }
    // Lists whatever is in the folder, so a temporary file left beside the settings shows up as an
    // extra name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    test_support::TempDir dir;
};

// Comparing member by member keeps any padding bytes of the struct out of the result.
bool Same(const ControllerConfig& a, const ControllerConfig& b) {
    return a.axisForX == b.axisForX && a.axisForZ == b.axisForZ && a.hatIndex == b.hatIndex &&
           std::memcmp(a.buttonMap, b.buttonMap, sizeof(a.buttonMap)) == 0;
}

ControllerConfig Distinct() {
    ControllerConfig c;
    c.axisForX = 3;
    c.axisForZ = 5;
    c.hatIndex = 2;
    // The shift binds before the or, so the entries run 0x8000, 0x4001, 0x2002 and so on.
    // Differing values make a swapped or shifted button visible.
    for (u16 i = 0; i < MAPPED_BUTTON_COUNT; ++i)
        c.buttonMap[i] = static_cast<u16>(0x8000u >> i | i);
    return c;
}

TEST_F(SystemFileTest, RoundTripRestoresEveryField) {
    gameGlobals.lastSaveSlot = 14;
    // The highest and lowest bits are set, so a mask cut to fewer bytes would not survive the
    // round trip.
    gameGlobals.heardMusicMask = 0x80000001u;
    std::strcpy(gameGlobals.controllerName, "\x83\x51\x81\x5B\x83\x80 Pad");
    const ControllerConfig written = Distinct();
    ASSERT_TRUE(WriteSystemFile(written));
    // The name is 10 bytes, six for three Shift-JIS characters and four for the rest, which makes
    // 51 in all.
    EXPECT_EQ(dir.Read("Vostrelane_sys.vls").size(), 41u + std::strlen(gameGlobals.controllerName));
    EXPECT_EQ(Names(), std::vector<std::string>{"Vostrelane_sys.vls"}) << "nothing left beside it";

    // Taken before the clear, which resets the globals so that the values checked below must come
    // from the file.
    const std::string name = gameGlobals.controllerName;
    ClearGameGlobals();
    ControllerConfig read;
    ASSERT_TRUE(ReadSystemFile(&read));
    EXPECT_EQ(gameGlobals.lastSaveSlot, 14);
    EXPECT_EQ(gameGlobals.heardMusicMask, 0x80000001u);
    EXPECT_EQ(std::string(gameGlobals.controllerName), name);
    EXPECT_TRUE(Same(read, written));
}

TEST_F(SystemFileTest, NoControllerIs41Bytes) {
    ASSERT_TRUE(WriteSystemFile(ControllerConfig{}));
    // One byte for the slot, four for the mask, one for the zero name length and 35 for the
    // controller layout.
    EXPECT_EQ(dir.Read("Vostrelane_sys.vls").size(), 41u);
}

TEST_F(SystemFileTest, ShortAndDamagedFilesKeepDefaultsAndStayInBounds) {
    struct Case {
        const char* what;
        std::string bytes;
        u8 slot;
        u32 mask;
        bool defaultsKept;
    };
    // Slot 7, then the mask 15 with its low byte first. The explicit lengths keep the zero bytes,
    // which would otherwise end the literal.
    const std::string head = std::string("\x07", 1) + std::string("\x0F\x00\x00\x00", 4);
    // The name length is stored in groups of seven bits, low group first, with the high bit set
    // while more follow: 0xAC 0x02 is 44 + 2 * 128 = 300. That name is too long to keep, but the
    // layout behind it is still read, so defaults are not expected there.
    const Case cases[] = {
        {"first byte only", "\x07", 7, 0, true},
        {"name longer than the file", head + "\x7F" + "abc", 7, 15, true},
        {"name length over 32 bits", head + "\xFF\xFF\xFF\xFF\x7F", 7, 15, true},
        {"name of 300 bytes", head + "\xAC\x02" + std::string(300, 'n') + std::string(35, '\x01'), 7, 15,
         false},
        {"cut inside the buttons", head + std::string(1, '\0') + "\x01\x02\x03" + "\x09", 7, 15, false},
    };
    for (const auto& c : cases) {
        ClearGameGlobals();
        std::memset(gameGlobals.controllerName, 0, CONTROLLER_NAME_SIZE);
        dir.Write("Vostrelane_sys.vls", c.bytes);
        ControllerConfig config;
        ReadSystemFile(&config);
        EXPECT_EQ(gameGlobals.lastSaveSlot, c.slot) << c.what;
        EXPECT_EQ(gameGlobals.heardMusicMask, c.mask) << c.what;
        EXPECT_EQ(gameGlobals.controllerName[0], 0) << c.what;
        // False only means the layout is not checked, not that it must differ from the defaults.
        if (c.defaultsKept) {
            EXPECT_TRUE(Same(config, ControllerConfig{})) << c.what;
        }
    }
}

TEST_F(SystemFileTest, MissingFileChangesNothing) {
    gameGlobals.lastSaveSlot = 3;
    ControllerConfig config = Distinct();
    EXPECT_FALSE(ReadSystemFile(&config));
    EXPECT_EQ(gameGlobals.lastSaveSlot, 3);
    EXPECT_EQ(config.axisForX, 3);
}

// A disk that takes only part of the file, in a child process: the write
// fails, the terminal says why and of which file, and the old file, and
// nothing beside it, is left.
TEST_F(SystemFileTest, FailedWriteLeavesTheOldFileAndSaysWhy) {
    gameGlobals.lastSaveSlot = 9;
    ASSERT_TRUE(WriteSystemFile(ControllerConfig{}));
    const std::string before = dir.Read("Vostrelane_sys.vls");
    // With no room the first byte already fails; with 20 bytes the write stops partway through.
    for (u64 room : {u64{0}, u64{20}}) {
        std::string said;
        int result = test_support::ExitCodeOnFullDisk(
            room,
            [] {
                // This runs in the child, and the exit code is 0 when the write reports failure.
                gameGlobals.lastSaveSlot = 1;
                return WriteSystemFile(Distinct()) ? 1 : 0;
            },
            &said);
        EXPECT_EQ(result, 0) << "room for " << room << " bytes: the write fails";
        EXPECT_EQ(dir.Read("Vostrelane_sys.vls"), before) << room;
        EXPECT_EQ(Names(), std::vector<std::string>{"Vostrelane_sys.vls"}) << room;
        // The limit of the test's disk is the system's "File too large".
        EXPECT_EQ(said, "Vostrelane: the settings could not be written: " +
                            std::string(std::strerror(EFBIG)) + " (" + dir.File("Vostrelane_sys.vls") + ")\n")
            << room;
    }
}

// A folder the file cannot be made in: the same, with that reason.
TEST_F(SystemFileTest, AFolderThatTakesNoFileIsNamedWithItsReason) {
    // The folder is never created. The closing slash is needed because the file name is appended
    // directly.
    const std::string missing = dir.File("gone/");
    platform::SetExeDirectory(missing.c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSystemFile(Distinct()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vostrelane: the settings could not be written: " + std::string(std::strerror(ENOENT)) + " (" +
                  missing + "Vostrelane_sys.vls)\n");
}

} // namespace
