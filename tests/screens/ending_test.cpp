// The ending, started by the event script's ending command on a small map:
// the phases' timing to the first prompt, the staff roll's pages, skip and
// music fade, the walkers and the sheets that cannot show one, the two
// prompts' cursor before and after a save, the save made there with the
// party apart, the credit pages' file, and a page of the roll as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file_stream.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "datakit/gamedata_writer.h"
#include "datakit/packed_files.h"
#include "datakit/sound_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "datakit/staff_roll_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/midi.h"
#include "screens/ending.h"
#include "screens/save_session.h"
#include "screens/staff_roll_pages.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"
#include "support/temp_dir.h"

namespace {

using platform::DIK_LEFT;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_X;
using test_support::SOUND_CANCEL;
using test_support::SOUND_CONFIRM;
using test_support::SOUND_CURSOR;

constexpr f32 CELL_X = 48.0f, CELL_Z = 48.0f;
// Raised by the command after the ending's: never, as the script is not
// resumed.
constexpr u8 AFTER_FLAG = 41;

// Frames from the command to the first prompt: the field's fade, the
// roll's set-up, the roll unskipped, the prompts' set-up.
constexpr u32 FIELD_FADE = 16, ROLL_FRAMES = 1257;
// The sum is 18. The 1257 frames of the roll are 51 for page 0, whose counter runs from 0 to 50,
// and 201 for each of the six pages after it: 51 + 6 * 201.
constexpr u32 ROLL_FIRST = FIELD_FADE + 2; // the roll's first frame

using test_support::FlatMap;
using test_support::WalkerSheet;

// One sheet for each of the five pages that have a walker. The last differs from the other four in
// the animations it uses.
const char* const WALKER_FILES[5] = {"pb_01", "pb_11", "pb_21", "pb_31", "b_13"};

// Fixture that runs the ending from the event script on. Enter puts the party on the field,
// RunEndingScript gives the command, and ReachSavePrompt does both and goes on to the first
// prompt. From there the tests press keys and read endingState.
class Ending : public test_support::CampScreenTest {
  protected:
    void WriteFiles() override {
        test_support::WriteTitleImages(root);
        const u32 colours[5] = {0xE06040FF, 0x40A0E0FF, 0x60C060FF, 0xC0A040FF, 0xC040C0FF};
        // The numbers are the animations for walking and standing: 7 and 9 for the first four
        // sheets, 3 and 5 for the fifth. They must agree with what RollWalkerAt asks for, or the
        // walker is left out of the picture.
        for (u32 i = 0; i < 5; ++i)
            WriteSheet(WALKER_FILES[i], WalkerSheet(colours[i], i < 4 ? 7 : 3, i < 4 ? 9 : 5));
        // The ending's music: one quiet note, looped.
        ASSERT_TRUE(game->dir.Write("music/.keep", ""));
        datakit::MidiBuilder midi;
        u32 track = midi.AddTrack();
        midi.Note(track, 0, 768, 0, 60, 1);
        midi.EndAt(track, 768 * 4);
        // The number in the name is the track: the phases test expects track 16 to be playing
        // during the roll.
        ASSERT_TRUE(datakit::WriteKmpFile(root + "music/16.kmp", midi.Build(1), "End", {1, 0}));
        // The script has two commands, the ending and then one that raises AFTER_FLAG. The flag is
        // the witness: it stays down if the script ends at the first command and goes up if the
        // script runs on.
        ASSERT_TRUE(datakit::WriteScriptInto(
            root, "s_end",
            {0,
             {{static_cast<u16>(EVCMD_ENDING << 8 | SUB_CODE_NONE), datakit::EventBlock({})},
              {static_cast<u16>(EVCMD_FLAGS << 8 | FLAGS_SET),
               datakit::EventBlock({}, {AFTER_FLAG, AFTER_FLAG})}}}));
        datakit::MapDesc m = FlatMap(4, 4, 0);
        // The map's only event file, so it is event 0, the number RunEndingScript sets.
        m.eventFiles = {"s_end"};
        ASSERT_TRUE(datakit::WriteMapInto(root, "s_map", m));
        ASSERT_TRUE(datakit::WriteMapInto(root, ENDING_MAP_NAME, FlatMap(6, 5, 0)));
    }
    void TearDown() override {
        // The save session and the music volume are global and outlive the fixture. The roll turns
        // the volume down step by step, so it is put back to 0, its full level, for whatever runs
        // next.
        CampScreenTest::TearDown();
        ReleaseSaveSession();
        platform::midi::SetMasterVolume(0);
    }

    void WriteSheet(const std::string& name, const datakit::SpriteSheetDesc& d) {
        ASSERT_TRUE(datakit::WriteSpriteSheet(root + "chara/" + name + ".krc", d));
    }

    // The party on the small map, apart with member 2 in control or united.
    void Enter(bool united = true) {
        static const char* const NAMES[4] = {"Aren", "Bryn", "Cass", "Dorn"};
        // Reset comes first, as the loop then fills in names, health and places. All four members
        // start on s_map, which later shows whose map the ending has changed.
        ResetParty();
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            m.name = OwnedText::CopyOf(NAMES[i]);
            m.level = 1;
            m.maxHp = m.hp = 100;
            partyBlock.mapName[i] = OwnedText::CopyOf("s_map");
            partyBlock.mapX[i] = CELL_X;
            partyBlock.mapZ[i] = CELL_Z;
        }
        partyBlock.partyUnited = united ? 1 : 0;
        partyBlock.currentMember = united ? 0 : 2;
        // Neither count is 0, so that the save test can tell that the ending clears them.
        partyBlock.encounterSteps = 99;
        partyBlock.poisonSteps = 7;
        // The map is entered before the member is selected and the object placed on it. The two
        // frames at the end let the field start, and the last check confirms that it has.
        ASSERT_TRUE(EnterMap("s_map"));
        SelectMember(partyBlock.currentMember);
        fieldObjectLayer.SetPositionOnFloor(CELL_X, CELL_Z, 0, 0);
        gameGlobals.playerPosition = {CELL_X, 0.0f, CELL_Z};
        StartMapMode();
        keys.Tick(2);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
    }
    // The script's first frame, as the field runs a script it found.
    void RunEndingScript() {
        // The script is started directly instead of by walking into a trigger. Its command state
        // is reset first, since a test may run it more than once, and the single frame that
        // follows carries out the command.
        gameGlobals.currentEvent = 0;
        eventInterpreter.ResetCommandState();
        gameLoop.currentScene = FieldEventFrame;
        keys.Tick(1);
    }
    // From the field to the first prompt, skipping the roll on its first
    // page.
    void ReachSavePrompt(bool united = true) {
        Enter(united);
        RunEndingScript();
        ASSERT_EQ(gameLoop.currentScene, &EndingFrame);
        // One frame into page 1, the first page that a key can skip. Page 0 ignores keys, so a tap
        // any earlier would be lost.
        keys.Tick(ROLL_FIRST + 51);
        ASSERT_EQ(endingState.rollPage, ROLL_HINT);
        game->TapKey(DIK_SPACE);
        // The tap has already run the first frame of the closing fade. Another 200 frames finish
        // the fade, the next one sets up the prompts, and the last runs the first prompt.
        keys.Tick(202);
        ASSERT_EQ(endingState.Phase(), ENDING_SAVE_PROMPT);
        keys.Sounds();
    }
    // The save list after the save prompt's fade: a new file saved, the
    // done panel closed and the list's closing fade.
    void SaveOnTheNewRow() {
        // The cursor must rest on saving when this is called, otherwise confirm would lead to the
        // other prompt and the check of the phase would fail.
        EXPECT_EQ(keys.Press(DIK_SPACE), SOUND_CONFIRM);
        keys.Tick(16);
        ASSERT_EQ(endingState.Phase(), ENDING_SAVE_LIST);
        keys.Press(DIK_SPACE);
        keys.Press(DIK_SPACE);
        keys.Tick(14);
        ASSERT_EQ(saveLoadState.subState, SAVE_DONE);
        keys.Press(DIK_SPACE);
        keys.Tick(16);
        ASSERT_EQ(endingState.Phase(), ENDING_SAVE_PROMPT);
    }
};

TEST_F(Ending, TheCommandHandsTheGameToTheEndingAndNeverResumesTheScript) {
    Enter();
    // Leftovers from an imagined earlier ending. The command must clear them, or the roll would
    // start on page 4.
    endingState.bits = 0x3F;
    endingState.rollPage = 4;
    RunEndingScript();
    EXPECT_EQ(gameLoop.currentScene, &EndingFrame);
    EXPECT_EQ(endingState.bits, 0u);
    EXPECT_EQ(endingState.rollPage, 0);
    // Runs well into the roll, so a script that was only resumed late would have raised the flag
    // by now.
    keys.Tick(ROLL_FIRST + FIELD_FADE);
    EXPECT_FALSE(eventInterpreter.TestFlag(AFTER_FLAG));

    // Without an ending installed the command is passed over.
    Enter();
    // With no hook to call, the script goes on to its second command within the same frame. The
    // hook is a global and is put back before the checks, so a failure here cannot spoil later
    // tests.
    fieldScenes.startEnding = nullptr;
    RunEndingScript();
    InstallEndingScene();
    EXPECT_TRUE(eventInterpreter.TestFlag(AFTER_FLAG));
    EXPECT_NE(gameLoop.currentScene, &EndingFrame);
}

TEST_F(Ending, PhasesPagesAndMusicRunTheirFramesUnskipped) {
    Enter();
    RunEndingScript();
    struct Mark {
        u32 frame; // after this many frames of the ending
        u8 phase, page, counter;
    };
    // Page 0 reaches counter 50 and the next frame is page 1 at 0. Each later page counts from 0
    // to 200 and then gives way, which puts the start of the closing fade 5 * 201 frames after the
    // start of page 1.
    const Mark marks[] = {
        {15, ENDING_FIELD_FADE, 0, 0},
        {FIELD_FADE, ENDING_ROLL_SETUP, 0, 0},
        {FIELD_FADE + 1, ENDING_ROLL, 0, 0},
        {ROLL_FIRST + 49, ENDING_ROLL, ROLL_FADE_IN, 50},
        {ROLL_FIRST + 50, ENDING_ROLL, ROLL_HINT, 0},
        {ROLL_FIRST + 250, ENDING_ROLL, ROLL_HINT, 200},
        {ROLL_FIRST + 251, ENDING_ROLL, 2, 0},
        {ROLL_FIRST + 50 + 5 * 201, ENDING_ROLL, ROLL_FADE_OUT, 0},
        {ROLL_FIRST + ROLL_FRAMES - 2, ENDING_ROLL, ROLL_FADE_OUT, 200},
        {ROLL_FIRST + ROLL_FRAMES - 1, ENDING_PROMPT_SETUP, ROLL_END, 0},
        {ROLL_FIRST + ROLL_FRAMES, ENDING_SAVE_PROMPT, ROLL_END, 0},
    };
    u32 done = 0;
    for (const Mark& m : marks) {
        // Each mark is counted from the start, and only the difference to the one before is run.
        // The rows must stay in rising order, since the difference is unsigned.
        keys.Tick(m.frame - done);
        done = m.frame;
        SCOPED_TRACE("frame " + std::to_string(m.frame));
        EXPECT_EQ(endingState.Phase(), m.phase);
        // Before the roll the page and counter are not compared, and the zeros in those rows only
        // fill the columns.
        if (m.phase < ENDING_ROLL) continue;
        EXPECT_EQ(endingState.rollPage, m.page);
        EXPECT_EQ(endingState.rollCounter, m.counter);
        // The last frame of the fade: 200 frames at 20 each make -4000, with the track still
        // playing. One frame later the track is stopped and the volume back at 0.
        if (m.page == ROLL_FADE_OUT && m.counter == 200) {
            EXPECT_EQ(gameGlobals.currentMusicTrack, 16) << "the ending music";
            EXPECT_EQ(platform::midi::GetMasterVolume(), -4000) << "down 20 a frame";
        }
    }
    EXPECT_EQ(gameGlobals.currentMusicTrack, 255);
    EXPECT_EQ(platform::midi::GetMasterVolume(), 0) << "back at full after the roll";
}

TEST_F(Ending, ConfirmOrCancelSkipsOnlyTheCreditPages) {
    Enter();
    RunEndingScript();
    // The counter is at 21 here. The tap runs one frame, and 22 on the same page shows that the
    // key did nothing but let time pass.
    keys.Tick(ROLL_FIRST + 20);
    game->TapKey(DIK_SPACE); // page 0
    EXPECT_EQ(endingState.rollPage, ROLL_FADE_IN);
    EXPECT_EQ(endingState.rollCounter, 22);
    keys.Tick(50 + 201 * 2 + 10 - 23); // page 3, frame 10
    ASSERT_EQ(endingState.rollPage, 3);
    // Cancel on page 3 jumps straight to the closing fade and leaves out pages 4 and 5. The fade's
    // first frame is run at once, so the counter is 1 and not 0.
    game->TapKey(DIK_X);
    EXPECT_EQ(endingState.rollPage, ROLL_FADE_OUT);
    EXPECT_EQ(endingState.rollCounter, 1) << "the fade's first frame";
    keys.Tick(20);
    game->TapKey(DIK_SPACE); // page 6
    EXPECT_EQ(endingState.rollPage, ROLL_FADE_OUT);
    EXPECT_EQ(endingState.rollCounter, 22);
    // The volume goes by the fade's own counter: 22 frames at 20 each. Had the second tap skipped
    // or restarted the fade, the number would be different.
    EXPECT_EQ(platform::midi::GetMasterVolume(), -440);
    // From 22 to 200, the last count that still belongs to the roll. The one frame after that
    // changes the phase.
    keys.Tick(178);
    EXPECT_EQ(endingState.Phase(), ENDING_ROLL);
    keys.Tick(1);
    EXPECT_EQ(endingState.Phase(), ENDING_PROMPT_SETUP);
}

// The walker's place depends on page and frame alone, so the function is called directly with no
// game running. The text's alpha, checked at the end, rises by 5 a frame to 245 at frame 49, is
// 255 from 50 to 149, and falls as 5 * (200 - t) from there.
TEST(StaffRollWalker, WalksInStandsAndWalksOut) {
    struct Case {
        u8 page, t;
        f32 x;
        u8 animation, step;
    };
    // Walking in, x is 770 - 5t and reaches 320 at frame 90. The walker stands there until frame
    // 110, then leaves with x at 320 - 5(t - 110), which is -130 at frame 200. Pages 1 to 4 use
    // animation 7 for walking and 9 for standing, and page 5 uses 3 and 5. While standing, page 5
    // goes on to step 3 where page 4 still shows step 2.
    const Case cases[] = {
        {1, 0, 770, 7, 1},   {1, 7, 735, 7, 1},   {1, 8, 730, 7, 0},   {1, 10, 720, 7, 3},
        {1, 19, 675, 7, 0},  {1, 89, 325, 7, 0},  {1, 90, 320, 9, 0},  {1, 97, 320, 9, 1},
        {4, 102, 320, 9, 2}, {4, 110, 320, 9, 2}, {4, 111, 315, 7, 3}, {4, 200, -130, 7, 1},
        {5, 95, 320, 5, 0},  {5, 96, 320, 5, 1},  {5, 99, 320, 5, 2},  {5, 102, 320, 5, 3},
        {5, 120, 270, 3, 1}, {5, 128, 230, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " t " + std::to_string(c.t));
        RollWalker w = RollWalkerAt(c.page, c.t);
        EXPECT_EQ(w.x, c.x);
        EXPECT_EQ(w.animation, c.animation);
        EXPECT_EQ(w.step, c.step);
    }
    // Fading in over 50 frames and out over the last 50.
    for (auto [t, alpha] :
         {std::pair<u8, u8>{0, 0}, {1, 5}, {49, 245}, {50, 255}, {149, 255}, {150, 250}, {199, 5}, {200, 0}})
        EXPECT_EQ(RollTextAlpha(t), alpha) << int(t);
}

// A sheet the roll cannot draw a walker from is left out: no read past its
// records, no division by a texture size of 0.
TEST(StaffRollWalker, ASheetLackingWhatTheWalkerShowsIsLeftOut) {
    // A small sheet that works for animation 7, whose two steps show frames 0 and 1. Animation 6
    // points at frame 9 although there are only two, and the others have no steps. The cases get
    // most of their faults from these gaps.
    auto Sheet = []() {
        SpriteSheet s{};
        s.flags = SHEET_LOADED;
        s.textureWidth = 63.99936f;
        s.textureHeight = 31.99968f;
        s.data.cellWidth = 16;
        s.data.cellHeight = 32;
        s.data.frameCount = 2;
        s.data.frames = OwnedArray<SpriteFrame>::Of({{0, 0, 16, 32}, {16, 0, 16, 32}});
        s.data.animationCount = 8;
        s.data.animations = OwnedArray<SpriteAnimation>(8);
        s.data.animations[7] = {0, 2, OwnedArray<AnimationStep>::Of({{0, 1}, {1, 1}})};
        s.data.animations[6] = {0, 1, OwnedArray<AnimationStep>::Of({{9, 1}})};
        return s;
    };
    SpriteFrame found{};
    // The undamaged sheet must work first, otherwise every refusal below would prove nothing. Step
    // 1 shows frame 1, which starts at u 16.
    EXPECT_TRUE(FindWalkerFrame(Sheet(), 7, 1, &found));
    EXPECT_EQ(found.u, 16);

    struct Case {
        const char* what;
        void (*damage)(SpriteSheet& s);
        u8 animation, step;
    };
    // Each row breaks one link of the way from sheet to animation, step, frame and image. In the
    // rows without a table the count still says 8 or 2, so the count alone is not enough to go by.
    const Case cases[] = {
        {"no sheet", [](SpriteSheet& s) { s = SpriteSheet{}; }, 7, 0},
        {"not loaded", [](SpriteSheet& s) { s.flags = 0; }, 7, 0},
        {"animation past the table", [](SpriteSheet&) {}, 9, 0},
        {"no animation table", [](SpriteSheet& s) { s.data.animations = {}; }, 7, 0},
        {"an empty animation", [](SpriteSheet&) {}, 5, 0},
        {"step past the animation", [](SpriteSheet&) {}, 7, 3},
        {"frame past the table", [](SpriteSheet&) {}, 6, 0},
        {"no frame table", [](SpriteSheet& s) { s.data.frames = {}; }, 7, 0},
        {"no image", [](SpriteSheet& s) { s.textureWidth = s.textureHeight = 0; }, 7, 0},
        {"an image of no height", [](SpriteSheet& s) { s.textureHeight = 0; }, 7, 0},
    };
    for (const Case& c : cases) {
        // A fresh sheet for every row, so the damage does not add up.
        SpriteSheet s = Sheet();
        c.damage(s);
        found = {};
        EXPECT_FALSE(FindWalkerFrame(s, c.animation, c.step, &found)) << c.what;
    }
}

// The whole roll with sheets that cannot show their walker: each is left
// out and the roll runs to its end.
TEST_F(Ending, TheRollRunsOnWithMissingAndDamagedSheets) {
    // Written over the good sheets before the field is entered. The five faults are no image, no
    // file, a walk of one step, a standing frame far past the table, and a sheet without the
    // animations its page needs.
    datakit::SpriteSheetDesc noImage = WalkerSheet(0xFF0000FF, 7, 9);
    noImage.image.clear();
    WriteSheet("pb_01", noImage);
    ASSERT_TRUE(std::remove((root + "chara/pb_11.krc").c_str()) == 0);
    datakit::SpriteSheetDesc shortWalk = WalkerSheet(0xFF0000FF, 7, 9);
    shortWalk.animations[7].steps.resize(1);
    WriteSheet("pb_21", shortWalk);
    datakit::SpriteSheetDesc farFrame = WalkerSheet(0xFF0000FF, 7, 9);
    farFrame.animations[9].steps[0].frame = 200;
    WriteSheet("pb_31", farFrame);
    WriteSheet("b_13", WalkerSheet(0xFF0000FF, 1, 2));
    Enter();
    RunEndingScript();
    // The same number of frames as for a roll with every sheet in order, so a walker left out
    // costs no time.
    keys.Tick(ROLL_FIRST + ROLL_FRAMES);
    EXPECT_EQ(endingState.Phase(), ENDING_SAVE_PROMPT);
}

TEST_F(Ending, ThePromptsRestOnSavingUntilTheGameIsSaved) {
    ReachSavePrompt();
    EXPECT_EQ(endingState.Cursor(), ENDING_LEFT);
    // Left is yes and right is no in both prompts: save or not, go to the title or not. Before a
    // save each prompt opens on the side that leads to saving, so confirm pressed again and again
    // cannot end the game unsaved.
    struct Step {
        u8 key;
        u16 sound;
        u8 phase, cursor;
    };
    // Before a save: either way into the other prompt lands on saving.
    const Step before[] = {
        {DIK_RIGHT, SOUND_CURSOR, ENDING_SAVE_PROMPT, ENDING_RIGHT},
        {DIK_LEFT, SOUND_CURSOR, ENDING_SAVE_PROMPT, ENDING_LEFT},
        {DIK_X, SOUND_CANCEL, ENDING_TITLE_PROMPT, ENDING_RIGHT},
        {DIK_X, SOUND_CANCEL, ENDING_SAVE_PROMPT, ENDING_LEFT},
        {DIK_RIGHT, SOUND_CURSOR, ENDING_SAVE_PROMPT, ENDING_RIGHT},
        {DIK_SPACE, SOUND_CONFIRM, ENDING_TITLE_PROMPT, ENDING_RIGHT},
        {DIK_SPACE, SOUND_CONFIRM, ENDING_SAVE_PROMPT, ENDING_LEFT},
    };
    for (const Step& s : before) {
        EXPECT_EQ(keys.Press(s.key), s.sound);
        EXPECT_EQ(endingState.Phase(), s.phase);
        EXPECT_EQ(endingState.Cursor(), s.cursor);
    }

    // Cancelling the save list: back on saving, nothing saved.
    EXPECT_EQ(keys.Press(DIK_SPACE), SOUND_CONFIRM);
    // The fade between prompt and list takes 16 frames in either direction.
    keys.Tick(16);
    ASSERT_EQ(endingState.Phase(), ENDING_SAVE_LIST);
    EXPECT_EQ(keys.Press(DIK_X), SOUND_CANCEL);
    keys.Tick(16);
    EXPECT_EQ(endingState.Phase(), ENDING_SAVE_PROMPT);
    EXPECT_EQ(endingState.Cursor(), ENDING_LEFT);
    EXPECT_FALSE(endingState.Saved());

    SaveOnTheNewRow();
    EXPECT_TRUE(endingState.Saved());
    EXPECT_EQ(endingState.Cursor(), ENDING_RIGHT);
    // Once saved, the resting places turn round: the save prompt opens on the right and the title
    // prompt on the left, so confirm alone leads out. Right followed by confirm on the title
    // prompt still goes back to the save prompt.
    const Step after[] = {
        {DIK_SPACE, SOUND_CONFIRM, ENDING_TITLE_PROMPT, ENDING_LEFT},
        {DIK_X, SOUND_CANCEL, ENDING_SAVE_PROMPT, ENDING_RIGHT},
        {DIK_X, SOUND_CANCEL, ENDING_TITLE_PROMPT, ENDING_LEFT},
        {DIK_RIGHT, SOUND_CURSOR, ENDING_TITLE_PROMPT, ENDING_RIGHT},
        {DIK_SPACE, SOUND_CONFIRM, ENDING_SAVE_PROMPT, ENDING_RIGHT},
    };
    for (const Step& s : after) {
        EXPECT_EQ(keys.Press(s.key), s.sound);
        EXPECT_EQ(endingState.Phase(), s.phase);
        EXPECT_EQ(endingState.Cursor(), s.cursor);
    }
    // Cancelling the list after a save keeps the game saved.
    keys.Press(DIK_LEFT);
    // The list is opened a second time and cancelled. The cursor comes back on saving, as after
    // any cancelled list, but the saved mark stays.
    keys.Press(DIK_SPACE);
    keys.Tick(16);
    keys.Press(DIK_X);
    keys.Tick(16);
    EXPECT_EQ(endingState.Phase(), ENDING_SAVE_PROMPT);
    EXPECT_EQ(endingState.Cursor(), ENDING_LEFT);
    EXPECT_TRUE(endingState.Saved());

    // To the title: the fade, then the title's set-up.
    keys.Press(DIK_X);
    ASSERT_EQ(endingState.Phase(), ENDING_TITLE_PROMPT);
    ASSERT_EQ(endingState.Cursor(), ENDING_LEFT);
    keys.Press(DIK_SPACE);
    // The scene must hold through twelve frames after the press and change on the thirteenth,
    // which fixes the length of the fade.
    keys.Tick(12);
    EXPECT_EQ(gameLoop.currentScene, &EndingFrame) << "no key is read during the fade";
    keys.Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &SetupTitleScene);
}

// With the party apart the save stores the map of the member in control:
// that member's map slot is the ending's, so the save resumes there.
TEST_F(Ending, ASaveWithThePartyApartResumesTheMemberInControlOnTheEndMap) {
    // Both turns run in one game. Enter resets the party each time, so the second does not start
    // from the ending's changes.
    for (bool united : {true, false}) {
        SCOPED_TRACE(united ? "united" : "apart");
        ReachSavePrompt(united);
        // The same choice Enter makes for the member in control: 0 when united, 2 when apart.
        u8 controlled = united ? 0 : 2;
        EXPECT_STREQ(partyBlock.mapName[controlled].Get(), ENDING_MAP_NAME);
        if (!united) {
            EXPECT_STREQ(partyBlock.mapName[0].Get(), "s_map") << "the others stay where they were";
        }
        EXPECT_EQ(partyBlock.encounterSteps, 0);
        EXPECT_EQ(partyBlock.poisonSteps, 0);
        SaveFileData data;
        // The data is captured in memory, without going through the save list, and the place is
        // read from the group of the member in control.
        ASSERT_TRUE(CaptureSaveFileData(0, &data));
        const SaveGroup& g = data.groups[controlled];
        EXPECT_STREQ(g.mapName, ENDING_MAP_NAME);
        EXPECT_EQ(g.mapX, ENDING_MAP_X);
        EXPECT_EQ(g.mapZ, ENDING_MAP_Z);
        EXPECT_EQ(g.mapFloor, 0);
        EXPECT_TRUE(SaveFileCanResume(data));
    }
}

TEST_F(Ending, APageOfTheRollMatchesItsGolden) {
    // The file must be there before the roll starts. Its second and third pages hold one letter
    // each.
    ASSERT_TRUE(datakit::WriteStaffRollPages(root + "grp/staff_roll.krt",
                                             {"Programming     Test\nPictures        Test", "B", "C"}));
    Enter();
    RunEndingScript();
    // Page 2 at frame 99: its text at full strength, the walker standing.
    keys.Tick(ROLL_FIRST + 50 + 201 + 98);
    ASSERT_EQ(endingState.rollPage, 2);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "staff_roll_credits", &message)) << message;
}

// ---- The credit pages' file --------------------------------------------------

class StaffRollPagesFile : public ::testing::Test {
  protected:
    // Writes the pages to a file, adds the extra bytes at its end, and reads it back. The writer
    // must accept even pages that break the rules, since the refusal being tested is the reader's.
    bool Read(const std::vector<std::string>& pages, StaffRollPages* out, const std::string& extra = "") {
        std::string path = dir.path() + "pages.krt";
        EXPECT_TRUE(datakit::WriteStaffRollPages(path, pages));
        if (!extra.empty()) {
            FILE* f = std::fopen(path.c_str(), "ab");
            std::fwrite(extra.data(), 1, extra.size(), f);
            std::fclose(f);
        }
        FileStream stream;
        EXPECT_TRUE(stream.Open(path.c_str()));
        return ReadStaffRollPages(stream, out);
    }
    test_support::TempDir dir;
};

TEST_F(StaffRollPagesFile, ReadsThreePagesAndRefusesAnythingElse) {
    StaffRollPages pages;
    // Three pages of two, one and three lines. The count is one more than the line breaks, as the
    // last line has none.
    ASSERT_TRUE(Read({"Programming  Us\nMusic  Us", "Vostrelane", "Thanks\nfor\nplaying"}, &pages));
    EXPECT_STREQ(pages.text[0], "Programming  Us\nMusic  Us");
    EXPECT_EQ(pages.lines[0], 2);
    EXPECT_EQ(pages.lines[1], 1);
    EXPECT_EQ(pages.lines[2], 3);

    const std::string line80(80, 'a');
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        std::string extra;
    };
    // Each row breaks one rule: exactly three pages, none empty, no NUL, at most five lines of at
    // most 80 characters, and nothing after the last page.
    const Case cases[] = {
        {"two pages", {"a", "b"}, ""},
        {"four pages", {"a", "b", "c", "d"}, ""},
        {"an empty page", {"a", "", "c"}, ""},
        {"a NUL inside", {"a", std::string("b\0c", 3), "c"}, ""},
        {"six lines", {"a", "1\n2\n3\n4\n5\n6", "c"}, ""},
        {"a line of 81", {"a", line80 + "b", "c"}, ""},
        {"a byte after the last page", {"a", "b", "c"}, "x"},
    };
    for (const Case& c : cases) {
        // A mark in the first byte, so that finding 0 there afterwards means the reader emptied
        // the pages and not that they were empty before.
        pages.text[0][0] = 'z';
        EXPECT_FALSE(Read(c.pages, &pages, c.extra)) << c.what;
        EXPECT_EQ(pages.text[0][0], 0) << c.what << ": emptied";
    }
    // Five lines of 80 fit.
    std::string full = line80 + "\n" + line80 + "\n" + line80 + "\n" + line80 + "\n" + line80;
    // The largest page allowed, on the inner side of both limits that the rows with six lines and
    // 81 characters overstep.
    EXPECT_TRUE(Read({full, "b", "c"}, &pages));
    EXPECT_EQ(pages.lines[0], 5);

    // Cut anywhere, a file is refused.
    std::string path = dir.path() + "pages.krt";
    ASSERT_TRUE(datakit::WriteStaffRollPages(path, {"abc", "de", "f"}));
    std::string bytes = dir.Read("pages.krt");
    // Every length from 0 to one byte short of the whole is tried, so the cut falls once at each
    // place in the file. The whole file is left out, as it would be accepted.
    for (size_t n = 0; n < bytes.size(); ++n) {
        FileStream stream;
        ASSERT_TRUE(stream.OpenMemory(bytes.data(), static_cast<u32>(n)));
        EXPECT_FALSE(ReadStaffRollPages(stream, &pages)) << n << " bytes";
    }
}

TEST(StaffRollPagesBuiltIn, TheGamesOwnPagesFillEveryPage) {
    StaffRollPages pages;
    // The built-in pages are made without a file. Their line counts stay within the five that a
    // page from a file may have.
    BuiltInStaffRollPages(&pages);
    EXPECT_EQ(pages.lines[0], 5);
    EXPECT_EQ(pages.lines[1], 2);
    EXPECT_EQ(pages.lines[2], 2);
}

} // namespace
