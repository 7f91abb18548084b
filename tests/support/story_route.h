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
    Talk,   // speak to person value of map; done when the talk is over
    Shop,   // in the store the talk opened: buy the keys' item, settle
    Supply, // at the supply station the talk opened: the keys' purchase
    Save,   // open the camp and save on the list's first row
    Roam,   // to and fro between (x, z) and (x2, z2) until value battles are won
            // and the member in control stands at level or above
    Travel, // the camp's travel to member value
    Touch,  // walk onto event cell (x, z); done when its script has run and,
            // with flag below 255, that flag is set (tried again until it is)
    Ending, // the staff roll to its end, the prompts answered, the title
};

struct RouteStep {
    RouteAct act;
    const char* map = ""; // the map the step plays on ("" any)
    u8 x = 0, z = 0;
    u8 x2 = 0, z2 = 0;
    u8 value = 0;
    u8 flag = 255;
    u8 level = 0;
    const char* keys = "";         // Shop, Supply: the keys pressed, by name, spaced
    const char* chapter = nullptr; // a chapter of the story starts with this step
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
};
const std::vector<RouteReplay>& RouteReplays();
// The route player's replay stored at file (a script's path), or null.
const RouteReplay* RouteReplayAt(const std::string& file);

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
    std::string failure_;
    bool stop_ = false;

    std::string lastScene_;
    u32 sceneSince_ = 0;
    bool inBattle_ = false;
    u32 won_ = 0;
    u32 wonAtStepStart_ = 0;

    // The step's progress.
    bool sawEvent_ = false;
    bool sawScreen_ = false;
    u32 keyIndex_ = 0;
    u32 nextKeyTick_ = 0;
    u32 phase_ = 0;
    u32 lastPress_ = 0;

    // Walking.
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
