// The demo's world as the game reads it: every map and script loads, every
// transfer leads to a map of the world onto a floor cell, and every entrance
// of a map reaches its people and its exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
                ASSERT_EQ(r.strings.Count(), here ? 0u : 1u);
                ASSERT_EQ(r.words.Count(), 2u);
                ++transfers;
                std::string target = here ? d.name : r.strings[0].Get();
                EXPECT_TRUE(names.count(target)) << d.name << " leads to " << target;
                MapRecord to{};
                ASSERT_TRUE(loader.LoadMapFile(target.c_str(), &to)) << target;
                const u32 shift = 5u + to.cellShift;
                ASSERT_LT(r.words[0] >> shift, to.sizeX) << d.name << " leads off " << target;
                ASSERT_LT(r.words[1] >> shift, to.sizeZ) << d.name << " leads off " << target;
                const MapCell& cell = to.cells[r.words[0] >> shift][r.words[1] >> shift];
                EXPECT_GT(cell.shapeCount, 0) << d.name << " leads into a wall of " << target;
                EXPECT_EQ(cell.eventEntryCount, 0) << d.name << " leads onto an exit of " << target;
                loader.FreeMapRecord(&to);
            }
        }
        loader.FreeMapRecord(&map);
    }
    EXPECT_EQ(transfers, 13u);
}

// The camp saves on the town's and the shrine's waystones, by the game's own
// rule, and nowhere else on those maps; the other maps have none, but for
// the plains, where it saves anywhere.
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
        std::vector<std::pair<u32, u32>> found, floors;
        const f32 cell = static_cast<f32>(32u << map.cellShift);
        for (u32 x = 0; x < map.sizeX; ++x) {
            for (u32 z = 0; z < map.sizeZ; ++z) {
                if (map.cells[x][z].shapeCount == 0) continue;
                floors.push_back({x, z});
                layer.SetPositionOnFloor(cell * x + cell / 2, cell * z + cell / 2, 0, 0);
                if (interpreter.IsSavePoint(0)) found.push_back({x, z});
            }
        }
        using Cells = std::vector<std::pair<u32, u32>>;
        auto it = waystones.find(d.name);
        // The plains the camp travels from are save points throughout.
        if (map.cellShift != 0)
            EXPECT_EQ(found, floors);
        else
            EXPECT_EQ(found, it == waystones.end() ? Cells{} : Cells{it->second});
        layer.FreeAllObjects();
        loader.FreeMapRecord(&map);
    }
}

// The camera views of a map: its own and those its scripts set, each as the
// type and the six values.
struct CameraView {
    u8 type;
    std::array<i16, 6> c;
};
std::vector<CameraView> CameraViewsOf(const MapRecord& map) {
    std::vector<CameraView> views;
    CameraView own{map.cameraType, {}};
    for (u32 i = 0; i < 6; ++i)
        own.c[i] = static_cast<i16>(map.cameraValues[i]);
    views.push_back(own);
    for (u32 s = 0; s < map.eventFileCount; ++s) {
        const EventScript& script = map.scripts[s];
        for (u32 k = 0; k < script.commandCount; ++k) {
            if (script.codes[k] >> 8 != EVCMD_CAMERA) continue;
            EventCommandRecord r;
            EventInterpreter::ParseCommandParams(&r, script.blocks[k], script.blockLengths[k]);
            if (r.bytes.Count() >= 1 && r.words.Count() >= 6) {
                CameraView v{r.bytes[0], {}};
                for (u32 i = 0; i < 6; ++i)
                    v.c[i] = static_cast<i16>(r.words[i]);
                views.push_back(v);
            }
        }
    }
    return views;
}

// Every demo map, loaded as the game loads it, with what a test needs of it.
class DemoMaps : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* sub : {"map", "event", "music", "item"})
            ASSERT_TRUE(dir.Write(std::string(sub) + "/.keep", ""));
        ASSERT_TRUE(mkdemo::WriteFieldWorld(dir.path()));
        loader.SetMapDir(dir.File("map").c_str());
        loader.SetEventDir(dir.File("event").c_str());
    }
    MapRecord Load(const std::string& name) {
        MapRecord map{};
        EXPECT_TRUE(loader.LoadMapFile(name.c_str(), &map)) << name;
        return map;
    }
    test_support::TempDir dir;
    GameDataLoader loader;
};

// The field camera follows at an offset from the point it looks at, which
// stays its margins from the map's edges. The eye must stay inside the sky
// box round the map (as wide and deep as the map, 256 high): from outside
// it, a view from a corner runs past the hills into nothing.
TEST_F(DemoMaps, EveryViewOfTheFieldCameraStaysInsideTheSkyBox) {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        MapRecord map = Load(d.name);
        const i32 w = map.sizeX * 32, depth = map.sizeZ * 32;
        // A plain the camp travels from repeats round the eye: no box to leave.
        const bool wrapping = map.cellShift != 0;
        for (const CameraView& v : CameraViewsOf(map)) {
            ASSERT_EQ(v.type, 2) << d.name << ": the demo's field camera follows at an offset";
            const i32 lookX[2] = {v.c[3], w - v.c[3]}, lookZ[2] = {v.c[5], depth - v.c[5]};
            for (i32 lx : wrapping ? std::vector<i32>{} : std::vector<i32>{lookX[0], lookX[1]})
                for (i32 lz : lookZ) {
                    i32 eyeX = v.c[0] + lx, eyeZ = v.c[2] + lz;
                    EXPECT_TRUE(eyeX >= 0 && eyeX <= w && eyeZ >= 0 && eyeZ <= depth)
                        << d.name << ": eye at (" << eyeX << ", " << eyeZ << ") looking at (" << lx << ", "
                        << lz << ")";
                }
            EXPECT_LT(v.c[1], 256) << d.name << ": the eye stays under the box's top";
            // The field's view is 60 degrees high: its lowest ray must not
            // point back past straight down, out of the box behind the eye.
            const f64 pitch = std::atan2(static_cast<f64>(v.c[1]), -static_cast<f64>(v.c[2])) * 180.0 / M_PI;
            EXPECT_LE(pitch + 30.0, 90.0) << d.name << ": the view looks down at " << pitch << " degrees";
        }
        loader.FreeMapRecord(&map);
    }
}

// Heights of the demo's models (tile, wall, house, pillar, low wall) above
// their layer, by model number.
constexpr i32 MODEL_HEIGHTS[6] = {0, 0, 40, 48, 56, 24};

i32 CellTop(const MapCell& cell) {
    i32 top = 0;
    for (u32 l = 0; l < cell.layerCount; ++l)
        if (cell.layerMeshes[l] < 6)
            top = std::max(top, cell.layerHeights[l] + MODEL_HEIGHTS[cell.layerMeshes[l]]);
    return top;
}

// In the cellar's one-cell corridors, whoever walks behind a wall block is
// still seen: the line from the eye to a player's head passes over every
// wall on the way, with the cellar's own camera and the closer one its
// lost man sets.
TEST_F(DemoMaps, TheCellarShowsAPlayersHeadOverTheWallsInFrontOfIt) {
    MapRecord map = Load("dm_15");
    const i32 w = map.sizeX * 32, depth = map.sizeZ * 32;
    for (const CameraView& v : CameraViewsOf(map))
        for (u32 cx = 0; cx < map.sizeX; ++cx)
            for (u32 cz = 0; cz < map.sizeZ; ++cz) {
                if (map.cells[cx][cz].shapeCount == 0) continue;
                const f32 px = static_cast<f32>(cx * 32 + 16), pz = static_cast<f32>(cz * 32 + 16), head = 24;
                f32 lx = std::clamp<f32>(px, v.c[3], static_cast<f32>(w - v.c[3]));
                f32 lz = std::clamp<f32>(pz, v.c[5], static_cast<f32>(depth - v.c[5]));
                f32 ex = v.c[0] + lx, ey = v.c[1], ez = v.c[2] + lz;
                bool hidden = false;
                for (u32 step = 1; step < 256 && !hidden; ++step) {
                    f32 t = static_cast<f32>(step) / 256.0f;
                    f32 x = ex + (px - ex) * t, y = ey + (head - ey) * t, z = ez + (pz - ez) * t;
                    if (x < 0 || z < 0 || x >= w || z >= depth) continue;
                    u32 sx = static_cast<u32>(x) / 32, sz = static_cast<u32>(z) / 32;
                    if (sx == cx && sz == cz) continue;
                    const MapCell& on = map.cells[sx][sz];
                    hidden = on.shapeCount == 0 && y < static_cast<f32>(CellTop(on));
                }
                EXPECT_FALSE(hidden) << "a player on cell (" << cx << ", " << cz << ") is behind a wall, eye "
                                     << v.c[1] << " high and " << -v.c[2] << " back";
            }
    loader.FreeMapRecord(&map);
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
