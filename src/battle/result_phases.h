// What the three scenes that end a battle do apart from drawing and leaving:
// the settling of the combatants, the messages with their rare joke lines,
// and the victory's rewards (money, experience with level-ups and newly
// learned abilities, item drops). Every message goes to
// battleState.resultText and is never longer than the buffer: what does not
// fit goes on in a further message.
#pragma once

#include <vector>

#include "types.h"

// The joke-line tables: one value of rand () % 500 below 10 picks a line.
constexpr u8 JOKE_ESCAPE = 0;
constexpr u8 JOKE_VICTORY = 1;
constexpr u8 JOKE_DEFEAT = 2;
constexpr u8 JOKE_REWARD = 3;
constexpr i32 JOKE_ODDS = 500;
constexpr u8 JOKE_LINES = 10;

// The battle fades out over 17 frames, 15 levels at a time.
constexpr u8 RESULT_FADE_STEP = 15;

// Victory phases.
constexpr u8 VICTORY_SETTLE = 0;
constexpr u8 VICTORY_HEADLINE = 1;
constexpr u8 VICTORY_REWARDS = 2;
constexpr u8 VICTORY_LEVEL_UPS = 3;
constexpr u8 VICTORY_DROPS = 4;
constexpr u8 VICTORY_DONE = 5;
constexpr u8 VICTORY_FADE = 6;

// Defeat and escape phases.
constexpr u8 DEFEAT_SETTLE = 0;
constexpr u8 DEFEAT_MESSAGE = 1;
constexpr u8 DEFEAT_FADE = 3;
constexpr u8 ESCAPE_MESSAGE = 1;
constexpr u8 ESCAPE_FADE = 2;

// The battle's music once it is won.
constexpr u8 VICTORY_MUSIC = 21;
// The pose of a member who has won.
constexpr u8 MOTION_VICTORY = 7;

// CP932 text of a table's line for a value of the draw; empty from 10 on.
const char* JokeLine(u8 table, i32 value);
// One draw.
const char* DrawJokeLine(u8 table);

// Appends a formatted text to a NUL-terminated buffer only when all of it
// fits; false leaves the buffer as it was.
bool AppendText(char* buffer, u32 size, const char* format, ...);

// One (category, id) the victory hands out, its count summed over the
// monster kinds and capped at 15.
struct DropPair {
    u8 category;
    u8 id;
    u8 count;
};
// The obtained drops of every kind's table, merged in table order. Entries
// that name no real item (a category above 3, id 255) are left out.
std::vector<DropPair> GatherDrops();

// The escape's first frame: the final poses, the actions stopped, the
// message composed and shown.
void BeginEscape();

// The victory's phases, run while no message is on screen; they leave
// resultText and resultShown set when they have something to show.
void RunVictoryPhases();
// The poses of the acting members in every victory frame, after their
// knock-back physics.
void PoseVictoryMembers();

// The defeat's phases before the fade, run while no message is on screen:
// the enemies settle (the fallen fade out and go without rewards), then the
// message.
void RunDefeatPhases();
// The poses of the present enemies in every defeat frame, after the
// physics of everybody.
void PoseDefeatEnemies();

// One step of the fade; true once it has reached the end.
bool StepResultFade();
