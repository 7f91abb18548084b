/*
 * Builds a small map in memory and points the single global event interpreter at it, so a second
 * object alive at the same time would take the first one's place.
 */
#include "support/script_map.h"

#include "field/event_interpreter.h"

namespace test_support {

ScriptMap::ScriptMap(const std::vector<std::vector<datakit::PageDesc>>& events,
                     const std::vector<datakit::ScriptDesc>& scripts,
                     const std::vector<datakit::NpcDesc>& npcs) {
    datakit::MapDesc desc;
    desc.sizeX = 4;
    desc.sizeZ = 4;
    desc.events = events;
    desc.npcs = npcs;
    map = datakit::MakeMapWithScripts(desc, scripts);
    // Clears whatever an earlier test left behind.
    eventInterpreter = EventInterpreter();
    eventInterpreter.SetMap(&map);
}

ScriptMap::~ScriptMap() {
    map = {};
    eventInterpreter = EventInterpreter();
}

} // namespace test_support
