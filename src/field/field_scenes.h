// The field: the scene that walks the player over a map, the scenes that
// run event scripts on it, and entering and leaving a map.
#pragma once

#include "base/shell_globals.h"
#include "field/field_state.h"
#include "types.h"

// The scenes of the layers above that the field hands over to, installed
// at start-up. A scene left null is not switched to.
struct FieldScenes {
    // The menu button on the walk: the camp menu.
    SceneRoutine camp;
    // An encounter: the battle's transition. Without it the encounter is
    // passed over.
    SceneRoutine encounter;
    // The script's ending command: clears the ending's state and installs
    // its scene. Without it the command is passed over.
    void (*startEnding)();
};
extern FieldScenes fieldScenes;

// The scene routines.
void FieldFrame();
void FieldEventFrame();
void MapEntryEventFrame();

// Loads the map, its scripts and graphics and places its people; the caller
// then positions the player and calls StartMapMode. A name that holds a
// folder separator or "..", or a map file that is missing or damaged,
// changes nothing: the result is false and a line on the terminal names the
// file and why.
bool EnterMap(const char* mapName);
// Releases every graphics slot, the map with its scripts and the field's
// sprite sheets and objects.
void LeaveMap();
void SetUpFieldGraphics();

// Sets the story's light and hands it to the device.
void SetFieldLighting(const FieldLighting& lighting);
// Before a screen takes the graphics slots: every font, quad, world quad,
// mesh and sprite sheet goes; the map and the render targets stay, for the
// screen's bars and fades and for the field's return.
void ReleaseFieldLayers();
// After a screen that used the graphics slots: the map's graphics again.
void RebuildFieldLayers();
// The map's music and the first scene: its start script, else the field.
void StartMapMode();
// After a script ended on the field.
void EndEventStep();

void DrawFieldFrame();
void WanderMapNpcs();
// Under a script or a scene over the field: the player stands, unless a walk
// command moved it this frame, and the people wander.
void StandPlayerAndWander();
void FollowPlayerWithCamera();
// 255 selects no one and takes the player off the field.
void SelectMember(u8 member);
// Whether the camp's travel entry is offered here.
bool CanMoveHere();
// Frees and clears the whole party block.
void ResetParty();

// The field's slots in the graphics device.
constexpr u16 FIELD_QUAD_WINDOW_SKIN = 1;
constexpr u16 FIELD_QUAD_SHADOW = 2;
constexpr u16 FIELD_QUAD_BADGE = 3;
constexpr u16 FIELD_QUAD_CURSOR = 4;
constexpr u16 FIELD_QUAD_MAP_TEXTURES = 5;
constexpr u16 FIELD_WORLD_QUAD_SHADOW = 5;
constexpr u16 FIELD_WORLD_QUAD_SHEETS = 6;
constexpr u16 FIELD_TARGET_CHOICE_BAR = 2;
constexpr u16 FIELD_TARGET_FADE = 3;
// Sheets 0..3 are the four characters, 4 stays empty, the map's from 5.
constexpr u16 FIELD_MAP_SHEETS = 5;
// Objects 0..3 are the party, 4 is never shown, person n is 5 + n.
constexpr u16 FIELD_MAP_OBJECTS = 5;
