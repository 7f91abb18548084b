// Event scripts from arbitrary bytes run through the interpreter with the
// game's own commands, frame by frame, on a small map with two people: every
// operand a command reads comes from the block as the loader kept it.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/file_stream.h"
#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "input/controller.h"
#include "platform/window.h"

namespace {

constexpr u32 FRAMES = 48;

// The game stops running frames once its window is asked to close (as a
// script that never yields does); so does the run of one input.
bool closeAsked = false;
LRESULT NoteClose(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    if (message != platform::WM_CLOSE) return platform::DefWindowProc(window, message, wParam, lParam);
    closeAsked = true;
    return 0;
}

HWND CreateGameWindow() {
    platform::WindowClass windowClass;
    windowClass.name = "VostrelaneFuzzWindow";
    windowClass.procedure = NoteClose;
    if (!platform::RegisterWindowClass(windowClass)) return nullptr;
    return platform::CreateWindowEx(0, "VostrelaneFuzzWindow", "fuzz", 0, 0, 0, 64, 64);
}

void SetUpMap() {
    datakit::MapDesc d;
    d.sizeX = 8;
    d.sizeZ = 8;
    d.startEvent = 255;
    d.cameraType = 2;
    d.musicNumber = "01";
    d.groundVariants = {"g_0"};
    d.eventFiles = {"f_0"};
    d.cells.resize(64);
    for (datakit::CellDesc& c : d.cells)
        c.shapes = {{0, {0, 0, 0, 0}}};
    d.events = {{{1, 1, 0, {}}, {0, 1, 0, {}}}};
    d.npcs = {{112, 0, 48, 0, {}, 0}, {48, 0, 112, 3, {}, 0}};
    // Its one script, still empty, is the input's.
    fieldMap = datakit::MakeMapWithScripts(d, {});
    fieldObjectLayer.FreeAllObjects();
    fieldObjectLayer.AllocObjects(static_cast<u16>(FIELD_MAP_OBJECTS + 2));
    fieldObjectLayer.SetPosition(48, 0, 48, 0);
}

} // namespace

// The window is opened here, once, and not in the first input: its start
// (the rasteriser's threads) takes far longer than an input on a busy
// machine, and would count against the first input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fieldObjectLayer.SetMap(&fieldMap);
    fieldObjectLayer.SetMapSheetBase(FIELD_MAP_SHEETS);
    fieldObjectLayer.SetMapObjectBase(FIELD_MAP_OBJECTS);
    eventInterpreter.SetMap(&fieldMap);
    eventInterpreter.SetObjectLayer(&fieldObjectLayer);
    RegisterEventCommands(&eventInterpreter);
    mainWindow = CreateGameWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    EventScript script{};
    if (!ParseEventScript(stream, &script)) return 0;
    SetUpMap();
    fieldMap.scripts[0] = std::move(script);
    eventInterpreter.ClearFlagsAndVariables();
    ClearFieldState();
    gameGlobals.fadeColour = 0;
    eventInterpreter.ResetCommandState();
    u8 running = 0;
    closeAsked = false;
    for (u32 frame = 0; frame < FRAMES && !closeAsked; ++frame) {
        // Confirm every other frame, the menu direction in between.
        controller.pressedButtons = (frame & 1) ? 0x0002 : 0;
        controller.pressedZ = (frame % 3 == 0) ? 1 : 0;
        if (eventInterpreter.RunScript(running)) break;
        // A hand-over to a person's page runs its script next.
        if (gameGlobals.currentEvent < fieldMap.eventFiles.Count()) running = gameGlobals.currentEvent;
    }
    // A transfer may have replaced the map and set up its graphics: all of
    // it goes, and the next input builds its map anew.
    LeaveMap();
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        FreeInventoryList(i);
    return 0;
}
