#include "support/script_map.h"

#include <string>

#include "field/event_interpreter.h"
#include "gamedata/game_data_loader.h"

namespace test_support {

ScriptMap::ScriptMap(const std::vector<std::vector<datakit::PageDesc>>& events,
                     const std::vector<datakit::ScriptDesc>& scripts,
                     const std::vector<datakit::NpcDesc>& npcs) {
    datakit::MapDesc desc;
    desc.sizeX = 4;
    desc.sizeZ = 4;
    desc.events = events;
    desc.npcs = npcs;
    for (size_t i = 0; i < scripts.size(); ++i)
        desc.eventFiles.push_back("e_" + std::to_string(i));
    map = datakit::MakeMapRecord(desc);
    if (!scripts.empty()) map.scripts = new EventScript[scripts.size()]();
    for (size_t i = 0; i < scripts.size(); ++i)
        map.scripts[i] = datakit::MakeEventScript(scripts[i]);
    eventInterpreter = EventInterpreter();
    eventInterpreter.SetMap(&map);
}

ScriptMap::~ScriptMap() {
    gameDataLoader.FreeMapRecord(&map);
    eventInterpreter = EventInterpreter();
}

} // namespace test_support
