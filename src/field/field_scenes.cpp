/*
 * Runs walking, scripts and map changes as frame functions, with gameLoop.currentScene holding the
 * one that is due. EnterMap loads a map and builds its graphics and objects; StartMapMode then
 * picks MapEntryEventFrame when the map has a start script, or FieldFrame for free walking.
 * FieldFrame moves, draws and then lets a script, an encounter or the camp take over, in that
 * order. A script that does not end in its first frame goes on in FieldEventFrame. Object 0 is the
 * player, and townsperson n is object FIELD_MAP_OBJECTS + n.
 */
#include "field/field_scenes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "audio/menu_sound.h"
#include "audio/music_player.h"
#include "base/game_globals.h"
#include "base/numeric.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "graphics/graphics_device.h"
#include "graphics/menu_drawing.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/pad_buttons.h"

FieldScenes fieldScenes;

namespace {

constexpr u8 POISON = 0x01;
// The count has to exceed this, so the loss comes at 17 or more, not at 16.
constexpr u8 POISON_STEP_LIMIT = 16;
constexpr u8 NPC_STAND = 0;
constexpr u8 NPC_WANDER = 3;
// How far a wandering townsperson steps a frame, in world units: its own
// pace, and the pace of one whose map entry sets it fast.
constexpr f32 WANDER_PACE = 4.0f, WANDER_PACE_FAST = 8.0f;

// Unit vectors, each an eighth of a turn from the last. The 0.7071 keeps diagonals at the same
// pace: 4 times it is about 2.83 on each axis, which is 4 in length.
const f32 WANDER_DIRECTIONS[8][2] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                     {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};

const f32 NO_STEP[3] = {0, 0, 0};

// A united party shares the map name in slot 0, while a split one keeps a name for each member.
u8 MapSlot() {
    return partyBlock.partyUnited ? 0 : partyBlock.currentMember & 3;
}

bool AnyActingMemberPoisoned() {
    bool poisoned = false;
    ForEachActingMember([&](const PartyMember& m) { poisoned = poisoned || (m.ailments & POISON); });
    return poisoned;
}

// Object 0 back where the running script left the player, after it ended.
void RestorePlayer() {
    // Comes first because it puts object 0 back in use with the current member's sheet. The height
    // is then worked out from x, z and the remembered floor, not taken from the stored position.
    SelectMember(partyBlock.currentMember);
    fieldObjectLayer.SetPositionOnFloor(gameGlobals.playerPosition.x, gameGlobals.playerPosition.z,
                                        fieldState.playerFloor, 0);
    fieldObjectLayer.SetFacing(fieldState.playerFacingX, fieldState.playerFacingZ, 0);
}

u8 MusicNumber(const char* text) {
    // The map's music is a decimal track number; none without one.
    if (!text || !*text) return 255;
    u32 value = 0;
    // Stopping at 255 keeps a long number from overflowing: "300" ends the loop at 300 and gives
    // 255, none. "12a" gives 12, and a text that starts with no digit gives 0.
    for (const char* p = text; *p >= '0' && *p <= '9' && value < 255; ++p)
        value = value * 10 + static_cast<u32>(*p - '0');
    return value < 255 ? static_cast<u8>(value) : 255;
}

} // namespace

// One frame of free walking. MoveObject reports in applied what was really walked, and animation,
// poison and encounters go by that instead of the step asked for, so pushing against a wall does
// not count as walking.
void FieldFrame() {
    platform::Vec3& player = gameGlobals.playerPosition;
    f32 step[3] = {0, 0, 0};
    controller.GetFieldMove(step, player.x, player.z, gameGlobals.padDirection, gameGlobals.padButtons);
    f32 applied[3] = {0, 0, 0};
    fieldObjectLayer.MoveObject(applied, step, 1, 0);
    fieldObjectLayer.GetPosition(&player.x, &player.y, &player.z, 0);

    // Sets the camera direction before animations are chosen, because a sheet's animations are
    // numbered by the direction seen from the camera.
    FollowPlayerWithCamera();
    fieldObjectLayer.ChooseMoveAnimation(applied, 0);
    WanderMapNpcs();

    graphicsDevice.BeginScene();
    DrawFieldFrame();
    if (fieldMap.cameraType == 3) {
        graphicsDevice.SetDrawMode(DRAW_MODE_2D);
        DrawQuadCell(FIELD_QUAD_BADGE, 320.0f, 16.0f, 64.0f, 32.0f, {0.0f, 0.0f, 0.5f, 0.25f});
    }
    graphicsDevice.EndScene();

    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    // 255 stands for no script. The search comes after drawing, so the frame in which a script
    // starts still shows the field.
    gameGlobals.currentEvent = eventInterpreter.FindTriggeredScript(0, pressed);

    // Index 1 holds the new height, not a distance, so only the two ground axes tell whether the
    // player moved.
    if (applied[0] != 0.0f || applied[2] != 0.0f) {
        // The walked length's low byte, as the step counter has always taken it.
        u8 n = static_cast<u8>(TruncateToInt(std::sqrt(applied[0] * applied[0] + applied[2] * applied[2])));
        // A walk of 3 by 4 adds 5, and one of half a unit still adds 1, so slow walking cannot
        // escape the count.
        partyBlock.poisonSteps = static_cast<u8>(partyBlock.poisonSteps + (n ? n : 1));
    }

    if (gameGlobals.currentEvent != 255) {
        std::memset(applied, 0, sizeof applied);
        controller.ClearPressed();
        // Facing and floor are noted before the script can move or hide the player; RestorePlayer
        // reads both back when it ends.
        fieldObjectLayer.GetFacing(&fieldState.playerFacingX, &fieldState.playerFacingZ, 0);
        fieldState.playerFloor = fieldObjectLayer.FindNearestFloor(0);
        fieldObjectLayer.ChooseMoveAnimation(NO_STEP, 0);
        eventInterpreter.ResetCommandState();
        // True means the script has ended. Running it at once lets a short script finish without
        // passing through FieldEventFrame.
        if (eventInterpreter.RunScript(gameGlobals.currentEvent)) {
            // StandPlayerAndWander normally clears this flag, but is not reached when a script
            // ends in its first frame. Left set, it would make the next script's first event frame
            // skip the standing pose.
            fieldState.walkFlags &= static_cast<u8>(~WALK_MOVED_PLAYER);
            RestorePlayer();
            ResetEventCommandSlots();
            EndEventStep();
        } else if (gameLoop.currentScene == FieldFrame) {
            // A command that chose a scene of its own in this first frame
            // (a shop, the ending) keeps it.
            gameLoop.currentScene = FieldEventFrame;
        }
        return;
    }

    // An encounter wins over a menu button pressed in the same frame.
    if (fieldObjectLayer.StepEncounterCounter(applied, &partyBlock.encounterSteps, 0)) {
        if (!fieldScenes.encounter) return;
        gameGlobals.sceneCounter = 0;
        gameGlobals.sceneState = 3;
        gameGlobals.sceneFlag = 1;
        partyBlock.poisonSteps = 0;
        gameLoop.currentScene = fieldScenes.encounter;
        return;
    } else if ((pressed & PAD_MENU) && fieldScenes.camp) {
        menu_sound::Play(menu_sound::CONFIRM);
        gameGlobals.sceneCounter = 0;
        gameLoop.currentScene = fieldScenes.camp;
        return;
    }

    // At 4 units a frame the count runs 4, 8, 12, 16, 20, so the fifth frame costs a hit point and
    // the excess is dropped. Frames that return earlier leave the count for later, except an
    // encounter, which clears it.
    if (partyBlock.poisonSteps > POISON_STEP_LIMIT) {
        // Walking poison never takes the last hit point.
        ForEachActingMember([](PartyMember& m) {
            if ((m.ailments & POISON) && m.hp > 1) --m.hp;
        });
        partyBlock.poisonSteps = 0;
    }
}

// A set WALK_MOVED_PLAYER spares the player's animation for one frame only. It is cleared here, so
// it has to be set again for each frame in which the player is walked.
void StandPlayerAndWander() {
    if (fieldState.walkFlags & WALK_MOVED_PLAYER)
        fieldState.walkFlags &= static_cast<u8>(~WALK_MOVED_PLAYER);
    else
        fieldObjectLayer.ChooseMoveAnimation(NO_STEP, 0);
    WanderMapNpcs();
}

void FieldEventFrame() {
    StandPlayerAndWander();

    graphicsDevice.BeginScene();
    DrawFieldFrame();
    // Set in any case, since DrawFieldFrame switches to 2D itself only when there is a fade to
    // draw. The script runs inside the open scene, so what it draws lies over the field.
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    if (eventInterpreter.RunScript(gameGlobals.currentEvent)) {
        RestorePlayer();
        ResetEventCommandSlots();
        EndEventStep();
    }
    graphicsDevice.EndScene();
}

// Neither draws the map nor moves the townspeople while the start script runs. The map's music,
// held back by StartMapMode, begins when the script ends.
void MapEntryEventFrame() {
    graphicsDevice.BeginScene();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    if (eventInterpreter.RunScript(gameGlobals.currentEvent)) {
        // The player comes back as after any script: a start script that
        // moved the party on (a transfer) must not leave it hidden at the
        // new map's corner.
        RestorePlayer();
        ResetEventCommandSlots();
        PlayMusic(gameGlobals.mapMusic);
        gameLoop.currentScene = FieldFrame;
    }
    graphicsDevice.EndScene();
}

namespace {

// The player is told on the terminal which map could not be entered and why;
// the game goes on where it was.
void ReportUnreadableMap(const char* name, const char* why) {
    std::fprintf(stderr, "Vostrelane: the map \"%s\" (map/%s.rmd) cannot be entered: %s\n", name, name, why);
}

} // namespace

// False means the party is still on its old map with nothing changed. Once LeaveMap has run there
// is no way back, so the checks that can refuse a map all come before it.
bool EnterMap(const char* mapName) {
    if (!mapName || !IsSafeDataName(mapName)) {
        std::fprintf(stderr,
                     "Vostrelane: the map \"%s\" cannot be entered: its name points outside the map folder\n",
                     mapName ? mapName : "");
        return false;
    }
    // Read before anything is let go: a map that cannot be read leaves the
    // party on the map it is on, instead of on no map at all.
    MapRecord entered;
    if (!gameDataLoader.LoadMapFile(mapName, &entered)) {
        ReportUnreadableMap(mapName, DescribeLoadFailure(LastLoadFailure()));
        return false;
    }
    // The name may be the party's own stored one, freed below: copy first.
    OwnedText name = OwnedText::CopyOf(mapName);
    // Must come before the new record is moved in, because it empties fieldMap.
    LeaveMap();
    partyBlock.mapName[MapSlot()] = std::move(name);

    // The record's lists move over to the field's map as they are.
    fieldMap = std::move(entered);
    // A map is entered in daylight and untinted; its start script sets the
    // light its story gives it.
    fieldLighting = FieldLighting{};
    // A top byte of 0 means no fade, so DrawFieldFrame skips the fade quad.
    gameGlobals.fadeColour = 0;
    // Needs the new map and lighting in place: it sizes its slots by the map's counts and ends by
    // sending fieldLighting to the device.
    SetUpFieldGraphics();

    graphicsDevice.AllocTargetQuads(4);
    graphicsDevice.CreateTargetQuad(1024, 512, 0);
    graphicsDevice.CreateTargetQuad(512, 256, 1);
    graphicsDevice.CreateTargetQuad(1, 1, FIELD_TARGET_CHOICE_BAR);
    // One pixel is enough for a single colour stretched over the 640 by 480 screen.
    graphicsDevice.CreateTargetQuad(1, 1, FIELD_TARGET_FADE);
    graphicsDevice.PlaceTargetQuad(320.0f, 240.0f, 640.0f, 480.0f, 0.0f, FIELD_TARGET_FADE);

    // Works only because LeaveMap freed the old table; AllocObjects ignores a call while one
    // exists. The slots below FIELD_MAP_OBJECTS are kept apart from the map's people, who are
    // placed next.
    fieldObjectLayer.AllocObjects(static_cast<u16>(fieldMap.npcs.Count() + FIELD_MAP_OBJECTS));
    eventInterpreter.PlaceMapNpcs();
    fieldObjectLayer.ClearEncounterOverride();
    eventInterpreter.ResetTriggerCell();
    partyBlock.encounterSteps = 0;
    partyBlock.poisonSteps = 0;
    return true;
}

void LeaveMap() {
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseTargetQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
    fieldMap = {};
    fieldObjectLayer.FreeAllSheets();
    fieldObjectLayer.FreeAllObjects();
}

// Builds the graphics from fieldMap alone, so it serves both a new map and a rebuild of the
// present one. The earlier slots must have been released. The billboard and map sheet bases and
// the shadow slots are not set here and have to be in place already.
void SetUpFieldGraphics() {
    const u16 t = fieldMap.textures.Count(), s = fieldMap.sheets.Count();
    graphicsDevice.AllocFontSlots(1);
    screen.SetFontSlot(0);
    screen.CreateMessageFont();
    screen.SetWindowSkinQuad(FIELD_QUAD_WINDOW_SKIN);

    graphicsDevice.AllocQuads(static_cast<u16>(t + s + 14));
    screen.LoadMapTextures();
    graphicsDevice.AllocWorldQuads(static_cast<u16>(s + 15));
    screen.BuildGroundBox();

    LoadKgfToQuad("mt_03", FIELD_QUAD_BADGE);
    screen.LoadWindowSkin("mt_01.kgf");
    screen.LoadCursor("mt_04.kgf");

    graphicsDevice.AllocMeshSlots(fieldMap.models.Count());
    screen.LoadMapModels();

    // The sheets' textures follow the map's own: with 10 map textures, sheet 0 uses quad
    // FIELD_QUAD_MAP_TEXTURES + 10. It has to be set before the first LoadSheet below.
    fieldObjectLayer.SetTextureQuadBase(static_cast<u16>(t + FIELD_QUAD_MAP_TEXTURES));
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    char path[PATH_BUFFER_SIZE];
    if (FormatPath(path, sizeof path, "%s\\grp\\mt_00.kgf", directory))
        fieldObjectLayer.LoadShadowImage(path);
    fieldObjectLayer.AllocSheets(static_cast<u16>(s + FIELD_MAP_SHEETS));
    static const char* const PARTY_SHEETS[PARTY_SIZE] = {"pc_0.krc", "pc_1.krc", "pc_2.krc", "pc_3.krc"};
    // The sheet index equals the member number, which SelectMember relies on when it passes a
    // member as the sheet.
    for (u16 i = 0; i < PARTY_SIZE; ++i)
        fieldObjectLayer.LoadSheet(PARTY_SHEETS[i], i);
    fieldObjectLayer.LoadMapSheets();

    SetFieldLighting(fieldLighting);
}

// The copy lets SetUpFieldGraphics send the same light again after a rebuild, so a light set by a
// script is not lost.
void SetFieldLighting(const FieldLighting& lighting) {
    fieldLighting = lighting;
    graphicsDevice.SetLightDiffuse(lighting.diffuse[0], lighting.diffuse[1], lighting.diffuse[2]);
    graphicsDevice.SetLightDirection(lighting.direction[0], lighting.direction[1], lighting.direction[2]);
    graphicsDevice.SetAmbient(lighting.ambient);
}

// Keeps the map, the target quads and the objects, unlike LeaveMap. The objects still hold their
// sheet numbers, so they show again once the sheets are back in the same slots.
void ReleaseFieldLayers() {
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
    fieldObjectLayer.FreeAllSheets();
}

void RebuildFieldLayers() {
    ReleaseFieldLayers();
    SetUpFieldGraphics();
}

void StartMapMode() {
    // Stored even when a start script comes first, since MapEntryEventFrame plays it from here
    // afterwards.
    gameGlobals.mapMusic = MusicNumber(fieldMap.musicNumber.Get());
    gameGlobals.currentEvent = eventInterpreter.GetStartScript();
    if (gameGlobals.currentEvent == 255) {
        PlayMusic(gameGlobals.mapMusic);
        gameLoop.currentScene = FieldFrame;
    } else {
        // The music waits for the start script to end.
        eventInterpreter.ResetCommandState();
        gameLoop.currentScene = MapEntryEventFrame;
    }
}

void EndEventStep() {
    eventInterpreter.RefreshNpcPages();
    // With EVENT_RESULT_KEEP_SCENE in the result, the scene already chosen stands; otherwise free
    // walking resumes.
    if (!(eventInterpreter.TakeLastResult() & EVENT_RESULT_KEEP_SCENE)) gameLoop.currentScene = FieldFrame;
}

// Draws from back to front: lit map, ground box, sprites, shadows, then the fade over them all.
// The caller must have opened the scene and has to close it.
void DrawFieldFrame() {
    graphicsDevice.SetDrawMode(DRAW_MODE_3D_LIT);
    screen.DrawMap();
    graphicsDevice.SetDrawMode(DRAW_MODE_3D);
    screen.DrawGroundBox();

    fieldObjectLayer.BeginSpriteDraw();
    // The tint goes on the current member's billboard, though any acting member's poison brings it
    // on. The colour stays with the quad, so it has to be set back to white once nobody is
    // poisoned.
    u16 tinted = static_cast<u16>(FIELD_WORLD_QUAD_SHEETS + (partyBlock.currentMember & 3));
    if (AnyActingMemberPoisoned())
        graphicsDevice.SetWorldQuadColor(255, 0, 255, 0, tinted);
    else
        graphicsDevice.SetWorldQuadColor(255, 255, 255, 255, tinted);
    for (u16 i = 0; i < PARTY_SIZE; ++i)
        fieldObjectLayer.DrawObject(i);
    for (u16 n = 0; n < fieldMap.npcs.Count(); ++n)
        fieldObjectLayer.DrawObject(static_cast<u16>(FIELD_MAP_OBJECTS + n));

    fieldObjectLayer.BeginShadowDraw();
    for (u16 i = 0; i < PARTY_SIZE; ++i)
        fieldObjectLayer.DrawShadow(i);
    for (u16 n = 0; n < fieldMap.npcs.Count(); ++n)
        fieldObjectLayer.DrawShadow(static_cast<u16>(FIELD_MAP_OBJECTS + n));

    u32 fade = gameGlobals.fadeColour;
    // The top byte is the strength and 0 draws nothing. 0x80000000 is passed on as 128, 0, 0, 0.
    if (fade >> 24) {
        graphicsDevice.SetDrawMode(DRAW_MODE_2D);
        graphicsDevice.SetTargetQuadColor(static_cast<u8>(fade >> 24), static_cast<u8>(fade >> 16),
                                          static_cast<u8>(fade >> 8), static_cast<u8>(fade),
                                          FIELD_TARGET_FADE);
        graphicsDevice.UploadTargetQuad(FIELD_TARGET_FADE);
        graphicsDevice.DrawTargetQuad(FIELD_TARGET_FADE);
    }
}

void WanderMapNpcs() {
    u32 seed = gameGlobals.frameTick;
    u8 talking = eventInterpreter.GetCurrentNpc();
    for (u32 n = 0; n < fieldMap.npcs.Count(); ++n) {
        const MapNpc& npc = fieldMap.npcs[n];
        u16 object = static_cast<u16>(FIELD_MAP_OBJECTS + n);
        // The offsets add up to 0, 32, 96 and 192 for the first four people. After the shift by 4
        // below, their seeds lie 0, 2, 6 and 12 above the first one's, and each changes once in 16
        // ticks.
        seed += 32 * n;
        f32 applied[3] = {0, 0, 0};
        // The person being talked to takes no step but still gets an animation for standing still
        // below.
        if (n != talking) {
            f32 x0 = 0, z0 = 0, width = 2048, depth = 2048;
            bool fast = false;
            // Word 0 says which of the next words are given: each set bit,
            // from bit 0 upward, takes the next word.
            u32 mask = npc.params.Count() ? npc.params[0] : 0;
            // Holds the last bit matched. With the words 10, 100, 300 the mask has bits 1 and 3,
            // so 100 becomes x0 and 300 the width. Bit 0 uses up a word too, although its value is
            // not read.
            i32 bit = -1;
            for (u32 k = 1; k < npc.params.Count(); ++k) {
                i32 b = bit + 1;
                while (b < 8 && !(mask & (1u << b)))
                    ++b;
                // Words left over once the mask has no more bits are ignored.
                if (b >= 8) continue;
                bit = b;
                f32 value = static_cast<f32>(npc.params[k]);
                switch (b) {
                case 0:
                    fast = true;
                    break;
                case 1:
                    x0 = value;
                    break;
                case 2:
                    z0 = value;
                    break;
                case 3:
                    width = value;
                    break;
                case 4:
                    depth = value;
                    break;
                default:
                    break;
                }
            }
            f32 dx = 0, dz = 0;
            if (npc.moveMode == NPC_WANDER) {
                npcRandomState.words[1] = seed >> 4;
                u32 r = NextRandom(&npcRandomState) & 15;
                // Draws of 8 to 15 leave the step at zero, so a wanderer stands still for about
                // half of them.
                if (r < 8) {
                    dx = WANDER_DIRECTIONS[r][0];
                    dz = WANDER_DIRECTIONS[r][1];
                }
            }
            f32 speed = fast ? WANDER_PACE_FAST : WANDER_PACE;
            f32 step[3] = {dx * speed, 0, dz * speed};
            f32 x = 0, y = 0, z = 0;
            fieldObjectLayer.GetPosition(&x, &y, &z, object);
            // Held inside the area: one standing outside it is brought back.
            if (x + step[0] < x0) step[0] = x0 - x;
            // At x 398 with the edge at 400, a step of 4 is cut to 2. The way back in is not held
            // to the pace: someone 50 units outside is asked to go all 50 in one frame.
            if (x + step[0] > x0 + width) step[0] = x0 + width - x;
            if (z + step[2] < z0) step[2] = z0 - z;
            if (z + step[2] > z0 + depth) step[2] = z0 + depth - z;
            // A standing person is not moved at all, not even back into the area. Modes other than
            // wandering get only that correction.
            if (npc.moveMode != NPC_STAND) fieldObjectLayer.MoveObject(applied, step, 1, object);
        }
        if (!gameGlobals.objectsWalkedByScript) fieldObjectLayer.ChooseMoveAnimation(applied, object);
    }
    // Good for one frame, so a script that walks objects has to set it each time to keep their
    // animations from being chosen here.
    gameGlobals.objectsWalkedByScript = 0;
}

// Has to run after playerPosition is updated. The camera aims 16 units above the player's height,
// and the offset it returns becomes the direction sprites are seen from.
void FollowPlayerWithCamera() {
    PadVector d;
    controller.GetViewDirection(&d);
    const platform::Vec3& p = gameGlobals.playerPosition;
    ViewOffset offset =
        screen.UpdateFieldCamera(p.x, p.y + 16.0f, p.z, static_cast<i8>(d.x), static_cast<i8>(d.z));
    fieldObjectLayer.SetCameraDirection(offset.x, offset.y, offset.z);
}

// Member 255 hides the player: object 0 is taken away and not placed again, while currentMember
// keeps its value.
void SelectMember(u8 member) {
    if (partyBlock.partyUnited)
        screen.SetVariableTable(&partyBlock.money[0]);
    else if (member < PARTY_SIZE)
        screen.SetVariableTable(&partyBlock.money[member]);
    if (member < PARTY_SIZE) partyBlock.currentMember = member;
    // Needed even when the player stays visible, because PlaceObject will not give a new sheet to
    // an object in use.
    fieldObjectLayer.RemoveObject(0);
    if (member != 255) fieldObjectLayer.PlaceObject(member, 0);
}

// A split party may move on any map with a cell shift. A united one also needs the story flag and
// one of the listed maps, matched by whole name, so "fm_10" would not pass as "fm_1".
bool CanMoveHere() {
    if (fieldMap.cellShift == 0) return false;
    if (!partyBlock.partyUnited) return true;
    if (!eventInterpreter.TestFlag(STORY_FLAG_PARTY_MET)) return false;
    const char* name = partyBlock.mapName[0].Get();
    if (!name) return false;
    for (const char* travel : {"fm_00", "fm_01", "fm_02", "fm_03", "fm_1"})
        if (std::strcmp(name, travel) == 0) return true;
    return false;
}

void ResetParty() {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        FreeInventoryList(i);
        ResetActor(&partyBlock.members[i]);
    }
    // Comes last, after each member's inventory and record have been dealt with while the block
    // still holds them.
    ClearPartyBlock();
}
