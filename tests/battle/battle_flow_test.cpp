// The battle's scenes from the encounter on: the intro's sweep, the order of
// the hand-overs at the end of a battle frame, control passing on, the dead
// enemies' countdown with their rewards, and what the drawing decides.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "battle/actor_state.h"
#include "battle/battle_camera.h"
#include "battle/battle_drawing.h"
#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "battle_files_fixture.h"
#include "field/field_object_layer.h"
#include "gamedata/data_records.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/pad_buttons.h"

namespace battle_test {
namespace {

class BattleFlowTest : public BattleFilesTest {
  protected:
    void Begin(const char* placement = "t_001") {
        ASSERT_TRUE(StartBattle(placement, "bg_t", 1, 1, 16));
        for (u32 i = 0; i < 50; ++i)
            BattleIntroFrame();
        ASSERT_EQ(gameLoop.currentScene, BattleMainFrame);
    }
};

void OtherScene() {}

// An enemy's running action that installs a scene of its own, as a falling
// boss's transformation does.
u8 InstallOtherScene(Actor*) {
    if (!battleState.drawPass) gameLoop.currentScene = OtherScene;
    return 1;
}

TEST_F(BattleFlowTest, TheIntroSweepsFortyNineFramesAndHandsOverOnTheFiftieth) {
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
    for (u32 i = 0; i < 49; ++i) {
        BattleIntroFrame();
        ASSERT_EQ(gameLoop.currentScene, BattleIntroFrame) << i;
    }
    EXPECT_EQ(battleState.introCounter, 784);
    BattleIntroFrame();
    EXPECT_EQ(gameLoop.currentScene, BattleMainFrame);
    EXPECT_EQ(battleState.cameraTarget[0], 640);
    EXPECT_EQ(battleState.cameraTarget[2], 640);
    EXPECT_EQ(battleState.battleMap->cameraValues[1], 250);
    EXPECT_EQ(battleState.battleMap->cameraValues[2], 640);
}

TEST_F(BattleFlowTest, TheHandOverTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        void (*arrange)();
        SceneRoutine scene;
        u16 interval;
    };
    const Case cases[] = {
        {"defeat beats victory",
         [] {
             for (PartyMember& m : partyBlock.members)
                 m.hp = 0;
             battleState.enemies[0].ailments = AILMENT_PARALYSIS;
         },
         BattleDefeatFrame, 40},
        {"paralysed enemies count as gone", [] { battleState.enemies[0].ailments = AILMENT_PARALYSIS; },
         BattleVictoryFrame, 40},
        {"the last enemy still fading slows the frames",
         [] {
             battleState.enemies[0].hp = 0;
             battleState.enemies[0].presence = 20;
         },
         BattleMainFrame, 100},
        {"a completed flight",
         [] {
             // The member who does not push on loses one in the frame.
             battleState.escapeThreshold = 30;
             battleState.escapeCounter = 31;
         },
         BattleEscapeFrame, 40},
        {"a scene installed in the frame is kept",
         [] {
             battleState.escapeThreshold = 30;
             battleState.escapeCounter = 31;
             EnemyActor& e = battleState.enemies[0];
             e.actionFlags = ACTION_STARTED;
             e.actionRoutine = InstallOtherScene;
         },
         OtherScene, 40},
        {"an event battle never flees", [] { battleState.escapeCounter = 0xFFFFFFFFu; }, BattleMainFrame, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        gameLoop.frameInterval = 40;
        c.arrange();
        BattleMainFrame();
        EXPECT_EQ(gameLoop.currentScene, c.scene);
        EXPECT_EQ(gameLoop.frameInterval, c.interval);
        ReleaseBattle();
        ResetBattle();
        for (PartyMember& m : partyBlock.members)
            m.hp = m.maxHp = 100;
    }
}

void MenuScene() {}
void ScreenAttackScene() {}

// The menu key opens the command menu once the battle is under way, on a
// fresh press, and not while the last enemies fade, in the frame a
// screen-wide attack begins, or once the party got away.
TEST_F(BattleFlowTest, TheMenuKeyOpensTheMenuOnlyOnceTheBattleIsUnderWay) {
    struct Case {
        const char* what;
        u16 pressed;
        void (*arrange)();
        SceneRoutine scene;
    };
    const Case cases[] = {
        {"a fresh press", PAD_MENU, [] {}, MenuScene},
        {"the key held from before", 0, [] {}, BattleMainFrame},
        {"the last enemy fading", PAD_MENU,
         [] {
             battleState.enemies[0].hp = 0;
             battleState.enemies[0].presence = 20;
         },
         BattleMainFrame},
        {"a screen-wide attack beginning", PAD_MENU, [] { battleState.screenAttackCount = 1; },
         ScreenAttackScene},
        {"a completed flight", PAD_MENU,
         [] {
             battleState.escapeThreshold = 30;
             battleState.escapeCounter = 31;
         },
         BattleEscapeFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
        battleScenes.commandMenu = MenuScene;
        battleScenes.screenAttack = ScreenAttackScene;
        // Through the intro's sweep the key does nothing.
        controller.pressedButtons = PAD_MENU;
        for (u32 i = 0; i < 50; ++i) {
            ASSERT_EQ(gameLoop.currentScene, BattleIntroFrame);
            BattleIntroFrame();
        }
        ASSERT_EQ(gameLoop.currentScene, BattleMainFrame);
        c.arrange();
        controller.pressedButtons = c.pressed;
        BattleMainFrame();
        EXPECT_EQ(gameLoop.currentScene, c.scene);
        controller.pressedButtons = 0;
        ReleaseBattle();
        ResetBattle();
        for (PartyMember& m : partyBlock.members)
            m.hp = m.maxHp = 100;
    }
}

TEST_F(BattleFlowTest, ControlPassesOnOnlyWithinAUnitedParty) {
    Begin();
    partyBlock.members[0].hp = 0;
    partyBlock.members[1].ailments = AILMENT_BIND;
    BattleMainFrame();
    EXPECT_EQ(battleState.controlledMember, 2) << "past the fallen and the bound";
    ReleaseBattle();

    partyBlock.partyUnited = 0;
    partyBlock.currentMember = 1;
    partyBlock.members[0].hp = 100;
    partyBlock.members[1].ailments = 0;
    Begin();
    partyBlock.members[1].hp = 0;
    BattleMainFrame();
    EXPECT_EQ(battleState.controlledMember, 1) << "nobody else is in the battle";
    EXPECT_EQ(gameLoop.currentScene, BattleDefeatFrame);
}

TEST_F(BattleFlowTest, AFallenEnemyFadesAndGoesWithItsRewardsOnTheTwentyFifthFrame) {
    Begin();
    EnemyActor& e = battleState.enemies[0];
    e.hp = 0;
    u16 exp = e.expReward;
    u8 money = e.moneyReward;
    ASSERT_GT(exp, 0);
    for (u32 f = 1; f < 25; ++f) {
        BattleMainFrame();
        ASSERT_EQ(e.presence, 25 - f) << f;
    }
    EXPECT_EQ(battleState.expTotal, 0u);
    u32 before = platform::RandomState();
    BattleMainFrame();
    EXPECT_EQ(e.presence, 0);
    EXPECT_EQ(battleState.expTotal, exp);
    EXPECT_EQ(battleState.moneyTotal, money);
    EXPECT_EQ(battleDropTables[0].obtained[0], 1) << "a drop of 100 %";
    EXPECT_FALSE(battleState.objectLayer->IsObjectReady(FIRST_ENEMY_SLOT));
    // The countdown's frame drew one number for the one drop entry; the
    // camera and the members may draw more, never fewer.
    EXPECT_GE(DrawsBetween(before, platform::RandomState()), 1);
    BattleMainFrame();
    EXPECT_EQ(gameLoop.currentScene, BattleVictoryFrame);
}

TEST_F(BattleFlowTest, TintsFollowTheFirstRuleThatApplies) {
    Begin("t_003");
    struct Case {
        u8 slot;
        u32 hp;
        u8 presence, ailments;
        u32 tint;
    };
    const Case cases[] = {
        {4, 0, 25, AILMENT_BIND, 0xFFC8C8FF},
        {4, 0, 1, 0, 0xFF0808FF},
        {0, 10, 0, AILMENT_BIND | AILMENT_POISON, 0xFF0000FF},
        {0, 10, 0, AILMENT_PARALYSIS | AILMENT_POISON, 0xFFFFFF00},
        {5, 10, 25, AILMENT_POISON, 0xFF00FF00},
        {0, 10, 0, AILMENT_SLOW | AILMENT_STUN, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Actor* a = CombatantOfSlot(c.slot);
        a->hp = c.hp;
        a->ailments = c.ailments;
        if (c.slot >= FIRST_ENEMY_SLOT) battleState.enemies[c.slot - FIRST_ENEMY_SLOT].presence = c.presence;
        bool keep = true;
        EXPECT_EQ(SpriteTintOf(a, &keep), c.tint) << int(c.slot) << " " << int(c.ailments);
        EXPECT_FALSE(keep);
    }
    EXPECT_EQ(SpriteQuadOf(&battleState.enemies[1]), BATTLE_WORLD_QUAD_SHEETS + 5);
}

TEST_F(BattleFlowTest, PopupsAgeOnlyWhileTheBattleRuns) {
    Begin();
    DamagePopup& p = battleState.popups[0];
    p = DamagePopup{POPUP_AP, 120, 640, 0, 640, 0};
    DrawDamagePopups(0);
    EXPECT_EQ(p.age, 0) << "paused";
    for (u32 i = 0; i < 25; ++i)
        DrawDamagePopups(1);
    EXPECT_EQ(p.age, 25);
    EXPECT_EQ(p.kind, POPUP_AP);
    DrawDamagePopups(1);
    EXPECT_EQ(p.kind, POPUP_FREE) << "drawn for ages 0 to 25";
}

// Every live popup's glyphs where the drawing puts them.
std::vector<PopupGlyph> LiveGlyphs() {
    std::vector<PopupGlyph> all;
    for (const DamagePopup& p : battleState.popups) {
        if (p.kind == POPUP_FREE) continue;
        PopupGlyph glyphs[POPUP_GLYPH_MAX];
        u32 n = LayOutDamagePopup(p, glyphs);
        all.insert(all.end(), glyphs, glyphs + n);
    }
    return all;
}

// What a player reads off the screen: the glyphs in rows, a run of glyphs
// side by side on one row as one word, label and digits decoded from their
// atlas cells ("AP12", "110").
std::vector<std::string> ReadPopups() {
    std::vector<PopupGlyph> all = LiveGlyphs();
    std::sort(all.begin(), all.end(),
              [](const PopupGlyph& a, const PopupGlyph& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<std::string> words;
    for (size_t i = 0; i < all.size(); ++i) {
        const PopupGlyph& g = all[i];
        bool joins = i > 0 && all[i - 1].y == g.y && g.x - all[i - 1].x <= POPUP_GLYPH_SIZE + 0.5f;
        if (!joins) words.emplace_back();
        u32 cell = static_cast<u32>(g.u / 0.125f + 0.5f) + (g.v > 0.6f ? 8 : 0);
        const char* labels[] = {"", "", "A", "P", "E", "N"};
        words.back() += cell < 10 ? std::string(1, static_cast<char>('0' + cell)) : labels[cell - 8];
    }
    return words;
}

// Pairs of glyph squares that overlap: centres closer than a glyph on both
// axes (a popup's own glyphs sit exactly a glyph apart).
u32 OverlappingGlyphs() {
    std::vector<PopupGlyph> all = LiveGlyphs();
    u32 overlaps = 0;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (std::fabs(all[i].x - all[j].x) < POPUP_GLYPH_SIZE &&
                std::fabs(all[i].y - all[j].y) < POPUP_GLYPH_SIZE)
                ++overlaps;
    return overlaps;
}

// What each live popup says, as ReadPopups spells it.
std::vector<std::string> LivePopupNumbers() {
    std::vector<std::string> numbers;
    for (const DamagePopup& p : battleState.popups) {
        if (p.kind == POPUP_FREE) continue;
        const char* labels[] = {"", "", "AP", "EN"};
        numbers.push_back(labels[p.kind] +
                          std::to_string(p.value < 0 ? -static_cast<i64>(p.value) : p.value));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// How far up the screen a popup on the combatant rises, from its first
// frame to where it stays.
f32 PopupRiseOn(const Actor* on) {
    DamagePopup p{POPUP_HP, 80, on->x, on->y + (on->height >> 1), on->z, 0, 0, on};
    PopupGlyph first[POPUP_GLYPH_MAX], risen[POPUP_GLYPH_MAX];
    LayOutDamagePopup(p, first);
    p.age = 25; // its last frame
    LayOutDamagePopup(p, risen);
    return first[0].y - risen[0].y;
}

// The camera the popups are watched through. The bare device's, with no
// view set, squeezes a popup's rise below a glyph, so two popups clear of
// each other on their first frame stay clear. The game's, as its screen
// sets it up and the running battle steers it after the combatant it
// follows, lifts a popup more than a glyph: a row clear on the first frame
// may be crossed on a later one.
struct PopupView {
    const char* what;
    bool risesPastAGlyph; // the game's camera
};
const PopupView POPUP_VIEWS[] = {{"the bare device", false}, {"the game's camera following the enemy", true}};

// The device's camera and the screen's hold on it, put back as they were.
class CameraKept {
  public:
    CameraKept()
        : view_(graphicsDevice.view), projection_(graphicsDevice.projection), eye_(graphicsDevice.eye),
          lookAt_(graphicsDevice.lookAt), up_(graphicsDevice.up), screenDevice_(screen.device) {}
    ~CameraKept() {
        screen.SetGraphicsDevice(screenDevice_);
        graphicsDevice.view = view_;
        graphicsDevice.projection = projection_;
        graphicsDevice.eye = eye_;
        graphicsDevice.lookAt = lookAt_;
        graphicsDevice.up = up_;
    }

  private:
    platform::Matrix view_, projection_;
    platform::Vec3 eye_, lookAt_, up_;
    GraphicsDevice* screenDevice_;
};

// A popup rises for four frames, then stays where it is until its
// twenty-sixth: one made on a combatant while another of it lives ends at
// the same point unless a row keeps them apart, and the rows are its own.
TEST_F(BattleFlowTest, PopupsOnOneCombatantReadAsTheirOwnNumbersWhateverTheirTiming) {
    struct Popup {
        u32 frame;
        u8 onMember; // else on the first enemy
        u8 kind;
        i32 value;
        // The row it takes where a popup rises less than a glyph, and
        // where it rises more: a row it would cross rising is barred too.
        u8 rows[2];
    };
    struct Case {
        const char* what;
        std::vector<Popup> popups;
    };
    const Case cases[] = {
        {"two hits in one frame", {{0, 0, POPUP_HP, 110, {0, 0}}, {0, 0, POPUP_HP, 80, {1, 1}}}},
        {"three hits in one frame, each a row lower",
         {{0, 0, POPUP_HP, 110, {0, 0}}, {0, 0, POPUP_HP, 80, {1, 1}}, {0, 0, POPUP_HP, 5, {2, 2}}}},
        {"a member's AP and EN in one frame", {{0, 1, POPUP_AP, -12, {0, 0}}, {0, 1, POPUP_EN, -7, {1, 1}}}},
        {"a frame apart", {{0, 0, POPUP_HP, 110, {0, 0}}, {1, 0, POPUP_HP, 80, {1, 1}}}},
        {"four frames apart, the first just risen",
         {{0, 0, POPUP_HP, 110, {0, 0}}, {4, 0, POPUP_HP, 80, {1, 1}}}},
        {"ten frames apart", {{0, 0, POPUP_HP, 110, {0, 0}}, {10, 0, POPUP_HP, 80, {1, 1}}}},
        {"twenty-one frames apart", {{0, 0, POPUP_HP, 110, {0, 0}}, {21, 0, POPUP_HP, 80, {1, 1}}}},
        {"the first gone, its row taken again",
         {{0, 0, POPUP_HP, 110, {0, 0}}, {26, 0, POPUP_HP, 80, {0, 0}}}},
        {"three staggered",
         {{0, 0, POPUP_HP, 110, {0, 0}}, {5, 0, POPUP_HP, 80, {1, 1}}, {12, 0, POPUP_HP, 5, {2, 2}}}},
        {"the other combatant keeps its own rows",
         {{0, 0, POPUP_HP, 110, {0, 0}},
          {0, 1, POPUP_HP, 30, {0, 0}},
          {0, 0, POPUP_HP, 80, {1, 1}},
          {3, 1, POPUP_HP, 7, {1, 1}},
          {6, 1, POPUP_HP, 9, {2, 2}}}},
        {"a freed row taken again while a lower one lives",
         {{0, 0, POPUP_HP, 110, {0, 0}},
          {10, 0, POPUP_HP, 80, {1, 1}},
          {20, 0, POPUP_HP, 5, {2, 2}},
          {36, 0, POPUP_HP, 40, {0, 3}}}},
        {"a freed row passed over while rising into it would cross the live row below",
         {{0, 0, POPUP_HP, 110, {0, 0}},
          {10, 0, POPUP_HP, 80, {1, 1}},
          {26, 0, POPUP_HP, 5, {2, 2}},
          {36, 0, POPUP_HP, 40, {0, 3}}}},
    };
    for (const PopupView& view : POPUP_VIEWS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view.what) + ", " + c.what);
            CameraKept kept;
            if (view.risesPastAGlyph) {
                // As the screen sets the device up; the battle's camera then
                // steers the view through the screen.
                graphicsDevice.SetProjection(3.14159265f / 3.0f, 3000.0f);
                graphicsDevice.SetCameraUp(0.0f, 1.0f, 0.0f);
                screen.SetGraphicsDevice(&graphicsDevice);
            }
            Begin();
            EnemyActor& enemy = battleState.enemies[0];
            enemy.hp = enemy.maxHp = 1000;
            if (view.risesPastAGlyph) {
                u32 moves = 0;
                while (!MoveBattleCamera(70, 130, enemy.x, enemy.y + 16, enemy.z, 0, 1))
                    ASSERT_LT(++moves, 100u) << "the camera never gets there";
                ASSERT_GT(PopupRiseOn(&enemy), POPUP_GLYPH_SIZE);
            } else {
                ASSERT_LT(PopupRiseOn(&enemy), POPUP_GLYPH_SIZE);
            }
            u32 last = 0;
            for (const Popup& p : c.popups)
                last = std::max(last, p.frame);
            for (u32 frame = 0; frame <= last + 26; ++frame) {
                for (const Popup& p : c.popups) {
                    if (p.frame != frame) continue;
                    Actor* on =
                        p.onMember ? static_cast<Actor*>(&partyBlock.members[0]) : &battleState.enemies[0];
                    AddDamagePopup(p.kind, p.value, on);
                    EXPECT_EQ(battleState.popups[battleState.popupCursor].row, p.rows[view.risesPastAGlyph])
                        << p.value;
                }
                std::vector<std::string> read = ReadPopups();
                std::sort(read.begin(), read.end());
                EXPECT_EQ(read, LivePopupNumbers()) << "frame " << frame;
                EXPECT_EQ(OverlappingGlyphs(), 0u) << "frame " << frame;
                DrawDamagePopups(1);
            }
            EXPECT_TRUE(LivePopupNumbers().empty());
            ReleaseBattle();
            ResetBattle();
        }
}

TEST_F(BattleFlowTest, APopupARowLowerIsAGlyphLowerOnTheSamePoint) {
    Begin();
    battleState.enemies[0].hp = battleState.enemies[0].maxHp = 1000;
    ChangeHp(110, &battleState.enemies[0]);
    ChangeHp(80, &battleState.enemies[0]);
    ASSERT_EQ(battleState.popups[1].row, 1);
    PopupGlyph first[POPUP_GLYPH_MAX], second[POPUP_GLYPH_MAX];
    ASSERT_EQ(LayOutDamagePopup(battleState.popups[0], first), 3u);
    ASSERT_EQ(LayOutDamagePopup(battleState.popups[1], second), 2u);
    EXPECT_EQ(second[0].y - first[0].y, POPUP_GLYPH_SIZE);
    EXPECT_EQ(second[0].x - first[0].x, 8.0f) << "centred on the same point";
}

TEST_F(BattleFlowTest, TheTransitionSavesTheMusicAndEndsOnItsThirtySixthCall) {
    gameGlobals.currentMusicTrack = 255;
    gameGlobals.savedMusic = 7;
    u8 step = 0, countdown = 3, level = 1;
    for (u32 call = 1; call < 36; ++call)
        ASSERT_FALSE(PlayEncounterTransition(&step, &countdown, &level)) << call;
    EXPECT_TRUE(PlayEncounterTransition(&step, &countdown, &level));
    EXPECT_EQ(gameGlobals.savedMusic, 255) << "nothing played: nothing to resume";
    EXPECT_EQ(gameGlobals.savedMusicPosition, 0u);
    EXPECT_EQ(step, 8);
}

} // namespace
} // namespace battle_test
