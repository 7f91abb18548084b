/*
 * Runs the three ways out of a battle as scenes called once a frame. Each frame steps the phase
 * routines, moves the camera where the phase asks for it and draws the battle. In the fade phase
 * StepResultFade is called instead of waiting for messages, and once it returns true EndBattle
 * tears the battle down and the frame returns without drawing. EndBattle clears battleState, so
 * what the way out needs from it must be read first.
 */
#include "battle/battle_results.h"

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "battle/arena_movement.h"
#include "battle/battle_camera.h"
#include "battle/battle_drawing.h"
#include "battle/battle_scenes.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/result_phases.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/data_records.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"

namespace {

// The map's music is a decimal track number; none without one.
u8 FieldMusicNumber() {
    const char* text = fieldMap.musicNumber.Get();
    if (!text || !*text) return 255;
    u32 value = 0;
    // Only leading digits count, so 12a gives 12. The loop stops once the value reaches 255: 300
    // is read as 3, 30, 300 and comes out as 255, the value for no track.
    for (const char* p = text; *p >= '0' && *p <= '9' && value < 255; ++p)
        value = value * 10 + static_cast<u32>(*p - '0');
    return value < 255 ? static_cast<u8>(value) : 255;
}

// The battle endings call this after EndBattle, which has just restarted the interrupted track, so
// the map's own number has the last word.
void BackToFieldMusic() {
    gameGlobals.mapMusic = FieldMusicNumber();
    FollowPlayerWithCamera();
    PlayMusic(gameGlobals.mapMusic);
}

void CameraOnto(const Actor& a, i16 eyeHeight, i16 eyeDistance) {
    MoveBattleCamera(eyeHeight, eyeDistance, a.x, a.y, a.z, 0, 1);
}

const PartyMember& Controlled() {
    return partyBlock.members[battleState.controlledMember & 3];
}
const PartyMember& Spotlight() {
    return partyBlock.members[battleState.spotlightMember & 3];
}

// The battle with its message window, and over it the fade once it runs.
void DrawResult(bool fading) {
    graphicsDevice.BeginScene();
    DrawBattleMessage(!fading && battleState.resultShown ? 1 : 0);
    if (fading) {
        graphicsDevice.SetDrawMode(DRAW_MODE_2D);
        DrawFadeOverlay(battleState.resultCounter);
    }
    graphicsDevice.EndScene();
}

} // namespace

void ResumeEventScript(unsigned commandIndex) {
    // Installed before the script runs so that the test at the end can tell whether a command
    // changed the scene: if it is still FieldFrame, none did.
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
    PoseVictoryMembers();
    RunVictoryPhases();
    u8 phase = battleState.resultPhase;
    if (phase >= VICTORY_REWARDS && phase < VICTORY_FADE) CameraOnto(Spotlight(), 100, 180);
    if (phase == VICTORY_FADE) {
        if (StepResultFade()) {
            // Copied because EndBattle clears battleState, and the flags still decide between the
            // event script and the map.
            u8 flags = battleState.battleFlags;
            EndBattle();
            ComputeBaseStats();
            ComputePartyDerivedStats();
            gameLoop.currentScene = FieldFrame;
            if (flags & BATTLE_EVENT)
                ResumeEventScript(eventInterpreter.GetCommandIndex() + 1u);
            else
                StartMapMode();
            return;
        }
        CameraOnto(Spotlight(), 120, 250);
    }
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (IsActingMember(i)) UpdateMemberAnimation(&partyBlock.members[i]);
    DrawResult(phase == VICTORY_FADE);
}

void BattleDefeatFrame() {
    PoseDefeatEnemies();
    RunDefeatPhases();
    // Read after the phase routine, so a phase that has just become the fade already fades in this
    // frame.
    bool fading = battleState.resultPhase >= DEFEAT_FADE;
    if (fading) {
        if (StepResultFade()) {
            if (battleState.battleFlags & BATTLE_MAY_LOSE) {
                // The jump must come before EndBattle, which zeroes defeatLabel with the rest of
                // battleState.
                eventInterpreter.JumpToCommand(battleState.defeatLabel);
                EndBattle();
                BackToFieldMusic();
                gameLoop.currentScene = FieldEventFrame;
            } else {
                // The game is over: no field music comes back on the way out.
                gameGlobals.savedMusic = 255;
                EndBattle();
                gameLoop.currentScene = battleScenes.gameOver;
            }
            return;
        }
        CameraOnto(Controlled(), 120, 250);
    }
    DrawResult(fading);
}

// Phase 0 starts the escape, the message phase lasts until resultShown drops to 0, and the fade
// phase then runs until StepResultFade reports its end.
void BattleEscapeFrame() {
    if (battleState.resultPhase == 0)
        BeginEscape();
    else if (battleState.resultPhase == ESCAPE_MESSAGE && !battleState.resultShown)
        battleState.resultPhase = ESCAPE_FADE;
    bool fading = battleState.resultPhase == ESCAPE_FADE;
    if (fading) {
        if (StepResultFade()) {
            EndBattle();
            StartMapMode();
            return;
        }
        CameraOnto(Controlled(), 120, 250);
    }
    DrawResult(fading);
}
