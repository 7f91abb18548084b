// The music room, entered from the title's ring and driven by the keyboard:
// which heard track each step finds, its buttons against the music player
// (pause and play resume, stop rewinds, previous and next go round the heard
// tracks and play only them), its counter and title, the closing fade with
// the music still going, and its picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "datakit/packed_files.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "screens/music_room.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

using platform::DIK_LEFT;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_X;
using test_support::SOUND_CANCEL;
using test_support::SOUND_CONFIRM;
using test_support::SOUND_CURSOR;

constexpr u32 QUARTER = 768;
// Sixteen quarter notes: eight seconds at the default tempo.
constexpr u32 TRACK_LENGTH = 16 * QUARTER;
constexpr u32 OUTPUT_RATE = platform::audio::OUTPUT_RATE;

u32 Bit(u8 track) {
    return 1u << track;
}

TEST(MusicRoomTracks, FindHeardTrackGoesRoundTheHeardOnes) {
    struct Case {
        u32 mask;
        u8 start;
        i8 direction;
        u8 found;
    };
    const Case cases[] = {
        {Bit(0) | Bit(3) | Bit(21), 0, 0, 0},   // from start itself
        {Bit(3) | Bit(21), 0, 0, 3},            // on from an unheard start
        {Bit(0) | Bit(3) | Bit(21), 3, 1, 21},  // forward
        {Bit(0) | Bit(3) | Bit(21), 21, 1, 0},  // forward round the end
        {Bit(0) | Bit(3) | Bit(21), 0, -1, 21}, // back round the start
        {Bit(0) | Bit(3) | Bit(21), 21, -1, 3}, // back
        {Bit(0), 0, 1, 0},                      // the only one: stays
        {Bit(0), 0, -1, 0},
        {0, 4, 1, 4},                 // none heard: start
        {Bit(22) | Bit(31), 0, 1, 0}, // above 21 is not the room's
        {Bit(5) | Bit(22), 6, 1, 5},
    };
    u32 before = gameGlobals.heardMusicMask;
    for (const Case& c : cases) {
        gameGlobals.heardMusicMask = c.mask;
        EXPECT_EQ(FindHeardTrack(c.start, c.direction), c.found)
            << "mask " << std::hex << c.mask << std::dec << " from " << int(c.start) << " by "
            << int(c.direction);
    }
    gameGlobals.heardMusicMask = before;
}

class MusicRoom : public ::testing::Test {
  protected:
    void SetUp() override {
        silent_ = platform::audio::IsSilentMode();
        // The music moves on only as the test renders the sound (the
        // headless game's sound is pulled).
        platform::audio::SetSilentMode(true);
        ASSERT_TRUE(test_support::WriteScreenFiles(game->dir.path()));
        game->WriteTitleImages();
        ASSERT_TRUE(datakit::WritePackedFile(game->dir.File("grp/mt_09.kgf"),
                                             test_support::Picture(64, 64, 16, 0xF0F0F0FF, 0x4060C0FF)));
        std::filesystem::create_directories(game->dir.File("music"));
        for (u8 track : {0, 3, 5, 7})
            WriteTrack(track);
    }
    void TearDown() override {
        game.reset();
        platform::audio::SetSilentMode(silent_);
    }
    void WriteTrack(u8 track) {
        datakit::MidiBuilder midi;
        midi.Note(0, 0, TRACK_LENGTH, 0, static_cast<u8>(60 + track), 100);
        midi.EndAt(0, TRACK_LENGTH);
        char name[32];
        std::snprintf(name, sizeof name, "music/%02u.kmp", static_cast<unsigned>(track));
        ASSERT_TRUE(
            datakit::WriteKmpFile(game->dir.File(name), midi.Build(), "Tune " + std::to_string(track)));
    }
    // Starts the game and opens the room from the title with these tracks
    // heard (the title's own track 0 is heard as the menu opens).
    void Open(u32 heard) {
        platform::SetInputInjection(true);
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
        game->Tick(1);
        gameGlobals.heardMusicMask = heard;
        heard_ = heard;
        // New game -> the music room (continue is not offered without saves).
        ASSERT_TRUE(driver.ChooseTitleEntry(1, MusicRoomFrame));
        ASSERT_EQ(gameGlobals.currentMusicTrack, MUSIC_TRACK_NONE) << "the room silenced the title";
    }
    void Listen(double seconds) {
        std::vector<i16> out(2 * 1024);
        for (u32 left = static_cast<u32>(seconds * OUTPUT_RATE); left > 0;) {
            u32 n = left < 1024 ? left : 1024;
            platform::audio::Render(out.data(), n);
            left -= n;
        }
    }
    // The button the cursor is moved to, with one cursor sound a step.
    void SelectButton(u8 button) {
        while (musicRoomState.button != button)
            EXPECT_EQ(driver.Press(DIK_RIGHT), SOUND_CURSOR);
    }
    void Confirm() { EXPECT_EQ(driver.Press(DIK_SPACE), SOUND_CONFIRM); }
    std::string Title() const { return musicPlayer.GetName(); }
    // The room plays through the player alone: nothing becomes heard or
    // current.
    void ExpectNothingMarked() {
        EXPECT_EQ(gameGlobals.heardMusicMask, heard_);
        EXPECT_EQ(gameGlobals.currentMusicTrack, MUSIC_TRACK_NONE);
    }

    std::unique_ptr<test_support::GameFixture> game = std::make_unique<test_support::GameFixture>();
    test_support::ScreenDriver driver{*game};

  private:
    bool silent_ = false;
    u32 heard_ = 0;
};

TEST_F(MusicRoom, PauseResumesStopRewindsAndTheStepsGoRoundTheHeardTracks) {
    Open(Bit(0) | Bit(3) | Bit(7)); // track 5 has a file but was never heard
    EXPECT_EQ(musicRoomState.track, 0);
    EXPECT_EQ(Title(), "Tune 0");
    EXPECT_TRUE(musicPlayer.IsLoaded());
    EXPECT_FALSE(musicPlayer.IsPlaying()) << "loaded, not playing";
    u8 count = 0, position = 0;
    GetHeardTrackInfo(&count, &position, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(position, 1);

    Confirm(); // play
    EXPECT_EQ(musicRoomState.playing, 1);
    EXPECT_TRUE(musicPlayer.IsPlaying());
    Listen(1.0);
    Confirm(); // pause
    EXPECT_FALSE(musicPlayer.IsPlaying());
    u32 paused = musicPlayer.GetPosition();
    EXPECT_NEAR(paused, 2 * QUARTER, 64);
    Listen(1.0);
    EXPECT_EQ(musicPlayer.GetPosition(), paused) << "a pause holds its place";
    Confirm(); // play again: on from the pause
    Listen(0.5);
    EXPECT_NEAR(musicPlayer.GetPosition(), paused + QUARTER, 64);

    SelectButton(MUSIC_STOP);
    Confirm();
    EXPECT_EQ(musicRoomState.playing, 0);
    EXPECT_FALSE(musicPlayer.IsPlaying());
    EXPECT_EQ(musicPlayer.GetPosition(), 0u) << "stop rewinds";
    SelectButton(MUSIC_PLAY_PAUSE);
    Confirm();
    Listen(0.5);
    EXPECT_NEAR(musicPlayer.GetPosition(), QUARTER, 64) << "play after stop starts from the beginning";

    // Next while playing plays each heard track from its start; 5 is passed.
    SelectButton(MUSIC_NEXT);
    const u8 forward[] = {3, 7, 0, 3};
    for (u8 track : forward) {
        Confirm();
        EXPECT_EQ(musicRoomState.track, track);
        EXPECT_EQ(Title(), "Tune " + std::to_string(track));
        EXPECT_TRUE(musicPlayer.IsPlaying());
        EXPECT_LT(musicPlayer.GetPosition(), 64u);
        Listen(0.25);
    }
    GetHeardTrackInfo(&count, &position, nullptr);
    EXPECT_EQ(position, 2);
    // Previous round the start, still playing.
    SelectButton(MUSIC_PREVIOUS);
    const u8 back[] = {0, 7};
    for (u8 track : back) {
        Confirm();
        EXPECT_EQ(musicRoomState.track, track);
        EXPECT_TRUE(musicPlayer.IsPlaying());
    }
    // Stopped, a step only loads the track.
    SelectButton(MUSIC_STOP);
    Confirm();
    SelectButton(MUSIC_PREVIOUS);
    Confirm();
    EXPECT_EQ(musicRoomState.track, 3);
    EXPECT_EQ(Title(), "Tune 3");
    EXPECT_EQ(musicRoomState.playing, 0);
    EXPECT_FALSE(musicPlayer.IsPlaying());
    ExpectNothingMarked();
}

TEST_F(MusicRoom, WithOneHeardTrackTheStepsKeepItPlaying) {
    Open(Bit(0));
    Confirm();
    Listen(1.0);
    SelectButton(MUSIC_PREVIOUS);
    Confirm();
    SelectButton(MUSIC_NEXT);
    Confirm();
    EXPECT_EQ(musicRoomState.track, 0);
    EXPECT_TRUE(musicPlayer.IsPlaying());
    EXPECT_GT(musicPlayer.GetPosition(), QUARTER) << "not started again";
    u8 count = 0, position = 0;
    GetHeardTrackInfo(&count, &position, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(position, 1);
    ExpectNothingMarked();
}

TEST_F(MusicRoom, NothingHeardStartsOnTrackZeroAndPlaysIt) {
    // A system file may hold only numbers above the room's: the room still
    // opens on its first track, loaded and named. The title has made track 0
    // heard by now, so the room's set-up takes its track again without it.
    Open(Bit(25));
    gameGlobals.heardMusicMask = Bit(25);
    musicRoomState.track = FindHeardTrack(0, 0);
    LoadMusicRoomTrack();
    EXPECT_EQ(musicRoomState.track, 0);
    ASSERT_TRUE(musicPlayer.IsLoaded());
    EXPECT_EQ(Title(), "Tune 0");
    Confirm();
    EXPECT_EQ(musicRoomState.playing, 1);
    EXPECT_TRUE(musicPlayer.IsPlaying());
    // No other heard track to step to: it stays on track 0.
    SelectButton(MUSIC_NEXT);
    Confirm();
    EXPECT_EQ(musicRoomState.track, 0);
    EXPECT_EQ(Title(), "Tune 0");
    u8 count = 9;
    GetHeardTrackInfo(&count, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    ExpectNothingMarked();
}

TEST_F(MusicRoom, NothingHeardAndNoFirstTrackPlaysNothing) {
    // With the title's track missing nothing is heard as the title opens,
    // and the track the room starts on cannot be read.
    std::filesystem::remove(game->dir.File("music/00.kmp"));
    Open(Bit(25));
    EXPECT_FALSE(musicPlayer.IsLoaded());
    Confirm();
    EXPECT_EQ(musicRoomState.playing, 0);
    EXPECT_FALSE(musicPlayer.IsPlaying());
    SelectButton(MUSIC_NEXT);
    Confirm();
    EXPECT_FALSE(musicPlayer.IsLoaded());
    u8 count = 9;
    GetHeardTrackInfo(&count, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    ExpectNothingMarked();
}

TEST_F(MusicRoom, CancelFadesOutWithTheMusicOnThenTheTitleSilencesIt) {
    Open(Bit(0) | Bit(3));
    Confirm();
    EXPECT_EQ(driver.Press(DIK_LEFT), SOUND_CURSOR); // play -> next, round the row
    EXPECT_EQ(musicRoomState.button, MUSIC_NEXT);
    game->HoldKey(DIK_X, true);
    EXPECT_EQ(driver.Tick(1), std::vector<u16>{SOUND_CANCEL});
    game->HoldKey(DIK_X, false);
    EXPECT_EQ(musicRoomState.fadePhase, 16);
    // Keys are not taken during the fade.
    game->HoldKey(DIK_SPACE, true);
    EXPECT_TRUE(driver.Tick(14).empty());
    game->HoldKey(DIK_SPACE, false);
    EXPECT_EQ(gameLoop.currentScene, MusicRoomFrame);
    EXPECT_TRUE(musicPlayer.IsPlaying()) << "the music goes on through the fade";
    EXPECT_EQ(musicRoomState.track, 0);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, SetupTitleScene);
    game->Tick(1);
    EXPECT_FALSE(musicPlayer.IsLoaded());
    ExpectNothingMarked();
}

TEST_F(MusicRoom, MatchesGolden) {
    Open(Bit(0) | Bit(3) | Bit(7));
    SelectButton(MUSIC_STOP);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "music_room", &message)) << message;
}

} // namespace
