// The ending: started by the event script's ending command, it fades the
// field out, plays the staff roll to the ending music (pages of credits
// over the band of the title's picture while the characters walk across the
// screen; confirm or cancel skips to its last fade), asks whether to save
// the finished game, offers the save list and returns to the title. A game
// saved here resumes on the map "dm_27_1" at (144, 112).
#pragma once

#include "field/sprite_sheet.h"
#include "types.h"

struct SpriteSheet;

// endingState.Phase()
constexpr u8 ENDING_FIELD_FADE = 0;
constexpr u8 ENDING_ROLL_SETUP = 1;
constexpr u8 ENDING_ROLL = 2;
constexpr u8 ENDING_PROMPT_SETUP = 3;
constexpr u8 ENDING_SAVE_PROMPT = 4;
constexpr u8 ENDING_TITLE_PROMPT = 5;
constexpr u8 ENDING_SAVE_SETUP = 6;
constexpr u8 ENDING_SAVE_LIST = 7;

// The prompts' answers under the cursor.
constexpr u8 ENDING_LEFT = 0;
constexpr u8 ENDING_RIGHT = 1;

// The staff roll's pages: the fade-in, the hint on skipping, three credit
// pages, the maker's notice, the fade to black, the end.
constexpr u8 ROLL_FADE_IN = 0;
constexpr u8 ROLL_HINT = 1;
constexpr u8 ROLL_NOTICE = 5;
constexpr u8 ROLL_FADE_OUT = 6;
constexpr u8 ROLL_END = 7;

// The map and place a game saved here resumes at.
extern const char* const ENDING_MAP_NAME;
constexpr f32 ENDING_MAP_X = 144.0f;
constexpr f32 ENDING_MAP_Z = 112.0f;

// The fields packed as the game keeps them: phase bits 0-3, cursor bit 4,
// saved bit 5.
struct EndingState {
    u32 bits;
    u8 fadePhase; // the current fade's pulse phase, 0 for none
    u8 rollPage;
    u8 rollCounter; // frames into the page

    u8 Phase() const { return bits & 0xFu; }
    u8 Cursor() const { return (bits >> 4) & 1u; }
    bool Saved() const { return (bits >> 5) & 1u; }
    void SetPhase(u8 v) { bits = (bits & ~0xFu) | (v & 0xFu); }
    void SetCursor(u8 v) { bits = (bits & ~(1u << 4)) | ((v & 1u) << 4); }
    void SetSaved(bool on) { bits = (bits & ~(1u << 5)) | (on ? 1u << 5 : 0u); }
};

extern EndingState endingState;

// The ending command's entry: the state cleared and EndingFrame stored.
void StartEnding();
// Installs StartEnding as the field's ending, at start-up.
void InstallEndingScene();

void EndingFrame();
// One frame of the staff roll; true in the frame it has finished.
bool StaffRoll();
void DrawEndingPrompt(const char* question, const char* left, const char* right);

// Where the walker of a staff-roll page stands and what it shows at frame
// t of the page (1..5).
struct RollWalker {
    f32 x;
    u8 animation;
    u8 step;
};
RollWalker RollWalkerAt(u8 page, u8 t);
// The frame a sheet shows for an animation step, or false when the sheet
// lacks the animation, the step, the frame or its image: a walker is then
// left out.
bool FindWalkerFrame(const SpriteSheet& sheet, u8 animation, u8 step, SpriteFrame* frame);
// The alpha of the credits' texts at frame t of a page.
u8 RollTextAlpha(u8 t);
