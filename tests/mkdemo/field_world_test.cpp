// The demo's world as the game reads it: every map and script loads, every
// transfer leads to a map of the world onto a floor cell, and every entrance
// of a map reaches its people and its exits.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"
#include "mkdemo/field_art.h"
#include "mkdemo/field_world.h"
#include "support/temp_dir.h"

namespace {

// The demo's maps and scripts written into dir, read by loader.
bool WriteWorld(test_support::TempDir& dir, GameDataLoader& loader) {
    for (const char* sub : {"map", "event", "music", "item"})
        if (!dir.Write(std::string(sub) + "/.keep", "")) return false;
    loader.SetMapDir(dir.File("map").c_str());
    loader.SetEventDir(dir.File("event").c_str());
    return mkdemo::WriteFieldWorld(dir.path());
}

TEST(DemoWorld, EveryEntranceReachesThePeopleAndTheExitsOfItsMap) {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        std::string problem;
        EXPECT_TRUE(mkdemo::EntrancesReachEverything(d, &problem)) << problem;
    }
}

TEST(DemoWorld, MapsLoadAndEveryTransferLandsOnAFloorOfAMapOfTheWorld) {
    test_support::TempDir dir;
    GameDataLoader loader;
    ASSERT_TRUE(WriteWorld(dir, loader));

    std::set<std::string> names;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        names.insert(d.name);
    for (const char* start : {"dm_10_7", "dm_01_0", "dm_15", "dm_21"})
        EXPECT_TRUE(names.count(start)) << start << ": a character starts there";

    u32 transfers = 0;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        MapRecord map{};
        ASSERT_TRUE(loader.LoadMapFile(d.name.c_str(), &map)) << d.name;
        for (u32 s = 0; s < map.eventFileCount; ++s) {
            const EventScript& script = map.scripts[s];
            for (u32 c = 0; c < script.commandCount; ++c) {
                if (script.codes[c] >> 8 != 4) continue;
                EventCommandRecord r;
                EventInterpreter::ParseCommandParams(&r, script.blocks[c], script.blockLengths[c]);
                // Sub-code 0 stays on the map.
                bool here = (script.codes[c] & 0xFF) == 0;
                ASSERT_EQ(r.stringCount, here ? 0 : 1);
                ASSERT_EQ(r.wordCount, 2);
                ++transfers;
                std::string target = here ? d.name : r.strings[0];
                EXPECT_TRUE(names.count(target)) << d.name << " leads to " << target;
                MapRecord to{};
                ASSERT_TRUE(loader.LoadMapFile(target.c_str(), &to)) << target;
                const MapCell& cell = to.cells[r.words[0] / 32][r.words[1] / 32];
                EXPECT_GT(cell.shapeCount, 0) << d.name << " leads into a wall of " << target;
                EXPECT_EQ(cell.eventEntryCount, 0) << d.name << " leads onto an exit of " << target;
                loader.FreeMapRecord(&to);
                loader.FreeEventCommand(&r);
            }
        }
        loader.FreeMapRecord(&map);
    }
    EXPECT_EQ(transfers, 7u);
}

// The camp saves on the town's and the shrine's waystones, by the game's own
// rule, and nowhere else on those maps; the other maps have none.
TEST(DemoWorld, TheTownAndTheShrineHaveOneSavePointEach) {
    test_support::TempDir dir;
    GameDataLoader loader;
    ASSERT_TRUE(WriteWorld(dir, loader));
    const std::map<std::string, std::pair<u32, u32>> waystones = {{"dm_10_7", {12, 4}}, {"dm_21", {3, 4}}};
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        SCOPED_TRACE(d.name);
        MapRecord map{};
        ASSERT_TRUE(loader.LoadMapFile(d.name.c_str(), &map));
        FieldObjectLayer layer;
        layer.SetMap(&map);
        layer.AllocObjects(1);
        EventInterpreter interpreter;
        interpreter.SetMap(&map);
        interpreter.SetObjectLayer(&layer);
        std::vector<std::pair<u32, u32>> found;
        for (u32 x = 0; x < map.sizeX; ++x) {
            for (u32 z = 0; z < map.sizeZ; ++z) {
                if (map.cells[x][z].shapeCount == 0) continue;
                layer.SetPositionOnFloor(32.0f * x + 16.0f, 32.0f * z + 16.0f, 0, 0);
                if (interpreter.IsSavePoint(0)) found.push_back({x, z});
            }
        }
        using Cells = std::vector<std::pair<u32, u32>>;
        auto it = waystones.find(d.name);
        EXPECT_EQ(found, it == waystones.end() ? Cells{} : Cells{it->second});
        layer.FreeAllObjects();
        loader.FreeMapRecord(&map);
    }
}

// Whoever plays the demo through meets every command the game carries out.
TEST(DemoWorld, TheScriptsUseEveryCommandTheGameCarriesOut) {
    std::set<u8> used;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        for (const datakit::ScriptDesc& s : d.scripts)
            for (const datakit::CommandDesc& c : s.commands)
                used.insert(static_cast<u8>(c.code >> 8));
    EventInterpreter interpreter;
    RegisterEventCommands(&interpreter);
    for (u8 id = 0; id < EVENT_HANDLER_COUNT; ++id)
        if (interpreter.GetHandler(id) || id == EVCMD_FLAGS || id == EVCMD_VARIABLE) {
            EXPECT_TRUE(used.count(id)) << "command " << static_cast<int>(id) << " is in no demo script";
        }
}

} // namespace
