// The save and load screen in the running game: the title's continue entry
// and its guard, the list's cursor and four-row window, the questions, the
// progress of a load one block per frame, the failure panel, and the save
// list driven frame by frame as the camp and the ending will drive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "datakit/gamedata_writer.h"
#include "datakit/packed_files.h"
#include "datakit/save_file_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "gamedata/actor.h"
#include "graphics/graphics_device.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screens/new_game.h"
#include "screens/save_load_screen.h"
#include "screens/save_session.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"

namespace {

// Files beside save n that are not it: what a save in progress writes.
std::vector<std::string> FilesBeside(const test_support::TempDir& dir, u8 n) {
    std::vector<std::string> found;
    const std::string save = "Vostrelane_data_" + std::to_string(n) + ".vls";
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name.size() > save.size() && name.rfind(save, 0) == 0) found.push_back(name);
    }
    return found;
}

class SaveLoadScreen : public ::testing::Test {
  protected:
    void WriteSaves(std::initializer_list<u8> numbers) {
        // The map the saves stand on, which a load checks they stand on.
        std::filesystem::create_directories(game->dir.File("map"));
        ASSERT_TRUE(datakit::WriteMapInto(game->dir.path(), "dm_10_7", test_support::FlatMap(16, 16, 0)));
        for (u8 n : numbers) {
            datakit::SaveFileDesc d;
            d.united = true;
            d.playFrames = 1000u * n;
            d.groups[0] = {100u + n, "dm_10_7", 208.0f, 400.0f, 0, {}};
            ASSERT_TRUE(datakit::WriteSaveFileInto(game->dir.path(), n, datakit::FillSaveHeader(d)));
        }
    }
    void Start() {
        platform::SetInputInjection(true);
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
    }
    // From a fresh start to the load list by the title's continue entry.
    void ContinueFromTitle() {
        Start();
        game->Tick(1);
        game->TapKey(platform::DIK_SPACE);
        game->Tick(25);
        ASSERT_EQ(titleState.RingEntry(), TITLE_CONTINUE);
        game->TapKey(platform::DIK_SPACE);
        game->Tick(26); // the menu's fade, then the screen's set-up
        ASSERT_EQ(gameLoop.currentScene, &LoadFromTitleFrame);
    }
    // A press, and the two frames until the release is seen, so the next
    // tap is a press of its own.
    void Tap(u8 key) {
        game->TapKey(key);
        game->Tick(2);
    }

    // The save list as the camp will run it: one frame with the given
    // stick and newly pressed buttons.
    u8 Frame(i16 x, i16 z, u16 pressed) {
        PadVector d;
        d.x = x;
        d.z = z;
        graphicsDevice.BeginScene();
        u8 r = SaveLoadScreenFrame(d, pressed);
        graphicsDevice.EndScene();
        return r;
    }

    std::unique_ptr<test_support::GameFixture> game = std::make_unique<test_support::GameFixture>();
};

TEST_F(SaveLoadScreen, TheLoadListWrapsAndItsWindowFollowsTheCursor) {
    WriteSaves({0, 2, 3, 5, 8, 9});
    ContinueFromTitle();
    const SaveLoadState& s = saveLoadState;
    ASSERT_EQ(s.rowCount, 6);
    EXPECT_TRUE(s.LoadMode());
    EXPECT_EQ(s.selectedRow, 0);
    struct Step {
        u8 key;
        u8 row, first;
    };
    const Step steps[] = {
        {platform::DIK_UP, 5, 2},   {platform::DIK_UP, 4, 2},   {platform::DIK_UP, 3, 2},
        {platform::DIK_UP, 2, 2},   {platform::DIK_UP, 1, 1},   {platform::DIK_DOWN, 2, 1},
        {platform::DIK_DOWN, 3, 1}, {platform::DIK_DOWN, 4, 1}, {platform::DIK_DOWN, 5, 2},
        {platform::DIK_DOWN, 0, 0}, {platform::DIK_DOWN, 1, 0},
    };
    for (const Step& step : steps) {
        Tap(step.key);
        EXPECT_EQ(s.selectedRow, step.row);
        EXPECT_EQ(s.firstVisibleRow, step.first);
    }
    EXPECT_EQ(s.subState, SAVE_LIST);
}

TEST_F(SaveLoadScreen, ALoadAsksFirstThenReadsOneBlockPerFrameAndResumes) {
    WriteSaves({4});
    ContinueFromTitle();
    SaveLoadState& s = saveLoadState;
    Tap(platform::DIK_SPACE);
    EXPECT_EQ(s.subState, SAVE_CONFIRM);
    EXPECT_EQ(s.yesNo, 0) << "the question opens on yes";
    Tap(platform::DIK_RIGHT);
    EXPECT_EQ(s.yesNo, 1);
    Tap(platform::DIK_SPACE);
    EXPECT_EQ(s.subState, SAVE_LIST) << "no goes back to the list";
    Tap(platform::DIK_SPACE);
    Tap(platform::DIK_X);
    EXPECT_EQ(s.subState, SAVE_LIST) << "cancel too";

    Tap(platform::DIK_SPACE);
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(s.subState, SAVE_PROCESSING);
    EXPECT_EQ(s.saveStep, 0);
    for (u8 frame = 1; frame <= 12; ++frame) {
        game->Tick(1);
        EXPECT_EQ(s.saveStep, frame);
        EXPECT_EQ(s.subState, SAVE_PROCESSING);
    }
    game->Tick(1);
    EXPECT_EQ(s.subState, SAVE_DONE);
    EXPECT_EQ(partyBlock.money[0], 104u);
    EXPECT_EQ(gameGlobals.lastSaveSlot, 4);
    game->Tick(3);
    EXPECT_EQ(s.subState, SAVE_DONE) << "the panel waits for a button";

    game->TapKey(platform::DIK_SPACE); // the fade's first frame
    EXPECT_EQ(s.exitResult, SAVE_EXIT_LOADED);
    game->Tick(14);
    EXPECT_EQ(gameLoop.currentScene, &LoadFromTitleFrame) << "still fading";
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &ResumeLoadedGame);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 255) << "the music stops for the map's own";
    EXPECT_TRUE(s.headers.Empty()) << "the session is released";
}

TEST_F(SaveLoadScreen, ADamagedSaveShowsTheFailureAndGoesBackToTheList) {
    WriteSaves({1});
    // A whole header, and the file ends in the next block.
    game->dir.Write("Vostrelane_data_1.vls", std::string("\x01\x05\x00\x00\x00\x00", 6));
    ContinueFromTitle();
    SaveLoadState& s = saveLoadState;
    gameGlobals.lastSaveSlot = 9;
    Tap(platform::DIK_SPACE);
    Tap(platform::DIK_SPACE);
    game->Tick(1);
    EXPECT_EQ(s.subState, SAVE_FAILED) << "at the location block";
    EXPECT_EQ(gameGlobals.lastSaveSlot, 9) << "nothing of the game was touched";
    game->Tick(5);
    EXPECT_EQ(s.subState, SAVE_FAILED) << "the failure waits for a button";
    Tap(platform::DIK_SPACE);
    EXPECT_EQ(s.subState, SAVE_LIST);
    EXPECT_EQ(s.rowCount, 1);
}

TEST_F(SaveLoadScreen, CancelFadesBackToTheTitle) {
    WriteSaves({0});
    ContinueFromTitle();
    game->TapKey(platform::DIK_X);
    EXPECT_EQ(saveLoadState.exitResult, SAVE_EXIT_CANCELLED);
    game->Tick(14);
    EXPECT_EQ(gameLoop.currentScene, &LoadFromTitleFrame);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &SetupTitleScene);
    EXPECT_EQ(saveLoadState.rowCount, 0);
}

// The title counted a file that is gone when continue is chosen: the screen
// goes back to the title instead of showing an empty list.
TEST_F(SaveLoadScreen, SavesGoneSinceTheTitleCountedThemLeadBackToTheTitle) {
    WriteSaves({3});
    Start();
    game->Tick(1);
    game->TapKey(platform::DIK_SPACE);
    game->Tick(25);
    ASSERT_EQ(titleState.RingEntry(), TITLE_CONTINUE);
    std::filesystem::remove(game->dir.File("Vostrelane_data_3.vls"));
    game->TapKey(platform::DIK_SPACE);
    game->Tick(25);
    EXPECT_EQ(gameLoop.currentScene, &SetupLoadFromTitle);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &SetupTitleScene);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &TitleFrame);
    EXPECT_EQ(titleState.saveFileCount, 0);
}

TEST_F(SaveLoadScreen, TheSaveListWritesANewFileAndAsksBeforeOverwriting) {
    Start();
    game->Tick(1);
    SaveLoadState& s = saveLoadState;
    ReleaseSaveSession();
    ASSERT_TRUE(BeginSaveLoad(false));
    EXPECT_EQ(s.rowCount, 1) << "only the new-file row";
    Frame(0, 0, PAD_CONFIRM);
    EXPECT_EQ(s.subState, SAVE_CONFIRM);
    Frame(0, 0, PAD_CONFIRM);
    EXPECT_EQ(s.subState, SAVE_PROCESSING) << "a new file asks once";
    u32 frames = 0;
    while (s.subState == SAVE_PROCESSING && frames < 20) {
        Frame(0, 0, 0);
        ++frames;
    }
    EXPECT_EQ(frames, 13u);
    EXPECT_EQ(s.subState, SAVE_DONE);
    EXPECT_TRUE(std::filesystem::exists(game->dir.File("Vostrelane_data_0.vls")));
    EXPECT_EQ(s.rowCount, 2) << "the list shows the file, then the new-file row";
    Frame(0, 0, PAD_CANCEL);
    EXPECT_EQ(s.subState, SAVE_LIST);
    EXPECT_EQ(s.exitResult, SAVE_EXIT_SAVED);
    u8 result = 0;
    for (u32 i = 0; i < 15 && result == 0; ++i)
        result = Frame(0, 0, 0);
    EXPECT_EQ(result, SAVE_EXIT_SAVED);
    EXPECT_EQ(s.rowCount, 0) << "released";

    ASSERT_TRUE(BeginSaveLoad(false));
    EXPECT_EQ(s.selectedRow, 0) << "on the file used last";
    Frame(0, 0, PAD_CONFIRM);
    Frame(0, 0, PAD_CONFIRM);
    EXPECT_EQ(s.subState, SAVE_OVERWRITE);
    EXPECT_EQ(s.yesNo, 1) << "the overwrite question opens on no";
    Frame(0, 0, PAD_CONFIRM);
    EXPECT_EQ(s.subState, SAVE_LIST);
    ReleaseSaveSession();
}

// Both buttons in one frame: the screen tests cancel first, in the list,
// in the questions and on the panels.
TEST_F(SaveLoadScreen, CancelWinsOverConfirmPressedInTheSameFrame) {
    WriteSaves({1});
    Start();
    game->Tick(1);
    SaveLoadState& s = saveLoadState;
    ReleaseSaveSession();
    ASSERT_TRUE(BeginSaveLoad(false));
    Frame(0, 0, PAD_CONFIRM);
    ASSERT_EQ(s.subState, SAVE_CONFIRM);
    Frame(0, 0, PAD_CONFIRM | PAD_CANCEL);
    EXPECT_EQ(s.subState, SAVE_LIST) << "the question is cancelled";
    Frame(0, 0, PAD_CONFIRM | PAD_CANCEL);
    EXPECT_EQ(s.subState, SAVE_LIST);
    EXPECT_EQ(s.exitResult, SAVE_EXIT_CANCELLED) << "the list closes";
    EXPECT_NE(s.fadePhase, 0);
    ReleaseSaveSession();
}

// Escape closes the game halfway through a save: the shut-down ends the
// session, and the old file is left whole with no half-written copy beside.
TEST_F(SaveLoadScreen, EscapeDuringASaveLeavesTheOldFile) {
    WriteSaves({0});
    const std::string old = game->dir.Read("Vostrelane_data_0.vls");
    Start();
    game->Tick(1);
    SaveLoadState& s = saveLoadState;
    ReleaseSaveSession();
    ASSERT_TRUE(BeginSaveLoad(false));
    gameGlobals.playTimeFrames = 5;
    Frame(0, 0, PAD_CONFIRM);
    Frame(0, 0, PAD_CONFIRM);
    Frame(-10, 0, 0); // the overwrite question's yes
    Frame(0, 0, PAD_CONFIRM);
    ASSERT_EQ(s.subState, SAVE_PROCESSING) << "overwriting file 0";
    for (u32 i = 0; i < 6; ++i)
        Frame(0, 0, 0);
    ASSERT_EQ(FilesBeside(game->dir, 0).size(), 1u) << "the new file being written";
    platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
    game->Tick(1);
    ASSERT_TRUE(game->shell.Ended());
    game->Stop(); // the end of the entry: the exit hook's shut-down
    EXPECT_EQ(game->dir.Read("Vostrelane_data_0.vls"), old);
    EXPECT_EQ(FilesBeside(game->dir, 0), std::vector<std::string>{});
    EXPECT_EQ(s.file, nullptr);
}

// A file of noise named like a save: its row says the file is damaged,
// shows no money, time or portrait, cannot be loaded, and can be saved over.
TEST_F(SaveLoadScreen, AFileOfNoiseIsListedAsDamagedAndOnlySavedOver) {
    WriteSaves({0});
    std::mt19937 noise(34);
    std::string bytes(700, '\0');
    for (char& c : bytes)
        c = static_cast<char>(noise() & 0xFF);
    bytes[1] = '\x05'; // one-byte play time and money, so that byte 4 is the
    bytes[2] = '\x07'; // portrait: one of no member
    bytes[4] = '\x41';
    game->dir.Write("Vostrelane_data_2.vls", bytes);
    ContinueFromTitle();
    SaveLoadState& s = saveLoadState;
    ASSERT_EQ(s.rowCount, 2);
    EXPECT_FALSE(s.headers[0].damaged);
    const SaveSlotHeader& h = s.headers[1];
    EXPECT_TRUE(h.damaged);
    EXPECT_EQ(h.fileNumber, 2);
    EXPECT_EQ(h.money, 0u);
    EXPECT_EQ(h.playFrames, 0u);
    EXPECT_EQ(h.progressMarks, 0);
    EXPECT_EQ(h.portrait, 0);
    Tap(platform::DIK_DOWN);
    ASSERT_EQ(s.selectedRow, 1);
    Tap(platform::DIK_SPACE);
    EXPECT_EQ(s.subState, SAVE_LIST) << "no question: there is nothing to load";
    game->Tick(2);
    EXPECT_EQ(s.subState, SAVE_LIST);

    ReleaseSaveSession();
    ASSERT_TRUE(BeginSaveLoad(false));
    s.selectedRow = 1;
    Frame(0, 0, PAD_CONFIRM);
    Frame(0, 0, PAD_CONFIRM);
    ASSERT_EQ(s.subState, SAVE_OVERWRITE) << "a file is there: the overwrite question";
    Frame(-10, 0, 0);
    Frame(0, 0, PAD_CONFIRM);
    for (u32 i = 0; i < 13; ++i)
        Frame(0, 0, 0);
    EXPECT_EQ(s.subState, SAVE_DONE);
    ASSERT_GE(s.rowCount, 2);
    EXPECT_EQ(s.headers[1].fileNumber, 2);
    EXPECT_FALSE(s.headers[1].damaged) << "the file is a save again";
    ReleaseSaveSession();
}

TEST_F(SaveLoadScreen, WithFifteenFilesTheSaveListHasNoNewFileRow) {
    WriteSaves({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    Start();
    game->Tick(1);
    SaveLoadState& s = saveLoadState;
    ReleaseSaveSession();
    ASSERT_TRUE(BeginSaveLoad(false));
    EXPECT_EQ(s.rowCount, 16);
    Frame(0, 10, 0); // up from the first row
    EXPECT_EQ(s.selectedRow, 14) << "the last file row, never the sixteenth";
    EXPECT_EQ(s.firstVisibleRow, 11);
    Frame(0, -10, 0);
    EXPECT_EQ(s.selectedRow, 0);
    EXPECT_EQ(s.firstVisibleRow, 0);
    ReleaseSaveSession();
}

// Fourteen saves and a folder under the last number's name: the new-file
// row has no number to take, and the failure panel says so; a failure of
// the file itself is told as a failed write.
TEST_F(SaveLoadScreen, WithNoNumberLeftTheFailurePanelSaysSo) {
    WriteSaves({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    std::filesystem::create_directory(game->dir.File("Vostrelane_data_14.vls"));
    Start();
    game->Tick(1);
    SaveLoadState& s = saveLoadState;
    const struct {
        const char* what;
        u8 row;
        const char* text;
    } cases[] = {{"the new-file row", 14, "書き込めるファイル番号がありません"},
                 {"a file row whose file cannot be made", 0, "書き込みに失敗しました"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseSaveSession();
        ASSERT_TRUE(BeginSaveLoad(false));
        ASSERT_EQ(s.rowCount, 15);
        if (c.row == 0) {
            // Saving over file 0 fails at its end: a folder took its place
            // after the list was read.
            std::filesystem::remove(game->dir.File("Vostrelane_data_0.vls"));
            std::filesystem::create_directory(game->dir.File("Vostrelane_data_0.vls"));
            game->dir.Write("Vostrelane_data_0.vls/keep", "k");
        }
        s.selectedRow = c.row;
        Frame(0, 0, PAD_CONFIRM);
        Frame(0, 0, PAD_CONFIRM);
        if (s.subState == SAVE_OVERWRITE) {
            Frame(-10, 0, 0);
            Frame(0, 0, PAD_CONFIRM);
        }
        for (u32 i = 0; i < 20 && s.subState == SAVE_PROCESSING; ++i)
            Frame(0, 0, 0);
        EXPECT_EQ(s.subState, SAVE_FAILED);
        EXPECT_STREQ(SaveFailureText(), platform::Sjis(c.text));
        Frame(0, 0, PAD_CONFIRM);
        EXPECT_EQ(s.subState, SAVE_LIST);
        ReleaseSaveSession();
    }
}

TEST(SaveLoadPortraits, WalkThroughTheirFramesInA25FrameCycle) {
    struct Case {
        u8 k;
        f32 v;
    };
    const Case cases[] = {{0, 0.0f},  {3, 0.0f},  {4, 0.25f}, {11, 0.25f},
                          {12, 0.0f}, {15, 0.0f}, {16, 0.5f}, {24, 0.5f}};
    for (const Case& c : cases)
        EXPECT_EQ(PortraitRow(c.k), c.v) << int(c.k);
}

} // namespace

namespace {

// A picture of cells, each of its own colour, so a golden shows which cell
// of an atlas the screen drew where.
std::vector<u8> Cells(u32 columns, u32 rows, u32 cell, u32 seed) {
    std::vector<u8> rgba(columns * rows * cell * cell * 4);
    for (u32 y = 0; y < rows * cell; ++y) {
        for (u32 x = 0; x < columns * cell; ++x) {
            u32 c = x / cell, r = y / cell;
            u8* p = &rgba[(y * columns * cell + x) * 4];
            p[0] = static_cast<u8>(40 + 13 * c + 60 * seed);
            p[1] = static_cast<u8>(60 + 50 * r);
            p[2] = static_cast<u8>(200 - 30 * seed);
            p[3] = 255;
        }
    }
    std::vector<u8> png;
    platform::EncodePng(columns * cell, rows * cell, rgba.data(), &png);
    return png;
}

TEST_F(SaveLoadScreen, TheLoadListAndItsProgressMatchGoldens) {
    const std::string& root = game->dir.path();
    std::filesystem::create_directories(root + "grp");
    std::filesystem::create_directories(root + "chara");
    ASSERT_TRUE(datakit::WritePackedFile(root + "grp/mt_01.kgf", Cells(8, 8, 8, 0)));
    ASSERT_TRUE(datakit::WritePackedFile(root + "grp/mt_06.kgf", Cells(4, 2, 8, 1)));
    ASSERT_TRUE(datakit::WritePackedFile(root + "grp/mt_07.kgf", Cells(16, 16, 2, 2)));
    for (u32 i = 0; i < 4; ++i) {
        datakit::SpriteSheetDesc sheet;
        sheet.frames = {{0, 0, 16, 16}};
        sheet.image = Cells(16, 4, 4, i);
        ASSERT_TRUE(datakit::WriteSpriteSheet(root + "chara/pc_" + std::to_string(i) + ".krc", sheet));
    }
    for (u8 n : {0, 2, 3, 5, 8}) {
        datakit::SaveFileDesc d;
        d.united = n == 3;
        d.currentMember = n % 4;
        d.playFrames = 8999975u - 100000u * n;
        d.groups[d.united ? 0 : d.currentMember] = {123456u * n, "dm_10_7", 208.0f, 400.0f, 0, {}};
        datakit::FillSaveHeader(d).progressMarks = static_cast<u8>(0x7F >> n);
        ASSERT_TRUE(datakit::WriteSaveFileInto(root, n, d));
    }
    ContinueFromTitle();
    Tap(platform::DIK_DOWN);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "save_load_list", &message)) << message;
    Tap(platform::DIK_SPACE);
    game->TapKey(platform::DIK_SPACE);
    game->Tick(4);
    EXPECT_EQ(saveLoadState.saveStep, 4) << "the captured frame runs the fifth step and shows 5 of 12";
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "save_load_progress", &message)) << message;
}

} // namespace
