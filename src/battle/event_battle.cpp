/*
 * Runs a scripted battle command over repeated calls: it plays the encounter transition to its
 * end, then reads the parameters, starts the battle and marks it as an event battle. Progress
 * between calls lives in the scene fields of gameGlobals, and the returned flags tell the
 * interpreter whether to repeat the command or go on.
 */
#include "battle/event_battle.h"

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "battle/battle_drawing.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"

u8 StartEventBattle(const u8* rawBlock) {
    // The transition keeps its state in gameGlobals, so it is reset on the first call alone; a
    // reset on each call would hold it at its start.
    if (eventInterpreter.IsFirstCall()) {
        gameGlobals.sceneCounter = 0;
        gameGlobals.sceneState = 3;
        gameGlobals.sceneFlag = 1;
    }
    if (!PlayEncounterTransition(&gameGlobals.sceneCounter, &gameGlobals.sceneState, &gameGlobals.sceneFlag))
        return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;

    EventCommandRecord params;
    eventInterpreter.ParseCommandParams(&params, rawBlock);
    u8 mayLose = params.bytes.ValueAt(0), defeatLabel = params.bytes.ValueAt(1),
       placement = params.bytes.ValueAt(2);
    u8 level = params.bytes.ValueAt(3), music = params.bytes.ValueAt(5);

    char background[ENCOUNTER_NAME_SIZE];
    fieldObjectLayer.GetEncounterInfo(nullptr, background, nullptr, nullptr, 0);
    char name[16];
    FormatPath(name, sizeof name, "p_%03u", placement);
    if (!StartBattle(name, background, level, level, music)) {
        // A battle that cannot be read is passed over: the script goes on
        // with the field as it was.
        PlayMusicTrack(gameGlobals.savedMusic, gameGlobals.savedMusicPosition);
        return EVENT_RESULT_CONTINUE;
    }
    // Set once StartBattle has succeeded, as a plain assignment that replaces flags already there.
    // A nonzero first byte adds BATTLE_MAY_LOSE.
    battleState.battleFlags = static_cast<u8>(BATTLE_EVENT | (mayLose ? BATTLE_MAY_LOSE : 0));
    battleState.defeatLabel = defeatLabel;
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    DrawFadeOverlay(255);
    return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;
}

void RegisterEventBattleCommand(EventInterpreter* interpreter) {
    if (interpreter) interpreter->SetHandler(StartEventBattle, EVCMD_BATTLE);
}
