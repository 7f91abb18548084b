// The demo's world as the game reads it: every map and script loads, every
// transfer leads to a map of the world onto a floor cell, and every entrance
// of a map reaches its people and its exits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "gamedata/game_data_loader.h"
#include "mkdemo/field_art.h"
#include "mkdemo/field_world.h"
#include "support/temp_dir.h"

namespace {

TEST(DemoWorld, EveryEntranceReachesThePeopleAndTheExitsOfItsMap) {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        std::string problem;
        EXPECT_TRUE(mkdemo::EntrancesReachEverything(d, &problem)) << problem;
    }
}

TEST(DemoWorld, MapsLoadAndEveryTransferLandsOnAFloorOfAMapOfTheWorld) {
    test_support::TempDir dir;
    for (const char* sub : {"map", "event", "music", "item"})
        ASSERT_TRUE(dir.Write(std::string(sub) + "/.keep", ""));
    ASSERT_TRUE(mkdemo::WriteFieldWorld(dir.path()));
    GameDataLoader loader;
    loader.SetMapDir(dir.File("map").c_str());
    loader.SetEventDir(dir.File("event").c_str());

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
