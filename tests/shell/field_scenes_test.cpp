// The field's scenes on a generated 4 x 4 map, run by the game itself
// headless: scripts found by touch and by talking, start scripts, the scene
// a command chooses, and the runaway limit. The commands that span frames
// are stand-ins registered by the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "datakit/gamedata_writer.h"
#include "datakit/sound_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "graphics/graphics_device.h"
#include "platform/input.h"
#include "screens/new_game.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"

namespace {

using datakit::CommandDesc;
using datakit::EventBlock;

u16 Code(u8 id, u8 sub) {
    return static_cast<u16>(id << 8 | sub);
}

// ---- Stand-in commands -------------------------------------------------

u32 messageCalls = 0;
// A message shown for three frames.
u8 FakeMessage(const u8*) {
    ++messageCalls;
    u16 shown = eventInterpreter.SyncWorkSlot(nullptr, &fieldState.messageSlot);
    if (shown >= 2) return EVENT_RESULT_YIELD;
    u16 next = static_cast<u16>(shown + 1);
    eventInterpreter.SyncWorkSlot(&next, &fieldState.messageSlot);
    return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;
}

// Waits one frame more than its first call.
u8 FakeWait(const u8*) {
    if (eventInterpreter.IsFirstCall()) return EVENT_RESULT_REPEAT | EVENT_RESULT_YIELD;
    return EVENT_RESULT_YIELD;
}

u8 FakeJumpToSelf(const u8*) {
    eventInterpreter.JumpToCommand(eventInterpreter.GetCommandIndex());
    return EVENT_RESULT_REPEAT;
}

void ShopScene() {}
u8 FakeShop(const u8*) {
    gameLoop.currentScene = ShopScene;
    return EVENT_RESULT_YIELD;
}

// Moves the party to the other map as the transfer does at the end of its
// fade.
u8 FakeTransfer(const u8*) {
    EnterMap("t_next");
    gameGlobals.playerPosition = {80.0f, 0.0f, 16.0f};
    fieldState.playerFloor = 0;
    fieldState.playerFacingX = 0.0f;
    fieldState.playerFacingZ = 1.0f;
    StartMapMode();
    return EVENT_RESULT_KEEP_SCENE | EVENT_RESULT_REPEAT | EVENT_RESULT_END;
}

constexpr u8 ID_MESSAGE = 0, ID_JUMP = 3, ID_TRANSFER = 4, ID_SHOP = 5, ID_WAIT = 12;

// ---- The map -----------------------------------------------------------

// Events of the map.
constexpr u8 EV_INSTANT = 0, EV_TALKER = 1, EV_START = 2, EV_RUNAWAY = 3, EV_SHOP = 4, EV_SHY = 5,
             EV_TRANSFER = 6, EV_SEARCH = 7;

std::vector<datakit::ScriptDesc> Scripts() {
    return {
        // 1: instant commands only.
        {0,
         {{Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {3, 3})},
          {Code(EVCMD_VARIABLE, VARIABLE_SET), EventBlock({}, {2}, {}, {42})},
          {Code(EVCMD_VARIABLE, VARIABLE_ADD), EventBlock({}, {2}, {}, {1})},
          // Counts the runs.
          {Code(EVCMD_VARIABLE, VARIABLE_ADD), EventBlock({}, {3}, {}, {1})}}},
        // 2: a message, then flag 7.
        {0,
         {{Code(ID_MESSAGE, 0), EventBlock({"hello"})},
          {Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {7, 7})}}},
        // 3: what the talker says once flag 7 is set: instant.
        {SCRIPT_KEEP_FACING, {{Code(EVCMD_VARIABLE, VARIABLE_SET), EventBlock({}, {1}, {}, {9})}}},
        // 4: a start script that waits two frames.
        {0, {{Code(ID_WAIT, 0), EventBlock({})}}},
        // 5: a loop that never yields.
        {0, {{Code(ID_JUMP, 0), EventBlock({})}}},
        // 6: a shop as the first command, then a flag.
        {0, {{Code(ID_SHOP, 0), EventBlock({})}, {Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {9, 9})}}},
        // 7: a transfer to the other map.
        {0, {{Code(ID_TRANSFER, 1), EventBlock({"t_next"})}}},
    };
}

// 4 x 4 flat cells of 32 units. touchEvent (255: none) is a touch entry in
// the player's cell (1, 1); the talker stands in front of the player.
datakit::MapDesc TestMap(u8 touchEvent, u8 startEvent, const std::string& music = "05",
                         bool wanderer = false) {
    datakit::MapDesc m;
    m.sizeX = 4;
    m.sizeZ = 4;
    m.startEvent = startEvent;
    m.cameraType = 2;
    m.cameraValues = {0, 160, 0xFF38, 0, 0, 0};
    m.musicNumber = music;
    m.sheets = {"t_npc"};
    for (u32 i = 0; i < 7; ++i)
        m.eventFiles.push_back("t_e" + std::to_string(i));
    for (u32 x = 0; x < 4; ++x) {
        for (u32 z = 0; z < 4; ++z) {
            datakit::CellDesc c;
            c.shapes = {{0, {0, 0, 0, 0}}};
            if (x == 1 && z == 1 && touchEvent != 255) c.eventEntries = {{touchEvent, 0, 255}};
            m.cells.push_back(c);
        }
    }
    EventCondition flag7{CONDITION_FLAGS_SET, {7, 7, 0, 0}};
    EventCondition flag3{CONDITION_FLAGS_SET, {3, 3, 0, 0}};
    EventCondition variable0{CONDITION_VARIABLE_RANGE, {0, 5, 5, 0}};
    m.events = {
        {{1, 0, 0, {}}},
        {{2, 1, 2, {}}, {3, 1, 2, {flag7}}},
        {{4, 0, 0, {variable0}}},
        {{5, 0, 0, {}}},
        {{6, 0, 0, {}}},
        {{0, 1, 0, {flag3}}},
        {{7, 0, 0, {}}},
        // The instant script, only when the player looks with the button.
        {{1, 0, 0, {{CONDITION_ACTION_BUTTON, {0, 0, 0, 0}}}}},
    };
    m.npcs = {datakit::NpcDesc{72, 0, 48, 0, {}, EV_TALKER}, datakit::NpcDesc{16, 0, 112, 0, {}, EV_SHY}};
    // A talker who wanders the far half of the map, fast: x0 64, z0 64,
    // width 48, depth 48.
    if (wanderer) m.npcs.push_back({112, 0, 112, 3, {0x1F, 0, 64, 64, 48, 48}, EV_TALKER});
    return m;
}

class FieldScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        game = std::make_unique<test_support::GameFixture>();
        root = game->dir.path();
        ASSERT_TRUE(datakit::UseGameDataFolder(root));
        std::vector<datakit::ScriptDesc> scripts = Scripts();
        for (u32 i = 0; i < scripts.size(); ++i)
            ASSERT_TRUE(datakit::WriteScriptInto(root, "t_e" + std::to_string(i), scripts[i]));
        datakit::SpriteSheetDesc person;
        game->dir.Write("chara/.keep", "");
        ASSERT_TRUE(datakit::WriteSpriteSheet(root + "chara/t_npc.krc", person));
        ASSERT_TRUE(datakit::WriteSpriteSheet(root + "chara/pc_0.krc", person));
        datakit::MidiBuilder midi;
        midi.AddTrack();
        midi.Note(0, 0, 768, 0, 60, 100);
        game->dir.Write("music/.keep", "");
        ASSERT_TRUE(datakit::WriteKmpFile(root + "music/05.kmp", midi.Build(1), "test"));
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
        game->Tick(1);
        eventInterpreter.SetHandler(FakeMessage, ID_MESSAGE);
        eventInterpreter.SetHandler(FakeWait, ID_WAIT);
        eventInterpreter.SetHandler(FakeJumpToSelf, ID_JUMP);
        eventInterpreter.SetHandler(FakeShop, ID_SHOP);
        eventInterpreter.SetHandler(FakeTransfer, ID_TRANSFER);
        eventInterpreter.ClearFlagsAndVariables();
        messageCalls = 0;
    }
    void TearDown() override {
        game.reset();
        for (u8 id = 0; id < EVENT_HANDLER_COUNT; ++id)
            eventInterpreter.SetHandler(nullptr, id);
        eventInterpreter.ClearFlagsAndVariables();
    }

    // Enters the map with the player in cell (1, 1) facing +x, towards the
    // talker, as the new game and the transfer do.
    void Enter(const datakit::MapDesc& map, u8 variable0 = 0) {
        ASSERT_TRUE(datakit::WriteMapInto(root, "t_map", map));
        ASSERT_TRUE(datakit::WriteMapInto(root, "t_next", TestMap(255, 255, "")));
        eventInterpreter.SetVariable(0, variable0);
        ASSERT_TRUE(EnterMap("t_map"));
        SelectMember(0);
        fieldObjectLayer.SetPositionOnFloor(48.0f, 48.0f, 0, 0);
        fieldObjectLayer.SetFacing(1.0f, 0.0f, 0);
        gameGlobals.playerPosition = {48.0f, 0.0f, 48.0f};
        StartMapMode();
    }

    bool PlayerShownAt(f32 x, f32 z) {
        f32 px = -1, py = -1, pz = -1;
        fieldObjectLayer.GetPosition(&px, &py, &pz, 0);
        return fieldObjectLayer.IsObjectReady(0) && px == x && pz == z;
    }

    std::unique_ptr<test_support::GameFixture> game;
    std::string root;
};

TEST_F(FieldScenes, AScriptOfInstantCommandsCompletesInTheFrameItIsFound) {
    Enter(TestMap(EV_INSTANT, 255));
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_FALSE(fieldObjectLayer.IsObjectReady(FIELD_MAP_OBJECTS + 1)) << "the shy person waits for flag 3";
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_TRUE(eventInterpreter.TestFlag(3));
    EXPECT_EQ(eventInterpreter.GetVariable(2), 43u);
    EXPECT_TRUE(PlayerShownAt(48.0f, 48.0f));
    // The pages are chosen again after the script: flag 3 shows the person.
    EXPECT_TRUE(fieldObjectLayer.IsObjectReady(FIELD_MAP_OBJECTS + 1));
    // Standing in the cell does not fire its touch again.
    game->Tick(3);
    EXPECT_EQ(eventInterpreter.GetVariable(2), 43u);
}

TEST_F(FieldScenes, ATouchFiresOncePerEntryIntoItsCellAButtonPageOnEveryPress) {
    Enter(TestMap(EV_INSTANT, 255));
    game->Tick(3);
    EXPECT_EQ(eventInterpreter.GetVariable(3), 1u);
    // Out of the cell and back in: it fires again.
    fieldObjectLayer.SetPositionOnFloor(16.0f, 48.0f, 0, 0);
    game->Tick(1);
    fieldObjectLayer.SetPositionOnFloor(48.0f, 48.0f, 0, 0);
    game->Tick(2);
    EXPECT_EQ(eventInterpreter.GetVariable(3), 2u);

    Enter(TestMap(EV_SEARCH, 255));
    eventInterpreter.SetVariable(3, 0);
    game->Tick(3);
    EXPECT_EQ(eventInterpreter.GetVariable(3), 0u) << "not without the button";
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(eventInterpreter.GetVariable(3), 1u);
    game->Tick(2);
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(eventInterpreter.GetVariable(3), 2u) << "on every press, standing still";
}

TEST_F(FieldScenes, TalkingRunsAMessageInTheEventSceneAndReturnsToTheField) {
    Enter(TestMap(255, 255));
    game->Tick(1);
    f32 fx = 0, fz = 0;
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(gameLoop.currentScene, FieldEventFrame);
    EXPECT_EQ(eventInterpreter.GetCurrentNpc(), 0);
    fieldObjectLayer.GetFacing(&fx, &fz, FIELD_MAP_OBJECTS);
    EXPECT_EQ(fx, -1.0f) << "the talker turns to the player";
    game->Tick(2);
    EXPECT_EQ(gameLoop.currentScene, FieldEventFrame);
    EXPECT_EQ(messageCalls, 3u) << "shown for three frames";
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_TRUE(eventInterpreter.TestFlag(7));
    EXPECT_EQ(eventInterpreter.GetCurrentNpc(), 255);
    EXPECT_TRUE(PlayerShownAt(48.0f, 48.0f));
    fieldObjectLayer.GetFacing(&fx, &fz, 0);
    EXPECT_EQ(fx, 1.0f);

    // Flag 7 now chooses the talker's other page: instant, and it keeps its
    // facing.
    fieldObjectLayer.SetMapObjectFacing(0.0f, 1.0f, 0);
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(eventInterpreter.GetVariable(1), 9u);
    EXPECT_EQ(messageCalls, 3u);
    fieldObjectLayer.GetFacing(&fx, &fz, FIELD_MAP_OBJECTS);
    EXPECT_EQ(fz, 1.0f);
}

TEST_F(FieldScenes, AStartScriptDelaysTheMusicUntilItEnds) {
    // Without its variable the start page does not apply: music at once.
    Enter(TestMap(255, EV_START), 0);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 5);
    PlayMusic(255);

    Enter(TestMap(255, EV_START), 5);
    EXPECT_EQ(gameLoop.currentScene, MapEntryEventFrame);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 255);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, MapEntryEventFrame);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 255);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 5);
}

// A lamplighter's dusk: the tint and the light a script sets are what the
// field draws from the next frame on, still after a screen was left for the
// map (a screen may light the device its own way), and again at once on
// each entry, where the map's start script sets them for its story.
TEST_F(FieldScenes, TheLightAScriptSetsIsDrawnAtOnceAfterAScreenAndOnEveryEntry) {
    const u8 DUSK_FLAG = 30;
    // Script 8 does nothing; script 9 brings the dusk.
    ASSERT_TRUE(datakit::WriteScriptInto(root, "t_e7",
                                         {0, {{Code(EVCMD_FLAGS, FLAGS_SET), EventBlock({}, {40, 40})}}}));
    ASSERT_TRUE(datakit::WriteScriptInto(
        root, "t_e8",
        {0,
         {{Code(EVCMD_SCREEN, SCREEN_TINT), EventBlock({}, {192, 8, 8, 40})},
          {Code(EVCMD_SCREEN, SCREEN_LIGHT), EventBlock({}, {80, 72, 96, 255, 204, 102, 64, 0x90, 64})}}}));
    datakit::MapDesc map = TestMap(255, 255);
    map.eventFiles.push_back("t_e7");
    map.eventFiles.push_back("t_e8");
    map.startEvent = static_cast<u8>(map.events.size());
    map.events.push_back({{8, 0, 0, {}}, {9, 0, 0, {{CONDITION_FLAGS_SET, {DUSK_FLAG, DUSK_FLAG, 0, 0}}}}});
    auto tickToField = [&] {
        for (int i = 0; i < 60 && gameLoop.currentScene != FieldFrame; ++i)
            game->Tick(1);
        ASSERT_EQ(gameLoop.currentScene, FieldFrame);
        game->Tick(1);
    };
    auto daylight = [] {
        const platform::Light& l = graphicsDevice.LightSet();
        return l.diffuse.r == 1.0f && l.diffuse.g == 1.0f && l.diffuse.b == 1.0f &&
               graphicsDevice.AmbientSet() == 0xFF303030u && gameGlobals.fadeColour == 0;
    };
    auto dusk = [](const char* when) {
        SCOPED_TRACE(when);
        const platform::Light& l = graphicsDevice.LightSet();
        EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);
        EXPECT_FLOAT_EQ(l.diffuse.g, 0.8f);
        EXPECT_FLOAT_EQ(l.diffuse.b, 0.4f);
        platform::Vec3 d = graphicsDevice.LightDirectionSet();
        EXPECT_EQ(d.x, 64.0f);
        EXPECT_EQ(d.y, -112.0f);
        EXPECT_EQ(d.z, 64.0f);
        EXPECT_EQ(graphicsDevice.AmbientSet(), 0xFF504860u);
        EXPECT_EQ(gameGlobals.fadeColour, 0xC0080828u);
    };

    Enter(map);
    tickToField();
    EXPECT_TRUE(daylight()) << "the map is entered in daylight";

    // The script runs (as a lamplighter's would); its light from the next frame.
    eventInterpreter.SetFlagRange(DUSK_FLAG, DUSK_FLAG, true);
    StartMapMode();
    tickToField();
    dusk("after the script");

    // A screen over the field, which lights the device its own way, is left.
    ReleaseFieldLayers();
    graphicsDevice.SetLightDiffuse(1.0f, 1.0f, 1.0f);
    graphicsDevice.SetAmbient(0xFF101010u);
    RebuildFieldLayers();
    gameLoop.currentScene = FieldFrame;
    game->Tick(1);
    dusk("after a screen");

    // Another map, in daylight, then the map again: its start script
    // brings the dusk back before the first frame of the walk.
    ASSERT_TRUE(EnterMap("t_next"));
    EXPECT_TRUE(daylight()) << "another map is entered in daylight";
    Enter(map);
    tickToField();
    dusk("on entering again");
}

TEST_F(FieldScenes, AStartScriptThatTransfersLeavesThePlayerShownOnTheNewMap) {
    Enter(TestMap(255, EV_TRANSFER), 0);
    SelectMember(255); // as a new game enters its first map
    ASSERT_EQ(gameLoop.currentScene, MapEntryEventFrame);
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "t_next");
    EXPECT_TRUE(PlayerShownAt(80.0f, 16.0f));
    f32 fx = 0, fz = 0;
    fieldObjectLayer.GetFacing(&fx, &fz, 0);
    EXPECT_EQ(fz, 1.0f);
    // The field goes on from there.
    game->Tick(2);
    EXPECT_EQ(gameGlobals.playerPosition.x, 80.0f);
    EXPECT_EQ(gameGlobals.playerPosition.z, 16.0f);
}

TEST_F(FieldScenes, ASceneChosenInAScriptsFirstFrameIsKept) {
    Enter(TestMap(EV_SHOP, 255));
    game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, ShopScene);
    EXPECT_FALSE(eventInterpreter.TestFlag(9));
    // Back from the shop, the script goes on after it.
    gameLoop.currentScene = FieldEventFrame;
    game->Tick(1);
    EXPECT_TRUE(eventInterpreter.TestFlag(9));
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
}

TEST_F(FieldScenes, AScriptThatNeverYieldsClosesTheGame) {
    Enter(TestMap(EV_RUNAWAY, 255));
    game->Tick(2);
    EXPECT_TRUE(game->shell.Ended());
}

TEST_F(FieldScenes, ANewGameStartsEveryCharacterApartOnTheirOwnMap) {
    for (u8 id : {0, 8}) {
        datakit::ItemDesc item;
        item.name = "potion";
        item.bytes = {1, 50};
        item.dwords = {10, 5};
        ASSERT_TRUE(datakit::WriteItemInto(root, ITEM_USABLE, id, item));
    }
    ASSERT_TRUE(datakit::WriteMapInto(root, "dm_10_7", TestMap(255, 255)));
    eventInterpreter.SetFlagRange(5, 9, true);
    partyBlock.money[2] = 999;
    StartNewGame();
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_FALSE(eventInterpreter.TestFlag(5)) << "a new game begins a new story";
    EXPECT_FALSE(fieldObjectLayer.IsObjectReady(0)) << "the map's scripts show the player";
    const char* maps[4] = {"dm_10_7", "dm_01_0", "dm_15", "dm_21"};
    const f32 xs[4] = {304, 592, 432, 368}, zs[4] = {144, 624, 240, 176};
    const u8 weapons[4] = {0, 0, 1, 2};
    for (u8 i = 0; i < 4; ++i) {
        EXPECT_STREQ(partyBlock.mapName[i].Get(), maps[i]);
        EXPECT_EQ(partyBlock.mapX[i], xs[i]);
        EXPECT_EQ(partyBlock.mapZ[i], zs[i]);
        EXPECT_EQ(partyBlock.mapFloor[i], 0);
        EXPECT_EQ(partyBlock.members[i].equipment[0], weapons[i]);
        EXPECT_EQ(partyBlock.money[i], 30u);
        ASSERT_EQ(partyBlock.inventories[i].entries.Count(), 2) << int(i);
        for (u8 n = 0; n < 2; ++n)
            EXPECT_EQ(partyBlock.inventories[i].entries[n].quantity, 4);
        EXPECT_EQ(partyBlock.members[i].strategy, 0x34);
    }
    EXPECT_EQ(partyBlock.partyUnited, 0);
    EXPECT_EQ(partyBlock.currentMember, 0);
    EXPECT_EQ(gameGlobals.playerPosition.x, 304.0f);
    EXPECT_EQ(gameGlobals.playerPosition.y, 8.0f);
    EXPECT_EQ(gameGlobals.playerPosition.z, 144.0f);
}

TEST_F(FieldScenes, WalkingPoisonCostsAHitPointPer17UnitsButNeverTheLast) {
    Enter(TestMap(255, 255));
    PartyMember& m = partyBlock.members[0];
    m.ailments |= 0x01;
    m.hp = 3;
    m.maxHp = 10;
    partyBlock.poisonSteps = 0;
    // Eight units a frame: every third frame passes 16.
    std::vector<u32> hp;
    for (u8 key : {platform::DIK_RIGHT, platform::DIK_LEFT}) {
        game->HoldKey(key, true);
        for (u32 i = 0; i < 4; ++i) {
            game->Tick(1);
            hp.push_back(m.hp);
        }
        game->HoldKey(key, false);
    }
    game->Tick(2); // still walking one tick after the release
    EXPECT_EQ(hp, (std::vector<u32>{3, 3, 2, 2, 2, 1, 1, 1}));
    EXPECT_EQ(m.hp, 1u);
}

TEST_F(FieldScenes, WanderersKeepToTheirAreaAndTheOneTalkingStandsStill) {
    Enter(TestMap(255, 255, "05", true));
    const u16 wanderer = FIELD_MAP_OBJECTS + 2;
    f32 x0 = 0, y = 0, z0 = 0;
    fieldObjectLayer.GetPosition(&x0, &y, &z0, wanderer);
    bool moved = false;
    for (u32 i = 0; i < 200; ++i) {
        game->Tick(1);
        f32 x = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, wanderer);
        moved = moved || x != x0 || z != z0;
        ASSERT_GE(x, 64.0f) << i;
        ASSERT_LE(x, 112.0f) << i;
        ASSERT_GE(z, 64.0f) << i;
        ASSERT_LE(z, 112.0f) << i;
    }
    EXPECT_TRUE(moved);
    // While its page runs, the person stays where it is.
    eventInterpreter.SetCurrentNpc(2);
    fieldObjectLayer.GetPosition(&x0, &y, &z0, wanderer);
    for (u32 i = 0; i < 40; ++i)
        WanderMapNpcs();
    f32 x = 0, z = 0;
    fieldObjectLayer.GetPosition(&x, &y, &z, wanderer);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(z, z0);
}

TEST_F(FieldScenes, AResumedGameStandsWhereItWasSavedWithFlagZeroOn) {
    ASSERT_TRUE(datakit::WriteMapInto(root, "t_map", TestMap(255, 255)));
    partyBlock.partyUnited = 1;
    partyBlock.currentMember = 2;
    partyBlock.mapName[0] = OwnedText::CopyOf("t_map");
    partyBlock.mapX[0] = 80.0f;
    partyBlock.mapZ[0] = 16.0f;
    partyBlock.mapFloor[0] = 0;
    ResumeLoadedGame();
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_TRUE(eventInterpreter.TestFlag(0));
    EXPECT_TRUE(PlayerShownAt(80.0f, 16.0f));
    EXPECT_EQ(fieldObjectLayer.GetObjectSheet(0), 2) << "shown as the member in control";
    f32 fx = 0, fz = 0;
    fieldObjectLayer.GetFacing(&fx, &fz, 0);
    EXPECT_EQ(fz, -1.0f);
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "t_map");
}

TEST_F(FieldScenes, TheNearestShownPersonAnswersAndATieGoesToTheFirst) {
    datakit::MapDesc map = TestMap(255, 255);
    // Two people at the same distance in front of the player.
    map.npcs = {datakit::NpcDesc{72, 0, 44, 0, {}, EV_TALKER}, datakit::NpcDesc{72, 0, 52, 0, {}, EV_TALKER}};
    Enter(map);
    game->Tick(1);
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(eventInterpreter.GetCurrentNpc(), 0);
    game->Tick(6);
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);

    // The first taken off the field while walking keeps its moving bit and
    // its size, but is not there to answer.
    eventInterpreter.ClearFlagsAndVariables();
    fieldObjectLayer.RemoveObject(FIELD_MAP_OBJECTS);
    fieldObjectLayer.objects[FIELD_MAP_OBJECTS].flags |= OBJECT_MOVING;
    game->TapKey(platform::DIK_SPACE);
    EXPECT_EQ(eventInterpreter.GetCurrentNpc(), 1);
}

TEST(CanMoveHere, TravelIsOfferedOnTheWorldMapOnly) {
    struct Case {
        const char* name;
        u8 cellShift, united;
        bool partyMet;
        const char* map;
        bool offered;
    };
    const Case cases[] = {
        {"an ordinary map", 0, 0, true, "fm_00", false},
        {"split party on the world map", 1, 0, false, "dm_10_7", true},
        {"united before the party met", 1, 1, false, "fm_00", false},
        {"united on fm_00", 1, 1, true, "fm_00", true},
        {"united on fm_1", 1, 1, true, "fm_1", true},
        {"united on fm_04", 1, 1, true, "fm_04", false},
        {"united on a longer name", 1, 1, true, "fm_000", false},
        {"united with no map name", 1, 1, true, nullptr, false},
    };
    for (const Case& c : cases) {
        fieldMap.cellShift = c.cellShift;
        partyBlock.partyUnited = c.united;
        eventInterpreter.SetFlagRange(STORY_FLAG_PARTY_MET, STORY_FLAG_PARTY_MET, c.partyMet);
        partyBlock.mapName[0] = OwnedText::CopyOf(c.map);
        EXPECT_EQ(CanMoveHere(), c.offered) << c.name;
    }
    partyBlock.mapName[0] = {};
    partyBlock.partyUnited = 0;
    fieldMap.cellShift = 0;
    eventInterpreter.ClearFlagsAndVariables();
}

TEST_F(FieldScenes, EnterMapTakesItsNameFromThePartyAndRefusesPaths) {
    Enter(TestMap(255, 255));
    // The party's own stored name, freed and replaced on the way.
    ASSERT_TRUE(EnterMap(partyBlock.mapName[0].Get()));
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "t_map");
    EXPECT_EQ(fieldMap.npcs.Count(), 2);
    for (const char* bad : {"../map/t_map", "map/t_map", "map\\t_map", ".."}) {
        EXPECT_FALSE(EnterMap(bad)) << bad;
        EXPECT_STREQ(partyBlock.mapName[0].Get(), "t_map") << bad;
        EXPECT_EQ(fieldMap.npcs.Count(), 2) << bad;
    }
    // A map whose file is not there is refused as well: the party keeps the
    // map it is on, and the game goes on there.
    EXPECT_FALSE(EnterMap("t_missing"));
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "t_map");
    EXPECT_EQ(fieldMap.npcs.Count(), 2);
    SelectMember(0);
    StartMapMode();
    game->HoldKey(platform::DIK_UP, true);
    game->Tick(3);
    game->HoldKey(platform::DIK_UP, false);
    game->TapKey(platform::DIK_SPACE);
    EXPECT_FALSE(game->shell.Ended());
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_STREQ(partyBlock.mapName[0].Get(), "t_map");
}

} // namespace
