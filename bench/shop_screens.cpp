// One drawn frame of the shop (the weapon list open with its rows, prices
// and the item's details), of the supply station (four members with their
// gauges, the amounts chosen and the total) and of the ending's staff roll
// (a page of credits at full strength with the walkers going by), each as
// the camp's screens are timed: the game thread's CPU time (the goal is
// 1 ms at most) with the draw calls, vertices and texture uploads of a
// frame. And the shop's frame left alone: a tick that draws the same frame
// again, which the device neither draws nor shows, and one whose cursor
// blinked, which it draws over the cursor's pixels only, against the same
// frame drawn in full.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "bench_timing.h"
#include "datakit/gamedata_writer.h"
#include "datakit/sound_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "datakit/staff_roll_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_scenes.h"
#include "gamedata/inventory.h"
#include "platform/input.h"
#include "screens/ending.h"
#include "screens/save_session.h"
#include "screens/shop_screen.h"
#include "screens/supply_station.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

constexpr f32 CELL = 48.0f;
// The scripts of the map, by index.
constexpr u8 SHOP_SCRIPT = 0, SUPPLY_SCRIPT = 1, ENDING_SCRIPT = 2;

datakit::CommandDesc Command(u8 code, const std::vector<u8>& bytes, u8 subCode = SUB_CODE_NONE) {
    return {static_cast<u16>(code << 8 | subCode), datakit::EventBlock({}, bytes)};
}

bool WriteFiles(const std::string& root) {
    bool ok = datakit::UseGameDataFolder(root) && test_support::WriteScreenFiles(root);
    test_support::WriteTitleImages(root);
    std::error_code error;
    for (const char* folder : {"chara", "grp", "music"})
        std::filesystem::create_directories(root + folder, error);
    // Eight blades and eight remedies on sale.
    std::vector<u8> goods = {0, 0};
    for (u8 id = 0; id < 8 && ok; ++id) {
        std::string name = "Blade " + std::to_string(id);
        ok = datakit::WriteItemInto(root, ITEM_WEAPON, id,
                                    {name,
                                     "blade",
                                     "A plain blade.",
                                     ITEM_WEAPON,
                                     test_support::Bytes(17, {{2, 1}, {6, 1}, {9, 100}, {11, 3}, {12, 0xC1}}),
                                     {static_cast<u16>(12 + id), 90},
                                     {100u + 10u * id, 50}}) &&
             datakit::WriteItemInto(root, ITEM_USABLE, id,
                                    {"Remedy " + std::to_string(id),
                                     "",
                                     "Heals a little.",
                                     ITEM_USABLE,
                                     {0x01, 30},
                                     {},
                                     {10, 5}});
        goods.insert(goods.end(), {ITEM_WEAPON, id, ITEM_USABLE, id});
    }
    const u32 colours[5] = {0xE06040FF, 0x40A0E0FF, 0x60C060FF, 0xC0A040FF, 0xC040C0FF};
    const char* const walkers[5] = {"pb_01", "pb_11", "pb_21", "pb_31", "b_13"};
    for (u32 i = 0; i < 5 && ok; ++i)
        ok = datakit::WriteSpriteSheet(root + "chara/" + walkers[i] + ".krc",
                                       test_support::WalkerSheet(colours[i], i < 4 ? 7 : 3, i < 4 ? 9 : 5));
    datakit::MidiBuilder midi;
    u32 track = midi.AddTrack();
    midi.Note(track, 0, 768, 0, 60, 1);
    midi.EndAt(track, 768 * 4);
    datakit::MapDesc map = test_support::FlatMap(4, 4, 0);
    map.eventFiles = {"s_shop", "s_supply", "s_end"};
    return ok && datakit::WriteKmpFile(root + "music/16.kmp", midi.Build(1), "End", {1, 0}) &&
           datakit::WriteStaffRollPages(root + "grp/staff_roll.krt",
                                        {"Programming     Test\nPictures        Test", "Music", "Thanks"}) &&
           datakit::WriteScriptInto(root, "s_shop", {0, {Command(EVCMD_SHOP, goods, SHOP_GOODS)}}) &&
           datakit::WriteScriptInto(root, "s_supply", {0, {Command(EVCMD_SHOP, {0}, SHOP_SUPPLY_STATION)}}) &&
           datakit::WriteScriptInto(root, "s_end", {0, {Command(EVCMD_ENDING, {})}}) &&
           datakit::WriteMapInto(root, "s_map", map) &&
           datakit::WriteMapInto(root, ENDING_MAP_NAME, test_support::FlatMap(6, 5, 0));
}

// The party on the map, the script run as the field runs one it found,
// and frames until scene is the scene.
bool Visit(benchmark::State& state, test_support::GameFixture& fx, u8 script, void (*scene)(), u32 frames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SetInputInjection(true);
    if (!WriteFiles(fx.dir.path())) {
        state.SkipWithError("the files could not be written");
        return false;
    }
    fx.Start();
    fx.Tick(1);
    test_support::MakeCampParty("s_map", CELL, CELL, true);
    if (!test_support::EnterCampField(fx)) {
        state.SkipWithError("the field did not open");
        return false;
    }
    for (u8 id = 0; id < 8; ++id)
        ChangeItemCount(ITEM_USABLE, id, 2);
    gameGlobals.currentEvent = script;
    eventInterpreter.ResetCommandState();
    gameLoop.currentScene = FieldEventFrame;
    fx.Tick(frames);
    if (gameLoop.currentScene != scene) {
        state.SkipWithError("the scene did not open");
        return false;
    }
    return true;
}

void Leave(test_support::GameFixture& fx) {
    FreeShopData();
    supplyState = SupplyState{};
    ReleaseSaveSession();
    fx.Stop();
}

void TimeFrames(benchmark::State& state, test_support::GameFixture& fx, void (*scene)()) {
    bench::FrameCounts counts;
    u64 measured = 0;
    for (auto _ : state) {
        if (!bench::TimedSceneTick(state, fx, counts, scene, "the scene ended")) return;
        ++measured;
    }
    counts.Report(state, measured);
    Leave(fx);
}

// Each iteration times a tick whose frame repeats the one before it (or,
// with changed, one whose frame differs from it as the game left alone
// draws it: the list's cursor blinks); the ticks before it of the other
// kind are not timed, and are counted as ticks an iteration.
void TimeRepeatedFrames(benchmark::State& state, test_support::GameFixture& fx, void (*scene)(),
                        bool changed = false) {
    u64 measured = 0, ticks = 0;
    platform::GpuCounts sent;
    for (auto _ : state) {
        double spent = 0;
        for (u32 tries = 0;; ++tries) {
            if (tries == 100) {
                state.SkipWithError("no frame repeated");
                return;
            }
            const platform::GpuCounts before = platform::GpuCounters();
            const double start = bench::ThreadSeconds();
            fx.Tick(1);
            spent = bench::ThreadSeconds() - start;
            ++ticks;
            const platform::GpuCounts after = platform::GpuCounters();
            if (gameLoop.currentScene != scene) {
                state.SkipWithError("the scene ended");
                return;
            }
            if ((after.framesShown != before.framesShown) != changed) continue;
            sent.drawCalls += after.drawCalls - before.drawCalls;
            sent.vertices += after.vertices - before.vertices;
            sent.textureUploads += after.textureUploads - before.textureUploads;
            break;
        }
        state.SetIterationTime(spent);
        ++measured;
    }
    const double n = static_cast<double>(measured ? measured : 1);
    state.counters["draw_calls"] = sent.drawCalls / n;
    state.counters["vertices"] = static_cast<double>(sent.vertices) / n;
    state.counters["texture_uploads"] = static_cast<double>(sent.textureUploads) / n;
    state.counters["frames_shown"] = changed ? 1 : 0;
    state.counters[changed ? "ticks_a_change" : "ticks_a_repeat"] = static_cast<double>(ticks) / n;
    if (bench::RasterisingOnTheCallingThread()) state.SetLabel("rasteriser on the calling thread");
    Leave(fx);
}

// The weapon list open, its cursor on the third blade.
bool OpenShopList(benchmark::State& state, test_support::GameFixture& fx) {
    if (!Visit(state, fx, SHOP_SCRIPT, ShopFrame, 17)) return false;
    test_support::ScreenDriver keys(fx);
    for (u8 key : {platform::DIK_SPACE, platform::DIK_SPACE, platform::DIK_DOWN, platform::DIK_DOWN})
        keys.Press(key);
    keys.Tick(4);
    return true;
}

void ShopListFrame(benchmark::State& state) {
    test_support::GameFixture fx;
    if (!OpenShopList(state, fx)) return;
    TimeFrames(state, fx, ShopFrame);
}
BENCHMARK(ShopListFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

void ShopListFrameRepeated(benchmark::State& state) {
    test_support::GameFixture fx;
    if (!OpenShopList(state, fx)) return;
    TimeRepeatedFrames(state, fx, ShopFrame);
}
BENCHMARK(ShopListFrameRepeated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// The list left alone, timed on the ticks whose frame changes: its cursor
// blinks, the rest of the screen stays as it was.
void ShopListFrameBlinking(benchmark::State& state) {
    test_support::GameFixture fx;
    if (!OpenShopList(state, fx)) return;
    TimeRepeatedFrames(state, fx, ShopFrame, true);
}
BENCHMARK(ShopListFrameBlinking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Amounts chosen for the fourth member: the kind and the amount moved.
void SupplyStationFrame(benchmark::State& state) {
    test_support::GameFixture fx;
    if (!Visit(state, fx, SUPPLY_SCRIPT, SupplyFrame, 17)) return;
    supplyState.selection = 3;
    test_support::ScreenDriver keys(fx);
    for (u8 key : {platform::DIK_SPACE, platform::DIK_RIGHT, platform::DIK_RIGHT, platform::DIK_RIGHT,
                   platform::DIK_DOWN})
        keys.Press(key);
    keys.Tick(4);
    TimeFrames(state, fx, SupplyFrame);
}
BENCHMARK(SupplyStationFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// The roll's second page at full strength, the walkers going by.
void EndingRollFrame(benchmark::State& state) {
    test_support::GameFixture fx;
    // The field's fade, the roll's set-up, its first page and the second's
    // fade in.
    if (!Visit(state, fx, ENDING_SCRIPT, EndingFrame, 1 + 18 + 50 + 201 + 98)) return;
    if (endingState.rollPage != 2) {
        state.SkipWithError("the roll is not on its second page");
        return;
    }
    TimeFrames(state, fx, EndingFrame);
}
BENCHMARK(EndingRollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

const bench::Drawn drawn{"ShopListFrame", "ShopListFrameRepeated", "ShopListFrameBlinking",
                         "SupplyStationFrame", "EndingRollFrame"};

} // namespace
