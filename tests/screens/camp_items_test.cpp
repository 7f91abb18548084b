// The camp's item screen, run by the game headless on the camp's small map
// and driven by the keyboard frame by frame: a table of its navigation with
// the sound each key makes, the two-column list round odd and even counts,
// using a usable item until it runs out, sorting under the cursor, the
// window scrolling by whole rows, items whose files are short or gone, and
// the picture of the weapon list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "datakit/gamedata_writer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "screens/item_screen.h"
#include "screens/screen_helpers.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"

namespace {

using platform::DIK_DOWN;
using platform::DIK_LEFT;
using platform::DIK_RETURN;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_UP;
using platform::DIK_X;

constexpr u16 CONFIRM = test_support::SOUND_CONFIRM, CURSOR = test_support::SOUND_CURSOR,
              CANCEL = test_support::SOUND_CANCEL, SILENT = test_support::SOUND_NONE;

// Usable items by id: the list shows them in this order.
constexpr u8 SALVE = 0, TONIC = 1, ANTIDOTE = 2, BANNER = 3, ODD_STONE = 4;
constexpr u8 SWORD = 0, GUN = 1, CHARM = 0;

using test_support::Bytes;

u16 Word(u8 n) {
    return campState.screenWords[n];
}

class ItemScreen : public test_support::CampScreenTest {
  protected:
    void WriteFiles() override {
        ASSERT_TRUE(datakit::WriteMapInto(root, "c_map", test_support::FlatMap(4, 4, 0)));
        WriteItem(ITEM_WEAPON, SWORD,
                  {"Short sword",
                   "short sword",
                   "A plain blade.",
                   ITEM_WEAPON,
                   Bytes(14, {{2, 100}, {6, 50}, {9, 100}, {10, 20}, {11, 3}, {12, 0xC1}, {13, 0}}),
                   {12, 90},
                   {100, 50}});
        WriteItem(ITEM_WEAPON, GUN,
                  {"Pistol",
                   "pistol",
                   "Fires bullets.",
                   ITEM_WEAPON,
                   Bytes(14, {{8, 100}, {9, 100}, {11, 5}, {12, 0x32}, {13, 0x40}}),
                   {8, 120},
                   {150, 75}});
        WriteItem(ITEM_ACCESSORY, CHARM,
                  {"Charm",
                   "charm",
                   "Luck on a string.",
                   ITEM_ACCESSORY,
                   Bytes(17, {{0, 120}, {3, 0xF6}, {10, 5}, {14, 10}, {16, 0xF0}}),
                   {},
                   {150, 75}});
        WriteItem(ITEM_USABLE, SALVE,
                  {"Salve", "salve", "Heals a little.", ITEM_USABLE, {0x01, 50}, {}, {10, 5}});
        WriteItem(ITEM_USABLE, TONIC,
                  {"Tonic", "tonic", "Restores AP.", ITEM_USABLE, {0x02, 50}, {}, {10, 5}});
        WriteItem(ITEM_USABLE, ANTIDOTE,
                  {"Antidote", "antidote", "Cures poison.", ITEM_USABLE, {0x08}, {}, {20, 10}});
        // Its only effect is the whole party's bit: nothing to use here.
        WriteItem(ITEM_USABLE, BANNER, {"Banner", "banner", "Waves.", ITEM_USABLE, {0x80, 10}, {}, {5, 1}});
        // A short file: a name and nothing else.
        WriteItem(ITEM_USABLE, ODD_STONE, {"Odd stone", "", "", ITEM_USABLE, {}, {}, {}});
    }
    void TearDown() override {
        itemScreenRecord = {};
        CampScreenTest::TearDown();
    }
    void Enter(bool united = true) {
        MakeParty("c_map", 48.0f, 48.0f, united);
        EnterField();
    }

    void WriteItem(u8 category, u8 id, const datakit::ItemDesc& desc) {
        ASSERT_TRUE(datakit::WriteItemInto(root, category, id, desc));
    }
    // Adds the items so that the list shows them in the order given.
    void Give(u8 category, const std::vector<std::pair<u8, i8>>& items) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            ASSERT_TRUE(ChangeItemCount(category, it->first, it->second));
    }
    // From the walk into the item screen, on the category choice.
    void OpenItems(bool united = true) {
        Enter(united);
        Give(ITEM_WEAPON, {{SWORD, 1}, {GUN, 2}});
        Give(ITEM_ACCESSORY, {{CHARM, 1}});
        Give(ITEM_USABLE, {{SALVE, 3}, {TONIC, 1}, {ANTIDOTE, 2}, {BANNER, 1}, {ODD_STONE, 1}});
        OpenCamp();
        ASSERT_EQ(Press(DIK_SPACE), CONFIRM);
        ASSERT_EQ(gameGlobals.sceneFlag, CAMP_FADE_ON);
        ASSERT_EQ(RunUntilState(CAMP_ITEMS), 14u) << "sixteen frames of fade with the press's release";
        ASSERT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    }
    // Into the category's list with the cursor on entry n.
    void OpenList(u8 category, u16 n) {
        campState.screenWords[ITEM_WORD_CATEGORY] = category;
        ASSERT_EQ(Press(DIK_SPACE), CONFIRM);
        ASSERT_EQ(Word(ITEM_WORD_MODE), ITEM_SCREEN_LIST);
        campState.screenWords[ITEM_WORD_CURSOR] = n;
        // Down and back up again, which reads its record.
        Press(DIK_DOWN);
        Press(DIK_UP);
        ASSERT_EQ(Word(ITEM_WORD_CURSOR), n);
    }
};

// Key by key: the mode word, the category, the cursor, the target, the
// sort choice and the effect heard.
TEST_F(ItemScreen, NavigationByKeyWithItsSounds) {
    OpenItems();
    struct Step {
        u8 key;
        u16 mode, category, cursor, target, sort, sound;
        const char* record; // the name of the record under the cursor
    };
    const u16 LIST = ITEM_SCREEN_LIST, MEMBERS = LIST | ITEM_SCREEN_CHOOSE_MEMBER;
    const Step steps[] = {
        {DIK_LEFT, 0, 3, 0, 0, 0, CURSOR, ""},
        {DIK_RIGHT, 0, 0, 0, 0, 0, CURSOR, ""},
        {DIK_UP, 0, 0, 0, 0, 0, SILENT, ""},
        {DIK_RIGHT, 0, 1, 0, 0, 0, CURSOR, ""},
        {DIK_SPACE, 0, 1, 0, 0, 0, CONFIRM, ""}, // no armour held
        {DIK_RETURN, ITEM_SCREEN_SORT, 1, 0, 0, 0, CONFIRM, ""},
        {DIK_LEFT, ITEM_SCREEN_SORT, 1, 0, 0, 2, CURSOR, ""},
        {DIK_X, 0, 1, 0, 0, 2, CANCEL, ""},
        {DIK_LEFT, 0, 0, 0, 0, 2, CURSOR, ""},
        {DIK_SPACE, LIST, 0, 0, 0, 2, CONFIRM, "Short sword"},
        {DIK_RIGHT, LIST, 0, 1, 0, 2, CURSOR, "Pistol"},
        {DIK_DOWN, LIST, 0, 1, 0, 2, CURSOR, "Pistol"}, // one row: back to itself
        {DIK_LEFT, LIST, 0, 0, 0, 2, CURSOR, "Short sword"},
        {DIK_SPACE, LIST, 0, 0, 0, 2, CONFIRM, "Short sword"}, // equipment is not used here
        {DIK_RETURN, LIST | ITEM_SCREEN_SORT, 0, 0, 0, 0, CONFIRM, "Short sword"},
        {DIK_RIGHT, LIST | ITEM_SCREEN_SORT, 0, 0, 0, 1, CURSOR, "Short sword"},
        {DIK_DOWN, LIST | ITEM_SCREEN_SORT, 0, 0, 0, 1, SILENT, "Short sword"},
        {DIK_X, LIST, 0, 0, 0, 1, CANCEL, "Short sword"},
        {DIK_X, 0, 0, 0, 0, 1, CANCEL, ""},
        {DIK_LEFT, 0, 3, 0, 0, 1, CURSOR, ""},
        // Five usable items: rows (0 1) (2 3) (4 -).
        {DIK_SPACE, LIST, 3, 0, 0, 1, CONFIRM, "Salve"},
        {DIK_RIGHT, LIST, 3, 1, 0, 1, CURSOR, "Tonic"},
        {DIK_DOWN, LIST, 3, 3, 0, 1, CURSOR, "Banner"},
        {DIK_DOWN, LIST, 3, 4, 0, 1, CURSOR, "Odd stone"}, // down onto the last, lone entry
        {DIK_RIGHT, LIST, 3, 3, 0, 1, CURSOR, "Banner"},   // no right neighbour: the entry before it
        {DIK_LEFT, LIST, 3, 2, 0, 1, CURSOR, "Antidote"},
        {DIK_RIGHT, LIST, 3, 3, 0, 1, CURSOR, "Banner"},
        {DIK_UP, LIST, 3, 1, 0, 1, CURSOR, "Tonic"},
        {DIK_UP, LIST, 3, 4, 0, 1, CURSOR, "Odd stone"}, // odd count: up from the top to the last
        {DIK_DOWN, LIST, 3, 0, 0, 1, CURSOR, "Salve"},
        {DIK_UP, LIST, 3, 4, 0, 1, CURSOR, "Odd stone"},
        {DIK_SPACE, LIST, 3, 4, 0, 1, CONFIRM, "Odd stone"}, // no effect in its file
        {DIK_UP, LIST, 3, 2, 0, 1, CURSOR, "Antidote"},
        {DIK_RIGHT, LIST, 3, 3, 0, 1, CURSOR, "Banner"},
        {DIK_SPACE, LIST, 3, 3, 0, 1, CONFIRM, "Banner"}, // the whole party's bit alone
        {DIK_LEFT, LIST, 3, 2, 0, 1, CURSOR, "Antidote"},
        {DIK_SPACE, MEMBERS, 3, 2, 0, 1, CONFIRM, "Antidote"},
        {DIK_UP, MEMBERS, 3, 2, 3, 1, CURSOR, "Antidote"},
        {DIK_DOWN, MEMBERS, 3, 2, 0, 1, CURSOR, "Antidote"},
        {DIK_DOWN, MEMBERS, 3, 2, 1, 1, CURSOR, "Antidote"},
        {DIK_RIGHT, MEMBERS, 3, 2, 1, 1, SILENT, "Antidote"},
        {DIK_RETURN, MEMBERS, 3, 2, 1, 1, CONFIRM, "Antidote"}, // no sort over the member choice
        {DIK_X, LIST, 3, 2, 1, 1, CANCEL, "Antidote"},
        {DIK_X, 0, 3, 2, 1, 1, CANCEL, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << int(s.key) << " towards mode " << s.mode
                                          << " category " << s.category << " cursor " << s.cursor);
        EXPECT_EQ(Press(s.key), s.sound);
        EXPECT_EQ(Word(ITEM_WORD_MODE), s.mode);
        EXPECT_EQ(Word(ITEM_WORD_CATEGORY), s.category);
        EXPECT_EQ(Word(ITEM_WORD_CURSOR), s.cursor);
        EXPECT_EQ(Word(ITEM_WORD_TARGET), s.target);
        EXPECT_EQ(Word(ITEM_WORD_SORT), s.sort);
        EXPECT_STREQ(ItemName(itemScreenRecord), s.record);
        EXPECT_EQ(gameGlobals.sceneState, CAMP_ITEMS);
        EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    }
    // Cancel at the category choice fades back to the main menu.
    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_FADE_BACK);
    EXPECT_EQ(RunUntilState(CAMP_MAIN_MENU), 14u);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    EXPECT_EQ(campState.mainCursor, CAMP_ENTRY_ITEMS);
    EXPECT_EQ(Word(ITEM_WORD_CATEGORY), 0) << "the screen words are cleared on the way out";
}

// A usable item used on the member under the overlay's cursor, from the
// list's positions that matter: units left, the last unit of an entry with
// others before or after it, the last of the only entry, and a use that
// finds nothing to heal.
TEST_F(ItemScreen, UsingAnItemUntilItRunsOut) {
    struct Case {
        const char* name;
        std::vector<std::pair<u8, i8>> held;
        u16 cursor;
        u8 hpBefore;
        u16 modeAfter, cursorAfter;
        const char* recordAfter;
        u8 salvesAfter;
    };
    const u16 LIST = ITEM_SCREEN_LIST, MEMBERS = LIST | ITEM_SCREEN_CHOOSE_MEMBER;
    const Case cases[] = {
        {"units left", {{SALVE, 2}, {TONIC, 1}}, 0, 20, MEMBERS, 0, "Salve", 1},
        {"the last, first of two", {{SALVE, 1}, {TONIC, 1}}, 0, 20, LIST, 0, "Tonic", 0},
        {"the last, last of three", {{TONIC, 1}, {ANTIDOTE, 1}, {SALVE, 1}}, 2, 20, LIST, 1, "Antidote", 0},
        {"the only entry", {{SALVE, 1}}, 0, 20, 0, 0, "", 0},
        {"HP already full", {{SALVE, 1}}, 0, 120, MEMBERS, 0, "Salve", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give(ITEM_USABLE, c.held);
        partyBlock.members[1].hp = c.hpBefore;
        OpenCamp();
        Press(DIK_SPACE);
        RunUntilState(CAMP_ITEMS);
        OpenList(ITEM_USABLE, c.cursor);
        ASSERT_EQ(Press(DIK_SPACE), CONFIRM);
        ASSERT_EQ(Word(ITEM_WORD_MODE), MEMBERS);
        Press(DIK_DOWN);
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        EXPECT_EQ(partyBlock.members[1].hp, c.hpBefore == 120 ? 120u : 80u) << "half of 120 onto member 1";
        EXPECT_EQ(Word(ITEM_WORD_MODE), c.modeAfter);
        EXPECT_EQ(Word(ITEM_WORD_CURSOR), c.cursorAfter);
        EXPECT_STREQ(ItemName(itemScreenRecord), c.recordAfter);
        EXPECT_EQ(GetItemQuantity(ITEM_USABLE, SALVE), c.salvesAfter);
        // Out of the camp for the next case.
        gameGlobals.sceneState = CAMP_MAIN_MENU;
        Press(DIK_X);
        Tick(14);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
    }
}

// Apart, the item goes to the controlled member and the overlay's cursor
// stays on its one row.
TEST_F(ItemScreen, ApartTheItemGoesToTheControlledMember) {
    OpenItems(false);
    partyBlock.members[2].hp = 10;
    OpenList(ITEM_USABLE, 0);
    Press(DIK_SPACE);
    EXPECT_EQ(Press(DIK_DOWN), CURSOR);
    EXPECT_EQ(Word(ITEM_WORD_TARGET), 0);
    Press(DIK_SPACE);
    EXPECT_EQ(partyBlock.members[2].hp, 70u);
    EXPECT_EQ(partyBlock.members[0].hp, 120u);
}

// The sort keeps the cursor where it stands: the record read again is the
// item that has come under it.
TEST_F(ItemScreen, SortingKeepsTheCursorAndReadsTheNewEntryUnderIt) {
    OpenItems();
    OpenList(ITEM_USABLE, 1);
    ASSERT_STREQ(ItemName(itemScreenRecord), "Tonic");
    Press(DIK_RETURN);
    Press(DIK_RIGHT); // by name
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(Word(ITEM_WORD_MODE), ITEM_SCREEN_LIST | ITEM_SCREEN_SORT) << "the dialog stays open";
    EXPECT_EQ(Word(ITEM_WORD_CURSOR), 1);
    // By sort key: antidote, banner, ..., the stone's empty key first.
    EXPECT_STREQ(ItemName(itemScreenRecord), "Antidote");
    Press(DIK_RIGHT); // by number
    Press(DIK_SPACE);
    EXPECT_STREQ(ItemName(itemScreenRecord), "Tonic");
}

// Twenty entries: the window of nine rows of two follows the cursor by
// whole rows.
TEST_F(ItemScreen, TheListScrollsByWholeRows) {
    Enter();
    for (u8 id = 0; id < 20; ++id) {
        std::string name = "Herb " + std::to_string(id);
        WriteItem(ITEM_USABLE, static_cast<u8>(20 + id),
                  {name, name, "", ITEM_USABLE, {0x01, 10}, {}, {1, 1}});
    }
    for (u8 id = 0; id < 20; ++id)
        ASSERT_TRUE(ChangeItemCount(ITEM_USABLE, static_cast<u8>(39 - id), 1));
    OpenCamp();
    Press(DIK_SPACE);
    RunUntilState(CAMP_ITEMS);
    campState.screenWords[ITEM_WORD_CATEGORY] = ITEM_USABLE;
    Press(DIK_SPACE);
    const struct {
        u8 key;
        u16 cursor, first;
    } steps[] = {
        {DIK_UP, 18, 2}, {DIK_RIGHT, 19, 2}, {DIK_DOWN, 1, 0}, {DIK_UP, 19, 2},
        {DIK_UP, 17, 2}, {DIK_UP, 15, 2},    {DIK_UP, 3, 2},   {DIK_UP, 1, 0},
    };
    for (const auto& s : steps) {
        if (s.cursor == 3) {
            // Down the rows the window already shows.
            campState.screenWords[ITEM_WORD_CURSOR] = 5;
            Tick(1);
        }
        Press(s.key);
        EXPECT_EQ(Word(ITEM_WORD_CURSOR), s.cursor);
        EXPECT_EQ(Word(ITEM_WORD_FIRST_SHOWN), s.first) << "cursor " << s.cursor;
    }
}

// An item whose file is short, or gone since it was picked up, is listed
// with the name the list keeps; its record reads 0 and "" for all it lacks,
// and the panel, the icons and the member choice draw from that.
TEST_F(ItemScreen, ItemsWithShortOrMissingFilesReadNothingPastTheirRecord) {
    OpenItems();
    std::filesystem::remove(root + "item/w_01.kri");
    OpenList(ITEM_WEAPON, 1);
    EXPECT_TRUE(itemScreenRecord.bytes.Empty());
    EXPECT_STREQ(ItemName(itemScreenRecord), "");
    EXPECT_STREQ(ItemDescription(itemScreenRecord), "");
    EXPECT_EQ(ItemByte(itemScreenRecord, 12), 0);
    EXPECT_EQ(ItemWord(itemScreenRecord, 1), 0);
    Tick(3);
    Press(DIK_X);
    OpenList(ITEM_USABLE, 4);
    EXPECT_STREQ(ItemName(itemScreenRecord), "Odd stone");
    EXPECT_EQ(ItemByte(itemScreenRecord, 0), 0);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(Word(ITEM_WORD_MODE), ITEM_SCREEN_LIST) << "nothing to use";
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
}

TEST_F(ItemScreen, TheWeaponListMatchesItsGolden) {
    OpenItems();
    OpenList(ITEM_WEAPON, 0);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "camp_item_list", &message)) << message;
}

} // namespace
