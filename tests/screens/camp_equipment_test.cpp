// The camp's equipment screen, run by the game headless on the camp's small
// map and driven by the keyboard frame by frame: a table of its navigation
// with the sound each key makes, a table of what equipping, swapping and
// unequipping do to the inventory (a full stack refused, nothing lost), the
// preview's colours, the list bounded at 64 items, items whose files are
// short or gone, and the picture of the preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "datakit/gamedata_writer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/equip_screen.h"
#include "screens/screen_helpers.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"

namespace {

using platform::DIK_DOWN;
using platform::DIK_LEFT;
using platform::DIK_RIGHT;
using platform::DIK_SPACE;
using platform::DIK_UP;
using platform::DIK_X;

constexpr u16 CONFIRM = test_support::SOUND_CONFIRM, CURSOR = test_support::SOUND_CURSOR,
              CANCEL = test_support::SOUND_CANCEL, SILENT = test_support::SOUND_NONE;

// Weapons 0 and 2 for members 0 and 1, 1 for member 2; the clothes and
// the charm for all; the ring for member 3 alone; weapon 9's file is short.
constexpr u8 SWORD = 0, PISTOL = 1, LONGSWORD = 2, SHORT_FILE = 9, CLOTHES = 0, CHARM = 0, RING = 1;

using test_support::Bytes;

u16 Word(u8 n) {
    return campState.screenWords[n];
}

class EquipScreen : public test_support::CampScreenTest {
  protected:
    void WriteFiles() override {
        ASSERT_TRUE(datakit::WriteMapInto(root, "c_map", test_support::FlatMap(4, 4, 0)));
        Weapon(SWORD, "Short sword", 100, 3, 0xC1, 10, 80);
        Weapon(PISTOL, "Pistol", 100, 4, 0x22, 6, 120);
        Weapon(LONGSWORD, "Longsword", 120, 8, 0xC1, 20, 70);
        for (u8 id = 10; id < 80; ++id)
            Weapon(id, "Spare blade", 100, 2, 0xF1, 1, 1);
        WriteItem(ITEM_WEAPON, SHORT_FILE, {"Rusty blade", "", "", ITEM_WEAPON, {}, {}, {}});
        WriteItem(ITEM_SHIELD, CLOTHES,
                  {"Clothes",
                   "clothes",
                   "",
                   ITEM_SHIELD,
                   Bytes(12, {{8, 20}, {10, 2}, {11, 0xF0}}),
                   {6},
                   {60, 30}});
        WriteItem(ITEM_ACCESSORY, CHARM,
                  {"Charm",
                   "charm",
                   "",
                   ITEM_ACCESSORY,
                   Bytes(17, {{11, 15}, {14, 10}, {16, 0xF0}}),
                   {},
                   {250, 125}});
        WriteItem(ITEM_ACCESSORY, RING,
                  {"Ring", "ring", "", ITEM_ACCESSORY, Bytes(17, {{0, 50}, {16, 0x10}}), {}, {600, 300}});
    }
    void Weapon(u8 id, const char* name, u8 strengthPercent, u8 weight, u8 kindAndWielders, u16 attack,
                u16 accuracy) {
        WriteItem(ITEM_WEAPON, id,
                  {name,
                   name,
                   "",
                   ITEM_WEAPON,
                   Bytes(14, {{8, 100}, {9, strengthPercent}, {11, weight}, {12, kindAndWielders}}),
                   {attack, accuracy},
                   {100, 50}});
    }
    void WriteItem(u8 category, u8 id, const datakit::ItemDesc& desc) {
        ASSERT_TRUE(datakit::WriteItemInto(root, category, id, desc));
    }
    void TearDown() override {
        ReleaseCampRecords();
        CampScreenTest::TearDown();
    }

    // The party with base stats to show, member 0 wearing the sword and the
    // clothes; then the camp, the equipment entry and member's page.
    void OpenEquipment(u8 member = 0, bool united = true,
                       const std::vector<std::pair<u8, i8>>& weapons = {{LONGSWORD, 1}, {SWORD, 2}}) {
        MakeParty("c_map", 48.0f, 48.0f, united);
        for (PartyMember& m : partyBlock.members) {
            m.baseStrength = 50;
            m.baseDefence = 30;
            m.baseSpeed = 40;
            m.basePsychicPower = 20;
            m.baseAccuracy = 60;
            m.baseEvasion = 25;
            m.baseWeight = 40;
            const u8 worn[4] = {SWORD, CLOTHES, NO_ITEM, NO_ITEM};
            for (u32 k = 0; k < 4; ++k)
                m.equipment[k] = worn[k];
        }
        EnterField();
        for (auto it = weapons.rbegin(); it != weapons.rend(); ++it)
            ASSERT_TRUE(ChangeItemCount(ITEM_WEAPON, it->first, it->second));
        ASSERT_TRUE(ChangeItemCount(ITEM_ACCESSORY, CHARM, 1));
        for (PartyMember& m : partyBlock.members)
            ComputeDerivedStats(&m, static_cast<u8>(&m - partyBlock.members));
        OpenCamp();
        Press(DIK_DOWN);
        ASSERT_EQ(Press(DIK_SPACE), CONFIRM);
        ASSERT_EQ(gameGlobals.sceneState, CAMP_CHOOSE_MEMBER);
        campState.member = member;
        ASSERT_EQ(Press(DIK_SPACE), CONFIRM);
        ASSERT_EQ(RunUntilState(CAMP_EQUIPMENT), 14u);
        Tick(1);
    }
};

// Key by key: the slot, the level, the cursor, the member shown, the list's
// length and the effect heard.
TEST_F(EquipScreen, NavigationByKeyWithItsSounds) {
    OpenEquipment();
    EXPECT_EQ(Word(EQUIP_WORD_BUILT), 1);
    EXPECT_EQ(Word(EQUIP_WORD_LENGTH), 3) << "the first frame builds the weapon list: two blades and row 0";
    EXPECT_STREQ(ItemName(campState.equippedRecords[0]), "Short sword");
    struct Step {
        u8 key;
        u16 slot, level, cursor;
        u8 member;
        u16 length, sound;
        const char* candidate;
    };
    const Step steps[] = {
        {DIK_UP, 3, 0, 0, 0, 2, CURSOR, ""},   // accessory 2: the charm
        {DIK_DOWN, 0, 0, 0, 0, 3, CURSOR, ""}, // the weapons again
        {DIK_DOWN, 1, 0, 0, 0, 1, CURSOR, ""}, // no armour carried
        {DIK_SPACE, 1, 1, 0, 0, 1, CONFIRM, "(装備なし)"},
        {DIK_DOWN, 1, 1, 0, 0, 1, CURSOR, "(装備なし)"}, // round the one row
        {DIK_LEFT, 1, 1, 0, 0, 1, SILENT, "(装備なし)"},
        {DIK_X, 1, 0, 0, 0, 1, CANCEL, ""},
        {DIK_UP, 0, 0, 0, 0, 3, CURSOR, ""},
        {DIK_RIGHT, 0, 0, 0, 1, 3, CURSOR, ""}, // member 1 wields blades too
        {DIK_RIGHT, 0, 0, 0, 2, 1, CURSOR, ""}, // member 2 none of them
        {DIK_LEFT, 0, 0, 0, 1, 3, CURSOR, ""},
        {DIK_SPACE, 0, 1, 0, 1, 3, CONFIRM, "(装備なし)"},
        {DIK_DOWN, 0, 1, 1, 1, 3, CURSOR, "Longsword"},
        {DIK_DOWN, 0, 1, 2, 1, 3, CURSOR, "Short sword"},
        {DIK_DOWN, 0, 1, 0, 1, 3, CURSOR, "(装備なし)"},
        {DIK_UP, 0, 1, 2, 1, 3, CURSOR, "Short sword"},
        {DIK_X, 0, 0, 0, 1, 3, CANCEL, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message()
                     << "key " << int(s.key) << " towards slot " << s.slot << " level " << s.level
                     << " cursor " << s.cursor << " member " << int(s.member));
        EXPECT_EQ(Press(s.key), s.sound);
        EXPECT_EQ(Word(EQUIP_WORD_SLOT), s.slot);
        EXPECT_EQ(Word(EQUIP_WORD_LEVEL), s.level);
        EXPECT_EQ(Word(EQUIP_WORD_CURSOR), s.cursor);
        EXPECT_EQ(campState.member, s.member);
        EXPECT_EQ(Word(EQUIP_WORD_LENGTH), s.length);
        EXPECT_STREQ(ItemName(campState.candidateRecord), platform::Sjis(s.candidate));
        EXPECT_EQ(gameGlobals.sceneState, CAMP_EQUIPMENT);
    }
    // Cancel at the slots fades back to the main menu and frees the records.
    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_FADE_BACK);
    EXPECT_EQ(RunUntilState(CAMP_MAIN_MENU), 14u);
    EXPECT_TRUE(campState.equippedRecords[0].name.Get() == nullptr);
    EXPECT_TRUE(campState.preview.abilities.Empty());
    EXPECT_EQ(campState.mainCursor, CAMP_ENTRY_EQUIPMENT);
}

TEST_F(EquipScreen, ApartTheMemberStaysAndLeftAndRightAreSilent) {
    OpenEquipment(2, false);
    EXPECT_EQ(campState.member, 2);
    EXPECT_EQ(Press(DIK_LEFT), SILENT);
    EXPECT_EQ(Press(DIK_RIGHT), SILENT);
    EXPECT_EQ(campState.member, 2);
    EXPECT_EQ(Word(EQUIP_WORD_LENGTH), 1) << "the pistol is not carried";
}

// What confirm on a row does to the member's weapon and to the inventory,
// the weapon taken off coming first in the list; a full stack of the worn
// weapon refuses with the cancel sound and changes nothing.
TEST_F(EquipScreen, EquippingMovesItemsBetweenTheSlotAndTheInventory) {
    struct Case {
        const char* name;
        std::vector<std::pair<u8, i8>> held;
        u16 row;
        u16 sound;
        u8 wornAfter;
        std::vector<std::pair<u8, u8>> heldAfter; // in list order
    };
    const Case cases[] = {
        {"a longsword for the sword", {{LONGSWORD, 1}, {SWORD, 2}}, 1, CONFIRM, LONGSWORD, {{SWORD, 3}}},
        {"the same kind again",
         {{LONGSWORD, 1}, {SWORD, 2}},
         2,
         CONFIRM,
         SWORD,
         {{SWORD, 2}, {LONGSWORD, 1}}},
        {"the sword taken off", {{LONGSWORD, 1}}, 0, CONFIRM, NO_ITEM, {{SWORD, 1}, {LONGSWORD, 1}}},
        {"a longsword from two", {{LONGSWORD, 2}}, 1, CONFIRM, LONGSWORD, {{SWORD, 1}, {LONGSWORD, 1}}},
        {"taken off onto fifteen", {{SWORD, 15}}, 0, CANCEL, SWORD, {{SWORD, 15}}},
        {"a longsword onto fifteen swords",
         {{LONGSWORD, 1}, {SWORD, 15}},
         1,
         CANCEL,
         SWORD,
         {{LONGSWORD, 1}, {SWORD, 15}}},
        {"the same kind from fifteen", {{SWORD, 15}}, 1, CONFIRM, SWORD, {{SWORD, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenEquipment(0, true, c.held);
        Press(DIK_SPACE);
        for (u16 r = 0; r < c.row; ++r)
            Press(DIK_DOWN);
        ASSERT_EQ(Word(EQUIP_WORD_CURSOR), c.row);
        EXPECT_EQ(Press(DIK_SPACE), c.sound);
        EXPECT_EQ(partyBlock.members[0].equipment[0], c.wornAfter);
        const InventoryList& list = partyBlock.inventories[0];
        std::vector<std::pair<u8, u8>> weapons;
        for (u32 i = 0; i < list.entries.Count(); ++i)
            if (list.entries[i].category == ITEM_WEAPON)
                weapons.push_back({list.entries[i].id, list.entries[i].quantity});
        EXPECT_EQ(weapons, c.heldAfter);
        if (c.sound == CONFIRM) {
            EXPECT_EQ(Word(EQUIP_WORD_LEVEL), EQUIP_LEVEL_SLOTS);
            EXPECT_EQ(Word(EQUIP_WORD_CURSOR), 0);
            EXPECT_EQ(Word(EQUIP_WORD_LENGTH), static_cast<u16>(c.heldAfter.size() + 1))
                << "the list is built again";
            EXPECT_STREQ(ItemName(campState.equippedRecords[0]), c.wornAfter == NO_ITEM
                                                                     ? platform::Sjis("(装備なし)")
                                                                 : c.wornAfter == SWORD ? "Short sword"
                                                                                        : "Longsword");
            EXPECT_EQ(partyBlock.members[0].strength, campState.preview.strength)
                << "the preview is the member";
        } else {
            EXPECT_EQ(Word(EQUIP_WORD_LEVEL), EQUIP_LEVEL_LIST) << "the list stays open";
        }
        gameGlobals.sceneState = CAMP_MAIN_MENU;
        Press(DIK_X);
        Tick(14);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
    }
}

// Blue for a larger preview value, red for a smaller one, white for equal;
// less weight is better; at the slot choice nothing is coloured.
TEST_F(EquipScreen, ThePreviewIsColouredAgainstThePresentValues) {
    OpenEquipment();
    const FontSlot* font = graphicsDevice.fonts.At(0);
    ASSERT_NE(font, nullptr);
    struct Case {
        u16 level;
        u32 shown, current;
        u32 colour;
    };
    const Case cases[] = {
        {1, 12, 10, 0xFF0060FF}, {1, 8, 10, 0xFFFF0000}, {1, 10, 10, 0xFFFFFFFF},
        {0, 12, 10, 0xFF123456}, {0, 8, 10, 0xFF123456},
    };
    for (const Case& c : cases) {
        campState.screenWords[EQUIP_WORD_LEVEL] = c.level;
        graphicsDevice.SetFontColor(0xFF, 0x12, 0x34, 0x56, 0);
        SetStatCompareColor(c.shown, c.current);
        EXPECT_EQ(font->color, c.colour) << c.shown << " against " << c.current << " at level " << c.level;
    }
    campState.screenWords[EQUIP_WORD_LEVEL] = 0;
    // The longsword in the preview: stronger and heavier than the sword.
    Press(DIK_SPACE);
    Press(DIK_DOWN);
    ASSERT_STREQ(ItemName(campState.candidateRecord), "Longsword");
    EXPECT_GT(campState.preview.strength, partyBlock.members[0].strength);
    EXPECT_GT(campState.preview.weight, partyBlock.members[0].weight);
    Press(DIK_UP);
    EXPECT_LT(campState.preview.strength, partyBlock.members[0].strength) << "the slot empty";
}

// Every value the preview shows is what the member has once it wears the
// candidate: the values, their present ones beside them, and the element
// icons, read as numbers.
TEST_F(EquipScreen, ThePreviewShowsWhatTheMemberWearingTheCandidateHas) {
    struct Case {
        const char* name;
        u16 slot, row;
    } cases[] = {{"Longsword", 0, 1}, {"Charm", 2, 1}, {"(装備なし)", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenEquipment();
        for (u16 k = 0; k < c.slot; ++k)
            Press(DIK_DOWN);
        Press(DIK_SPACE);
        for (u16 r = 0; r < c.row; ++r)
            Press(DIK_DOWN);
        ASSERT_STREQ(ItemName(campState.candidateRecord), platform::Sjis(c.name));
        const PartyMember& m = partyBlock.members[0];
        const u32 present[EQUIP_PREVIEW_STATS] = {m.strength,     static_cast<u32>(m.walkSpeed * 1000.0f),
                                                  m.accuracy,     m.defence,
                                                  m.psychicPower, m.evasion,
                                                  m.weight};
        const auto shown = EquipPreviewStats();
        std::vector<i8> attack(campState.preview.attackAttributes,
                               campState.preview.attackAttributes + ELEMENT_COUNT);
        std::vector<i8> resist(campState.preview.resistances, campState.preview.resistances + ELEMENT_COUNT);
        ASSERT_EQ(Press(DIK_SPACE), CONFIRM);
        ASSERT_EQ(m.equipment[c.slot], c.row == 0 ? NO_ITEM : c.slot == 0 ? LONGSWORD : CHARM);
        struct Worn {
            const char* label;
            u32 value;
        } const worn[EQUIP_PREVIEW_STATS] = {
            {"攻撃力", m.strength},     {"移動量", static_cast<u32>(m.walkSpeed * 1000.0f)},
            {"命中力", m.accuracy},     {"守備力", m.defence},
            {"念動力", m.psychicPower}, {"回避力", m.evasion},
            {"重量", m.weight},
        };
        for (u32 i = 0; i < EQUIP_PREVIEW_STATS; ++i) {
            EXPECT_EQ(std::string(shown[i].format).rfind(worn[i].label, 0), 0u) << shown[i].format;
            EXPECT_EQ(shown[i].shown, worn[i].value) << worn[i].label;
            EXPECT_EQ(shown[i].current, present[i]) << worn[i].label << " before";
        }
        EXPECT_EQ(attack, std::vector<i8>(m.attackAttributes, m.attackAttributes + ELEMENT_COUNT));
        EXPECT_EQ(resist, std::vector<i8>(m.resistances, m.resistances + ELEMENT_COUNT));
        gameGlobals.sceneState = CAMP_MAIN_MENU;
        Press(DIK_X);
        Tick(14);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
    }
}

// Seventy blades any member may wield: the list takes the first 64.
TEST_F(EquipScreen, TheListHoldsAtMostSixtyFourItems) {
    std::vector<std::pair<u8, i8>> blades;
    for (u8 id = 10; id < 80; ++id)
        blades.push_back({id, 1});
    OpenEquipment(0, true, blades);
    EXPECT_EQ(Word(EQUIP_WORD_LENGTH), CAMP_EQUIPPABLE_LIMIT + 1);
    EXPECT_EQ(BuildEquippableList(ITEM_WEAPON, 0), CAMP_EQUIPPABLE_LIMIT);
    EXPECT_EQ(campState.equippable[CAMP_EQUIPPABLE_LIMIT - 1], CAMP_EQUIPPABLE_LIMIT) << "after the charm";
    Press(DIK_SPACE);
    EXPECT_EQ(Press(DIK_UP), CURSOR);
    EXPECT_EQ(Word(EQUIP_WORD_CURSOR), CAMP_EQUIPPABLE_LIMIT) << "the last row is the 64th blade";
    EXPECT_EQ(Word(EQUIP_WORD_FIRST_SHOWN), CAMP_EQUIPPABLE_LIMIT - 9);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(partyBlock.members[0].equipment[0], 73) << "blade 10 came first";
}

// A short file gives no one the weapon, and a worn item whose file has
// gone shows an empty name and zeros; taking it off is refused, since the
// inventory could not take it back.
TEST_F(EquipScreen, ItemsWithShortOrMissingFilesReadNothingPastTheirRecord) {
    OpenEquipment(0, true, {{SHORT_FILE, 1}, {LONGSWORD, 1}});
    EXPECT_EQ(Word(EQUIP_WORD_LENGTH), 2) << "no one may wield the blade of the short file";
    gameGlobals.sceneState = CAMP_MAIN_MENU;
    Press(DIK_X);
    Tick(14);
    std::filesystem::remove(root + "item/w_00.kri");
    OpenCamp();
    Press(DIK_DOWN);
    Press(DIK_SPACE);
    Press(DIK_SPACE);
    ASSERT_EQ(RunUntilState(CAMP_EQUIPMENT), 14u);
    EXPECT_STREQ(ItemName(campState.equippedRecords[0]), "");
    EXPECT_EQ(ItemWord(campState.equippedRecords[0], 0), 0);
    Press(DIK_SPACE);
    EXPECT_EQ(Press(DIK_SPACE), CANCEL) << "the sword cannot go back into the inventory";
    EXPECT_EQ(partyBlock.members[0].equipment[0], SWORD);
    Press(DIK_DOWN);
    EXPECT_EQ(Press(DIK_SPACE), CANCEL);
    EXPECT_EQ(GetItemQuantity(ITEM_WEAPON, LONGSWORD), 1);
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
}

TEST_F(EquipScreen, ThePreviewOfALongswordMatchesItsGolden) {
    OpenEquipment();
    Press(DIK_SPACE);
    Press(DIK_DOWN);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "camp_equipment_preview", &message)) << message;
}

} // namespace
