// Building a battle from its files and giving the field back: the enemies
// and drops of a placement, the party's places, the clean-up, and starts
// that must fail without the field losing anything.
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "battle/arena_movement.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle_files_fixture.h"
#include "datakit/gamedata_writer.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "platform/files.h"
#include "support/battle_files.h"
#include "support/temp_dir.h"

namespace battle_test {
namespace {

// Starts battles by placement and background name and checks what StartBattle leaves in the
// globals battleState, partyBlock, battleDropTables and the field's object layer. A successful
// start gives up the field's sheets and creates the battle's own map and object layer;
// ReleaseBattle frees those, and EndBattle also brings the field's graphics back. SummonMonster
// and ComputeEscapeThreshold work on the enemies of the battle in progress. A test that starts
// several battles releases each one before the next, so that enemy slots and drop tables begin
// empty.
class BattleSetupTest : public BattleFilesTest {};

TEST_F(BattleSetupTest, APlacementOfThreeEntriesOfTwoKinds) {
    ASSERT_TRUE(StartBattle("t_003", "bg_t", 2, 2, 16));
    ASSERT_NE(battleState.battleMap, nullptr);
    ASSERT_NE(battleState.objectLayer, nullptr);
    EXPECT_EQ(gameLoop.currentScene, BattleIntroFrame);
    EXPECT_EQ(battleState.followFrames, 255);
    // ComputeEscapeThreshold returns 25 at the least, so -1 cannot be mistaken for a computed
    // threshold.
    EXPECT_EQ(battleState.escapeThreshold, -1);
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        SCOPED_TRACE(int(i));
        const EnemyActor& e = battleState.enemies[i];
        // Presence 0 marks a free slot. Enemy i is object FIRST_ENEMY_SLOT + i, after the party's
        // objects 0 to 3.
        if (i < 3) {
            EXPECT_EQ(e.presence, 25);
            EXPECT_EQ(e.level, 2);
            EXPECT_EQ(e.slot, FIRST_ENEMY_SLOT + i);
        } else {
            EXPECT_EQ(e.presence, 0);
        }
    }
    FieldObjectLayer& layer = *battleState.objectLayer;
    // Sheets go by kind, not by enemy: entries 0 and 2 share sheet 4, and entry 1, of the other
    // kind, has sheet 5.
    EXPECT_EQ(layer.GetObjectSheet(4), 4);
    EXPECT_EQ(layer.GetObjectSheet(5), 5);
    EXPECT_EQ(layer.GetObjectSheet(6), 4);
    // Entry 1: cell (0, 1), offsets 64 and 128; the party's cell is (1, 1).
    const EnemyActor& e1 = battleState.enemies[1];
    // A position is a border of 256, plus 256 per cell, plus the entry's offset: x = 320 and z =
    // 640.
    EXPECT_EQ(e1.x, 256 + 0 * 256 + 64);
    EXPECT_EQ(e1.z, 256 + 1 * 256 + 128);
    // The facing is the difference of the cells, (1 - 0, 1 - 1) = (1, 0); the offsets inside the
    // cell do not count.
    EXPECT_EQ(e1.facingX, 1);
    EXPECT_EQ(e1.facingZ, 0);
    EXPECT_EQ(battleState.enemies[0].facingZ, 1) << "unnormalised toward the party's cell";
    // The sheet's cell of m_t1 is 20 x 28.
    EXPECT_EQ(e1.halfWidth, 10);
    EXPECT_EQ(e1.halfDepth, 10);
    EXPECT_EQ(e1.height, 28);
    // 28385 / 81920 * 20 is about 6.93. The expected value is worked out in double and narrowed
    // only at the end.
    EXPECT_FLOAT_EQ(e1.walkSpeed, static_cast<f32>((12000 + 16385) / 81920.0 * 20));

    // One table per kind, so three enemies give two tables. A kind that drops nothing still has
    // its own empty table, which keeps the index equal to the kind's.
    ASSERT_EQ(battleDropTables.Count(), 2);
    EXPECT_EQ(battleDropTables[0].Count(), 1);
    EXPECT_EQ(battleDropTables[0].categories[0], ITEM_USABLE);
    EXPECT_EQ(battleDropTables[0].ids[0], 0);
    EXPECT_EQ(battleDropTables[0].obtained[0], 0);
    EXPECT_EQ(battleDropTables[1].Count(), 0) << "a kind without drops";

    for (u8 m = 0; m < PARTY_SIZE; ++m) {
        const PartyMember& p = partyBlock.members[m];
        // All members start on one spot, the middle of cell (1, 1) with the border added: 256 +
        // 128 + 256 = 640 on both axes.
        EXPECT_EQ(p.x, 1 * 256 + 128 + 256);
        EXPECT_EQ(p.z, 1 * 256 + 128 + 256);
        EXPECT_EQ(p.facingX, -1);
        EXPECT_EQ(p.target, NONE_U8);
        EXPECT_EQ(layer.GetObjectSheet(m), m);
    }
}

TEST_F(BattleSetupTest, LevelsStayWithinTheRangeEvenGivenUpsideDown) {
    // Several seeds give different draws between the swapped bounds 9 and 4.
    for (u32 seed : {1u, 2u, 3u, 4u}) {
        platform::SeedRandom(seed);
        ASSERT_TRUE(StartBattle("t_008", "bg_t", 9, 4, 16));
        // The loop does not look at presence, so it relies on t_008 filling every enemy slot.
        for (const EnemyActor& e : battleState.enemies) {
            EXPECT_GE(e.level, 4);
            EXPECT_LE(e.level, 9);
        }
        ReleaseBattle();
    }
}

TEST_F(BattleSetupTest, ASplitPartySetsUpOnlyTheControlledMember) {
    partyBlock.partyUnited = 0;
    partyBlock.currentMember = 2;
    // A member left at 0 HP keeps control while split: nobody else is here.
    partyBlock.members[2].hp = 0;
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
    EXPECT_EQ(battleState.controlledMember, 2);
    FieldObjectLayer& layer = *battleState.objectLayer;
    EXPECT_TRUE(layer.IsObjectReady(2));
    // The absent members get neither a ready object nor a loaded sheet.
    for (u16 m : {0, 1, 3}) {
        EXPECT_FALSE(layer.IsObjectReady(m)) << m;
        EXPECT_EQ(layer.sheets[m].flags, 0u) << m;
    }
}

TEST_F(BattleSetupTest, AUnitedPartyHandsControlToTheNextLivingMember) {
    partyBlock.currentMember = 3;
    partyBlock.members[3].hp = 0;
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
    EXPECT_EQ(battleState.controlledMember, 0) << "3 wraps to 0";
    ReleaseBattle();
    // With everyone at 0 HP the search finds no one. It has to end and leave control with
    // currentMember.
    for (PartyMember& m : partyBlock.members)
        m.hp = 0;
    partyBlock.currentMember = 1;
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
    EXPECT_EQ(battleState.controlledMember, 1) << "nobody alive: control stays";
}

TEST_F(BattleSetupTest, ABattleThatCannotBeReadStartsNothing) {
    // A monster whose table holds too few bytes to be read. The file exists, so this failure comes
    // later than that of a monster without a file.
    datakit::MonsterDesc shortTable;
    shortTable.names = {"Husk"};
    shortTable.tables = {datakit::TableDesc{{1, 2, 3}, {1}, {1}, {}, {}, {}}};
    ASSERT_TRUE(datakit::WriteMonsterInto(dir.path(), "m_short", shortTable));
    datakit::PlacementDesc p;
    p.monsterNames = {"m_short"};
    p.entries = {{0, 0, 0, 0, 0, 0}};
    ASSERT_TRUE(datakit::WritePlacementInto(dir.path(), "t_short", p));
    // The descriptor is reused: each write stores its state at that moment, so t_gone keeps the
    // single entry above and changes only the monster's name.
    p.monsterNames = {"m_gone"};
    ASSERT_TRUE(datakit::WritePlacementInto(dir.path(), "t_gone", p));
    p.monsterNames = {"m_t0"};
    // Nine entries, which the test takes to be more than a battle can hold.
    p.entries.assign(9, PlacementEntry{0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(datakit::WritePlacementInto(dir.path(), "t_nine", p));

    // The field's sheets stand for everything the field holds.
    fieldObjectLayer.AllocSheets(6);
    // A successful start would drop the sheet count to 0. Finding 6 sheets and this flag
    // afterwards shows that the field was left alone.
    fieldObjectLayer.sheets[0].flags = SHEET_LOADED;
    for (const char* name : {"t_short", "t_gone", "t_nine", "t_none", ""}) {
        SCOPED_TRACE(name);
        // Cleared each round so that a switch to the battle's intro would show.
        gameLoop.currentScene = nullptr;
        // The generator's state is compared after the call: a failed start must not shift the
        // random numbers drawn later.
        u32 state = platform::RandomState();
        EXPECT_FALSE(StartBattle(name, "bg_t", 1, 1, 16));
        EXPECT_EQ(battleState.battleMap, nullptr);
        EXPECT_EQ(battleState.objectLayer, nullptr);
        EXPECT_EQ(battleState.enemies[0].presence, 0);
        EXPECT_EQ(gameLoop.currentScene, nullptr);
        EXPECT_EQ(platform::RandomState(), state) << "no enemy level was drawn";
        EXPECT_EQ(fieldObjectLayer.sheetCount, 6);
        EXPECT_EQ(fieldObjectLayer.sheets[0].flags, SHEET_LOADED);
    }
    // The layer is global, so the sheets allocated here have to be freed by the test.
    fieldObjectLayer.FreeAllSheets();
}

TEST_F(BattleSetupTest, TheClearUpKeepsPoisonAndParalysisAndFreesTheBattle) {
    ASSERT_TRUE(StartBattle("t_003", "bg_t", 1, 1, 16));
    for (PartyMember& m : partyBlock.members)
        m.ailments = 0x3F;
    partyBlock.members[1].actionFlags = ACTION_STARTED;
    partyBlock.encounterSteps = 77;
    battleState.expTotal = 50;
    ReleaseBattle();
    EXPECT_EQ(battleState.battleMap, nullptr);
    EXPECT_EQ(battleState.objectLayer, nullptr);
    EXPECT_TRUE(battleDropTables.Empty());
    EXPECT_EQ(battleState.expTotal, 0u);
    for (const EnemyActor& e : battleState.enemies)
        EXPECT_EQ(e.presence, 0);
    for (const PartyMember& m : partyBlock.members)
        EXPECT_EQ(m.ailments, AILMENT_POISON | AILMENT_PARALYSIS);
    EXPECT_EQ(partyBlock.members[1].actionFlags, 0);
    EXPECT_EQ(partyBlock.encounterSteps, 0);
    // Again on a cleared record: nothing to free, nothing breaks.
    ReleaseBattle();
    EXPECT_EQ(battleState.battleMap, nullptr);
}

// Both ways out free the battle, but only EndBattle reloads the field's sheets. ReleaseBattle
// leaves the count at 0, which is why the battle is started a second time here.
TEST_F(BattleSetupTest, TheShutDownReleaseRebuildsNoFieldWhereTheReturnDoes) {
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
    EXPECT_EQ(fieldObjectLayer.sheetCount, 0) << "the field's sheets were given up";
    ReleaseBattle();
    EXPECT_EQ(fieldObjectLayer.sheetCount, 0) << "shut-down builds no field";
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 1, 1, 16));
    gameGlobals.savedMusic = 255;
    EndBattle();
    EXPECT_EQ(fieldObjectLayer.sheetCount, FIELD_MAP_SHEETS) << "the field's graphics are back";
    fieldObjectLayer.FreeAllSheets();
}

TEST_F(BattleSetupTest, ASummonedCopyTakesTheFirstFreeSlot) {
    ASSERT_TRUE(StartBattle("t_003", "bg_t", 2, 2, 16));
    EnemyActor& caster = battleState.enemies[0];
    caster.abilityCount = 1;
    caster.abilities = OwnedArray<AbilityEntry>::Of({{7, 2}});
    caster.motionTableLength = 3;
    caster.motionTable = OwnedArray<u8>::Of({9, 8, 7});
    // Values other than 0, so that a copy taking over the caster's whole record would be noticed.
    caster.gb = 12;
    caster.rb = 34;
    caster.en = 56;
    EnemyActor* copy = SummonMonster(&caster);
    // Three enemies occupy slots 0 to 2, so the copy goes to enemies[3], which is object 4 + 3 =
    // 7. It draws from sheet 4, the one its kind already uses.
    ASSERT_EQ(copy, &battleState.enemies[3]);
    EXPECT_EQ(copy->presence, 25);
    EXPECT_EQ(copy->gb, 0) << "a copy starts with no shots of its own";
    EXPECT_EQ(copy->rb, 0);
    EXPECT_EQ(copy->en, 0);
    EXPECT_EQ(copy->slot, 7);
    // The copy starts at the maximum, not at the caster's current HP.
    EXPECT_EQ(copy->hp, caster.maxHp);
    ASSERT_EQ(copy->motionTableLength, 3) << "the whole table, which the copy's abilities index";
    EXPECT_EQ(copy->motionTable[2], 7);
    // Each enemy owns its table. With a shared buffer, freeing one enemy would take the table away
    // from the other.
    EXPECT_NE(copy->motionTable.Data(), caster.motionTable.Data()) << "the copy's table is its own";
    EXPECT_EQ(battleState.objectLayer->GetObjectSheet(7), 4);
    // Either side is accepted; the test does not fix which one the copy faces.
    EXPECT_TRUE(copy->facingX == 1 || copy->facingX == -1);

    // Summons until the arena is full; the null result ends the loop.
    while (SummonMonster(&caster)) {
    }
    for (const EnemyActor& e : battleState.enemies)
        EXPECT_EQ(e.presence, 25);
    // A summon into a full arena must give up before drawing a random number, so the sequence
    // stays as it was.
    u32 state = platform::RandomState();
    EXPECT_EQ(SummonMonster(&caster), nullptr);
    EXPECT_EQ(platform::RandomState(), state);
}

TEST_F(BattleSetupTest, ACopyGetsItsTemplatesWholeMotionTableWhateverItsFirstAbility) {
    // The poison and the bite once gave a copy a cut table or none.
    for (u8 first : {u8{40}, u8{36}, u8{69}}) {
        SCOPED_TRACE(int(first));
        ASSERT_TRUE(StartBattle("t_003", "bg_t", 2, 2, 16));
        EnemyActor& caster = battleState.enemies[0];
        caster.abilityCount = 2;
        caster.abilities = OwnedArray<AbilityEntry>::Of({{first, 0}, {45, 3}});
        caster.motionTableLength = 5;
        caster.motionTable = OwnedArray<u8>::Of({15, 12, 30, 10, 14});
        EnemyActor* copy = SummonMonster(&caster);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->motionTableLength, 5);
        // Comparing whole vectors checks length and contents together.
        EXPECT_EQ(std::vector<u8>(copy->motionTable.begin(), copy->motionTable.end()),
                  std::vector<u8>(caster.motionTable.begin(), caster.motionTable.end()));
        ReleaseBattle();
    }
}

TEST_F(BattleSetupTest, NobodyJoinsAnArenaWithoutAFreeSpot) {
    ASSERT_TRUE(StartBattle("t_003", "bg_t", 2, 2, 16));
    EnemyActor& caster = battleState.enemies[0];
    // The caster's box covers the whole floor.
    caster.x = caster.z = 640;
    caster.halfWidth = caster.halfDepth = 255;
    caster.height = 255;
    caster.y = 0;
    // Finds the slot the copy would have taken. The assertion below makes sure one is free, so the
    // null result comes from the lack of room and not from a full arena.
    u8 free = 0;
    while (free < ENEMY_SLOTS && battleState.enemies[free].presence != 0)
        ++free;
    ASSERT_LT(free, ENEMY_SLOTS);
    EXPECT_EQ(SummonMonster(&caster), nullptr);
    EXPECT_EQ(battleState.enemies[free].presence, 0) << "the slot stays free";
    // A summon that fails must not leave a half-filled enemy or a ready object behind in the slot.
    EXPECT_EQ(battleState.enemies[free].hp, 0u);
    EXPECT_FALSE(battleState.objectLayer->IsObjectReady(static_cast<u16>(FIRST_ENEMY_SLOT + free)));
    ReleaseBattle();
}

TEST_F(BattleSetupTest, TheEscapeThresholdFollowsTheLevelGap) {
    struct Case {
        u8 party, enemy;
        i32 threshold;
    };
    // d = enemy - party + 10, held within 0..63.4, then d x 7.5 + 25.
    for (const Case& c : {Case{3, 3, 100}, Case{20, 1, 25}, Case{1, 200, 500}, Case{5, 6, 107}}) {
        SCOPED_TRACE(int(c.enemy));
        for (PartyMember& m : partyBlock.members)
            m.level = c.party;
        // Equal bounds leave the random draw only one level, and the members all share theirs, so
        // the gap is exact.
        ASSERT_TRUE(StartBattle("t_003", "bg_t", c.enemy, c.enemy, 16));
        EXPECT_EQ(ComputeEscapeThreshold(), c.threshold);
        ReleaseBattle();
    }
    EXPECT_EQ(ComputeEscapeThreshold(), 25) << "no enemy: the shortest flight";
}

} // namespace
} // namespace battle_test
