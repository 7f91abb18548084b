// The save and load screen: the list of save files, four rows of 120 pixels
// at a time, its questions and the progress of the save or load. Its entry
// points load its images into slots of their own, fill saveLoadState's six
// slot fields (UseSaveScreenSlots), call BeginSaveLoad and then run
// SaveLoadScreenFrame once per frame until it gives a result.
#pragma once

#include "base/game_globals.h"
#include "screens/scene_slots.h"
#include "types.h"

// Fills saveLoadState's slot fields with the opening scene's slots.
void UseSaveScreenSlots(const SaveScreenSlots& slots);

// The list's font, images, member sheets and bar and fade targets in the
// slots of title_load_slot, over a graphics device left empty.
void LoadSaveListGraphics();

// Stored by the title's continue entry.
void SetupLoadFromTitle();
void LoadFromTitleFrame();

// One frame of the screen, drawn between the caller's BeginScene and
// EndScene. 0 while it goes on, else SAVE_EXIT_CANCELLED, SAVE_EXIT_SAVED
// or SAVE_EXIT_LOADED in the frame its closing fade ends; a load has then
// stored ResumeLoadedGame.
u8 SaveLoadScreenFrame(const PadVector& direction, u16 pressed);
// The same as the whole frame of a scene of its own: the pad read with menu
// repeat and the screen drawn between BeginScene and EndScene.
u8 SaveLoadScreenScene();

// The failure panel's text (CP932) for the session that failed.
const char* SaveFailureText();

// The texture row of the portraits' walk at blink counter k (0..24).
f32 PortraitRow(u8 k);
