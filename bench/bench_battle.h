// The battles the benchmarks fight: the test support's battle files in the
// fixture's game folder, and its twelve-combatant battle entered from the
// encounter field.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "battle/battle_setup.h"
#include "platform/crt.h"
#include "support/battle_files.h"
#include "support/game_fixture.h"

namespace bench {

// Writes the battle files (by default the test support's) and starts the
// game on them; false, with the benchmark skipped, when they cannot be
// written.
using BattleFilesWriter = bool (*)(const std::string& root);
inline bool StartOnBattleFiles(benchmark::State& state, test_support::GameFixture& fx,
                               BattleFilesWriter write = test_support::WriteBattleFiles) {
    fx.WriteTitleImages();
    if (!write(fx.dir.path()) || !test_support::WriteEncounterField(fx.dir.path())) {
        state.SkipWithError("the battle files could not be written");
        return false;
    }
    fx.Start();
    return true;
}

// The four members against eight enemies, 50 ticks after the start.
inline bool StartFullBattle(benchmark::State& state, test_support::GameFixture& fx,
                            BattleFilesWriter write = test_support::WriteBattleFiles) {
    if (!StartOnBattleFiles(state, fx, write)) return false;
    test_support::EnterEncounterField(true);
    platform::SeedRandom(7);
    if (!StartBattle("t_008", "bg_t", 3, 3, BATTLE_MUSIC)) {
        state.SkipWithError("the battle did not start");
        return false;
    }
    fx.Tick(50);
    return true;
}

} // namespace bench
