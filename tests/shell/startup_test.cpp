// Start-up and shut-down of the whole game: refused starts end quietly and
// write nothing; a normal run keeps the system file; a test's game never
// mixes on a sound card.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "base/controller_config.h"
#include "base/game_globals.h"
#include "base/instance_guard.h"
#include "datakit/data_set_stamp.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "platform/midi.h"
#include "platform/window.h"
#include "shell/data_set.h"
#include "shell/message_loop.h"
#include "shell/startup.h"
#include "support/game_fixture.h"
#include "support/own_process.h"
#include "support/temp_dir.h"

namespace {

bool SystemFileWritten(const test_support::GameFixture& game) {
    return platform::FileExists(game.dir.File("Vostrelane_sys.vls").c_str());
}

TEST(Startup, MissingIdentityFileEndsQuietlyWritingNothing) {
    test_support::GameFixture game;
    platform::DeleteFile(game.dir.File("Vostrelane.vls").c_str());
    game.Start();
    game.Tick(1);
    EXPECT_TRUE(game.shell.Ended());
    EXPECT_TRUE(gameGlobals.startupAborted & STARTUP_ABORTED);
    EXPECT_EQ(HowStartEnded(), StartEnd::NoIdentityFile);
    EXPECT_EQ(StartExitCode(), 1);
    EXPECT_FALSE(SystemFileWritten(game));
}

// Data folders that are not one build's set end the start as a missing
// identity file does; a whole set starts.
TEST(Startup, ADataSetNotFromOneBuildEndsQuietlyWritingNothing) {
    std::vector<std::string> folders(std::begin(DATA_SET_FOLDERS), std::end(DATA_SET_FOLDERS));
    {
        test_support::GameFixture game;
        ASSERT_TRUE(datakit::WriteDataSetStamps(game.dir.path(), folders, "9ae60f216b3a225b"));
        ASSERT_TRUE(datakit::WriteStampFile(game.dir.File("item/") + datakit::DATA_SET_STAMP_NAME,
                                            "0123456789abcdef"));
        game.Start();
        game.Tick(1);
        EXPECT_TRUE(game.shell.Ended());
        EXPECT_EQ(HowStartEnded(), StartEnd::DataSetNotWhole);
        EXPECT_EQ(StartExitCode(), 1);
        EXPECT_FALSE(SystemFileWritten(game));
    }
    test_support::GameFixture game;
    ASSERT_TRUE(datakit::WriteDataSetStamps(game.dir.path(), folders, "9ae60f216b3a225b"));
    game.Start();
    EXPECT_FALSE(game.shell.Ended());
    EXPECT_EQ(HowStartEnded(), StartEnd::Started);
}

TEST(Startup, SecondInstanceEndsQuietlyWritingNothing) {
    test_support::GameFixture game;
    InstanceGuard first;
    first.AcquireNamed(instanceGuard.name);
    ASSERT_FALSE(first.IsDuplicate());
    game.Start();
    game.Tick(1);
    EXPECT_TRUE(game.shell.Ended());
    EXPECT_EQ(HowStartEnded(), StartEnd::AnotherCopy);
    EXPECT_EQ(StartExitCode(), 0);
    EXPECT_FALSE(SystemFileWritten(game));
}

TEST(Startup, EscapeClosesTheGameAndKeepsTheSettings) {
    test_support::GameFixture game;
    // Settings of an earlier run.
    game.dir.Write("Vostrelane_sys.vls", std::string("\x05\x03\x00\x00\x00\x00", 6) + std::string(35, '\0'));
    game.Start();
    ASSERT_FALSE(game.shell.Ended());
    EXPECT_EQ(HowStartEnded(), StartEnd::Started);
    EXPECT_EQ(gameGlobals.lastSaveSlot, 5);
    EXPECT_EQ(gameGlobals.heardMusicMask, 3u);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 255);
    EXPECT_EQ(game.Tick(10), 10u);
    EXPECT_EQ(gameGlobals.playTimeFrames, 10u);

    platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
    game.Tick(1);
    EXPECT_TRUE(game.shell.Ended());
    const std::string saved = game.dir.Read("Vostrelane_sys.vls");
    ASSERT_EQ(saved.size(), 41u);
    EXPECT_EQ(saved[0], 5);
    EXPECT_EQ(saved[1], 3);
}

TEST(Startup, SavedControllerAndItsAssignmentAreKeptOnlyWhileItIsAttached) {
    // Settings of an earlier run: slot 2, track 0 heard, "Test Pad" with
    // axes 3 and 4, hat 1 and the buttons in reverse order.
    std::string saved = std::string("\x02\x01\x00\x00\x00\x08", 6) + "Test Pad" + "\x03\x04\x01";
    for (int i = 0; i < 16; ++i) {
        u16 bits = static_cast<u16>(0x8000u >> i);
        saved += static_cast<char>(bits & 0xFF);
        saved += static_cast<char>(bits >> 8);
    }
    const std::string defaults = [] {
        ControllerConfig c;
        std::string bytes{static_cast<char>(c.axisForX), static_cast<char>(c.axisForZ),
                          static_cast<char>(c.hatIndex)};
        for (u16 bits : c.buttonMap) {
            bytes += static_cast<char>(bits & 0xFF);
            bytes += static_cast<char>(bits >> 8);
        }
        return bytes;
    }();
    struct Case {
        const char* what;
        const char* attached;
        std::string written; // the system file after the close
    };
    const Case cases[] = {
        {"attached", "Test Pad", saved},
        {"another controller", "Other Pad", std::string("\x02\x01\x00\x00\x00\x00", 6) + defaults},
        {"none", nullptr, std::string("\x02\x01\x00\x00\x00\x00", 6) + defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::GameFixture game;
        game.dir.Write("Vostrelane_sys.vls", saved);
        platform::SetInputInjection(true);
        if (c.attached) platform::AttachFakeJoystick(c.attached);
        game.Start();
        ASSERT_FALSE(game.shell.Ended());
        EXPECT_EQ(std::string(gameGlobals.controllerName),
                  c.attached && std::string(c.attached) == "Test Pad" ? "Test Pad" : "");
        platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
        game.Tick(1);
        ASSERT_TRUE(game.shell.Ended());
        EXPECT_EQ(game.dir.Read("Vostrelane_sys.vls"), c.written);
    }
}

// The SoundFont comes with the first piece of music, the title's: the first
// opening page is shown before it is read, and however many instruments the
// music then selects, its file is opened once.
TEST(Startup, SoundFontWaitsForTheTitleMusicAndIsOpenedOnce) {
    test_support::GameFixture game;
    game.WriteTitleImages();
    // Instruments on three channels and the drums, so that several are read
    // in as the piece starts.
    datakit::MidiBuilder midi;
    for (u8 channel : {0, 1, 2, 9}) {
        if (channel != 9) midi.Program(0, 0, channel, static_cast<u8>(40 + 16 * channel));
        midi.Note(0, 0, 768, channel, static_cast<u8>(channel == 9 ? 36 : 60 + channel), 100);
    }
    midi.EndAt(0, 1536);
    std::filesystem::create_directories(game.dir.File("music"));
    ASSERT_TRUE(datakit::WriteKmpFile(game.dir.File("music/00.kmp"), midi.Build(), "Title"));

    // The music as a fresh process has it: started, nothing played yet.
    // Opened again pulled, as every test's game mixes its sound.
    const bool hadMusic = platform::midi::IsInitialized();
    const bool pulled = platform::audio::IsPulledMode();
    platform::midi::Shutdown();
    platform::audio::SetPulledMode(true);
    const u32 opensBefore = platform::midi::SoundFontFileOpens();
    ASSERT_TRUE(platform::midi::Init());
    const u64 shownBefore = platform::GpuCounters().framesShown;
    platform::SetInputInjection(true);
    game.Start();
    ASSERT_FALSE(game.shell.Ended());
    game.Tick(2); // the title's set-up, then the first opening page
    EXPECT_GT(platform::GpuCounters().framesShown, shownBefore);
    EXPECT_EQ(platform::midi::SoundFontFileOpens(), opensBefore) << "read before the first page was shown";

    game.TapKey(platform::DIK_SPACE); // on to the menu, whose music starts
    EXPECT_TRUE(musicPlayer.IsPlaying());
    const bool haveSoundFont = platform::midi::SoundFontPath()[0] != 0;
    if (haveSoundFont) {
        EXPECT_EQ(platform::midi::SoundFontFileOpens(), opensBefore + 1);
    }
    game.Stop();
    if (!hadMusic) platform::midi::Shutdown();
    platform::audio::SetPulledMode(pulled);
    if (!haveSoundFont) GTEST_SKIP() << "no SoundFont installed";
}

// The game keeps its sound output open for the rest of the process: a test
// that started it on the card would leave every later game of the program,
// and every replay, on the card's clock.
TEST(Startup, ATestsGameMixesItsSoundPulledAndLeavesTheModeAsItWas) {
    platform::audio::SetPulledMode(false);
    {
        test_support::GameFixture game;
        game.Start();
        ASSERT_FALSE(game.shell.Ended());
        EXPECT_EQ(game.Tick(3), 3u);
        EXPECT_TRUE(platform::audio::IsPulledMode());
        EXPECT_FALSE(platform::audio::IsOnDevice());
    }
    EXPECT_FALSE(platform::audio::IsPulledMode());
    EXPECT_FALSE(platform::audio::IsOnDevice());
}

// The refusal is only seen in a process whose output nothing opened before:
// the test runs in one of its own, on the dummy driver standing in for a card.
TEST(Startup, AGameIsNotStartedWhileTheSoundIsOnACard) {
    test_support::RunInOwnProcess("DISABLED_StartupAlone.AGameIsNotStartedWhileTheSoundIsOnACard",
                                  {.set = {{"SDL_AUDIODRIVER", "dummy"}}});
}

TEST(DISABLED_StartupAlone, AGameIsNotStartedWhileTheSoundIsOnACard) {
    namespace audio = platform::audio;
    ASSERT_FALSE(audio::IsOpen()) << "the process opened its output before the test";
    audio::SetPulledMode(false);
    ASSERT_TRUE(audio::Open()) << "the dummy sound driver does not open";
    ASSERT_TRUE(audio::IsOnDevice());
    {
        test_support::GameFixture game;
        EXPECT_NONFATAL_FAILURE(game.Start(), "open on a sound card");
        EXPECT_TRUE(game.shell.Ended());
        EXPECT_EQ(game.Tick(1), 0u);
    }
    audio::Close();
    EXPECT_FALSE(audio::IsOnDevice());
}

TEST(Startup, PlayTimeStopsAtItsLimit) {
    test_support::GameFixture game;
    game.Start();
    gameGlobals.playTimeFrames = PLAY_TIME_LIMIT - 1;
    game.Tick(3);
    EXPECT_EQ(gameGlobals.playTimeFrames, PLAY_TIME_LIMIT);
}

} // namespace
