// One drawn frame of the music room (header, three frames, four buttons and
// their highlight, the counter and the title) and of the controller screen
// on its list (twelve rows of three texts, the readout of every axis, hat
// and button, with two buttons held). Reported as the game thread's CPU
// time (the goal is 1 ms at most) with the draw calls, vertices and texture
// uploads of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "bench_timing.h"
#include "datakit/packed_files.h"
#include "datakit/sound_writer.h"
#include "input/controller_select.h"
#include "input/input_devices.h"
#include "platform/input.h"
#include "screens/music_room.h"
#include "screens/pad_config.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

// The game on the screens' test pictures, at its title, then in scene.
bool OpenScene(benchmark::State& state, test_support::GameFixture& fx, void (*setup)(), void (*frame)()) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!test_support::WriteScreenFiles(fx.dir.path())) {
        state.SkipWithError("the screens' files could not be written");
        return false;
    }
    fx.WriteTitleImages();
    datakit::WritePackedFile(fx.dir.File("grp/mt_09.kgf"),
                             test_support::Picture(128, 128, 16, 0xF0F0F0FF, 0x4060C0FF));
    std::filesystem::create_directories(fx.dir.File("music"));
    datakit::MidiBuilder midi;
    midi.Note(0, 0, 768 * 64, 0, 60, 100);
    datakit::WriteKmpFile(fx.dir.File("music/00.kmp"), midi.Build(), "Over the Northern Ridge", {1, 0});
    fx.Start();
    fx.Tick(2);
    gameLoop.currentScene = setup;
    fx.Tick(2);
    if (gameLoop.currentScene != frame) {
        state.SkipWithError("the scene did not open");
        return false;
    }
    return true;
}

void TimeFrames(benchmark::State& state, test_support::GameFixture& fx, void (*frame)()) {
    bench::FrameCounts counts;
    u64 measured = 0;
    for (auto _ : state) {
        if (!bench::TimedSceneTick(state, fx, counts, frame, "the scene ended")) return;
        ++measured;
    }
    counts.Report(state, measured);
    fx.Stop();
}

void MusicRoomFramePlaying(benchmark::State& state) {
    test_support::GameFixture fx;
    platform::SetInputInjection(true);
    if (!OpenScene(state, fx, SetupMusicRoom, MusicRoomFrame)) return;
    ToggleMusicRoomPlay();
    TimeFrames(state, fx, MusicRoomFrame);
}
BENCHMARK(MusicRoomFramePlaying)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

void PadConfigListFrame(benchmark::State& state) {
    test_support::GameFixture fx;
    platform::SetInputInjection(true);
    u32 pad = platform::AttachFakeJoystick("Pad One");
    platform::AttachFakeJoystick("Pad Two");
    platform::FakeJoystickInput held;
    held.buttons = 0x0011;
    held.axes[0] = 20000;
    held.hats[0] = platform::HAT_UP;
    platform::SetFakeJoystickInput(pad, held);
    if (!OpenScene(state, fx, SetupPadConfig, PadConfigFrame)) return;
    // Open, so the readout moves and the held buttons are marked.
    inputDevices.EnumJoysticks();
    if (!SelectControllerByName("Pad One")) {
        state.SkipWithError("the pad did not open");
        return;
    }
    TimeFrames(state, fx, PadConfigFrame);
}
BENCHMARK(PadConfigListFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

const bench::Drawn drawn{"MusicRoomFramePlaying", "PadConfigListFrame"};

} // namespace
