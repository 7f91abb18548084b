// The demo's whole story played as a player plays it, from the title through
// a new game to the staff roll and back to the title: the route player
// (support/story_route.h) records the run as a replay script, which the
// tests play back with the state digested at the start of every chapter.
// Each chapter must reach its map or scene; the save the path makes half
// way continues to the end; and the fight with the cellar's warden, from a
// game saved as the party comes down the cellar's stairs, is drawn frame by
// frame. VOSTRELANE_UPDATE_GOLDENS=1 records the scripts anew with the route
// player, then the digests, the fight's frames and the saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "datakit/save_file_writer.h"
#include "field/event_interpreter.h"
#include "gamedata/actor.h"
#include "mkdemo/field_world.h"
#include "screens/save_session.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/story_route.h"
#include "support/temp_dir.h"

namespace {

using test_support::ReplayOptions;
using test_support::ReplayResult;
using test_support::ReplayScript;
using test_support::RouteStep;

using mkdemo::FLAG_PARTY_MET;
using mkdemo::FLAG_WARDEN_BEATEN;
constexpr u8 ALDEN = 0, MIRA = 3, ANYONE = 255, EITHER = 255, NO_FLAG = 255;

const char* const HALF_WAY_SAVE = "whole_path_half.vls";
// The story done and the title shown again.
const test_support::ReplayEnd AT_THE_TITLE = {.scene = "TitleFrame", .flags = {FLAG_WARDEN_BEATEN}};
const char* const BOSS_SAVE = "whole_path_boss.vls";

bool Updating() {
    const char* update = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
    return (update && std::string(update) == "1") || test_support::RouteWritesNote();
}

// A run of the demo from a fresh start: its seed, and the save it finds.
ReplayScript Start(u32 seed, const char* save = nullptr) {
    ReplayScript s;
    s.seed = seed;
    s.data = "demo";
    if (save) s.saves.push_back({0, save});
    return s;
}

// Plays route live from start and writes what was played as the stored
// replay name, the chapters' first ticks as its digest ticks and where the
// route ends as its expectation, which every later play checks; a run that
// only notes what it writes (VOSTRELANE_ROUTE_WRITES) notes the name.
void Record(const std::string& name, const ReplayScript& start, std::vector<RouteStep> route,
            const test_support::ReplayEnd& end, const std::string& about) {
    if (test_support::RouteWritesNote()) {
        test_support::NoteRouteWrite(name);
        return;
    }
    std::string message;
    ASSERT_TRUE(test_support::RecordRoute("replay", name, start, std::move(route), end, about, &message))
        << message;
}

// What the run shows after each tick.
struct Seen {
    std::string scene, map;
    u8 united = 0, member = 0;
    bool met = false, wardenBeaten = false;
};

Seen Look() {
    Seen s;
    s.scene = test_support::CurrentSceneName();
    s.map = test_support::MapHere();
    s.united = partyBlock.partyUnited;
    s.member = partyBlock.currentMember & 3;
    s.met = eventInterpreter.TestFlag(FLAG_PARTY_MET);
    s.wardenBeaten = eventInterpreter.TestFlag(FLAG_WARDEN_BEATEN);
    return s;
}

struct Watched {
    ReplayResult result;
    std::vector<Seen> seen; // by tick, [0] unused
    std::vector<u32> chapterTicks;
};

// also, when given, is called after each tick with the chapters' ticks.
Watched PlayWatched(const std::string& name, ReplayOptions options = {},
                    std::function<void(u32 tick, const std::vector<u32>& chapters)> also = nullptr) {
    Watched w;
    options.afterTick = [&w, also](u32 tick) {
        if (w.seen.size() <= tick) w.seen.resize(tick + 1);
        w.seen[tick] = Look();
        if (also) also(tick, w.chapterTicks);
    };
    ReplayScript script;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    w.chapterTicks = script.digestTicks;
    w.result = test_support::PlayReplay(script, options);
    EXPECT_TRUE(w.result.ok) << w.result.error;
    return w;
}

// What a chapter must show at one of its ticks at least: a scene on a map
// ("" any), with a member in control and the party apart or united, and a
// story flag set.
struct Shows {
    const char* chapter;
    const char* scene;
    const char* map;
    u8 member, united, flag;
};

bool Holds(const Shows& c, const Seen& s) {
    if (s.scene != c.scene || (*c.map && s.map != c.map)) return false;
    if (c.member != ANYONE && s.member != c.member) return false;
    if (c.united != EITHER && s.united != c.united) return false;
    if (c.flag == FLAG_PARTY_MET && !s.met) return false;
    if (c.flag == FLAG_WARDEN_BEATEN && !s.wardenBeaten) return false;
    return true;
}

const Shows WHOLE_PATH[] = {
    {"town", "FieldFrame", "dm_10_7", ALDEN, 0, NO_FLAG},
    {"town", "BattleVictoryFrame", "dm_10_7", ALDEN, 0, NO_FLAG},
    {"meadow", "FieldFrame", "dm_01_0", ALDEN, 0, NO_FLAG},
    {"meadow", "BattleVictoryFrame", "dm_01_0", ALDEN, 0, NO_FLAG},
    {"shrine", "FieldFrame", "dm_21", ALDEN, 0, NO_FLAG},
    {"shrine", "FieldEventFrame", "dm_21", ALDEN, 0, NO_FLAG},
    {"split", "FieldFrame", "fm_1", ALDEN, 0, NO_FLAG},
    {"split", "FieldFrame", "dm_21", MIRA, 0, NO_FLAG},
    {"reunion", "FieldFrame", "fm_1", ANYONE, 1, FLAG_PARTY_MET},
    {"boss", "BattleMainFrame", "dm_15", ANYONE, 1, NO_FLAG},
    {"boss", "FieldFrame", "dm_15", ANYONE, 1, FLAG_WARDEN_BEATEN},
    {"ending", "EndingFrame", "", ANYONE, 1, FLAG_WARDEN_BEATEN},
    {"title", "TitleFrame", "", ANYONE, EITHER, NO_FLAG},
};
// Each chapter's rows hold at some tick between its first tick and the next
// chapter's.
template <size_t N>
void ExpectChapters(const Watched& w, const std::vector<std::string>& chapters, const Shows (&rows)[N]) {
    ASSERT_EQ(w.chapterTicks.size(), chapters.size()) << "a digest tick for every chapter";
    // A row of a chapter the run does not have would never be looked at.
    for (const Shows& row : rows)
        EXPECT_NE(std::find(chapters.begin(), chapters.end(), row.chapter), chapters.end())
            << "no chapter " << row.chapter;
    for (size_t k = 0; k < chapters.size(); ++k) {
        u32 from = w.chapterTicks[k];
        u32 to = k + 1 < chapters.size() ? w.chapterTicks[k + 1] : static_cast<u32>(w.seen.size() - 1);
        for (const Shows& row : rows) {
            if (chapters[k] != row.chapter) continue;
            bool seen = false;
            for (u32 t = from; t <= to && t < w.seen.size() && !seen; ++t)
                seen = Holds(row, w.seen[t]);
            EXPECT_TRUE(seen) << "chapter " << chapters[k] << " (ticks " << from << " to " << to
                              << ") never shows " << row.scene << " on " << row.map;
        }
    }
}

// The bytes a save of the running game would hold now.
std::string CaptureSave() {
    static SaveFileData data;
    if (!CaptureSaveFileData(0, &data)) return "";
    test_support::TempDir dir;
    if (!datakit::WriteSaveFileData(dir.File("save.vls"), data)) return "";
    return dir.Read("save.vls");
}

const std::vector<std::string> WHOLE_PATH_ORDER = {"town",    "meadow", "shrine", "split",
                                                   "reunion", "boss",   "ending", "title"};

// The whole path played back (recorded first when updating), with the
// saves the other replays start from taken from it: the half-way save, the
// file on disk as the cellar is entered, and the game as it stands there.
struct WholePath {
    Watched run;
    std::string halfWaySave, bossSave;
};

WholePath PlayWholePath() {
    if (Updating())
        Record("whole_path", Start(20261218), test_support::WholePathRoute(), AT_THE_TITLE,
               "# The demo's story from the title: a new game, the town, the meadow, the shrine,\n"
               "# the camp's travel to the fourth character, the ring of stones, the cellar's\n"
               "# warden, the altar, the staff roll and its prompts, and the title again.\n");
    WholePath p;
    if (test_support::RouteWritesNote()) return p;
    const size_t boss = static_cast<size_t>(
        std::find(WHOLE_PATH_ORDER.begin(), WHOLE_PATH_ORDER.end(), "boss") - WHOLE_PATH_ORDER.begin());
    p.run = PlayWatched("whole_path", {}, [&p, boss](u32 tick, const std::vector<u32>& chapters) {
        if (chapters.size() > boss && tick == chapters[boss]) {
            p.halfWaySave = replay_test::ReadSave(0);
            p.bossSave = CaptureSave();
        }
    });
    return p;
}

TEST(WholePathReplay, TheStoryPlaysFromTheTitleThroughEveryChapterToTheTitle) {
    WholePath p = PlayWholePath();
    if (test_support::RouteWritesNote()) return;
    const Watched& w = p.run;
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "whole_path", w.result, &message)) << message;
    ExpectChapters(w, WHOLE_PATH_ORDER, WHOLE_PATH);
    EXPECT_FALSE(w.result.ended) << "the game goes on at the title";

    // The digests name each chapter's place.
    ASSERT_EQ(w.result.digests.size(), WHOLE_PATH_ORDER.size());
    EXPECT_EQ(test_support::DigestLine(w.result.digests[1].digest, "field").substr(0, 14),
              "map \"dm_01_0\" ");
    EXPECT_EQ(test_support::DigestLine(w.result.digests[5].digest, "field").substr(0, 12), "map \"dm_15\" ");
    EXPECT_EQ(test_support::DigestLine(w.result.finalDigest, "scene"), "TitleFrame");

    // The saves the other replays start from are the ones this run makes.
    ASSERT_FALSE(p.halfWaySave.empty()) << "saved on the shrine's waystone before the cellar";
    EXPECT_TRUE(
        test_support::MatchesStoredFixture("replay", HALF_WAY_SAVE, p.halfWaySave, &w.result, &message))
        << message;
    ASSERT_FALSE(p.bossSave.empty());
    EXPECT_TRUE(test_support::MatchesStoredFixture("replay", BOSS_SAVE, p.bossSave, &w.result, &message))
        << message;
}

const Shows FROM_SAVE[] = {
    {"continue", "LoadFromTitleFrame", "", ANYONE, EITHER, NO_FLAG},
    {"continue", "FieldFrame", "dm_21", ANYONE, 1, FLAG_PARTY_MET},
    {"boss", "BattleMainFrame", "dm_15", ANYONE, 1, NO_FLAG},
    {"boss", "FieldFrame", "dm_15", ANYONE, 1, FLAG_WARDEN_BEATEN},
    {"ending", "EndingFrame", "", ANYONE, 1, FLAG_WARDEN_BEATEN},
    {"title", "TitleFrame", "", ANYONE, EITHER, NO_FLAG},
};

TEST(WholePathReplay, TheHalfWaySaveContinuesFromTheTitleToTheEnd) {
    if (Updating()) {
        PlayWholePath(); // the save it starts from, written anew
        Record("whole_path_from_save", Start(314159, HALF_WAY_SAVE), test_support::FromHalfWayRoute(),
               AT_THE_TITLE,
               "# The whole path's half-way save (the shrine's waystone, the four together)\n"
               "# continued from the title's load list: back through the meadow to the\n"
               "# cellar's warden, the altar, the staff roll and the title.\n");
    }
    if (test_support::RouteWritesNote()) return;
    Watched w = PlayWatched("whole_path_from_save");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "whole_path_from_save", w.result, &message))
        << message;
    ExpectChapters(w, {"continue", "boss", "ending", "title"}, FROM_SAVE);
    ASSERT_FALSE(w.result.digests.empty());
    EXPECT_EQ(test_support::DigestLine(w.result.digests[0].digest, "scene"), "TitleFrame");
}

TEST(WholePathReplay, TheWardensFightIsDrawnFrameByFrameAsItWasRecorded) {
    if (Updating()) {
        PlayWholePath();
        std::vector<RouteStep> route = test_support::FromHalfWayRoute();
        // From the load list straight to the warden's corner.
        std::vector<RouteStep> toWarden(route.begin(), route.begin() + 2);
        for (const RouteStep& s : route)
            if (s.chapter && std::string(s.chapter) == "boss") toWarden.push_back(s);
        Record("whole_path_boss", Start(271828, BOSS_SAVE), toWarden,
               {.scene = "FieldFrame", .map = "dm_15", .flags = {FLAG_WARDEN_BEATEN}},
               "# The game as the whole path stands at the foot of the cellar's stairs,\n"
               "# continued: to the far corner, where the warden is faced and fought until\n"
               "# it is beaten.\n");
    }
    if (test_support::RouteWritesNote()) return;
    ReplayOptions drawing;
    drawing.drawing = true;
    drawing.trace = true;
    Watched w = PlayWatched("whole_path_boss", drawing);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "whole_path_boss", w.result, &message))
        << message;
    ASSERT_FALSE(w.seen.empty());
    EXPECT_TRUE(w.seen.back().wardenBeaten);

    // The frames from the battle's first to its last.
    u32 first = 0, last = 0;
    for (u32 t = 1; t < w.seen.size(); ++t)
        if (w.seen[t].scene.rfind("Battle", 0) == 0) {
            if (!first) first = t;
            last = t;
        }
    ASSERT_NE(first, 0u) << "no battle was fought";
    std::vector<test_support::FrameHash> fight;
    for (const test_support::FrameHash& f : w.result.trace)
        if (f.tick >= first && f.tick <= last) fight.push_back(f);
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "whole_path_boss", w.result, fight, &message))
        << message;

    // Drawing changes nothing the game does.
    Watched logic = PlayWatched("whole_path_boss");
    EXPECT_EQ(test_support::FirstDifference(test_support::FormatDigests(w.result),
                                            test_support::FormatDigests(logic.result)),
              "");
}

} // namespace
