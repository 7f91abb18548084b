// The ability table: its rows, the two usability tests and the error path of
// an unknown id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actions/ability_table.h"
#include "base/shell_globals.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/temp_dir.h"
#include "support/test_window.h"

namespace {

// The table's strings are CP932 and the literals here are UTF-8, so each table string goes through
// this before it is compared.
std::string Utf8(const char* cp932) {
    return platform::Cp932ToUtf8(cp932);
}

TEST(AbilityTable, RowsAsTheScreensShowThem) {
    struct Row {
        u8 id;
        const char* name;
        u8 usableBy;
        u8 targetKind;
        u16 apCost;
        u16 elementMask;
        const char* description; // null: none
    } rows[] = {
        {0, "気功拳", 0x01, 0x00, 5, 0x001, "気功を使った技。\n通常のパンチより強力！"},
        {13, "破界刀", 0x02, 0x03, 295, 0x002,
         "空間を切り裂くほどの波動を放つ。\nその威力は念動力に左右される。"},
        {22, "天災", 0x10, 0x01, 1450, 0x1D8, "天下の災い。\n「恐ろしい・・・」"},
        {30, "影撃ち", 0x0C, 0x02, 75, 0x000, "どこからともなく狙撃する。"},
        {34, "珍種の手裏剣", 0x01, 0x00, 425, 0x001, "へんてこな手裏剣。\n説明もへんてこ。"},
        {35, "一刀両断", 0x00, 0x00, 6, 0x000, nullptr},
        {58, "スルーショット", 0x00, 0x02, 7, 0x000, nullptr},
        {80, "５％∞○×△", 0x00, 0x00, 132, 0x000, nullptr},
    };
    for (const Row& r : rows) {
        AbilityStatus s;
        // The call hands back the pointer it was given, so a caller can use the result directly.
        ASSERT_EQ(GetAbilityStatus(&s, r.id), &s);
        EXPECT_EQ(Utf8(s.name), r.name) << int(r.id);
        EXPECT_EQ(s.usableBy, r.usableBy) << int(r.id);
        EXPECT_EQ(s.targetKind, r.targetKind) << int(r.id);
        EXPECT_EQ(s.apCost, r.apCost) << int(r.id);
        EXPECT_EQ(s.elementMask, r.elementMask) << int(r.id);
        // A null on either side becomes "none", so no null reaches the conversion or a string
        // comparison, and a missing description matches only an expected null.
        EXPECT_EQ(s.description ? Utf8(s.description) : "none", r.description ? r.description : "none")
            << int(r.id);
    }
}

TEST(AbilityTable, EveryRowHasACp932NameThatFitsTheBannerAndPartyRowsADescription) {
    size_t longest = 0;
    for (u8 id = 0; id < ABILITY_COUNT; ++id) {
        AbilityStatus s;
        GetAbilityStatus(&s, id);
        // This has to stop the test, because strlen on a null name is undefined.
        ASSERT_NE(s.name, nullptr);
        size_t n = std::strlen(s.name);
        EXPECT_GT(n, 0u) << int(id);
        longest = std::max(longest, n);
        // The limit splits the table exactly: every id below it has a description and no id from
        // it on has one. In the rows above, 34 has a description and 35 has none.
        EXPECT_EQ(s.description != nullptr, id < FIRST_ENEMY_ABILITY) << int(id);
        // The battle reads the same cost and technique flag.
        AbilityCost cost = AbilityCostOf(id);
        EXPECT_EQ(cost.apCost, s.apCost);
        EXPECT_EQ(cost.targetKind, s.targetKind);
        EXPECT_EQ((s.targetKind & ABILITY_WEAPON_TECHNIQUE) != 0, IsWeaponTechniqueId(id)) << int(id);
    }
    // The name of id 54 is ten characters of two bytes each, hence 20. The check on the maximum
    // then proves that no other row is longer, so a new name over 20 bytes fails here.
    AbilityStatus longestName;
    GetAbilityStatus(&longestName, 54);
    EXPECT_EQ(std::strlen(longestName.name), 20u) << "フォーリングナックル is the longest in CP932";
    EXPECT_EQ(longest, 20u);
    // The CP932 bytes, not UTF-8.
    AbilityStatus first;
    GetAbilityStatus(&first, 0);
    EXPECT_EQ(std::string(first.name), "\x8B\x43\x8C\xF7\x8C\x9D");
}

// In these cases bit k of usableBy admits attack kind k, for kinds 0 to 3, and a value with none
// of those four bits admits every kind tried. So 0x0C passes kinds 2 and 3, and 0x11 passes kind 0
// alone because 0x10 restricts nothing. Kinds 4 and 14 have no bit here and pass only when the low
// four bits are clear.
TEST(AbilityTable, WeaponKindsAndUseNow) {
    struct Case {
        u8 usableBy;
        bool kinds[6]; // attack kinds 0, 1, 2, 3, 4, 14
    } cases[] = {
        {0x00, {true, true, true, true, true, true}},      {0x10, {true, true, true, true, true, true}},
        {0x01, {true, false, false, false, false, false}}, {0x02, {false, true, false, false, false, false}},
        {0x04, {false, false, true, false, false, false}}, {0x08, {false, false, false, true, false, false}},
        {0x0C, {false, false, true, true, false, false}},  {0x11, {true, false, false, false, false, false}},
    };
    const u8 kinds[6] = {0, 1, 2, 3, 4, 14};
    for (const Case& c : cases)
        for (int k = 0; k < 6; ++k) {
            Actor a{};
            a.attackKind = kinds[k];
            AbilityStatus s{};
            s.usableBy = c.usableBy;
            EXPECT_EQ(IsAbilityForWeaponKind(&a, &s), c.kinds[k])
                << int(c.usableBy) << " kind " << int(kinds[k]);
        }

    AbilityStatus technique;
    GetAbilityStatus(&technique, 1); // 9 AP, a weapon technique
    Actor a{};
    a.ap = 9;
    EXPECT_TRUE(CanUseAbilityNow(&a, &technique)) << "exactly the cost";
    a.ap = 8;
    EXPECT_FALSE(CanUseAbilityNow(&a, &technique));
    // The AP is back at exactly the cost, so only the empty gauge can cause the refusal that
    // follows.
    a.ap = 9;
    a.ammoKind = 0x40; // one GB a shot, none left
    EXPECT_FALSE(CanUseAbilityNow(&a, &technique));
    AbilityStatus plain;
    GetAbilityStatus(&plain, 0);
    // The actor still has the 0x40 weapon with no shots left; 5 AP is the exact cost of ability 0.
    a.ap = 5;
    EXPECT_TRUE(CanUseAbilityNow(&a, &plain)) << "no technique: the ammunition does not count";
}

TEST(AbilityTable, AnUnknownIdWritesTheErrorFileAndClosesTheGame) {
    test_support::TempDir dir;
    // The error file is written to the executable's directory, so this must point at the temporary
    // one before the first failing lookup.
    platform::SetExeDirectory(dir.path().c_str());
    platform::HWND window = test_support::CreateTestWindow();
    platform::HWND saved = mainWindow;
    mainWindow = window;

    AbilityStatus s;
    // A value that is not zero, so the check for 0 below shows that the error path clears the
    // status instead of leaving it as it was.
    s.apCost = 77;
    GetAbilityStatus(&s, 90);
    ASSERT_NE(s.name, nullptr);
    EXPECT_STREQ(s.name, "") << "callers may format the name";
    EXPECT_EQ(s.description, nullptr);
    EXPECT_EQ(s.apCost, 0);
    EXPECT_EQ(s.usableBy, 0);
    EXPECT_EQ(s.targetKind, 0);
    EXPECT_EQ(dir.Read("err_ablt_getst.txt"),
              platform::Utf8ToCp932("アビリティステータス取得のエラー\r\n\r\n"
                                    "90を取得しようとしたが、発見できなかった\r\n"));
    // Without a test window there is nothing to check. With one, it must be gone without the test
    // running a message loop.
    if (window) {
        EXPECT_FALSE(platform::IsWindow(window)) << "the close request was handled at once";
    }

    // The file is made anew for each error.
    GetAbilityStatus(&s, 255);
    EXPECT_EQ(dir.Read("err_ablt_getst.txt"),
              platform::Utf8ToCp932("アビリティステータス取得のエラー\r\n\r\n"
                                    "255を取得しようとしたが、発見できなかった\r\n"));
    // Id 80 is a row in the first test, so 81 tries the first id after it, while 255 above is the
    // largest a u8 can hold.
    GetAbilityStatus(&s, 81);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "81", dir.Read("err_ablt_getst.txt"));
    mainWindow = saved;
}

TEST(AbilityTable, AnActionByteWithAnUnknownIdTakesTheErrorPath) {
    test_support::TempDir dir;
    platform::SetExeDirectory(dir.path().c_str());
    platform::HWND window = test_support::CreateTestWindow();
    platform::HWND saved = mainWindow;
    mainWindow = window;
    // The whole dispatch table is saved, then the real cost lookup is put in, so that
    // PerformAction reaches the ability table and its error path.
    ActionDispatch savedDispatch = actionDispatch;
    actionDispatch.abilityCost = AbilityCostOf;

    Actor actor{};
    actor.target = NONE_U8;
    // Starting from a walk makes the change to standing visible after the refusal.
    actor.motion = MOTION_WALK;
    EXPECT_EQ(PerformAction(&actor, 100), 0);
    EXPECT_EQ(actor.motion, MOTION_STAND);
    // The action byte reaches the table unchanged as the ability id: action 100 is reported as id
    // 100.
    EXPECT_EQ(dir.Read("err_ablt_getst.txt"),
              platform::Utf8ToCp932("アビリティステータス取得のエラー\r\n\r\n"
                                    "100を取得しようとしたが、発見できなかった\r\n"));
    if (window) {
        EXPECT_FALSE(platform::IsWindow(window)) << "the game closes";
    }
    actionDispatch = savedDispatch;
    mainWindow = saved;
}

} // namespace
