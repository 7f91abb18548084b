// The ends of a battle: settling, the messages, and the victory's rewards
// checked against the rules (money in the purse in use, experience only for
// members standing unlocked, one message per member who gains levels with
// the abilities learned, drops merged and capped at 15, nothing from
// enemies that were only paralysed).
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "actions/ability_table.h"
#include "battle/result_phases.h"
#include "battle_fixture.h"
#include "datakit/gamedata_writer.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace battle_test {
namespace {

// A kind's drop lists are its own: a table moves (as the boss's form takes
// over a sheet) and never copies.
static_assert(!std::is_copy_constructible_v<DropTable> && std::is_nothrow_move_assignable_v<DropTable>);

using platform::Sjis;

// The game's texts are CP932 while the expected strings here are UTF-8, so a text goes through
// this before it is compared. A byte pair that is no CP932 character shows up as U+FFFD in the
// result, which the joke line test looks for.
std::string Utf8(const char* cp932) {
    return platform::Cp932ToUtf8(cp932);
}

// A character file whose list teaches the given (ability, level) pairs.
datakit::MonsterDesc Character(const std::string& name, std::vector<u8> pairs) {
    datakit::MonsterDesc c;
    c.names = {name};
    datakit::TableDesc t;
    t.bytes = {10, 20, 2, 30, 3, 25, 2, 5, 40, 4, 1, 2, 50, 3, 22, 11, 12, 13, 14};
    t.words = {9000, 500, 60, 70};
    // The list is flat: ability, level, ability, level. {0, 1, 5, 3, 9, 10} teaches ability 0 at
    // level 1, ability 5 at level 3 and ability 9 at level 10.
    t.byteLists = {std::move(pairs)};
    c.tables = {t};
    return c;
}

// The name is copied into the returned string while s is still alive, so nothing handed back can
// point into the local record.
std::string AbilityName(u8 id) {
    AbilityStatus s;
    return Utf8(GetAbilityStatus(&s, id)->name);
}

class ResultTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        ASSERT_TRUE(datakit::UseGameDataFolder(dir.path()));
        // All four members start alike: level 1 with one ability known. As the first pair of the
        // list is the level 1 ability, learning goes on from the second pair, and ability 0 is not
        // announced again.
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            WriteCharacter(i, {0, 1, 5, 3, 9, 10});
            PartyMember* m = Member(i, 300.0f + 40 * i, 600);
            m->level = 1;
            m->abilityCount = 1;
        }
        // A purse that starts at 30 tells money added from money overwritten: 120 won must give
        // 150, and a victory without money must leave 30.
        partyBlock.money[0] = 30;
    }
    void TearDown() override {
        // The inventory lists and the drop tables are globals, so what one test won would still be
        // owned in the next. They are released before the base fixture takes down its own state.
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            FreeInventoryList(i);
        FreeTables();
        BattleTest::TearDown();
    }
    // The file is named after the member's slot, so a second call for the same member takes the
    // place of the list written by SetUp; the long results test depends on that.
    void WriteCharacter(u8 i, std::vector<u8> pairs) {
        ASSERT_TRUE(datakit::WriteMonsterInto(dir.path(), "p_" + std::to_string(i),
                                              Character("member " + std::to_string(i), std::move(pairs))));
    }
    // An item needs its file here because the drop message quotes the name. The sort key is the
    // same for all of them, so no expectation may lean on sorting by key.
    void WriteItem(u8 category, u8 id, const std::string& name) {
        datakit::ItemDesc item;
        item.name = name;
        item.sortKey = "key";
        item.category = category;
        item.bytes = {1, 50};
        item.words = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        item.dwords = {10, 5};
        ASSERT_TRUE(datakit::WriteItemInto(dir.path(), category, id, item));
    }
    // One drop table per kind: (category, id, obtained) triples.
    void SetDrops(std::vector<std::vector<std::array<u8, 3>>> kinds) {
        // The quantities are set as already obtained, so the tests skip the fight and its drop
        // draws and start at the handing out. Assigning the array replaces any tables set before.
        battleDropTables = OwnedArray<DropTable>(static_cast<u32>(kinds.size()));
        for (u32 k = 0; k < kinds.size(); ++k) {
            DropTable& t = battleDropTables[k];
            u32 n = static_cast<u32>(kinds[k].size());
            // The three arrays run in parallel: entry j of each describes the same drop, so they
            // must have the same length.
            t.categories = OwnedArray<u8>(n);
            t.ids = OwnedArray<u8>(n);
            t.obtained = OwnedArray<u8>(n);
            for (u32 j = 0; j < n; ++j) {
                t.categories[j] = kinds[k][j][0];
                t.ids[j] = kinds[k][j][1];
                t.obtained[j] = kinds[k][j][2];
            }
        }
    }
    void FreeTables() { battleDropTables = {}; }
    // Runs victory frames until a message shows; returns it (UTF-8) and
    // marks it read. Empty when the victory reached its fade instead.
    std::string NextVictoryMessage() {
        // The limit turns a phase that never moves on into a failed test instead of a hang.
        for (int frame = 0; frame < 50; ++frame) {
            PoseVictoryMembers();
            RunVictoryPhases();
            if (battleState.resultShown) {
                // The length must stay below the size, not equal it, to leave a byte for the
                // terminator.
                EXPECT_LT(std::strlen(battleState.resultText), sizeof battleState.resultText);
                battleState.resultShown = 0;
                return Utf8(battleState.resultText);
            }
            // This is looked at after the message, so a message shown in the very frame that
            // enters the fade is still returned.
            if (battleState.resultPhase == VICTORY_FADE) return "";
        }
        ADD_FAILURE() << "the victory never moved on";
        return "";
    }
    std::vector<std::string> AllVictoryMessages() {
        std::vector<std::string> all;
        // The empty string is the end mark, both for the fade and for the failure in
        // NextVictoryMessage, so the loop ends either way. The victory is left standing at its
        // fade, which the tests then look at.
        for (std::string m = NextVictoryMessage(); !m.empty(); m = NextVictoryMessage())
            all.push_back(m);
        return all;
    }
    test_support::TempDir dir;
};

TEST_F(ResultTest, VictoryPaysMoneyExperienceLevelsAndMergedDrops) {
    partyBlock.members[1].hp = 0;
    partyBlock.members[2].ailments = AILMENT_PARALYSIS;
    PartyMember& fourth = partyBlock.members[3];
    fourth.level = 20;
    // The numbers fit a curve where level L starts at 50 * (L - 1)^2. Level 20 starts at 18050;
    // with 4050 more the member has 22100, past the 22050 of level 22 and short of the 24200 of
    // level 23, so it gains two levels.
    fourth.experience = 50 * 19 * 19;
    fourth.abilityCount = 3;
    battleState.expTotal = 4050;
    battleState.moneyTotal = 120;
    WriteItem(ITEM_USABLE, 2, "herb");
    WriteItem(ITEM_WEAPON, 1, "knife");
    // Two kinds drop the herb (9 + 8 capped at 15); an entry naming no real
    // category and one naming no item give nothing.
    SetDrops({{{ITEM_USABLE, 2, 9}, {7, 1, 3}},
              {{ITEM_WEAPON, 1, 1}, {ITEM_USABLE, 2, 8}, {ITEM_USABLE, 255, 2}}});
    // A draw of 10 or more out of 500 picks no joke line, so the messages can be compared as whole
    // strings.
    ScriptDraws({{500, 10, 499}, {500, 10, 499}});

    std::vector<std::string> messages = AllVictoryMessages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0], "敵をやっつけた！！");
    EXPECT_EQ(messages[1], "経験値s\"4050\"ゲット！rお金をs\"120\"両ゲット！r");
    // Level 1 to 10 learns the abilities of levels 3 and 10; the fourth
    // member knew all three already.
    EXPECT_EQ(messages[2], "s\"member 0\"はs\"9\"レベル上がった！r" + AbilityName(5) + "を思いついた！r" +
                               AbilityName(9) + "を思いついた！");
    EXPECT_EQ(messages[3], "s\"member 3\"はs\"2\"レベル上がった！");
    EXPECT_EQ(messages[4], "s\"herb\"をs\"15\"個手に入れたrs\"knife\"をs\"1\"個手に入れた");

    EXPECT_EQ(partyBlock.money[0], 150u);
    // 4050 is exactly 50 * 9 * 9, the first value of level 10, so this also checks that reaching
    // the threshold is enough.
    EXPECT_EQ(partyBlock.members[0].level, 10);
    EXPECT_EQ(partyBlock.members[0].experience, 4050u);
    EXPECT_EQ(partyBlock.members[1].experience, 0u) << "down members gain nothing";
    EXPECT_EQ(partyBlock.members[2].experience, 0u) << "paralysed members gain nothing";
    EXPECT_EQ(fourth.level, 22);
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 2), 15);
    EXPECT_EQ(GetItemQuantity(ITEM_WEAPON, 1), 1);
    // Only the herb and the knife may take up a place: the second herb entry went into the first
    // one's stack.
    EXPECT_EQ(CountItemsInCategory(ITEM_WEAPON) + CountItemsInCategory(ITEM_USABLE), 2);
    EXPECT_EQ(partyBlock.members[0].motion, MOTION_VICTORY);
    EXPECT_EQ(partyBlock.members[1].motion, MOTION_DOWN);
    EXPECT_EQ(partyBlock.members[2].motion, MOTION_HURT);
    EXPECT_EQ(battleState.resultCounter, 0) << "the fade starts clear";
}

TEST_F(ResultTest, VictoryWithoutExperienceOrMoneyStillGivesItsDrops) {
    WriteItem(ITEM_USABLE, 4, "ether");
    SetDrops({{{ITEM_USABLE, 4, 2}}});
    ScriptDraws({{500, 10, 499}});
    std::vector<std::string> messages = AllVictoryMessages();
    // With neither experience nor money their message is left out, so the drops follow the opening
    // message directly.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "s\"ether\"をs\"2\"個手に入れた");
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 4), 2);
    EXPECT_EQ(partyBlock.money[0], 30u);
}

TEST_F(ResultTest, VictoryOverParalysedEnemiesOnlyGivesNothing) {
    // The table has an entry but nothing was obtained from it, which must count as no drop at all:
    // no message, not one that names zero pieces.
    SetDrops({{{ITEM_USABLE, 4, 0}}});
    std::vector<std::string> messages = AllVictoryMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(battleState.resultPhase, VICTORY_FADE);
    EXPECT_EQ(partyBlock.members[0].experience, 0u);
    EXPECT_EQ(partyBlock.money[0], 30u);
}

TEST_F(ResultTest, SplitPartyOnlyTheControlledMemberPosesAndGains) {
    partyBlock.partyUnited = 0;
    battleState.controlledMember = 2;
    // 200 is 50 * 2 * 2, the start of level 3: two levels up, enough for ability 5 at level 3 but
    // not for ability 9 at level 10.
    battleState.expTotal = 200;
    std::vector<std::string> messages = AllVictoryMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "s\"member 2\"はs\"2\"レベル上がった！r" + AbilityName(5) + "を思いついた！");
    // The others are neither rewarded nor posed; they keep the standing motion they had before the
    // victory.
    for (u8 i : {0, 1, 3}) {
        EXPECT_EQ(partyBlock.members[i].experience, 0u) << int(i);
        EXPECT_EQ(partyBlock.members[i].motion, MOTION_STAND) << int(i);
    }
    EXPECT_EQ(partyBlock.members[2].motion, MOTION_VICTORY);
}

TEST_F(ResultTest, LongResultsGoOnInFurtherMessagesAndNeverOverflow) {
    // Forty drops with long names (item names hold up to 255 bytes).
    std::vector<std::array<u8, 3>> drops;
    // With the number added a name is 201 or 202 bytes long, within the 255 allowed, and forty of
    // them come to over 8000 bytes.
    std::string longName(200, 'n');
    for (u8 id = 0; id < 40; ++id) {
        WriteItem(ITEM_USABLE, id, longName + std::to_string(id));
        drops.push_back({ITEM_USABLE, id, 1});
    }
    SetDrops({drops});
    // A member learning all 35 party abilities at once.
    std::vector<u8> pairs;
    // Each ability is due at level 2, and 200 experience lifts the member from level 1 to 3, so
    // the whole list is passed in one go.
    for (u8 id = 0; id < 35; ++id)
        pairs.insert(pairs.end(), {id, 2});
    WriteCharacter(0, pairs);
    // With the count of 1 from SetUp the first pair would pass as known and ability 0 would never
    // be announced.
    partyBlock.members[0].abilityCount = 0;
    battleState.expTotal = 200;

    std::vector<std::string> messages = AllVictoryMessages();
    // Where one message ends and the next begins is not fixed, so the texts are joined by kind and
    // each entry is searched for in the whole.
    std::string learned, given;
    for (const std::string& m : messages) {
        if (m.find("思いついた") != std::string::npos) learned += m + "r";
        if (m.find("個手に入れた") != std::string::npos) given += m + "r";
    }
    for (u8 id = 0; id < 35; ++id)
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, AbilityName(id) + "を思いついた", learned) << int(id);
    EXPECT_GT(messages.size(), 2u + 2u + 2u)
        << "the learned abilities and the drops each need several messages";
    for (u8 id = 0; id < 40; ++id) {
        // Splitting the text must not repeat or lose a drop. The closing quote in the pattern
        // below keeps number 1 from matching 10 to 19, and shows that the name was not cut.
        EXPECT_EQ(GetItemQuantity(ITEM_USABLE, id), 1) << int(id);
        EXPECT_PRED_FORMAT2(::testing::IsSubstring, "s\"" + longName + std::to_string(id) + "\"をs\"1\"",
                            given)
            << int(id);
    }
}

TEST_F(ResultTest, VictoryWaitsForReelingAndAttachedActionsAndStopsDetachedOnes) {
    PartyMember& m = partyBlock.members[0];
    // Three things are left over from the fight: a member still reeling, a detached action and a
    // stun. One frame clears the last two, while the reeling has to run out before the message may
    // show.
    m.hitStun = 2;
    partyBlock.members[1].actionFlags = ACTION_STARTED | ACTION_DETACHED;
    partyBlock.members[2].ailments = AILMENT_STUN;
    battleState.screenAttackCount = 1;
    PoseVictoryMembers();
    RunVictoryPhases();
    EXPECT_EQ(battleState.resultPhase, VICTORY_SETTLE);
    EXPECT_EQ(battleState.resultShown, 0);
    EXPECT_EQ(battleState.screenAttackCount, 0);
    EXPECT_EQ(partyBlock.members[1].actionFlags, 0) << "a detached action is stopped";
    EXPECT_EQ(partyBlock.members[2].ailments, 0) << "stun is lifted";
    // The pose and the phases run in the same order as in the first frame. Nothing here touches
    // hitStun, so it must fall to 0 through these calls alone.
    for (int frame = 0; frame < 20 && !battleState.resultShown; ++frame) {
        PoseVictoryMembers();
        RunVictoryPhases();
    }
    EXPECT_EQ(m.hitStun, 0);
    EXPECT_EQ(battleState.resultShown, 1);
}

TEST_F(ResultTest, EscapePosesEveryoneAndFadesOverSeventeenFrames) {
    partyBlock.members[1].hp = 0;
    partyBlock.members[2].ailments = AILMENT_BIND;
    partyBlock.members[0].actionFlags = ACTION_STARTED;
    EnemyActor* standing = Enemy(0, 900, 600);
    EnemyActor* dead = Enemy(1, 900, 700);
    dead->hp = 0;
    // A draw of 0 picks the first escape line, which is appended to the fixed text; the expected
    // message below therefore has two parts.
    ScriptDraws({{500, 0}});
    BeginEscape();
    EXPECT_EQ(Utf8(battleState.resultText), "逃げ出した・・・r逃げるが勝ちさ！");
    EXPECT_EQ(battleState.resultShown, 1);
    EXPECT_EQ(battleState.resultPhase, ESCAPE_MESSAGE);
    EXPECT_EQ(partyBlock.members[0].motion, MOTION_WALK);
    EXPECT_EQ(partyBlock.members[0].actionFlags, 0);
    EXPECT_EQ(partyBlock.members[1].motion, MOTION_DOWN);
    EXPECT_EQ(partyBlock.members[2].motion, MOTION_HURT);
    EXPECT_EQ(standing->motion, MOTION_STAND);
    EXPECT_EQ(dead->motion, MOTION_HURT);
    int steps = 0;
    // Only the calls that return false are counted: seventeen steps, then the call that reports
    // the end.
    while (!StepResultFade())
        ++steps;
    EXPECT_EQ(steps, 17);
    EXPECT_EQ(battleState.resultCounter, 255);
}

TEST_F(ResultTest, DefeatLetsTheFallenFadeOutWithoutRewards) {
    EnemyActor* dying = Enemy(0, 900, 600);
    dying->hp = 0;
    dying->presence = 3;
    // The rewards are set so that the zero totals at the end prove something: an enemy that fades
    // out during a defeat must not pay.
    dying->expReward = 50;
    dying->moneyReward = 9;
    EnemyActor* locked = Enemy(1, 900, 700);
    locked->ailments = AILMENT_PARALYSIS;
    ScriptDraws({{500, 10, 499}});
    // The presence of 3 holds the phase for two frames, and the third removes the enemy and shows
    // the message. The paralysed enemy does not hold it up.
    for (int frame = 0; frame < 2; ++frame) {
        PoseDefeatEnemies();
        RunDefeatPhases();
        EXPECT_EQ(battleState.resultPhase, DEFEAT_SETTLE) << frame;
    }
    PoseDefeatEnemies();
    RunDefeatPhases();
    EXPECT_EQ(dying->presence, 0) << "removed when its presence reached 1";
    EXPECT_EQ(locked->motion, MOTION_HURT);
    EXPECT_EQ(battleState.expTotal, 0u);
    EXPECT_EQ(battleState.moneyTotal, 0);
    EXPECT_EQ(battleState.resultShown, 1);
    EXPECT_EQ(Utf8(battleState.resultText), "全滅した・・・");
    // Once the message is read, a single call is enough to reach the fade.
    battleState.resultShown = 0;
    RunDefeatPhases();
    EXPECT_EQ(battleState.resultPhase, DEFEAT_FADE);
}

TEST(JokeLines, TheDrawPicksOneOfTenLinesOneTimeInFifty) {
    // The loop counts from the first table to the last, so the table constants must stay
    // consecutive, with escape first and reward last.
    for (u8 table = JOKE_ESCAPE; table <= JOKE_REWARD; ++table) {
        for (i32 v = 0; v < JOKE_LINES; ++v) {
            std::string line = Utf8(JokeLine(table, v));
            EXPECT_FALSE(line.empty()) << int(table) << " " << v;
            EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << "every character is CP932";
        }
        // 10 is the first draw past the ten lines and JOKE_ODDS - 1 the last one possible. Both
        // give an empty string, not null, so a caller can append it without asking.
        EXPECT_STREQ(JokeLine(table, 10), "");
        EXPECT_STREQ(JokeLine(table, JOKE_ODDS - 1), "");
    }
    EXPECT_EQ(Utf8(JokeLine(JOKE_VICTORY, 9)), "rKvKvKvKvKvKvKvKv");
    EXPECT_EQ(Utf8(JokeLine(JOKE_REWARD, 8)), "c\"0000ff\"Ｋc\"ffff00\"ｖc");
    EXPECT_EQ(Utf8(JokeLine(JOKE_DEFEAT, 0)), "rむ・・・無念・・・");
}

TEST(ResultText, AppendKeepsTheBufferWhenTheTextWouldNotFit) {
    char buffer[16] = "abc";
    // Three characters and twelve more make fifteen, and the terminator fills the sixteenth byte:
    // the longest text that fits. One more character is refused as a whole and the buffer keeps
    // its text.
    EXPECT_TRUE(AppendText(buffer, sizeof buffer, "%s", "defghijklmno"));
    EXPECT_STREQ(buffer, "abcdefghijklmno");
    EXPECT_FALSE(AppendText(buffer, sizeof buffer, "%s", "p"));
    EXPECT_STREQ(buffer, "abcdefghijklmno");
}

} // namespace
} // namespace battle_test
