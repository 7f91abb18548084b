// A cleared battle for the rule tests, combatants placed by hand, and
// random draws scripted by seeding the game's generator.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "base/shell_globals.h"
#include "battle/action_dispatch.h"
#include "battle/battle_scenes.h"
#include "battle/battle_state.h"
#include "gamedata/actor.h"
#include "platform/crt.h"
#include "support/stub_scenes.h"

namespace battle_test {

// One draw wanted of rand (): rand () % divisor == value, or within
// value..highest when highest is given.
struct Draw {
    i32 divisor;
    i32 value;
    i32 highest = -1;
    bool Fits(i32 r) const {
        i32 v = r % divisor;
        return highest < 0 ? v == value : v >= value && v <= highest;
    }
};

inline i32 NextOf(u32* state) {
    *state = *state * 214013u + 2531011u;
    return static_cast<i32>((*state >> 16) & 0x7FFF);
}

// Seeds the generator so that its next draws are the ones given.
inline void ScriptDraws(const std::vector<Draw>& draws) {
    for (u32 seed = 1; seed != 0; ++seed) {
        u32 s = seed;
        bool fits = true;
        for (const Draw& d : draws)
            if (!d.Fits(NextOf(&s))) {
                fits = false;
                break;
            }
        if (fits) {
            platform::SeedRandom(seed);
            return;
        }
    }
    FAIL() << "no seed gives these draws";
}

// How many draws took the generator from one state to the other (up to 1000).
inline i32 DrawsBetween(u32 from, u32 to) {
    for (i32 n = 0; n <= 1000; ++n) {
        if (from == to) return n;
        NextOf(&from);
    }
    return -1;
}

inline void ResetBattle() {
    ClearBattleState();
    partyBlock = PartyBlock{};
    partyBlock.partyUnited = 1;
    // The ability table the game registers at start-up, and a stand-in for
    // the title it makes the game-over scene.
    actionDispatch = ActionDispatch{};
    actionDispatch.abilityStatus = GetAbilityStatus;
    battleScenes = BattleScenes{};
    battleScenes.gameOver = test_support::GameOverScene;
    gameLoop.currentScene = nullptr;
    platform::SeedRandom(1);
}

// A living combatant standing at (x, z) with a box of the given half width,
// height and half depth.
inline void Place(Actor* a, u8 slot, f32 x, f32 z, u8 halfWidth = 8, u8 height = 32, u8 halfDepth = 8) {
    a->slot = slot;
    a->hp = a->maxHp = 1000;
    a->x = x;
    a->y = 0;
    a->z = z;
    a->halfWidth = halfWidth;
    a->height = height;
    a->halfDepth = halfDepth;
    a->facingX = 1;
    a->target = NONE_U8;
    a->accuracy = a->evasion = 100;
    a->weight = 50;
    a->walkSpeed = 10;
}

inline PartyMember* Member(u8 i, f32 x, f32 z) {
    PartyMember* m = &partyBlock.members[i];
    Place(m, i, x, z);
    return m;
}

inline EnemyActor* Enemy(u8 i, f32 x, f32 z) {
    EnemyActor* e = &battleState.enemies[i];
    Place(e, static_cast<u8>(FIRST_ENEMY_SLOT + i), x, z);
    e->presence = 25;
    return e;
}

class BattleTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetBattle(); }
    void TearDown() override { ResetBattle(); }
};

} // namespace battle_test
