// The demo's ending played as a player plays it: a game saved in the
// shrine continues from the title, walks onto the altar and ends the
// journey there; the staff roll runs to its end once and is skipped once,
// each time the save prompt is answered both ways before the title; the
// game saved at the ending continues on the garden behind the shrine,
// where the save put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "datakit/save_file_writer.h"
#include "screens/ending.h"
#include "screens/save_session.h"
#include "shell/game_loop.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace {

using replay_test::Play;
using test_support::DigestLine;
using test_support::ReplayOptions;
using test_support::ReplayResult;

// A game saved on the shrine's waystone after the priest's blessing, two
// cells in front of the altar, the four met and the cellar's warden beaten.
std::string ShrineSave() {
    datakit::SaveFileDesc d;
    d.united = true;
    d.playFrames = 45000;
    d.position = {144.0f, 0.0f, 111.0f};
    d.groups[0] = {320, "dm_21", 144.0f, 111.0f, 0, {{3, 0, 2, 0}}};
    for (auto& m : d.members) {
        m.experience = 120;
        m.hp = 60;
        m.ap = 10;
        m.en = 100;
        m.gb = 40;
        m.rb = 40;
    }
    d.flagsOn = {20, 21, 23, 30, 114};
    d.variables = {{0, 1}};
    datakit::FillSaveHeader(d);
    test_support::TempDir dir;
    EXPECT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, d));
    return dir.Read(datakit::SaveFileName(0));
}

TEST(EndingReplay, TheShrineSaveIsTheOneTheReplaysStartFrom) {
    std::string message;
    EXPECT_TRUE(
        test_support::MatchesStoredFixture("replay", "shrine_save.vls", ShrineSave(), nullptr, &message))
        << message;
}

} // namespace

namespace {

// What the ending shows after each tick.
struct Seen {
    std::string scene;
    u8 phase = 255, cursor = 255, page = 255, counter = 255;
    bool saved = false;
};

// The save files 0 and 1 as the game's folder holds them at the last tick.
struct Saves {
    std::string file0, file1;
};

ReplayResult PlayWatched(const std::string& name, std::vector<Seen>* seen, Saves* saves,
                         ReplayOptions options = {}) {
    options.afterTick = [seen, saves](u32 tick) {
        if (tick >= seen->size()) return;
        (*seen)[tick] = {
            test_support::CurrentSceneName(), endingState.Phase(), endingState.Cursor(), endingState.rollPage,
            endingState.rollCounter,          endingState.Saved()};
        if (tick + 1 == seen->size()) *saves = {replay_test::ReadSave(0), replay_test::ReadSave(1)};
    };
    return Play(name, options);
}

// The last event, the same in both replays: the altar's choice in tick
// 170, the ending from 171, its field fade over the next sixteen frames
// and the roll set up in the one after.
void ExpectTheAltarStartsTheEnding(const std::vector<Seen>& seen) {
    EXPECT_EQ(seen[115].scene, "FieldEventFrame") << "the altar's word";
    EXPECT_EQ(seen[170].scene, "FieldEventFrame");
    EXPECT_EQ(seen[171].scene, "EndingFrame");
    EXPECT_EQ(seen[186].phase, ENDING_FIELD_FADE);
    EXPECT_EQ(seen[187].phase, ENDING_ROLL_SETUP);
    EXPECT_EQ(seen[188].phase, ENDING_ROLL);
    EXPECT_EQ(seen[189].page, ROLL_FADE_IN);
    EXPECT_EQ(seen[189].counter, 1);
    EXPECT_EQ(seen[239].page, ROLL_HINT);
    EXPECT_EQ(seen[239].counter, 0);
}

TEST(EndingReplay, TheRollRunsItsCourseAndTheFinishedGameIsSavedOnANewFile) {
    std::vector<Seen> seen(1561);
    Saves saves;
    ReplayResult r = PlayWatched("ending_unskipped", &seen, &saves);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "ending_unskipped", r, &message)) << message;
    ExpectTheAltarStartsTheEnding(seen);

    // 1,257 frames of roll: pages 1 to 6 of 201 frames each after the
    // 50 of the fade-in, and the last frame.
    for (u32 page = ROLL_HINT; page <= ROLL_FADE_OUT; ++page) {
        u32 first = 239 + 201 * (page - ROLL_HINT);
        EXPECT_EQ(seen[first].page, page);
        EXPECT_EQ(seen[first + 200].page, page);
        EXPECT_EQ(seen[first + 200].counter, 200);
    }
    EXPECT_EQ(DigestLine(r.DigestAt(1444), "ending").substr(0, 70),
              "phase 2 cursor 0 saved 0 fade 0 page 6 counter 200 volume -4000");
    EXPECT_EQ(seen[1445].phase, ENDING_PROMPT_SETUP);
    EXPECT_EQ(seen[1445].page, ROLL_END);
    EXPECT_EQ(seen[1446].phase, ENDING_SAVE_PROMPT);
    EXPECT_EQ(DigestLine(r.DigestAt(1446), "music").substr(0, 11), "current 255");
    const std::string prompt = DigestLine(r.DigestAt(1446), "ending");
    EXPECT_EQ(prompt.substr(prompt.size() - 9), " volume 0") << "full again";

    // タイトルへ, then 保存したい back on the save prompt: on saving.
    EXPECT_EQ(seen[1451].cursor, ENDING_RIGHT);
    EXPECT_EQ(seen[1454].phase, ENDING_TITLE_PROMPT);
    EXPECT_EQ(seen[1454].cursor, ENDING_RIGHT);
    EXPECT_EQ(seen[1457].phase, ENDING_SAVE_PROMPT);
    EXPECT_EQ(seen[1457].cursor, ENDING_LEFT);
    // セーブする: the fade, the list, the save, back on タイトルへ.
    EXPECT_EQ(seen[1474].phase, ENDING_SAVE_SETUP);
    EXPECT_EQ(seen[1475].phase, ENDING_SAVE_LIST);
    EXPECT_EQ(seen[1518].phase, ENDING_SAVE_PROMPT);
    EXPECT_TRUE(seen[1518].saved);
    EXPECT_EQ(seen[1518].cursor, ENDING_RIGHT);
    EXPECT_EQ(seen[1525].phase, ENDING_TITLE_PROMPT);
    EXPECT_EQ(seen[1525].cursor, ENDING_LEFT) << "after a save, on the title";
    EXPECT_EQ(seen[1543].scene, "SetupTitleScene");
    EXPECT_EQ(seen[1560].scene, "TitleFrame");

    // The shrine's save is kept; the finished game is file 1, the one the
    // replay that continues it starts from.
    EXPECT_EQ(saves.file0, ShrineSave());
    ASSERT_FALSE(saves.file1.empty());
    EXPECT_TRUE(test_support::MatchesStoredFixture("replay", "ending_save.vls", saves.file1, &r, &message))
        << message;
}

TEST(EndingReplay, ASkippedRollGoesStraightToItsLastFadeAndTheTitleNeedsNoSave) {
    std::vector<Seen> seen(561);
    ReplayOptions drawing;
    drawing.drawing = true;
    drawing.trace = true;
    Saves saves;
    ReplayResult r = PlayWatched("ending_skipped", &seen, &saves, drawing);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "ending_skipped", r, &message)) << message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "ending_skipped", r, r.trace, &message))
        << message;
    ExpectTheAltarStartsTheEnding(seen);

    EXPECT_EQ(seen[259].page, ROLL_HINT);
    EXPECT_EQ(seen[260].page, ROLL_FADE_OUT);
    EXPECT_EQ(seen[260].counter, 1);
    EXPECT_EQ(seen[459].counter, 200);
    EXPECT_EQ(seen[460].phase, ENDING_PROMPT_SETUP);
    EXPECT_EQ(seen[461].phase, ENDING_SAVE_PROMPT);
    // セーブする opens the list; Backspace leaves it, back on saving.
    EXPECT_EQ(seen[486].phase, ENDING_SAVE_LIST);
    EXPECT_EQ(seen[506].phase, ENDING_SAVE_PROMPT);
    EXPECT_EQ(seen[506].cursor, ENDING_LEFT);
    EXPECT_FALSE(seen[506].saved);
    // タイトルへ: the title prompt on 保存したい, Left to タイトルに戻る.
    EXPECT_EQ(seen[513].phase, ENDING_TITLE_PROMPT);
    EXPECT_EQ(seen[513].cursor, ENDING_RIGHT);
    EXPECT_EQ(seen[516].cursor, ENDING_LEFT);
    EXPECT_EQ(seen[534].scene, "SetupTitleScene");
    EXPECT_EQ(seen[560].scene, "TitleFrame");
    EXPECT_EQ(saves.file0, ShrineSave());
    EXPECT_EQ(saves.file1, "") << "nothing saved";

    // Played without drawing, the same game.
    ReplayResult logic = Play("ending_skipped");
    EXPECT_EQ(
        test_support::FirstDifference(test_support::FormatDigests(r), test_support::FormatDigests(logic)),
        "");
}

TEST(EndingReplay, TheGameSavedAtTheEndingContinuesInTheGardenWhereItWasSaved) {
    ReplayResult r = Play("continue_from_ending");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "continue_from_ending", r, &message)) << message;
    const std::string field = r.finalDigest;
    EXPECT_EQ(DigestLine(field, "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(field, "field").substr(0, 13), "map \"dm_27_1\"");
    const std::string place = "shown at 144.000(43100000) 0.000(00000000) 112.000(42e00000) ";
    EXPECT_EQ(DigestLine(field, "player").substr(0, place.size()), place);
    EXPECT_NE(DigestLine(field, "member0").find(" at 144.000(43100000) 112.000(42e00000) floor 0"),
              std::string::npos)
        << DigestLine(field, "member0");
    EXPECT_EQ(DigestLine(field, "events").substr(0, 8), "flags 01") << "a resumed game";
}

} // namespace
