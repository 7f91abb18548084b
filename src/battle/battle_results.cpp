#include "battle/battle_results.h"

#include "audio/music_player.h"
#include "battle/battle_drawing.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/data_records.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "screens/title.h"
#include "shell/game_globals.h"
#include "shell/game_loop.h"

namespace {

constexpr u8 FADE_STEP = 15;

// The map's music is a decimal track number; none without one.
u8 FieldMusicNumber() {
    const char* text = fieldMap.musicNumber;
    if (!text || !*text) return 255;
    u32 value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9' && value < 255; ++p)
        value = value * 10 + static_cast<u32>(*p - '0');
    return value < 255 ? static_cast<u8>(value) : 255;
}

void BackToFieldMusic() {
    gameGlobals.mapMusic = FieldMusicNumber();
    FollowPlayerWithCamera();
    PlayMusic(gameGlobals.mapMusic);
}

// One frame of the closing fade; true once it is complete.
bool FadeOut() {
    if (battleState.resultCounter >= 255) return true;
    u32 level = battleState.resultCounter + FADE_STEP;
    battleState.resultCounter = static_cast<u8>(level > 255 ? 255 : level);
    graphicsDevice.BeginScene();
    DrawBattleMessage(0);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    DrawFadeOverlay(battleState.resultCounter);
    graphicsDevice.EndScene();
    return false;
}

} // namespace

void ResumeEventScript(unsigned commandIndex) {
    gameLoop.currentScene = FieldFrame;
    BackToFieldMusic();
    eventInterpreter.JumpToCommand(static_cast<u8>(commandIndex));
    if (eventInterpreter.RunScript(gameGlobals.currentEvent)) {
        fieldState.walkFlags &= static_cast<u8>(~WALK_MOVED_PLAYER);
        SelectMember(partyBlock.currentMember);
        fieldObjectLayer.SetPositionOnFloor(gameGlobals.playerPosition.x, gameGlobals.playerPosition.z,
                                            fieldState.playerFloor, 0);
        fieldObjectLayer.SetFacing(fieldState.playerFacingX, fieldState.playerFacingZ, 0);
        ResetEventCommandSlots();
        EndEventStep();
    } else if (gameLoop.currentScene == FieldFrame) {
        // A command that chose a scene of its own keeps it.
        gameLoop.currentScene = FieldEventFrame;
    }
}

void BattleVictoryFrame() {
    if (!FadeOut()) return;
    u8 flags = battleState.battleFlags;
    EndBattle();
    ComputeBaseStats();
    ComputePartyDerivedStats();
    gameLoop.currentScene = FieldFrame;
    if (flags & BATTLE_EVENT)
        ResumeEventScript(eventInterpreter.GetCommandIndex() + 1u);
    else
        StartMapMode();
}

void BattleDefeatFrame() {
    if (!FadeOut()) return;
    if (battleState.battleFlags & BATTLE_MAY_LOSE) {
        eventInterpreter.JumpToCommand(battleState.defeatLabel);
        EndBattle();
        BackToFieldMusic();
        gameLoop.currentScene = FieldEventFrame;
    } else {
        // The game is over: no field music comes back on the way out.
        gameGlobals.savedMusic = 255;
        EndBattle();
        gameLoop.currentScene = SetupTitleScene;
    }
}

void BattleEscapeFrame() {
    if (!FadeOut()) return;
    EndBattle();
    StartMapMode();
}
