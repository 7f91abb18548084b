// Every ability with a routine, started from its table row against a target
// in the sandbox battle: it commits and pays its row's cost, runs to its end
// within a bound, and its draw pass, run on every frame, answers 1 and
// leaves the battle exactly as it found it. The ids without a routine yet
// are listed in the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "audio/sound_effect_pool.h"
#include "battle/action_dispatch.h"
#include "battle/battle_state.h"
#include "gamedata/actor.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// The longest any ability may take from its start to its end here: the
// approach's 250 frames, a casting motion, and the longest effects (the
// giant star's seven crossings) with room to spare.
constexpr u32 FRAME_BOUND = 1500;

// What a draw pass must leave alone: the whole party block and battle
// state, the generator and the sound voices.
struct BattleBytes {
    std::vector<u8> party, battle;
    u32 random = 0;
    u8 voice = 0;

    static BattleBytes Now() {
        BattleBytes b;
        const u8* p = reinterpret_cast<const u8*>(&partyBlock);
        b.party.assign(p, p + sizeof partyBlock);
        const u8* s = reinterpret_cast<const u8*>(&battleState);
        b.battle.assign(s, s + sizeof battleState);
        b.random = platform::RandomState();
        b.voice = soundEffectPool.nextVoice;
        return b;
    }
    bool operator==(const BattleBytes&) const = default;
};

// The draw pass of every running action, each answering 1; false when one
// answers otherwise.
bool DrawPassAnswersOne() {
    bool ones = true;
    battleState.drawPass = 1;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        Actor* a = CombatantOfSlot(slot);
        if (ActionSandbox::Running(a) && a->actionRoutine) ones = a->actionRoutine(a) == 1 && ones;
    }
    battleState.drawPass = 0;
    return ones;
}

TEST(EveryAbility, StartsFromItsRowRunsToItsEndAndDrawsWithoutChangingTheBattle) {
    std::vector<u8> missing;
    for (u8 id = 0; id < ABILITY_COUNT; ++id) {
        SCOPED_TRACE("ability " + std::to_string(id));
        ActionSandbox s(1000 + id);
        if (!actionDispatch.abilities[id]) {
            missing.push_back(id);
            continue;
        }
        AbilityStatus row;
        GetAbilityStatus(&row, id);
        bool party = id < FIRST_ENEMY_ABILITY;
        Actor* caster = party ? static_cast<Actor*>(s.Member(0, 500, 500)) : s.Enemy(0, 500, 500);
        Actor* target = party ? static_cast<Actor*>(s.Enemy(1, 530, 500)) : s.Member(1, 530, 500);
        // A target that outlasts every blow, so each ability plays whole.
        target->hp = target->maxHp = 1000000;
        target->weight = 255;
        caster->target = target->slot;
        caster->gb = caster->rb = caster->en = 50;
        caster->ap = caster->maxAp = 2000; // the dearest costs 1450
        caster->halfWidth = target->halfWidth = 4;
        // A casting motion 5 and a reach 5 ahead, 12 long at height 14 for
        // 8, for the enemies' routines that read their motion bytes.
        s.GiveAbility(caster, id, {10, 5, 14, 12, 8, 8, 8});
        // Motions of eight key frames, so every firing or release frame of
        // a row is shown.
        for (u8 m = 0; m < test_support::SANDBOX_MOTIONS; ++m)
            s.SetMotion(caster->slot, m, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1, 1}));
        caster->reach[0] = 5;
        caster->reach[1] = 14;
        ASSERT_EQ(s.Perform(caster, id), 1) << "it does not start";

        u32 frames = 0;
        bool drawsAlone = true, answersOne = true;
        while (ActionSandbox::Running(caster) && frames < FRAME_BOUND) {
            ++frames;
            // A screen-wide attack's turns play in a scene of their own.
            if (s.InScreenAttacks()) {
                s.Frame();
                continue;
            }
            s.LogicPass();
            BattleBytes before = BattleBytes::Now();
            answersOne = DrawPassAnswersOne() && answersOne;
            drawsAlone = drawsAlone && BattleBytes::Now() == before;
            s.DrawSprites();
        }
        EXPECT_LT(frames, FRAME_BOUND) << "still running";
        EXPECT_GT(frames, 0u);
        EXPECT_EQ(caster->ap, 2000 - row.apCost) << "it commits and pays its row's cost";
        EXPECT_TRUE(answersOne) << "a draw call answered other than 1";
        EXPECT_TRUE(drawsAlone) << "the draw pass changed the battle";
    }
    std::string list;
    for (u8 id : missing)
        list += (list.empty() ? "" : " ") + std::to_string(id);
    std::printf("abilities with a routine: %zu of %u%s%s\n", ABILITY_COUNT - missing.size(),
                static_cast<unsigned>(ABILITY_COUNT), missing.empty() ? "" : "; without one: ", list.c_str());
    RecordProperty("abilities_without_a_routine", list.empty() ? "none" : list);
}

} // namespace
