// A map made in memory with the given events and scripts, installed in the
// global event interpreter for the life of the object.
#pragma once

#include <vector>

#include "datakit/gamedata_writer.h"
#include "gamedata/data_records.h"

namespace test_support {

class ScriptMap {
  public:
    // A 4 x 4 map; events refer to scripts by 1-based number.
    ScriptMap(const std::vector<std::vector<datakit::PageDesc>>& events,
              const std::vector<datakit::ScriptDesc>& scripts,
              const std::vector<datakit::NpcDesc>& npcs = {});
    // Frees the map and leaves the interpreter as new.
    ~ScriptMap();
    ScriptMap(const ScriptMap&) = delete;
    ScriptMap& operator=(const ScriptMap&) = delete;

    MapRecord map{};
};

} // namespace test_support
