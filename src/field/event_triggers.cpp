// Where scripts start on the field: the touch entries of the player's cell,
// the person the player faces, and the people a map places with the pages
// that apply to them.
#include <cmath>

#include "base/numeric.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "input/pad_buttons.h"

namespace {

constexpr f32 PI_8 = 3.14159265f / 8.0f;

// The search box in front of the player, strictly inside its bounds.
struct TalkBox {
    f32 x0, x1, z0, z1;
};

TalkBox FacingBox(f32 a, f32 x, f32 z, f32 w) {
    const f32 p = PI_8;
    if (a > -7 * p && a < -5 * p) return {x - 24, x, z, z + 24};
    if (a >= -5 * p && a <= -3 * p) return {x - w, x + w, z, z + 32};
    if (a > -3 * p && a < -p) return {x, x + 24, z, z + 24};
    if (a >= -p && a <= p) return {x, x + 32, z - w, z + w};
    if (a > p && a < 3 * p) return {x, x + 24, z - 24, z};
    if (a >= 3 * p && a <= 5 * p) return {x - w, x + w, z - 32, z};
    if (a > 5 * p && a < 7 * p) return {x - 24, x, z - 24, z};
    return {x - 32, x, z - w, z + w};
}

// The cell coordinate of a position as the trigger memory keeps it.
u8 TriggerCell(f32 v, u8 cellShift) {
    u32 shift = cellShift + 5u;
    // A 16-bit position has no bits left for a larger shift.
    if (shift >= 16) return 0;
    return static_cast<u8>(static_cast<u16>(TruncateToInt(v)) >> shift);
}

} // namespace

const EventScript* EventInterpreter::ScriptAt(u8 script) const {
    if (!map || script >= map->scripts.Count()) return nullptr;
    return &map->scripts[script];
}

u8 EventInterpreter::FindTriggeredScript(u16 object, u16 pressedButtons) {
    if (!map || !objectLayer) return 255;
    f32 x = 0, y = 0, z = 0;
    u8 w = 0, h = 0;
    objectLayer->GetPosition(&x, &y, &z, object);
    objectLayer->GetObjectSize(&w, &h, object);

    u8 cellX = TriggerCell(x, map->cellShift), cellZ = TriggerCell(z, map->cellShift);
    if (cellX != triggerCellX || cellZ != triggerCellZ) ResetTriggerCell();

    f32 lx = 0, lz = 0;
    const MapCell* cell = objectLayer->FindCell(x, z, &lx, &lz);
    for (u32 i = cell ? cell->EventEntryCount() : 0; i-- > 0;) {
        u8 bottom = cell->eventBottoms[i];
        u8 top = static_cast<u8>(bottom + cell->eventHeights[i]);
        if (!(top > y && bottom < y + h)) continue;
        if (cellX == triggerCellX && cellZ == triggerCellZ && i == triggerEntry) continue;
        if (cell->eventIndices[i] >= map->events.Count()) continue;
        u8 needsButton = 0;
        u8 script = ChooseScript(map->events[cell->eventIndices[i]], pressedButtons, &needsButton);
        if (script == 255) continue;
        // A touch page fires once per entry into its cell; one that needs
        // the button fires on every press.
        if (!needsButton) {
            triggerCellX = cellX;
            triggerCellZ = cellZ;
            triggerEntry = static_cast<u8>(i);
        }
        return script;
    }

    if (!(pressedButtons & PAD_CONFIRM)) return 255;
    return FindTalkScript(object, pressedButtons, x, y, z, w, h);
}

u8 EventInterpreter::FindTalkScript(u16 object, u16 pressedButtons, f32 x, f32 y, f32 z, u8 width,
                                    u8 height) {
    f32 fx = 0, fz = 0;
    objectLayer->GetFacing(&fx, &fz, object);
    TalkBox box = FacingBox(std::atan2(-fz, fx), x, z, static_cast<f32>(width));

    f32 best = 5000.0f;
    u8 found = 255;
    for (u32 n = 0; n < map->npcs.Count(); ++n) {
        u8 nw = 0, nh = 0;
        objectLayer->GetMapObjectSize(&nw, &nh, static_cast<u16>(n));
        if (nw == 0 && nh == 0) continue;
        // A hidden person is not there to talk to, even while its moving
        // bit still gives it a size.
        u32 id = static_cast<u32>(objectLayer->mapObjectBase) + n;
        if (id >= objectLayer->objectCount || !(objectLayer->objects[id].flags & OBJECT_IN_USE)) continue;
        f32 px = 0, py = 0, pz = 0;
        objectLayer->GetMapObjectPosition(&px, &py, &pz, static_cast<u16>(n));
        if (!(px > box.x0 && px < box.x1 && pz > box.z0 && pz < box.z1)) continue;
        if (!(py + nh > y && y + height > py)) continue;
        f32 d = std::sqrt((px - x) * (px - x) + (pz - z) * (pz - z));
        if (d < best) {
            best = d;
            found = static_cast<u8>(n);
        }
    }
    if (found == 255 || map->npcs[found].event >= map->events.Count()) return 255;

    u8 script = ChooseScript(map->events[map->npcs[found].event], pressedButtons, nullptr);
    if (script == 255) return 255;
    currentNpc = found;
    const EventScript* s = ScriptAt(script);
    if (!s || !(s->flags & SCRIPT_KEEP_FACING)) objectLayer->SetMapObjectFacing(-fx, -fz, found);
    return script;
}

bool EventInterpreter::IsSavePoint(u16 object) const {
    if (!map) return false;
    if (map->cellShift != 0) return true;
    if (!objectLayer) return false;
    f32 x = 0, y = 0, z = 0, lx = 0, lz = 0;
    objectLayer->GetPosition(&x, &y, &z, object);
    const MapCell* cell = objectLayer->FindCell(x, z, &lx, &lz);
    for (u32 i = cell ? cell->EventEntryCount() : 0; i-- > 0;) {
        if (cell->eventIndices[i] >= map->events.Count()) continue;
        const EventScript* s = ScriptAt(ChooseScript(map->events[cell->eventIndices[i]], 0, nullptr));
        if (s && (s->flags & SCRIPT_SAVE_POINT)) return true;
    }
    return false;
}

void EventInterpreter::PlaceMapNpcs() {
    if (!map || !objectLayer) return;
    objectLayer->RemoveMapObjects();
    for (u32 n = 0; n < map->npcs.Count(); ++n) {
        const MapNpc& npc = map->npcs[n];
        u16 person = static_cast<u16>(n);
        objectLayer->SetMapObjectPositionOnFloor(npc.x, npc.z, npc.floor, person);
        if (npc.event >= map->events.Count()) continue;
        const MapEvent& event = map->events[npc.event];
        u8 page = ChoosePage(event, PAD_CONFIRM, nullptr);
        if (page == 255) continue;
        if (event.pageSheets[page])
            objectLayer->PlaceMapObject(static_cast<u16>(event.pageSheets[page] - 1), person);
        const f32* facing = PLACEMENT_FACINGS[event.pageFacings[page] & 7];
        objectLayer->SetMapObjectFacing(facing[0], facing[1], person);
    }
}

void EventInterpreter::RefreshNpcPages() {
    if (!map || !objectLayer) return;
    objectLayer->RemoveMapObjects();
    for (u32 n = 0; n < map->npcs.Count(); ++n) {
        const MapNpc& npc = map->npcs[n];
        if (npc.event >= map->events.Count()) continue;
        const MapEvent& event = map->events[npc.event];
        // As on entry, a page that needs the button counts: a person whose
        // only page waits to be talked to stays in view.
        u8 page = ChoosePage(event, PAD_CONFIRM, nullptr);
        if (page != 255 && event.pageSheets[page])
            objectLayer->PlaceMapObject(static_cast<u16>(event.pageSheets[page] - 1), static_cast<u16>(n));
    }
}
