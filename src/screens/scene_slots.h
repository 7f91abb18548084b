// The graphics slots of each scene, one block per scene: which font, quad,
// render-target quad and world quad holds what while the scene runs. The
// screens a scene opens (the camp's item, equipment and status screens, the
// save and load screen) draw with the block of the scene that loaded them.
#pragma once

#include "types.h"

// What the save and load screen draws with, given by the scene that opens
// it: the progress marks', the first portrait's and the gauges' quads, the
// bar and fade render-target quads, and the font.
struct SaveScreenSlots {
    u16 markQuad, firstPortraitQuad, gaugeQuad, highlightTarget, fadeTarget, fontSlot;
};

// The title and its opening pages.
namespace title_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 4;
constexpr u16 QUAD_BACKGROUND = 0; // "bg_01"
constexpr u16 QUAD_LOGO = 1;       // "mt_08": the logo and the ring's labels
constexpr u16 QUAD_ARROWS = 2;     // "mt_11"
constexpr u16 QUAD_EMBLEM = 3;     // "mt_10"
constexpr u16 TARGET_COUNT = 1;
constexpr u16 TARGET_FADE = 0;
constexpr u16 WORLD_COUNT = 1;
constexpr u16 WORLD_LABEL = 0;
} // namespace title_slot

// The save and load screen opened from the title's continue entry.
namespace title_load_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 7;
constexpr u16 QUAD_SKIN = 0;   // "mt_01.kgf"
constexpr u16 QUAD_MARKS = 1;  // "mt_06"
constexpr u16 QUAD_GAUGES = 2; // "mt_07"
constexpr u16 QUAD_SHEETS = 3; // "pc_0".."pc_3", member m in QUAD_SHEETS + m
constexpr u8 SHEET_COUNT = 4;
constexpr u16 TARGET_COUNT = 2;
constexpr u16 TARGET_BAR = 0;
constexpr u16 TARGET_FADE = 1;
constexpr SaveScreenSlots SAVE_SCREEN = {QUAD_MARKS, QUAD_SHEETS, QUAD_GAUGES,
                                         TARGET_BAR, TARGET_FADE, FONT_TEXT};
} // namespace title_load_slot

// The ending's prompts and its save list: the slots of the title's load list.
namespace ending_prompt_slot = title_load_slot;

// The ending's staff roll.
namespace staff_roll_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 8;
constexpr u16 QUAD_EMBLEM = 0; // "mt_10", above the maker's notice
constexpr u16 QUAD_BAND = 2;   // "bg_01": the band across the lower half
constexpr u16 QUAD_SHEETS = 3; // the walkers' sheets, page p's in QUAD_SHEETS + p - 1
constexpr u8 SHEET_COUNT = 5;
constexpr u16 TARGET_COUNT = 1;
constexpr u16 TARGET_FADE = 0;
} // namespace staff_roll_slot

// The camp and every screen it opens. The two render-target quads are the
// field's, kept while the camp runs.
namespace camp_slot {
constexpr u16 FONT_COUNT = 2;
constexpr u16 FONT_SMALL = 0; // 8 x 16
constexpr u16 FONT_LARGE = 1; // 10 x 20: entries, tabs, titles
constexpr u16 QUAD_COUNT = 9;
constexpr u16 QUAD_SKIN = 0;     // "mt_01.kgf"
constexpr u16 QUAD_ARROW = 1;    // "mt_02": the arrow on the left, the leader marker on the right
constexpr u16 QUAD_ELEMENTS = 2; // "mt_05"
constexpr u16 QUAD_MARKS = 3;    // "mt_06"
constexpr u16 QUAD_GAUGES = 4;   // "mt_07"
constexpr u16 QUAD_SHEETS = 5;   // "pc_0".."pc_3", member m in QUAD_SHEETS + m
constexpr u8 SHEET_COUNT = 5;
constexpr u16 TARGET_BAR = 2;
constexpr u16 TARGET_FADE = 3;
constexpr SaveScreenSlots SAVE_SCREEN = {QUAD_MARKS, QUAD_SHEETS, QUAD_GAUGES,
                                         TARGET_BAR, TARGET_FADE, FONT_SMALL};
} // namespace camp_slot

// The shop. The two render-target quads are the field's, kept while it runs.
namespace shop_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 6;
constexpr u16 QUAD_SKIN = 0;     // "mt_01.kgf"
constexpr u16 QUAD_ELEMENTS = 1; // "mt_05": elements and resistance markers
constexpr u16 QUAD_SHEETS = 2;   // "pc_0".."pc_3", member m in QUAD_SHEETS + m
constexpr u8 SHEET_COUNT = 4;
constexpr u16 TARGET_BAR = 2;
constexpr u16 TARGET_FADE = 3;
} // namespace shop_slot

// The supply station, on the field's render-target quads as the shop.
namespace supply_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 5;
constexpr u16 QUAD_SKIN = 0;   // "mt_01.kgf"
constexpr u16 QUAD_SHEETS = 1; // "pc_0".."pc_3", member m in QUAD_SHEETS + m
constexpr u8 SHEET_COUNT = 4;
constexpr u16 TARGET_BAR = 2;
constexpr u16 TARGET_FADE = 3;
} // namespace supply_slot

// The music room, opened from the title.
namespace music_room_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 3;
constexpr u16 QUAD_HEADER = 0; // "mt_08", its second row
constexpr u16 QUAD_SKIN = 1;   // "mt_01.kgf"
constexpr u16 QUAD_ICONS = 2;  // "mt_09": the buttons
constexpr u16 TARGET_COUNT = 2;
constexpr u16 TARGET_HIGHLIGHT = 0;
constexpr u16 TARGET_FADE = 1;
} // namespace music_room_slot

// The controller screen, opened from the title.
namespace pad_config_slot {
constexpr u16 FONT_COUNT = 1;
constexpr u16 FONT_TEXT = 0;
constexpr u16 QUAD_COUNT = 2;
constexpr u16 QUAD_TITLE_BAR = 0; // "mt_08", its third row
constexpr u16 QUAD_SKIN = 1;      // "mt_01.kgf"
constexpr u16 TARGET_COUNT = 3;
constexpr u16 TARGET_BAR = 0;
constexpr u16 TARGET_FADE = 1;
constexpr u16 TARGET_MARK = 2; // a joystick button held down
} // namespace pad_config_slot
