// The demo's battles as the story brings them: every group an encounter
// zone of the demo can send, fought by the party the story gives on that
// map, at the levels it has reached there, headless, by a player who only
// presses Space (the basic attack walks up to the marked enemy by itself)
// and never heals, guards or runs. Most of them must be won (a member
// alone, whose loss ends the game, wins every one), and none lost in a
// moment. The cellar's warden is fought by the party at the levels it
// meets the warden with, and by a newcomer alone. Every placement also
// starts on each arena backdrop of the demo data, with its enemies in the
// view the battle opens on. The member in control, and the leader on the
// field, walked by the arrows, are seen from the side the screen shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "base/game_globals.h"
#include "battle/action_dispatch.h"
#include "battle/arena_movement.h"
#include "battle/battle_fixture.h"
#include "battle/battle_flow.h"
#include "battle/battle_menu.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/event_battle.h"
#include "battle/screen_attack.h"
#include "demo_encounters.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "field/sprite_sheet.h"
#include "gamedata/actor.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "mkdemo/balance.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/field_art.h"
#include "mkdemo/field_world.h"
#include "mkdemo/party_data.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screens/new_game.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/battle_files.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using mkdemo_test::DemoEncounters;
using mkdemo_test::Encounter;

// Who fights: each member's level, 0 for one who is elsewhere (a single
// member named fights alone, as before the four meet), and what they wear.
struct StoryParty {
    const char* name;
    std::array<u8, PARTY_SIZE> levels;
    // The store's best instead of what a new game gives: the steel longsword
    // for the swordsmen and leather armour for everyone.
    bool bought = false;
    // Each member's last four techniques its weapon can use on its
    // shortcuts, as a player who has found the tactics screen sets them: the
    // members the player does not steer use them by their strategies.
    bool techniques = false;
};

// The parties the story brings to each map that sends battles: Alden alone
// through the town and the meadow, where a member played alone during the
// split, just starting out, may walk as well; the four after they meet in
// the cellar and on the open plain, Alden ahead of the others who catch up;
// the far plain for a party going on to the demo's highest levels.
struct StoryStage {
    const char* map;
    std::vector<StoryParty> parties;
};

const StoryParty ALDEN_NEW{"Alden alone at level 1", {1, 0, 0, 0}};
const StoryParty ALDEN_SEASONED{"Alden alone at level 4", {4, 0, 0, 0}};
// Just met: the three who waited are new to battle, and nobody has set a
// shortcut yet.
const StoryParty JUST_MET{"the four just met, at 4, 1, 1, 1", {4, 1, 1, 1}};
const StoryParty REUNITED{"the four at 5, 3, 3, 3", {5, 3, 3, 3}, false, true};
const StoryParty BEFORE_THE_WARDEN{"the four at 6, 5, 5, 5", {6, 5, 5, 5}, false, true};

const StoryStage STORY[] = {
    {"dm_10_7", {ALDEN_NEW, ALDEN_SEASONED}},
    // The README sends Alden alone through the meadow first: he is level 1
    // to 3 there.
    {"dm_01_0",
     {ALDEN_NEW,
      {"Alden alone at level 2", {2, 0, 0, 0}},
      {"Alden alone at level 3", {3, 0, 0, 0}},
      ALDEN_SEASONED,
      {"Sera alone at level 1", {0, 1, 0, 0}}}},
    {"dm_15", {JUST_MET, REUNITED, BEFORE_THE_WARDEN}},
    {"fm_1", {JUST_MET, REUNITED, BEFORE_THE_WARDEN}},
    {"fm_01",
     {{"the four at 7", {7, 7, 7, 7}, true, true}, {"the four at 12", {12, 12, 12, 12}, true, true}}},
};

const StoryStage* StageOf(const std::string& map) {
    for (const StoryStage& s : STORY)
        if (map == s.map) return &s;
    return nullptr;
}

// The party readied as the story has it, with full gauges and the
// experience its levels stand for (a battle's reward adds to it).
void Assemble(const StoryParty& p) {
    u8 alone = 0, present = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (p.levels[i]) {
            alone = i;
            ++present;
        }
    partyBlock.partyUnited = present > 1 ? 1 : 0;
    partyBlock.currentMember = present > 1 ? 0 : alone;
    // Where the four stand in battle once they have met, as their meeting
    // sets it; a new game's member alone stands where the new game puts it.
    static const f32 MET_FORMATION[PARTY_SIZE][2] = {{60, 64}, {60, 192}, {190, 60}, {120, 128}};
    if (present > 1)
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            partyBlock.members[i].formationX = MET_FORMATION[i][0];
            partyBlock.members[i].formationZ = MET_FORMATION[i][1];
        }
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        m.level = std::max<u8>(p.levels[i], 1);
        m.experience = 50u * (m.level - 1u) * (m.level - 1u);
        if (p.bought) {
            if (i < 2) m.equipment[0] = 3;
            m.equipment[1] = 1;
        }
    }
    ComputeBaseStats();
    ComputePartyDerivedStats();
    for (PartyMember& m : partyBlock.members) {
        m.hp = m.maxHp;
        m.ap = m.maxAp;
        u8 slot = 0;
        for (u8 k = m.abilityCount; p.techniques && k-- > 0 && slot < 4;) {
            AbilityStatus status;
            if (IsAbilityForWeaponKind(&m, GetAbilityStatus(&status, m.abilities[k].id)))
                SetShortcut(&m, slot++, k);
        }
    }
}

struct Outcome {
    bool fought = false, won = false, lost = false;
    u32 screenAttacks = 0;     // scenes of the screen-wide attacks
    f32 seconds = 0;           // of the running battle, at its own frame rate
    u32 hpLeft = 0, maxHp = 0; // of the members who fought
    u32 experience = 0;        // the battle's reward to each of them
    // The least time the party had to act, in the running battle between
    // two scenes of the enemies' screen-wide attacks.
    f32 leastBetweenEnemyScenes = 1e9f;
    // When the first member fell, in the battle's seconds as they are
    // watched (none: past every battle's end).
    f32 firstDown = 1e9f;
    // The most HP a member lost in one frame of the battle, as a share of
    // its full HP: the hardest single blow it took.
    f32 hardestBlow = 0;
    // The hardest single hit on a monster, as a share of its full HP (what
    // its damage number reads, past what the monster had left).
    f32 hardestHitOnAMonster = 0;
    // Each member's HP and AP as the battle ended.
    std::array<u32, PARTY_SIZE> hp{};
    std::array<u16, PARTY_SIZE> ap{};
};

const Encounter* fighting = nullptr;

// The battle start of the field's encounter, with the group given instead
// of one drawn from the zone.
void StartGivenBattle() {
    const Encounter& e = *fighting;
    if (!StartBattle(e.group.c_str(), e.background.c_str(), e.minLevel, e.maxLevel, BATTLE_MUSIC)) {
        gameLoop.currentScene = FieldFrame;
        return;
    }
    battleState.escapeThreshold = ComputeEscapeThreshold();
}

// The nearest enemy still standing, null when none is.
const EnemyActor* NearestEnemy(const PartyMember& m) {
    const EnemyActor* nearest = nullptr;
    f32 best = 1e9f;
    for (const EnemyActor& e : battleState.enemies) {
        if (e.presence == 0 || e.hp == 0) continue;
        f32 dx = e.x - m.x, dz = e.z - m.z;
        if (dx * dx + dz * dz < best) {
            best = dx * dx + dz * dz;
            nearest = &e;
        }
    }
    return nearest;
}

// How a player's hand plays the running battle: how often it presses, and
// whether it turns to the nearest enemy each time one is behind.
struct Hand {
    // Frames of the running battle from one press to the next (0: never
    // presses), plus up to spread more drawn at each press.
    u32 everyFrames, spread;
    // True: on each press, Space when the nearest enemy is ahead (the swing
    // marks the nearest one ahead), else a tap of the arrow that turns
    // toward it. False: the hand has one enemy in mind, drawn at random and
    // now and then another, and on a press only now and then turns to it
    // when it is behind, striking ahead on the others.
    bool turnsToNearest;
};

// The practised player: a press every 0.32 s, always turned the right way.
const Hand PRACTISED{8, 0, true};
// Never presses: the members the player does not steer fight on alone.
const Hand IDLE{0, 0, true};
// A player new to the game: about a press a second, turning now and then.
const Hand NEWCOMER{20, 10, false};

// The player's hand in one battle; its own draws, from the fight's seed,
// leave the game's draws alone. Between presses nothing is held.
class PlayerHand {
  public:
    PlayerHand(const Hand& hand, u32 seed) : hand_(hand), draws_(seed + 1) {}

    void Frame() {
        if (hand_.everyFrames == 0) return;
        if (wait_ > 0) {
            --wait_;
            Release();
            return;
        }
        wait_ = hand_.everyFrames - 1 + (hand_.spread ? Draw(hand_.spread + 1) : 0);
        const PartyMember& m = partyBlock.members[battleState.controlledMember & 3];
        const EnemyActor* e = hand_.turnsToNearest ? NearestEnemy(m) : InMind();
        const bool behind = e && (e->x < m.x) != (m.facingX < 0);
        const bool turns = behind && (hand_.turnsToNearest || Draw(3) == 0);
        platform::InjectKeyState(platform::DIK_SPACE, !turns);
        platform::InjectKeyState(platform::DIK_LEFT, turns && e->x < m.x);
        platform::InjectKeyState(platform::DIK_RIGHT, turns && e->x >= m.x);
    }

    static void Release() {
        platform::InjectKeyState(platform::DIK_SPACE, false);
        platform::InjectKeyState(platform::DIK_LEFT, false);
        platform::InjectKeyState(platform::DIK_RIGHT, false);
    }

  private:
    u32 Draw(u32 n) { return static_cast<u32>(draws_() % n); }

    // The enemy the newcomer has in mind: kept while it stands, but for a
    // look elsewhere one press in four.
    const EnemyActor* InMind() {
        std::vector<const EnemyActor*> standing;
        for (const EnemyActor& e : battleState.enemies)
            if (e.presence != 0 && e.hp != 0) standing.push_back(&e);
        if (standing.empty()) return nullptr;
        if (std::find(standing.begin(), standing.end(), inMind_) == standing.end() || Draw(4) == 0)
            inMind_ = standing[Draw(static_cast<u32>(standing.size()))];
        return inMind_;
    }

    Hand hand_;
    std::minstd_rand draws_;
    u32 wait_ = 0;
    const EnemyActor* inMind_ = nullptr;
};

// The new game's first field frame, from the title: the opening skipped and
// new game chosen. The game closes itself once done says so; until then
// step runs after every tick. A new game that falls back to the title (its
// first map could not be entered) ends the run at once, failed with the
// game's own lines on the terminal.
void PlayNewGame(u32 seed, u32 ticks, const std::function<bool()>& step) {
    test_support::ReplayScript script;
    std::string error;
    char text[96];
    std::snprintf(text, sizeof text, "seed %u\ndata demo\n10 Space\n+1\n40 Space\n+1\nend %u\n", seed, ticks);
    ASSERT_TRUE(test_support::ParseReplayScript(text, &script, &error)) << error;
    bool chosen = false, started = false, done = false;
    u32 startTick = 0, fellBack = 0;
    std::string lastScene;
    test_support::ReplayOptions options;
    options.afterTick = [&](u32 tick) {
        lastScene = test_support::CurrentSceneName();
        chosen = chosen || gameLoop.currentScene == StartNewGame;
        if (!started && gameLoop.currentScene == FieldFrame) {
            started = true;
            startTick = tick;
        }
        if (chosen && !started && !fellBack &&
            (gameLoop.currentScene == SetupTitleScene || gameLoop.currentScene == TitleFrame)) {
            fellBack = tick;
            platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
        }
        if (!started || done) return;
        done = step();
        if (done) platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
    };
    // The game says on the terminal why it went back; kept to name it, and
    // passed on as it was.
    testing::internal::CaptureStderr();
    test_support::ReplayResult r = test_support::PlayReplay(script, options);
    const std::string said = testing::internal::GetCapturedStderr();
    std::fputs(said.c_str(), stderr);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(fellBack, 0u) << "the new game went back to the title at tick " << fellBack << ":\n" << said;
    EXPECT_TRUE(done) << "still going after " << ticks << " ticks, in " << lastScene
                      << (started ? ", the field first seen at tick " + std::to_string(startTick)
                                  : ", the field never reached");
}

// Called after each frame of the running battle with its number from 0;
// true ends the game there, the battle undecided.
using BattleWatch = std::function<bool(u32 mainFrame)>;

// The encounter set off on the new game's first field frame, once prepare
// has readied the party, and the battle fought by the player's hand.
Outcome Fight(const Encounter& e, u32 seed, const Hand& hand, const std::function<void()>& prepare,
              const BattleWatch& watch = nullptr) {
    Outcome out;
    PlayerHand player(hand, seed);
    u32 mainFrames = 0;
    bool transition = false;
    SceneRoutine last = nullptr;
    // The running battle's seconds without the scenes, and where the last
    // scene of the enemies' began on it.
    f32 acting = 0, lastEnemyScene = -1;
    std::array<u32, PARTY_SIZE> hpBefore{};
    fighting = &e;
    PlayNewGame(seed, 12000, [&] {
        SceneRoutine scene = gameLoop.currentScene;
        if (scene == ScreenAttackFrame && last != ScreenAttackFrame) {
            ++out.screenAttacks;
            if (battleState.screenAttackers >> FIRST_ENEMY_SLOT) {
                if (lastEnemyScene >= 0)
                    out.leastBetweenEnemyScenes =
                        std::min(out.leastBetweenEnemyScenes, acting - lastEnemyScene);
                lastEnemyScene = acting;
            }
        }
        last = scene;
        if (!transition) {
            transition = true;
            prepare();
            gameGlobals.sceneCounter = 0;
            gameGlobals.sceneState = 3;
            gameGlobals.sceneFlag = 1;
            gameLoop.currentScene = EncounterTransitionFrame;
            return false;
        }
        if (scene == BattleStartFrame) gameLoop.currentScene = StartGivenBattle;
        // The scenes of screen-wide attacks are part of the fight as it is
        // watched.
        if (scene == ScreenAttackFrame) out.seconds += static_cast<f32>(gameLoop.frameInterval) / 1000.0f;
        if (scene == BattleMainFrame) {
            out.fought = true;
            out.seconds += static_cast<f32>(gameLoop.frameInterval) / 1000.0f;
            acting += static_cast<f32>(gameLoop.frameInterval) / 1000.0f;
            player.Frame();
            if (watch && watch(mainFrames)) {
                PlayerHand::Release();
                return true;
            }
            ++mainFrames;
        }
        for (const DamagePopup& p : battleState.popups) {
            // A popup is drawn, and aged, in the frame that made it.
            if (p.kind != POPUP_HP || p.age > 1 || p.value <= 0) continue;
            for (const EnemyActor& m : battleState.enemies)
                if (p.actor == &m && m.maxHp)
                    out.hardestHitOnAMonster = std::max(
                        out.hardestHitOnAMonster, static_cast<f32>(p.value) / static_cast<f32>(m.maxHp));
        }
        if (out.fought)
            for (u8 i = 0; i < PARTY_SIZE; ++i) {
                const PartyMember& m = partyBlock.members[i];
                if (m.hp < hpBefore[i] && m.maxHp)
                    out.hardestBlow = std::max(out.hardestBlow, static_cast<f32>(hpBefore[i] - m.hp) /
                                                                    static_cast<f32>(m.maxHp));
                hpBefore[i] = m.hp;
            }
        else
            for (u8 i = 0; i < PARTY_SIZE; ++i)
                hpBefore[i] = partyBlock.members[i].hp;
        if (out.fought && out.firstDown > 1e8f)
            for (u8 i = 0; i < PARTY_SIZE; ++i)
                if ((partyBlock.partyUnited || i == (partyBlock.currentMember & 3)) &&
                    partyBlock.members[i].hp == 0)
                    out.firstDown = out.seconds;
        out.won = scene == BattleVictoryFrame;
        out.lost = scene == BattleDefeatFrame || scene == BattleEscapeFrame;
        if (!out.won && !out.lost && scene != FieldFrame) return false;
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            if (partyBlock.partyUnited || i == (partyBlock.currentMember & 3)) {
                out.hpLeft += partyBlock.members[i].hp;
                out.maxHp += partyBlock.members[i].maxHp;
            }
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            out.hp[i] = partyBlock.members[i].hp;
            out.ap[i] = partyBlock.members[i].ap;
        }
        out.experience = battleState.expTotal;
        PlayerHand::Release();
        return true;
    });
    fighting = nullptr;
    return out;
}

// The fights of one party against one group over the seeds given, summed.
struct Tally {
    u32 fights = 0, won = 0, screenAttacks = 0;
    f32 shortest = 1e9f, longest = 0, total = 0, hpShare = 0, shortestLost = 1e9f;
    f32 leastBetweenEnemyScenes = 1e9f;
    f32 leastHpLeft = 1;    // the share of HP the hardest won battle left
    f32 soonestDown = 1e9f; // the soonest a member fell in any of them
    f32 hardestBlow = 0;    // the most of a member's HP one blow took
    f32 hardestHitOnAMonster = 0;

    void Add(const Outcome& o) {
        ++fights;
        soonestDown = std::min(soonestDown, o.firstDown);
        hardestBlow = std::max(hardestBlow, o.hardestBlow);
        hardestHitOnAMonster = std::max(hardestHitOnAMonster, o.hardestHitOnAMonster);
        won += o.won;
        screenAttacks += o.screenAttacks;
        shortest = std::min(shortest, o.seconds);
        longest = std::max(longest, o.seconds);
        total += o.seconds;
        if (o.won) {
            const f32 share = static_cast<f32>(o.hpLeft) / static_cast<f32>(o.maxHp);
            hpShare += share;
            leastHpLeft = std::min(leastHpLeft, share);
        }
        if (o.lost) shortestLost = std::min(shortestLost, o.seconds);
        leastBetweenEnemyScenes = std::min(leastBetweenEnemyScenes, o.leastBetweenEnemyScenes);
    }
    f32 WonShare() const { return fights ? static_cast<f32>(won) / static_cast<f32>(fights) : 0; }
    f32 MeanSeconds() const { return fights ? total / static_cast<f32>(fights) : 0; }
    f32 MeanHpLeft() const { return won ? hpShare / static_cast<f32>(won) : 0; }
    void Print(const std::string& what) const {
        std::printf("%s: won %u of %u, %.1f to %.1f s (mean %.1f), %u screen-wide attacks", what.c_str(), won,
                    fights, shortest, longest, MeanSeconds(), screenAttacks);
        if (won) std::printf(", HP left %.0f%% (at least %.0f%%)", 100 * MeanHpLeft(), 100 * leastHpLeft);
        if (won < fights) std::printf(", the shortest lost %.1f s", shortestLost);
        if (soonestDown < 1e9f) std::printf(", a member down after %.1f s at the soonest", soonestDown);
        std::printf(", the hardest blow %.0f%% of a member's HP, the hardest hit %.2f times a monster's",
                    100 * hardestBlow, hardestHitOnAMonster);
        if (leastBetweenEnemyScenes < 1e9f)
            std::printf(", at least %.1f s between the enemies' scenes", leastBetweenEnemyScenes);
        std::printf("\n");
    }
};

// The party may come in worn: prepare, when given, sets it after Assemble.
Tally FightOver(const Encounter& e, const StoryParty& party, const std::vector<u32>& seeds, const Hand& hand,
                const std::function<void()>& worn = nullptr) {
    Tally t;
    for (u32 seed : seeds) {
        Outcome o = Fight(e, seed, hand, [&] {
            Assemble(party);
            if (worn) worn();
        });
        EXPECT_TRUE(o.fought) << "seed " << seed << ": no battle";
        EXPECT_TRUE(o.won || o.lost) << "seed " << seed << ": undecided";
        t.Add(o);
    }
    return t;
}

const std::vector<u32> SEEDS = {11, 2027, 31337, 404, 5150, 777, 8086, 90210, 123, 4242};
// Twice as many for the fight the README's route ends in, whose share of
// wins is promised.
const std::vector<u32> MORE_SEEDS = {11,    2027, 31337, 404,   5150,  777,  8086,  90210, 123,   4242,
                                     60601, 1999, 27182, 16180, 65535, 4096, 73331, 8675,  31415, 50505};

// Who plays, and what the demo promises them: the share of battles of each
// group won at least, how long a lost battle lasts at least, and for one
// who fights, how long a battle lasts on average at most.
struct Player {
    const char* name;
    Hand hand;
    f32 leastWon, leastSecondsLost, mostMeanSeconds;
};

const Player PLAYERS[] = {
    // Wins most battles, never loses in a moment, and is not kept long.
    {"presses Space", PRACTISED, 0.8f, 10.0f, 45.0f},
    // Never strikes back, yet has time to see what goes on (the members
    // the player does not steer fight on by their strategies).
    {"stands still", IDLE, 0.0f, 15.0f, 1e9f},
};

// The share of HP each battle of the grass leaves a member alone at least.
constexpr f32 LEAST_HP_LEFT_ALONE = 0.2f;
// The most of a member's HP one blow takes from a member alone: none fells
// him at once, whatever he does.
constexpr f32 HARDEST_BLOW_ALONE = 0.5f;
// The hardest hit of the party on a monster, in the monster's full HP: an
// art may fell one at a stroke, not many times over.
constexpr f32 HARDEST_HIT_ON_A_MONSTER = 2.0f;

// The scenes of screen-wide attacks a battle stops for, on average, at
// most: a party whose members use their techniques by their strategies
// does not stop every battle again and again.
constexpr f32 MOST_SCREEN_ATTACKS_PER_BATTLE = 2.0f;

// Each map the story brings a party to, a case of its own.
class StoryMap : public ::testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    }
    const StoryStage& Stage() const { return STORY[GetParam()]; }
};

std::string StoryMapName(const ::testing::TestParamInfo<size_t>& param) {
    return STORY[param.param].map;
}
INSTANTIATE_TEST_SUITE_P(DemoBattles, StoryMap, ::testing::Range<size_t>(0, std::size(STORY)), StoryMapName);

TEST(DemoBattles, EveryMapThatSendsBattlesIsOneTheStoryBringsAPartyTo) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    const std::vector<Encounter> encounters = DemoEncounters();
    ASSERT_FALSE(encounters.empty());
    for (const Encounter& e : encounters)
        EXPECT_NE(StageOf(e.map), nullptr) << e.map << " sends battles, yet the story brings no party there";
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        if (!d.map.zones.empty()) {
            EXPECT_NE(StageOf(d.name), nullptr) << d.name << " has encounter zones";
        }
    }
}

TEST_P(StoryMap, EveryGroupIsMostlyWonByThePartyTheStoryBringsAndNoneIsLostInAMoment) {
    u32 groups = 0;
    for (const Encounter& e : DemoEncounters()) {
        if (e.map != Stage().map) continue;
        ++groups;
        for (const StoryParty& party : Stage().parties)
            for (const Player& player : PLAYERS) {
                std::string what = e.map + " " + e.group + " levels " + std::to_string(e.minLevel) + "-" +
                                   std::to_string(e.maxLevel) + ", " + party.name + ", " + player.name;
                SCOPED_TRACE(what);
                // A member alone who loses ends the game: pressing Space,
                // every battle of twenty is won, and none leaves the member
                // at death's door.
                const bool alone =
                    std::count_if(party.levels.begin(), party.levels.end(), [](u8 l) { return l > 0; }) == 1;
                const bool presses = player.hand.everyFrames != 0;
                const bool mustWin = alone && presses;
                Tally t = FightOver(e, party, mustWin ? MORE_SEEDS : SEEDS, player.hand);
                t.Print(what);
                EXPECT_GE(t.WonShare(), player.leastWon);
                if (mustWin) {
                    EXPECT_EQ(t.won, t.fights) << "a lost battle ends the game of a member alone";
                    EXPECT_GE(t.leastHpLeft, LEAST_HP_LEFT_ALONE) << "won by a hair";
                    // So does a player new to the game, pressing about
                    // once a second and turning now and then.
                    Tally n = FightOver(e, party, MORE_SEEDS, NEWCOMER);
                    n.Print(e.map + " " + e.group + ", " + party.name + ", new to the game");
                    EXPECT_EQ(n.won, n.fights) << "a lost battle ends the game of a member alone, new to it";
                    EXPECT_LE(std::max(t.hardestBlow, n.hardestBlow), HARDEST_BLOW_ALONE)
                        << "one blow all but fells a member alone";
                }
                EXPECT_LE(t.MeanSeconds(), player.mostMeanSeconds) << "the battles drag on";
                // (A basic attack may take the town's small monsters' HP
                // twice over and more; the arts come with the shortcuts.)
                if (party.techniques) {
                    EXPECT_LE(t.hardestHitOnAMonster, HARDEST_HIT_ON_A_MONSTER)
                        << "an art takes a monster's HP many times over";
                }
                EXPECT_LE(static_cast<f32>(t.screenAttacks), MOST_SCREEN_ATTACKS_PER_BATTLE * t.fights)
                    << "the screen-wide attacks stop the battle again and again";
                if (t.won < t.fights) {
                    EXPECT_GE(t.shortestLost, player.leastSecondsLost) << "lost in a moment";
                }
                // Nobody fights for a member alone who stands still: a win
                // would be a monster falling by itself. (The four may win
                // idle, by the strategies of the members not steered.)
                if (!presses && alone) {
                    EXPECT_EQ(t.won, 0u) << "a battle nobody fights ends by itself";
                }
            }
    }
    EXPECT_GT(groups, 0u) << Stage().map << " sends no battles, yet the story brings a party there";
}

// The warden's fight, on the cellar's own arena.
const Encounter WARDEN{mkdemo::CELLAR_MAP, mkdemo::GroupFile(mkdemo::GROUP_CELLAR_WARDEN), "bg_15",
                       mkdemo::WARDEN_LEVEL, mkdemo::WARDEN_LEVEL};

// The least the party has to act between two of the enemies' screen-wide
// attacks: one never follows another so closely that the party stands
// through scene after scene.
constexpr f32 LEAST_SECONDS_BETWEEN_ENEMY_SCENES = 5.0f;

// The cellar's warden and its wisps, met in the cellar's far corner (asked
// first, and a lost fight does not end the game). A member alone, just
// starting out, loses, though not before a few blows and an attack, and no
// blow of them takes half his HP. The four having fought on the plains and
// in the cellar's grass (Alden 6, the others 4 or 5), pressing Space, win
// most fights, the weaker party at least every other one, and each is a real
// fight: long, after the screen-wide attacks have played with time to act
// between them, the party worn down by its end, and harder than any the
// grass sends them.
TEST(DemoBattles, TheCellarWardenBeatsANewcomerAndIsAHardButFairFightForTheParty) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    const Encounter warden = WARDEN;

    Tally alone = FightOver(warden, ALDEN_NEW, SEEDS, PRACTISED);
    alone.Print("warden, Alden alone at level 1");
    EXPECT_EQ(alone.won, 0u);
    EXPECT_GE(alone.shortestLost, 6.0f) << "lost in a moment";
    EXPECT_LE(alone.hardestBlow, HARDEST_BLOW_ALONE) << "one blow all but fells a member alone";

    const StoryParty parties[] = {{"the four at 6, 4, 4, 4", {6, 4, 4, 4}, false, true}, BEFORE_THE_WARDEN};
    Tally all;
    for (const StoryParty& party : parties) {
        SCOPED_TRACE(party.name);
        Tally t = FightOver(warden, party, SEEDS, PRACTISED);
        t.Print(std::string("warden, ") + party.name);
        EXPECT_GE(t.WonShare(), 0.5f);
        EXPECT_GE(t.screenAttacks, t.fights) << "the warden and the wisps reach for their attacks";
        EXPECT_GE(t.leastBetweenEnemyScenes, LEAST_SECONDS_BETWEEN_ENEMY_SCENES)
            << "the screen-wide attacks follow one another and the party stands through them";
        EXPECT_GE(t.MeanSeconds(), 30.0f) << "over too soon for the story's last fight";
        if (t.won) {
            EXPECT_LE(t.MeanHpLeft(), 0.65f) << "the party comes out of it barely scratched";
        }
        all.won += t.won;
        all.fights += t.fights;
        // The demo's hardest fight for the party: every group of the grass
        // where the story brings this party leaves it more of its HP, won as
        // often or more.
        for (const Encounter& e : DemoEncounters()) {
            const StoryStage* stage = StageOf(e.map);
            if (!stage || std::none_of(stage->parties.begin(), stage->parties.end(),
                                       [&](const StoryParty& p) { return p.levels == party.levels; }))
                continue;
            SCOPED_TRACE(e.map + " " + e.group);
            Tally g = FightOver(e, party, SEEDS, PRACTISED);
            EXPECT_GE(g.WonShare(), t.WonShare()) << "lost more often than the warden";
            EXPECT_GT(g.MeanHpLeft(), t.MeanHpLeft()) << "harder than the warden";
        }
    }
    EXPECT_GE(all.WonShare(), 0.7f) << "the story's party loses too often";
}

// The level experience makes.
u8 LevelOf(u32 experience) {
    PartyMember scratch{};
    AddExperience(&scratch, experience);
    return scratch.level;
}

// The battles that lie in wait across the way (a lost one ends the game),
// as the demo's maps hold them, in the order the README's route meets them:
// whether the four meet it together (it waits until they have met), and
// the battle.
struct Ambush {
    bool four;
    Encounter battle;
};
std::vector<Ambush> AmbushesOnTheRoute() {
    // The maps in the order the route crosses them, as far as the warden:
    // the meadow on the way to the shrine, then, the four met, the open
    // plain and the cellar.
    const char* const order[] = {"dm_01_0", "fm_1", "dm_15"};
    std::vector<Ambush> found;
    const std::vector<mkdemo::DemoMap> world = mkdemo::BuildDemoWorld();
    for (const char* name : order)
        for (const mkdemo::DemoMap& d : world) {
            if (d.name != name) continue;
            for (size_t e = 0; e < d.map.events.size(); ++e)
                for (const datakit::PageDesc& page : d.map.events[e]) {
                    if (page.script == 0) continue;
                    for (const datakit::CommandDesc& c : d.scripts[page.script - 1].commands) {
                        // No strings, then the bytes: the battle may be lost,
                        // where it goes on, the placement, the level.
                        const std::vector<u8>& b = c.block;
                        if (c.code >> 8 != EVCMD_BATTLE || b.size() < 6 || b[0] != 0 || b[2] != 0) continue;
                        bool four = false;
                        for (const EventCondition& k : page.conditions)
                            four = four ||
                                   (k.type == CONDITION_FLAGS_SET && k.params[0] == mkdemo::FLAG_PARTY_MET);
                        u8 background = 0;
                        for (const datakit::CellDesc& cell : d.map.cells)
                            if (!cell.eventEntries.empty() && cell.eventEntries[0][0] == e)
                                background = cell.background;
                        char group[8];
                        std::snprintf(group, sizeof group, "p_%03u", b[4]);
                        std::string ground = background && background <= d.map.groundVariants.size()
                                                 ? d.map.groundVariants[background - 1]
                                                 : "";
                        found.push_back({four, {d.name, group, ground, b[5], b[5]}});
                    }
                }
        }
    return found;
}

// The members' HP and AP as a battle left them.
void WornAs(const Outcome& o) {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        m.hp = std::min(o.hp[i], m.maxHp);
        m.ap = std::min(o.ap[i], m.maxAp);
    }
}

// Whether the warden's corner makes the party whole before its fight: the
// script that starts the warden's battle fills the HP and AP gauges ahead
// of it.
bool TheWardensCornerMakesThePartyWhole() {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        if (d.name != WARDEN.map) continue;
        for (const datakit::ScriptDesc& script : d.scripts) {
            bool hp = false, ap = false;
            for (const datakit::CommandDesc& c : script.commands) {
                // No strings, then the bytes: a gauge's number first; a
                // battle's placement in its third.
                const std::vector<u8>& b = c.block;
                if (b.size() < 3 || b[0] != 0) continue;
                if (c.code >> 8 == EVCMD_PARTY && (c.code & 0xFF) == PARTY_GAUGE) {
                    hp = hp || b[2] == PARTY_GAUGE_HP;
                    ap = ap || b[2] == PARTY_GAUGE_AP;
                }
                char group[8];
                std::snprintf(group, sizeof group, "p_%03u", b.size() >= 6 ? b[4] : 0);
                if (c.code >> 8 == EVCMD_BATTLE && b.size() >= 6 && group == WARDEN.group) return hp && ap;
            }
        }
    }
    return false;
}

// The least time the warden leaves every member of the route's party
// standing, in the seconds of the fight as it is watched: long enough to
// see what the fight is before anybody falls.
constexpr f32 LEAST_SECONDS_ALL_STANDING = 10.0f;

// The party the README's route brings to the warden, who never goes into
// the grass for battles of its own: Alden alone meets what lies in wait on
// the way to the shrine, the four, met at the ring of stones, what waits for
// them on the way to the cellar's far corner, and they come to the warden
// with the HP and AP the cellar's band left them. That brings all four at
// level 3, with the gear a new game gives and nothing on their shortcuts,
// and the warden then is a hard fight, with time to act between the
// screen-wide attacks, that nobody loses a member in before its first
// seconds have gone. The practised player (a press every 0.32 s, always
// turned the right way) wins it in nearly every seed, and a lost one is
// lost only after a long fight; a player new to the game (about a press a
// second, turning now and then), who walks the route its own way and comes
// as worn as its own fight with the cellar's band left the party, wins it
// most of the time.
TEST(DemoBattles, TheReadmesRouteBringsAPartyThatCanBeatTheWarden) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    const std::vector<Ambush> route = AmbushesOnTheRoute();
    ASSERT_FALSE(route.empty());
    std::array<u32, PARTY_SIZE> experience{};
    // The party at each band, and its experience there.
    std::vector<StoryParty> parties;
    std::vector<std::array<u32, PARTY_SIZE>> experienceAt;
    Outcome last;
    u32 n = 0;
    for (const Ambush& a : route) {
        SCOPED_TRACE(a.battle.map + " " + a.battle.group);
        StoryParty party{"on the README's route", {}};
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            party.levels[i] = a.four || i == 0 ? LevelOf(experience[i]) : 0;
        parties.push_back(party);
        experienceAt.push_back(experience);
        auto gained = [&, n = parties.size() - 1] {
            for (u8 i = 0; i < PARTY_SIZE; ++i)
                partyBlock.members[i].experience = experienceAt[n][i];
        };
        last = Fight(a.battle, 700 + n++, PRACTISED, [&] {
            Assemble(party);
            gained();
        });
        EXPECT_TRUE(last.won) << "lost on the way, and the game ends";
        std::printf("on the way, %s %s at level %u: %s, %u experience each, %u of %u HP left\n",
                    a.battle.map.c_str(), a.battle.group.c_str(), a.battle.minLevel,
                    last.won ? "won" : "lost", last.experience, last.hpLeft, last.maxHp);
        // A band the four meet together is the first fight of the three who
        // waited: a loss there ends the game, so it is won however it falls.
        if (a.four) {
            Tally t = FightOver(a.battle, party, SEEDS, PRACTISED, gained);
            t.Print(a.battle.map + " " + a.battle.group + " on the README's route");
            EXPECT_GE(t.won, 9u) << "of " << t.fights << ": the band wipes the party the README's way brings";
        }
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            if (party.levels[i]) experience[i] += last.experience;
    }
    StoryParty party{"the four as the README's route brings them", {}, false, false};
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        party.levels[i] = LevelOf(experience[i]);
    std::printf("the README's route brings the four at levels %u, %u, %u, %u\n", party.levels[0],
                party.levels[1], party.levels[2], party.levels[3]);
    EXPECT_EQ(party.levels, (std::array<u8, PARTY_SIZE>{3, 3, 3, 3})) << "the route brings other levels";
    // As the cellar's band left them, unless the corner mends them first.
    const bool whole = TheWardensCornerMakesThePartyWhole();
    std::printf("the warden's corner %s\n", whole ? "makes the party whole" : "leaves the party as it comes");

    {
        SCOPED_TRACE("the practised player");
        Tally t = FightOver(WARDEN, party, MORE_SEEDS, PRACTISED, [&] {
            if (!whole) WornAs(last);
        });
        t.Print(std::string("warden, ") + party.name + ", practised");
        EXPECT_GE(t.won, 16u) << "of " << t.fights
                              << ": the README's route does not ready the party for the warden";
        EXPECT_GE(t.shortestLost, 30.0f) << "lost in a moment";
        EXPECT_GE(t.MeanSeconds(), 30.0f) << "over too soon for the story's last fight";
        EXPECT_GE(t.leastBetweenEnemyScenes, LEAST_SECONDS_BETWEEN_ENEMY_SCENES)
            << "the screen-wide attacks follow one another and the party stands through them";
        EXPECT_GE(t.soonestDown, LEAST_SECONDS_ALL_STANDING) << "a member falls as the fight begins";
    }

    SCOPED_TRACE("a player new to the game");
    Tally t;
    u32 aloneLost = 0;
    for (u32 seed : MORE_SEEDS) {
        Outcome band;
        for (size_t k = 0; k < route.size(); ++k) {
            band = Fight(route[k].battle, seed + static_cast<u32>(k), NEWCOMER, [&] {
                Assemble(parties[k]);
                for (u8 i = 0; i < PARTY_SIZE; ++i)
                    partyBlock.members[i].experience = experienceAt[k][i];
            });
            // Alden alone in the meadow, new to the game: a loss ends it,
            // so he wins, and no blow there all but fells him.
            if (!route[k].four) {
                aloneLost += band.lost;
                EXPECT_TRUE(band.won)
                    << "seed " << seed << ": " << route[k].battle.group << " lost alone, and the game ends";
                EXPECT_LE(band.hardestBlow, HARDEST_BLOW_ALONE)
                    << "seed " << seed << ": " << route[k].battle.group << ", one blow all but fells him";
                continue;
            }
            EXPECT_TRUE(band.won) << "seed " << seed << ": " << route[k].battle.group
                                  << " lost on the way, and the game ends";
        }
        Outcome o = Fight(WARDEN, seed, NEWCOMER, [&] {
            Assemble(party);
            if (!whole) WornAs(band);
        });
        EXPECT_TRUE(o.won || o.lost) << "seed " << seed << ": undecided";
        t.Add(o);
    }
    t.Print(std::string("warden, ") + party.name + ", new to the game");
    std::printf("on the way, new to the game, Alden alone lost %u of %zu\n", aloneLost, MORE_SEEDS.size());
    EXPECT_GE(t.won, 15u) << "of " << t.fights << ": a player new to the game loses the README's last fight";
    EXPECT_GE(t.soonestDown, LEAST_SECONDS_ALL_STANDING) << "a member falls as the fight begins";
}

// Alden alone as the story starts: the town's grass, then the meadow's, each
// zone's groups in the turn its list gives them, his wounds mended between
// battles (the salves, the waystone's rest). He is about level 4 after eight
// battles: level 4 comes with the seventh to the ninth.
TEST(DemoBattles, AldenAloneReachesAboutLevelFourInEightBattlesOfTheTownAndTheMeadow) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    std::vector<Encounter> town, meadow;
    for (const Encounter& e : DemoEncounters(true)) {
        if (e.map == "dm_10_7") town.push_back(e);
        if (e.map == "dm_01_0") meadow.push_back(e);
    }
    ASSERT_FALSE(town.empty());
    ASSERT_FALSE(meadow.empty());
    constexpr u32 TOWN_BATTLES = 4, BATTLES = 10;
    u32 experience = 0, fourthLevelAt = 0;
    for (u32 n = 0; n < BATTLES; ++n) {
        const Encounter& e =
            n < TOWN_BATTLES ? town[n % town.size()] : meadow[(n - TOWN_BATTLES) % meadow.size()];
        SCOPED_TRACE("battle " + std::to_string(n + 1) + ", " + e.map + " " + e.group);
        Outcome o = Fight(e, 100 + n, PRACTISED, [&] {
            Assemble({"Alden alone", {LevelOf(experience), 0, 0, 0}});
            partyBlock.members[0].experience = experience;
        });
        ASSERT_TRUE(o.won || o.lost);
        experience += o.experience;
        std::printf("battle %u, %s %s: %s, %u experience, %u in all, level %u\n", n + 1, e.map.c_str(),
                    e.group.c_str(), o.won ? "won" : "lost", o.experience, experience, LevelOf(experience));
        if (!fourthLevelAt && LevelOf(experience) >= 4) fourthLevelAt = n + 1;
    }
    EXPECT_GE(fourthLevelAt, 7u) << "the levels come too fast";
    EXPECT_LE(fourthLevelAt, 9u) << "the levels come too slowly";
    EXPECT_NE(fourthLevelAt, 0u) << "not level 4 after " << BATTLES << " battles";
}

// The longest run of cells along x that name the zone and have no touch of
// their own, as (x, z, length), of those whose ends lead to no exit (a walk
// overshooting its turn would leave the map).
std::array<u32, 3> LongestRun(const datakit::MapDesc& m, u8 zone) {
    auto at = [&](u32 x, u32 z) -> const datakit::CellDesc& { return m.cells[x * m.sizeZ + z]; };
    auto exit = [&](u32 x, u32 z) { return x < m.sizeX && !at(x, z).eventEntries.empty(); };
    std::array<u32, 3> best{0, 0, 0};
    for (u32 z = 0; z < m.sizeZ; ++z)
        for (u32 x = 0, run = 0; x < m.sizeX; ++x) {
            const datakit::CellDesc& c = at(x, z);
            // A cell with a touch of its own (a band lying in wait) stops
            // the walk: the run goes round it.
            run = !c.noEncounter && c.zone == zone && c.eventEntries.empty() ? run + 1 : 0;
            u32 first = x + 1 - run;
            if (run > best[2] && !exit(x + 1, z) && (first == 0 || !exit(first - 1, z)))
                best = {first, z, run};
        }
    return best;
}

// Half an hour of walking to and fro in the grass of each zone, every
// encounter taken back before its battle starts: a battle comes every 15 to
// 30 seconds of walking.
TEST_P(StoryMap, AWalkInTheGrassMeetsABattleEveryFifteenToThirtySeconds) {
    constexpr u32 WALK_TICKS = 45000;
    u32 zones = 0;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        if (d.name != Stage().map) continue;
        for (size_t zone = 0; zone < d.map.zones.size(); ++zone) {
            ++zones;
            SCOPED_TRACE(d.name + " zone " + std::to_string(zone));
            auto [x0, z, length] = LongestRun(d.map, static_cast<u8>(zone));
            ASSERT_GE(length, 2u);
            const u32 leg = (length - 1) * 32 / 8; // ticks from one end's centre to the other's
            u32 walked = 0, battles = 0, tick = 0;
            platform::Vec3 last{};
            PlayNewGame(4321, WALK_TICKS + 500, [&] {
                if (tick++ == 0) {
                    // After the four have met, when the cellar and the plains
                    // send their battles too.
                    eventInterpreter.SetFlagRange(mkdemo::FLAG_PARTY_MET, mkdemo::FLAG_PARTY_MET, true);
                    EnterMap(d.name.c_str());
                    // In the middle of the run's first cell, of the map's own size.
                    const u32 cell = 32u << d.map.cellShift;
                    f32 x = static_cast<f32>(x0 * cell + cell / 2),
                        fz = static_cast<f32>(z * cell + cell / 2);
                    gameGlobals.playerPosition = {x, fieldObjectLayer.GetFloorHeightAt(x, fz, 0), fz};
                    fieldState.playerFloor = 0;
                    // Where a script's transfer leaves the player once it ends.
                    SelectMember(partyBlock.currentMember);
                    fieldObjectLayer.SetPositionOnFloor(x, fz, 0, 0);
                    StartMapMode();
                    last = gameGlobals.playerPosition;
                    return false;
                }
                if (gameLoop.currentScene == EncounterTransitionFrame) {
                    ++battles;
                    gameLoop.currentScene = FieldFrame;
                }
                const platform::Vec3& p = gameGlobals.playerPosition;
                if (p.x != last.x || p.z != last.z) ++walked;
                last = p;
                bool right = (tick / leg) % 2 == 0;
                platform::InjectKeyState(platform::DIK_RIGHT, right);
                platform::InjectKeyState(platform::DIK_LEFT, !right);
                if (tick < WALK_TICKS) return false;
                platform::InjectKeyState(platform::DIK_RIGHT, false);
                platform::InjectKeyState(platform::DIK_LEFT, false);
                return true;
            });
            ASSERT_GT(battles, 0u);
            f32 seconds = static_cast<f32>(walked) * 0.04f;
            std::printf("%s zone %zu: %u battles in %.0f s of walking, one every %.1f s\n", d.name.c_str(),
                        zone, battles, seconds, seconds / static_cast<f32>(battles));
            EXPECT_GE(walked, WALK_TICKS * 9 / 10) << "the walk was held up";
            EXPECT_GE(seconds / static_cast<f32>(battles), 15.0f);
            EXPECT_LE(seconds / static_cast<f32>(battles), 30.0f);
        }
    }
    EXPECT_GT(zones, 0u) << Stage().map << " has no encounter zone";
}

// ---- The battles as they start ----

// Every placement the demo builds, started in the game on the demo's files
// by the party prepare readies (whoever acts is placed by the game's own
// setup), checked before its first frame and ended again.
void ForEachPlacementStarted(const std::function<void()>& prepare,
                             const std::function<void(const mkdemo::DemoPlacement&)>& check) {
    const std::vector<mkdemo::DemoPlacement> placements = mkdemo::BuildDemoPlacements();
    ASSERT_FALSE(placements.empty());
    PlayNewGame(5, 400, [&] {
        for (const mkdemo::DemoPlacement& p : placements) {
            SCOPED_TRACE(p.file);
            prepare();
            if (!StartBattle(p.file.c_str(), "bg_00", 5, 5, BATTLE_MUSIC)) {
                ADD_FAILURE() << "the battle does not start";
                continue;
            }
            check(p);
            EndBattle();
        }
        gameLoop.currentScene = FieldFrame;
        return true;
    });
}

// Every member's basic attack, with each weapon of the demo the member may
// wield, starts against every monster a battle of the demo sends: a gun's
// shot or a fist passes over a target lower than the weapon is held, so
// each monster stands tall enough for them, and none of the weapons waits
// for ammunition the party has none of.
TEST(DemoBattles, EveryMembersBasicAttackWithEachWeaponTheyWieldStartsAgainstEveryMonster) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    const std::vector<mkdemo::DemoItem> items = mkdemo::BuildDemoItems();
    u32 tried = 0;
    ForEachPlacementStarted(
        [] {
            Assemble({"the four", {5, 5, 5, 5}});
        },
        [&](const mkdemo::DemoPlacement&) {
            for (const mkdemo::DemoItem& item : items) {
                if (item.category != ITEM_WEAPON) continue;
                for (u8 i = 0; i < PARTY_SIZE; ++i) {
                    if (!(item.desc.bytes.at(12) & (0x80u >> i))) continue;
                    PartyMember& m = partyBlock.members[i];
                    const u8 worn = m.equipment[0];
                    m.equipment[0] = item.id;
                    ComputePartyDerivedStats();
                    for (const EnemyActor& e : battleState.enemies) {
                        if (e.presence == 0) continue;
                        m.target = e.slot;
                        EXPECT_EQ(PerformAction(&m, ACTION_BASIC_ATTACK), 1)
                            << "member " << int(i) << " with weapon " << int(item.id) << " (attack kind "
                            << int(m.attackKind) << ") refuses enemy " << int(e.slot) << ", " << int(e.height)
                            << " high";
                        m.actionFlags = 0;
                        m.motion = MOTION_STAND;
                        ++tried;
                    }
                    m.equipment[0] = worn;
                    ComputePartyDerivedStats();
                }
            }
        });
    EXPECT_GT(tried, 0u);
}

// The screen's rectangle a battle's combatants are seen in: the member
// panel covers its top 96 rows.
constexpr f32 PANEL_BOTTOM = 96, SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480;

// Where an enemy's sprite, standing at x, z, lies on the screen as the
// last frame drawn saw it: a billboard as wide as its cell, on its feet.
struct ScreenBox {
    f32 left, top, right, bottom;
};
ScreenBox OnScreen(const EnemyActor& e, f32 x, f32 z) {
    f32 lx = x - e.halfWidth, ty = static_cast<f32>(e.height), rx = x + e.halfWidth, by = 0;
    graphicsDevice.ProjectToScreen(&lx, &ty, -z);
    graphicsDevice.ProjectToScreen(&rx, &by, -z);
    return {lx, ty, rx, by};
}

// Every band the demo sends, as the party the story brings meets it (the
// groups of the grass, the bands lying in wait on the README's way, the
// warden): from the first frame of the running battle, the camera's sweep
// over, until the camera has come down on the controlled member, every
// enemy where it stands as the battle begins is seen wholly on the screen,
// below the member panel. Nobody presses anything, so the view is the one
// the battle opens on.
TEST(DemoBattles, EveryEnemyOfEveryBandIsOnScreenBelowThePanelAsTheBattleOpens) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    std::vector<std::pair<Encounter, StoryParty>> bands;
    for (const Encounter& e : DemoEncounters())
        for (const StoryParty& party : StageOf(e.map)->parties)
            bands.push_back({e, party});
    for (const Ambush& a : AmbushesOnTheRoute())
        bands.push_back({a.battle, a.four ? JUST_MET : ALDEN_NEW});
    bands.push_back({WARDEN, {"the four at 3", {3, 3, 3, 3}}});
    std::vector<std::string> seen;
    for (const auto& [e, party] : bands) {
        // A party's levels move nobody: each band once alone and once for
        // the four is enough.
        const bool four =
            std::count_if(party.levels.begin(), party.levels.end(), [](u8 l) { return l > 0; }) > 1;
        const std::string key = e.group + (four ? " for the four" : " alone");
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        SCOPED_TRACE(e.map + " " + key);
        bool settled = false, off = false;
        // Where each enemy stood as the running battle began (one that joins
        // later comes wherever there is room).
        std::array<std::array<f32, 2>, ENEMY_SLOTS> spots{};
        std::array<bool, ENEMY_SLOTS> began{};
        // Without the techniques on their shortcuts, whose own views would
        // take the camera elsewhere.
        StoryParty plain = party;
        plain.techniques = false;
        Fight(
            e, 11, IDLE, [&] { Assemble(plain); },
            [&](u32 frame) {
                // The frame that hands over from the sweep still shows the
                // sweep's last view.
                if (frame == 0) {
                    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
                        spots[i] = {battleState.enemies[i].x, battleState.enemies[i].z};
                        began[i] = battleState.enemies[i].presence != 0;
                    }
                    return false;
                }
                for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
                    const EnemyActor& enemy = battleState.enemies[i];
                    if (!began[i]) continue;
                    ScreenBox b = OnScreen(enemy, spots[i][0], spots[i][1]);
                    if (b.left >= 0 && b.right <= SCREEN_WIDTH && b.top >= PANEL_BOTTOM &&
                        b.bottom <= SCREEN_HEIGHT)
                        continue;
                    off = true;
                    ADD_FAILURE() << "enemy " << int(i) << " standing at (" << spots[i][0] << ", "
                                  << spots[i][1] << ") is seen at x " << b.left << " to " << b.right << ", y "
                                  << b.top << " to " << b.bottom << " in frame " << frame
                                  << " of the running battle";
                }
                const PartyMember& c = partyBlock.members[battleState.controlledMember & 3];
                const f32 wanted[3] = {c.x, c.y + 16, c.z};
                settled = std::equal(wanted, wanted + 3, battleState.cameraTarget) &&
                          static_cast<i16>(battleState.battleMap->cameraValues[1]) == 70 &&
                          static_cast<i16>(battleState.battleMap->cameraValues[2]) == 130;
                return settled || off || frame > 100;
            });
        if (!off) {
            EXPECT_TRUE(settled) << "the camera never came down on the controlled member";
        }
    }
}

// ---- The figures as they walk ----

// The way a figure walks on the screen, and the view PaintCharacterFrame
// paints that it is seen in: from the back going up the screen (away from
// the eye), from the front coming down it, from the side it goes to across
// it. The keys are the README's: Up walks up the screen, Right to its right.
struct Walk {
    u8 key;
    const char* way;
    u32 view;
};
constexpr u32 VIEW_FRONT = 0, VIEW_BACK = 1, VIEW_LEFT = 2, VIEW_RIGHT = 3, NO_VIEW = 4;
const char* const VIEW_NAMES[] = {"the front", "the back", "the left side", "the right side", "no view"};
const Walk WALKS[] = {
    {platform::DIK_UP, "up the screen", VIEW_BACK},
    {platform::DIK_DOWN, "down the screen", VIEW_FRONT},
    {platform::DIK_LEFT, "to the screen's left", VIEW_LEFT},
    {platform::DIK_RIGHT, "to the screen's right", VIEW_RIGHT},
};

// The way a figure that went from a to b went on the screen, through the
// camera of the last frame drawn (the layer draws a place's z reversed): a
// way of WALKS, or "nowhere" for less than a pixel.
const char* WayOnScreen(const platform::Vec3& a, const platform::Vec3& b) {
    f32 ax = a.x, ay = a.y, bx = b.x, by = b.y;
    graphicsDevice.ProjectToScreen(&ax, &ay, -a.z);
    graphicsDevice.ProjectToScreen(&bx, &by, -b.z);
    const f32 dx = bx - ax, dy = by - ay;
    if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return "nowhere";
    if (std::fabs(dy) > std::fabs(dx)) return dy < 0 ? WALKS[0].way : WALKS[1].way;
    return dx < 0 ? WALKS[2].way : WALKS[3].way;
}

// A walking figure as the frame just drawn shows it: the object of the
// layer, the sheet file it was loaded from (in the demo's chara folder) and
// the outfit painted on it, where it stands and whether it walks.
struct Figure {
    const FieldObjectLayer& layer;
    u16 object;
    std::string sheetFile;
    const mkdemo::Outfit& outfit;
    platform::Vec3 at;
    bool walking;
};

// The view a figure is drawn in: the frame its animation is at (a walk's
// frames are all of one view), cut from its sheet file's image, against
// every view and pose PaintCharacterFrame paints for its outfit. The
// closest view, and the share of the frame's pixels that differ from it.
struct SeenView {
    u32 view = NO_VIEW;
    f32 off = 1;
};
SeenView ViewDrawn(const Figure& f) {
    SeenView seen;
    const u8 animation = f.layer.ResolveDrawnAnimation(f.object);
    const SpriteSheet* sheet = f.layer.LoadedSheet(f.layer.GetObjectSheet(f.object));
    if (animation == NONE_U8 || !sheet) return seen;
    u8 step = 0;
    f.layer.GetAnimationState(nullptr, &step, nullptr, f.object);
    const SpriteAnimation& a = sheet->data.animations[animation];
    const SpriteFrame& frame = sheet->data.frames[a.steps[step % a.stepCount].frame];
    SpriteSheetData file{};
    u32 length = 0;
    std::unique_ptr<u8[]> bytes;
    platform::Image image;
    const std::string path = test_support::DemoDataFolder() + "/chara/" + f.sheetFile;
    const bool read = SpriteSheetReader::Read(path.c_str(), &file, &length, &bytes) &&
                      platform::DecodeImage(bytes.get(), length, &image);
    SpriteSheetReader::Free(&file);
    if (!read || frame.u + frame.width > image.width || frame.v + frame.height > image.height) return seen;
    for (u32 view = VIEW_FRONT; view < NO_VIEW; ++view)
        for (u32 pose = 0; pose < 3; ++pose) {
            const mkdemo::Canvas painted = mkdemo::PaintCharacterFrame(f.outfit, view, pose);
            if (painted.Width() != frame.width || painted.Height() != frame.height) continue;
            const std::vector<u8> want = painted.ToRgba8(false);
            u32 differ = 0;
            for (u32 y = 0; y < frame.height; ++y)
                for (u32 x = 0; x < frame.width; ++x) {
                    const u8* p = &image.pixels[((frame.v + y) * size_t{image.width} + frame.u + x) * 4];
                    const u8* w = &want[(y * size_t{frame.width} + x) * 4];
                    bool same = (p[3] < 128) == (w[3] < 128);
                    for (u32 c = 0; c < 3 && same && p[3] >= 128; ++c)
                        same = std::abs(p[c] - w[c]) <= 8;
                    differ += same ? 0 : 1;
                }
            const f32 off = static_cast<f32>(differ) / static_cast<f32>(frame.width * frame.height);
            if (off < seen.off) seen = {view, off};
        }
    return seen;
}

// Each arrow of WALKS held in turn, from standing, for HOLD frames: the
// way the figure went on the screen is the arrow's, and it is drawn in the
// view of that way.
class WalkCheck {
  public:
    WalkCheck() = default;
    WalkCheck(const WalkCheck&) = delete;
    WalkCheck& operator=(const WalkCheck&) = delete;
    // A game that ended mid-walk leaves no arrow held for the next.
    ~WalkCheck() {
        for (const Walk& w : WALKS)
            platform::InjectKeyState(w.key, false);
    }
    // Called after each frame drawn; true once every arrow is checked.
    bool Frame(const Figure& f) {
        if (row_ >= std::size(WALKS)) return true;
        const Walk& w = WALKS[row_];
        const u32 i = frame_++;
        if (i == 0) {
            from_ = f.at;
            platform::InjectKeyState(w.key, true);
        } else if (i == HOLD) {
            platform::InjectKeyState(w.key, false);
            SCOPED_TRACE(std::string("holding the arrow for ") + w.way);
            EXPECT_TRUE(f.walking) << "the figure does not walk";
            const char* way = WayOnScreen(from_, f.at);
            EXPECT_STREQ(way, w.way) << "from (" << from_.x << ", " << from_.z << ") to (" << f.at.x << ", "
                                     << f.at.z << ")";
            const SeenView seen = ViewDrawn(f);
            EXPECT_EQ(seen.view, w.view) << "walking " << way << ", the figure is drawn from "
                                         << VIEW_NAMES[seen.view] << ", not from " << VIEW_NAMES[w.view];
            // A frame of the field's sheets keeps its last row clear (for the
            // screens' portraits): 16 of its 512 pixels.
            EXPECT_LT(seen.off, 0.05f) << "the frame drawn is none of the painted views";
        } else if (i == HOLD + REST) {
            frame_ = 0;
            ++row_;
        }
        return false;
    }
    bool Done() const { return row_ == std::size(WALKS); }

  private:
    static constexpr u32 HOLD = 12, REST = 6;
    u32 frame_ = 0;
    size_t row_ = 0;
    platform::Vec3 from_{};
};

// The member in control in a battle of the town's grass, walked by the
// arrows: the arena keeps a member's facing z the reverse of its step's, and
// the member's battle sheet has to show its walks the right way round for it.
TEST(DemoBattles, TheMemberInControlIsSeenFromTheBackWalkingUpTheScreenAndFromTheFrontComingDown) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    const Encounter e = DemoEncounters().front();
    WalkCheck check;
    Outcome o = Fight(
        e, 11, IDLE, [] { Assemble(ALDEN_SEASONED); },
        [&](u32 frame) {
            // The frame that hands over from the sweep still shows the
            // sweep's last view.
            if (frame == 0) return false;
            const u8 c = battleState.controlledMember & 3;
            const PartyMember& m = partyBlock.members[c];
            return check.Frame({*battleState.objectLayer,
                                m.slot,
                                "pb_" + std::to_string(c) + std::to_string(m.attackKind) + ".krc",
                                mkdemo::CharacterOutfit(c),
                                {m.x, m.y, m.z},
                                m.motion == MOTION_WALK});
        });
    EXPECT_TRUE(o.fought);
    EXPECT_TRUE(check.Done()) << "the battle ended before every arrow was walked";
}

// The leader on the new game's first map, walked by the same arrows (the
// field's sheets draw a run as a walk).
TEST(DemoField, TheLeaderIsSeenFromTheBackWalkingUpTheScreenAndFromTheFrontComingDown) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    WalkCheck check;
    PlayNewGame(5, 2000, [&] {
        const u16 sheet = fieldObjectLayer.GetObjectSheet(0);
        u8 animation = 0;
        fieldObjectLayer.GetAnimationState(&animation, nullptr, nullptr, 0);
        return check.Frame({fieldObjectLayer, 0, "pc_" + std::to_string(sheet) + ".krc",
                            mkdemo::CharacterOutfit(static_cast<u8>(sheet)), gameGlobals.playerPosition,
                            animation >= ANIMATION_WALKING});
    });
    EXPECT_TRUE(check.Done()) << "the walk was cut short";
}

} // namespace

namespace battle_test {
namespace {

// Every placement of the demo starts on the demo data on each of its arena
// backdrops: every monster file, sheet and arena file they name is there
// and readable.
TEST_F(BattleTest, TheDemoBattlesStartOnTheDemoData) {
    std::string demo = test_support::DemoDataFolder();
    if (demo.empty()) GTEST_SKIP() << "this build has no demo data";
    if (demo.back() != '/') demo += '/';
    std::vector<std::string> groups;
    std::error_code ec;
    for (const std::filesystem::directory_entry& f :
         std::filesystem::directory_iterator(demo + "mon_pos", ec))
        if (f.path().extension() == ".krp") groups.push_back(f.path().stem().string());
    std::sort(groups.begin(), groups.end());
    ASSERT_FALSE(groups.empty());
    std::string exe = platform::ExeDirectory();
    test_support::UseBattleFolder(demo);
    for (const std::string& group : groups)
        for (const char* backdrop : {"bg_00", "bg_15"}) {
            SCOPED_TRACE(group + " on " + backdrop);
            for (PartyMember& m : partyBlock.members)
                m.hp = m.maxHp = 100;
            ASSERT_TRUE(StartBattle(group.c_str(), backdrop, 1, 3, BATTLE_MUSIC));
            const FieldObjectLayer& layer = *battleState.objectLayer;
            for (u16 s = 0; s < layer.sheetCount; ++s) {
                EXPECT_EQ(layer.sheets[s].flags, SHEET_LOADED) << s;
                EXPECT_GE(layer.sheets[s].data.animationCount, s < 4 ? 20 : 12) << s;
            }
            for (u8 i = 0; i < ENEMY_SLOTS && battleState.enemies[i].presence; ++i) {
                const EnemyActor& e = battleState.enemies[i];
                EXPECT_GE(e.x, ARENA_MIN + e.halfWidth);
                EXPECT_LE(e.x, ARENA_MAX - e.halfWidth);
                EXPECT_GT(e.walkSpeed, 0);
                EXPECT_TRUE(e.name);
            }
            ReleaseBattle();
        }
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
    platform::SetExeDirectory(exe.c_str());
}

} // namespace
} // namespace battle_test
