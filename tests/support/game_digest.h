// A digest of the game's state for replays: one text line per record the
// game keeps (the scene routine, the title, the field position and map, the
// event flags and variables, the party, their purses and inventories, the
// play time and tick, a running battle's combatants, both random
// generators, and the cursors of the screen or battle menu that is open),
// stable across runs and builds, so two digests compare as
// text and a difference names the record that differs.
//
// A new record is one line in the table of game_digest.cpp; a new scene
// routine is one line in its table of scene names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/hash.h"
#include "types.h"

namespace test_support {

// Every record, one "name: values" line each, ending with a newline.
std::string GameDigest();

// While a battle runs, the battle's records: its line (BattleDigest, with
// the hash of every combatant) and, for each combatant slot, the values that
// hash is made of and the AP, so a digest that differs says whose HP or
// place moved; "" when no battle runs. GameDigest() holds them, ahead of
// the random state.
std::string BattleRecords();

// The HP and AP of every combatant as a battle's last moment left them, and
// the record of its open pause (command menu or member chooser) then.
struct BattleGauges {
    bool running = false;
    std::vector<std::pair<u64, u64>> hpAp; // (hp, maxHp) and (ap, maxAp), by slot
    std::string pause;                     // "" while no pause is open
};

// While a battle runs: the records (as BattleRecords writes them) of the
// combatants whose HP or AP moved since the gauges were last taken, every
// combatant on the battle's first tick, then the record of the command
// menu or the member chooser when it opened or moved since (as GameDigest
// writes it: "battlemenu: ..." or "memberselect: ..."); "" when nothing
// moved or no battle runs. The gauges are taken anew.
std::string BattleMoves(BattleGauges* gauges);

// The scene routine's name ("none" for null, "unknown" for one the table
// does not list yet).
const char* CurrentSceneName();

// The first line where two digests differ, then the other records that
// differ in the same digest (the lines up to the next "@ " line, matched by
// record name), or, where the two have digests of different ticks there,
// the records each of those holds; for failure messages, "" when equal.
std::string FirstDifference(const std::string& expected, const std::string& actual);

// The values of one record of a digest, "" when it has none of that name.
std::string DigestLine(const std::string& digest, const std::string& record);

} // namespace test_support
