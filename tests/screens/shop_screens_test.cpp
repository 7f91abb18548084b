// The shop and the supply station, opened by an event script's shop command
// on a small map and driven by the keyboard frame by frame: their
// navigation with the sounds each key makes, the basket and the station's
// amounts as they are settled or dropped, the exit event, the debt warning
// at a balance of exactly 0 and one unit more, goods the command or the
// item files cannot give, totals past 32 bits, the station while the party
// is apart, and the pictures of the shop's list and of the station.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "base/string_util.h"
#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "graphics/screen.h"
#include "platform/audio.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "screens/screen_helpers.h"
#include "screens/shop_screen.h"
#include "screens/supply_station.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"

namespace {

using platform::DIK_DOWN;
using platform::DIK_LEFT;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_UP;
using platform::DIK_X;
using test_support::SOUND_CANCEL;
using test_support::SOUND_CONFIRM;
using test_support::SOUND_CURSOR;
using test_support::SOUND_NONE;

constexpr f32 CELL_X = 48.0f, CELL_Z = 48.0f;
// Scripts of the map, by index.
constexpr u8 SHOP_SCRIPT = 0, SUPPLY_SCRIPT = 1;
// Raised by the commands after the shop command: 41 when the script goes
// on after the shop, 42 by the exit event at command 2 (and after 41).
constexpr u8 GONE_ON_FLAG = 41, EXIT_FLAG = 42, AFTER_SUPPLY_FLAG = 43;
constexpr u8 EXIT_LABEL = 2;

// Item ids by category.
constexpr u8 SWORD = 0, BUCKLER = 0, CHARM = 0, CROWN = 1, SALVE = 0, ANTIDOTE = 1, ODD_STONE = 2,
             NO_FILE = 3;

datakit::CommandDesc Shop(const std::vector<u8>& bytes, u8 subCode = SHOP_GOODS) {
    return {static_cast<u16>(EVCMD_SHOP << 8 | subCode), datakit::EventBlock({}, bytes)};
}
datakit::CommandDesc RaiseFlag(u8 n) {
    return {static_cast<u16>(EVCMD_FLAGS << 8 | FLAGS_SET), datakit::EventBlock({}, {n, n})};
}

// The goods with an exit event at EXIT_LABEL, or without.
std::vector<u8> Goods(bool exitEvent, const std::vector<u8>& pairs) {
    std::vector<u8> bytes = {static_cast<u8>(exitEvent ? 1 : 0), EXIT_LABEL};
    for (u8 b : pairs)
        bytes.push_back(b);
    return bytes;
}

datakit::MapDesc ShopMap() {
    datakit::MapDesc m = test_support::FlatMap(4, 4, 0);
    m.eventFiles = {"s_shop", "s_supply"};
    return m;
}

std::vector<u8> Bytes(u32 n, std::initializer_list<std::pair<u32, u8>> set) {
    std::vector<u8> b(n, 0);
    for (auto [i, v] : set)
        b[i] = v;
    return b;
}

class ShopScreens : public test_support::CampScreenTest {
  protected:
    void WriteFiles() override {
        // Elements 2 and 6 on the sword; members 0 and 1 may wield it, a blade.
        WriteItem(ITEM_WEAPON, SWORD,
                  {"Short sword",
                   "",
                   "A plain blade.",
                   ITEM_WEAPON,
                   Bytes(17, {{2, 1}, {6, 1}, {9, 100}, {10, 100}, {11, 3}, {12, 0xC1}, {13, 0}}),
                   {12, 90},
                   {100, 50}});
        WriteItem(ITEM_SHIELD, BUCKLER,
                  {"Buckler",
                   "",
                   "A small round shield.",
                   ITEM_SHIELD,
                   Bytes(12, {{1, 80}, {4, 0xF6}, {9, 100}, {10, 4}, {11, 0xF0}}),
                   {5},
                   {80, 40}});
        WriteItem(
            ITEM_ACCESSORY, CHARM,
            {"Charm",
             "",
             "Luck on a string.",
             ITEM_ACCESSORY,
             Bytes(17,
                   {{0, 120}, {9, 100}, {10, 105}, {11, 100}, {12, 100}, {13, 100}, {14, 110}, {16, 0x30}}),
             {},
             {150, 75}});
        WriteItem(
            ITEM_ACCESSORY, CROWN,
            {"Crown", "", "Worth a kingdom.", ITEM_ACCESSORY, Bytes(17, {}), {}, {4000000000u, 2000000000u}});
        WriteItem(ITEM_USABLE, SALVE, {"Salve", "", "Heals a little.", ITEM_USABLE, {0x01, 30}, {}, {10, 5}});
        WriteItem(ITEM_USABLE, ANTIDOTE,
                  {"Antidote", "", "Cures poison.", ITEM_USABLE, {0x08}, {}, {20, 10}});
        // A short file: a name and nothing else.
        WriteItem(ITEM_USABLE, ODD_STONE, {"Odd stone", "", "", ITEM_USABLE, {}, {}, {}});
    }
    void TearDown() override {
        CampScreenTest::TearDown();
        FreeShopData();
        supplyState = SupplyState{};
    }

    void WriteItem(u8 category, u8 id, const datakit::ItemDesc& desc) {
        ASSERT_TRUE(datakit::WriteItemInto(root, category, id, desc));
    }

    // The party on the map with the shop's and the station's scripts: the
    // shop command (and the flags after it), the station's command.
    void Enter(const std::vector<u8>& shopBytes, bool united = true, u8 shopSubCode = SHOP_GOODS) {
        ASSERT_TRUE(datakit::WriteScriptInto(
            root, "s_shop",
            {0, {Shop(shopBytes, shopSubCode), RaiseFlag(GONE_ON_FLAG), RaiseFlag(EXIT_FLAG)}}));
        ASSERT_TRUE(datakit::WriteScriptInto(
            root, "s_supply", {0, {Shop({0}, SHOP_SUPPLY_STATION), RaiseFlag(AFTER_SUPPLY_FLAG)}}));
        ASSERT_TRUE(datakit::WriteMapInto(root, "s_map", ShopMap()));
        static const char* const NAMES[4] = {"Aren", "Bryn", "Cass", "Dorn"};
        ResetParty();
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            m.name = OwnedText::CopyOf(NAMES[i]);
            m.level = 1;
            m.maxHp = m.hp = 100;
            m.en = static_cast<u8>(100 + 10 * i);
            m.gb = static_cast<u8>(20 * i);
            m.rb = 250;
            partyBlock.mapName[i] = OwnedText::CopyOf("s_map");
            partyBlock.mapX[i] = CELL_X;
            partyBlock.mapZ[i] = CELL_Z;
            partyBlock.money[i] = 1000u + i;
        }
        partyBlock.partyUnited = united ? 1 : 0;
        partyBlock.currentMember = united ? 0 : 2;
        ASSERT_TRUE(EnterMap("s_map"));
        SelectMember(partyBlock.currentMember);
        fieldObjectLayer.SetPositionOnFloor(CELL_X, CELL_Z, 0, 0);
        gameGlobals.playerPosition = {CELL_X, 0.0f, CELL_Z};
        StartMapMode();
        keys.Tick(2);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
        keys.Sounds();
    }

    // Runs the script as the field runs one it found: the command's first
    // frame, then the sixteen frames of the field's fade.
    void Run(u8 script) {
        gameGlobals.currentEvent = script;
        eventInterpreter.ResetCommandState();
        gameLoop.currentScene = FieldEventFrame;
        keys.Tick(1);
    }
    void OpenShop() {
        Run(SHOP_SCRIPT);
        ASSERT_EQ(gameLoop.currentScene, &ShopEntryFrame);
        keys.Tick(15);
        EXPECT_EQ(gameLoop.currentScene, &ShopEntryFrame) << "fifteen frames of the field's fade";
        keys.Tick(1);
        ASSERT_EQ(gameLoop.currentScene, &ShopFrame);
    }
    void OpenSupply() {
        Run(SUPPLY_SCRIPT);
        ASSERT_EQ(gameLoop.currentScene, &SupplyEntryFrame);
        keys.Tick(16);
        ASSERT_EQ(gameLoop.currentScene, &SupplyFrame);
    }
    // The rest of the sixteen frames of the closing fade, then the script's
    // next frame.
    void FinishVisit() {
        SceneRoutine open = gameLoop.currentScene;
        u8 phase = open == &ShopFrame ? shopState.fadePhase : supplyState.fadePhase;
        ASSERT_NE(phase, 0) << "the closing fade runs";
        keys.Tick((256u - phase) / 16u - 1u);
        EXPECT_EQ(gameLoop.currentScene, open);
        keys.Tick(1);
        EXPECT_EQ(gameLoop.currentScene, &FieldEventFrame);
        keys.Tick(2);
        EXPECT_EQ(gameLoop.currentScene, &FieldFrame) << "the script ran to its end";
        EXPECT_EQ(screen.windowSkinQuad, FIELD_QUAD_WINDOW_SKIN) << "the field's own graphics";
    }

    // Keys by letter: L R U D for the directions, A confirm, X cancel; the
    // effects heard, one letter each (. for none).
    std::string Keys(const std::string& sequence) {
        std::string heard;
        for (char c : sequence) {
            u8 key = c == 'L'   ? DIK_LEFT
                     : c == 'R' ? DIK_RIGHT
                     : c == 'U' ? DIK_UP
                     : c == 'D' ? DIK_DOWN
                     : c == 'A' ? DIK_SPACE
                                : DIK_X;
            u16 s = keys.Press(key);
            heard += s == SOUND_CONFIRM ? 'c' : s == SOUND_CURSOR ? 'm' : s == SOUND_CANCEL ? 'x' : '.';
        }
        return heard;
    }

    static u8 Held(u8 category, u8 id) { return GetItemQuantity(category, id); }
    static bool Flag(u8 n) { return eventInterpreter.TestFlag(n); }
};

// ---- The shop -------------------------------------------------------------------

TEST_F(ShopScreens, ShopNavigationByKeyWithItsSounds) {
    Enter(Goods(true, {ITEM_WEAPON, SWORD, ITEM_USABLE, SALVE, ITEM_USABLE, ANTIDOTE, ITEM_SHIELD, BUCKLER}));
    ChangeItemCount(ITEM_USABLE, SALVE, 3);
    OpenShop();
    EXPECT_EQ(shopState.buyCount, 4);
    EXPECT_EQ(shopState.sellCount, 1);
    struct Step {
        char key;
        u8 level, overlay, topCursor, categoryCursor, rowCursor, settleCursor;
        char sound; // c confirm, m cursor, x cancel, . none
    };
    const Step steps[] = {
        {'L', SHOP_TOP, 0, SHOP_SETTLE, 0, 0, 0, 'm'},
        {'R', SHOP_TOP, 0, SHOP_BUY, 0, 0, 0, 'm'},
        {'U', SHOP_TOP, 0, SHOP_BUY, 0, 0, 0, '.'},
        {'A', SHOP_CATEGORY, 0, SHOP_BUY, 0, 0, 0, 'c'},
        {'L', SHOP_CATEGORY, 0, SHOP_BUY, 3, 0, 0, 'm'},
        {'R', SHOP_CATEGORY, 0, SHOP_BUY, 0, 0, 0, 'm'},
        {'R', SHOP_CATEGORY, 0, SHOP_BUY, 1, 0, 0, 'm'},
        {'R', SHOP_CATEGORY, 0, SHOP_BUY, 2, 0, 0, 'm'},
        {'A', SHOP_CATEGORY, 0, SHOP_BUY, 2, 0, 0, 'c'}, // no accessory on sale: stays
        {'R', SHOP_CATEGORY, 0, SHOP_BUY, 3, 0, 0, 'm'},
        {'A', SHOP_LIST, 0, SHOP_BUY, 3, 0, 0, 'c'},
        {'U', SHOP_LIST, 0, SHOP_BUY, 3, 1, 0, 'm'}, // round to the last row
        {'D', SHOP_LIST, 0, SHOP_BUY, 3, 0, 0, 'm'},
        {'R', SHOP_LIST, 0, SHOP_BUY, 3, 0, 0, 'm'}, // one salve
        {'L', SHOP_LIST, 0, SHOP_BUY, 3, 0, 0, 'm'},
        {'L', SHOP_LIST, 0, SHOP_BUY, 3, 0, 0, 'm'}, // not below 0, heard all the same
        {'R', SHOP_LIST, 0, SHOP_BUY, 3, 0, 0, 'm'},
        {'X', SHOP_CATEGORY, 0, SHOP_BUY, 3, 0, 0, 'x'},
        {'X', SHOP_TOP, 0, SHOP_BUY, 3, 0, 0, 'x'},
        {'R', SHOP_TOP, 0, SHOP_SELL, 3, 0, 0, 'm'},
        {'A', SHOP_CATEGORY, 0, SHOP_SELL, 3, 0, 0, 'c'},
        {'A', SHOP_LIST, 0, SHOP_SELL, 3, 0, 0, 'c'},
        {'R', SHOP_LIST, 0, SHOP_SELL, 3, 0, 0, 'm'}, // sell one of three
        {'A', SHOP_LIST, SHOP_SETTLE_DIALOG, SHOP_SELL, 3, 0, 0, 'c'},
        {'R', SHOP_LIST, SHOP_SETTLE_DIALOG, SHOP_SELL, 3, 0, 1, 'm'},
        {'R', SHOP_LIST, SHOP_SETTLE_DIALOG, SHOP_SELL, 3, 0, 2, 'm'},
        {'U', SHOP_LIST, SHOP_SETTLE_DIALOG, SHOP_SELL, 3, 0, 2, '.'},
        {'A', SHOP_LIST, 0, SHOP_SELL, 3, 0, 2, 'c'}, // not yet
        {'X', SHOP_CATEGORY, 0, SHOP_SELL, 3, 0, 2, 'x'},
        {'X', SHOP_TOP, 0, SHOP_SELL, 3, 0, 2, 'x'},
        {'X', SHOP_TOP, SHOP_SETTLE_DIALOG, SHOP_SELL, 3, 0, 2, 'x'}, // cancel opens the dialog
        {'X', SHOP_TOP, 0, SHOP_SELL, 3, 0, 2, 'x'},
        {'R', SHOP_TOP, 0, SHOP_SETTLE, 3, 0, 2, 'm'},
        {'A', SHOP_TOP, SHOP_SETTLE_DIALOG, SHOP_SETTLE, 3, 0, 2, 'c'},
        {'R', SHOP_TOP, SHOP_SETTLE_DIALOG, SHOP_SETTLE, 3, 0, 0, 'm'},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message()
                     << "key " << s.key << " to level " << int(s.level) << " overlay " << int(s.overlay)
                     << " cursors " << int(s.topCursor) << "/" << int(s.categoryCursor) << "/"
                     << int(s.rowCursor) << "/" << int(s.settleCursor));
        EXPECT_EQ(Keys(std::string(1, s.key)), std::string(1, s.sound));
        EXPECT_EQ(shopState.level, s.level);
        EXPECT_EQ(shopState.overlay, s.overlay);
        EXPECT_EQ(shopState.topCursor, s.topCursor);
        EXPECT_EQ(shopState.categoryCursor, s.categoryCursor);
        EXPECT_EQ(shopState.rowCursor, s.rowCursor);
        EXPECT_EQ(shopState.settleCursor, s.settleCursor);
        EXPECT_EQ(shopState.fadePhase, 0);
        EXPECT_EQ(gameLoop.currentScene, &ShopFrame);
    }
    EXPECT_EQ(BuyEntryOfRow(ITEM_USABLE, 0), 1);
    EXPECT_EQ(SellEntryOfRow(ITEM_USABLE, 0), 1);
    // Settle: one salve bought for 10, one sold for 5.
    EXPECT_EQ(Keys("A"), "c");
    EXPECT_EQ(shopState.fadePhase, 48) << "the closing fade's third frame";
    EXPECT_EQ(Keys("X"), ".") << "no input during the fade";
    EXPECT_EQ(shopState.overlay, SHOP_SETTLE_DIALOG);
    FinishVisit();
    EXPECT_EQ(Held(ITEM_USABLE, SALVE), 3);
    EXPECT_EQ(partyBlock.money[0], 995u);
    EXPECT_TRUE(Flag(GONE_ON_FLAG)) << "something was bought: no exit event";
    EXPECT_EQ(shopState.buyCount, 0) << "the shop's data is freed";
}

TEST_F(ShopScreens, TheListWindowOfTwelveRowsFollowsTheCursor) {
    std::vector<u8> pairs;
    for (u8 i = 0; i < 14; ++i)
        pairs.insert(pairs.end(), {ITEM_USABLE, static_cast<u8>(i % 2)});
    Enter(Goods(false, pairs));
    OpenShop();
    Keys("ALA");
    ASSERT_EQ(shopState.categoryCount, 14);
    const struct {
        char key;
        u8 row, top;
    } steps[] = {{'U', 13, 2}, {'U', 12, 2}, {'D', 13, 2}, {'D', 0, 0},
                 {'D', 1, 0},  {'U', 0, 0},  {'U', 13, 2}};
    for (const auto& s : steps) {
        Keys(std::string(1, s.key));
        EXPECT_EQ(shopState.rowCursor, s.row);
        EXPECT_EQ(shopState.scrollTop, s.top) << "row " << int(s.row);
    }
    for (int i = 0; i < 11; ++i)
        Keys("D");
    EXPECT_EQ(shopState.rowCursor, 10);
    EXPECT_EQ(shopState.scrollTop, 0);
    Keys("D");
    EXPECT_EQ(shopState.scrollTop, 0);
    Keys("D");
    EXPECT_EQ(shopState.rowCursor, 12);
    EXPECT_EQ(shopState.scrollTop, 1);
}

// One visit per case, from the top menu: the keys, then what the inventory,
// the purse and the script show. Goods: the salve twice, then the antidote;
// with the exit event.
TEST_F(ShopScreens, TheBasketIsSettledOrDroppedAndTheExitEventRuns) {
    const struct {
        const char* name;
        u8 held;          // salves held before
        const char* keys; // from the top menu to the closing fade
        u8 salves;
        u32 money;
        bool exitEvent;
    } cases[] = {
        {"fifteen held: none can be bought", 15, "ALARAA", 15, 1000, true},
        {"fourteen held: one", 14, "ALARRRAA", 15, 990, false},
        {"listed twice: the limit is the item's", 10, "ALARRRRRRRDRRRAA", 15, 950, false},
        {"the second entry takes what the first left", 12, "ALARDRRRRAA", 15, 970, false},
        {"bought and sold in one visit", 10, "ALARRRRRXXRAARRRRRRRRRRAA", 5, 1000, false},
        {"the sell quantity stops at what is held", 2, "RALARRRRAA", 0, 1010, true},
        {"only sold: the exit event runs", 10, "RALARRRAA", 7, 1015, true},
        {"leaving drops the basket", 10, "ALARRRRARA", 10, 1000, true},
        {"not yet, then settle from the top", 10, "ALARARRAXXLARA", 11, 990, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(Goods(true, {ITEM_USABLE, SALVE, ITEM_USABLE, SALVE, ITEM_USABLE, ANTIDOTE}));
        eventInterpreter.ClearFlagsAndVariables();
        ChangeItemCount(ITEM_USABLE, SALVE, static_cast<i8>(c.held));
        OpenShop();
        Keys(c.keys);
        ASSERT_NE(shopState.fadePhase, 0) << "the visit ends";
        FinishVisit();
        EXPECT_EQ(Held(ITEM_USABLE, SALVE), c.salves);
        EXPECT_EQ(partyBlock.money[0], c.money);
        EXPECT_EQ(Flag(GONE_ON_FLAG), !c.exitEvent);
        EXPECT_TRUE(Flag(EXIT_FLAG));
    }
}

TEST_F(ShopScreens, WithoutAnExitEventTheScriptGoesOnAfterTheShop) {
    for (const char* sequence : {"XA", "XRA"}) { // settle with nothing, leave
        SCOPED_TRACE(sequence);
        Enter(Goods(false, {ITEM_USABLE, SALVE}));
        eventInterpreter.ClearFlagsAndVariables();
        OpenShop();
        Keys(sequence);
        FinishVisit();
        EXPECT_TRUE(Flag(GONE_ON_FLAG));
        EXPECT_EQ(partyBlock.money[0], 1000u);
    }
}

// The purse holds exactly the basket's price; a unit more warns, and either
// button (both in one frame sound both) goes back to where the dialog was
// opened.
TEST_F(ShopScreens, ABalanceOfExactlyZeroSettlesAndOneUnitMoreWarns) {
    Enter(Goods(false, {ITEM_USABLE, SALVE}));
    partyBlock.money[0] = 30;
    OpenShop();
    Keys("ALARRRR");
    EXPECT_EQ(BuyEntryOfRow(ITEM_USABLE, 0), 4);
    EXPECT_EQ(ComputeShopTotals().remaining, -10);
    EXPECT_EQ(Keys("AA"), "cc");
    EXPECT_EQ(shopState.overlay, SHOP_DEBT_WARNING);
    EXPECT_EQ(shopState.fadePhase, 0);
    EXPECT_EQ(Keys("X"), "x");
    EXPECT_EQ(shopState.overlay, SHOP_NO_OVERLAY);
    EXPECT_EQ(shopState.level, SHOP_LIST);
    Keys("AA");
    ASSERT_EQ(shopState.overlay, SHOP_DEBT_WARNING);
    game->HoldKey(DIK_SPACE, true);
    game->HoldKey(DIK_X, true);
    std::vector<u16> both = keys.Tick(1);
    game->HoldKey(DIK_SPACE, false);
    game->HoldKey(DIK_X, false);
    keys.Tick(2);
    EXPECT_EQ(both, (std::vector<u16>{SOUND_CONFIRM, SOUND_CANCEL}));
    EXPECT_EQ(shopState.overlay, SHOP_NO_OVERLAY);

    Keys("L");
    EXPECT_EQ(ComputeShopTotals().remaining, 0);
    EXPECT_EQ(Keys("AA"), "cc");
    EXPECT_NE(shopState.fadePhase, 0) << "0 is no debt";
    FinishVisit();
    EXPECT_EQ(partyBlock.money[0], 0u);
    EXPECT_EQ(Held(ITEM_USABLE, SALVE), 3);
}

// A command with no goods' bytes offers nothing: every category is empty,
// and the shop still buys what the player sells.
TEST_F(ShopScreens, AShopCommandWithoutGoodsBytesOffersNoGoods) {
    for (const std::vector<u8>& bytes : {std::vector<u8>{}, std::vector<u8>{1}, std::vector<u8>{0, 2, 3}}) {
        SCOPED_TRACE(bytes.size());
        Enter(bytes);
        ChangeItemCount(ITEM_USABLE, ANTIDOTE, 2);
        OpenShop();
        EXPECT_EQ(shopState.buyCount, 0);
        Keys("A");
        for (int c = 0; c < ITEM_CATEGORY_COUNT; ++c) {
            EXPECT_EQ(Keys("A"), "c");
            EXPECT_EQ(shopState.level, SHOP_CATEGORY) << "category " << c << " is empty";
            Keys("R");
        }
        Keys("XRALARA");
        EXPECT_EQ(SellEntryOfRow(ITEM_USABLE, 0), 1);
        Keys("A");
        FinishVisit();
        EXPECT_EQ(Held(ITEM_USABLE, ANTIDOTE), 1);
        EXPECT_EQ(partyBlock.money[0], 1010u);
    }
}

// A good without an item file is not offered; one whose file is short
// shows its name with a price and details of 0; an item held whose file has
// gone since shows an empty name and sells for nothing. The list and its
// details are drawn on each.
TEST_F(ShopScreens, GoodsWithMissingOrShortItemFilesReadNothingPastTheirRecord) {
    WriteItem(ITEM_USABLE, 5, {"Pebble", "", "", ITEM_USABLE, {0x01, 10}, {}, {3, 1}});
    Enter(Goods(false, {ITEM_USABLE, NO_FILE, ITEM_USABLE, ODD_STONE, ITEM_WEAPON, 7}));
    ChangeItemCount(ITEM_USABLE, 5, 2);
    std::filesystem::remove(root + "item/i_05.kri");
    OpenShop();
    ASSERT_EQ(shopState.buyCount, 1) << "only the good with a file";
    const ShopListEntry& odd = shopState.buyList[0];
    EXPECT_STREQ(odd.name.get(), "Odd stone");
    EXPECT_EQ(odd.price, 0u);
    EXPECT_EQ(odd.parameters.bytes[0], 0);
    ASSERT_EQ(shopState.sellCount, 1);
    const ShopListEntry& gone = shopState.sellList[0];
    EXPECT_STREQ(gone.name.get(), "");
    EXPECT_STREQ(gone.description.get(), "");
    EXPECT_EQ(gone.price, 0u);

    Keys("ALA");
    ASSERT_EQ(shopState.level, SHOP_LIST);
    keys.Tick(3);
    Keys("RXXRAAR");
    ASSERT_EQ(shopState.level, SHOP_LIST);
    keys.Tick(3);
    Keys("A");
    Keys("A");
    FinishVisit();
    EXPECT_EQ(partyBlock.money[0], 1000u);
    EXPECT_EQ(Held(ITEM_USABLE, ODD_STONE), 1);
}

// A crown costs 4,000,000,000: taken as a signed 32-bit sum the debt would
// read as a credit of about 295 million.
TEST_F(ShopScreens, TotalsPast32BitsNeverTurnADebtIntoACredit) {
    Enter(Goods(false, {ITEM_ACCESSORY, CROWN}));
    partyBlock.money[0] = 100;
    OpenShop();
    Keys("ARRA");
    Keys("R");
    ShopTotals t = ComputeShopTotals();
    EXPECT_EQ(t.buy, 4000000000);
    EXPECT_EQ(t.remaining, 100 - 4000000000LL);
    EXPECT_EQ(ShopDisplayValue(t.remaining), -9999999);
    EXPECT_EQ(ShopDisplayValue(t.buy), 9999999);
    Keys("AA");
    EXPECT_EQ(shopState.overlay, SHOP_DEBT_WARNING);
    Keys("AARA"); // the warning closed, then leave
    FinishVisit();
    EXPECT_EQ(partyBlock.money[0], 100u);
    EXPECT_EQ(Held(ITEM_ACCESSORY, CROWN), 0);

    // Fifteen sold for 2,000,000,000 each: the purse stops at its limit.
    Enter(Goods(false, {}));
    ChangeItemCount(ITEM_ACCESSORY, CROWN, 15);
    OpenShop();
    Keys("RARRA");
    for (int i = 0; i < 15; ++i)
        Keys("R");
    EXPECT_EQ(ComputeShopTotals().sell, 30000000000LL);
    EXPECT_EQ(ShopDisplayValue(ComputeShopTotals().remaining), 9999999);
    Keys("AA");
    FinishVisit();
    EXPECT_EQ(partyBlock.money[0], 9999999u);
    EXPECT_EQ(Held(ITEM_ACCESSORY, CROWN), 0);
}

TEST_F(ShopScreens, WhileApartTheShopWorksOnTheControlledCharactersPurseAndItems) {
    Enter(Goods(false, {ITEM_USABLE, SALVE}), false);
    ASSERT_EQ(partyBlock.currentMember, 2);
    OpenShop();
    Keys("ALARAA");
    FinishVisit();
    EXPECT_EQ(partyBlock.money[2], 992u);
    EXPECT_EQ(partyBlock.money[0], 1000u);
    EXPECT_EQ(Held(ITEM_USABLE, SALVE), 1);
    EXPECT_EQ(partyBlock.inventories[0].entries.Count(), 0);
}

TEST_F(ShopScreens, AShopThatIsItsScriptsLastCommandStillOpens) {
    ASSERT_TRUE(datakit::WriteScriptInto(root, "s_last", {0, {Shop(Goods(false, {ITEM_USABLE, SALVE}))}}));
    datakit::MapDesc m = ShopMap();
    m.eventFiles = {"s_last"};
    ASSERT_TRUE(datakit::WriteMapInto(root, "s_map", m));
    ResetParty();
    partyBlock.partyUnited = 1;
    partyBlock.money[0] = 50;
    ASSERT_TRUE(EnterMap("s_map"));
    SelectMember(0);
    StartMapMode();
    keys.Tick(2);
    Run(0);
    EXPECT_EQ(gameLoop.currentScene, &ShopEntryFrame);
    keys.Tick(16);
    ASSERT_EQ(gameLoop.currentScene, &ShopFrame);
    Keys("ALARAA");
    FinishVisit();
    EXPECT_EQ(partyBlock.money[0], 40u);
}

TEST_F(ShopScreens, SubCodeOneAndAStationWithAFirstByteOpenNothing) {
    for (const auto& [sub, bytes] :
         {std::pair<u8, std::vector<u8>>{1, {0, 0, 3, 0}}, {2, {1}}, {3, {4, 0}}}) {
        SCOPED_TRACE(int(sub));
        Enter(bytes, true, sub);
        eventInterpreter.ClearFlagsAndVariables();
        Run(SHOP_SCRIPT);
        keys.Tick(2);
        EXPECT_EQ(gameLoop.currentScene, &FieldFrame);
        EXPECT_TRUE(Flag(GONE_ON_FLAG));
    }
}

TEST_F(ShopScreens, TheShopListMatchesItsGolden) {
    Enter(Goods(true, {ITEM_WEAPON, SWORD, ITEM_SHIELD, BUCKLER, ITEM_ACCESSORY, CHARM, ITEM_USABLE, SALVE}));
    ChangeItemCount(ITEM_USABLE, SALVE, 4);
    OpenShop();
    Keys("AARR");
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "shop_weapon_list", &message)) << message;
    Keys("XRA");
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "shop_shield_list", &message)) << message;
}

// ---- The supply station ---------------------------------------------------------

// From each place of the grid, each direction: the new place.
TEST_F(ShopScreens, StationNavigationFromEachPlaceOfTheGrid) {
    Enter({});
    OpenSupply();
    const u8 BUTTON = SUPPLY_CHECKOUT_BUTTON;
    const struct {
        u8 from;
        char key;
        u8 to;
    } moves[] = {
        {0, 'L', 1},      {0, 'R', 1},      {1, 'L', 0},      {2, 'R', 3},      {3, 'L', 2},
        {BUTTON, 'L', 2}, {BUTTON, 'R', 2}, {0, 'U', BUTTON}, {1, 'U', BUTTON}, {2, 'U', 0},
        {3, 'U', 1},      {BUTTON, 'U', 3}, {0, 'D', 2},      {1, 'D', 3},      {2, 'D', BUTTON},
        {3, 'D', BUTTON}, {BUTTON, 'D', 1},
    };
    for (const auto& m : moves) {
        supplyState.selection = m.from;
        EXPECT_EQ(Keys(std::string(1, m.key)), "m");
        EXPECT_EQ(supplyState.selection, m.to) << int(m.from) << " " << m.key;
        EXPECT_EQ(supplyState.mode, SUPPLY_SELECT);
    }
    supplyState.selection = 2;
    const struct {
        char key;
        u8 mode, refillKind, checkoutCursor;
        char sound;
    } steps[] = {
        {'A', SUPPLY_AMOUNT, REFILL_EN, 0, 'c'},   {'U', SUPPLY_AMOUNT, REFILL_RB, 0, 'm'},
        {'D', SUPPLY_AMOUNT, REFILL_EN, 0, 'm'},   {'D', SUPPLY_AMOUNT, REFILL_GB, 0, 'm'},
        {'X', SUPPLY_SELECT, REFILL_GB, 0, 'x'},   {'A', SUPPLY_AMOUNT, REFILL_EN, 0, 'c'},
        {'A', SUPPLY_CHECKOUT, REFILL_EN, 0, 'c'}, {'L', SUPPLY_CHECKOUT, REFILL_EN, 2, 'm'},
        {'U', SUPPLY_CHECKOUT, REFILL_EN, 2, '.'}, {'A', SUPPLY_SELECT, REFILL_EN, 2, 'c'},
        {'X', SUPPLY_CHECKOUT, REFILL_EN, 0, 'x'}, {'X', SUPPLY_SELECT, REFILL_EN, 0, 'x'},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(Keys(std::string(1, s.key)), std::string(1, s.sound));
        EXPECT_EQ(supplyState.mode, s.mode);
        EXPECT_EQ(supplyState.refillKind, s.refillKind);
        EXPECT_EQ(supplyState.checkoutCursor, s.checkoutCursor);
        EXPECT_EQ(supplyState.selection, 2);
        EXPECT_EQ(gameLoop.currentScene, &SupplyFrame);
    }
}

// Right held frame after frame: the repeat reports it at 0, 11, 15, 19 ...
// frames held, each step the accelerator's sixteenth plus one.
TEST_F(ShopScreens, TheAmountStepGrowsWithTheHeldDirection) {
    Enter({});
    partyBlock.members[0].en = 0;
    OpenSupply();
    Keys("A");
    ASSERT_EQ(supplyState.mode, SUPPLY_AMOUNT);
    game->HoldKey(DIK_RIGHT, true);
    std::vector<u8> amounts;
    for (int frame = 0; frame < 160; ++frame) {
        keys.Tick(1);
        amounts.push_back(supplyState.amounts[0][REFILL_EN]);
    }
    EXPECT_EQ(amounts[0], 1);
    EXPECT_EQ(amounts[10], 1);
    EXPECT_EQ(amounts[11], 2);
    EXPECT_EQ(amounts[15], 4) << "held 16 frames, a step of 2";
    EXPECT_EQ(amounts[19], 6);
    EXPECT_EQ(supplyState.accelerator, 144);
    u8 before = supplyState.amounts[0][REFILL_EN];
    keys.Tick(4);
    EXPECT_EQ(supplyState.amounts[0][REFILL_EN], before + 10) << "10 a repeat at the top";
    game->HoldKey(DIK_RIGHT, false);
    keys.Tick(2); // the release is seen in the second frame
    EXPECT_EQ(supplyState.accelerator, 0);
    u8 released = supplyState.amounts[0][REFILL_EN];
    Keys("R");
    EXPECT_EQ(supplyState.amounts[0][REFILL_EN], released + 1) << "a frame of release: 1 again";
    game->HoldKey(DIK_RIGHT, true);
    keys.Tick(200);
    EXPECT_EQ(supplyState.amounts[0][REFILL_EN], 255) << "stock 0: up to 255";
    game->HoldKey(DIK_RIGHT, false);
    keys.Tick(2);
    game->HoldKey(DIK_LEFT, true);
    keys.Tick(1);
    EXPECT_EQ(supplyState.amounts[0][REFILL_EN], 254);
    keys.Tick(300);
    EXPECT_EQ(supplyState.amounts[0][REFILL_EN], 0);
    game->HoldKey(DIK_LEFT, false);
    keys.Tick(2);

    // Rifle ammunition: stock 250 stops the amount at 5, however fast.
    Keys("U");
    ASSERT_EQ(supplyState.refillKind, REFILL_RB);
    game->HoldKey(DIK_RIGHT, true);
    keys.Tick(200);
    game->HoldKey(DIK_RIGHT, false);
    keys.Tick(2);
    EXPECT_EQ(supplyState.amounts[0][REFILL_RB], 5);
}

TEST_F(ShopScreens, StationSettlesAtExactlyZeroAndWarnsOneUnitMore) {
    for (u32 purse : {30u, 29u}) {
        SCOPED_TRACE(purse);
        Enter({});
        partyBlock.money[0] = purse;
        eventInterpreter.ClearFlagsAndVariables();
        OpenSupply();
        supplyState.selection = 1;
        Keys("ARA"); // one unit of EN for member 1, to the checkout
        EXPECT_EQ(ComputeSupplyBalance(), static_cast<i32>(purse) - 30);
        EXPECT_EQ(Keys("A"), "c");
        if (purse == 29) {
            EXPECT_EQ(supplyState.mode, SUPPLY_DEBT_WARNING);
            EXPECT_EQ(supplyState.fadePhase, 0);
            EXPECT_EQ(Keys("X"), "x");
            EXPECT_EQ(supplyState.mode, SUPPLY_SELECT);
            EXPECT_EQ(supplyState.amounts[1][REFILL_EN], 1) << "the amounts stay";
            Keys("X");
            ASSERT_EQ(supplyState.mode, SUPPLY_CHECKOUT);
            Keys("RA"); // leave
        }
        FinishVisit();
        EXPECT_TRUE(Flag(AFTER_SUPPLY_FLAG));
        EXPECT_EQ(partyBlock.money[0], purse == 30 ? 0u : 29u);
        EXPECT_EQ(partyBlock.members[1].en, purse == 30 ? 111 : 110);
        EXPECT_EQ(supplyState.amounts[1][REFILL_EN], 0);
    }
}

// Purses past 31 bits: in signed 32-bit sums the first wrapped to a debt of
// about two thousand million and overflowed every frame, the second read as
// a debt of one and sold nothing.
TEST_F(ShopScreens, StationSumsOfAnyPurseStayWhole) {
    for (u32 purse : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(purse);
        Enter({});
        partyBlock.money[0] = purse;
        OpenSupply();
        supplyState.selection = 1;
        Keys("ARA"); // one unit of EN for member 1, to the checkout
        EXPECT_EQ(ComputeSupplyBalance(), static_cast<i64>(purse) - 30);
        keys.Tick(2); // the summary drawn with the purse
        EXPECT_EQ(Keys("A"), "c");
        EXPECT_NE(supplyState.mode, SUPPLY_DEBT_WARNING);
        FinishVisit();
        EXPECT_EQ(partyBlock.money[0], purse - 30);
        EXPECT_EQ(partyBlock.members[1].en, 111);
    }
}

// Apart, the station serves the controlled character alone, from its own
// purse: the cursor goes between that character and the button, and no
// other member's gauges or purse change.
TEST_F(ShopScreens, WhileApartTheStationServesTheControlledCharacterFromItsPurse) {
    Enter({}, false);
    ASSERT_EQ(partyBlock.currentMember, 2);
    OpenSupply();
    EXPECT_EQ(supplyState.selection, 2);
    for (char key : std::string("LURD")) {
        u8 before = supplyState.selection;
        EXPECT_EQ(Keys(std::string(1, key)), "m");
        EXPECT_EQ(supplyState.selection, before == 2 ? SUPPLY_CHECKOUT_BUTTON : 2);
    }
    supplyState.amounts[0][REFILL_EN] = 9; // not one of those served
    Keys("ADRR");                          // two units of GB
    EXPECT_EQ(ComputeSupplyBalance(), 1002 - 100);
    Keys("AA");
    FinishVisit();
    EXPECT_EQ(partyBlock.money[2], 902u);
    EXPECT_EQ(partyBlock.money[0], 1000u);
    EXPECT_EQ(partyBlock.members[2].gb, 42);
    EXPECT_EQ(partyBlock.members[0].en, 100);
}

TEST_F(ShopScreens, ThePortraitsWalkRowsZeroOneZeroTwoInTwentyOneFrames) {
    Enter({});
    OpenSupply();
    std::vector<u8> counters;
    for (int i = 0; i < 22; ++i) {
        keys.Tick(1);
        counters.push_back(supplyState.blinkCounter);
    }
    EXPECT_EQ(counters[21], counters[0]) << "a cycle of 21";
    const f32 rows[] = {0.0f, 0.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.0f,
                        0.0f, 0.5f, 0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f};
    for (u8 c = 0; c <= 20; ++c)
        EXPECT_EQ(WalkRowOfBlink(c), rows[c]) << int(c);
}

TEST_F(ShopScreens, TheStationMatchesItsGolden) {
    Enter({});
    OpenSupply();
    supplyState.selection = 3;
    Keys("ARRRD");
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "supply_station", &message)) << message;
}

} // namespace
