#include "screens/new_game.h"

#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "input/controller.h"
#include "screens/title.h"

namespace {

struct StartPlace {
    u8 weapon;
    const char* map;
    f32 x, z;
    u8 floor;
};

// Each character begins apart from the others, on a map of its own: Alden
// in the town's north street, between the gate and the elder, below the
// north-east house; Sera in the meadow's south-east grass, north-east of the
// town's gate; Rowan in the cellar's east corridor, below the warden's
// corner; Mira in the shrine, two steps from its east door.
const StartPlace START_PLACES[PARTY_SIZE] = {
    {0, "dm_10_7", 304.0f, 144.0f, 0},
    {0, "dm_01_0", 592.0f, 624.0f, 0},
    {1, "dm_15", 432.0f, 240.0f, 0},
    {2, "dm_21", 368.0f, 176.0f, 0},
};

constexpr u8 START_STRATEGY = 0x34; // attack 3, support 1, recovery 0
constexpr u32 START_MONEY = 30;

} // namespace

void StartNewGame() {
    ResetParty();
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        AddExperience(&m, 0);
        m.equipment[1] = 0;
        m.equipment[2] = 255;
        m.equipment[3] = 255;
        m.strategy = START_STRATEGY;
        m.shortcuts = 0xFFFF;
        m.formationX = 128.0f;
        m.formationZ = 128.0f;
        partyBlock.mapName[i] = {};
        partyBlock.currentMember = i;
        ChangeItemCount(ITEM_USABLE, 0, 4);
        ChangeItemCount(ITEM_USABLE, 8, 4);
        partyBlock.money[i] = START_MONEY;
    }
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const StartPlace& place = START_PLACES[i];
        partyBlock.members[i].equipment[0] = place.weapon;
        partyBlock.mapName[i] = OwnedText::CopyOf(place.map);
        partyBlock.mapX[i] = place.x;
        partyBlock.mapZ[i] = place.z;
        partyBlock.mapFloor[i] = place.floor;
    }
    gameGlobals.playTimeFrames = 0;
    partyBlock.currentMember = 0;
    InitPartyStats();
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        AdjustGauges(&partyBlock.members[i], 0x01 | 0x02, GAUGE_FILL, GAUGE_FILL);

    gameGlobals.playerPosition = {START_PLACES[0].x, 8.0f, START_PLACES[0].z};
    // Where a script that ends before the player was ever shown puts it,
    // facing the camera, which stands south of it (at larger z).
    fieldState.playerFloor = START_PLACES[0].floor;
    fieldState.playerFacingX = 0.0f;
    fieldState.playerFacingZ = 1.0f;
    eventInterpreter.ClearFlagsAndVariables();
    // Without its first map the game cannot begin: back to the title, with
    // the terminal's line saying which file is at fault.
    if (!EnterMap(START_PLACES[0].map)) {
        gameLoop.currentScene = SetupTitleScene;
        return;
    }
    SelectMember(255);
    StartMapMode();
}

void ResumeLoadedGame() {
    u8 s = ControlledMemberIf(0);
    const char* name = partyBlock.mapName[s].Get();
    // The load checked the map; should it have gone since, the title again.
    if (!EnterMap(name ? name : "")) {
        gameLoop.currentScene = SetupTitleScene;
        return;
    }
    SelectMember(partyBlock.currentMember);
    eventInterpreter.SetFlagRange(0, 0, true);
    StandAtStoredPlace();
}

void StandAtStoredPlace() {
    u8 s = ControlledMemberIf(0) & 3;
    fieldObjectLayer.SetPositionOnFloor(partyBlock.mapX[s], partyBlock.mapZ[s], partyBlock.mapFloor[s], 0);
    // A place saved where the footprint cannot stand (after a push onto the
    // edge of a wall) would hold the player there for good.
    fieldObjectLayer.SettleObject(0);
    fieldObjectLayer.SetFacing(0.0f, -1.0f, 0);
    PadVector view;
    view.x = 0;
    view.z = -1;
    controller.SetCameraAngle(view);
    // A start script of the map puts the player back here when it ends.
    fieldObjectLayer.GetPosition(&gameGlobals.playerPosition.x, &gameGlobals.playerPosition.y,
                                 &gameGlobals.playerPosition.z, 0);
    fieldState.playerFloor = partyBlock.mapFloor[s];
    fieldState.playerFacingX = 0.0f;
    fieldState.playerFacingZ = -1.0f;
    StartMapMode();
}
