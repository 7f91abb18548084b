// The turns of screen-wide attacks with routines of the test's own, and the
// transformation of a fallen boss built from fixture files: the rebuild at
// its frame, the new form's stats, place, facing and drops, the trio's
// final form dropped into the arena.
#include <string>
#include <vector>

#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/hit_rules.h"
#include "battle/result_phases.h"
#include "battle/screen_attack.h"
#include "battle_files_fixture.h"
#include "datakit/gamedata_writer.h"
#include "field/field_object_layer.h"

namespace battle_test {
namespace {

// The slot of the attacker for each frame a routine runs, in order, so it shows both who played
// and for how long. It is shared by the free functions below and emptied in SetUp.
std::vector<u8> calls;

// Plays for three frames, adds 10 to enemy 0 and 5 to member 3, detaches.
u8 ThreeFrameAttack(Actor* actor) {
    calls.push_back(actor->slot);
    // The first two frames only count up. The third adds the damage and detaches, so a full turn
    // leaves three entries in calls.
    if (++actor->actionFrames < 3) return 1;
    AddScreenAttack(10, actor->slot, FIRST_ENEMY_SLOT);
    AddScreenAttack(5, actor->slot, 3);
    actor->actionFlags |= ACTION_DETACHED;
    return 1;
}

// Strikes at once and knocks member 2 into its hurt pose.
u8 StrikeAndHurtMemberTwo(Actor* actor) {
    calls.push_back(actor->slot);
    AddScreenAttack(7, actor->slot, FIRST_ENEMY_SLOT);
    // This happens during the striker's own turn, after member 2 registered but before its turn
    // comes, which is the case the scene has to notice.
    partyBlock.members[2].motion = MOTION_HURT;
    actor->actionFlags |= ACTION_DETACHED;
    return 1;
}

// Ends its action instead of detaching.
u8 EndsWithoutDetaching(Actor* actor) {
    calls.push_back(actor->slot);
    // Clearing the flags means the detached flag never appears, so the scene must also take a
    // vanished action as the end of a turn.
    actor->actionFlags = 0;
    return 1;
}

class ScreenAttackTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        calls.clear();
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            Member(i, 300.0f + 40 * i, 600);
        Enemy(0, 900, 600);
    }
    // The action is marked as started before it registers, as the scene passes over a registered
    // member whose action is gone. BeginScreenAttack counts the attacker and sets the bit of its
    // slot: members 0 and 2 give 0x01 | 0x04 = 0x05.
    void Register(u8 member, ActionRoutine routine) {
        PartyMember& m = partyBlock.members[member];
        m.actionFlags = ACTION_STARTED;
        m.actionRoutine = routine;
        BeginScreenAttack(&m);
    }
    // The battle frame's hand-over into the scene.
    void StartScene() {
        // Turn, targets and sums start from zero, while the registrations are kept. A test that
        // wants damage already waiting must therefore set it after this call.
        battleState.screenAttackTurn = 0;
        battleState.screenAttackTargets = 0;
        for (i32& d : battleState.screenAttackDamage)
            d = 0;
        gameLoop.currentScene = ScreenAttackFrame;
    }
    // Plays until the scene hands back to the battle. The limit stops a scene that never ends, and
    // the check after the loop then reports it.
    u32 PlayScene() {
        u32 frames = 0;
        while (gameLoop.currentScene == ScreenAttackFrame && frames < 100) {
            ScreenAttackFrame();
            ++frames;
        }
        EXPECT_EQ(gameLoop.currentScene, BattleMainFrame);
        return frames;
    }
};

TEST_F(ScreenAttackTest, TurnsPlayInSlotOrderAndTheSummedDamageLandsAfterTheLast) {
    // Registered in reverse on purpose: the turns must follow the slots, not the order of
    // registration.
    Register(2, ThreeFrameAttack);
    Register(0, ThreeFrameAttack);
    EXPECT_EQ(battleState.screenAttackCount, 2);
    EXPECT_EQ(battleState.screenAttackers, 0x05);
    StartScene();
    // Two turns of three frames need six calls, so after five the first attacker's damage is
    // already summed but the last turn is still open.
    for (int frame = 0; frame < 5; ++frame)
        ScreenAttackFrame();
    EXPECT_EQ(battleState.enemies[0].hp, 1000u) << "nothing lands before the last turn ends";
    PlayScene();
    EXPECT_EQ(calls, (std::vector<u8>{0, 0, 0, 2, 2, 2}));
    // Both attackers add 10 to the enemy and 5 to member 3: 1000 - 20 = 980 and 1000 - 10 = 990.
    EXPECT_EQ(battleState.enemies[0].hp, 980u);
    EXPECT_EQ(partyBlock.members[3].hp, 990u);
    EXPECT_EQ(battleState.spotlightMember, 3) << "the member the summed damage hit last";
    EXPECT_EQ(battleState.screenAttackCount, 0);
    EXPECT_EQ(battleState.screenAttackers, 0);
}

TEST_F(ScreenAttackTest, AnAttackerHurtBeforeItsTurnLosesItButItsDamageStillLands) {
    Register(0, StrikeAndHurtMemberTwo);
    Register(2, ThreeFrameAttack);
    partyBlock.members[2].actionFrames = 2; // already added damage to come
    StartScene();
    // Set after StartScene, which would wipe it. The sum and the target's bit go together. With
    // the 7 of the strike the enemy loses 10, although member 2 never plays.
    battleState.screenAttackDamage[FIRST_ENEMY_SLOT] = 3;
    battleState.screenAttackTargets = 1u << FIRST_ENEMY_SLOT;
    PlayScene();
    EXPECT_EQ(calls, (std::vector<u8>{0}));
    EXPECT_EQ(battleState.enemies[0].hp, 990u);
}

TEST_F(ScreenAttackTest, SlotZeroPlaysEvenWhenHurt) {
    Register(0, ThreeFrameAttack);
    // The same pose costs member 2 its turn in the test above; slot 0 is exempt and plays all
    // three frames.
    partyBlock.members[0].motion = MOTION_HURT;
    StartScene();
    PlayScene();
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ScreenAttackTest, StaleRegistrationsAndUndetachedEndsCloseTheScene) {
    Register(1, ThreeFrameAttack);
    // The registration stays behind without an action. Its turn must be skipped without calling
    // the routine, so only slot 3 appears in calls.
    partyBlock.members[1].actionFlags = 0; // cancelled by a hit before the scene
    Register(3, EndsWithoutDetaching);
    StartScene();
    EXPECT_LE(PlayScene(), 3u);
    EXPECT_EQ(calls, (std::vector<u8>{3}));
    EXPECT_EQ(battleState.screenAttackers, 0);
}

TEST_F(ScreenAttackTest, ADecidedFrameForgetsItsRegistrations) {
    Register(0, ThreeFrameAttack);
    ClearScreenAttacks();
    EXPECT_EQ(battleState.screenAttackCount, 0);
    EXPECT_EQ(battleState.screenAttackers, 0);
}

TEST(BossForms, EachFirstFormHasItsNextForm) {
    struct Case {
        u8 type;
        const char* form;
        u8 level;
    };
    // Type 0 gets the same form and level as type 15. The level is reset before each call, so a
    // value left by the previous case cannot pass.
    const Case cases[] = {{7, "m_17", 75},  {8, "m_18", 75},  {9, "m_19", 75}, {13, "m_24", 80},
                          {14, "m_25", 80}, {15, "m_26", 80}, {0, "m_26", 80}};
    for (const Case& c : cases) {
        u8 level = 0;
        EXPECT_STREQ(NextBossForm(c.type, &level), c.form) << int(c.type);
        EXPECT_EQ(level, c.level) << int(c.type);
    }
}

datakit::MonsterDesc Form(const char* name, u8 behaviour, u8 sheet, std::vector<u8> drops) {
    datakit::TableDesc t;
    // Everything starts at zero and only the fields these tests read or need are filled in, so a
    // new expectation may need its field set here first.
    t.bytes.assign(MONSTER_TABLE_BYTES, 0);
    t.bytes[MONSTER_WEIGHT] = 30;
    t.bytes[MONSTER_EXP_PER_LEVEL] = 2;
    t.bytes[MONSTER_MONEY] = 9;
    t.bytes[MONSTER_ATTACK_KIND] = 5;
    t.bytes[MONSTER_BEHAVIOUR] = behaviour;
    t.bytes[MONSTER_SHEET] = sheet;
    t.words.assign(MONSTER_TABLE_WORDS, 0);
    t.words[MONSTER_HP_GROWTH] = 20;
    t.words[MONSTER_ACCURACY] = 60;
    t.words[MONSTER_EVASION] = 20;
    // The base of the hit points. With a growth of 20 per level, a form at level 75 has 500 + 75 *
    // 20 = 2000.
    t.dwords = {500};
    // The third list holds the drops in groups of three numbers, so the six given for the second
    // form make two entries.
    t.byteLists = {{}, {}, std::move(drops)};
    datakit::MonsterDesc m;
    m.names = {name};
    m.tables = {t};
    return m;
}

class BossTest : public BattleFilesTest {
  protected:
    void SetUp() override {
        BattleFilesTest::SetUp();
        // The second form: other drops (two entries) and the other sheet.
        ASSERT_TRUE(datakit::WriteMonsterInto(
            dir.path(), "m_17", Form("Second", 0, 1, {ITEM_USABLE, 3, 100, ITEM_WEAPON, 2, 100})));
        ASSERT_TRUE(datakit::WriteMonsterInto(dir.path(), "m_23", Form("Final", 0, 1, {})));
        InstallBattleScenes();
    }
};

TEST_F(BossTest, AFallenBossBurstsAndComesBackAsItsNextFormAtFrameFifty) {
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 5, 5, 16));
    EnemyActor& boss = battleState.enemies[0];
    // The type alone makes an ordinary enemy of the fixture a boss with a next form.
    boss.behaviourType = 7;
    boss.y = 40; // in the air: the new form bursts where the old one hangs
    boss.facingX = -1;
    boss.facingZ = 0.5f;
    f32 x = boss.x, z = boss.z;
    // The camera starts on the middle of the boss, at half its height, so it has hardly any way to
    // go before the burst begins.
    battleState.cameraTarget[0] = boss.x;
    battleState.cameraTarget[1] = boss.y + (boss.height >> 1);
    battleState.cameraTarget[2] = boss.z;
    gameLoop.currentScene = BattleMainFrame;
    // The blow takes all the hit points, yet the boss is held at 1 and the scene changes at once.
    ChangeHp(static_cast<i32>(boss.hp), &boss);
    ASSERT_EQ(gameLoop.currentScene, BossTransformFrame);
    EXPECT_EQ(boss.hp, 1u);

    u32 frames = 0;
    // Bit 0 of bossFallMode is set when the camera arrives, and the burst's frames count from
    // there.
    while (!(battleState.bossFallMode & 1) && frames < 200) {
        BossTransformFrame();
        ++frames;
    }
    ASSERT_LT(frames, 200u) << "the camera never arrived";
    // bossFallFrame counts the burst's frames; the camera's arrival frame
    // was its frame 0.
    while (battleState.bossFallFrame < 50)
        BossTransformFrame();
    EXPECT_EQ(boss.level, 5) << "still the first form before frame 50";
    // The counter already stands at 50, and this call is the one that plays frame 50 and swaps the
    // form. Up to here the old level must still be in place.
    BossTransformFrame();
    EXPECT_EQ(boss.level, 75);
    EXPECT_EQ(boss.hp, 500u + 75u * 20u);
    EXPECT_EQ(boss.presence, 25);
    EXPECT_EQ(boss.slot, FIRST_ENEMY_SLOT);
    EXPECT_EQ(boss.x, x);
    EXPECT_EQ(boss.y, 40);
    EXPECT_EQ(boss.z, z);
    EXPECT_EQ(boss.facingX, -1);
    EXPECT_EQ(boss.facingZ, 0.5f);
    EXPECT_EQ(boss.halfWidth, 10) << "the box of the new sheet (20 wide)";
    EXPECT_EQ(battleState.objectLayer->GetObjectSheet(FIRST_ENEMY_SLOT), BATTLE_MONSTER_SHEETS);
    // The boss's sheet now drops what the new form drops; what the first
    // form had dropped stays to be handed out.
    ASSERT_EQ(battleDropTables.Count(), 2);
    EXPECT_EQ(battleDropTables[0].Count(), 2);
    EXPECT_EQ(battleDropTables[0].ids[0], 3);
    EXPECT_EQ(battleDropTables[1].Count(), 1);
    EXPECT_EQ(battleDropTables[1].ids[0], 0);
    // The rest of the burst plays out with the new form in place; the counter stands at 101 when
    // the battle takes over again.
    while (gameLoop.currentScene == BossTransformFrame && battleState.bossFallFrame < 120)
        BossTransformFrame();
    EXPECT_EQ(gameLoop.currentScene, BattleMainFrame);
    EXPECT_EQ(battleState.bossFallFrame, 101);
}

TEST_F(BossTest, WithoutItsNextFormTheBossSimplyFalls) {
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 5, 5, 16));
    EnemyActor& boss = battleState.enemies[0];
    // The type asks for a form whose file is missing, so the transformation must end in a plain
    // fall: hit points at 0, no ailment left and the first form's level unchanged.
    boss.behaviourType = 8; // "m_18" is not there
    ChangeHp(static_cast<i32>(boss.hp), &boss);
    for (int frame = 0; frame < 400 && gameLoop.currentScene == BossTransformFrame; ++frame)
        BossTransformFrame();
    EXPECT_EQ(gameLoop.currentScene, BattleMainFrame);
    EXPECT_EQ(boss.hp, 0u);
    EXPECT_EQ(boss.ailments, 0);
    EXPECT_EQ(boss.level, 5);
}

TEST_F(BossTest, TheTrioVanishesWithoutRewardsAndItsFinalFormDrops) {
    ASSERT_TRUE(StartBattle("t_003", "bg_t", 5, 5, 16));
    u8 types[3] = {10, 11, 12};
    for (u8 i = 0; i < 3; ++i)
        battleState.enemies[i].behaviourType = types[i];
    // Two of the three have fallen already and are still fading, so the blow to the first is the
    // one that completes the trio.
    battleState.enemies[1].hp = 0;
    battleState.enemies[1].presence = 4; // still fading
    battleState.enemies[2].hp = 0;
    battleState.enemies[2].presence = 9;
    ChangeHp(static_cast<i32>(battleState.enemies[0].hp), &battleState.enemies[0]);
    ASSERT_EQ(gameLoop.currentScene, BossTransformFrame);
    // Mode 2 has bit 0 clear: the scene waits for all three to vanish before it sets the bit.
    EXPECT_EQ(battleState.bossFallMode, 2);
    u32 frames = 0;
    while (!(battleState.bossFallMode & 1)) {
        BossTransformFrame();
        ++frames;
        ASSERT_LT(frames, 100u);
    }
    EXPECT_EQ(frames, 25u) << "the slowest countdown (the fallen boss's 25) and its removal";
    for (const EnemyActor& e : battleState.enemies)
        EXPECT_EQ(e.presence, 0);
    // Vanishing and arriving are separate frames. The arena is empty here, and the next call
    // places the final form and returns to the battle.
    EXPECT_EQ(gameLoop.currentScene, BossTransformFrame);
    BossTransformFrame();
    EXPECT_EQ(gameLoop.currentScene, BattleMainFrame);
    const EnemyActor& last = battleState.enemies[0];
    // The final form takes over the first enemy's record, but not its place: it appears in the air
    // at 640, 320, 640, facing right along x.
    EXPECT_EQ(last.level, 80);
    EXPECT_EQ(last.x, 640);
    EXPECT_EQ(last.y, 320);
    EXPECT_EQ(last.z, 640);
    EXPECT_EQ(last.facingX, 1);
    EXPECT_EQ(battleState.objectLayer->GetObjectSheet(FIRST_ENEMY_SLOT), BATTLE_MONSTER_SHEETS);
    // The trio's fall pays nothing, and the final form's empty list replaces the drops in table 0,
    // so there is nothing to gather.
    EXPECT_EQ(battleState.expTotal, 0u);
    EXPECT_EQ(battleState.moneyTotal, 0);
    EXPECT_EQ(battleDropTables[0].Count(), 0) << "the final form drops nothing";
    EXPECT_TRUE(GatherDrops().empty());
}

} // namespace
} // namespace battle_test
