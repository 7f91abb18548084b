// Battles played through the headless game, seeded, in which every ability
// of the standing families is used: two in which the party carries them on
// its shortcuts (the controlled member pressing its four shortcut keys in
// turn whenever it has stood idle a while, the others by their strategies) against enemies that never
// act, and two in which eight enemies at level 99 (which attack far more
// often than they wander) carry them and the party fights back with its
// weapons; two more hold the teleport, the split blade, the party's
// screen-wide attacks, the howl and the split. The party is healed after each frame, so it lasts until every
// ability has been seen; each must start and be paid for. The digests and
// the trace of frames are checked against stored ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "battle/action_dispatch.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "gamedata/actor.h"
#include "platform/crt.h"
#include "platform/input.h"
#include "shell/game_loop.h"
#include "support/ability_battles.h"
#include "support/battle_files.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/replay.h"

namespace {

using test_support::EnemyGroup;
using test_support::GameDigest;

struct Replay {
    const char* name;
    u32 seed;
    // Battle frames played.
    u32 frames;
    // The party's weapon kinds and shortcut abilities.
    u8 kinds[PARTY_SIZE];
    std::vector<u8> shortcuts[PARTY_SIZE];
    // The enemies' abilities, one list for each of the eight.
    EnemyGroup enemies;
    // Healed after each frame as the party is, against attacks that would
    // end the battle before each has been seen.
    bool healEnemies = false;
};

// The party's abilities by weapon: bare hands 0, 3, 17, 25, 26, 31, 34,
// the sword 1, 2, 4, 5, 6, 8, 9, 10, 11, 14, 18, 20, 32, the gun 7, 12,
// 15, 21, the cannon 30, and 29 for anyone.
const Replay REPLAYS[] = {
    {"ability_party_a",
     5101,
     2500,
     {0, 1, 2, 1},
     {{0, 3, 17, 25}, {1, 2, 4, 5}, {7, 12, 15, 21}, {6, 8, 9, 10}},
     EnemyGroup(ENEMY_SLOTS)},
    {"ability_party_b",
     5102,
     2500,
     {0, 1, 3, 1},
     {{26, 31, 34, 29}, {11, 14, 18, 20}, {30, 29}, {32, 1, 2, 4}},
     EnemyGroup(ENEMY_SLOTS)},
    // Melee, waves, beams, the gun and the cannons.
    {"ability_enemies_a",
     5103,
     2500,
     {0, 0, 0, 0},
     {},
     {{35, 36, 39}, {38, 43, 44}, {53, 60, 47}, {61, 76, 48}, {75, 78}, {58, 45}, {46, 64}, {66}}},
    // The thrown poison, party-wide, dashes, leaps, strikes at the target
    // and spheres.
    {"ability_enemies_b",
     5104,
     2500,
     {0, 0, 0, 0},
     {},
     {{40, 49, 41}, {50, 51, 55}, {65, 56, 57}, {42, 54}, {59, 63}, {72, 73}, {80, 67}, {74, 77}}},
    // The teleport and the split blade, and the party's attacks that stop
    // the battle for a scene of their own.
    {"ability_party_c",
     5105,
     900,
     {1, 1, 0, 0},
     {{13, 28, 27, 22}, {16, 28, 23}, {24, 19, 27}, {33}},
     EnemyGroup(ENEMY_SLOTS),
     true},
    // The howl and the split, with room in the arena for what they call in.
    {"ability_enemies_c", 5106, 2500, {0, 0, 0, 0}, {}, {{37}, {69}, {37, 69}, {69}}},
};

// The ids a replay must see used.
std::vector<u8> Expected(const Replay& r) {
    std::vector<u8> ids;
    for (const std::vector<u8>& list : r.shortcuts)
        ids.insert(ids.end(), list.begin(), list.end());
    for (const std::vector<u8>& list : r.enemies)
        ids.insert(ids.end(), list.begin(), list.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The shortcut keys 1 to 4 on the keyboard.
constexpr u8 SHORTCUT_KEYS[4] = {platform::DIK_F11, platform::DIK_F10, platform::DIK_F3, platform::DIK_F2};

class AbilityReplayTest : public ::testing::TestWithParam<size_t> {};

TEST_P(AbilityReplayTest, EveryAbilityIsUsedAndTheBattleGoesAsStored) {
    const Replay& r = REPLAYS[GetParam()];
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    const std::string& root = fx.dir.path();
    ASSERT_TRUE(test_support::WriteAbilityBattleFiles(root, {r.enemies}));
    ASSERT_TRUE(test_support::WriteEncounterField(root));
    fx.Start();
    test_support::EnterEncounterField(true);
    const bool partyActs = !r.shortcuts[0].empty();
    // All-out attack, with the shortcuts where they have abilities.
    for (PartyMember& m : partyBlock.members)
        m.strategy = 0x30;
    platform::SeedRandom(r.seed);
    gameGlobals.frameTick = 0;
    gameGlobals.playTimeFrames = 0;
    const u8 level = partyActs ? 1 : 99;

    ASSERT_TRUE(
        StartBattle(test_support::AbilityPlacementName(0).c_str(), "bg_t", level, level, BATTLE_MUSIC));
    test_support::ArmParty(r.kinds, r.shortcuts);

    test_support::ReplayResult result;
    bool started[ABILITY_COUNT] = {}, paid[ABILITY_COUNT] = {};
    u8 last[COMBATANT_SLOTS];
    u16 ap[COMBATANT_SLOTS];
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        last[slot] = NONE_U8;
        ap[slot] = CombatantOfSlot(slot)->ap;
    }
    u32 mainFrames = 0;
    u8 held = 0;
    u32 idle = 0, presses = 0;
    // The scenes of screen-wide attacks play on ticks of their own.
    // What each frame writes goes with its hash, to say what moved.
    test_support::DrawnWords words;
    for (u32 tick = 1; tick <= 8 * r.frames + 400 && mainFrames < r.frames; ++tick) {
        bool fighting = gameLoop.currentScene == BattleMainFrame;
        // The controlled member, once it has stood idle for ten frames,
        // presses its next shortcut for one frame.
        const PartyMember& controlled = partyBlock.members[battleState.controlledMember & 3];
        idle = fighting && !(controlled.actionFlags & ACTION_STARTED) ? idle + 1 : 0;
        u8 press = 0;
        if (partyActs && idle >= 10) {
            press = SHORTCUT_KEYS[presses++ % 4];
            idle = 0;
        }
        if (held) fx.HoldKey(held, false);
        if (press) fx.HoldKey(press, true);
        held = press;
        std::vector<u8> frame = fx.CaptureNextFrame();
        result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size()), words.Take()});
        if (fighting) ++mainFrames;
        // The enemies' strongest blows would bring the party down long
        // before each has been seen: the party is healed after each frame.
        for (PartyMember& m : partyBlock.members)
            m.hp = m.maxHp;
        if (r.healEnemies)
            for (u8 slot = FIRST_ENEMY_SLOT; slot < COMBATANT_SLOTS; ++slot)
                if (Actor* e = CombatantOfSlot(slot); e->hp) e->hp = e->maxHp;
        for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
            const Actor* a = CombatantOfSlot(slot);
            u8 id = test_support::RunningAbility(a);
            if (id != NONE_U8) {
                started[id] = true;
                last[slot] = id;
            }
            // The cost is paid when the move commits.
            if (a->ap < ap[slot] && last[slot] != NONE_U8) paid[last[slot]] = true;
            ap[slot] = a->ap;
        }
        if (fighting && mainFrames % 500 == 0) result.digests.push_back({tick, GameDigest()});
        // A screen-wide attack's scene holds the battle still until it ends.
        bool inBattle =
            gameLoop.currentScene == BattleMainFrame || gameLoop.currentScene == ScreenAttackFrame;
        if (!inBattle && mainFrames > 0) break;
    }
    if (held) fx.HoldKey(held, false);
    EXPECT_EQ(mainFrames, r.frames) << "the battle ran on";
    std::string unused;
    for (u8 id : Expected(r))
        if (!started[id] || !paid[id])
            unused += " " + std::to_string(id) + (started[id] ? " (not paid)" : "");
    EXPECT_EQ(unused, "") << "abilities never used";
    result.finalDigest = GameDigest();
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("battle", r.name, result, &message)) << message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("battle", r.name, result, result.trace, &message))
        << message;
    fx.Stop();
}

INSTANTIATE_TEST_SUITE_P(Families, AbilityReplayTest, ::testing::Range<size_t>(0, std::size(REPLAYS)),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             std::string name = REPLAYS[p.param].name;
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

// Together the replays use every ability of the standing families.
TEST(AbilityReplays, CoverEveryStandingAbility) {
    std::vector<u8> used;
    for (const Replay& r : REPLAYS)
        for (u8 id : Expected(r))
            used.push_back(id);
    for (bool party : {true, false})
        for (u8 id : test_support::StandingAbilityIds(party))
            EXPECT_NE(std::find(used.begin(), used.end(), id), used.end()) << int(id);
}

} // namespace
