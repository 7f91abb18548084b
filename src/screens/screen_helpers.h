// Small drawing and timing routines shared by the game screens and the
// battle's status display. They draw into quad slots the calling scene has
// loaded and own nothing.
#pragma once

#include <array>

#include "battle/status_icons.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "graphics/menu_drawing.h"
#include "types.h"

// The equipment screen's list holds at most this many items.
constexpr u8 CAMP_EQUIPPABLE_LIMIT = 64;

// The camp's state record, zeroed each time the camp opens. The blink
// counter is stepped by every screen showing member icons, the shop's
// included.
struct CampState {
    u8 blinkCounter;
    u8 mainCursor; // the main menu's entry 0..5
    // The battle submenu's (0..1) and the system submenu's (0..2) cursor;
    // while the member choice runs, the camp state it leads to.
    u8 subCursor;
    u8 member; // shown by the equipment, status and tactics screens
    // The current camp screen's working values, all 0 whenever the camp
    // state changes.
    u16 screenWords[8];
    // The item records of the shown member's weapon, shield and two
    // accessories (camp_records.h).
    std::array<ItemFileRecord, 4> equippedRecords;
    // The equipment list's item under the cursor, and the member as it
    // would be with it; the preview's name and ability lists are its own.
    ItemFileRecord candidateRecord;
    PartyMember preview;
    // Inventory positions of the items in the equipment list.
    u8 equippable[CAMP_EQUIPPABLE_LIMIT];
};
extern CampState campState;

// Adds 16 to the phase (wrapping at 256): 255 when it is back at 0, else the
// smaller of 2 x phase and 255.
u8 StepPulse(u8* phase);
// A 21-frame cycle 0..20.
void StepBlinkCounter();
// The sheet row (v) of a member's walk at a blink counter 0..20: rows 0,
// 1, 0, 2 of the sheet.
f32 WalkRowOfBlink(u8 blinkCounter);

void DrawMemberIcon(f32 x, f32 y, f32 width, f32 height, u8 tinted, u8 column, u8 quad);
void DrawAttributeIcons(f32 x, f32 y, f32 size, u8 pitch, const i8 values[9], u8 withMarkers, u16 quad);
void DrawProgressMarkIcons(f32 x, f32 y, u8 marks, u16 quad);
// The running game's marks from the camp's mark quad.
void DrawCurrentProgressMarks(f32 x, f32 y);
// The story-progress marks (bits 0..6) of the current game, from its event
// flags and variables; a save keeps them in its header.
u8 ComputeProgressMarks();

// A gauge's value and maximum as text (format takes the two as unsigned),
// left-aligned in rect in the font, coloured by how full the gauge is; the
// font keeps the colour.
void DrawGaugeText(const char* format, u32 value, u32 max, Rect rect, u16 font);

// Any output may be null.
void SplitPlayTime(u32 frames, u16* hours, u16* minutes, u16* seconds);
