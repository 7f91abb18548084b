// One drawn frame of each of the camp's status, travel, tactics and
// formation screens through the whole game, headless, as the game thread's
// CPU time (the goal is 1 ms at most), with the draw calls, vertices and
// texture uploads of a frame. The party stands apart for the travel's three
// panels and united for the others, a member knowing twelve abilities; the
// formation's marker is being moved.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/game_globals.h"
#include "bench_drawing.h"
#include "bench_timing.h"
#include "datakit/gamedata_writer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/screen_helpers.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

using bench::ThreadSeconds;

// A wrapping floor of 4 x 4 cells the camp may travel from, and a weapon.
bool WriteMap(const std::string& root) {
    return datakit::WriteMapInto(root, "b_map", test_support::FlatMap(4, 4, 1)) &&
           datakit::WriteItemInto(root, ITEM_WEAPON, 0, {"Short sword", "", "", ITEM_WEAPON, {}, {}, {}});
}

// The game in the camp at state, the party united or apart.
bool OpenScreen(benchmark::State& state, test_support::GameFixture& fx, u8 campState_, bool united) {
    const std::string root = fx.dir.path();
    if (!datakit::UseGameDataFolder(root) || !test_support::WriteScreenFiles(root) || !WriteMap(root)) {
        state.SkipWithError("the data could not be written");
        return false;
    }
    platform::SetInputInjection(true);
    fx.Start();
    fx.Tick(1);
    test_support::MakeCampParty("b_map", 80.0f, 80.0f, united);
    for (PartyMember& m : partyBlock.members) {
        m.abilities = OwnedArray<AbilityEntry>(12);
        for (u8 i = 0; i < 12; ++i)
            m.abilities[i] = {i, 0};
        m.abilityCount = 12;
        m.formationX = 128.0f;
        m.formationZ = 128.0f;
    }
    if (!test_support::EnterCampField(fx)) {
        state.SkipWithError("the field did not open");
        return false;
    }
    fx.TapKey(platform::DIK_RETURN);
    fx.Tick(20);
    if (gameLoop.currentScene != CampMenuFrame) {
        state.SkipWithError("the camp did not open");
        return false;
    }
    gameGlobals.sceneState = campState_;
    if (campState_ == CAMP_STATUS) LoadEquippedItemRecords();
    // The formation's marker moves; the tactics list is open on a slot.
    if (campState_ == CAMP_FORMATION) campState.screenWords[0] = 1;
    if (campState_ == CAMP_TACTICS) {
        campState.screenWords[0] = 2;
        campState.screenWords[2] = 1;
        campState.screenWords[5] = 9;
    }
    fx.Tick(2);
    return true;
}

void CampPageFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::audio::SetPulledMode(true);
    const u8 screen = static_cast<u8>(state.range(0));
    test_support::GameFixture fx;
    if (!OpenScreen(state, fx, screen, screen != CAMP_TRAVEL)) return;
    bench::FrameCounts counts;
    u64 frames = 0;
    for (auto _ : state) {
        platform::RedrawNextFrame();
        double start = ThreadSeconds();
        counts.Begin();
        fx.Tick(1);
        counts.End();
        state.SetIterationTime(ThreadSeconds() - start);
        ++frames;
        if (gameGlobals.sceneState != screen) {
            state.SkipWithError("the screen closed");
            return;
        }
    }
    state.SetLabel(screen == CAMP_STATUS    ? "status"
                   : screen == CAMP_TRAVEL  ? "travel"
                   : screen == CAMP_TACTICS ? "tactics"
                                            : "formation");
    counts.Report(state, frames);
    fx.Stop();
}
BENCHMARK(CampPageFrame)
    ->Arg(CAMP_STATUS)
    ->Arg(CAMP_TRAVEL)
    ->Arg(CAMP_TACTICS)
    ->Arg(CAMP_FORMATION)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
const bench::Drawn drawn{"CampPageFrame"};

} // namespace
