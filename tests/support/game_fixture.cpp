#include "support/game_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "audio/music_player.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "base/game_globals.h"
#include "base/instance_guard.h"
#include "datakit/packed_files.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/input_devices.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/image.h"
#include "platform/input.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "support/golden.h"

namespace test_support {

namespace {

std::vector<u8>* captureTarget = nullptr;
void (*realPostFrame)() = nullptr;

void CapturingPostFrame() {
    if (captureTarget) platform::ReadFrame(captureTarget);
    captureTarget = nullptr;
    gameLoop.postFrameHook = realPostFrame;
    if (realPostFrame) realPostFrame();
}

} // namespace

std::vector<u8> Picture(u32 width, u32 height, u32 cell, u32 rgbaA, u32 rgbaB) {
    std::vector<u8> rgba(width * height * 4);
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            u32 c = (cell && ((x / cell + y / cell) & 1)) ? rgbaB : rgbaA;
            u8* p = &rgba[(y * width + x) * 4];
            p[0] = static_cast<u8>(c >> 24);
            p[1] = static_cast<u8>(c >> 16);
            p[2] = static_cast<u8>(c >> 8);
            p[3] = static_cast<u8>(c);
        }
    }
    std::vector<u8> png;
    platform::EncodePng(width, height, rgba.data(), &png);
    return png;
}

datakit::SpriteSheetDesc WalkerSheet(u32 colour, u8 walk, u8 stand) {
    datakit::SpriteSheetDesc d;
    d.image = Picture(64, 32, 16, colour, 0xF0F0F0FF);
    for (u16 i = 0; i < 4; ++i)
        d.frames.push_back({static_cast<u16>(16 * i), 0, 16, 32});
    d.animations.resize(static_cast<size_t>(std::max(walk, stand)) + 1);
    d.animations[walk].steps = {{0, 2}, {1, 2}, {2, 2}, {3, 2}};
    d.animations[stand].steps = {{3, 2}, {2, 2}, {1, 2}, {0, 2}};
    return d;
}

GameFixture::GameFixture() : dir("vostrelane-game"), shell(dir.path()) {
    platform::SeedRandom(12345);
    // The game starts its frame counter from the calendar, and the people
    // on a map wander by that counter: a test on the real calendar would
    // play a different field every second.
    platform::FixCalendarTime(true, FIXTURE_CALENDAR_SECONDS);
    // Test programs run side by side: each takes a lock name of its own, or
    // they would refuse to start as second copies of one another.
    static const bool named = [] {
        std::snprintf(instanceGuard.name, sizeof(instanceGuard.name), "vostrelane-test-%d",
                      static_cast<int>(getpid()));
        return true;
    }();
    (void)named;
    dir.Write("Vostrelane.vls", "ID=\"Vostrelane\"");
}

GameFixture::~GameFixture() {
    Stop();
}

void GameFixture::Start() {
    shell.Start(HeadlessShell::Mode::Game);
}

u32 GameFixture::Tick(u32 n) {
    return shell.RunTicks(n);
}

void GameFixture::HoldKey(u8 key, bool down) {
    platform::InjectKeyState(key, down);
}

void GameFixture::TapKey(u8 key) {
    HoldKey(key, true);
    Tick(1);
    HoldKey(key, false);
}

void GameFixture::Stop() {
    if (stopped_) return;
    stopped_ = true;
    shell.Finish();
    // What the end of the process would release, so the next start in this
    // test program begins as a fresh one.
    musicPlayer.Unload();
    fieldObjectLayer.FreeAllSheets();
    fieldObjectLayer.FreeAllObjects();
    fieldObjectLayer.ClearEncounterOverride();
    soundDevice.DestroyVoices();
    soundDevice.DestroySources();
    soundEffectPool = SoundEffectPool{}; // its voices went with the device's

    graphicsDevice.Destroy();
    inputDevices.CloseJoystick();
    // The controller list outlives a close (an enumeration that finds none
    // keeps it), so the next game would find this one's controller in it.
    inputDevices.joystickList.reset();
    inputDevices.joystickCount = 0;
    inputDevices.cursor = 0;
    inputDevices.ResetState();
    if (inputDevices.keyboard) { // bound to the window that is gone
        platform::UnacquireKeyboard(inputDevices.keyboard);
        platform::ReleaseKeyboard(inputDevices.keyboard);
        inputDevices.keyboard = nullptr;
    }
    platform::ClearInjectedInput();
    controller = Controller(); // its assignment as constructed, not the last run's
    instanceGuard.CloseMutex();
    instanceGuard.flags = 0;
    ClearGameGlobals();
    fieldScenes = FieldScenes{};
    titleState = TitleState{};
    eventInterpreter = EventInterpreter{}; // the story state of a fresh process
    ClearFieldState();
    npcRandomState = NpcRandomState{};
    // The message window's typewriter as a fresh process has it.
    screen.cursorFrame = 0;
    screen.pageStart = 0;
    screen.waitCounter = 0;
    screen.messageState = MESSAGE_REVEALING;
}

void WriteTitleImages(const std::string& folder, u32 emblem) {
    platform::MakeDirectory((folder + "grp").c_str());
    datakit::WritePackedFile(folder + "grp/bg_01.kgf", Picture(64, 64, 8, 0x203060FF, 0x304880FF));
    // Logo in the upper left, the label column on the right in five bands.
    datakit::WritePackedFile(folder + "grp/mt_08.kgf", Picture(64, 64, 4, 0xE0C040FF, 0x80FF80FF));
    datakit::WritePackedFile(folder + "grp/mt_11.kgf", Picture(16, 16, 8, 0xFFFFFFFF, 0xFF4040FF));
    datakit::WritePackedFile(folder + "grp/mt_10.kgf", Picture(16, 16, 0, emblem, 0));
}

void GameFixture::WriteTitleImages() {
    test_support::WriteTitleImages(dir.path());
}

std::vector<u8> GameFixture::CaptureNextFrame() {
    std::vector<u8> frame;
    captureTarget = &frame;
    realPostFrame = gameLoop.postFrameHook;
    gameLoop.postFrameHook = CapturingPostFrame;
    Tick(1);
    return frame;
}

bool GameFixture::FrameMatchesGolden(const std::string& folder, const std::string& name,
                                     std::string* message) {
    return MatchesGolden(folder, name, CaptureNextFrame(), message);
}

} // namespace test_support
