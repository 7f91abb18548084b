// The menu kit: what every game screen builds its menus from. It holds no
// state. A screen keeps its cursors, windows and fade phases in its own
// record (campState.screenWords, saveLoadState, gameGlobals.sceneCounter ...)
// and hands the kit references to them, so the records, the replays and the
// save files stay exactly as they are.
//
// A screen's input step reads like its table of keys:
//
//   switch (ReadMenuKey(direction, pressed, LISTEN_COLUMN)) {
//   case MenuKey::CONFIRM: menu_sound::Play(menu_sound::CONFIRM); ...; break;
//   case MenuKey::CANCEL:  menu_sound::Play(menu_sound::CANCEL); ...; break;
//   case MenuKey::UP:
//   case MenuKey::DOWN:
//       menu_sound::Play(menu_sound::CURSOR);
//       StepWrapped(record.cursor, MenuStep(key), entryCount);
//       KeepInWindow(record.cursor, record.firstShown, ROWS_SHOWN);
//       break;
//   default: break;
//   }
//
// and its closing fade:
//
//   if (phase != 0) { if (StepClosingFade(phase, alpha)) { ...switch...; } }
//
// The pieces live in the layer that may use them: the keys and cursor steps
// in input (menu_navigation.h), the sounds in audio (menu_sound.h), the bar,
// texts and quad cells in graphics (menu_drawing.h), so the battle's command
// menu and the field's choice command share them with the screens. The
// scenes' slot numbers are in screens/scene_slots.h.
#pragma once

#include "audio/menu_sound.h"
#include "graphics/menu_drawing.h"
#include "input/menu_navigation.h"
#include "screens/scene_slots.h"
#include "types.h"

// One frame of a closing fade on phase (0 when none runs; a fade starts by
// stepping it from 0): alpha is the frame's black, 32 up to 255. True in
// the frame the phase wraps back to 0, the frame in which the screen makes
// its switch.
bool StepClosingFade(u8& phase, u8& alpha);

// The end of a screen's frame: its fade when alpha is not 0, else, while a
// panel is open, the screen dimmed under the panel and the panel itself:
// its frames and bars, then its texts in text mode, the font slot white
// again after them.
constexpr u8 PANEL_DIM = 96;
void DrawFadeOrPanel(u8 alpha, bool panelOpen, void (*drawFrames)(), void (*drawTexts)(), u16 font);
