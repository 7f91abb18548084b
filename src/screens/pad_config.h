// The controller screen, reached from the title: the player picks the game
// controller to use and gives its two axes, its hat and eight of its
// buttons to the pad, watching a live readout of every control. The
// closing question accepts the assignment, discards it or goes back to it.
#pragma once

#include "base/controller_config.h"
#include "base/game_globals.h"
#include "types.h"

constexpr u8 PAD_CONFIG_ROWS = 12;
constexpr u16 PAD_ROW_CONTROLLER = 0;
constexpr u16 PAD_ROW_AXIS_X = 1;
constexpr u16 PAD_ROW_AXIS_Z = 2;
constexpr u16 PAD_ROW_HAT = 3;
constexpr u16 PAD_ROW_FIRST_BUTTON = 4;

constexpr u8 PAD_MODE_LIST = 0;
constexpr u8 PAD_MODE_CONTROLLER = 1;
constexpr u8 PAD_MODE_AXIS = 2; // an axis, or the hat on the hat's row
constexpr u8 PAD_MODE_BUTTON = 3;
constexpr u8 PAD_MODE_QUESTION = 4;

constexpr u16 PAD_ANSWER_YES = 0;
constexpr u16 PAD_ANSWER_NO = 1;
constexpr u16 PAD_ANSWER_AGAIN = 2;

struct PadConfigState {
    u8 fade; // the closing fade's phase, 0 while the screen takes input
    u8 mode;
    u16 row;
    u16 choice;
    char deviceName[CONTROLLER_NAME_SIZE]; // the controller being set up, "" for none
    ControllerConfig config;               // the assignment being edited
};

extern PadConfigState padConfig;

void SetupPadConfig();
void PadConfigFrame();

// The pad bit a button row gives out; 0 for the other rows.
u16 PadBitOfRow(u16 row);
// What a row shows in its assignment column, CP932; "?" for an axis, a hat
// or a button that a damaged system file left without a valid one.
constexpr u32 PAD_ASSIGNMENT_SIZE = 32;
void FormatAssignment(char* out, u16 row);
