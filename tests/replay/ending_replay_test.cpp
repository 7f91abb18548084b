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
    u8 list = 255, row = 255; // the save list's state and row, while it is open
};

// The save files 0 and 1 as the game's folder holds them at the last tick.
struct Saves {
    std::string file0, file1;
};

// The replay name played to its end, what the ending showed at each tick
// in seen.
ReplayResult PlayWatched(const std::string& name, std::vector<Seen>* seen, Saves* saves,
                         ReplayOptions options = {}) {
    seen->assign(replay_test::EndTickOf(name) + 1, Seen{});
    options.afterTick = [seen, saves](u32 tick) {
        if (tick >= seen->size()) return;
        const bool list = endingState.Phase() == ENDING_SAVE_LIST;
        (*seen)[tick] = {test_support::CurrentSceneName(),
                         endingState.Phase(),
                         endingState.Cursor(),
                         endingState.rollPage,
                         endingState.rollCounter,
                         endingState.Saved(),
                         list ? saveLoadState.subState : u8{255},
                         list ? saveLoadState.selectedRow : u8{255}};
        if (tick + 1 == seen->size()) *saves = {replay_test::ReadSave(0), replay_test::ReadSave(1)};
    };
    return Play(name, options);
}

// How many ticks of seen show what holds asks for.
template <typename Holds> u32 TicksWhere(const std::vector<Seen>& seen, Holds holds) {
    u32 n = 0;
    for (const Seen& s : seen)
        n += holds(s) ? 1 : 0;
    return n;
}

// The ending's phase, cursor and whether it saved, as a digest says them.
std::string Prompt(const std::string& digest) {
    return DigestLine(digest, "ending").substr(0, 24);
}

// Where the roll stands, as a digest says it: the ending's line up to the
// music's volume.
std::string Roll(const std::string& digest) {
    const std::string line = DigestLine(digest, "ending");
    return line.substr(0, line.find(" volume"));
}

// The first moments of both runs, in the order of their digest lines: the
// altar's event's last tick, the ending's first, the field faded, the roll
// set up and its first frame.
enum { EVENT, ENDING, FADED, ROLL_SET_UP, ROLL, OPENING };

// The first tick of seen at which the roll shows page; seen.size() if none.
u32 FirstTickOf(const std::vector<Seen>& seen, u8 page) {
    for (u32 t = 0; t < seen.size(); ++t)
        if (seen[t].phase == ENDING_ROLL && seen[t].page == page) return t;
    return static_cast<u32>(seen.size());
}

// The altar's choice ends the journey: the field fades over sixteen frames,
// the roll is set up in the one after and fades in over fifty.
void ExpectTheAltarStartsTheEnding(const ReplayResult& r, const std::vector<Seen>& seen) {
    ASSERT_GT(r.digests.size(), size_t{OPENING});
    auto at = [&r](size_t n) { return r.digests[n].digest; };
    auto tick = [&r](size_t n) { return r.digests[n].tick; };
    EXPECT_EQ(DigestLine(at(EVENT), "scene"), "FieldEventFrame");
    const std::string field = DigestLine(at(EVENT), "field");
    EXPECT_EQ(field.substr(0, 11), "map \"dm_21\"");
    EXPECT_EQ(field.substr(field.size() - 8), " event 5") << "the altar's word: " << field;
    EXPECT_EQ(DigestLine(at(ENDING), "scene"), "EndingFrame");
    EXPECT_EQ(tick(ENDING), tick(EVENT) + 1);
    EXPECT_EQ(
        TicksWhere(seen,
                   [](const Seen& s) { return s.scene == "EndingFrame" && s.phase == ENDING_FIELD_FADE; }),
        16u);
    EXPECT_EQ(seen[tick(ENDING) + 15].phase, ENDING_FIELD_FADE);
    EXPECT_EQ(Prompt(at(FADED)).substr(0, 7), "phase 1") << "the roll set up in the next";
    EXPECT_EQ(Roll(at(ROLL_SET_UP)), "phase 2 cursor 0 saved 0 fade 0 page 0 counter 0");
    EXPECT_EQ(Roll(at(ROLL)), "phase 2 cursor 0 saved 0 fade 0 page 0 counter 1");
    // Its fade-in, a frame a tick up to the one that turns the page.
    const u32 fadeIn =
        TicksWhere(seen, [](const Seen& s) { return s.phase == ENDING_ROLL && s.page == ROLL_FADE_IN; });
    EXPECT_GT(fadeIn, 1u);
    const u32 hint = FirstTickOf(seen, ROLL_HINT);
    ASSERT_LT(hint, seen.size());
    EXPECT_EQ(hint, tick(ROLL) + fadeIn - 1);
    EXPECT_EQ(seen[hint - 1].counter + 1u, fadeIn);
    EXPECT_EQ(seen[hint].counter, 0);
}

TEST(EndingReplay, TheRollRunsItsCourseAndTheFinishedGameIsSavedOnANewFile) {
    std::vector<Seen> seen;
    Saves saves;
    ReplayResult r = PlayWatched("ending_unskipped", &seen, &saves);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "ending_unskipped", r, &message)) << message;
    ExpectTheAltarStartsTheEnding(r, seen);

    // Its moments, in the order of its digest line, after the opening ones:
    // the roll's last frame, the prompts set up, the save prompt; タイトルへ,
    // the title prompt, 保存したい, セーブする and its fade; the list set up
    // and open, its new-file row, the question, the writing; the success
    // panel, closed, the list's fade; the save prompt again, タイトルに戻る
    // and its fade; the title set up and its first frames.
    enum {
        ROLL_LAST = OPENING,
        PROMPTS_SET_UP,
        SAVE_PROMPT,
        TO_TITLE,
        ASKED,
        ON_SAVING,
        SAVING,
        SAVE_FADE,
        LIST_SET_UP,
        LIST,
        NEW_ROW,
        QUESTION,
        WRITING,
        PANEL,
        CLOSED,
        LIST_FADE,
        SAVED_PROMPT,
        ON_TITLE,
        LEAVING,
        LEAVE_FADE,
        TITLE_SET_UP,
        TITLE,
        TITLE_SHOWN,
        MOMENTS
    };
    ASSERT_EQ(r.digests.size(), size_t{MOMENTS});
    auto at = [&r](size_t n) { return r.digests[n].digest; };
    auto tick = [&r](size_t n) { return r.digests[n].tick; };

    // Nothing pressed on the roll: pages 1 to 6, each as long as the first,
    // the last fade's to its last frame, the music brought down.
    auto framesOf = [&seen](u8 page) {
        return TicksWhere(seen, [page](const Seen& s) { return s.phase == ENDING_ROLL && s.page == page; });
    };
    const u32 pageFrames = framesOf(ROLL_HINT);
    EXPECT_GT(pageFrames, 1u);
    for (u8 page = ROLL_HINT + 1; page <= ROLL_FADE_OUT; ++page)
        EXPECT_EQ(framesOf(page), pageFrames) << "page " << int(page);
    EXPECT_EQ(seen[tick(ROLL_LAST)].page, ROLL_FADE_OUT);
    EXPECT_EQ(seen[tick(ROLL_LAST)].counter + 1u, pageFrames) << "its last frame";
    EXPECT_NE(DigestLine(at(ROLL_LAST), "ending").find(" volume -"), std::string::npos)
        << DigestLine(at(ROLL_LAST), "ending");
    EXPECT_EQ(Roll(at(PROMPTS_SET_UP)), "phase 3 cursor 0 saved 0 fade 0 page 7 counter 0");
    EXPECT_EQ(tick(PROMPTS_SET_UP), tick(ROLL_LAST) + 1);
    EXPECT_EQ(Prompt(at(SAVE_PROMPT)), "phase 4 cursor 0 saved 0");
    EXPECT_EQ(DigestLine(at(SAVE_PROMPT), "music").substr(0, 11), "current 255");
    const std::string prompt = DigestLine(at(SAVE_PROMPT), "ending");
    EXPECT_EQ(prompt.substr(prompt.size() - 9), " volume 0") << "full again";

    // タイトルへ, then 保存したい back on the save prompt: on saving.
    EXPECT_EQ(Prompt(at(TO_TITLE)), "phase 4 cursor 1 saved 0");
    EXPECT_EQ(Prompt(at(ASKED)), "phase 5 cursor 1 saved 0") << "not saved: on 保存したい";
    EXPECT_EQ(Prompt(at(ON_SAVING)), "phase 4 cursor 0 saved 0");
    // セーブする: the fade, the list, the save on its new-file row.
    EXPECT_EQ(Prompt(at(SAVING)), "phase 4 cursor 0 saved 0");
    EXPECT_NE(DigestLine(at(SAVING), "ending").find(" fade 16 "), std::string::npos) << "its fade begun";
    EXPECT_EQ(Prompt(at(LIST_SET_UP)).substr(0, 7), "phase 6");
    EXPECT_EQ(Prompt(at(LIST)).substr(0, 7), "phase 7");
    EXPECT_EQ(seen[tick(LIST)].list, SAVE_LIST);
    EXPECT_EQ(seen[tick(LIST)].row, 0) << "on the shrine's save";
    EXPECT_EQ(seen[tick(NEW_ROW)].row, 1) << "the new-file row";
    EXPECT_EQ(seen[tick(QUESTION)].list, SAVE_CONFIRM);
    EXPECT_EQ(seen[tick(WRITING)].list, SAVE_PROCESSING);
    EXPECT_EQ(seen[tick(PANEL)].list, SAVE_DONE);
    EXPECT_GT(tick(PANEL), tick(WRITING));
    EXPECT_EQ(seen[tick(CLOSED)].list, SAVE_LIST) << "the list fades out";
    EXPECT_EQ(seen[tick(LIST_FADE)].phase, ENDING_SAVE_LIST);
    // Back on the save prompt on タイトルへ; after a save, the title prompt
    // on タイトルに戻る.
    EXPECT_EQ(Prompt(at(SAVED_PROMPT)), "phase 4 cursor 1 saved 1");
    EXPECT_EQ(Prompt(at(ON_TITLE)), "phase 5 cursor 0 saved 1") << "after a save, on the title";
    EXPECT_EQ(Prompt(at(LEAVING)), "phase 5 cursor 0 saved 1");
    EXPECT_EQ(DigestLine(at(TITLE_SET_UP), "scene"), "SetupTitleScene");
    EXPECT_EQ(DigestLine(at(TITLE), "scene"), "TitleFrame");
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "TitleFrame");

    // The shrine's save is kept; the finished game is file 1, the one the
    // replay that continues it starts from.
    EXPECT_EQ(saves.file0, ShrineSave());
    ASSERT_FALSE(saves.file1.empty());
    EXPECT_TRUE(test_support::MatchesStoredFixture("replay", "ending_save.vls", saves.file1, &r, &message))
        << message;
}

TEST(EndingReplay, ASkippedRollGoesStraightToItsLastFadeAndTheTitleNeedsNoSave) {
    std::vector<Seen> seen;
    ReplayOptions drawing;
    drawing.drawing = true;
    drawing.trace = true;
    Saves saves;
    ReplayResult r = PlayWatched("ending_skipped", &seen, &saves, drawing);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "ending_skipped", r, &message)) << message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "ending_skipped", r, r.trace, &message))
        << message;
    ExpectTheAltarStartsTheEnding(r, seen);

    // Its moments, in the order of its digest line, after the opening ones:
    // on the first page, the skip and its next frame; the last fade's last
    // frame, the prompts set up, the save prompt, セーブする and its fade;
    // the list set up and open, Backspace and the list's fade; the save
    // prompt again, タイトルへ, the title prompt, タイトルに戻る and its
    // fade; the title set up and its first frames.
    enum {
        ON_PAGE = OPENING,
        SKIPPED,
        FADING_OUT,
        FADED_OUT,
        PROMPTS_SET_UP,
        SAVE_PROMPT,
        SAVING,
        SAVE_FADE,
        LIST_SET_UP,
        LIST,
        LEFT_LIST,
        LIST_FADE,
        BACK,
        TO_TITLE,
        ASKED,
        ON_TITLE,
        LEAVING,
        LEAVE_FADE,
        TITLE_SET_UP,
        TITLE,
        TITLE_SHOWN,
        MOMENTS
    };
    ASSERT_EQ(r.digests.size(), size_t{MOMENTS});
    auto at = [&r](size_t n) { return r.digests[n].digest; };
    auto tick = [&r](size_t n) { return r.digests[n].tick; };

    // Skipped on its first page: the last fade at once, all of it; no
    // credit page after the first shown.
    EXPECT_EQ(Roll(at(ON_PAGE)), "phase 2 cursor 0 saved 0 fade 0 page 1 counter 20");
    EXPECT_EQ(Roll(at(SKIPPED)), "phase 2 cursor 0 saved 0 fade 0 page 6 counter 1");
    EXPECT_EQ(tick(SKIPPED), tick(ON_PAGE) + 1);
    for (u8 page = ROLL_HINT + 1; page <= ROLL_NOTICE; ++page)
        EXPECT_EQ(
            TicksWhere(seen, [page](const Seen& s) { return s.phase == ENDING_ROLL && s.page == page; }), 0u)
            << "page " << int(page);
    EXPECT_EQ(seen[tick(FADED_OUT)].page, ROLL_FADE_OUT);
    EXPECT_EQ(
        TicksWhere(seen, [](const Seen& s) { return s.phase == ENDING_ROLL && s.page == ROLL_FADE_OUT; }),
        seen[tick(FADED_OUT)].counter)
        << "counted from 1, a frame a tick";
    EXPECT_NE(DigestLine(at(FADED_OUT), "ending").find(" volume -"), std::string::npos)
        << DigestLine(at(FADED_OUT), "ending");
    EXPECT_EQ(tick(PROMPTS_SET_UP), tick(FADED_OUT) + 1);
    EXPECT_EQ(Prompt(at(PROMPTS_SET_UP)).substr(0, 7), "phase 3");
    EXPECT_EQ(Prompt(at(SAVE_PROMPT)), "phase 4 cursor 0 saved 0");
    // セーブする opens the list; Backspace leaves it, back on saving.
    EXPECT_NE(DigestLine(at(SAVING), "ending").find(" fade 16 "), std::string::npos) << "its fade begun";
    EXPECT_EQ(Prompt(at(LIST_SET_UP)).substr(0, 7), "phase 6");
    EXPECT_EQ(Prompt(at(LIST)).substr(0, 7), "phase 7");
    EXPECT_EQ(seen[tick(LIST)].list, SAVE_LIST);
    EXPECT_EQ(seen[tick(LEFT_LIST)].list, SAVE_LIST) << "no question asked";
    EXPECT_EQ(seen[tick(LIST_FADE)].phase, ENDING_SAVE_LIST) << "the list fades out";
    EXPECT_EQ(Prompt(at(BACK)), "phase 4 cursor 0 saved 0");
    // タイトルへ: the title prompt on 保存したい, Left to タイトルに戻る.
    EXPECT_EQ(Prompt(at(TO_TITLE)), "phase 4 cursor 1 saved 0");
    EXPECT_EQ(Prompt(at(ASKED)), "phase 5 cursor 1 saved 0");
    EXPECT_EQ(Prompt(at(ON_TITLE)), "phase 5 cursor 0 saved 0");
    EXPECT_EQ(DigestLine(at(TITLE_SET_UP), "scene"), "SetupTitleScene");
    EXPECT_EQ(DigestLine(at(TITLE), "scene"), "TitleFrame");
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "TitleFrame");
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
    // Its moments: the game resumed from the load, the garden's entry.
    enum { RESUMED, ENTERED, MOMENTS };
    ASSERT_EQ(r.digests.size(), size_t{MOMENTS});
    EXPECT_EQ(DigestLine(r.digests[RESUMED].digest, "scene"), "ResumeLoadedGame");
    EXPECT_EQ(DigestLine(r.digests[ENTERED].digest, "scene"), "MapEntryEventFrame");
    EXPECT_EQ(r.digests[ENTERED].tick, r.digests[RESUMED].tick + 1);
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
