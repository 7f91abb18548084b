// A player for the demo's story: given a route as a table of steps, it
// plays the game from the title as a person would, one tick at a time,
// reacting to what the game shows. It walks the loaded map's floor cells by
// path-finding (the arrows turned by the field's camera), talks to people,
// reads messages, answers choices with their first line, shops, saves at
// waystones, fights the battles it meets (the basic attack, facing the
// nearest enemy) and reads their results, travels with the camp, and
// answers the ending's prompts.
//
//     RoutePlayer player(WholePathRoute());
//     options.liveInput = [&](u32 tick) { return player.Next(tick); };
//     options.stop = player.StopFlag();
//
// The steps say what to do and where; when the story changes, the table
// changes, not the player.
#pragma once

#include <string>
#include <vector>

#include "support/replay_script.h"
#include "types.h"

namespace test_support {

enum class RouteAct : u8 {
    Title,  // choose a ring entry of the title (value) and confirm it
    Load,   // the title's load list: load its first row
    Walk,   // walk onto cell (x, z) of map; done there, or when the map changes
    Talk,   // speak to the person of map called person; done when the talk is over
    Shop,   // in the store the talk opened: buy the keys' item, settle
    Supply, // at the supply station the talk opened: the keys' purchase
    Save,   // open the camp and save on the list's first row
    Roam,   // to and fro between (x, z) and (x2, z2) until value battles are won
            // and the member in control stands at level or above
    Travel, // the camp's travel to member value
    Camp,   // the camp opened from the field (Return, again until it opens);
            // done once its screen value (a CAMP_ state) takes keys
    Touch,  // walk onto event cell (x, z); done when its script has run and,
            // with flag below 255, that flag is set (tried again until it is)
    Ending, // the staff roll to its end, the prompts answered, the title;
            // with keys, the keys pressed one each instead, each once the
            // ending takes it (a button on a page of the roll's credits,
            // which skips the rest; any on a prompt or the save list's rows,
            // questions and panels: no fade, no writing) and that screen has
            // stood value ticks, x (or 4) ticks apart; done with the last
            // press. A direction first lets the whole roll run.
    Keys,   // in scene ("" any) once it has stood value ticks, the keys pressed
            // one each every (x or 4) ticks; done with the last press. In the
            // camp, only while it takes keys (between its fades), its ticks
            // counted from when it last began to
    Wait,   // until scene is shown and has stood value ticks; with no scene,
            // value ticks of nothing held
    Meet,   // to and fro between (x, z) and (x2, z2) until a battle begins
    Hurt,   // nothing held until the member in control has lost HP
    Blows,  // the key of keys pressed every x ticks, standing, through the
            // battle and its results; done back on the field
    Hold,   // in scene ("" any) once it has stood value ticks, each key of keys
            // held down for x ticks, one after the other; done as the last is
            // let go (the first tick nothing is held is the next step's)
    Page,   // nothing held until the title's opening page value shows; done
            // the tick after it first shows
    Closed, // nothing held until the game closes itself; done as it closes,
            // the step's digests counted from the tick it closed in
    // Keys, Hold, Wait, Meet, Hurt and Blows play in a battle too: the
    // battle is theirs, not the basic attack's.
};

// A step's digestsFrom that counts from its first press.
constexpr const char* ROUTE_FIRST_PRESS = "first press";

struct RouteStep {
    RouteAct act;
    const char* map = ""; // the map the step plays on ("" any)
    u8 x = 0, z = 0;
    u8 x2 = 0, z2 = 0;
    u8 value = 0;
    u8 flag = 255;
    u8 level = 0;
    const char* person = nullptr;  // Talk: the name the demo's table of people gives them
    const char* keys = "";         // Shop, Supply, Keys, Hold: the keys pressed, by name, spaced
    const char* chapter = nullptr; // a chapter of the story starts with this step
    const char* scene = "";        // Keys, Hold, Wait: the scene routine's name
    // The ticks, counted from the step's first, whose state is digested
    // ("0 1 12"): the moments a test reads, which move with the step when
    // a change moves it.
    const char* digests = "";
    // The scene whose first tick in the step they count from, and may count
    // back from ("-1 0 4"); "" the step's first tick; ROUTE_FIRST_PRESS (a
    // Keys or Ending step with keys) the tick of its first press, so a
    // screen whose scene stays the same is counted from when it took a key.
    const char* digestsFrom = "";
};

// The map the member in control is on ("" before any).
const char* MapHere();

// The demo's story from the title through a new game to the staff roll
// and back to the title.
const std::vector<RouteStep>& WholePathRoute();
// The route from the title's load list at the half-way save to the end.
std::vector<RouteStep> FromHalfWayRoute();

// The replays the route player writes, stored with the replay tests, each
// with the test that plays the route again and writes it anew under
// VOSTRELANE_UPDATE_GOLDENS=1. Their input is no person's: a change that
// moves the story repairs them by an update, not by a hand in a window.
struct RouteReplay {
    const char* name;
    const char* madeBy; // the test, as --gtest_filter names it
    // The route played from the stored script's start (its seed, data,
    // system file, saves and pad), when the test plays the replay as stored
    // (replay_test::Play) and the update writes it before the play; empty
    // for the whole path's, whose test records them in its own code.
    std::vector<RouteStep> route;
};
const std::vector<RouteReplay>& RouteReplays();
// The route player's replay stored at file (a script's path), or null.
const RouteReplay* RouteReplayAt(const std::string& file);

// Plays route live from start and writes what was played as the stored
// replay name of a test folder's replays/ (as MatchesStoredFixture names
// it), with the steps' digest ticks (and the chapters'
// first ticks) as its digest ticks, expect as its expectation, which every
// later play checks, and about (comment lines) at its top. False with a
// message when the route does not finish or the file cannot be written.
bool RecordRoute(const std::string& folder, const std::string& name, const ReplayScript& start,
                 std::vector<RouteStep> route, const ReplayEnd& expect, const std::string& about,
                 std::string* message);

// VOSTRELANE_ROUTE_WRITES=file: a test run to learn which route replays it
// writes notes each one's name in file, a line each, writes none and plays
// on as without an update (the whole path's tests stop there).
const char* RouteWritesNote();
void NoteRouteWrite(const std::string& name);

class RoutePlayer {
  public:
    explicit RoutePlayer(std::vector<RouteStep> steps);

    // The input for tick, seeing the state after the tick before.
    ReplayInput Next(u32 tick);
    // Set once the route is done or has failed: the caller's run ends.
    bool* StopFlag() { return &stop_; }
    bool Finished() const { return step_ >= steps_.size(); }
    const std::string& Failure() const { return failure_; }

    struct Mark {
        std::string chapter;
        u32 tick;
    };
    // The first tick of each chapter.
    const std::vector<Mark>& Chapters() const { return chapters_; }
    // The ticks the steps asked to be digested, in order.
    const std::vector<u32>& DigestTicks() const { return digestTicks_; }

  private:
    ReplayInput Fight(u32 tick);
    ReplayInput Steer(u8 cellX, u8 cellZ);
    ReplayInput PlayStep(u32 tick, const RouteStep& s);
    ReplayInput CampTo(u32 tick, u8 entry);
    void Advance(u32 tick);
    void Fail(const std::string& why);

    std::vector<RouteStep> steps_;
    size_t step_ = 0;
    u32 stepTick_ = 0; // when the step began
    bool begun_ = false;
    std::vector<Mark> chapters_;
    std::vector<u32> digestTicks_;
    bool anchorPending_ = false;
    void Begin(u32 tick);
    void DigestsFrom(u32 tick);
    std::string failure_;
    bool stop_ = false;

    std::string lastScene_;
    u32 sceneSince_ = 0;
    bool campListened_ = false; // the camp takes keys, as it stands now
    u32 campListensSince_ = 0;
    bool inBattle_ = false;
    u32 won_ = 0;
    u32 wonAtStepStart_ = 0;

    // The step's progress.
    bool sawEvent_ = false;
    bool sawScreen_ = false;
    u32 keyIndex_ = 0;
    u32 nextKeyTick_ = 0;
    u32 phase_ = 0;
    // The step's next key, its first press anchoring its digests.
    ReplayInput Press(u32 tick, const std::vector<ReplayInput>& keys);

    // The ending's screen (its phase, the roll's page or the save list's
    // state) and since when it has stood.
    u32 endingScreen_ = ~0u;
    u32 endingSince_ = 0;

    // Walking.
    f32 Tolerance() const;
    f32 stride_ = 0; // the longest step seen
    f32 lastX_ = 0, lastZ_ = 0;
    u32 stillTicks_ = 0;
    u32 sidestep_ = 0;
    u32 sidesteps_ = 0;
    bool roamBack_ = false;

    // Fighting.
    u32 attackTick_ = 0;
    u32 battleStill_ = 0;
    f32 fightX_ = 0, fightZ_ = 0;
};

} // namespace test_support
