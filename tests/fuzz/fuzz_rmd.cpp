// Map files from arbitrary bytes; an accepted map is walked the way the
// field reads it, through the indices the loader promises are in range, and
// its cells measured by the field's floor queries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/file_stream.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"

namespace {
volatile u32 sink;

void Walk(const MapRecord& m) {
    u32 sum = 0;
    for (u32 x = 0; x < m.sizeX; ++x) {
        for (u32 z = 0; z < m.sizeZ; ++z) {
            const MapCell& c = m.cells[x][z];
            for (u32 k = 0; k < c.LayerCount(); ++k)
                sum += c.layerMeshes[k] + static_cast<u32>(c.layerAngles[k]);
            for (u32 k = 0; k < c.shapes.Count(); ++k)
                sum += c.shapes[k].params[3];
            for (u32 k = 0; k < c.EventEntryCount(); ++k)
                sum += m.events[c.eventIndices[k]].PageCount();
            if (!c.noEncounter) {
                const EncounterZone& zone = m.zones[c.zone];
                sum += m.encounterGroups[zone.groups[zone.groups.Count() - 1] - 1].Get()[0];
                sum += m.groundVariants[c.background - 1].Get()[0];
            }
        }
    }
    for (u32 i = 0; i < m.npcs.Count(); ++i) {
        sum += m.events[m.npcs[i].event].PageCount();
        for (u32 k = 0; k < m.npcs[i].params.Count(); ++k)
            sum += m.npcs[i].params[k];
    }
    for (u32 i = 0; i < m.events.Count(); ++i)
        for (u32 p = 0; p < m.events[i].PageCount(); ++p) {
            if (m.events[i].pageScripts[p] > m.eventFiles.Count()) std::abort();
            for (u32 k = 0; k < m.events[i].pageConditions[p].Count(); ++k)
                sum += m.events[i].pageConditions[p][k].params[3];
        }
    sink = sum;
}

// Every shift by the cell shift stays inside what the field's shapes
// measure (32 to 128 units a cell).
void Measure(MapRecord& m) {
    if (m.cellShift > MAP_CELL_SHIFT_LIMIT) std::abort();
    FieldObjectLayer layer;
    layer.SetMap(&m);
    const u32 size = layer.CellSize();
    if (size < 32 || size > 128) std::abort();
    f32 sum = 0;
    for (u32 x = 0; x < m.sizeX; ++x)
        for (u32 z = 0; z < m.sizeZ; ++z)
            sum += layer.GetFloorHeightAt(static_cast<f32>(x * size + size / 2),
                                          static_cast<f32>(z * size + size / 2), 0);
    layer.SetMap(nullptr);
    if (!(sum >= 0.0f)) std::abort(); // heights are bytes: never negative, never NaN
    sink = static_cast<u32>(sum);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    MapRecord map{};
    if (ParseMapFile(stream, &map)) {
        Walk(map);
        Measure(map);
    }
    return 0;
}
