// The rows of the enemies' own blows (attack kinds 5 to 14), for the table
// tests; the routines are EnemyMeleeAttackOfKind's.
#pragma once

#include "types.h"

// n ahead, m long, height a..b: as the boxes of the action frame.
struct EnemyBlowShape {
    f32 ahead, length, yLow, yHigh;
};

struct EnemyBlowRow {
    EnemyBlowShape approach;
    u8 firstHitKey; // every key frame from this one on strikes
    EnemyBlowShape (*strike)(u8 key);
    u16 sound;
    u8 flags;
};

const EnemyBlowRow* EnemyBlowRowOfKind(u8 kind);
