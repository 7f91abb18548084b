// Base and derived stats, levels, enemies, gauges, ailments and money.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"
#include "support/party_fixture.h"

namespace {

using namespace gamedata_test;

// ---- Actor records ---------------------------------------------------------------

TEST(ActorRecords, ResetFreesOwnedArraysAndClearsTheRecord) {
    EnemyActor blank{};
    // Resetting a record that owns nothing must work too, since callers may clear a slot that was
    // never filled.
    ResetEnemyActor(&blank);
    EXPECT_EQ(blank.presence, 0);
    EXPECT_FALSE(blank.name);

    EnemyActor e{};
    e.name = OwnedText::CopyOf("bat");
    e.abilities = OwnedArray<AbilityEntry>::Of({{1, 2}, {3, 4}});
    e.abilityCount = 2;
    e.motionTable = OwnedArray<u8>::Of({6, 7, 8});
    e.dropRates = OwnedArray<u8>::Of({50});
    e.dropCount = 1;
    e.presence = 25;
    e.hp = 10;
    // The AI's working values belong to the record as well; a timer left over would carry on in
    // the next enemy placed here.
    e.aiWork.wanderTimer = 9;
    ResetEnemyActor(&e);
    EXPECT_EQ(e.hp, 0u);
    EXPECT_EQ(e.presence, 0);
    EXPECT_TRUE(e.dropRates.Empty());
    EXPECT_TRUE(e.abilities.Empty());
    EXPECT_EQ(e.aiWork.wanderTimer, 0);

    // A party member goes through ResetActor, which clears the part shared with enemies. The level
    // lies outside that part and must survive.
    PartyMember m{};
    m.name = OwnedText::CopyOf("");
    m.level = 7;
    m.hp = 5;
    ResetActor(&m);
    EXPECT_FALSE(m.name);
    EXPECT_EQ(m.hp, 0u);
    EXPECT_EQ(m.level, 7); // only the head is cleared
}

// ---- Levels ----------------------------------------------------------------------

TEST(Experience, LevelFollowsTheSquareRootCurve) {
    // Level L begins at 50 x (L - 1)^2 experience: 50 for level 2, 200 for level 3, 50 x 254^2 =
    // 3225800 for level 255. The rows sit on both sides of such thresholds, and the last two show
    // experience held at 3225800 once the top level is reached.
    struct Case {
        u32 start, add;
        u32 experience;
        u8 level;
    } cases[] = {
        {0, 0, 0, 1},
        {0, 49, 49, 1},
        {0, 50, 50, 2},
        {0, 199, 199, 2},
        {0, 200, 200, 3},
        {0, 50 * 99 * 99, 50 * 99 * 99, 100},
        {0, 3225799, 3225799, 254},
        {0, 3225800, 3225800, 255},
        {3225000, 5000, 3225800, 255},
        {3000000, 0xFFFFFFFFu, 3225800, 255}, // no 32-bit wrap
    };
    for (const Case& c : cases) {
        PartyMember m{};
        m.experience = c.start;
        // Adding nothing still derives the level from the experience, which was set directly here.
        // Without this step the level would be the record's initial zero, and there would be no
        // proper old level to compare with the return value of the next call.
        AddExperience(&m, 0);
        u8 before = m.level;
        // The return value is the level before the gain, so a caller can detect a level-up by
        // comparing it with the member's new level.
        EXPECT_EQ(AddExperience(&m, c.add), before) << c.start << "+" << c.add;
        EXPECT_EQ(m.experience, c.experience) << c.start << "+" << c.add;
        EXPECT_EQ(m.level, c.level) << c.start << "+" << c.add;
    }
}

// With 60 experience the member is at level 2, which runs from 50 to 200: 140 are missing and the
// span is 150. At level 255 nothing follows, so both values are 0, and a caller that divides by
// the span has to handle that.
TEST(Experience, SpansOfALevel) {
    struct Case {
        u32 experience;
        u32 toNext, span;
    } cases[] = {
        {0, 50, 50},
        {60, 140, 150},
        {50 * 253 * 253, 50 * (254 * 254 - 253 * 253), 50 * (254 * 254 - 253 * 253)},
        {3225800, 0, 0},
    };
    for (const Case& c : cases) {
        PartyMember m{};
        AddExperience(&m, c.experience);
        EXPECT_EQ(ExperienceToNextLevel(&m), c.toNext) << c.experience;
        EXPECT_EQ(ExperienceSpanOfLevel(&m), c.span) << c.experience;
    }
}

// ---- Base and derived stats ----------------------------------------------------------

TEST_F(PartyTest, BaseStatsFollowTheLevelWithTheirCaps) {
    // The files must exist before ComputeBaseStats, which reads growth values from them. The
    // expected numbers are a base plus a step for each level: HP 9000 + 10 a level, AP 20 + 2,
    // strength 30 + 3, speed 500 + 5, evasion 70 + 2.
    WriteCharacters();
    struct Case {
        u8 level;
        u32 maxHp;
        u16 maxAp, strength, speed, evasion;
    } cases[] = {
        {1, 9010, 22, 33, 505, 72},
        {99, 9990, 218, 327, 995, 268},
        {100, 9999, 220, 330, 1000, 270}, // HP capped at 9999
        {255, 9999, 530, 795, 1775, 580},
    };
    for (const Case& c : cases) {
        // Only the level changes between the rows. A row that follows a higher or lower one must
        // give the same result as on its own, so the stats are computed from the level and not
        // added to the old values.
        partyBlock.members[2].level = c.level;
        ASSERT_TRUE(ComputeBaseStats());
        const PartyMember& m = partyBlock.members[2];
        EXPECT_EQ(m.maxHp, c.maxHp) << int(c.level);
        EXPECT_EQ(m.maxAp, c.maxAp) << int(c.level);
        EXPECT_EQ(m.baseStrength, c.strength) << int(c.level);
        EXPECT_EQ(m.baseSpeed, c.speed) << int(c.level);
        EXPECT_EQ(m.baseEvasion, c.evasion) << int(c.level);
        EXPECT_EQ(m.baseWeight, 50);
        EXPECT_STREQ(m.name.Get(), "member p_2");
    }
}

// Equips member 1 with one item in each of the four slots (weapon, shield, two accessories), so
// that each test can take single pieces away and see what they contributed. Base stats are
// computed once in SetUp; the tests then call ComputeDerivedStats themselves.
class DerivedStatsTest : public PartyTest {
  protected:
    void SetUp() override {
        PartyTest::SetUp();
        WriteCharacters();
        // Weapon 0: elements 1 and 8, multiplier 150 %, psychic share 50 %,
        // weight 5, kind 1 with both weapon traits, ammunition 0x41,
        // strength +20, accuracy +7.
        WriteItem(ITEM_WEAPON, 0, {0, 10, 0, 0, 0, 0, 0, 0, 90, 150, 50, 5, 0x0D, 0x41}, {20, 7});
        // Shield 0: resistances 10, -20; psychic share 25 %, weight 7, both
        // shield traits, defence +12.
        WriteItem(ITEM_SHIELD, 0, {10, 0xEC, 0, 0, 0, 0, 0, 0, 0, 25, 7, 0x0C}, {12});
        // Accessory 0: resistances 0, 30, -5, 0, -7; +10 % strength, +20 %
        // defence, +50 % speed, +25 % psychic, +10 % evasion; HP regeneration
        // and revival.
        WriteItem(ITEM_ACCESSORY, 0, {0, 30, 0xFB, 0, 0xF9, 0, 0, 0, 0, 10, 20, 50, 25, 0, 10, 0x06, 0});
        // Accessory 1: resistances -40, 0, 5; EN and AP regeneration.
        WriteItem(ITEM_ACCESSORY, 1, {0xD8, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0});
        // A weapon file too short for the rules.
        WriteItem(ITEM_WEAPON, 6, {1, 2, 3});
        PartyMember& m = partyBlock.members[1];
        // The level has to be set before ComputeBaseStats, and that call has to come before any
        // ComputeDerivedStats, which starts from the base values: strength 33, speed 505 and
        // evasion 72 at level 1.
        m.level = 1;
        ASSERT_TRUE(ComputeBaseStats());
        m.equipment[0] = 0;
        m.equipment[1] = 0;
        m.equipment[2] = 0;
        m.equipment[3] = 1;
    }
    PartyMember& member() { return partyBlock.members[1]; }
};

// Rounding differs by stat. Defence truncates each part: 32.4 and 13.75 become 32 and 13, and with
// 12 that makes 57, where one final truncation would give 58. Strength adds first: (5445 + 2750) /
// 100 is 81, plus 20. Walking speed keeps the fraction: v is 757.5, and using 757 would miss the
// expected value by more than the tolerance.
TEST_F(DerivedStatsTest, EquipmentTurnsBaseStatsIntoBattleValues) {
    ASSERT_TRUE(ComputeDerivedStats(&member(), 1));
    const PartyMember& m = member();
    EXPECT_EQ(m.psychicPower, 55); // 44 x 125 %
    EXPECT_EQ(m.strength, 101);    // (33 x 150 x 110 % + 55 x 50) / 100 + 20
    EXPECT_EQ(m.defence, 57);      // 27 x 120 % + 55 x 25 / 100 + 12
    EXPECT_EQ(m.accuracy, 68);     // 61 + 7
    EXPECT_EQ(m.evasion, 79);      // 72 x 110 %
    EXPECT_EQ(m.weight, 62);       // 50 + 5 + 7
    EXPECT_EQ(m.ammoKind, 0x41);
    EXPECT_EQ(m.traits, 0x17);
    EXPECT_EQ(m.accessoryEffects, 0x0609);
    EXPECT_EQ(m.attackKind, 1);
    EXPECT_EQ(m.basicHitKeyFrame, 1);
    EXPECT_EQ(m.reach[0], 11);
    EXPECT_EQ(m.reach[3], 14);
    const i8 attack[9] = {0, 10, 0, 0, 0, 0, 0, 0, 90};
    // Resistances are not added up. For element 0 the shield's 10 stands against an accessory's
    // -40 and 10 remains; for element 1, 30 prevails over -20. In element 4 the -7 meets only
    // zeros and stays, so a zero does not count as a better value, as it would in a plain maximum.
    const i8 resist[9] = {10, 30, 5, 0, -7, 0, 0, 0, 0};
    for (u32 e = 0; e < 9; ++e) {
        EXPECT_EQ(m.attackAttributes[e], attack[e]) << e;
        EXPECT_EQ(m.resistances[e], resist[e]) << e;
    }
    // v = 505 x 150 %; ((50 v) / 62 + 16385) / 81920 x 14
    EXPECT_NEAR(m.walkSpeed, 2.904570f, 1e-5f);
    EXPECT_EQ(m.halfWidth, 7);
    EXPECT_EQ(m.height, 32);
    EXPECT_EQ(m.halfDepth, 7);
    EXPECT_EQ(m.slot, 1);
    // At level 1 only the first ability has been learnt.
    ASSERT_EQ(m.abilityCount, 1);
    EXPECT_EQ(m.abilities[0].id, 0);
    EXPECT_TRUE(m.motionTable.Empty());
}

// The counts change at levels 3 and 10, so ability 5 is learnt at 3 and ability 9 at 10, and
// reaching the level exactly is enough. Base stats are not computed again for each level, because
// the ability list depends on the level alone.
TEST_F(DerivedStatsTest, AbilitiesAreThoseLearntUpToTheLevel) {
    struct Case {
        u8 level, count;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {9, 2}, {10, 3}, {255, 3}};
    const u8 ids[] = {0, 5, 9};
    for (const Case& c : cases) {
        member().level = c.level;
        ComputeDerivedStats(&member(), 1);
        ASSERT_EQ(member().abilityCount, c.count) << int(c.level);
        for (u32 k = 0; k < c.count; ++k) {
            EXPECT_EQ(member().abilities[k].id, ids[k]);
            EXPECT_EQ(member().abilities[k].motionIndex, 0);
        }
    }
}

TEST_F(DerivedStatsTest, EachAttackKindHasItsKeyFrameAndReach) {
    // The order of the rows matters. Kinds 2 and 3 set only the first two reach values, so the
    // last two are whatever the kind before them left. Right after kind 0 they would read 22 and 4
    // instead of 13 and 14.
    struct Case {
        u8 kindByte;
        u8 keyFrame;
        u8 reach[4];
    } cases[] = {
        {0x00, 3, {6, 17, 22, 4}},
        {0x01, 1, {11, 12, 13, 14}},
        {0x02, 1, {17, 20, 13, 14}}, // the last two stay from kind 1
        {0x03, 1, {13, 14, 13, 14}},
    };
    ComputeDerivedStats(&member(), 1);
    for (const Case& c : cases) {
        // The same weapon file is written anew for each kind, so the expected values also require
        // that ComputeDerivedStats takes in the new contents each time.
        WriteItem(ITEM_WEAPON, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, c.kindByte, 0}, {0, 0});
        member().equipment[0] = 3;
        ASSERT_TRUE(ComputeDerivedStats(&member(), 1));
        EXPECT_EQ(member().attackKind, c.kindByte);
        EXPECT_EQ(member().basicHitKeyFrame, c.keyFrame) << int(c.kindByte);
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(member().reach[k], c.reach[k]) << int(c.kindByte) << " " << k;
    }
}

TEST_F(DerivedStatsTest, UnarmedBlowsArePurelyOfTheLastElementWhateverWasWieldedBefore) {
    // This first computation, with the weapon in hand, leaves 10 in element 1 and 90 in element 8.
    // The second must replace both, or the old weapon's elements would linger in unarmed blows.
    ASSERT_TRUE(ComputeDerivedStats(&member(), 1));
    member().equipment[0] = NO_ITEM;
    // Without the accessories no percentage applies, so the strength below is the plain base value
    // of 33.
    member().equipment[2] = member().equipment[3] = NO_ITEM;
    ASSERT_TRUE(ComputeDerivedStats(&member(), 1));
    for (u32 e = 0; e < 8; ++e)
        EXPECT_EQ(member().attackAttributes[e], 0) << e;
    EXPECT_EQ(member().attackAttributes[8], 100);
    // The empty weapon: multiplier 100 %, no psychic share, no bonus.
    EXPECT_EQ(member().strength, 33);
    EXPECT_EQ(member().attackKind, 0);
    EXPECT_EQ(member().ammoKind, 0);
}

TEST_F(DerivedStatsTest, StrengthWithoutWeaponUsesTheAccessoryBonus) {
    // Accessory 0 stays on and brings its +10 %: 33 x 110 % is 36.3. The percentage therefore
    // applies even when no weapon is wielded.
    member().equipment[0] = NO_ITEM;
    member().equipment[3] = NO_ITEM;
    ASSERT_TRUE(ComputeDerivedStats(&member(), 1));
    EXPECT_EQ(member().strength, 36); // 33 x 110 %, truncated
}

TEST_F(DerivedStatsTest, MissingOrShortItemFilesCountAsEmptySlots) {
    // Item 6 exists but is cut to three bytes; for item 42 no file was written.
    for (u8 id : {u8{6}, u8{42}}) {
        member().equipment[0] = id;
        // False reports the bad item, yet the member is still computed in full, with that slot
        // taken as empty. A caller that ignores the result gets unarmed values and not a
        // half-filled record.
        EXPECT_FALSE(ComputeDerivedStats(&member(), 1)) << int(id);
        EXPECT_EQ(member().attackAttributes[8], 100) << int(id);
        EXPECT_EQ(member().weight, 57) << int(id); // 50 + shield 7
    }
}

TEST_F(DerivedStatsTest, WeightZeroCountsAsOne) {
    datakit::MonsterDesc light = CharacterDesc("light");
    // Byte 12 of the first table is the character's weight. With it at 0 and no equipment, the
    // total weight that divides in the walking speed is 0 as well.
    light.tables[0].bytes[12] = 0;
    ASSERT_TRUE(datakit::WriteMonsterInto(dir.path(), "p_3", light));
    PartyMember& m = partyBlock.members[3];
    m.level = 1;
    ASSERT_TRUE(ComputeBaseStats());
    for (u8& e : m.equipment)
        e = NO_ITEM;
    ASSERT_TRUE(ComputeDerivedStats(&m, 3));
    // The stored weight stays 0; only the divisor is raised to 1. The base weight of 0 also
    // cancels the speed term, which leaves 16385 / 81920 x 14, about 2.8.
    EXPECT_EQ(m.weight, 0);
    EXPECT_TRUE(std::isfinite(m.walkSpeed));
    EXPECT_FLOAT_EQ(m.walkSpeed, static_cast<f32>(16385.0 / 81920 * 14));
}

TEST_F(PartyTest, MissingOrShortCharacterFilesFailWithoutReadingPastThem) {
    // Nothing written: a new game fails cleanly.
    for (PartyMember& m : partyBlock.members)
        m.equipment[0] = m.equipment[1] = m.equipment[2] = m.equipment[3] = 255;
    // No character file exists yet, so the call reports failure and the members keep their zero
    // values, without a name or abilities.
    EXPECT_FALSE(InitPartyStats());
    EXPECT_EQ(partyBlock.members[0].maxHp, 0u);
    EXPECT_FALSE(partyBlock.members[0].name);
    EXPECT_EQ(partyBlock.members[0].abilityCount, 0);

    WriteCharacters();
    datakit::MonsterDesc cut = CharacterDesc("cut");
    // Twelve bytes end just before index 12, the weight, so the table is one byte too short for
    // the rules.
    cut.tables[0].bytes.resize(12);
    ASSERT_TRUE(datakit::WriteMonsterInto(dir.path(), "p_0", cut));
    datakit::MonsterDesc nameless = CharacterDesc("");
    // The list of names itself is empty here, which is a different case from a list that holds one
    // empty name.
    nameless.names.clear();
    ASSERT_TRUE(datakit::WriteMonsterInto(dir.path(), "p_1", nameless));
    for (PartyMember& m : partyBlock.members)
        m.level = 1;
    EXPECT_FALSE(ComputeBaseStats());
    EXPECT_EQ(partyBlock.members[0].maxHp, 0u); // kept what it had
    EXPECT_EQ(partyBlock.members[1].maxHp, 0u);
    // Members 0 and 1 fail, yet member 2 is computed. One bad file makes the overall result false
    // but does not stop the loop over the party.
    EXPECT_EQ(partyBlock.members[2].maxHp, 9010u);
    EXPECT_FALSE(ComputePartyDerivedStats());
    EXPECT_EQ(partyBlock.members[0].abilityCount, 0);
}

// ---- Enemies -------------------------------------------------------------------------

datakit::MonsterDesc EnemyDesc() {
    datakit::MonsterDesc m;
    m.names = {"golem", "other"};
    datakit::TableDesc t;
    t.bytes.assign(33, 0);
    t.bytes[0] = 80;   // weight
    t.bytes[1] = 12;   // experience per level
    t.bytes[2] = 9;    // money
    t.bytes[3] = 0xD5; // regen 0x05, trait bits 0x02, immune, poison blows
    for (u32 e = 0; e < 9; ++e) {
        // Attack values rise by 10 and resistances fall by 1 with each element, so every index has
        // its own value and a shifted read would show. The negative ones are stored as bytes and
        // come back as signed numbers.
        t.bytes[4 + e] = static_cast<u8>(e * 10);
        t.bytes[13 + e] = static_cast<u8>(-static_cast<i32>(e));
    }
    t.bytes[22] = 77; // EN
    t.bytes[23] = 5;  // attack kind
    t.bytes[24] = 2;  // key frame
    t.bytes[25] = 8;
    t.bytes[28] = 40;
    t.bytes[29] = 14;   // behaviour
    t.bytes[30] = 0x81; // bit 7 forces bit 6
    t.bytes[31] = 33;   // GB
    // After the HP gain of 100 a level come pairs of base and gain: AP 10 and 2, strength 50 and
    // 5, defence 40 and 4, speed 30 and 3, psychic power 20 and 2, accuracy 10 and 1, evasion
    // 60000 and 200. The HP base of 5000 needs the wider list below.
    t.words = {100, 10, 2, 50, 5, 40, 4, 30, 3, 20, 2, 10, 1, 60000, 200};
    t.dwords = {5000};
    // The first list holds triples of ability id, level and motion index; its last triple lacks a
    // byte. The second is the motion table, copied as it is. In the third, the last byte of each
    // triple is a drop rate, here 50 and 5.
    t.byteLists = {{40, 1, 6, 41, 5, 7, 42, 9}, {6, 0, 12, 3}, {3, 2, 50, 0, 1, 5}};
    m.tables = {t};
    return m;
}

TEST(Enemies, BuiltFromMonsterDataAtALevel) {
    MonsterFileRecord monster = datakit::MakeMonsterRecord(EnemyDesc());
    ASSERT_TRUE(IsUsableMonster(monster));
    // At level 3 each stat is its base plus three gains: HP 5000 + 3 x 100 = 5300, AP 10 + 3 x 2 =
    // 16, strength 50 + 3 x 5 = 65. HP and AP start full, and experience is 12 x 3 = 36, while the
    // money stays at 9 whatever the level.
    EnemyActor e = BuildEnemyActor(&monster, 3);
    EXPECT_EQ(e.presence, 25);
    EXPECT_EQ(e.behaviourType, 14);
    EXPECT_EQ(e.level, 3);
    EXPECT_EQ(e.expReward, 36);
    EXPECT_EQ(e.moneyReward, 9);
    EXPECT_EQ(e.maxHp, 5300u);
    EXPECT_EQ(e.hp, 5300u);
    EXPECT_EQ(e.maxAp, 16);
    EXPECT_EQ(e.ap, 16);
    EXPECT_EQ(e.strength, 65);
    EXPECT_EQ(e.defence, 52);
    EXPECT_EQ(e.baseSpeed, 39);
    EXPECT_EQ(e.psychicPower, 26);
    EXPECT_EQ(e.accuracy, 13);
    EXPECT_EQ(e.evasion, 60600);
    EXPECT_EQ(e.weight, 80);
    EXPECT_STREQ(e.name.Get(), "golem");
    EXPECT_NE(e.name.Get(), monster.names[0].Get()); // a copy of its own
    EXPECT_EQ(e.attackAttributes[8], 80);
    EXPECT_EQ(e.resistances[8], -8);
    // 0x81 has bit 7 set, which adds bit 6 (0x40) and gives 0xC1.
    EXPECT_EQ(e.ammoKind, 0xC1);
    EXPECT_EQ(e.traits, 0x2A);
    EXPECT_EQ(e.accessoryEffects, 0x05);
    EXPECT_EQ(e.attackKind, 5);
    EXPECT_EQ(e.basicHitKeyFrame, 2);
    EXPECT_EQ(e.reach[0], 8);
    EXPECT_EQ(e.reach[3], 40);
    EXPECT_EQ(e.gb, 33);
    EXPECT_EQ(e.en, 77);
    EXPECT_EQ(e.rb, 0);
    ASSERT_EQ(e.abilityCount, 1); // the 5th-level triple is not learnt; the cut one is never read
    EXPECT_EQ(e.abilities[0].id, 40);
    EXPECT_EQ(e.abilities[0].motionIndex, 6);
    EXPECT_EQ(e.motionTableLength, 4);
    EXPECT_EQ(e.motionTable[2], 12);
    ASSERT_EQ(e.dropCount, 2);
    EXPECT_EQ(e.dropRates[0], 50);
    EXPECT_EQ(e.dropRates[1], 5);
    ResetEnemyActor(&e);

    // The highest level tests the limits: evasion would be 60000 + 255 x 200 = 111000, more than
    // 16 bits hold, so it stops at 65535. Ability 41 is now learnt, but the cut third triple still
    // does not count, although its level of 9 is reached.
    EnemyActor strong = BuildEnemyActor(&monster, 255);
    EXPECT_EQ(strong.evasion, 65535); // capped
    EXPECT_EQ(strong.maxHp, 5000u + 255 * 100);
    EXPECT_EQ(strong.abilityCount, 2);
    EXPECT_EQ(strong.expReward, static_cast<u16>(12 * 255));
    ResetEnemyActor(&strong);
}

TEST(Enemies, AnEmptyMonsterRecordBuildsAnEmptyEnemyWithoutReadingPastIt) {
    MonsterFileRecord empty{};
    EXPECT_FALSE(IsUsableMonster(empty));
    // The enemy is built although the check above rejects the record, so BuildEnemyActor must test
    // for missing tables and names itself and not rely on its callers.
    EnemyActor e = BuildEnemyActor(&empty, 10);
    EXPECT_EQ(e.maxHp, 0u);
    EXPECT_FALSE(e.name);
    EXPECT_TRUE(e.abilities.Empty());
    EXPECT_TRUE(e.motionTable.Empty());
    EXPECT_EQ(e.motionTableLength, 0);
    EXPECT_EQ(e.dropCount, 0);
    ResetEnemyActor(&e);
}

// An actor moved into its slot hands its name and lists over: the source is
// left with none, so the two are never freed twice.
TEST(ActorRecords, AMoveHandsTheNameAndListsOverAndLeavesTheSourceEmpty) {
    MonsterFileRecord monster = datakit::MakeMonsterRecord(EnemyDesc());
    EnemyActor from = BuildEnemyActor(&monster, 3);
    const char* name = from.name.Get();
    const AbilityEntry* abilities = from.abilities.Data();
    const u8* motions = from.motionTable.Data();
    const u8* drops = from.dropRates.Data();
    // All four must exist before the move. If one were null, the comparisons below would hold for
    // two empty lists and prove nothing.
    ASSERT_TRUE(name && abilities && motions && drops);

    EnemyActor to{};
    // Assigning to an actor that already exists is what filling a slot does; constructing a new
    // one would test the other move operation.
    to = std::move(from);
    EXPECT_EQ(to.name.Get(), name);
    EXPECT_EQ(to.abilities.Data(), abilities);
    EXPECT_EQ(to.motionTable.Data(), motions);
    EXPECT_EQ(to.dropRates.Data(), drops);
    EXPECT_FALSE(from.name);
    EXPECT_TRUE(from.abilities.Empty());
    EXPECT_TRUE(from.motionTable.Empty());
    EXPECT_TRUE(from.dropRates.Empty());
    EXPECT_EQ(to.abilities[0].id, 40);
}

// ---- Gauges and ailments -----------------------------------------------------------------

Actor GaugeActor() {
    // The gauges start where both ends are near: HP at half, GB 5 above empty, RB 5 below the 255
    // a byte can hold. All five low ailment bits are set, so it shows which of them a death
    // clears.
    Actor a{};
    a.maxHp = 100;
    a.hp = 50;
    a.maxAp = 40;
    a.ap = 10;
    a.en = 100;
    a.gb = 5;
    a.rb = 250;
    a.ailments = 0x1F;
    return a;
}

TEST(Gauges, ValuesEmptyFillOrAddWithClamping) {
    // One value is taken for each set bit, from the lowest bit up: 0 empties, GAUGE_FILL fills,
    // anything else is added and clamped. With GAUGE_HP | GAUGE_EN and -10, 200, HP goes from 50
    // to 40 and EN from 100 to 255. When HP reaches 0, the four low ailment bits go too, so 0x1F
    // becomes 0x10.
    struct Case {
        const char* what;
        void (*apply)(Actor*);
        u32 hp;
        u16 ap;
        u8 en, gb, rb, ailments;
    } cases[] = {
        {"HP 0 kills and clears poison to slow", [](Actor* a) { AdjustGauges(a, GAUGE_HP, 0); }, 0, 10, 100,
         5, 250, 0x10},
        {"HP fill", [](Actor* a) { AdjustGauges(a, GAUGE_HP, GAUGE_FILL); }, 100, 10, 100, 5, 250, 0x1F},
        {"HP +49", [](Actor* a) { AdjustGauges(a, GAUGE_HP, 49); }, 99, 10, 100, 5, 250, 0x1F},
        {"HP +50 reaches the maximum", [](Actor* a) { AdjustGauges(a, GAUGE_HP, 50); }, 100, 10, 100, 5, 250,
         0x1F},
        {"HP -49", [](Actor* a) { AdjustGauges(a, GAUGE_HP, -49); }, 1, 10, 100, 5, 250, 0x1F},
        {"HP -50 kills", [](Actor* a) { AdjustGauges(a, GAUGE_HP, -50); }, 0, 10, 100, 5, 250, 0x10},
        {"HP most negative", [](Actor* a) { AdjustGauges(a, GAUGE_HP, INT_MIN); }, 0, 10, 100, 5, 250, 0x10},
        {"HP and EN take their values in bit order",
         [](Actor* a) { AdjustGauges(a, GAUGE_HP | GAUGE_EN, -10, 200); }, 40, 10, 255, 5, 250, 0x1F},
        {"AP fill, RB +10", [](Actor* a) { AdjustGauges(a, GAUGE_AP | GAUGE_RB, GAUGE_FILL, 10); }, 50, 40,
         100, 5, 255, 0x1F},
        {"GB -5 empties", [](Actor* a) { AdjustGauges(a, GAUGE_GB, -5); }, 50, 10, 100, 0, 250, 0x1F},
        {"bits without a gauge take a value",
         [](Actor* a) { AdjustGauges(a, 0x20 | GAUGE_GB | 0x80, 1, 2, 3); }, 50, 10, 100, 6, 250, 0x1F},
        {"a bit without a value changes nothing", [](Actor* a) { AdjustGauges(a, GAUGE_HP | GAUGE_AP, 5); },
         55, 10, 100, 5, 250, 0x1F},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh actor, so the expected columns also show that gauges not
        // named in the call stay untouched.
        Actor a = GaugeActor();
        c.apply(&a);
        EXPECT_EQ(a.hp, c.hp) << c.what;
        EXPECT_EQ(a.ap, c.ap) << c.what;
        EXPECT_EQ(a.en, c.en) << c.what;
        EXPECT_EQ(a.gb, c.gb) << c.what;
        EXPECT_EQ(a.rb, c.rb) << c.what;
        EXPECT_EQ(a.ailments, c.ailments) << c.what;
    }
}

TEST(Gauges, OneHitPointLessOneIsDown) {
    Actor a = GaugeActor();
    // The smallest step to zero. HP is unsigned, so the result must land exactly on 0 and not
    // wrap.
    a.hp = 1;
    AdjustGauges(&a, GAUGE_HP, -1);
    EXPECT_EQ(a.hp, 0u);
}

TEST(Ailments, ValuesSetOrClearTheirBitsUnlessImmune) {
    Actor a{};
    a.ailments = AILMENT_PARALYSIS | AILMENT_STUN;
    // Values go to the set bits from the lowest up: 1 sets poison, 0 clears paralysis. Stun is not
    // named and stays.
    SetStatusFlags(&a, AILMENT_POISON | AILMENT_PARALYSIS, 1, 0);
    EXPECT_EQ(a.ailments, AILMENT_POISON | AILMENT_STUN);
    SetStatusFlags(&a, AILMENT_POISON | AILMENT_BIND, 0x100, 0x101); // only the low byte counts
    EXPECT_EQ(a.ailments, AILMENT_BIND | AILMENT_STUN);
    // Immunity does more than refuse the new ailment: the call also wipes bind and stun, which
    // were set before the trait was.
    a.traits = TRAIT_AILMENT_IMMUNE;
    SetStatusFlags(&a, AILMENT_SLOW, 1);
    EXPECT_EQ(a.ailments, 0);
}

// ---- Money -------------------------------------------------------------------------------

TEST_F(PartyTest, MoneyStaysWithinItsLimits) {
    // A purse stays between 0 and 9999999. The extreme deltas test the arithmetic: INT_MIN has no
    // positive counterpart in 32 bits, and 9999999 + INT_MAX exceeds the signed range, so the sum
    // must be clamped without overflowing first.
    struct Case {
        u32 purse;
        i32 delta;
        u32 after;
    } cases[] = {
        {3, -5, 0},
        {100, -100, 0},
        {100, -99, 1},
        {0, 0, 0},
        {0, INT_MIN, 0},
        {500, 10000000, 9999999},
        {9999998, 1, 9999999},
        {9999998, 2, 9999999},
        {9999999, INT_MAX, 9999999},
        {9999999, -9999999, 0},
        {0, 9999999, 9999999},
    };
    for (const Case& c : cases) {
        partyBlock.money[0] = c.purse;
        AddMoney(c.delta);
        EXPECT_EQ(partyBlock.money[0], c.after) << c.purse << " " << c.delta;
    }
}

TEST_F(PartyTest, TheSplitPartyUsesTheCurrentMembersPurse) {
    partyBlock.partyUnited = 0;
    partyBlock.currentMember = 2;
    // The current member is returned when partyUnited equals the argument, otherwise member 0.
    // With a split party, 0 therefore gives member 2 and 1 gives member 0; once united, the two
    // answers swap.
    EXPECT_EQ(ControlledMemberIf(0), 2);
    EXPECT_EQ(ControlledMemberIf(1), 0);
    AddMoney(70);
    EXPECT_EQ(partyBlock.money[2], 70u);
    EXPECT_EQ(partyBlock.money[0], 0u);
    partyBlock.partyUnited = 1;
    EXPECT_EQ(ControlledMemberIf(0), 0);
    EXPECT_EQ(ControlledMemberIf(1), 2);
    partyBlock.partyUnited = 0;
    // Index 9 lies outside the purses, so the money goes to purse 0 instead of being written past
    // the array.
    partyBlock.currentMember = 9; // damaged: still one of the four purses
    AddMoney(1);
    EXPECT_EQ(partyBlock.money[0], 1u);
}

} // namespace
