// Random encounters: the walked distance counted against a threshold drawn
// afresh every frame from the zone's range, and the battle's group,
// background and levels from the cell under the player.
#include <cmath>

#include "base/string_util.h"
#include "field/field_object_layer.h"
#include "platform/crt.h"

namespace {

// The zone a cell names, or null when the map lacks it (no encounter then).
const EncounterZone* ZoneOf(const MapRecord* map, const MapCell* cell) {
    if (!map || !cell || cell->zone >= map->zones.Count()) return nullptr;
    return &map->zones[cell->zone];
}

void CopyName(char* out, const char* name) {
    if (out) StringUtil::CopyBounded(out, DataNameOrEmpty(name), ENCOUNTER_NAME_SIZE);
}

} // namespace

bool FieldObjectLayer::StepEncounterCounter(const f32* velocity, u16* counter, u16 object) {
    if (!IsObjectReady(object)) return false;
    f32 s = std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]);
    if (!(s > 0.1f)) return false;
    const PlacedObject& o = objects[object];
    const MapCell* cell = FindCell(o.x, o.z, nullptr, nullptr);
    if (!cell || cell->noEncounter) return false;

    u8 minSteps, maxSteps, chance;
    if (encounterOverride.enabled) {
        minSteps = encounterOverride.minSteps;
        maxSteps = encounterOverride.maxSteps;
        chance = encounterOverride.chance;
    } else {
        const EncounterZone* zone = ZoneOf(map, cell);
        if (!zone) return false;
        minSteps = zone->minSteps;
        maxSteps = zone->maxSteps;
        chance = zone->chance;
    }
    // A range given the wrong way round is taken as its minimum alone.
    i32 range = static_cast<i32>(maxSteps) - minSteps + 1;
    if (range < 1) range = 1;
    u16 threshold = static_cast<u16>(platform::Random() % range + minSteps);
    if (threshold >= *counter) {
        u32 grow = s > 1.0f ? (s < 65535.0f ? static_cast<u32>(s) : 0xFFFFu) : 1u;
        if (grow < 0xFFFFu - *counter)
            *counter = static_cast<u16>(*counter + grow);
        else
            *counter = 0xFFFF;
        return false;
    }
    *counter = 0;
    return platform::Random() % 100 < chance;
}

void FieldObjectLayer::GetEncounterInfo(char* groupName, char* backgroundName, u8* minLevel, u8* maxLevel,
                                        u16 object) {
    const MapCell* cell = nullptr;
    if (object < objectCount) cell = FindCell(objects[object].x, objects[object].z, nullptr, nullptr);
    if (groupName) {
        const char* name = nullptr;
        if (encounterOverride.enabled) {
            // An override names no zone: any of the map's groups may come.
            if (map && map->encounterGroups.Count() > 0) {
                u8 i = static_cast<u8>(platform::Random() % map->encounterGroups.Count());
                name = map->encounterGroups[i].Get();
            }
        } else if (const EncounterZone* zone = ZoneOf(map, cell); zone && zone->groups.Count() > 0) {
            u8 i = static_cast<u8>(platform::Random() % zone->groups.Count());
            u8 g = zone->groups[i];
            if (g >= 1 && g <= map->encounterGroups.Count()) name = map->encounterGroups[g - 1].Get();
        }
        CopyName(groupName, name);
    }
    if (minLevel) *minLevel = cell ? cell->minLevel : 0;
    if (maxLevel) *maxLevel = cell ? cell->maxLevel : 0;
    if (backgroundName) {
        const char* name = nullptr;
        if (map && cell && cell->background >= 1 && cell->background <= map->groundVariants.Count())
            name = map->groundVariants[cell->background - 1].Get();
        CopyName(backgroundName, name);
    }
}

void FieldObjectLayer::SetEncounterOverride(u8 minSteps, u8 maxSteps, u8 chance) {
    encounterOverride.enabled = 1;
    encounterOverride.minSteps = minSteps;
    encounterOverride.maxSteps = maxSteps;
    encounterOverride.chance = chance;
}
