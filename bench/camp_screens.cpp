// One drawn frame of the camp's item screen (the usable items' list full:
// eighteen entries in two columns, the detail panel with its effects) and
// of its equipment screen (the weapon list open with ten rows shown, the
// preview's values, element icons and the item's details). Reported as the
// game thread's CPU time (the goal is 1 ms at most) with the draw calls,
// vertices and texture uploads of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/game_globals.h"
#include "bench_timing.h"
#include "datakit/gamedata_writer.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/equip_screen.h"
#include "screens/item_screen.h"
#include "screens/screen_helpers.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

// Twenty-four remedies and twenty-four blades any member may wield, each
// held, and the party on the camp's map with the camp open on campScreen.
bool OpenCampScreen(benchmark::State& state, test_support::GameFixture& fx, u8 campScreen) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SetInputInjection(true);
    const std::string root = fx.dir.path();
    bool ok = datakit::UseGameDataFolder(root) && test_support::WriteScreenFiles(root) &&
              datakit::WriteMapInto(root, "c_map", test_support::FlatMap(4, 4, 0));
    for (u8 id = 0; id < 24 && ok; ++id) {
        std::string name = "Remedy " + std::to_string(id);
        ok = datakit::WriteItemInto(
                 root, ITEM_USABLE, id,
                 {name, name, "Restores HP and AP.", ITEM_USABLE, {0x03, 30}, {}, {10, 5}}) &&
             datakit::WriteItemInto(
                 root, ITEM_WEAPON, id,
                 {"Blade " + std::to_string(id),
                  "blade",
                  "A blade.",
                  ITEM_WEAPON,
                  test_support::Bytes(14, {{0, 40}, {5, 60}, {9, 100}, {11, 4}, {12, 0xF1}}),
                  {static_cast<u16>(10 + id), 80},
                  {100, 50}});
    }
    if (!ok) {
        state.SkipWithError("the camp's files could not be written");
        return false;
    }
    fx.Start();
    fx.Tick(1);
    test_support::MakeCampParty("c_map", 48.0f, 48.0f, true);
    if (!test_support::EnterCampField(fx)) {
        state.SkipWithError("the field did not open");
        return false;
    }
    for (u8 id = 0; id < 24; ++id) {
        ChangeItemCount(ITEM_USABLE, id, 3);
        ChangeItemCount(ITEM_WEAPON, id, 2);
    }
    partyBlock.members[0].equipment[0] = 0;
    ComputeDerivedStats(&partyBlock.members[0], 0);
    gameLoop.currentScene = CampEntryFrame;
    gameGlobals.sceneCounter = 0;
    fx.Tick(16);
    if (gameLoop.currentScene != CampMenuFrame) {
        state.SkipWithError("the camp did not open");
        return false;
    }
    gameGlobals.sceneState = campScreen;
    if (campScreen == CAMP_EQUIPMENT) {
        LoadEquippedItemRecords();
        RefreshEquipPreview();
    }
    fx.Tick(1);
    return true;
}

void TimeFrames(benchmark::State& state, test_support::GameFixture& fx) {
    bench::FrameCounts counts;
    u64 measured = 0;
    for (auto _ : state) {
        if (!bench::TimedSceneTick(state, fx, counts, CampMenuFrame, "the camp closed")) return;
        ++measured;
    }
    counts.Report(state, measured);
    ReleaseCampRecords();
    itemScreenRecord = {};
    fx.Stop();
}

void CampItemListFrame(benchmark::State& state) {
    test_support::GameFixture fx;
    if (!OpenCampScreen(state, fx, CAMP_ITEMS)) return;
    // The remedies' list with the cursor on its second entry.
    campState.screenWords[ITEM_WORD_CATEGORY] = ITEM_USABLE;
    campState.screenWords[ITEM_WORD_MODE] = ITEM_SCREEN_LIST;
    campState.screenWords[ITEM_WORD_CURSOR] = 1;
    itemScreenRecord = GetNthItemRecord(ITEM_USABLE, 1);
    TimeFrames(state, fx);
}
BENCHMARK(CampItemListFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

void CampEquipmentPreviewFrame(benchmark::State& state) {
    test_support::GameFixture fx;
    if (!OpenCampScreen(state, fx, CAMP_EQUIPMENT)) return;
    // The weapon list open on its fourth blade.
    campState.screenWords[EQUIP_WORD_LEVEL] = EQUIP_LEVEL_LIST;
    campState.screenWords[EQUIP_WORD_CURSOR] = 4;
    u8 id = partyBlock.inventories[0].entries[campState.equippable[3]].id;
    RefreshEquipPreview(0, id);
    campState.candidateRecord = LoadItemRecord(ITEM_WEAPON, id);
    TimeFrames(state, fx);
}
BENCHMARK(CampEquipmentPreviewFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

const bench::Drawn drawn{"CampItemListFrame", "CampEquipmentPreviewFrame"};

} // namespace
