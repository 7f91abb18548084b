// The camp's status, travel, tactics and formation screens, run by the game
// itself headless and driven by the keyboard frame by frame: a table of each
// screen's keys with the state and the sound after every press, the status
// page's records kept through its closing fade, the trips united and apart
// (and one to a map that cannot be read), the shortcut choice of a member
// who knows more abilities than a slot can name, a marker pushed off
// another at the square's edge, and the pictures of the status page and of
// the formation.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/game_globals.h"
#include "base/string_util.h"
#include "datakit/gamedata_writer.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "screens/camp_screens.h"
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
// Both coordinates of the place where Enter puts the party when a test gives none. The refused
// trip compares mapX with it again to show that nobody moved.
constexpr f32 CELL_CENTRE = 48.0f;

// n abilities with ids 0, 1, ...: the party's, each with its name.
void Learn(PartyMember& m, u8 n) {
    // The table is replaced and the count set to match it, so a test may call Learn again after
    // Enter. The choice test does that to turn member 0's two abilities into twenty.
    m.abilities = OwnedArray<AbilityEntry>(n);
    // Ids wrap at 35, so entry 35 would be ability 0 again. The tests ask for at most 20, which
    // keeps the ids equal to the indices.
    for (u8 i = 0; i < n; ++i)
        m.abilities[i] = {static_cast<u8>(i % 35), 0};
    m.abilityCount = n;
}

// Slot 0 of the records the page draws from, not of the member's equipment, so it shows what was
// really loaded. The pointer belongs to the record and is null once the record is cleared. Compare
// it at once and do not keep it across a frame.
const char* WeaponShown() {
    return campState.equippedRecords[0].name.Get();
}

// Fixture for the four screens. A test calls Enter, or MakeParty and EnterField when members need
// places of their own, then OpenCamp, then one of the Open helpers, which press keys the way a
// player would. After that it reads campState, partyBlock and gameGlobals directly. An ASSERT that
// fails inside a helper ends only that helper, and the test body goes on with the failure
// recorded.
class CampPages : public test_support::CampScreenTest {
  protected:
    // These are the maps and items that the tests name. Ids outside this set, such as accessory 9
    // in the blank item test, have no file on purpose.
    void WriteFiles() override {
        ASSERT_TRUE(datakit::WriteMapInto(root, "c_map", test_support::FlatMap(4, 4, 0)));
        ASSERT_TRUE(datakit::WriteMapInto(root, "w_east", test_support::FlatMap(4, 4, 1)));
        ASSERT_TRUE(datakit::WriteMapInto(root, "w_west", test_support::FlatMap(4, 4, 1)));
        ASSERT_TRUE(datakit::WriteMapInto(root, "fm_1", test_support::FlatMap(4, 4, 1)));
        ASSERT_TRUE(datakit::WriteMapInto(root, "fm_01", test_support::FlatMap(10, 4, 2)));
        ASSERT_TRUE(datakit::WriteMapInto(root, "dm_27_1", test_support::FlatMap(6, 5, 0)));
        // An ASSERT returns from the lambda alone, so one failed write marks the test as failed
        // while the remaining items are still written.
        auto item = [&](u8 category, u8 id, const char* name) {
            ASSERT_TRUE(datakit::WriteItemInto(root, category, id, {name, "", "", category, {}, {}, {}}));
        };
        item(ITEM_WEAPON, 0, "Short sword");
        item(ITEM_WEAPON, 1, "Oak bow");
        item(ITEM_SHIELD, 0, "Buckler");
        item(ITEM_ACCESSORY, 0, "Charm");
    }

    // The party on map (united, or apart with member 2 in control), each
    // member with its equipment and the number of abilities it knows.
    void Enter(const char* map, bool united, f32 x = CELL_CENTRE, f32 z = CELL_CENTRE) {
        // MakeParty comes first because the loop then sets equipment, abilities, strategy and
        // formation on the members it made. EnterField comes last, so the field starts with the
        // finished party.
        MakeParty(map, x, z, united);
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            // The weapon alternates with the member's number: members 0 and 2 carry the short
            // sword, 1 and 3 the oak bow. A step to a neighbour therefore always changes the
            // weapon's name. Everyone has the buckler, and only member 0 has the charm. For the
            // other slots 255 names no item written here.
            const u8 equipment[4] = {static_cast<u8>(i & 1), 0, static_cast<u8>(i == 0 ? 0 : 255), 255};
            std::memcpy(m.equipment, equipment, 4);
            // Members 0 to 3 know 2, 3, 4 and 5 abilities. The shortcut test relies on member 0's
            // two for the length of its list.
            Learn(m, static_cast<u8>(2 + i));
            // Three levels of two bits each: 0x34 is 3 * 16 + 1 * 4 + 0. The levels add up to 4,
            // which is all the points there are, so one must be lowered before another can rise.
            m.strategy = 0x34;
            // The markers stand in one row at x 40, 90, 140 and 190. With 50 between neighbours
            // none touches another at the start, as markers are pushed apart only when closer than
            // 14.
            m.formationX = 40.0f + 50.0f * i;
            m.formationZ = 60.0f;
        }
        EnterField();
    }

    // From the main menu through the member choice (member already chosen)
    // to the screen of state.
    void OpenThroughChoice(u8 entry, u8 state) {
        // The cursor is set directly instead of being walked there. The member choice starts on
        // campState.member, so a test that wants another member sets that before calling.
        campState.mainCursor = entry;
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        // The battle entry opens a list of its own before the member choice. Its first row, under
        // the cursor when it opens, is tactics, and OpenFormation presses down once for the second
        // row.
        if (entry == CAMP_ENTRY_BATTLE) {
            EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        }
        ASSERT_EQ(gameGlobals.sceneState, CAMP_CHOOSE_MEMBER);
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        RunUntilState(state);
        ASSERT_EQ(gameGlobals.sceneState, state);
    }
    // The formation has no member choice: the second row of the battle list leads straight to the
    // screen. The cursor is set again here, so this also works after another screen has been
    // closed.
    void OpenFormation() {
        campState.mainCursor = CAMP_ENTRY_BATTLE;
        Press(DIK_SPACE);
        Press(DIK_DOWN);
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        RunUntilState(CAMP_FORMATION);
        ASSERT_EQ(gameGlobals.sceneState, CAMP_FORMATION);
    }
    // Travel likewise skips the member choice, so a single confirm and the fade lead to the
    // screen.
    void OpenTravel() {
        campState.mainCursor = CAMP_ENTRY_TRAVEL;
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        RunUntilState(CAMP_TRAVEL);
        ASSERT_EQ(gameGlobals.sceneState, CAMP_TRAVEL);
    }
    // One press and everything expected after it. Level is 0 on top, 1 inside a section and 2 in
    // the ability list. Section is 0 for strategy and 1 for shortcuts, and field is 0 attack, 1
    // support, 2 recovery. Slot runs from 0 to 3, and choice 0 clears a slot while choice n stands
    // for ability n - 1.
    struct TacticsStep {
        u8 key;
        u16 level, section, field, slot, choice;
        u8 strategyCopy, strategy;
        u16 shortcuts, sound;
    };
    // Key by key: the tactics screen's words, m's strategy and shortcuts,
    // and the sound.
    void ExpectTacticsSteps(const PartyMember& m, std::initializer_list<TacticsStep> steps) {
        u32 n = 0;
        for (const TacticsStep& s : steps) {
            // Every row runs through the same checks, so without the trace a failure would not
            // tell which press went wrong.
            SCOPED_TRACE(::testing::Message() << "step " << n++ << " key " << int(s.key));
            EXPECT_EQ(Press(s.key), s.sound);
            // The words are not in the order of the struct: word 1 is the strategy copy being
            // edited, and section, field, slot and choice follow in words 2 to 5.
            const u16* w = campState.screenWords;
            EXPECT_EQ(w[0], s.level);
            EXPECT_EQ(w[2], s.section);
            EXPECT_EQ(w[3], s.field);
            EXPECT_EQ(w[4], s.slot);
            EXPECT_EQ(w[5], s.choice);
            EXPECT_EQ(w[1], s.strategyCopy);
            EXPECT_EQ(m.strategy, s.strategy);
            EXPECT_EQ(m.shortcuts, s.shortcuts);
            // No row may leave the screen. A cancel in a table must therefore start at level 1 or
            // 2, and tests press the cancel that closes the screen separately.
            EXPECT_EQ(gameGlobals.sceneState, CAMP_TACTICS);
        }
    }
    // Frames until the scene leaves the camp, at most limit.
    u32 RunUntilField(u32 limit = 40) {
        u32 n = 0;
        // The limit keeps a camp that never closes from hanging the test. A result equal to the
        // limit does not say whether the scene left, so callers also look at currentScene.
        while (gameLoop.currentScene == &CampMenuFrame && n < limit) {
            Tick(1);
            ++n;
        }
        return n;
    }
};

// ---- Status ------------------------------------------------------------------

TEST_F(CampPages, StatusStepsThroughTheMembersWhileUnitedWithTheirEquipment) {
    Enter("c_map", true);
    OpenCamp();
    OpenThroughChoice(CAMP_ENTRY_STATUS, CAMP_STATUS);
    ASSERT_STREQ(WeaponShown(), "Short sword") << "loaded by the member choice";
    struct Step {
        u8 key;
        u8 member;
        u16 sound;
        const char* weapon;
    };
    // Left and right step through the members and wrap at both ends: 0, 1, 2, 1, 0, then left from
    // 0 to 3 and right from 3 back to 0. The other four keys make no sound and change nothing.
    const Step steps[] = {
        {DIK_RIGHT, 1, CURSOR, "Oak bow"},     {DIK_RIGHT, 2, CURSOR, "Short sword"},
        {DIK_LEFT, 1, CURSOR, "Oak bow"},      {DIK_LEFT, 0, CURSOR, "Short sword"},
        {DIK_LEFT, 3, CURSOR, "Oak bow"},      {DIK_RIGHT, 0, CURSOR, "Short sword"},
        {DIK_SPACE, 0, SILENT, "Short sword"}, {DIK_UP, 0, SILENT, "Short sword"},
        {DIK_DOWN, 0, SILENT, "Short sword"},  {DIK_RETURN, 0, SILENT, "Short sword"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << int(s.key) << " to member " << int(s.member));
        EXPECT_EQ(Press(s.key), s.sound);
        EXPECT_EQ(campState.member, s.member);
        EXPECT_STREQ(WeaponShown(), s.weapon);
        EXPECT_STREQ(campState.equippedRecords[1].name.Get(), "Buckler");
        EXPECT_EQ(gameGlobals.sceneState, CAMP_STATUS);
        // Still taking input means that none of the keys, confirm included, has started a fade.
        EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    }
}

TEST_F(CampPages, StatusApartShowsTheCharacterInControlAndIgnoresLeftAndRight) {
    Enter("c_map", false);
    OpenCamp();
    OpenThroughChoice(CAMP_ENTRY_STATUS, CAMP_STATUS);
    // The test never sets campState.member, so the 2 comes from the character in control.
    EXPECT_EQ(campState.member, 2);
    for (u8 key : {DIK_LEFT, DIK_RIGHT, DIK_SPACE}) {
        EXPECT_EQ(Press(key), SILENT);
        EXPECT_EQ(campState.member, 2);
    }
}

// The fade back still draws the page, equipment names and all: the records
// are freed only after its last frame.
TEST_F(CampPages, StatusKeepsItsRecordsThroughTheFadeAndFreesThemAfter) {
    Enter("c_map", true);
    OpenCamp();
    OpenThroughChoice(CAMP_ENTRY_STATUS, CAMP_STATUS);
    // The key is held by hand for one frame instead of using Press, which runs further frames.
    // After a Press the other tests count only 14 frames of this fade, while here all 16 are seen
    // and checked.
    game->HoldKey(DIK_X, true);
    EXPECT_EQ(Tick(1), std::vector<u16>{CANCEL});
    game->HoldKey(DIK_X, false);
    ASSERT_EQ(gameGlobals.sceneFlag, CAMP_FADE_BACK);
    u32 frames = 0;
    // The name is read before each frame is run, so the record is known to be there for every
    // frame the fade draws. The bound of 20 turns a fade that never ends into a wrong count
    // instead of a hang.
    while (gameGlobals.sceneState == CAMP_STATUS && frames < 20) {
        EXPECT_STREQ(WeaponShown(), "Short sword") << "fade frame " << frames;
        Tick(1);
        ++frames;
    }
    EXPECT_EQ(frames, 16u);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU);
    // A null name is how a freed record shows. Slots 0 and 3, the first and the last, are checked
    // for all four.
    EXPECT_EQ(WeaponShown(), nullptr);
    EXPECT_EQ(campState.equippedRecords[3].name.Get(), nullptr);
}

// An accessory whose item file is gone reads as a cleared record: the page
// shows a blank name for it, frame after frame, and reads nothing past it.
TEST_F(CampPages, StatusShowsAnItemWithoutAFileBlank) {
    Enter("c_map", true);
    // Must come before the member choice, since that is when the records are loaded from the
    // equipment.
    partyBlock.members[0].equipment[3] = 9;
    OpenCamp();
    OpenThroughChoice(CAMP_ENTRY_STATUS, CAMP_STATUS);
    EXPECT_STREQ(WeaponShown(), "Short sword");
    EXPECT_EQ(campState.equippedRecords[3].name.Get(), nullptr);
    // The record's name is null, and ItemName turns that into an empty string the page can draw.
    EXPECT_STREQ(ItemName(campState.equippedRecords[3]), "");
    // Stepping away and back loads member 0's records a second time, so the missing file is met on
    // this path too and not only on opening.
    EXPECT_EQ(Press(DIK_RIGHT), CURSOR);
    EXPECT_EQ(Press(DIK_LEFT), CURSOR);
    EXPECT_EQ(campState.equippedRecords[3].name.Get(), nullptr);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_STATUS);
}

// ---- Travel ------------------------------------------------------------------

TEST_F(CampPages, TravelPanelsShowTheOtherThreeInOrder) {
    // Rows are the member in control, columns the cursor. The panels hold the other members in
    // rising order, so a cursor below the current member is that member's number and any other is
    // one less. With member 1 in control, cursor 0 is member 0 and cursor 1 is member 2.
    const u8 expected[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    for (u8 current = 0; current < 4; ++current)
        for (u8 cursor = 0; cursor < 3; ++cursor)
            EXPECT_EQ(TravelPanelMember(cursor, current), expected[current][cursor])
                << "member " << int(current) << " cursor " << int(cursor);
    // Only fm_1 leads to fm_01. Any other start listed here leads to dm_27_1, and so does a null
    // name, which must not be read as text.
    const struct {
        const char* from;
        TravelDestination to;
    } trips[] = {
        {"fm_1", {"fm_01", 1152, 144}}, {"fm_01", {"dm_27_1", 144, 112}}, {nullptr, {"dm_27_1", 144, 112}}};
    for (const auto& t : trips) {
        TravelDestination d = UnitedDestination(t.from);
        EXPECT_STREQ(d.map, t.to.map);
        EXPECT_EQ(d.x, t.to.x);
        EXPECT_EQ(d.z, t.to.z);
    }
}

// Apart on a map one may travel from: the cursor walks the three panels
// (the bottom right holds none), then confirm takes member 3's place.
TEST_F(CampPages, TravelApartMovesBetweenThePanelsAndSwitchesCharacter) {
    // Enter is not used because member 3 needs a map and a place of its own, set between MakeParty
    // and EnterField.
    MakeParty("w_east", 80.0f, 80.0f, false);
    partyBlock.mapName[3] = OwnedText::CopyOf("w_west");
    partyBlock.mapX[3] = 176.0f;
    partyBlock.mapZ[3] = 144.0f;
    EnterField();
    // The character on the field now stands at (112, 48) while the party block was made with (80,
    // 80). The checks at the end can thus tell that the trip stored the place on the field and not
    // the old one.
    fieldObjectLayer.SetPositionOnFloor(112.0f, 48.0f, 0, 0);
    OpenCamp();
    OpenTravel();
    // Panels 0 and 1 are the top row and 2 is the bottom left. Down from 1 goes to 2 because
    // nothing lies below it, right or left from 2 goes to 1, and up from the top row wraps to 2.
    // The walk ends on cursor 2, which with member 2 in control is member 3.
    const struct {
        u8 key;
        u16 cursor, sound;
    } steps[] = {
        {DIK_RIGHT, 1, CURSOR}, {DIK_DOWN, 2, CURSOR}, {DIK_RIGHT, 1, CURSOR}, {DIK_LEFT, 0, CURSOR},
        {DIK_UP, 2, CURSOR},    {DIK_LEFT, 1, CURSOR}, {DIK_UP, 2, CURSOR},    {DIK_RETURN, 2, SILENT},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << int(s.key));
        EXPECT_EQ(Press(s.key), s.sound);
        EXPECT_EQ(campState.screenWords[0], s.cursor);
        EXPECT_EQ(gameGlobals.sceneState, CAMP_TRAVEL);
    }
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    EXPECT_EQ(RunUntilField(), 14u) << "sixteen frames with the press's two";
    EXPECT_NE(gameLoop.currentScene, &CampMenuFrame);
    EXPECT_EQ(partyBlock.currentMember, 3);
    EXPECT_STREQ(partyBlock.mapName[3].Get(), "w_west");
    f32 x = 0, y = 0, z = 0, fx = 0, fz = 0;
    // Object 0 is the character the player moves. It must have taken over member 3's stored place,
    // not just member 3's number in the party block.
    fieldObjectLayer.GetPosition(&x, &y, &z, 0);
    fieldObjectLayer.GetFacing(&fx, &fz, 0);
    EXPECT_EQ(x, 176.0f);
    EXPECT_EQ(z, 144.0f);
    EXPECT_EQ(fz, -1.0f);
    EXPECT_EQ(fieldObjectLayer.GetObjectSheet(0), 3) << "shown with its own sheet";
    EXPECT_EQ(partyBlock.mapX[2], 112.0f) << "the one left stands where it was";
    EXPECT_EQ(partyBlock.mapZ[2], 48.0f);
}

TEST_F(CampPages, TravelUnitedGoesToTheOneDestinationOfTheMap) {
    const struct {
        const char* from;
        const char* to;
        f32 x, z;
    } trips[] = {{"fm_1", "fm_01", 1152.0f, 144.0f}, {"fm_01", "dm_27_1", 144.0f, 112.0f}};
    for (const auto& t : trips) {
        SCOPED_TRACE(t.from);
        Enter(t.from, true);
        // The first and last flag of the range are the same, so one flag is set. United travel
        // needs it: the refused trip shows confirm falling silent without it.
        eventInterpreter.SetFlagRange(STORY_FLAG_PARTY_MET, STORY_FLAG_PARTY_MET, true);
        OpenCamp();
        OpenTravel();
        EXPECT_EQ(Press(DIK_RIGHT), SILENT) << "one panel";
        EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
        RunUntilField();
        ASSERT_NE(gameLoop.currentScene, &CampMenuFrame);
        // The trip must change both the party block, which keeps map, place and floor, and the
        // object on the field. Checking only one would miss the two drifting apart.
        EXPECT_STREQ(partyBlock.mapName[0].Get(), t.to);
        EXPECT_EQ(partyBlock.mapX[0], t.x);
        EXPECT_EQ(partyBlock.mapZ[0], t.z);
        EXPECT_EQ(partyBlock.mapFloor[0], 0);
        f32 x = 0, y = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, 0);
        EXPECT_EQ(x, t.x);
        EXPECT_EQ(z, t.z);
        // Lets the new map run two frames before the next trip enters another one in the same
        // game.
        Tick(2);
    }
}

// Travel that cannot happen: the flag cleared while the screen is open makes
// confirm silent; a destination whose map cannot be read keeps the party
// where it is and the camp open.
TEST_F(CampPages, TravelRefusedLeavesThePartyWhereItIs) {
    Enter("fm_1", true);
    eventInterpreter.SetFlagRange(STORY_FLAG_PARTY_MET, STORY_FLAG_PARTY_MET, true);
    OpenCamp();
    OpenTravel();
    // The flag is cleared after the screen has opened, so the refusal shows that confirm tests it
    // again at the press.
    eventInterpreter.SetFlagRange(STORY_FLAG_PARTY_MET, STORY_FLAG_PARTY_MET, false);
    EXPECT_EQ(Press(DIK_SPACE), SILENT);
    EXPECT_EQ(gameGlobals.sceneFlag, CAMP_INPUT);
    eventInterpreter.SetFlagRange(STORY_FLAG_PARTY_MET, STORY_FLAG_PARTY_MET, true);

    // The file goes only now, with the screen already open. Confirm still sounds, because the map
    // is not found missing until the trip is carried out.
    std::filesystem::remove(root + "map/fm_01.rmd");
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    // Twenty frames are more than a trip that succeeds needs, so the camp is still open because
    // the trip failed and not because time ran out.
    RunUntilField(20);
    EXPECT_EQ(gameLoop.currentScene, &CampMenuFrame);
    EXPECT_EQ(gameGlobals.sceneState, CAMP_TRAVEL);
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "fm_1");
    EXPECT_EQ(partyBlock.mapX[0], CELL_CENTRE);
    // The screen must still answer keys after the failed trip. Cancel closes it with the usual
    // fade.
    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(RunUntilState(CAMP_MAIN_MENU), 14u);
}

// ---- Tactics -----------------------------------------------------------------

// Strategy 0x34 is attack 3, support 1, recovery 0: no point is left.
TEST_F(CampPages, StrategyIsEditedOnACopyAndStoredByConfirm) {
    Enter("c_map", true);
    OpenCamp();
    campState.member = 1;
    OpenThroughChoice(CAMP_ENTRY_BATTLE, CAMP_TACTICS);
    const PartyMember& m = partyBlock.members[1];
    // Left and right wrap over the three fields, and an up that cannot raise a level still sounds.
    // Lowering attack gives 0x24 and frees one point, which recovery takes for 0x25. Cancel puts
    // the copy back to 0x34 but leaves the field cursor on 2. In the second round 0x14 with one
    // more support is 0x18, and only the confirm writes that to the member.
    ExpectTacticsSteps(m, {
                              {DIK_SPACE, 1, 0, 0, 0, 0, 0x34, 0x34, 0xFFFF, CONFIRM},
                              {DIK_UP, 1, 0, 0, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR}, // attack at 3
                              {DIK_RIGHT, 1, 0, 1, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_UP, 1, 0, 1, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR}, // no point left
                              {DIK_LEFT, 1, 0, 0, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 1, 0, 0, 0, 0, 0x24, 0x34, 0xFFFF, CURSOR}, // attack 2
                              {DIK_LEFT, 1, 0, 2, 0, 0, 0x24, 0x34, 0xFFFF, CURSOR},
                              {DIK_UP, 1, 0, 2, 0, 0, 0x25, 0x34, 0xFFFF, CURSOR}, // recovery 1
                              {DIK_X, 0, 0, 2, 0, 0, 0x34, 0x34, 0xFFFF, CANCEL},  // dropped
                              {DIK_SPACE, 1, 0, 2, 0, 0, 0x34, 0x34, 0xFFFF, CONFIRM},
                              {DIK_RIGHT, 1, 0, 0, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 1, 0, 0, 0, 0, 0x24, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 1, 0, 0, 0, 0, 0x14, 0x34, 0xFFFF, CURSOR},
                              {DIK_RIGHT, 1, 0, 1, 0, 0, 0x14, 0x34, 0xFFFF, CURSOR},
                              {DIK_UP, 1, 0, 1, 0, 0, 0x18, 0x34, 0xFFFF, CURSOR},     // support 2
                              {DIK_SPACE, 0, 0, 1, 0, 0, 0x18, 0x18, 0xFFFF, CONFIRM}, // stored
                          });
    // Member stepping on the top level, and the section toggle.
    EXPECT_EQ(Press(DIK_RIGHT), CURSOR);
    // Member 1 now has 0x18 stored, so a copy of 0x34 can only have been read afresh from member
    // 2.
    EXPECT_EQ(campState.member, 2);
    EXPECT_EQ(campState.screenWords[1], 0x34) << "the copy follows the member shown";
    EXPECT_EQ(Press(DIK_DOWN), CURSOR);
    EXPECT_EQ(campState.screenWords[2], 1);
    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(RunUntilState(CAMP_MAIN_MENU), 14u);
}

// Member 0 knows two abilities: the list is the clearing row and two.
TEST_F(CampPages, ShortcutsChooseAnAbilityOrClearTheSlot) {
    Enter("c_map", true);
    OpenCamp();
    OpenThroughChoice(CAMP_ENTRY_BATTLE, CAMP_TACTICS);
    const PartyMember& m = partyBlock.members[0];
    // Up from slot 0 wraps to slot 3, and the list wraps over its three rows. Each slot is four
    // bits of the shortcuts, slot 0 lowest. Choice 2 is ability index 1, and in slot 1 that makes
    // 0xFFFF into 0xFF1F. The list opens on row 0 again each time, whatever the slot holds, so a
    // second confirm at once empties the slot and brings back 0xFFFF.
    ExpectTacticsSteps(m, {
                              {DIK_DOWN, 0, 1, 0, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_SPACE, 1, 1, 0, 0, 0, 0x34, 0x34, 0xFFFF, CONFIRM},
                              {DIK_LEFT, 1, 1, 0, 0, 0, 0x34, 0x34, 0xFFFF, SILENT},
                              {DIK_UP, 1, 1, 0, 3, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 1, 1, 0, 0, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 1, 1, 0, 1, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_SPACE, 2, 1, 0, 1, 0, 0x34, 0x34, 0xFFFF, CONFIRM},
                              {DIK_UP, 2, 1, 0, 1, 2, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 2, 1, 0, 1, 0, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 2, 1, 0, 1, 1, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_DOWN, 2, 1, 0, 1, 2, 0x34, 0x34, 0xFFFF, CURSOR},
                              {DIK_SPACE, 1, 1, 0, 1, 0, 0x34, 0x34, 0xFF1F, CONFIRM}, // entry 1 on slot 1
                              {DIK_SPACE, 2, 1, 0, 1, 0, 0x34, 0x34, 0xFF1F, CONFIRM},
                              {DIK_DOWN, 2, 1, 0, 1, 1, 0x34, 0x34, 0xFF1F, CURSOR},
                              {DIK_X, 1, 1, 0, 1, 0, 0x34, 0x34, 0xFF1F, CANCEL}, // nothing stored
                              {DIK_SPACE, 2, 1, 0, 1, 0, 0x34, 0x34, 0xFF1F, CONFIRM},
                              {DIK_SPACE, 1, 1, 0, 1, 0, 0x34, 0x34, 0xFFFF, CONFIRM}, // choice 0 empties it
                              {DIK_X, 0, 1, 0, 1, 0, 0x34, 0x34, 0xFFFF, CANCEL},
                          });
}

// Twenty abilities, but a slot holds four bits with 15 for empty: the list
// stops at the fifteenth, which is stored as index 14, never as empty.
TEST_F(CampPages, TheChoiceStopsAtTheFifteenthAbility) {
    Enter("c_map", true);
    Learn(partyBlock.members[0], 20);
    OpenCamp();
    OpenThroughChoice(CAMP_ENTRY_BATTLE, CAMP_TACTICS);
    // Down goes to the shortcuts, the first confirm enters them on slot 0, and the second opens
    // the ability list.
    Press(DIK_DOWN);
    Press(DIK_SPACE);
    Press(DIK_SPACE);
    ASSERT_EQ(campState.screenWords[0], 2);
    EXPECT_EQ(Press(DIK_UP), CURSOR);
    EXPECT_EQ(campState.screenWords[5], 15) << "up from the clearing row: the last row offered";
    // The window starts at row 8 when the cursor is on row 15, the last one.
    EXPECT_EQ(campState.screenWords[7], 8) << "the list's window follows it";
    EXPECT_EQ(Press(DIK_DOWN), CURSOR);
    EXPECT_EQ(campState.screenWords[5], 0);
    Press(DIK_UP);
    EXPECT_EQ(Press(DIK_SPACE), CONFIRM);
    // Row 15 is index 14, or 0xE, in the lowest four bits for slot 0. One row more would be index
    // 15, and its 0xF would read as an empty slot.
    EXPECT_EQ(partyBlock.members[0].shortcuts, 0xFFFE);
}

// ---- Formation ---------------------------------------------------------------

// A marker held towards a larger value speeds up one step a frame from
// rest (moving from its second frame), towards a smaller one from its
// first; letting go stops it at once.
TEST(FormationAxis, AcceleratesStopsAtTheEdgesAndIsPushedOffOthers) {
    struct Case {
        const char* what;
        i16 velocity;
        f32 position;
        i32 held;
        std::vector<std::array<f32, 2>> others;
        i16 velocityAfter;
        f32 positionAfter;
    };
    // The marker moves by half its new speed, rounded down: 1 gives 0 and -1 gives -1, hence the
    // difference between the directions at rest. Speed stops at 20 and the position stays within 7
    // and 249. A marker closer than 14 on both axes is set 14 away, against its movement: 88 + 2 =
    // 90 is pushed to 86 by one at 100. The edge is applied last, so 247 pushed to 259 ends at
    // 249.
    const Case cases[] = {
        {"right from rest", 0, 100, 1, {}, 1, 100},
        {"right, second frame", 1, 100, 1, {}, 2, 101},
        {"right at top speed", 20, 100, 1, {}, 20, 110},
        {"left from rest", 0, 100, -1, {}, -1, 99},
        {"left at top speed", -20, 100, -1, {}, -20, 90},
        {"turning right", -12, 100, 1, {}, 2, 101},
        {"turning left", 12, 100, -1, {}, -2, 99},
        {"let go", 15, 100, 0, {}, 0, 100},
        {"the low edge", -20, 10, -1, {}, -20, 7},
        {"the high edge", 20, 245, 1, {}, 20, 249},
        {"pushed back moving right", 4, 88, 1, {{100, 50}}, 5, 86},
        {"pushed back moving left", -4, 112, -1, {{100, 50}}, -5, 114},
        {"beside, not across", 4, 88, 1, {{100, 70}}, 5, 90},
        {"pushed past the high edge", -2, 249, -1, {{245, 50}}, -3, 249},
        {"pushed past the low edge", 2, 7, 1, {{10, 50}}, 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        i16 v = c.velocity;
        f32 p = c.position;
        // Only as many rows as the case lists are filled, and the count passed along tells the
        // function where to stop.
        f32 others[4][2];
        for (size_t i = 0; i < c.others.size(); ++i) {
            others[i][0] = c.others[i][0];
            others[i][1] = c.others[i][1];
        }
        // The 50 is the marker's place on the other axis. Others at 50 are in its way, while the
        // one at 70 is 20 off and lets it pass.
        StepFormationAxis(v, p, 50.0f, c.held, others, static_cast<u32>(c.others.size()));
        EXPECT_EQ(v, c.velocityAfter);
        EXPECT_EQ(p, c.positionAfter);
    }
    // Twenty frames held bring a marker from rest to ten units a frame.
    i16 v = 0;
    f32 p = 20.0f;
    // The speeds 1 to 20 give steps of 0, then 1 to 9 twice each, then 10, which add up to 100.
    // The end at 120 is well short of the edge, so nothing cuts the sum.
    for (int frame = 0; frame < 20; ++frame)
        StepFormationAxis(v, p, 0.0f, 1, nullptr, 0);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(p, 20.0f + 100.0f);
}

TEST_F(CampPages, FormationMovesTheMarkerAndNamesTheLeader) {
    Enter("c_map", true);
    OpenCamp();
    OpenFormation();
    // The cursor walks a square of two by two: 0, 1, 3, 2. Moving it never changes the leader, who
    // follows only on return and only while no marker is being moved. Cancel during a move ends
    // the move and not the screen.
    const struct {
        u8 key;
        u16 moving, cursor;
        u8 leader;
        u16 sound;
    } steps[] = {
        {DIK_RIGHT, 0, 1, 0, CURSOR},   {DIK_DOWN, 0, 3, 0, CURSOR},  {DIK_LEFT, 0, 2, 0, CURSOR},
        {DIK_RETURN, 0, 2, 2, CONFIRM},                               // the leader
        {DIK_SPACE, 1, 2, 2, CONFIRM},  {DIK_RIGHT, 1, 2, 2, SILENT}, // moving: no cursor
        {DIK_RETURN, 1, 2, 2, CONFIRM},                               // only sounds
        {DIK_X, 0, 2, 2, CANCEL},       {DIK_UP, 0, 0, 2, CURSOR},    {DIK_RETURN, 0, 0, 0, CONFIRM},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << int(s.key));
        EXPECT_EQ(Press(s.key), s.sound);
        EXPECT_EQ(campState.screenWords[0], s.moving);
        EXPECT_EQ(campState.screenWords[1], s.cursor);
        EXPECT_EQ(partyBlock.currentMember, s.leader);
        EXPECT_EQ(gameGlobals.sceneState, CAMP_FORMATION);
    }
    // Member 0 at (40, 60), member 1 at (90, 60): held right, member 0 runs
    // into member 1 and stays beside it; cancel stops moving, keeping it.
    Press(DIK_SPACE);
    // Member 0 has 36 units to go before it is 14 from member 1. At one step a frame it reaches 76
    // in the twelfth frame, and the last two frames of the fourteen push against the other marker.
    game->HoldKey(DIK_RIGHT, true);
    Tick(14);
    game->HoldKey(DIK_RIGHT, false);
    Tick(2);
    EXPECT_EQ(partyBlock.members[0].formationX, 76.0f);
    EXPECT_EQ(partyBlock.members[0].formationZ, 60.0f);
    EXPECT_EQ(campState.screenWords[2], 0) << "let go, stopped";
    // The first cancel only ends the move, and the position is already stored in the member. The
    // second one leaves the screen.
    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(campState.screenWords[0], 0);
    EXPECT_EQ(partyBlock.members[0].formationX, 76.0f);
    EXPECT_EQ(Press(DIK_X), CANCEL);
    EXPECT_EQ(RunUntilState(CAMP_MAIN_MENU), 14u);
}

TEST_F(CampPages, FormationApartMovesTheCharacterInControlOnly) {
    Enter("c_map", false);
    OpenCamp();
    OpenFormation();
    EXPECT_EQ(Press(DIK_RIGHT), CURSOR);
    EXPECT_EQ(campState.screenWords[1], 1) << "the cursor moves, the panel does not";
    EXPECT_EQ(Press(DIK_RETURN), CONFIRM);
    EXPECT_EQ(partyBlock.currentMember, 2) << "apart, no one else can lead";
    // The cursor is on panel 1, yet the marker picked up is that of member 2, the one in control.
    // Member 1's unchanged z shows that the cursor has no say here.
    Press(DIK_SPACE);
    game->HoldKey(DIK_UP, true);
    Tick(6);
    game->HoldKey(DIK_UP, false);
    Tick(2);
    EXPECT_LT(partyBlock.members[2].formationZ, 60.0f);
    EXPECT_EQ(partyBlock.members[1].formationZ, 60.0f);
}

// ---- Pictures ------------------------------------------------------------------

TEST_F(CampPages, TheStatusPageAndTheFormationMatchGoldens) {
    Enter("c_map", true);
    // Values chosen to fill the page with different cases: a negative resistance, one of exactly
    // 100 and one above it, two ailment bits at once, and no ap left. They are set before the camp
    // opens.
    PartyMember& m = partyBlock.members[1];
    m.attackAttributes[2] = 50;
    m.resistances[0] = -20;
    m.resistances[4] = 100;
    m.resistances[7] = 120;
    m.ailments = 0x06;
    m.ap = 0;
    m.experience = 1234;
    OpenCamp();
    campState.member = 1;
    OpenThroughChoice(CAMP_ENTRY_STATUS, CAMP_STATUS);
    std::string message;
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "camp_status_page", &message)) << message;
    Press(DIK_X);
    RunUntilState(CAMP_MAIN_MENU);
    // The second picture follows in the same camp, so it also shows that the status page left
    // nothing behind. It is taken with the cursor on panel 1 and a marker picked up.
    OpenFormation();
    Press(DIK_RIGHT);
    Press(DIK_SPACE);
    EXPECT_TRUE(game->FrameMatchesGolden("screens", "camp_formation", &message)) << message;
}

} // namespace
