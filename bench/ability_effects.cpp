// One battle frame of four members against eight enemies, drawn, with the
// abilities of every standing family running: each combatant goes through
// its side's abilities in turn, starting the next as soon as the last one
// ends, so waves, shells, beams, blasts, missiles, stars, spheres, marks and
// bolts are on screen together. Reported as the game thread's CPU time (the
// goal is 2 ms at most) with the draw calls, vertices and texture uploads of
// a frame; an ability of the families that never started and committed
// fails the run. And a frame of a screen-wide attack's scene in the battle
// of the test files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/action_dispatch.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "bench_battle.h"
#include "bench_drawing.h"
#include "bench_timing.h"
#include "field/field_scenes.h"
#include "platform/crt.h"
#include "shell/game_loop.h"
#include "support/ability_battles.h"
#include "support/battle_files.h"
#include "support/game_fixture.h"

namespace {

using bench::ThreadSeconds;

bool WriteFiles(const std::string& root) {
    return test_support::WriteAbilityBattleFiles(root, {});
}

// The one ability entry of a combatant, its id set before each start, on
// the motion bytes the enemies' routines read.
void GiveAbilityEntry(Actor* a) {
    a->abilities = OwnedArray<AbilityEntry>::Of({{0, 0}});
    a->abilityCount = 1;
    a->abilitySlot = 0;
    const std::vector<u8>& bytes = test_support::ABILITY_MOTION_BYTES;
    a->motionTable = OwnedArray<u8>::CopyOf(bytes.data(), static_cast<u32>(bytes.size()));
    a->motionTableLength = static_cast<u8>(bytes.size());
    a->hp = a->maxHp = 1000000000;
    a->reach[0] = 5;
    a->reach[1] = 14;
}

// Each combatant's turn through its side's abilities, from its own place
// in the list so that the kinds mix.
struct Rotation {
    std::vector<u8> ids;
    size_t next = 0;
    u32 tries = 0;
};

void BattleFrameWithAbilityEffects(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test_support::GameFixture fx;
    if (!bench::StartFullBattle(state, fx, WriteFiles)) return;
    Rotation turns[COMBATANT_SLOTS];
    bool started[ABILITY_COUNT] = {}, paid[ABILITY_COUNT] = {};
    u8 last[COMBATANT_SLOTS] = {};
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        GiveAbilityEntry(CombatantOfSlot(slot));
        bool party = slot < PARTY_SIZE;
        turns[slot].ids = test_support::StandingAbilityIds(party);
        turns[slot].next = (slot * 5u) % turns[slot].ids.size();
    }
    u64 measured = 0, running = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        // Nobody runs short of AP, falls or stays paralysed (a party all
        // paralysed has lost), so the frame stays the full one.
        for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
            Actor* a = CombatantOfSlot(slot);
            a->ap = a->maxAp = 60000;
            a->hp = a->maxHp;
            a->ailments = 0;
            if (!(a->actionFlags & ACTION_STARTED)) {
                // The next ability once the last one has been paid for (a
                // melee approach may give up), or after three tries.
                Rotation& r = turns[slot];
                if (paid[r.ids[r.next]] || ++r.tries > 3) {
                    r.next = (r.next + 1) % r.ids.size();
                    r.tries = 0;
                }
                u8 id = r.ids[r.next];
                a->abilities[0].id = id;
                // Members at the enemies in turn, enemies at the members.
                a->target = slot < PARTY_SIZE
                                ? static_cast<u8>(FIRST_ENEMY_SLOT + (slot + r.next) % ENEMY_SLOTS)
                                : static_cast<u8>(slot % PARTY_SIZE);
                if (PerformAction(a, id)) started[id] = true;
                last[slot] = id;
            }
            if (a->actionFlags & ACTION_STARTED) ++running;
        }
        if (!bench::TimedSceneTick(state, fx, counts, BattleMainFrame, "the battle frame ended")) return;
        ++measured;
        // The cost is paid when the move commits.
        for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot)
            if (CombatantOfSlot(slot)->ap < 60000) paid[last[slot]] = true;
    }
    state.counters["abilities_running"] = measured ? static_cast<double>(running) / measured : 0.0;
    counts.Report(state, measured);
    std::string never;
    u32 kinds = 0;
    for (bool party : {true, false})
        for (u8 id : test_support::StandingAbilityIds(party)) {
            if (started[id] && paid[id])
                ++kinds;
            else
                never += " " + std::to_string(id);
        }
    state.counters["abilities_started"] = kinds;
    fx.Stop();
    if (!never.empty()) state.SkipWithError(("abilities that never started and paid:" + never).c_str());
}
BENCHMARK(BattleFrameWithAbilityEffects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
// A frame of the screen-wide attacks' scene in the same battle: the first
// member's calamity over all eight enemies, its pictures over each of them
// (started again after each linger; only the scene's frames are timed).
constexpr u8 SCREEN_WIDE_ABILITY = 22;

void ScreenWideAttackFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test_support::GameFixture fx;
    if (!bench::StartFullBattle(state, fx)) return;
    PartyMember& m = partyBlock.members[0];
    u64 measured = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        for (u32 t = 0; gameLoop.currentScene != ScreenAttackFrame; ++t) {
            if (t > 2000) {
                state.SkipWithError("the attack did not come round");
                return;
            }
            for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
                Actor* a = CombatantOfSlot(slot);
                a->hp = a->maxHp = 1000000000;
            }
            m.ap = m.maxAp = 60000;
            if (!(m.actionFlags & ACTION_STARTED)) PerformAction(&m, SCREEN_WIDE_ABILITY);
            fx.Tick(1);
        }
        platform::RedrawNextFrame();
        double start = bench::ThreadSeconds();
        counts.Begin();
        fx.Tick(1);
        counts.End();
        state.SetIterationTime(bench::ThreadSeconds() - start);
        ++measured;
    }
    counts.Report(state, measured);
    fx.Stop();
}
BENCHMARK(ScreenWideAttackFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

const bench::Drawn drawn{"BattleFrameWithAbilityEffects", "ScreenWideAttackFrame"};

} // namespace
