/*
 * Brings up the whole game on the fixture's data folder, fills the global party and sets it down
 * on a map, so that a test can drive the camp's screens by key. A test calls MakeParty, then
 * EnterField, then OpenCamp, as each builds on what the one before left in the globals. TearDown
 * clears the party and the event flags, which outlive the fixture.
 */
#include "support/camp_fixture.h"

#include "audio/sound_device.h"
#include "base/game_globals.h"
#include "base/string_util.h"
#include "datakit/gamedata_writer.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "platform/input.h"
#include "screens/camp_menu.h"
#include "shell/game_loop.h"

namespace test_support {

datakit::MapDesc FlatMap(u8 sizeX, u8 sizeZ, u8 shift) {
    datakit::MapDesc m;
    m.cellShift = shift;
    m.sizeX = sizeX;
    m.sizeZ = sizeZ;
    m.startEvent = 255;
    m.cameraType = 2;
    m.cameraValues = {0, 160, 0xFF38, 0, 0, 0};
    for (u32 i = 0; i < static_cast<u32>(sizeX) * sizeZ; ++i) {
        datakit::CellDesc c;
        c.shapes = {{0, {0, 0, 0, 0}}};
        m.cells.push_back(c);
    }
    return m;
}

// Each index must be below n, and a later pair overwrites an earlier one at the same index:
// Bytes(4, {{1, 7}}) gives 0, 7, 0, 0.
std::vector<u8> Bytes(u32 n, std::initializer_list<std::pair<u32, u8>> set) {
    std::vector<u8> b(n, 0);
    for (auto [i, v] : set)
        b[i] = v;
    return b;
}

void CampScreenTest::SetUp() {
    root = game->dir.path();
    ASSERT_TRUE(datakit::UseGameDataFolder(root));
    ASSERT_TRUE(WriteScreenFiles(root));
    WriteFiles();
    platform::SetInputInjection(true);
    game->Start();
    ASSERT_FALSE(game->shell.Ended());
    game->Tick(1);
    ASSERT_TRUE(soundDevice.IsInitialized());
    keys.Listen();
}

void CampScreenTest::TearDown() {
    game.reset();
    ResetParty();
    eventInterpreter.ClearFlagsAndVariables();
}

void MakeCampParty(const char* map, f32 x, f32 z, bool united) {
    static const char* const NAMES[4] = {"Aren", "Bryn", "Cass", "Dorn"};
    ResetParty();
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        m.name = OwnedText::CopyOf(NAMES[i]);
        m.level = static_cast<u8>(3 + i);
        m.maxHp = 120;
        // HP falls 120, 85, 50, 15 over the four members while AP rises 0, 10, 20, 30, so no two
        // show the same gauges.
        m.hp = 120 - 35u * i;
        m.maxAp = 40;
        m.ap = static_cast<u16>(10 * i);
        m.en = 255;
        m.gb = static_cast<u8>(60 * i);
        m.rb = 100;
        m.ailments = i == 3 ? 0x01 : 0;
        m.shortcuts = 0xFFFF;
        partyBlock.mapName[i] = OwnedText::CopyOf(map);
        partyBlock.mapX[i] = x;
        partyBlock.mapZ[i] = z;
        partyBlock.money[i] = 1200u + i;
    }
    partyBlock.partyUnited = united ? 1 : 0;
    partyBlock.currentMember = united ? 0 : 2;
    gameGlobals.playTimeFrames = 90000 + 1500 * 2 + 25 * 3;
}

bool EnterCampField(GameFixture& game) {
    // A united party's place is read from slot 0, a divided one's from the current member's slot.
    u8 s = partyBlock.partyUnited ? 0 : partyBlock.currentMember;
    f32 x = partyBlock.mapX[s], z = partyBlock.mapZ[s];
    if (!EnterMap(partyBlock.mapName[s].Get())) return false;
    SelectMember(partyBlock.currentMember);
    fieldObjectLayer.SetPositionOnFloor(x, z, partyBlock.mapFloor[s], 0);
    fieldObjectLayer.SetFacing(1.0f, 0.0f, 0);
    gameGlobals.playerPosition = {x, 0.0f, z};
    StartMapMode();
    game.Tick(2);
    // The two ticks let the scene settle first; a scene other than the field's own frame counts as
    // not opened.
    return gameLoop.currentScene == &FieldFrame;
}

void CampScreenTest::MakeParty(const char* map, f32 x, f32 z, bool united) {
    MakeCampParty(map, x, z, united);
}

void CampScreenTest::EnterField() {
    ASSERT_TRUE(EnterCampField(*game));
    Sounds();
}

void CampScreenTest::OpenCamp() {
    EXPECT_EQ(Press(platform::DIK_RETURN), SOUND_CONFIRM);
    ASSERT_EQ(gameLoop.currentScene, fieldScenes.camp);
    Tick(14); // sixteen frames of fade with the release
    ASSERT_EQ(gameLoop.currentScene, &CampMenuFrame);
    ASSERT_EQ(gameGlobals.sceneState, CAMP_MAIN_MENU);
}

// Gives 0 when the state is there already. A result of limit can mean reached on the last frame or
// not reached, so sceneState has to be checked to tell the two apart.
u32 CampScreenTest::RunUntilState(u8 state, u32 limit) {
    u32 n = 0;
    while (gameGlobals.sceneState != state && n < limit) {
        Tick(1);
        ++n;
    }
    return n;
}

} // namespace test_support
