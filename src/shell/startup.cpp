#include "shell/startup.h"

#include <cstdio>

#include "actions/action_routines.h"
#include "audio/music_player.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "base/game_globals.h"
#include "base/instance_guard.h"
#include "base/string_util.h"
#include "base/system_file.h"
#include "battle/battle_flow.h"
#include "battle/battle_scenes.h"
#include "battle/battle_setup.h"
#include "battle/event_battle.h"
#include "battle/screen_attack.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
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
#include "platform/files.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/ending.h"
#include "screens/save_session.h"
#include "screens/shop_screen.h"
#include "screens/supply_station.h"
#include "screens/title.h"
#include "shell/data_set.h"

namespace {

constexpr u16 SOUND_EFFECT_COUNT = 27;
constexpr u8 SOUND_CHANNEL_COUNT = 8;

StartEnd startEnd = StartEnd::Started;
DataSetCheck dataSet;

// How a set that is missing or not whole is made again, said after the
// reason.
const char* const REBUILD_HINT = "build the data again: scripts/play.sh, or cmake --build build/default";

// What is wrong with a stamp that could not be compared, after "the stamp
// of ... ".
const char* StampFaultWords(StampFault fault) {
    switch (fault) {
    case StampFault::Empty:
        return "is empty";
    case StampFault::TooLarge:
        return "is too large to be one";
    case StampFault::NotAFile:
        return "is not a file";
    default:
        return "cannot be read";
    }
}

// The one line on the terminal that says why the game did not start.
void SayWhy(StartEnd why, const char* directory) {
    char line[PATH_BUFFER_SIZE + 320];
    switch (why) {
    case StartEnd::Started:
        return;
    case StartEnd::AnotherCopy:
        std::snprintf(line, sizeof line, "another copy of the game is already running");
        break;
    case StartEnd::NoIdentityFile:
        std::snprintf(line, sizeof line, "Vostrelane.vls beside the game is missing or wrong (in %s); %s",
                      directory, REBUILD_HINT);
        break;
    case StartEnd::DataSetNotWhole:
        if (dataSet.state == DataSetState::MovingIn)
            std::snprintf(line, sizeof line, "a build of the data stopped while it moved the set into %s; %s",
                          directory, REBUILD_HINT);
        else if (dataSet.fault == StampFault::Missing)
            std::snprintf(line, sizeof line,
                          "the data folders in %s are not from one build (%s has no stamp of its set, %s has "
                          "one); %s",
                          directory, dataSet.folder, dataSet.other, REBUILD_HINT);
        else if (dataSet.fault == StampFault::Differs)
            std::snprintf(
                line, sizeof line,
                "the data folders in %s are not from one build (the stamp of %s differs from that of "
                "%s); %s",
                directory, dataSet.folder, dataSet.other, REBUILD_HINT);
        else
            std::snprintf(line, sizeof line, "the stamp of the data folder %s in %s %s; %s", dataSet.folder,
                          directory, StampFaultWords(dataSet.fault), REBUILD_HINT);
        break;
    case StartEnd::FolderNotWritable:
        std::snprintf(line, sizeof line, "cannot write in %s, where the game keeps its settings and saves",
                      directory);
        break;
    case StartEnd::NoDisplay:
        std::snprintf(line, sizeof line, "%s",
                      platform::VideoFailure()[0] ? platform::VideoFailure() : "no display could be opened");
        break;
    case StartEnd::NoGraphicsDevice:
        std::snprintf(line, sizeof line, "the graphics device could not be made (it needs OpenGL 3.3)");
        break;
    }
    std::fprintf(stderr, "Vostrelane: %s\n", line);
}

void AbortStartup(StartEnd why) {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    startEnd = why;
    SayWhy(why, directory);
    gameGlobals.startupAborted |= STARTUP_ABORTED;
    // Without a window (no display at all) no close message could end the
    // loop, and the game would wait for ever: end it directly.
    if (!platform::IsWindow(mainWindow))
        platform::PostQuitMessage(0);
    else
        SystemHelper().CloseMainWindow();
}

bool StartupAborted() {
    return (gameGlobals.startupAborted & STARTUP_ABORTED) != 0;
}

// A data folder beside the game, e.g. "%s\\item".
void DataFolder(char* out, const char* directory, const char* folder) {
    FormatPath(out, PATH_BUFFER_SIZE, "%s\\%s", directory, folder);
}

} // namespace

StartEnd HowStartEnded() {
    return startEnd;
}

i32 StartExitCode() {
    return startEnd == StartEnd::Started || startEnd == StartEnd::AnotherCopy ? 0 : 1;
}

void InitGame() {
    startEnd = StartEnd::Started;
    dataSet = {};
    instanceGuard.Acquire();
    // The identity file is not looked at when another copy runs.
    if (instanceGuard.IsDuplicate()) {
        AbortStartup(StartEnd::AnotherCopy);
        return;
    }
    if (!CheckIdentityFile()) {
        AbortStartup(StartEnd::NoIdentityFile);
        return;
    }
    // A set whose folders come from different builds would play without a
    // word, one folder's records naming another's files that are not
    // there, or not as they were.
    {
        char directory[PATH_BUFFER_SIZE];
        GetExeDirectory(directory);
        dataSet = CheckDataSet(directory);
        if (!DataSetPlayable(dataSet)) {
            AbortStartup(StartEnd::DataSetNotWhole);
            return;
        }
    }
    // The settings and the saves are written beside the game; a game that
    // could keep neither would lose the player's progress without a word.
    {
        char directory[PATH_BUFFER_SIZE];
        GetExeDirectory(directory);
        if (!platform::CanWriteInDirectory(directory)) {
            AbortStartup(StartEnd::FolderNotWritable);
            return;
        }
    }
    // The process priority stays as it is: nothing here runs at real-time
    // priority.

    ClearPartyBlock();
    InstallActionRoutines();
    InstallBattleScenes();
    battleScenes.gameOver = SetupTitleScene;
    InstallCampScene();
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
    screen.SetMapRelease([](MapRecord* map) { *map = {}; });
    if (!screen.InitDevice(mainWindow)) {
        // Without a display there is nowhere to show the box: the terminal
        // line says what is missing instead.
        if (!platform::IsWindow(mainWindow)) {
            AbortStartup(StartEnd::NoDisplay);
            return;
        }
        platform::MessageBox(mainWindow, platform::Sjis("グラフィックスチップがDirectXに対応していません"),
                             platform::Sjis("エラー"), platform::MB_ICONWARNING);
        AbortStartup(StartEnd::NoGraphicsDevice);
        return;
    }
    graphicsDevice.SetCameraUp(0.0f, 1.0f, 0.0f);

    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);

    // Sound never stops the game: a missing device or file leaves it silent.
    if (!soundDevice.Init())
        std::fprintf(stderr, "Vostrelane: no sound output could be opened; the game runs without sound\n");
    soundDevice.CreateSources(SOUND_EFFECT_COUNT);
    for (u16 n = 0; n < SOUND_EFFECT_COUNT; ++n) {
        char path[PATH_BUFFER_SIZE];
        if (FormatPath(path, sizeof(path), "%s\\sound\\sd_%03u.kvs", directory, n))
            soundDevice.LoadSource(path, n);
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
    RegisterEventBattleCommand(&eventInterpreter);
    RegisterShopCommand(&eventInterpreter);
    RegisterEncounterScene();
    InstallEndingScene();

    inputDevices.EnumJoysticks();
    if (SelectControllerByName(gameGlobals.controllerName)) {
        controller.SetConfig(&config);
        controller.SetJoystickEnabled(1);
    } else {
        gameGlobals.controllerName[0] = 0;
    }
    SetUpNpcRandom();
}

void ReadFrameInput() {
    controller.Update(&gameGlobals.padDirection, &gameGlobals.padButtons);
}

void FinishFrame() {
    graphicsDevice.PresentFrame();
    inputDevices.ResetState();
    AdvanceFrameCounters();
}

void PollInput() {
    inputDevices.Poll();
}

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
    // The battle's records only: on the way out no field is rebuilt and no
    // music started.
    ReleaseBattle();
    ReleaseSaveSession();
    FreeShopData();
    supplyState = SupplyState{};
    ClearCampState();
    ResetParty();
    ResetEventCommandSlots();
    LeaveMap();
    PlayMusic(255);
    graphicsDevice.Destroy();
}
