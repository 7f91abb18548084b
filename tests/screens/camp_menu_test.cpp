// The camp, run by the game itself headless on a small map and driven by
// the keyboard frame by frame: its opening from the walk and its way back,
// a table of the main menu's and the panels' navigation with the sounds
// each key makes, saving at a save point and loading from the camp, the
// load offered by a count that the files no longer match, the return to
// the title, the member choice, and the main menu's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_device.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "datakit/gamedata_writer.h"
#include "datakit/save_file_writer.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "graphics/screen.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "screens/new_game.h"
#include "screens/save_load_screen.h"
#include "screens/save_session.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

using platform::DIK_DOWN;
using platform::DIK_LEFT;
using platform::DIK_RETURN;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_UP;
using platform::DIK_X;

// A press that makes no sound yields SILENT, so a table step expecting it checks that the key is
// ignored in that state.
constexpr u16 CONFIRM = test_support::SOUND_CONFIRM, CURSOR = test_support::SOUND_CURSOR,
              CANCEL = test_support::SOUND_CANCEL, SILENT = test_support::SOUND_NONE;
// The player's cell (1, 1) is none; cell (2, 1) holds the save point.
constexpr f32 PLAIN_X = 48.0f, SAVE_POINT_X = 80.0f, CELL_Z = 48.0f;

// Builds the smallest map the tests need: sixteen cells with the same shape, one of them carrying
// an event entry. The event file named here must match the script that WriteFiles writes, as the
// two are tied by that name.
datakit::MapDesc CampMap() {
    datakit::MapDesc m;
    m.sizeX = 4;
    m.sizeZ = 4;
    m.startEvent = 255;
    m.cameraType = 2;
    m.cameraValues = {0, 160, 0xFF38, 0, 0, 0};
    m.eventFiles = {"c_save"};
    m.events = {{{1, 0, 0, {}}}};
    // Cells are appended with x outside and z inside, so cell (x, z) lands at index x * 4 + z. The
    // save point at (2, 1) is therefore index 9; swapping the loops would store it at index 6.
    for (u32 x = 0; x < 4; ++x) {
        for (u32 z = 0; z < 4; ++z) {
            datakit::CellDesc c;
            c.shapes = {{0, {0, 0, 0, 0}}};
            // SAVE_POINT_X lies 32 units beyond PLAIN_X, which is one cell along x, so a party
            // entering there stands on this cell and one entering at PLAIN_X stands beside it.
            if (x == 2 && z == 1) c.eventEntries = {{0, 0, 255}};
            m.cells.push_back(c);
        }
    }
    return m;
}

// Gives each test the map, the script and a way onto the field. A test calls Enter first and then
// opens the camp, because the camp is reached from the walk. After that it drives the menus by
// key, or writes a cursor or state directly to skip steps that another test covers.
class CampMenu : public test_support::CampScreenTest {
  protected:
    // The command word of the script holds the command in its high byte and the sub-command in its
    // low byte. The script type SCRIPT_SAVE_POINT is what marks the event as a save point, not
    // what the script does.
    void WriteFiles() override {
        // A save point: its script only raises a flag.
        ASSERT_TRUE(datakit::WriteScriptInto(
            root, "c_save",
            {SCRIPT_SAVE_POINT,
             {{static_cast<u16>(EVCMD_FLAGS << 8 | FLAGS_SET), datakit::EventBlock({}, {40, 40})}}}));
        ASSERT_TRUE(datakit::WriteMapInto(root, "c_map", CampMap()));
    }

    // The party as a new game would leave it, with names and gauges to
    // show, on the map at x.
    void Enter(f32 x, bool united = true) {
        // The party is made first because it carries the map name and the position that the field
        // is entered with.
        MakeParty("c_map", x, CELL_Z, united);
        EnterField();
    }
};

// Follows both fades to the exact frame: the old scene must still be current one frame before the
// end and replaced on the next.
TEST_F(CampMenu, TheMenuButtonFadesTheFieldIntoTheCampAndCancelFadesBack) {
    Enter(PLAIN_X);
    EXPECT_EQ(fieldScenes.camp, &CampEntryFrame);
    // Stale values planted on purpose. The cursor must still be 4 late in the field's fade and 0
    // once the camp runs, which shows that the state is cleared at the handover and not at the key
    // press.
    campState.mainCursor = 4;
    gameGlobals.sceneFlag = 7;
    // The key is held and released by hand so that the single Tick returns all the effects of that
    // frame; comparing with a list of one also rules out a second sound.
    game->HoldKey(DIK_RETURN, true);
    EXPECT_EQ(Tick(1), std::vector<u16>{CONFIRM});
    game->HoldKey(DIK_RETURN, false);
    EXPECT_EQ(gameLoop.currentScene, &CampEntryFrame);
    Tick(15);
    EXPECT_EQ(gameLoop.currentScene, &CampEntryFrame) << "fifteen frames of the field's fade";
    EXPECT_EQ(campState.mainCursor, 4);
    Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
    EXPECT_EQ(gameGlobals.sceneCounter, 0);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    EXPECT_EQ(campState.mainCursor, 0) << "the camp state starts cleared";
    EXPECT_EQ(gameGlobals.saveFileCount, 0);

    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_FADE_BACK);
    // The key press has already used two frames of the fade, one down and one for the release.
    // With these thirteen that makes fifteen, so the camp is still current, and the next tick is
    // the sixteenth.
    Tick(13);
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
    Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &FieldFrame);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    EXPECT_EQ(screen.windowSkinQuad, FIELD_QUAD_WINDOW_SKIN) << "the field's own graphics";
    // The field walks on and opens the camp again.
    Tick(2);
    // Opening the camp a second time shows that the way back left the field able to start it
    // again.
    OpenCamp();
}

// The main menu and the panels, key by key: the camp state, the cursors
// and the effect heard. Travel is not offered here.
TEST_F(CampMenu, NavigationByKeyWithItsSounds) {
    Enter(PLAIN_X);
    OpenCamp();
    struct Step {
        u8 key;
        u8 state, mainCursor, subCursor;
        u16 sound;
    };
    // Each row gives one key and what must hold after it, and starts from where the row before
    // left off, so a row can't be moved or removed alone. The main cursor wraps over 0 to 5. The
    // sub cursor has two uses: a row number in the battle and system menus, which open at 0, and
    // the screen to go to while a member is chosen. Cancel leaves it as it was, which is why
    // CAMP_EQUIPMENT is still there back in the main menu.
    const Step steps[] = {
        {DIK_UP, CAMP_MAIN_MENU, 5, 0, CURSOR},
        {DIK_DOWN, CAMP_MAIN_MENU, 0, 0, CURSOR},
        {DIK_RETURN, CAMP_MAIN_MENU, 0, 0, SILENT},
        {DIK_LEFT, CAMP_MAIN_MENU, 0, 0, SILENT},
        {DIK_DOWN, CAMP_MAIN_MENU, 1, 0, CURSOR},
        {DIK_SPACE, CAMP_CHOOSE_MEMBER, 1, CAMP_EQUIPMENT, CONFIRM}, // equipment
        {DIK_X, CAMP_MAIN_MENU, 1, CAMP_EQUIPMENT, CANCEL},
        {DIK_DOWN, CAMP_MAIN_MENU, 2, CAMP_EQUIPMENT, CURSOR},
        {DIK_SPACE, CAMP_CHOOSE_MEMBER, 2, CAMP_STATUS, CONFIRM}, // status
        {DIK_X, CAMP_MAIN_MENU, 2, CAMP_STATUS, CANCEL},
        {DIK_DOWN, CAMP_MAIN_MENU, 3, CAMP_STATUS, CURSOR},
        {DIK_SPACE, CAMP_BATTLE_MENU, 3, 0, CONFIRM},
        {DIK_SPACE, CAMP_CHOOSE_MEMBER, 3, CAMP_TACTICS, CONFIRM}, // tactics
        {DIK_X, CAMP_MAIN_MENU, 3, CAMP_TACTICS, CANCEL},
        {DIK_SPACE, CAMP_BATTLE_MENU, 3, 0, CONFIRM},
        {DIK_UP, CAMP_BATTLE_MENU, 3, 1, CURSOR},
        {DIK_DOWN, CAMP_BATTLE_MENU, 3, 0, CURSOR},
        {DIK_DOWN, CAMP_BATTLE_MENU, 3, 1, CURSOR},
        {DIK_RIGHT, CAMP_BATTLE_MENU, 3, 1, SILENT},
        {DIK_X, CAMP_MAIN_MENU, 3, 1, CANCEL},
        {DIK_DOWN, CAMP_MAIN_MENU, 4, 1, CURSOR},
        {DIK_SPACE, CAMP_MAIN_MENU, 4, 1, CONFIRM}, // travel, not from here
        {DIK_DOWN, CAMP_MAIN_MENU, 5, 1, CURSOR},
        {DIK_SPACE, CAMP_SYSTEM_MENU, 5, 0, CONFIRM},
        {DIK_SPACE, CAMP_SYSTEM_MENU, 5, 0, CONFIRM}, // save, no save point
        {DIK_DOWN, CAMP_SYSTEM_MENU, 5, 1, CURSOR},
        {DIK_SPACE, CAMP_SYSTEM_MENU, 5, 1, CONFIRM}, // load, no save file
        {DIK_DOWN, CAMP_SYSTEM_MENU, 5, 2, CURSOR},
        {DIK_DOWN, CAMP_SYSTEM_MENU, 5, 0, CURSOR},
        {DIK_UP, CAMP_SYSTEM_MENU, 5, 2, CURSOR},
        {DIK_SPACE, CAMP_TO_TITLE, 5, 2, CONFIRM},
        {DIK_UP, CAMP_TO_TITLE, 5, 2, SILENT},
        {DIK_RIGHT, CAMP_TO_TITLE, 5, 2, CURSOR},
        {DIK_SPACE, CAMP_MAIN_MENU, 5, 2, CONFIRM}, // "no"
        {DIK_SPACE, CAMP_SYSTEM_MENU, 5, 0, CONFIRM},
        {DIK_UP, CAMP_SYSTEM_MENU, 5, 2, CURSOR},
        {DIK_SPACE, CAMP_TO_TITLE, 5, 2, CONFIRM},
        {DIK_X, CAMP_MAIN_MENU, 5, 2, CANCEL},
        {DIK_SPACE, CAMP_SYSTEM_MENU, 5, 0, CONFIRM},
        {DIK_X, CAMP_MAIN_MENU, 5, 0, CANCEL},
    };
    for (const Step& s : steps) {
        // The casts matter: a u8 streamed as it is would print as a character, not as a number.
        SCOPED_TRACE(::testing::Message() << "key " << int(s.key) << " towards state " << int(s.state)
                                          << " cursor " << int(s.mainCursor) << "/" << int(s.subCursor));
        // Entries that are refused sound CONFIRM just like those that open, so the sound alone
        // can't tell them apart; the state checked next does.
        EXPECT_EQ(Press(s.key), s.sound);
        EXPECT_EQ(gameGlobals.sceneState, s.state);
        EXPECT_EQ(campState.mainCursor, s.mainCursor);
        EXPECT_EQ(campState.subCursor, s.subCursor);
        EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT) << "no fade starts";
        EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
    }
}

// Word 0 is the cursor of the title question and word 7 a marker that the keys used here don't
// touch, so its value shows whether a clear has happened.
TEST_F(CampMenu, TheScreenWordsAreClearedOnlyWhenTheCampStateChanges) {
    Enter(PLAIN_X);
    OpenCamp();
    campState.screenWords[0] = 1;
    campState.screenWords[7] = 9;
    Press(DIK_DOWN);
    EXPECT_EQ(campState.screenWords[7], 9) << "the same state keeps them";
    // Writing the state between frames does not count as a change, so the words survive it. Word 0
    // is still 1 when the question takes the key, and the move to 0 is the question's own. The
    // cancel below changes the state within a frame, and that clears them.
    gameGlobals.sceneState = CAMP_TO_TITLE;
    Press(DIK_RIGHT);
    EXPECT_EQ(campState.screenWords[0], 0) << "the question's cursor moved from 1 to 0";
    EXPECT_EQ(campState.screenWords[7], 9);
    Press(DIK_X);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU);
    EXPECT_EQ(campState.screenWords[7], 0);
}

// Runs the whole round in one camp visit: save, return to the menu, then load. The load entry
// opens here because the return counts the files again.
TEST_F(CampMenu, ASaveAtASavePointMakesTheLoadEntryAvailable) {
    Enter(SAVE_POINT_X);
    OpenCamp();
    ASSERT_TRUE(eventInterpreter.IsSavePoint(0));
    // Five steps down take the main cursor from 0 to 5, the system entry.
    for (int i = 0; i < 5; ++i)
        Press(DIK_DOWN);
    Press(DIK_SPACE);
    ASSERT_EQ(gameGlobals.sceneState, CAMP_SYSTEM_MENU);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_FADE_ON) << "the fade towards the save list";
    // The list's layout values are already set while the fade is still running, before the state
    // becomes CAMP_SAVE.
    EXPECT_EQ(saveLoadState.highlightTarget, camp_slot::TARGET_BAR);
    EXPECT_EQ(saveLoadState.firstPortraitQuad, camp_slot::QUAD_SHEETS);
    EXPECT_EQ(RunUntilState(CAMP_SAVE), 14u) << "sixteen frames with the press's release";
    EXPECT_FALSE(saveLoadState.LoadMode());
    ASSERT_EQ(saveLoadState.rowCount, 1) << "the new-file row";

    Press(DIK_SPACE); // the new-file row
    Press(DIK_SPACE); // "save here"
    u32 n = 0;
    // The limit of twenty frames keeps a save that never finishes from hanging the test; the
    // assertion after the loop then reports it.
    while (saveLoadState.subState == SAVE_PROCESSING && n < 20) {
        Tick(1);
        ++n;
    }
    ASSERT_EQ(saveLoadState.subState, SAVE_DONE);
    EXPECT_TRUE(std::filesystem::exists(game->dir.File("Vostrelane_data_0.vls")));
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    RunUntilState(CAMP_MAIN_MENU);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU);
    EXPECT_EQ(gameGlobals.saveFileCount, 1) << "counted again";
    EXPECT_EQ(saveLoadState.rowCount, 0) << "the session is released";

    // The main cursor still stands on the system entry after the save, so one confirm reopens the
    // submenu.
    Press(DIK_SPACE);
    ASSERT_EQ(gameGlobals.sceneState, CAMP_SYSTEM_MENU);
    Press(DIK_DOWN);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_FADE_ON);
    RunUntilState(CAMP_LOAD);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_LOAD);
    EXPECT_TRUE(saveLoadState.LoadMode());
    // The one row is now the file just written. In save mode the single row was the offer of a new
    // file, so the same count means something else here.
    EXPECT_EQ(saveLoadState.rowCount, 1);
    // Cancel: the list's own fade, then the main menu.
    EXPECT_EQ(Press(DIK_X), CANCEL);
    RunUntilState(CAMP_MAIN_MENU);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU);
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
}

// The camp counted a save that has gone since: the load finds no rows. The
// submenu closes and the session is released, so the save that follows
// runs in save mode and works.
TEST_F(CampMenu, ALoadThatFindsNoRowsClosesTheSubmenuAndASaveStillWorks) {
    datakit::SaveFileDesc d;
    d.united = true;
    d.groups[0] = {100, "c_map", SAVE_POINT_X, CELL_Z, 0, {}};
    ASSERT_TRUE(datakit::WriteSaveFileInto(game->dir.path(), 3, datakit::FillSaveHeader(d)));
    // The order matters: the file must exist when the camp opens, since that is when it is
    // counted, and be removed only afterwards, so that the count of 1 is out of date.
    Enter(SAVE_POINT_X);
    OpenCamp();
    ASSERT_EQ(gameGlobals.saveFileCount, 1);
    std::filesystem::remove(game->dir.File("Vostrelane_data_3.vls"));
    campState.mainCursor = CAMP_ENTRY_SYSTEM;
    Press(DIK_SPACE);
    Press(DIK_DOWN);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    // With a count of 0 the load entry would have left the system menu open, as the navigation
    // table shows. Landing in the main menu proves that the load was really tried.
    EXPECT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    EXPECT_EQ(saveLoadState.flags, 0) << "released";
    EXPECT_EQ(gameGlobals.saveFileCount, 0) << "the load entry is no longer offered";

    // The submenu opens with its cursor back on the first row, save, although it was closed from
    // the load row.
    Press(DIK_SPACE);
    Press(DIK_SPACE); // save
    RunUntilState(CAMP_SAVE);
    ASSERT_EQ(gameGlobals.sceneState, CAMP_SAVE);
    EXPECT_FALSE(saveLoadState.LoadMode());
    EXPECT_EQ(saveLoadState.rowCount, 1);
    Press(DIK_SPACE);
    Press(DIK_SPACE);
    Tick(13);
    EXPECT_EQ(saveLoadState.subState, SAVE_DONE);
    EXPECT_TRUE(std::filesystem::exists(game->dir.File("Vostrelane_data_0.vls")));
}

TEST_F(CampMenu, ReturnToTitleFadesIntoTheTitle) {
    Enter(PLAIN_X);
    OpenCamp();
    campState.mainCursor = CAMP_ENTRY_SYSTEM;
    Press(DIK_SPACE);
    // Up from the first of the three rows wraps to the last, the return to the title. Its question
    // opens on "yes", so the next confirm accepts it.
    Press(DIK_UP);
    Press(DIK_SPACE);
    ASSERT_EQ(gameGlobals.sceneState, CAMP_TO_TITLE);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_FADE_ON);
    Tick(13);
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
    Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &SetupTitleScene) << "at the sixteenth frame";
    Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &TitleFrame);
}

// United, the choice wraps over members 0 to 3, so up from 0 gives 3 and down returns to 0. Apart,
// it stays on member 2 and the keys make no sound.
TEST_F(CampMenu, TheMemberChoiceMovesOnlyWhileUnitedAndFadesToItsScreen) {
    for (bool united : {true, false}) {
        SCOPED_TRACE(united ? "united" : "apart");
        Enter(PLAIN_X, united);
        OpenCamp();
        EXPECT_EQ(campState.member, united ? 0 : 2) << "apart, the current member";
        gameGlobals.sceneState = CAMP_CHOOSE_MEMBER;
        // The sub cursor names the screen that confirm leads to. It is set once, as the cancel
        // below does not reset it and the second choice uses it again.
        campState.subCursor = CAMP_STATUS;
        EXPECT_EQ(Press(DIK_UP), united ? CURSOR : SILENT);
        EXPECT_EQ(campState.member, united ? 3 : 2);
        Press(DIK_DOWN);
        EXPECT_EQ(campState.member, united ? 0 : 2);
        EXPECT_EQ(Press(DIK_X), CANCEL);
        EXPECT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU) << "at once";
        gameGlobals.sceneState = CAMP_CHOOSE_MEMBER;
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        EXPECT_EQ(RunUntilState(CAMP_STATUS), 14u);
        EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
        EXPECT_EQ(gameGlobals.sceneCounter, 0);
        // Leave the camp for the next round.
        gameGlobals.sceneState = CAMP_MAIN_MENU;
        // The next round enters the field anew, so this one must end there. Cancel fades to the
        // field only from the main menu, hence the state written above.
        Press(DIK_X);
        Tick(14);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
    }
}

TEST_F(CampMenu, TheMainMenuAndTheSystemSubmenuMatchGoldens) {
    Enter(PLAIN_X);
    eventInterpreter.SetVariable(0, 10);
    eventInterpreter.SetFlagRange(115, 115, true);
    OpenCamp();
    // Moves the cursor off its starting entry, so the picture shows it on the second one,
    // equipment.
    Press(DIK_DOWN);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "camp_main_menu", &message)) << message;
    campState.mainCursor = CAMP_ENTRY_SYSTEM;
    Press(DIK_SPACE);
    Press(DIK_DOWN);
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "camp_system_menu", &message)) << message;
}

} // namespace
