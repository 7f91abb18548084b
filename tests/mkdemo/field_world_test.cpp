// The demo's world as the game reads it: every map and script loads, every
// transfer leads to a map of the world onto a floor cell, every entrance
// of a map reaches its people and its exits, and the story's gates hold as
// the game's own interpreter runs their scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/game_globals.h"
#include "battle/event_battle.h"
#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "field/map_view.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen_files.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "mkdemo/field_art.h"
#include "mkdemo/field_world.h"
#include "platform/crt.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "screens/new_game.h"
#include "shell/game_loop.h"
#include "support/camp_fixture.h"
#include "support/game_fixture.h"
#include "support/replay.h"
#include "support/replay_script.h"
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

// Every script of every map of the demo, as the game loads them.
void ForEachDemoScript(
    const std::function<void(const std::string& map, u32 index, const EventScript&)>& check) {
    test_support::TempDir dir;
    GameDataLoader loader;
    ASSERT_TRUE(WriteWorld(dir, loader));
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        MapRecord map{};
        ASSERT_TRUE(loader.LoadMapFile(d.name.c_str(), &map)) << d.name;
        for (u32 s = 0; s < map.scripts.Count(); ++s)
            check(d.name, s, map.scripts[s]);
    }
}

TEST(DemoWorld, EveryEntranceReachesThePeopleAndTheExitsOfItsMap) {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        std::string problem;
        EXPECT_TRUE(mkdemo::EntrancesReachEverything(d, &problem)) << problem;
    }
}

// The cellar's band lies in wait on a whole row of its floor, from wall to
// wall, between every way in and the warden's frosted corner: nobody
// crosses the cellar without meeting it, whichever way they take.
TEST(DemoWorld, EveryWayAcrossTheCellarMeetsItsBand) {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        if (d.name != mkdemo::CELLAR_MAP) continue;
        const datakit::MapDesc& m = d.map;
        auto cell = [&](u32 x, u32 z) -> const datakit::CellDesc& { return m.cells[x * m.sizeZ + z]; };
        // The events that fight: the band, once the four have met; the
        // corner's, the warden, whoever comes.
        std::set<u8> band, corner;
        for (size_t e = 0; e < m.events.size(); ++e)
            for (const datakit::PageDesc& p : m.events[e]) {
                if (p.script == 0) continue;
                bool fights = false, four = false;
                for (const datakit::CommandDesc& c : d.scripts[p.script - 1].commands)
                    fights = fights || c.code >> 8 == EVCMD_BATTLE;
                for (const EventCondition& k : p.conditions)
                    four = four || (k.type == CONDITION_FLAGS_SET && k.params[0] == mkdemo::FLAG_PARTY_MET);
                if (fights) (four ? band : corner).insert(static_cast<u8>(e));
            }
        ASSERT_EQ(band.size(), 1u);
        ASSERT_FALSE(corner.empty());
        auto of = [&](const datakit::CellDesc& c, const std::set<u8>& events) {
            return !c.eventEntries.empty() && events.count(c.eventEntries[0][0]);
        };
        std::set<u32> rows;
        for (u32 x = 0; x < m.sizeX; ++x)
            for (u32 z = 0; z < m.sizeZ; ++z)
                if (of(cell(x, z), band)) rows.insert(z);
        ASSERT_EQ(rows.size(), 1u) << "the band lies on one row";
        const u32 row = *rows.begin();
        for (u32 x = 0; x < m.sizeX; ++x)
            EXPECT_TRUE(cell(x, row).shapes.empty() || of(cell(x, row), band))
                << "(" << x << ", " << row << ") is passed by";
        // Walked cell by cell, corners cut too, from every way in.
        for (auto [x0, z0] : d.entrances) {
            SCOPED_TRACE("from (" + std::to_string(x0) + ", " + std::to_string(z0) + ")");
            std::vector<bool> seen(m.cells.size());
            std::vector<std::pair<i32, i32>> open = {{x0, z0}};
            seen[x0 * m.sizeZ + z0] = true;
            bool cornerReached = false;
            while (!open.empty()) {
                auto [x, z] = open.back();
                open.pop_back();
                cornerReached = cornerReached || of(cell(x, z), corner);
                for (i32 dx = -1; dx <= 1; ++dx)
                    for (i32 dz = -1; dz <= 1; ++dz) {
                        const i32 nx = x + dx, nz = z + dz;
                        if (nx < 0 || nz < 0 || nx >= m.sizeX || nz >= m.sizeZ) continue;
                        const datakit::CellDesc& c = cell(nx, nz);
                        if (seen[nx * m.sizeZ + nz] || c.shapes.empty() || of(c, band)) continue;
                        seen[nx * m.sizeZ + nz] = true;
                        open.push_back({nx, nz});
                    }
            }
            EXPECT_FALSE(cornerReached) << "a way to the warden passes the band by";
        }
        return;
    }
    FAIL() << "the world has no cellar";
}

// A script or a person given out of the place its number names is the
// map's fault; the demo's maps have none.
TEST(DemoWorld, EveryScriptAndPersonStandsAtTheNumberItsMapNamesItBy) {
    mkdemo::DemoMap d;
    d.name = "test";
    mkdemo::SetScripts(&d, {{1, {}}, {2, {}}});
    mkdemo::SetPeople(&d, {{0, {}}});
    EXPECT_EQ(d.fault, "");
    mkdemo::SetScripts(&d, {{1, {}}, {3, {}}});
    EXPECT_EQ(d.fault, "test: script 3 stands at 2");
    d.fault.clear();
    mkdemo::AddPerson(&d, {2, {}});
    EXPECT_EQ(d.fault, "test: person 2 stands at 1");
    for (const mkdemo::DemoMap& map : mkdemo::BuildDemoWorld())
        EXPECT_EQ(map.fault, "") << map.name;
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
        for (u32 s = 0; s < map.eventFiles.Count(); ++s) {
            const EventScript& script = map.scripts[s];
            for (u32 c = 0; c < script.CommandCount(); ++c) {
                if (script.codes[c] >> 8 != EVCMD_TRANSFER) continue;
                EventCommandRecord r;
                EventInterpreter::ParseCommandParams(&r, script.blocks[c].Data(), script.blockLengths[c]);
                bool here = (script.codes[c] & 0xFF) == TRANSFER_WITHIN_MAP;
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
                EXPECT_GT(cell.shapes.Count(), 0) << d.name << " leads into a wall of " << target;
                // A touch where the player lands fires at once: a word may
                // wait there, never a way out, which would send the player on.
                for (u32 e = 0; e < cell.EventEntryCount(); ++e) {
                    const MapEvent& touched = to.events[cell.eventIndices[e]];
                    for (u32 p = 0; p < touched.PageCount(); ++p) {
                        const u32 page = touched.pageScripts[p];
                        if (page == 0 || page > to.scripts.Count()) continue;
                        const EventScript& there = to.scripts[page - 1];
                        for (u32 k = 0; k < there.CommandCount(); ++k)
                            EXPECT_NE(there.codes[k] >> 8, EVCMD_TRANSFER)
                                << d.name << " leads onto an exit of " << target;
                    }
                }
                to = {};
            }
        }
        map = {};
    }
    EXPECT_EQ(transfers, 14u);
}

// A screen tint covers everything, the lamps too: the town's evening veil
// is thin enough that the lit lamps and lamp-lit walls still read as light.
TEST(DemoWorld, TheLitTownIsVeiledLightlyAndWarmlyLit) {
    test_support::TempDir dir;
    GameDataLoader loader;
    ASSERT_TRUE(WriteWorld(dir, loader));
    MapRecord map{};
    ASSERT_TRUE(loader.LoadMapFile("dm_10_7", &map));
    u32 tints = 0, lights = 0;
    for (u32 s = 0; s < map.eventFiles.Count(); ++s) {
        const EventScript& script = map.scripts[s];
        for (u32 c = 0; c < script.CommandCount(); ++c) {
            if (script.codes[c] >> 8 != EVCMD_SCREEN) continue;
            EventCommandRecord r;
            EventInterpreter::ParseCommandParams(&r, script.blocks[c].Data(), script.blockLengths[c]);
            u8 sub = script.codes[c] & 0xFF;
            if (sub == SCREEN_TINT && r.bytes.Count() >= 4 && r.bytes[0] != 0) {
                ++tints;
                EXPECT_LE(r.bytes[0], 128) << "the dusk veil hides the lamps";
            } else if (sub == SCREEN_LIGHT && r.bytes.Count() >= 9) {
                // The lamplight bright and warm (red well over blue); the
                // daylight the lamps' putting out brings back is white.
                if (r.bytes[3] >= 224 && r.bytes[3] > r.bytes[5] + 96) ++lights;
            }
        }
    }
    EXPECT_GE(tints, 1u);
    EXPECT_GE(lights, 1u);
}

// The share of a face's colour the lit drawing gives it under the light of
// a light command's nine bytes (ambient, diffuse, direction), as the device
// lights: a material's ambient is its diffuse, so ambient plus diffuse times
// the cosine to the light, kept to 1, averaged over red, green and blue.
f32 FaceBrightness(const EventCommandRecord& light, const platform::Vec3& normal) {
    const platform::Vec3 toLight =
        platform::Vec3Normalize({-static_cast<f32>(static_cast<i8>(light.bytes[6])),
                                 -static_cast<f32>(static_cast<i8>(light.bytes[7])),
                                 -static_cast<f32>(static_cast<i8>(light.bytes[8]))});
    const f32 cosine = std::max(0.0f, normal.x * toLight.x + normal.y * toLight.y + normal.z * toLight.z);
    f32 sum = 0;
    for (u32 k = 0; k < 3; ++k)
        sum += std::min(1.0f, (light.bytes[k] + light.bytes[3 + k] * cosine) / 255.0f);
    return sum / 3;
}

// Every start of every map sets a light (whatever the story's flags: one
// page waits on nothing), and every light any script sets shows every face
// of a wall, east, west, north and south, at least 0.4 of its colour: the
// field's own daylight leaves a wall turned from the sun 0.19 of it.
TEST(DemoWorld, EveryMapStartsLitAndEveryLightShowsEveryFaceOfAWall) {
    test_support::TempDir dir;
    GameDataLoader loader;
    ASSERT_TRUE(WriteWorld(dir, loader));
    const std::pair<const char*, platform::Vec3> FACES[] = {
        {"east", {1, 0, 0}}, {"west", {-1, 0, 0}}, {"north", {0, 0, 1}}, {"south", {0, 0, -1}}};
    auto lightOf = [](const EventScript& script, u32 c, EventCommandRecord* r) {
        if (script.codes[c] != (EVCMD_SCREEN << 8 | SCREEN_LIGHT)) return false;
        EventInterpreter::ParseCommandParams(r, script.blocks[c].Data(), script.blockLengths[c]);
        return r->bytes.Count() >= 9;
    };
    u32 lights = 0;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        SCOPED_TRACE(d.name);
        MapRecord map{};
        ASSERT_TRUE(loader.LoadMapFile(d.name.c_str(), &map));
        ASSERT_LT(map.startEvent, map.events.Count()) << "the map has a start";
        const MapEvent& start = map.events[map.startEvent];
        bool fallback = false;
        for (u32 p = 0; p < start.PageCount(); ++p) {
            fallback = fallback || p >= start.pageConditions.Count() || start.pageConditions[p].Count() == 0;
            ASSERT_GT(start.pageScripts[p], 0) << "page " << p << " of the start runs nothing";
            const EventScript& script = map.scripts[start.pageScripts[p] - 1];
            bool lit = false;
            for (u32 c = 0; c < script.CommandCount() && !lit; ++c) {
                EventCommandRecord r;
                lit = lightOf(script, c, &r);
            }
            EXPECT_TRUE(lit) << "page " << p << " of the start sets no light";
        }
        EXPECT_TRUE(fallback) << "some flags start the map with no light of its own";
        for (u32 s = 0; s < map.scripts.Count(); ++s) {
            const EventScript& script = map.scripts[s];
            for (u32 c = 0; c < script.CommandCount(); ++c) {
                EventCommandRecord r;
                if (!lightOf(script, c, &r)) continue;
                ++lights;
                for (const auto& [name, normal] : FACES)
                    EXPECT_GE(FaceBrightness(r, normal), 0.4f)
                        << "script " << s << " leaves the " << name << " faces dark";
            }
        }
        map = {};
    }
    EXPECT_GE(lights, 7u);
}

// A person speaks turned to the player, as the talk turned it: no script
// turns a person to a facing of its own (or shows it anew with one) just
// before it speaks. A facing past the table keeps the one it has.
TEST(DemoWorld, NobodyIsTurnedAwayFromThePlayerJustBeforeSpeaking) {
    ForEachDemoScript([](const std::string& map, u32 s, const EventScript& script) {
        bool turned = false;
        for (u32 c = 0; c < script.CommandCount(); ++c) {
            const u8 id = static_cast<u8>(script.codes[c] >> 8), sub = static_cast<u8>(script.codes[c]);
            if (id == EVCMD_WAIT) continue;
            if (id == EVCMD_MESSAGE) {
                EXPECT_FALSE(turned) << map << " script " << s << " turns a person away before it speaks";
            }
            turned = false;
            if (id != EVCMD_ACTOR || (sub != ACTOR_SHOW && sub != ACTOR_TURN)) continue;
            EventCommandRecord r;
            EventInterpreter::ParseCommandParams(&r, script.blocks[c].Data(), script.blockLengths[c]);
            const u32 at = sub == ACTOR_SHOW ? 6 : 5;
            turned = r.bytes.Count() > at && r.bytes[at] < 8;
        }
    });
}

// A transfer to another map ends its script there, so a message put right
// after one is never seen.
TEST(DemoWorld, NoMessageWaitsBehindATransferToAnotherMap) {
    ForEachDemoScript([](const std::string& map, u32 s, const EventScript& script) {
        for (u32 c = 1; c < script.CommandCount(); ++c) {
            const u16 before = script.codes[c - 1];
            if (before >> 8 != EVCMD_TRANSFER || (before & 0xFF) == TRANSFER_WITHIN_MAP) continue;
            EXPECT_NE(script.codes[c] >> 8, EVCMD_MESSAGE)
                << map << " script " << s << " speaks after leaving the map, command " << c;
        }
    });
}

// The camp saves on the town's and the shrine's waystones, by the game's own
// rule, and nowhere else on those maps; the other maps have none, but for
// the plains, where it saves anywhere.
TEST(DemoWorld, TheTownAndTheShrineHaveOneSavePointEach) {
    test_support::TempDir dir;
    GameDataLoader loader;
    ASSERT_TRUE(WriteWorld(dir, loader));
    const std::map<std::string, std::pair<u32, u32>> waystones = {{"dm_10_7", {12, 11}}, {"dm_21", {3, 5}}};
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
                if (map.cells[x][z].shapes.Count() == 0) continue;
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
        map = {};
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
    for (u32 s = 0; s < map.eventFiles.Count(); ++s) {
        const EventScript& script = map.scripts[s];
        for (u32 k = 0; k < script.CommandCount(); ++k) {
            if (script.codes[k] >> 8 != EVCMD_CAMERA) continue;
            EventCommandRecord r;
            EventInterpreter::ParseCommandParams(&r, script.blocks[k].Data(), script.blockLengths[k]);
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
            const f64 pitch =
                std::atan2(static_cast<f64>(v.c[1]), std::abs(static_cast<f64>(v.c[2]))) * 180.0 / M_PI;
            EXPECT_LE(pitch + 30.0, 90.0) << d.name << ": the view looks down at " << pitch << " degrees";
        }
        map = {};
    }
}

// Where a figure standing at map point (x, z) has its feet and its head
// (32 above) on the 480 rows of the screen, seen by the field camera that
// follows a player standing there: the game's view and projection, and its
// billboards, which turn only about the upright axis and so stand upright.
std::pair<f32, f32> FigureRows(const MapRecord& map, f32 x, f32 z) {
    FieldCameraPlacement p = PlaceFieldCamera(map, x, 16.0f, z, 0, 0);
    platform::Matrix view = platform::MatrixLookAtLH({p.eye.x, p.eye.y, -p.eye.z},
                                                     {p.lookAt.x, p.lookAt.y, -p.lookAt.z}, {0, 1, 0});
    platform::Matrix projection = platform::MatrixPerspectiveFovLH(3.14159265f / 3.0f, 1.333f, 1.0f, 3000.0f);
    auto row = [&](f32 y) {
        const f32 point[4] = {x, y, -z, 1};
        f32 v[4], c[4];
        for (int j = 0; j < 4; ++j) {
            v[j] = 0;
            for (int k = 0; k < 4; ++k)
                v[j] += point[k] * view.m[k][j];
        }
        for (int j = 0; j < 4; ++j) {
            c[j] = 0;
            for (int k = 0; k < 4; ++k)
                c[j] += v[k] * projection.m[k][j];
        }
        return 240.0f - 240.0f * c[1] / c[3];
    };
    return {row(0.0f), row(32.0f)};
}

// A figure standing anywhere a player or a person can stand (as it enters
// a map, after a battle, before its first step, whatever its facing) is
// drawn upright: as tall on screen, within a tenth, as one standing where
// the camera looks, and wholly on the screen. The camera keeps its eye
// inside the map, so a floor close to the near edge would be seen from
// straight above and its figure drawn squashed flat.
TEST_F(DemoMaps, AFigureStandsUprightOnEveryFloorOfEveryMap) {
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        SCOPED_TRACE(d.name);
        MapRecord map = Load(d.name);
        const f32 cell = static_cast<f32>(32u << map.cellShift);
        const u8 ownType = map.cameraType;
        const std::array<u16, 6> own = {map.cameraValues[0], map.cameraValues[1], map.cameraValues[2],
                                        map.cameraValues[3], map.cameraValues[4], map.cameraValues[5]};
        for (const CameraView& v : CameraViewsOf(map)) {
            map.cameraType = v.type;
            for (u32 i = 0; i < 6; ++i)
                map.cameraValues[i] = static_cast<u16>(v.c[i]);
            // Standing where the camera looks: the middle of the map.
            auto [feet0, head0] = FigureRows(map, cell * map.sizeX / 2, cell * map.sizeZ / 2);
            const f32 upright = feet0 - head0;
            for (u32 x = 0; x < map.sizeX; ++x)
                for (u32 z = 0; z < map.sizeZ; ++z) {
                    if (map.cells[x][z].shapes.Count() == 0) continue;
                    auto [feet, head] = FigureRows(map, cell * x + cell / 2, cell * z + cell / 2);
                    EXPECT_GE(feet - head, 0.9f * upright)
                        << "a figure on (" << x << ", " << z << ") is " << feet - head << " rows tall, "
                        << upright << " where the camera looks (eye " << v.c[1] << " high, " << v.c[2]
                        << " back)";
                    EXPECT_LT(feet, 480.0f)
                        << "the feet of a figure on (" << x << ", " << z << ") are off screen";
                }
        }
        map.cameraType = ownType;
        for (u32 i = 0; i < 6; ++i)
            map.cameraValues[i] = own[i];
        map = {};
    }
}

// Heights of the demo's models (tile, wall, house, pillar, low wall, a
// tree's trunk and its crown) above their layer, by model number.
constexpr i32 MODEL_HEIGHTS[8] = {0, 0, 40, 48, 56, 24, 22, 58};

i32 CellTop(const MapCell& cell) {
    i32 top = 0;
    for (u32 l = 0; l < cell.LayerCount(); ++l)
        if (cell.layerMeshes[l] < 8)
            top = std::max(top, cell.layerHeights[l] + MODEL_HEIGHTS[cell.layerMeshes[l]]);
    return top;
}

// Whether the line from the eye (ex, ey, ez) to the point (px, py, pz) of
// someone standing on a cell of the map (of 32-unit cells) runs into a
// solid cell on the way, below its top.
bool HiddenFromEye(const MapRecord& map, f32 ex, f32 ey, f32 ez, f32 px, f32 py, f32 pz) {
    const i32 w = map.sizeX * 32, depth = map.sizeZ * 32;
    const u32 cx = static_cast<u32>(px) / 32, cz = static_cast<u32>(pz) / 32;
    for (u32 step = 1; step < 256; ++step) {
        f32 t = static_cast<f32>(step) / 256.0f;
        f32 x = ex + (px - ex) * t, y = ey + (py - ey) * t, z = ez + (pz - ez) * t;
        if (x < 0 || z < 0 || x >= w || z >= depth) continue;
        u32 sx = static_cast<u32>(x) / 32, sz = static_cast<u32>(z) / 32;
        if (sx == cx && sz == cz) continue;
        const MapCell& on = map.cells[sx][sz];
        if (on.shapes.Count() == 0 && y < static_cast<f32>(CellTop(on))) return true;
    }
    return false;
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
                if (map.cells[cx][cz].shapes.Count() == 0) continue;
                const f32 px = static_cast<f32>(cx * 32 + 16), pz = static_cast<f32>(cz * 32 + 16), head = 24;
                f32 lx = std::clamp<f32>(px, v.c[3], static_cast<f32>(w - v.c[3]));
                f32 lz = std::clamp<f32>(pz, v.c[5], static_cast<f32>(depth - v.c[5]));
                EXPECT_FALSE(HiddenFromEye(map, v.c[0] + lx, v.c[1], v.c[2] + lz, px, head, pz))
                    << "a player on cell (" << cx << ", " << cz << ") is behind a wall, eye " << v.c[1]
                    << " high and " << -v.c[2] << " back";
            }
    map = {};
}

// ---- Where a new game starts the four ------------------------------------------

// Each character of a new game, played on the built demo data as a player
// meets it (the first on starting, the others as the camp's travel brings
// them), stands where the game's rule puts it, on open floor of its map:
// on a floor cell with no touch under it, free to walk off every way past
// the map's walls and people, seen whole from the map's camera (nothing
// solid between the eye and its feet or head) and near the middle of the
// view, not at its edge where a map's camera margin would leave it.
TEST(NewGameStarts, EveryCharacterStandsOnOpenFloorInTheMiddleOfTheView) {
    struct Place {
        const char* map;
        f32 x, z;
        u8 floor;
    };
    const Place places[PARTY_SIZE] = {
        {"dm_10_7", 304, 144, 0}, {"dm_01_0", 592, 624, 0}, {"dm_15", 432, 240, 0}, {"dm_21", 368, 176, 0}};
    test_support::ReplayScript script;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript("seed 4242\ndata demo\n10 Space\n+1\n40 Space\n+1\nend 200\n",
                                                &script, &error))
        << error;
    test_support::ReplayOptions options;
    u32 checked = 0;
    options.afterTick = [&](u32 tick) {
        // The first field frame comes at tick 68; each character is looked
        // at some frames after it arrived, once its map's start has run.
        if (tick < 80 || tick % 20 != 0 || checked >= PARTY_SIZE) return;
        const u8 m = partyBlock.currentMember;
        const Place& want = places[m];
        SCOPED_TRACE(want.map);
        ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
        EXPECT_EQ(m, checked);
        EXPECT_STREQ(DataNameOrEmpty(partyBlock.mapName[m].Get()), want.map);
        ASSERT_TRUE(fieldObjectLayer.IsObjectReady(0)) << "the character is shown";
        f32 x = 0, y = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, 0);
        EXPECT_EQ(x, want.x);
        EXPECT_EQ(z, want.z);
        EXPECT_EQ(fieldObjectLayer.FindNearestFloor(0), want.floor);
        EXPECT_EQ(y, fieldObjectLayer.GetFloorHeightAt(x, z, want.floor));

        f32 localX = 0, localZ = 0;
        const MapCell* cell = fieldObjectLayer.FindCell(x, z, &localX, &localZ);
        ASSERT_NE(cell, nullptr);
        EXPECT_GT(cell->shapes.Count(), 0) << "a floor to stand on";
        EXPECT_EQ(cell->EventEntryCount(), 0) << "standing on a touch";
        EXPECT_TRUE(IsPlaceOnMap(fieldMap, x, z, want.floor)) << "a save made here loads";
        // A frame's walk every way, people pushing as they do.
        const f32 steps[4][3] = {{8, 0, 0}, {-8, 0, 0}, {0, 0, 8}, {0, 0, -8}};
        for (const auto& step : steps) {
            f32 applied[3] = {0, 0, 0};
            fieldObjectLayer.MoveObject(applied, step, 1, 0);
            EXPECT_EQ(applied[0], step[0]) << "boxed in towards (" << step[0] << ", " << step[2] << ")";
            EXPECT_EQ(applied[2], step[2]) << "boxed in towards (" << step[0] << ", " << step[2] << ")";
            fieldObjectLayer.SetPositionOnFloor(want.x, want.z, want.floor, 0);
        }

        const FieldCameraPlacement view = PlaceFieldCamera(fieldMap, x, y + 16.0f, z, 0, 0);
        const f32 ax = view.lookAt.x - view.eye.x, ay = view.lookAt.y - view.eye.y,
                  az = view.lookAt.z - view.eye.z;
        for (f32 height : {2.0f, 24.0f}) {
            const f32 bx = x - view.eye.x, by = y + height - view.eye.y, bz = z - view.eye.z;
            const f32 cosine = (ax * bx + ay * by + az * bz) /
                               std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
            const f32 degrees = std::acos(std::min(cosine, 1.0f)) * 180.0f / static_cast<f32>(M_PI);
            // The field's view is 60 degrees high.
            EXPECT_LT(degrees, 15.0f) << "seen " << degrees << " degrees off the middle of the view";
            EXPECT_FALSE(HiddenFromEye(fieldMap, view.eye.x, view.eye.y, view.eye.z, x, y + height, z))
                << "hidden at height " << height;
        }

        // On to the next, as the camp's travel takes the player to it.
        if (++checked == PARTY_SIZE) return;
        const u8 next = static_cast<u8>(m + 1);
        partyBlock.currentMember = next;
        ASSERT_TRUE(EnterMap(partyBlock.mapName[next].Get()));
        SelectMember(next);
        StandAtStoredPlace();
    };
    test_support::ReplayResult r = test_support::PlayReplay(script, options);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(checked, PARTY_SIZE);
}

// ---- Exits as a player walking the paths finds them ---------------------------

// Heights above their layer of the plains' own models (tile, a tree's
// trunk, stone, the tree's crown), which follow the world's seven.
constexpr i32 PLAIN_MODEL_HEIGHTS[4] = {0, 44, 56, 100};
// What a player is not hidden behind: the low walls and hedges.
constexpr i32 LOW = 24;

i32 TallestModel(const MapCell& cell) {
    i32 top = CellTop(cell);
    for (u32 l = 0; l < cell.LayerCount(); ++l)
        if (cell.layerMeshes[l] >= 8 && cell.layerMeshes[l] < 12)
            top = std::max(top, cell.layerHeights[l] + PLAIN_MODEL_HEIGHTS[cell.layerMeshes[l] - 8]);
    return top;
}

struct Transfer {
    std::string to; // the map's own name for a move within it
    u32 x, z;       // the arrival cell
};

// The transfers of a script, with their arrival cells.
std::vector<Transfer> TransfersOf(const MapRecord& map, const std::string& name, u32 script) {
    std::vector<Transfer> found;
    if (script == 0 || script > map.eventFiles.Count()) return found;
    const EventScript& s = map.scripts[script - 1];
    for (u32 c = 0; c < s.CommandCount(); ++c) {
        if (s.codes[c] >> 8 != EVCMD_TRANSFER) continue;
        EventCommandRecord r;
        EventInterpreter::ParseCommandParams(&r, s.blocks[c].Data(), s.blockLengths[c]);
        if (r.words.Count() < 2) continue;
        const bool here = (s.codes[c] & 0xFF) == TRANSFER_WITHIN_MAP || r.strings.Count() == 0;
        found.push_back({here ? name : std::string(r.strings[0].Get()), r.words[0], r.words[1]});
    }
    return found;
}

// The exits of a map: its cells whose touch takes the player to another map,
// by the map they lead to.
std::map<std::string, std::vector<std::pair<u32, u32>>> ExitsOf(const MapRecord& map,
                                                                const std::string& name) {
    std::map<std::string, std::vector<std::pair<u32, u32>>> exits;
    for (u32 x = 0; x < map.sizeX; ++x)
        for (u32 z = 0; z < map.sizeZ; ++z) {
            const MapCell& cell = map.cells[x][z];
            for (u32 e = 0; e < cell.EventEntryCount(); ++e) {
                const u8 event = cell.eventIndices[e];
                if (event >= map.events.Count()) continue;
                for (u32 p = 0; p < map.events[event].PageCount(); ++p)
                    for (const Transfer& t : TransfersOf(map, name, map.events[event].pageScripts[p]))
                        if (t.to != name) exits[t.to].push_back({x, z});
            }
        }
    return exits;
}

// Every exit is as wide as two cells of a map of 32-unit cells, so a player
// walking up to it need not line up with it; the cell on its near side
// (towards the camera, south) holds nothing taller than a low wall, so
// nothing hides it; and no tall model stands on the near side of a path,
// where it would hide whoever walks there. (That its cells are reached from
// every entrance, EveryEntranceReachesThePeopleAndTheExitsOfItsMap holds.)
TEST_F(DemoMaps, EveryExitIsTwoCellsWideAndNothingTallStandsInFrontOfIt) {
    constexpr u8 PATH_TEXTURE = mkdemo::world_texture::PATH;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        SCOPED_TRACE(d.name);
        MapRecord map = Load(d.name);
        const u32 cell = 32u << map.cellShift;
        auto exits = ExitsOf(map, d.name);
        for (const auto& [to, cells] : exits) {
            EXPECT_GE(cells.size() * cell, 64u)
                << "the way to " << to << " is " << cells.size() << " cells wide";
            for (auto [x, z] : cells) {
                if (z + 1 >= map.sizeZ) continue;
                bool exitToo = std::find(cells.begin(), cells.end(), std::make_pair(x, z + 1)) != cells.end();
                EXPECT_TRUE(exitToo || TallestModel(map.cells[x][z + 1]) <= LOW)
                    << "something tall stands in front of the way to " << to << " at (" << x << ", " << z
                    << ")";
            }
        }
        for (u32 x = 0; x < map.sizeX; ++x)
            for (u32 z = 0; z + 1 < map.sizeZ; ++z) {
                const MapCell& c = map.cells[x][z];
                if (c.shapes.Count() == 0 || c.LayerCount() == 0 || c.layerTextures[0] != PATH_TEXTURE)
                    continue;
                EXPECT_LE(TallestModel(map.cells[x][z + 1]), LOW)
                    << "a walker on the path at (" << x << ", " << z << ") is hidden";
            }
    }
}

// A way out is drawn as one, and what is drawn as one at a map's edge takes
// the player through: every exit cell is drawn as a path or as stairs (up,
// or down into the cellar), and
// every floor cell drawn so that looks out past the map's edge (nothing but
// solid cells or the map's end beyond it, or it lies at the end of a plain,
// which wraps) runs an exit. A player sees the whole patch as the door.
TEST_F(DemoMaps, EveryCellDrawnAsAWayOutAtAMapsEdgeTakesThePlayerThrough) {
    using namespace mkdemo::world_texture;
    constexpr u8 PATH_TEXTURE = PATH, STAIRS_TEXTURE = CELLAR_STAIRS, STEPS_DOWN_TEXTURE = CELLAR_STEPS;
    auto drawnAsWayOut = [](const MapCell& c) {
        return c.LayerCount() > 0 &&
               (c.layerTextures[0] == PATH_TEXTURE || c.layerTextures[0] == STAIRS_TEXTURE ||
                c.layerTextures[0] == STEPS_DOWN_TEXTURE);
    };
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        SCOPED_TRACE(d.name);
        MapRecord map = Load(d.name);
        std::set<std::pair<u32, u32>> exitCells;
        for (const auto& [to, cells] : ExitsOf(map, d.name))
            for (auto c : cells) {
                exitCells.insert(c);
                EXPECT_TRUE(drawnAsWayOut(map.cells[c.first][c.second]))
                    << "the way to " << to << " at (" << c.first << ", " << c.second << ") is drawn as floor";
            }
        auto walkable = [&](i32 x, i32 z) { return map.cells[x][z].shapes.Count() != 0; };
        const i32 steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (i32 x = 0; x < map.sizeX; ++x)
            for (i32 z = 0; z < map.sizeZ; ++z) {
                if (!walkable(x, z) || !drawnAsWayOut(map.cells[x][z])) continue;
                bool atEdge = false;
                for (const auto& s : steps) {
                    i32 nx = x + s[0], nz = z + s[1];
                    bool open = false;
                    for (; nx >= 0 && nz >= 0 && nx < map.sizeX && nz < map.sizeZ; nx += s[0], nz += s[1])
                        open = open || walkable(nx, nz);
                    atEdge = atEdge || !open;
                }
                EXPECT_TRUE(!atEdge || exitCells.count({static_cast<u32>(x), static_cast<u32>(z)}))
                    << "(" << x << ", " << z << ") is drawn as a way out at the map's edge and leads nowhere";
            }
    }
}

// The way down into the cellar is seen from the meadow's path as a flight
// of steps, as wide as the path that leads up to it, and every cell of it
// takes the player down: nowhere need one stand on one exact spot.
TEST_F(DemoMaps, TheCellarsWayInIsAFlightOfStepsAtThePathsEndAndAllOfItLeadsDown) {
    constexpr u8 PATH_TEXTURE = mkdemo::world_texture::PATH,
                 STEPS_DOWN_TEXTURE = mkdemo::world_texture::CELLAR_STEPS;
    MapRecord map = Load("dm_01_0");
    auto exits = ExitsOf(map, "dm_01_0");
    const std::vector<std::pair<u32, u32>>& way = exits["dm_15"];
    ASSERT_FALSE(way.empty()) << "the meadow has a way into the cellar";
    const std::set<std::pair<u32, u32>> wayCells(way.begin(), way.end());
    std::set<u32> columns, rows;
    for (auto [x, z] : way) {
        columns.insert(x);
        rows.insert(z);
        EXPECT_EQ(map.cells[x][z].layerTextures[0], STEPS_DOWN_TEXTURE)
            << "(" << x << ", " << z << ") of the way in is not drawn as steps";
    }
    EXPECT_GE(columns.size(), 2u);
    EXPECT_GE(rows.size(), 2u) << "the way in is deeper than one row";
    for (u32 x = 0; x < map.sizeX; ++x)
        for (u32 z = 0; z < map.sizeZ; ++z)
            if (map.cells[x][z].shapes.Count() && map.cells[x][z].layerTextures[0] == STEPS_DOWN_TEXTURE) {
                EXPECT_TRUE(wayCells.count({x, z})) << "a step at (" << x << ", " << z << ") leads nowhere";
            }
    // Below its nearest row, across its whole width, the path it ends.
    const u32 front = *rows.rbegin();
    for (u32 x : columns) {
        ASSERT_LT(front + 1, map.sizeZ);
        EXPECT_EQ(map.cells[x][front + 1].layerTextures[0], PATH_TEXTURE)
            << "no path leads up to the steps at column " << x;
    }
}

// The meadow's way into the shrine is seen where its path ends: past every
// cell of it the path goes on east, drawn and never walked, between two
// pillars to the shrine's door, its planks standing open under the roof in
// the shrine's wall. A player walking on along the path sees where it goes.
TEST_F(DemoMaps, TheShrinesDoorStandsOpenWhereTheMeadowsPathEnds) {
    constexpr u8 PATH_TEXTURE = mkdemo::world_texture::PATH, PLANKS_TEXTURE = mkdemo::world_texture::PLANKS,
                 PILLAR_MODEL = mkdemo::world_model::PILLAR;
    MapRecord map = Load("dm_01_0");
    auto exits = ExitsOf(map, "dm_01_0");
    const std::vector<std::pair<u32, u32>>& way = exits["dm_21"];
    ASSERT_FALSE(way.empty()) << "the meadow has a way into the shrine";
    std::set<u32> rows;
    u32 door = 0;
    for (auto [x, z] : way) {
        rows.insert(z);
        u32 past = x + 1;
        for (; past < map.sizeX && map.cells[past][z].layerTextures[0] == PATH_TEXTURE; ++past)
            EXPECT_EQ(map.cells[past][z].shapes.Count(), 0u) << "(" << past << ", " << z << ") is walked";
        ASSERT_GT(past, x + 1) << "the path stops at the way in at (" << x << ", " << z << ")";
        ASSERT_LT(past, map.sizeX) << "the path runs off the meadow at row " << z;
        const MapCell& open = map.cells[past][z];
        EXPECT_EQ(open.layerTextures[0], PLANKS_TEXTURE) << "no door at the path's end in row " << z;
        EXPECT_GE(CellTop(open), 40) << "the door in row " << z << " has no roof over it";
        EXPECT_TRUE(door == 0 || door == past) << "the door is not one";
        door = past;
    }
    // The shrine's wall either side of its door, and a pillar either side
    // of the path before it.
    for (u32 z : {*rows.begin() - 1, *rows.rbegin() + 1}) {
        EXPECT_GE(CellTop(map.cells[door][z]), 40) << "no wall beside the door in row " << z;
        bool pillar = false;
        for (u32 x = way.front().first + 1; x < door; ++x)
            for (u32 l = 0; l < map.cells[x][z].LayerCount(); ++l)
                pillar = pillar || map.cells[x][z].layerMeshes[l] == PILLAR_MODEL;
        EXPECT_TRUE(pillar) << "no pillar beside the path in row " << z;
    }
}

// Nothing solid stands between the town's camera and a figure anywhere in
// the town: nobody (the elder's listener walking off round his house, whoever
// looks for him) is hidden behind a house, feet or head.
TEST_F(DemoMaps, NoHouseHidesAFigureStandingAnywhereInTheTown) {
    MapRecord map = Load("dm_10_7");
    for (u32 x = 0; x < map.sizeX; ++x)
        for (u32 z = 0; z < map.sizeZ; ++z) {
            if (map.cells[x][z].shapes.Count() == 0) continue;
            const f32 px = static_cast<f32>(x * 32 + 16), pz = static_cast<f32>(z * 32 + 16);
            const FieldCameraPlacement view = PlaceFieldCamera(map, px, 16.0f, pz, 0, 0);
            for (f32 height : {2.0f, 24.0f})
                EXPECT_FALSE(HiddenFromEye(map, view.eye.x, view.eye.y, view.eye.z, px, height, pz))
                    << "a figure on (" << x << ", " << z << ") is hidden at height " << height;
        }
}

// The shrine's two doors each fill their wall from the pillar on one side
// to the one on the other: walking straight at the wall from anywhere
// between the pillars goes out, with no lining up, step by step, with a
// door narrower than the way to it.
TEST_F(DemoMaps, TheShrinesDoorsFillTheirWallsFromPillarToPillar) {
    constexpr u8 PILLAR_MODEL = mkdemo::world_model::PILLAR;
    MapRecord map = Load("dm_21");
    auto exits = ExitsOf(map, "dm_21");
    const struct {
        const char* to;
        u32 wallX;
    } doors[] = {{"dm_01_0", 0}, {mkdemo::PLAIN, static_cast<u32>(map.sizeX - 1)}};
    for (const auto& door : doors) {
        SCOPED_TRACE(door.to);
        // The pillars nearest the wall.
        std::vector<u32> pillarRows;
        u32 best = map.sizeX;
        for (u32 x = 0; x < map.sizeX; ++x)
            for (u32 z = 0; z < map.sizeZ; ++z) {
                const MapCell& c = map.cells[x][z];
                bool pillar = false;
                for (u32 l = 0; l < c.LayerCount(); ++l)
                    pillar = pillar || c.layerMeshes[l] == PILLAR_MODEL;
                if (!pillar) continue;
                const u32 d = std::abs(static_cast<i32>(x) - static_cast<i32>(door.wallX));
                if (d < best) pillarRows.clear();
                if (d <= best) {
                    best = d;
                    pillarRows.push_back(z);
                }
            }
        ASSERT_EQ(pillarRows.size(), 2u) << "a pillar on each side of the door";
        std::set<std::pair<u32, u32>> cells(exits[door.to].begin(), exits[door.to].end());
        const u32 from = std::min(pillarRows[0], pillarRows[1]), to = std::max(pillarRows[0], pillarRows[1]);
        for (u32 z = from + 1; z < to; ++z)
            EXPECT_TRUE(cells.count({door.wallX, z}))
                << "walking at the wall along row " << z << " misses the door";
    }
}

// The shrine's priest (met again in the garden behind it) stands at her
// place and wears a figure of her own: nobody else in the demo wears her
// sheet, and its frames are not the elder's or anyone else's.
TEST(DemoWorld, ThePriestStandsAtHerPlaceInAFigureOfHerOwn) {
    std::map<std::string, std::set<std::string>> wearers; // sheet, by map:person
    std::string priestSheet;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        const datakit::MapDesc& m = d.map;
        for (size_t n = 0; n < m.npcs.size(); ++n) {
            const datakit::NpcDesc& npc = m.npcs[n];
            if (npc.event >= m.events.size()) continue;
            for (const datakit::PageDesc& page : m.events[npc.event]) {
                if (page.sheet == 0 || page.sheet > m.sheets.size()) continue;
                const std::string sheet = m.sheets[page.sheet - 1];
                wearers[sheet].insert(d.name + ":" + std::to_string(n));
            }
        }
        const bool shrine = d.name == mkdemo::SHRINE_MAP;
        if (shrine || d.name == mkdemo::GARDEN_MAP) {
            SCOPED_TRACE(d.name);
            // The priest is the one whose talk rests the party or speaks of
            // the journey laid down.
            const u8 priest = shrine ? u8{mkdemo::PRIEST} : u8{mkdemo::GARDEN_PRIEST};
            ASSERT_GT(m.npcs.size(), priest);
            EXPECT_EQ(m.npcs[priest].moveMode, 0) << "the priest wanders";
            const u8 sheet = m.events[m.npcs[priest].event][0].sheet;
            ASSERT_GT(sheet, 0);
            if (priestSheet.empty()) priestSheet = m.sheets[sheet - 1];
            EXPECT_EQ(m.sheets[sheet - 1], priestSheet) << "the priest looks the same in the garden";
            // No script walks him off his place.
            for (const datakit::ScriptDesc& s : d.scripts)
                for (const datakit::CommandDesc& c : s.commands) {
                    if (c.code >> 8 != EVCMD_WALK) continue;
                    EventCommandRecord r;
                    EventInterpreter::ParseCommandParams(&r, c.block.data(),
                                                         static_cast<u32>(c.block.size()));
                    for (u32 e = 0; e + 1 < r.bytes.Count(); e += 4)
                        EXPECT_FALSE(r.bytes[e] != WALK_PARTY && r.bytes[e + 1] == 0)
                            << "a script walks the priest";
                }
        }
    }
    ASSERT_FALSE(priestSheet.empty());
    const std::set<std::string> priests = {
        std::string(mkdemo::SHRINE_MAP) + ":" + std::to_string(mkdemo::PRIEST),
        std::string(mkdemo::GARDEN_MAP) + ":" + std::to_string(mkdemo::GARDEN_PRIEST)};
    EXPECT_EQ(wearers[priestSheet], priests) << "someone else wears the priest's figure";
}

// In the town, walking straight up the street from the square or from where
// a new game starts goes out through the north gate, and the first one met
// below the north-east house is the elder, as Wenna says: he stands right
// under it, the quartermaster a step further off by the lamp.
TEST_F(DemoMaps, TheTownGateSpansTheStreetAndTheElderStandsBelowTheNorthEastHouse) {
    MapRecord map = Load("dm_10_7");
    auto exits = ExitsOf(map, "dm_10_7");
    std::set<u32> gate;
    for (auto [x, z] : exits["dm_01_0"])
        gate.insert(x);
    for (u32 street : {7u, 8u, 9u})
        EXPECT_TRUE(gate.count(street)) << "walking up column " << street << " misses the gate";
    using mkdemo::ELDER, mkdemo::QUARTERMASTER;
    ASSERT_GT(map.npcs.Count(), QUARTERMASTER);
    auto underHouse = [&](u32 n) {
        const u32 x = map.npcs[n].x / 32, z = map.npcs[n].z / 32;
        return z > 0 && map.cells[x][z - 1].shapes.Count() == 0 && CellTop(map.cells[x][z - 1]) >= 40;
    };
    EXPECT_TRUE(underHouse(ELDER));
    EXPECT_FALSE(underHouse(QUARTERMASTER));
}

// Walking the town's east street, the camera shows the town's own ground
// past its east wall as far as the view reaches (fields, trees, farms that
// nobody walks), never the sky box's wall, all sky at that height: every
// corner of the view meets the ground inside the map.
TEST_F(DemoMaps, TheViewFromEveryFloorOfTheTownMeetsItsGroundPastItsEastWall) {
    MapRecord map = Load("dm_10_7");
    const f32 width = static_cast<f32>(map.sizeX * 32);
    const f32 tanV = std::tan(3.14159265f / 6.0f), tanH = tanV * 1.333f;
    for (u32 x = 0; x < map.sizeX; ++x) {
        for (u32 z = 0; z < map.sizeZ; ++z) {
            if (map.cells[x][z].shapes.Count() == 0) continue;
            FieldCameraPlacement p = PlaceFieldCamera(map, x * 32.0f + 16, 16.0f, z * 32.0f + 16, 0, 0);
            platform::Vec3 f{p.lookAt.x - p.eye.x, p.lookAt.y - p.eye.y, p.lookAt.z - p.eye.z};
            const f32 fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
            f = {f.x / fl, f.y / fl, f.z / fl};
            const f32 rl = std::sqrt(f.x * f.x + f.z * f.z);
            const platform::Vec3 r{f.z / rl, 0, -f.x / rl};
            platform::Vec3 u{r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x};
            if (u.y < 0) u = {-u.x, -u.y, -u.z};
            for (f32 sx : {-1.0f, 1.0f}) {
                for (f32 sy : {-1.0f, 1.0f}) {
                    const platform::Vec3 d{f.x + r.x * sx * tanH + u.x * sy * tanV,
                                           f.y + r.y * sx * tanH + u.y * sy * tanV,
                                           f.z + r.z * sx * tanH + u.z * sy * tanV};
                    ASSERT_LT(d.y, 0.0f) << "a corner of the view looks up into the sky";
                    const f32 groundX = p.eye.x - p.eye.y / d.y * d.x;
                    EXPECT_LE(groundX, width)
                        << "from cell (" << x << ", " << z << ") the view meets the ground at x " << groundX
                        << ", past the map's east edge";
                }
            }
        }
    }
}

// The lamplighter's lamps are seen lit while he says they are, and dark
// while he says they go out: the lamps' lit page is only chosen once the
// talk is over, so his script shows each lamp post's sheet before he
// speaks.
TEST_F(DemoMaps, TheLampsShowLitOrDarkAsTheLamplighterSpeaksOfThem) {
    MapRecord map = Load("dm_10_7");
    mkdemo::DemoMap town;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        if (d.name == "dm_10_7") town = d;
    auto sheet = [&](const char* name) {
        auto it = std::find(town.map.sheets.begin(), town.map.sheets.end(), name);
        return static_cast<u8>(it - town.map.sheets.begin());
    };
    const u8 dark = sheet("lamp_00"), lit = sheet("lamp_01");
    ASSERT_LT(lit, town.map.sheets.size());
    // The lamp posts: the people whose pages show a lamp's sheet.
    std::set<u8> lamps;
    for (u32 n = 0; n < town.map.npcs.size(); ++n)
        for (const datakit::PageDesc& page : town.map.events[town.map.npcs[n].event])
            if (page.sheet == dark + 1u || page.sheet == lit + 1u) lamps.insert(static_cast<u8>(n));
    ASSERT_EQ(lamps.size(), 4u);
    auto says = [&](const EventScript& s, u32 c, const std::string& words) {
        const u8* b = s.blocks[c].Data();
        return (s.codes[c] >> 8) == EVCMD_MESSAGE &&
               std::string(reinterpret_cast<const char*>(b), s.blockLengths[c]).find(words) !=
                   std::string::npos;
    };
    for (auto [words, wanted] :
         {std::pair<std::string, u8>{"There. The lamps are lit.", lit}, {"Out they go.", dark}}) {
        SCOPED_TRACE(words);
        bool found = false;
        for (u32 s = 0; s < map.scripts.Count(); ++s) {
            const EventScript& script = map.scripts[s];
            for (u32 c = 0; c < script.CommandCount(); ++c) {
                if (!says(script, c, words)) continue;
                found = true;
                std::set<u8> shown;
                for (u32 b = 0; b < c; ++b) {
                    if (script.codes[b] != (EVCMD_ACTOR << 8 | ACTOR_SHOW)) continue;
                    EventCommandRecord r;
                    EventInterpreter::ParseCommandParams(&r, script.blocks[b].Data(), script.blockLengths[b]);
                    if (r.bytes.Count() >= 7 && r.bytes[5] == wanted) shown.insert(r.bytes[4]);
                }
                EXPECT_EQ(shown, lamps) << "script " << s;
            }
        }
        EXPECT_TRUE(found);
    }
}

// The two waystones (the town's, the shrine's) look alike and like nothing
// else of the demo's maps: a carved slab of their own, not the planks of a
// door or a stall, nor a floor of the map.
TEST(DemoWorld, TheWaystonesShowASlabOfTheirOwnThatNoOtherCellShows) {
    const std::map<std::string, std::pair<u32, u32>> waystones = {{"dm_10_7", {12, 11}}, {"dm_21", {3, 5}}};
    const std::vector<mkdemo::DemoMap> world = mkdemo::BuildDemoWorld();
    std::set<std::string> slabs;
    for (const mkdemo::DemoMap& d : world) {
        auto it = waystones.find(d.name);
        if (it == waystones.end()) continue;
        const datakit::CellDesc& cell = d.map.cells[it->second.first * d.map.sizeZ + it->second.second];
        ASSERT_FALSE(cell.layers.empty());
        slabs.insert(d.map.textures[cell.layers.back()[2] - 1u]);
    }
    ASSERT_EQ(slabs.size(), 1u) << "the waystones look unlike each other";
    for (const mkdemo::DemoMap& d : world) {
        for (u32 x = 0; x < d.map.sizeX; ++x) {
            for (u32 z = 0; z < d.map.sizeZ; ++z) {
                auto it = waystones.find(d.name);
                if (it != waystones.end() && it->second == std::pair<u32, u32>{x, z}) continue;
                for (const auto& layer : d.map.cells[x * d.map.sizeZ + z].layers) {
                    if (layer[2] == 0) continue;
                    EXPECT_FALSE(slabs.count(d.map.textures[layer[2] - 1u]))
                        << d.name << " cell (" << x << ", " << z << ") is drawn like a waystone";
                }
            }
        }
    }
}

// A map entered through a door starts beside the door back; the priest's
// light takes the party beside the door it names. A way with no door back
// (the garden's road, the far plain's) is left out.
TEST_F(DemoMaps, EveryArrivalIsBesideTheDoorItCameThroughOrTheOneTheLightNames) {
    std::map<std::string, MapRecord> maps;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        maps[d.name] = Load(d.name);
    auto beside = [](const std::vector<std::pair<u32, u32>>& door, u32 x, u32 z) {
        for (auto [dx, dz] : door)
            if (std::max(std::abs(static_cast<i32>(dx) - static_cast<i32>(x)),
                         std::abs(static_cast<i32>(dz) - static_cast<i32>(z))) == 1)
                return true;
        return false;
    };
    // Within a map: the shrine's light leads to the door the party came in
    // by (to the open plain or to the meadow, as its words name it; which
    // one, ThePriestRestsWhoHasJoinedAndLightsTheWayToTheDoorTheyCameBy
    // holds), the cellar's wake after a lost fight to the foot of its stairs.
    const std::map<std::string, std::vector<std::string>> lightNames = {{"dm_21", {"fm_1", "dm_01_0"}},
                                                                        {"dm_15", {"dm_01_0"}}};
    u32 checked = 0;
    for (auto& [name, map] : maps) {
        for (u32 s = 1; s <= map.eventFiles.Count(); ++s)
            for (const Transfer& t : TransfersOf(map, name, s)) {
                MapRecord& to = maps[t.to];
                const u32 shift = 5u + to.cellShift;
                const u32 x = t.x >> shift, z = t.z >> shift;
                auto exits = ExitsOf(to, t.to);
                std::vector<std::string> doors;
                if (t.to != name)
                    doors = {name};
                else if (lightNames.count(name))
                    doors = lightNames.at(name);
                bool near = false, any = false;
                for (const std::string& door : doors) {
                    if (!exits.count(door)) continue;
                    any = true;
                    near = near || beside(exits[door], x, z);
                }
                if (!any) continue;
                EXPECT_TRUE(near) << name << " leads to (" << x << ", " << z << ") of " << t.to
                                  << ", away from the door it names";
                ++checked;
            }
    }
    EXPECT_GE(checked, 8u);
}

// The gauges and ailments a map's scripts set, as the party command's
// "what" byte (HP, AP, EN, GB, RB, poison, paralysis).
std::set<u8> GaugesSetOn(const MapRecord& map) {
    std::set<u8> set;
    for (u32 s = 0; s < map.eventFiles.Count(); ++s) {
        const EventScript& script = map.scripts[s];
        for (u32 c = 0; c < script.CommandCount(); ++c) {
            if (script.codes[c] != (EVCMD_PARTY << 8 | PARTY_GAUGE)) continue;
            EventCommandRecord r;
            EventInterpreter::ParseCommandParams(&r, script.blocks[c].Data(), script.blockLengths[c]);
            if (r.bytes.Count() >= 1) set.insert(r.bytes[0]);
        }
    }
    return set;
}

// Waking at the cellar's stairs after the warden's fight is lost leaves the
// party as the priest's rest does: whatever the rest fills, the wake fills.
TEST_F(DemoMaps, TheWakeAfterTheWardenRefillsWhatThePriestsRestDoes) {
    MapRecord shrine = Load("dm_21"), cellar = Load("dm_15");
    const std::set<u8> rest = GaugesSetOn(shrine), wake = GaugesSetOn(cellar);
    EXPECT_FALSE(rest.empty());
    for (u8 what : rest)
        EXPECT_TRUE(wake.count(what))
            << "the rest sets gauge " << static_cast<int>(what) << ", the wake does not";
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
    // The shop and the event battle are registered by the screens and the
    // battle; the demo's scripts use them too.
    for (u8 id = 0; id < EVENT_HANDLER_COUNT; ++id)
        if (interpreter.GetHandler(id) || id == EVCMD_FLAGS || id == EVCMD_VARIABLE || id == EVCMD_SHOP ||
            id == EVCMD_BATTLE) {
            EXPECT_TRUE(used.count(id)) << "command " << static_cast<int>(id) << " is in no demo script";
        }
}

// A choice window lists plain lines, one for each answer: the message
// markup of the message window would show as it is written, all on one line.
TEST(DemoWorld, EveryChoiceHasOnePlainLineForEachAnswer) {
    u32 choices = 0;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        for (const datakit::ScriptDesc& s : d.scripts)
            for (const datakit::CommandDesc& c : s.commands) {
                if (c.code != (EVCMD_BRANCH << 8 | BRANCH_CHOICE)) continue;
                // The block: a string count, the strings (each ended by a
                // 0), then the count of bytes, the labels among them.
                const std::vector<u8>& b = c.block;
                ASSERT_GE(b.size(), 2u);
                ASSERT_EQ(b[0], 1) << d.name;
                auto end = std::find(b.begin() + 1, b.end(), 0);
                ASSERT_NE(end, b.end()) << d.name;
                std::string lines(b.begin() + 1, end);
                SCOPED_TRACE(d.name + ": " + lines);
                ASSERT_NE(end + 1, b.end());
                size_t answers = *(end + 1);
                EXPECT_EQ(lines.find('"'), std::string::npos) << "message markup in a choice";
                EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')) + 1, answers);
                ++choices;
            }
    EXPECT_GT(choices, 0u) << "no script of the demo asks a question";
}

// ---- The story's gates ------------------------------------------------------

// The commands that would take the game elsewhere (a battle, the ending, a
// transfer): recorded and ending the script instead, so a test sees where
// the story would go.
std::vector<u8> leftFor;
template <u8 ID> u8 LeaveFor(const u8*) {
    leftFor.push_back(ID);
    return EVENT_RESULT_END;
}

// The demo's scripts run by the game's own interpreter in the headless
// game, on the demo's maps as the game reads them, with the confirm button
// pressed every frame (every message read, every question answered with
// its first choice).
class StoryGates : public ::testing::Test {
  protected:
    void SetUp() override {
        game = std::make_unique<test_support::GameFixture>();
        game->Start();
        ASSERT_FALSE(game->shell.Ended());
        game->Tick(1);
        ASSERT_TRUE(WriteWorld(dir, loader));
        for (u8 id : {EVCMD_TRANSFER, EVCMD_BATTLE, EVCMD_ENDING})
            kept[id] = eventInterpreter.GetHandler(id);
        eventInterpreter.SetHandler(LeaveFor<EVCMD_TRANSFER>, EVCMD_TRANSFER);
        eventInterpreter.SetHandler(LeaveFor<EVCMD_BATTLE>, EVCMD_BATTLE);
        eventInterpreter.SetHandler(LeaveFor<EVCMD_ENDING>, EVCMD_ENDING);
        eventInterpreter.ClearFlagsAndVariables();
        fieldObjectLayer.ClearEncounterOverride();
        leftFor.clear();
        platform::SeedRandom(23);
    }
    void TearDown() override {
        eventInterpreter.SetMap(nullptr);
        for (auto& [id, handler] : kept)
            eventInterpreter.SetHandler(handler, id);
        if (loaded) map = {};
        eventInterpreter.ClearFlagsAndVariables();
        fieldObjectLayer.ClearEncounterOverride();
        leftFor.clear();
        game.reset();
    }

    void Load(const char* name) {
        ASSERT_TRUE(loader.LoadMapFile(name, &map)) << name;
        loaded = true;
        eventInterpreter.SetMap(&map);
    }
    // The script the event of the cell's touch chooses under the flags set.
    u8 TouchScript(u32 x, u32 z) const {
        const MapCell& cell = map.cells[x][z];
        EXPECT_GT(cell.EventEntryCount(), 0) << "(" << x << ", " << z << ") is touched";
        if (cell.EventEntryCount() == 0) return 255;
        return eventInterpreter.ChooseScript(map.events[cell.eventIndices[0]], PAD_CONFIRM, nullptr);
    }
    // Runs the script to its end; the frames it took.
    u32 Run(u8 script) {
        eventInterpreter.ResetCommandState();
        for (u32 frame = 1; frame <= 2000; ++frame) {
            controller.pressedButtons = PAD_CONFIRM;
            graphicsDevice.BeginScene();
            bool ended = eventInterpreter.RunScript(script);
            graphicsDevice.EndScene();
            if (ended) return frame;
        }
        ADD_FAILURE() << "the script never ends";
        return 0;
    }
    void SetFlags(std::initializer_list<u8> flags) {
        for (u8 f : flags)
            eventInterpreter.SetFlagRange(f, f, true);
    }

    std::unique_ptr<test_support::GameFixture> game;
    test_support::TempDir dir;
    GameDataLoader loader;
    MapRecord map{};
    bool loaded = false;
    std::map<u8, EventCommandHandler> kept;
};

// The shrine's altar: cold, with no question, while the cellar's warden
// wakes; once it is beaten, the question, whose first answer begins the
// ending.
TEST_F(StoryGates, TheAltarGivesTheEndingOnlyOnceTheWardenIsBeaten) {
    Load("dm_21");
    const struct {
        const char* what;
        std::initializer_list<u8> flags;
        std::vector<u8> leaves;
    } cases[] = {
        {"alone, the warden awake", {}, {}},
        {"the four met, the warden awake", {mkdemo::FLAG_PARTY_MET}, {}},
        {"the warden beaten", {mkdemo::FLAG_PARTY_MET, mkdemo::FLAG_WARDEN_BEATEN}, {EVCMD_ENDING}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eventInterpreter.ClearFlagsAndVariables();
        SetFlags(c.flags);
        leftFor.clear();
        u8 script = TouchScript(4, 1);
        ASSERT_NE(script, 255);
        EXPECT_GT(Run(script), 1u) << "the altar has its word";
        EXPECT_EQ(leftFor, c.leaves);
        // Ready to end the journey, a glow rises from the altar's stone.
        bool glows = false;
        for (u32 n = 0; n < map.npcs.Count(); ++n) {
            if (map.npcs[n].x / 32 != 4 || map.npcs[n].z / 32 != 1) continue;
            const MapEvent& e = map.events[map.npcs[n].event];
            u8 page = eventInterpreter.ChoosePage(e, PAD_CONFIRM, nullptr);
            glows = glows || (page != 255 && e.pageSheets[page] &&
                              std::string(map.sheets[e.pageSheets[page] - 1].Get()) == "glow_00");
        }
        EXPECT_EQ(glows, !c.leaves.empty());
    }
}

// The warden's corner: a character alone is told the cold is too strong and
// no fight begins; the four met are asked and the first answer fights the
// warden; once beaten the corner is quiet.
TEST_F(StoryGates, TheWardenFightsOnlyTheFourMetAndOnlyUntilItIsBeaten) {
    Load("dm_15");
    u32 cornerX = 255, cornerZ = 255;
    for (u32 x = 0; x < map.sizeX; ++x)
        for (u32 z = 0; z < map.sizeZ; ++z)
            for (u32 e = 0; e < map.cells[x][z].EventEntryCount(); ++e)
                if (map.cells[x][z].eventIndices[e] == 9) {
                    cornerX = x;
                    cornerZ = z;
                }
    ASSERT_NE(cornerX, 255u) << "the far corner's touch";
    const struct {
        const char* what;
        std::initializer_list<u8> flags;
        std::vector<u8> leaves;
        bool speaks;
    } cases[] = {
        {"a character alone", {}, {}, true},
        {"the four met", {mkdemo::FLAG_PARTY_MET}, {EVCMD_BATTLE}, true},
        {"the warden beaten", {mkdemo::FLAG_PARTY_MET, mkdemo::FLAG_WARDEN_BEATEN}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eventInterpreter.ClearFlagsAndVariables();
        SetFlags(c.flags);
        leftFor.clear();
        u8 script = TouchScript(cornerX, cornerZ);
        ASSERT_NE(script, 255);
        u32 frames = Run(script);
        EXPECT_EQ(frames > 1, c.speaks);
        EXPECT_EQ(leftFor, c.leaves);
        if (!c.leaves.empty()) {
            EXPECT_FALSE(eventInterpreter.TestFlag(mkdemo::FLAG_WARDEN_BEATEN)) << "the fight is not won yet";
        }
    }
}

// The warden stands in its corner, as tall as a warden, for as long as it
// wakes: spoken to, it asks as its corner does; the corner asks when it is
// stepped on, and again at each press of the button while the player stays
// (the question comes back to one who stepped back, without leaving).
TEST_F(StoryGates, TheWardenStandsInItsCornerAndAsksAgainAtEachPress) {
    Load("dm_15");
    u32 cornerX = 255, cornerZ = 255;
    for (u32 x = 0; x < map.sizeX; ++x)
        for (u32 z = 0; z < map.sizeZ; ++z)
            if (map.cells[x][z].EventEntryCount() > 0 && map.cells[x][z].eventIndices[0] == 9 &&
                cornerX == 255) {
                cornerX = x;
                cornerZ = z;
            }
    ASSERT_NE(cornerX, 255u) << "the far corner's touch";
    SetFlags({mkdemo::FLAG_PARTY_MET});
    const MapEvent& corner = map.events[9];
    u8 needsButton = 1;
    const u8 asked = eventInterpreter.ChooseScript(corner, 0, &needsButton);
    ASSERT_NE(asked, 255);
    EXPECT_EQ(needsButton, 0) << "stepping on the corner asks";
    EXPECT_EQ(eventInterpreter.ChooseScript(corner, PAD_CONFIRM, &needsButton), asked);
    EXPECT_EQ(needsButton, 1) << "each press of the button asks again";

    const MapNpc* warden = nullptr;
    for (u32 n = 0; n < map.npcs.Count(); ++n) {
        const MapEvent& e = map.events[map.npcs[n].event];
        u8 page = eventInterpreter.ChoosePage(e, PAD_CONFIRM, nullptr);
        if (page != 255 && e.pageSheets[page] &&
            std::string(map.sheets[e.pageSheets[page] - 1].Get()) == "wd_00")
            warden = &map.npcs[n];
    }
    ASSERT_NE(warden, nullptr) << "the warden stands in the cellar";
    const MapEvent& own = map.events[warden->event];
    EXPECT_EQ(eventInterpreter.ChooseScript(own, PAD_CONFIRM, nullptr), asked) << "spoken to, it asks";
    const i32 wx = warden->x / 32, wz = warden->z / 32;
    EXPECT_LE(std::max(std::abs(wx - static_cast<i32>(cornerX)), std::abs(wz - static_cast<i32>(cornerZ))), 1)
        << "it stands at its corner";

    SetFlags({mkdemo::FLAG_WARDEN_BEATEN});
    u8 page = eventInterpreter.ChoosePage(own, PAD_CONFIRM, nullptr);
    EXPECT_TRUE(page == 255 || own.pageSheets[page] == 0) << "beaten, it is gone";
}

// The commands the priest's rest runs, recorded instead of carried out: the
// party command's sub-codes and where the light's transfer lands.
std::vector<u8> partyCommands;
std::vector<std::pair<u16, u16>> landings;
u8 RecordParty(const u8*) {
    partyCommands.push_back(eventInterpreter.GetSubCode());
    return EVENT_RESULT_CONTINUE;
}
u8 RecordLanding(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    landings.push_back({op.Word(0), op.Word(1)});
    return EVENT_RESULT_END;
}
u8 WalkNobody(const u8*) {
    return EVENT_RESULT_CONTINUE;
}

// The priest rests the party: the companions come to rest beside the one
// who leads only once the four have met (a member alone rests alone), and
// the light takes the party to the door it came in by, the one its words
// name.
TEST_F(StoryGates, ThePriestRestsWhoHasJoinedAndLightsTheWayToTheDoorTheyCameBy) {
    Load("dm_21");
    const u8 rest =
        eventInterpreter.ChooseScript(map.events[map.npcs[mkdemo::PRIEST].event], PAD_CONFIRM, nullptr);
    ASSERT_NE(rest, 255);
    std::map<u8, EventCommandHandler> own;
    for (u8 id : {EVCMD_PARTY, EVCMD_WALK})
        own[id] = eventInterpreter.GetHandler(id);
    eventInterpreter.SetHandler(RecordParty, EVCMD_PARTY);
    eventInterpreter.SetHandler(WalkNobody, EVCMD_WALK);
    eventInterpreter.SetHandler(RecordLanding, EVCMD_TRANSFER);
    const struct {
        const char* what;
        bool met, fromPlain;
        u32 landingX; // cell
    } cases[] = {
        {"alone, in from the meadow", false, false, 1},
        {"alone, in from the plain", false, true, 12},
        {"the four, in from the meadow", true, false, 1},
        {"the four, in from the plain", true, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eventInterpreter.ClearFlagsAndVariables();
        if (c.met) SetFlags({mkdemo::FLAG_PARTY_MET});
        if (c.fromPlain) SetFlags({mkdemo::FLAG_SHRINE_FROM_PLAIN});
        partyCommands.clear();
        landings.clear();
        Run(rest);
        EXPECT_EQ(std::count(partyCommands.begin(), partyCommands.end(), PARTY_SHOW_WHOLE), c.met ? 1 : 0)
            << "the companions shown";
        ASSERT_EQ(landings.size(), 1u);
        EXPECT_EQ(landings[0].first / 32u, c.landingX);
        EXPECT_EQ(landings[0].second / 32u, 4u);
    }
    for (auto& [id, handler] : own)
        eventInterpreter.SetHandler(handler, id);
    // The doors into the shrine say which one the party came in by.
    for (auto [name, fromPlain] : {std::pair{"dm_01_0", false}, std::pair{mkdemo::PLAIN, true}}) {
        SCOPED_TRACE(name);
        eventInterpreter.SetMap(nullptr);
        map = {};
        Load(name);
        u32 doors = 0;
        for (u32 s = 1; s <= map.scripts.Count(); ++s) {
            std::vector<Transfer> to = TransfersOf(map, name, s);
            if (to.empty() || to[0].to != "dm_21") continue;
            ++doors;
            eventInterpreter.ClearFlagsAndVariables();
            if (!fromPlain) SetFlags({mkdemo::FLAG_SHRINE_FROM_PLAIN});
            Run(static_cast<u8>(s - 1));
            EXPECT_EQ(eventInterpreter.TestFlag(mkdemo::FLAG_SHRINE_FROM_PLAIN), fromPlain);
        }
        EXPECT_EQ(doors, 1u);
    }
}

// The cellar and both plains start with no random battles while the four
// are apart, whatever their zones hold; once the four have met they start
// with no script, and their zones send battles.
TEST_F(StoryGates, TheCellarAndThePlainsStayQuietUntilTheFourMeet) {
    for (const char* name : {"dm_15", "fm_1", "fm_01"}) {
        SCOPED_TRACE(name);
        Load(name);
        eventInterpreter.ClearFlagsAndVariables();
        fieldObjectLayer.ClearEncounterOverride();
        u8 start = eventInterpreter.GetStartScript();
        ASSERT_NE(start, 255) << "apart, the map has its start";
        Run(start);
        EXPECT_TRUE(fieldObjectLayer.encounterOverride.enabled);
        EXPECT_EQ(fieldObjectLayer.encounterOverride.chance, 0);
        EXPECT_TRUE(leftFor.empty());

        SetFlags({mkdemo::FLAG_PARTY_MET});
        fieldObjectLayer.ClearEncounterOverride();
        start = eventInterpreter.GetStartScript();
        ASSERT_NE(start, 255) << "met, the map is still lit";
        Run(start);
        EXPECT_FALSE(fieldObjectLayer.encounterOverride.enabled) << "met, the map's own zones";
        eventInterpreter.SetMap(nullptr);
        map = {};
        loaded = false;
    }
}

// The open plain's first arrival apart is told of the camp's travel, once,
// by the touch of the cell the shrine's east door lands on, which fires as
// the plain is first drawn: its start script, run before the map is shown,
// says nothing.
TEST_F(StoryGates, TheOpenPlainTellsOfTheCampsTravelOnTheFirstArrivalAlone) {
    Load("dm_21");
    std::vector<Transfer> door;
    for (u32 s = 1; s <= map.scripts.Count(); ++s)
        for (const Transfer& t : TransfersOf(map, "dm_21", s))
            if (t.to == mkdemo::PLAIN) door.push_back(t);
    ASSERT_EQ(door.size(), 1u) << "the shrine's east door";
    eventInterpreter.SetMap(nullptr);
    map = {};
    Load(mkdemo::PLAIN);
    const u32 cell = 32u << map.cellShift, x = door[0].x / cell, z = door[0].z / cell;
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "the next arrival" : "the first arrival");
        fieldObjectLayer.ClearEncounterOverride();
        u8 start = eventInterpreter.GetStartScript();
        ASSERT_NE(start, 255) << "every arrival apart has its start";
        EXPECT_EQ(Run(start), 1u) << "the start speaks over the black before the plain is drawn";
        EXPECT_TRUE(fieldObjectLayer.encounterOverride.enabled) << "and is quiet";
        EXPECT_EQ(eventInterpreter.TestFlag(mkdemo::FLAG_PLAIN_HINT), again);
        const u8 word = TouchScript(x, z);
        if (again) {
            EXPECT_EQ(word, 255) << "the next arrival goes straight on";
            continue;
        }
        ASSERT_NE(word, 255) << "the door's landing has no word";
        EXPECT_GT(Run(word), 1u) << "the first arrival has its word";
        EXPECT_TRUE(eventInterpreter.TestFlag(mkdemo::FLAG_PLAIN_HINT));
    }
    eventInterpreter.ClearFlagsAndVariables();
    SetFlags({mkdemo::FLAG_PARTY_MET});
    EXPECT_EQ(TouchScript(x, z), 255) << "the four, met, are not told of it";
}

// ---- The cellar's people, played in the headless game ----------------------------

// The headless game started on the demo's maps and field art alone, past
// its first tick; left empty when it cannot start.
void StartOnTheDemoField(std::unique_ptr<test_support::GameFixture>* out) {
    auto game = std::make_unique<test_support::GameFixture>();
    const std::string root = game->dir.path();
    for (const char* sub : {"map", "event", "music", "item", "grp", "chara", "polygon"})
        ASSERT_TRUE(game->dir.Write(std::string(sub) + "/.keep", ""));
    ASSERT_TRUE(mkdemo::WriteFieldWorld(root));
    ASSERT_TRUE(mkdemo::WriteFieldArt(root));
    platform::SetInputInjection(true);
    game->Start();
    ASSERT_FALSE(game->shell.Ended());
    game->Tick(1);
    *out = std::move(game);
}

// The headless game on the demo's maps and field art, the four standing at
// (x, z) of the cellar, apart (Rowan alone, in control) or united with the
// four met, facing as given; on a cell whose touch starts a scene at once,
// in that scene.
class CellarPeople : public ::testing::Test {
  protected:
    void Enter(bool united, f32 x, f32 z, f32 facingX, f32 facingZ, bool touched = false) {
        StartOnTheDemoField(&game);
        ASSERT_TRUE(game);
        platform::SeedRandom(29);
        eventInterpreter.ClearFlagsAndVariables();
        if (united) eventInterpreter.SetFlagRange(mkdemo::FLAG_PARTY_MET, mkdemo::FLAG_PARTY_MET, true);
        test_support::MakeCampParty("dm_15", x, z, united);
        ASSERT_EQ(test_support::EnterCampField(*game), !touched);
        ASSERT_EQ(gameLoop.currentScene, touched ? &FieldEventFrame : &FieldFrame);
        fieldObjectLayer.SetFacing(facingX, facingZ, 0);
        fieldState.playerFacingX = facingX;
        fieldState.playerFacingZ = facingZ;
        game->Tick(1);
    }
    void TearDown() override {
        eventInterpreter.SetHandler(battle, EVCMD_BATTLE);
        game.reset();
        ResetParty();
        eventInterpreter.ClearFlagsAndVariables();
    }
    static bool Shown(u8 person) {
        return fieldObjectLayer.objects[FIELD_MAP_OBJECTS + person].flags & OBJECT_IN_USE;
    }
    static std::pair<i32, i32> CellOfPerson(u8 person) {
        f32 x = 0, y = 0, z = 0;
        fieldObjectLayer.GetPosition(&x, &y, &z, static_cast<u16>(FIELD_MAP_OBJECTS + person));
        return {static_cast<i32>(x) / 32, static_cast<i32>(z) / 32};
    }
    // Reads every message and takes every first answer until the field is
    // the player's again; calls each after every frame.
    void PlayScriptThrough(const std::function<void()>& each) {
        for (u32 tick = 0; tick < 2000 && gameLoop.currentScene != &FieldFrame; ++tick) {
            if (tick % 8 == 0)
                game->TapKey(platform::DIK_SPACE);
            else
                game->Tick(1);
            each();
        }
        EXPECT_EQ(gameLoop.currentScene, &FieldFrame) << "the script ends";
    }

    std::unique_ptr<test_support::GameFixture> game;
    EventCommandHandler battle = eventInterpreter.GetHandler(EVCMD_BATTLE);
};

using mkdemo::LOST_MAN, mkdemo::WARDEN;

// The man lost in the cellar, found, hands over his lantern and walks off
// along the foot of the cellar to its stairs, and is gone: he follows
// nobody and stands in nobody's way, then or on coming back. Before he is
// found, he stands where the cellar can still be crossed round him.
TEST_F(CellarPeople, TheLostManFoundGoesUpTheStairsAndIsGoneForGood) {
    // Just below him (south, at larger z), facing him.
    Enter(false, mkdemo::At(6), mkdemo::At(10) - 8, 0.0f, -1.0f);
    ASSERT_TRUE(Shown(LOST_MAN));
    const std::pair<i32, i32> place = CellOfPerson(LOST_MAN);
    // Every floor cell is reached from the stairs without passing him.
    {
        std::set<std::pair<i32, i32>> seen = {{2, 10}};
        std::vector<std::pair<i32, i32>> todo = {{2, 10}};
        while (!todo.empty()) {
            auto [x, z] = todo.back();
            todo.pop_back();
            for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                std::pair<i32, i32> n{x + dx, z + dz};
                if (n.first < 0 || n.second < 0 || n.first >= fieldMap.sizeX || n.second >= fieldMap.sizeZ)
                    continue;
                if (n == place || seen.count(n) || fieldMap.cells[n.first][n.second].shapes.Count() == 0)
                    continue;
                seen.insert(n);
                todo.push_back(n);
            }
        }
        for (i32 x = 0; x < fieldMap.sizeX; ++x)
            for (i32 z = 0; z < fieldMap.sizeZ; ++z)
                if (fieldMap.cells[x][z].shapes.Count() && std::pair{x, z} != place) {
                    EXPECT_TRUE(seen.count({x, z}))
                        << "he stands in the only way to (" << x << ", " << z << ")";
                }
    }

    game->TapKey(platform::DIK_SPACE);
    ASSERT_EQ(gameLoop.currentScene, &FieldEventFrame) << "he is spoken to";
    std::pair<i32, i32> last = place;
    PlayScriptThrough([&] {
        if (Shown(LOST_MAN)) last = CellOfPerson(LOST_MAN);
    });
    EXPECT_FALSE(Shown(LOST_MAN)) << "found, he is gone";
    EXPECT_TRUE(eventInterpreter.TestFlag(mkdemo::FLAG_LOST_MAN_GONE));
    EXPECT_TRUE(fieldMap.cells[last.first][last.second].EventEntryCount() > 0 && last.second == 11)
        << "he was last seen at (" << last.first << ", " << last.second << "), not on the stairs out";
    // A few steps about: he does not come back after the player.
    for (u32 tick = 0; tick < 20; ++tick) {
        game->HoldKey(platform::DIK_RIGHT, true);
        game->Tick(1);
    }
    game->HoldKey(platform::DIK_RIGHT, false);
    EXPECT_FALSE(Shown(LOST_MAN));
    // Nor is he there on coming back.
    ASSERT_TRUE(test_support::EnterCampField(*game));
    EXPECT_FALSE(Shown(LOST_MAN)) << "he is back in the cellar";
}

// A stand-in for the warden's fight, won at once: the script goes on with
// its next command, as the return to the field from a won fight does.
bool wardenFought = false;
u8 WinAtOnce(const u8*) {
    wardenFought = true;
    return EVENT_RESULT_CONTINUE;
}

// Beaten, the warden is gone from its corner from the first frame of the
// field after the fight, not once its last word has been read.
TEST_F(CellarPeople, TheBeatenWardenIsGoneTheMomentTheFightIsOver) {
    // United, the four met, beside the corner, west of its near stones.
    Enter(true, mkdemo::At(12), mkdemo::At(2), 1.0f, 0.0f);
    ASSERT_TRUE(Shown(WARDEN));
    wardenFought = false;
    eventInterpreter.SetHandler(WinAtOnce, EVCMD_BATTLE);
    for (u32 tick = 0; tick < 40 && gameLoop.currentScene == &FieldFrame; ++tick) {
        game->HoldKey(platform::DIK_RIGHT, true);
        game->Tick(1);
    }
    game->HoldKey(platform::DIK_RIGHT, false);
    ASSERT_EQ(gameLoop.currentScene, &FieldEventFrame) << "the corner asks";
    u32 shownAfter = 0, framesAfter = 0;
    PlayScriptThrough([&] {
        if (!wardenFought) return;
        ++framesAfter;
        if (Shown(WARDEN)) ++shownAfter;
    });
    ASSERT_TRUE(wardenFought) << "the warden was faced";
    EXPECT_TRUE(eventInterpreter.TestFlag(mkdemo::FLAG_WARDEN_BEATEN));
    EXPECT_GT(framesAfter, 1u) << "its last word is read after the fight";
    EXPECT_EQ(shownAfter, 0u) << "the warden stood on for " << shownAfter << " of the " << framesAfter
                              << " frames after the fight";
}

// A stand-in for the warden's fight that ends the scene there and then, the
// warden awake still: the player stands on the stone as one who stepped
// back does.
u8 EndAtOnce(const u8*) {
    return EVENT_RESULT_END;
}

// Every frosted stone of the warden's corner wakes it, from every side a
// player steps onto it from, alone (told the cold is too strong) or with the
// four met (asked to face it): the scene the warden's own page runs when it
// is spoken to. The stone the warden stands on is the one nobody steps on.
TEST_F(CellarPeople, EveryFrostedStoneWakesTheWardenFromEverySideItIsSteppedOnFrom) {
    struct Side {
        i32 dx, dz;
        u8 key;
        const char* name;
    };
    // From the cell on that side of the stone, walking toward it.
    const Side sides[] = {{-1, 0, platform::DIK_RIGHT, "west"},
                          {1, 0, platform::DIK_LEFT, "east"},
                          {0, -1, platform::DIK_DOWN, "north"},
                          {0, 1, platform::DIK_UP, "south"}};
    Enter(false, mkdemo::At(2), mkdemo::At(10), 0.0f, -1.0f);
    ASSERT_TRUE(Shown(WARDEN));
    const std::pair<i32, i32> wardenAt = CellOfPerson(WARDEN);
    const u8 frost = fieldMap.cells[wardenAt.first][wardenAt.second].layerTextures[0];
    const u8 wakes =
        eventInterpreter.ChooseScript(fieldMap.events[fieldMap.npcs[WARDEN].event], PAD_CONFIRM, nullptr);
    ASSERT_NE(wakes, 255) << "spoken to, the warden wakes";
    auto frosted = [&](i32 x, i32 z) {
        return x >= 0 && z >= 0 && x < fieldMap.sizeX && z < fieldMap.sizeZ &&
               fieldMap.cells[x][z].LayerCount() > 0 && fieldMap.cells[x][z].layerTextures[0] == frost;
    };
    std::vector<std::pair<i32, i32>> stones;
    std::vector<std::pair<std::pair<i32, i32>, Side>> walks;
    for (i32 x = 0; x < fieldMap.sizeX; ++x)
        for (i32 z = 0; z < fieldMap.sizeZ; ++z) {
            if (!frosted(x, z)) continue;
            stones.push_back({x, z});
            if (std::pair{x, z} == wardenAt) continue;
            for (const Side& side : sides) {
                const i32 fx = x + side.dx, fz = z + side.dz;
                if (fx < 0 || fz < 0 || fx >= fieldMap.sizeX || fz >= fieldMap.sizeZ ||
                    fieldMap.cells[fx][fz].shapes.Count() == 0 || std::pair{fx, fz} == wardenAt)
                    continue;
                walks.push_back({{x, z}, side});
            }
        }
    EXPECT_EQ(stones.size(), 4u) << "the corner's frosted stones";
    EXPECT_EQ(walks.size(), 8u) << "the ways onto them";
    game.reset();
    ResetParty();

    for (bool united : {false, true})
        for (const auto& [stone, side] : walks) {
            SCOPED_TRACE(std::string(united ? "the four met" : "alone") + ", onto (" +
                         std::to_string(stone.first) + ", " + std::to_string(stone.second) + ") from the " +
                         side.name);
            const i32 fx = stone.first + side.dx, fz = stone.second + side.dz;
            // Starting on a frosted stone wakes the warden there: the
            // scene played through, the player stands on it as one who
            // stepped back.
            const bool onAStone = std::find(stones.begin(), stones.end(), std::pair{fx, fz}) != stones.end();
            Enter(united, mkdemo::At(static_cast<u32>(fx)), mkdemo::At(static_cast<u32>(fz)),
                  static_cast<f32>(-side.dx), static_cast<f32>(-side.dz), onAStone);
            ASSERT_TRUE(game);
            eventInterpreter.SetHandler(EndAtOnce, EVCMD_BATTLE);
            if (onAStone) PlayScriptThrough([] {});
            ASSERT_EQ(gameLoop.currentScene, &FieldFrame);
            ASSERT_FALSE(eventInterpreter.TestFlag(mkdemo::FLAG_WARDEN_BEATEN));
            game->HoldKey(side.key, true);
            for (u32 tick = 0; tick < 40 && gameLoop.currentScene == &FieldFrame; ++tick)
                game->Tick(1);
            game->HoldKey(side.key, false);
            f32 px = 0, py = 0, pz = 0;
            fieldObjectLayer.GetPosition(&px, &py, &pz, 0);
            const std::pair<i32, i32> at = {static_cast<i32>(px) / 32, static_cast<i32>(pz) / 32};
            EXPECT_EQ(gameLoop.currentScene, &FieldEventFrame) << "nothing woke";
            EXPECT_EQ(gameGlobals.currentEvent, wakes) << "another scene woke";
            EXPECT_EQ(at, stone) << "woken from (" << at.first << ", " << at.second << ")";
            game.reset();
            ResetParty();
            eventInterpreter.ClearFlagsAndVariables();
        }
}

// The words of a frame, collected as it is drawn.
void CollectWords(const char* text, i32 length, const platform::TextRect&, void* context) {
    static_cast<std::string*>(context)->append(text, static_cast<size_t>(length));
}

// The priest's blessing played in the headless game on the demo's shrine:
// spoken to, the priest rests the party in the shrine's own view, the eye
// always above the shrine's walls (from below them the party would be seen
// from under the floor, floating in the sky); when the blessing is over the
// view is the shrine's own. The rest, a scene no key shortens, begins with
// a word of its own after the greeting, before the party is made whole.
TEST(ShrineBlessing, TheCameraStaysAboveTheWallsAndEndsInTheShrinesOwnView) {
    std::unique_ptr<test_support::GameFixture> game;
    StartOnTheDemoField(&game);
    ASSERT_TRUE(game);
    platform::SeedRandom(21);
    eventInterpreter.ClearFlagsAndVariables();
    // Just below the priest (south, at larger z), facing it.
    test_support::MakeCampParty("dm_21", mkdemo::At(7), mkdemo::At(2) - 8, true);
    ASSERT_TRUE(test_support::EnterCampField(*game));
    const std::vector<u16> own(fieldMap.cameraValues, fieldMap.cameraValues + 6);
    fieldObjectLayer.SetFacing(0.0f, -1.0f, 0);
    fieldState.playerFacingX = 0.0f;
    fieldState.playerFacingZ = -1.0f;
    const PartyMember& hurt = partyBlock.members[3];
    ASSERT_LT(hurt.hp, hurt.maxHp);
    game->Tick(1);
    std::string words, shown;
    platform::WatchTextDraws(CollectWords, &words);
    game->TapKey(platform::DIK_SPACE);
    ASSERT_EQ(gameLoop.currentScene, &FieldEventFrame) << "the priest is spoken to";
    // The messages shown while the party was still hurt: a message types
    // on, each frame's words going on from the last frame's.
    u32 messagesBeforeWhole = words.empty() ? 0 : 1;
    shown = words;
    constexpr i16 WALL_TOP = 40;
    i16 lowest = static_cast<i16>(fieldMap.cameraValues[1]);
    for (u32 tick = 0; tick < 3000 && gameLoop.currentScene != &FieldFrame; ++tick) {
        words.clear();
        if (tick % 8 == 0)
            game->TapKey(platform::DIK_SPACE);
        else
            game->Tick(1);
        if (!words.empty() && (shown.empty() || words.rfind(shown, 0) != 0) && hurt.hp < hurt.maxHp)
            ++messagesBeforeWhole;
        if (!words.empty()) shown = words;
        lowest = std::min(lowest, static_cast<i16>(fieldMap.cameraValues[1]));
    }
    platform::WatchTextDraws(nullptr, nullptr);
    EXPECT_EQ(gameLoop.currentScene, &FieldFrame) << "the blessing ends";
    EXPECT_EQ(hurt.hp, hurt.maxHp) << "the rest makes the party whole";
    EXPECT_GE(messagesBeforeWhole, 2u) << "the rest begins with no word after the greeting";
    EXPECT_GT(lowest, WALL_TOP) << "the eye went down to " << lowest;
    EXPECT_EQ(std::vector<u16>(fieldMap.cameraValues, fieldMap.cameraValues + 6), own);
    game.reset();
    ResetParty();
    eventInterpreter.ClearFlagsAndVariables();
}

// Out of the shrine's east door onto the open plain for the first time,
// alone: the word that the camp's travel reaches the others is shown over
// the plain as it is drawn, never over the black of the map's start before
// it, and read, the plain is walked.
TEST(ShrineBlessing, TheOpenPlainsFirstWordIsShownOverThePlain) {
    std::unique_ptr<test_support::GameFixture> game;
    StartOnTheDemoField(&game);
    ASSERT_TRUE(game);
    platform::SeedRandom(22);
    eventInterpreter.ClearFlagsAndVariables();
    // Beside the east door, facing it.
    test_support::MakeCampParty("dm_21", mkdemo::At(12), mkdemo::At(4), false);
    ASSERT_TRUE(test_support::EnterCampField(*game));
    fieldObjectLayer.SetFacing(1.0f, 0.0f, 0);
    fieldState.playerFacingX = 1.0f;
    fieldState.playerFacingZ = 0.0f;
    game->Tick(1);
    std::string words;
    platform::WatchTextDraws(CollectWords, &words);
    game->HoldKey(platform::DIK_RIGHT, true);
    u32 shown = 0, overTheBlack = 0;
    for (u32 tick = 0; tick < 600 && !eventInterpreter.TestFlag(mkdemo::FLAG_PLAIN_HINT); ++tick) {
        words.clear();
        const auto scene = gameLoop.currentScene;
        if (shown > 30 && tick % 8 == 0)
            game->TapKey(platform::DIK_SPACE);
        else
            game->Tick(1);
        if (words.find("The open plain.") == std::string::npos) continue;
        game->HoldKey(platform::DIK_RIGHT, false);
        ++shown;
        if (scene != &FieldFrame && scene != &FieldEventFrame) ++overTheBlack;
    }
    platform::WatchTextDraws(nullptr, nullptr);
    game->HoldKey(platform::DIK_RIGHT, false);
    EXPECT_EQ(std::string(partyBlock.mapName[partyBlock.currentMember].Get()), mkdemo::PLAIN);
    EXPECT_GT(shown, 0u) << "the plain has no word on the first arrival";
    EXPECT_EQ(overTheBlack, 0u) << "of " << shown << " frames, the word is drawn without the plain";
    EXPECT_TRUE(eventInterpreter.TestFlag(mkdemo::FLAG_PLAIN_HINT));
    for (u32 tick = 0; tick < 60 && gameLoop.currentScene != &FieldFrame; ++tick)
        game->Tick(1);
    EXPECT_EQ(gameLoop.currentScene, &FieldFrame) << "the word read, the plain is walked";
    game.reset();
    ResetParty();
    eventInterpreter.ClearFlagsAndVariables();
}

} // namespace

// Everything a plain's walker is stopped by is seen to stand across its
// cell: a cell is entered whole or not at all, so a thin stone or trunk in
// the middle of a cell otherwise drawn as the lawn round it is an
// invisible wall a third of a cell either side of it. The widest upright
// model of every cell nobody walks into spans most of the cell both ways.
TEST_F(DemoMaps, OnThePlainsWhatStopsAWalkerStandsAcrossItsWholeCell) {
    constexpr f32 UPRIGHT = 8.0f, COVERED = 0.8f;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        MapRecord map = Load(d.name);
        if (map.cellShift == 0) continue;
        SCOPED_TRACE(d.name);
        // The width and depth of each of the map's models (1-based) that
        // stands up from its layer; 0 for a flat or missing one.
        std::vector<std::pair<f32, f32>> upright(map.models.Count() + 1u);
        for (u32 m = 0; m < map.models.Count(); ++m) {
            const std::string file = std::string(map.models[m].Get()) + ".kpf";
            std::vector<u8> bytes = ReadFolderFile(dir.File("polygon").c_str(), file.c_str());
            if (bytes.empty()) continue;
            std::vector<platform::MeshMaterial> materials;
            platform::Mesh* mesh =
                platform::LoadMeshFromX(bytes.data(), static_cast<u32>(bytes.size()), &materials);
            if (!mesh || mesh->vertices.empty()) {
                platform::ReleaseMesh(mesh);
                continue;
            }
            platform::Vec3 low = mesh->vertices[0].position, high = low;
            for (const platform::MeshVertex& v : mesh->vertices) {
                low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y),
                       std::min(low.z, v.position.z)};
                high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y),
                        std::max(high.z, v.position.z)};
            }
            platform::ReleaseMesh(mesh);
            if (high.y - low.y >= UPRIGHT) upright[m + 1] = {high.x - low.x, high.z - low.z};
        }
        const f32 cell = static_cast<f32>(32u << map.cellShift);
        for (u32 x = 0; x < map.sizeX; ++x)
            for (u32 z = 0; z < map.sizeZ; ++z) {
                const MapCell& c = map.cells[x][z];
                if (c.shapes.Count() != 0) continue;
                f32 width = 0, depth = 0;
                for (u32 l = 0; l < c.LayerCount(); ++l)
                    if (c.layerMeshes[l] < upright.size()) {
                        width = std::max(width, upright[c.layerMeshes[l]].first);
                        depth = std::max(depth, upright[c.layerMeshes[l]].second);
                    }
                EXPECT_TRUE(width >= COVERED * cell && depth >= COVERED * cell)
                    << "(" << x << ", " << z << ") stops a walker at its edges, " << cell
                    << " across, and stands " << width << " by " << depth;
            }
        map = {};
    }
}

// A way out takes whoever walks at it from anywhere across its mouth: from
// every place beside an exit's cell where a walker can stand (the whole
// footprint on open floor), walking straight at the exit reaches its touch.
// A wall or tree beside the mouth stops the footprint's corner on it, a
// step short of the touch, if the mouth ends where its path does.
TEST_F(DemoMaps, WalkingStraightAtAnExitFromAnywhereBesideItReachesIt) {
    constexpr f32 HALF = 8.0f, WALK = 2.0f; // the figures' half width, about a frame's walk
    // The ways out walked at, by the map and the map they lead to.
    const std::set<std::pair<std::string, std::string>> checked = {
        {"dm_01_0", "dm_21"}, {"fm_1", "dm_21"}, {"fm_01", "fm_1"}};
    u32 exitsSeen = 0;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        SCOPED_TRACE(d.name);
        MapRecord map = Load(d.name);
        FieldObjectLayer layer;
        layer.SetMap(&map);
        layer.AllocSheets(1);
        layer.AllocObjects(1);
        layer.sheets[0].flags = SHEET_LOADED;
        layer.sheets[0].data.cellWidth = static_cast<u8>(2 * HALF);
        layer.sheets[0].data.cellHeight = 32;
        layer.PlaceObject(0, 0);
        const f32 cell = static_cast<f32>(32u << map.cellShift);
        auto open = [&](f32 x, f32 z) {
            const MapCell* c = layer.FindCell(x, z, nullptr, nullptr);
            return c && c->shapes.Count() != 0;
        };
        std::set<std::pair<u32, u32>> exitCells;
        for (const auto& [to, cells] : ExitsOf(map, d.name))
            if (checked.count({d.name, to})) exitCells.insert(cells.begin(), cells.end());
        exitsSeen += static_cast<u32>(exitCells.size());
        auto atExit = [&](f32 x, f32 z) {
            return exitCells.count({static_cast<u32>(x / cell), static_cast<u32>(z / cell)}) != 0;
        };
        const i32 steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        u32 failures = 0;
        for (auto [ex, ez] : exitCells)
            for (const auto& s : steps) {
                // Beside the exit, on the side it is walked at from.
                const i32 bx = static_cast<i32>(ex) - s[0], bz = static_cast<i32>(ez) - s[1];
                if (bx < 0 || bz < 0 || bx >= map.sizeX || bz >= map.sizeZ) continue;
                if (map.cells[bx][bz].shapes.Count() == 0 || exitCells.count({bx, bz})) continue;
                for (f32 across = 1.0f; across < cell; across += 1.0f) {
                    const f32 x = s[0] ? cell * bx + cell / 2 : cell * bx + across;
                    const f32 z = s[1] ? cell * bz + cell / 2 : cell * bz + across;
                    if (!open(x - HALF, z - HALF) || !open(x + HALF, z - HALF) || !open(x - HALF, z + HALF) ||
                        !open(x + HALF, z + HALF))
                        continue; // nobody stands there
                    layer.SetPositionOnFloor(x, z, 0, 0);
                    const f32 step[3] = {WALK * s[0], 0, WALK * s[1]};
                    // As far as the touch, which takes the walker away.
                    f32 px = x, py = 0, pz = z;
                    for (u32 frame = 0; frame * WALK < cell && !atExit(px, pz); ++frame) {
                        f32 out[3] = {};
                        layer.MoveObject(out, step, 0, 0);
                        layer.GetPosition(&px, &py, &pz, 0);
                    }
                    if (!atExit(px, pz) && failures++ < 40)
                        ADD_FAILURE() << "walking at the exit (" << ex << ", " << ez << ") from (" << x
                                      << ", " << z << ") stops at (" << px << ", " << pz << ")";
                }
            }
        layer.FreeAllSheets();
        layer.FreeAllObjects();
        map = {};
    }
    EXPECT_GE(exitsSeen, 7u);
}
