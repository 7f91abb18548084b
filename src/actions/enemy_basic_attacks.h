// The rows of the enemies' own blows (attack kinds 5 to 14), for the table
// tests; the routines are EnemyMeleeAttackOfKind's.
#pragma once

#include "actions/action_frame.h"
#include "types.h"

struct EnemyBlowRow {
    u8 id; // the attack kind
    AheadShape approach;
    u8 firstHitKey; // every key frame from this one on strikes
    AheadShape (*strike)(u8 key);
    u16 sound;
    u8 flags = 0;
};

const EnemyBlowRow* EnemyBlowRowOfKind(u8 kind);
