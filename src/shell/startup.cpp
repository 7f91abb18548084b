#include "shell/startup.h"

#include "audio/music_player.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/controller_select.h"
#include "input/input_devices.h"
#include "platform/crt.h"
#include "platform/encoding.h"
#include "shell/game_globals.h"
#include "shell/instance_guard.h"
#include "shell/string_util.h"
#include "shell/system_file.h"

namespace {

constexpr u16 SOUND_EFFECT_COUNT = 27;
constexpr u8 SOUND_CHANNEL_COUNT = 8;

void AbortStartup() {
    gameGlobals.startupAborted |= STARTUP_ABORTED;
    // Without a window (no display at all) no close message could end the
    // loop, and the game would wait for ever: end it directly.
    if (!platform::IsWindow(mainWindow)) platform::PostQuitMessage(0);
    else platform::SendMessage(mainWindow, platform::WM_CLOSE, 0, 0);
}

bool StartupAborted() { return (gameGlobals.startupAborted & STARTUP_ABORTED) != 0; }

// A data folder beside the game, e.g. "%s\\item".
void DataFolder(char* out, const char* directory, const char* folder) {
    FormatPath(out, PATH_BUFFER_SIZE, "%s\\%s", directory, folder);
}

} // namespace

void InitGame() {
    instanceGuard.Acquire();
    // The identity file is not looked at when another copy runs.
    if (instanceGuard.IsDuplicate() || !CheckIdentityFile()) {
        AbortStartup();
        return;
    }
    // The process priority stays as it is: nothing here runs at real-time
    // priority.

    ClearPartyBlock();
    ClearMapRecord(&fieldMap);
    ClearGameGlobals();
    ClearFieldState();
    gameGlobals.frameTick = platform::CalendarTime();

    ControllerConfig config;
    controller.GetConfig(&config);
    ReadSystemFile(&config);
    gameGlobals.currentMusicTrack = 255;
    instanceGuard.SuppressScreenSaver();

    screen.SetGraphicsDevice(&graphicsDevice);
    screen.SetMapRecord(&fieldMap);
    if (!screen.InitDevice(mainWindow)) {
        platform::MessageBox(mainWindow, platform::Sjis("グラフィックスチップがDirectXに対応していません"),
                             platform::Sjis("エラー"), platform::MB_ICONWARNING);
        AbortStartup();
        return;
    }
    graphicsDevice.SetCameraUp(0.0f, 1.0f, 0.0f);

    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);

    // Sound never stops the game: a missing device or file leaves it silent.
    soundDevice.Init();
    soundDevice.CreateSources(SOUND_EFFECT_COUNT);
    for (u16 n = 0; n < SOUND_EFFECT_COUNT; ++n) {
        char path[PATH_BUFFER_SIZE];
        if (FormatPath(path, sizeof(path), "%s\\sound\\sd_%03u.kvs", directory, n)) soundDevice.LoadSource(path, n);
    }
    soundEffectPool.SetSoundDevice(&soundDevice);
    soundEffectPool.CreateChannels(SOUND_CHANNEL_COUNT);
    musicPlayer.Init();

    controller.SetInputDevices(&inputDevices);
    controller.SetMapRecord(&fieldMap);
    inputDevices.InitKeyboard();

    char folder[PATH_BUFFER_SIZE];
    fieldObjectLayer.SetGraphicsDevice(&graphicsDevice);
    fieldObjectLayer.SetMap(&fieldMap);
    DataFolder(folder, directory, "chara");
    fieldObjectLayer.SetCharaDirectory(folder);

    DataFolder(folder, directory, "item");
    gameDataLoader.SetItemDir(folder);
    DataFolder(folder, directory, "monster");
    gameDataLoader.SetMonsterDir(folder);
    DataFolder(folder, directory, "mon_pos");
    gameDataLoader.SetPlacementDir(folder);
    DataFolder(folder, directory, "map");
    gameDataLoader.SetMapDir(folder);
    DataFolder(folder, directory, "event");
    gameDataLoader.SetEventDir(folder);

    DataFolder(folder, directory, "grp");
    screen.SetGrpDir(folder);
    DataFolder(folder, directory, "polygon");
    screen.SetPolygonDir(folder);
    screen.SetGroundQuads(0, 0);
    screen.SetMapTextureBase(5);
    screen.SetMapMeshBase(0);
    screen.SetCursorQuad(4);
    screen.SetFontSlot(0);

    fieldObjectLayer.SetBillboardQuadBase(6);
    fieldObjectLayer.SetShadowSlots(2, 5);
    fieldObjectLayer.SetMapSheetBase(5);
    fieldObjectLayer.SetMapObjectBase(5);

    eventInterpreter.SetMap(&fieldMap);
    eventInterpreter.SetObjectLayer(&fieldObjectLayer);
    RegisterEventCommands(&eventInterpreter);

    inputDevices.EnumJoysticks();
    if (SelectControllerByName(gameGlobals.controllerName)) {
        controller.SetConfig(&config);
        controller.SetJoystickEnabled(1);
    } else {
        gameGlobals.controllerName[0] = 0;
    }
    SetUpNpcRandom();
}

void ReadFrameInput() { controller.Update(&gameGlobals.padDirection, &gameGlobals.padButtons); }

void FinishFrame() {
    graphicsDevice.PresentFrame();
    inputDevices.ResetState();
    AdvanceFrameCounters();
}

void PollInput() { inputDevices.Poll(); }

void HandleClose(HWND window, u32, WPARAM, LPARAM) {
    // Another window of the process stays open: the message counts as handled.
    if (window != mainWindow) return;
    platform::DestroyWindow(mainWindow);
    if (StartupAborted()) return;
    instanceGuard.RestoreScreenSaver();
    ControllerConfig config;
    controller.GetConfig(&config);
    WriteSystemFile(config);
}

void ShutDownGame() {
    if (StartupAborted()) return;
    ResetEventCommandSlots();
    PlayMusic(255);
    graphicsDevice.Destroy();
}
