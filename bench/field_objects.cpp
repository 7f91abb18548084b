// One field frame of the object layer's logic for 40 objects: each walks a
// step over a map of mixed floors and is pushed out of the others, then its
// animation is chosen; the player's step is counted for encounters.
#include <benchmark/benchmark.h>

#include <cmath>

#include "datakit/gamedata_writer.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"
#include "platform/crt.h"

namespace {

constexpr u16 OBJECTS = 40;

datakit::MapDesc BenchMap() {
    datakit::MapDesc d;
    d.sizeX = 16;
    d.sizeZ = 16;
    d.encounterGroups = {"p_000"};
    d.groundVariants = {"bg_00"};
    d.zones = {datakit::ZoneDesc{{1}, 60, 120, 50}};
    d.cells.resize(256);
    for (u32 x = 0; x < 16; ++x)
        for (u32 z = 0; z < 16; ++z) {
            datakit::CellDesc& c = d.cells[x * 16 + z];
            u32 kind = (x * 7 + z * 3) % 6;
            if (kind == 0)
                c.shapes = {{SHAPE_SLOPE, {0, 8, 0, 1}}};
            else if (kind == 1)
                c.shapes = {{SHAPE_STAIRS, {0, 8, 2, 0}}, {SHAPE_FLAT, {40, 0, 0, 0}}};
            else if (kind == 2)
                c.shapes = {{SHAPE_CORNER_PLANES, {8, 0, 4, 4}}};
            else
                c.shapes = {{SHAPE_FLAT, {0, 0, 0, 0}}};
            c.noEncounter = 0;
            c.background = 1;
        }
    return d;
}

void FieldFrame(benchmark::State& state) {
    MapRecord map = datakit::MakeMapRecord(BenchMap());
    FieldObjectLayer layer;
    layer.SetMap(&map);
    layer.AllocSheets(1);
    layer.AllocObjects(OBJECTS);
    SpriteSheet& sheet = layer.sheets[0];
    sheet.flags = SHEET_LOADED;
    sheet.data.cellWidth = 16;
    sheet.data.cellHeight = 32;
    for (u16 i = 0; i < OBJECTS; ++i) {
        layer.PlaceObject(0, i);
        // A crowd: a grid with a spacing of 18, closer than two footprints
        // in places once they start walking.
        layer.SetPositionOnFloor(100.0f + 18.0f * (i % 8), 100.0f + 18.0f * (i / 8), 0, i);
    }
    layer.SetCameraDirection(0, -160, 200);
    platform::SeedRandom(7);
    u16 counter = 0;
    u32 frame = 0;
    for (auto _ : state) {
        for (u16 i = 0; i < OBJECTS; ++i) {
            f32 angle = static_cast<f32>((frame / 20 + i * 5) % 16) * 0.3926991f;
            const f32 step[3] = {4.0f * std::cos(angle), 0, 4.0f * std::sin(angle)};
            f32 made[3];
            layer.MoveObject(made, step, 1, i);
            layer.ChooseMoveAnimation(made, i);
            if (i == 0) benchmark::DoNotOptimize(layer.StepEncounterCounter(made, &counter, 0));
        }
        ++frame;
        benchmark::ClobberMemory();
    }
    layer.FreeAllSheets();
    layer.FreeAllObjects();
    map = {};
}
BENCHMARK(FieldFrame)->Unit(benchmark::kMicrosecond);

} // namespace
