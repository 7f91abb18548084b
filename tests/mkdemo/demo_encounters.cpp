/*
 * Flattens the demo world into one entry per map, zone and group, folding a zone's cells into one
 * level range and backdrop that its groups share.
 */
#include "demo_encounters.h"

#include <algorithm>

#include "mkdemo/field_world.h"

namespace mkdemo_test {

std::vector<Encounter> DemoEncounters(bool asDrawn) {
    std::vector<Encounter> out;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld()) {
        const datakit::MapDesc& m = d.map;
        for (size_t z = 0; z < m.zones.size(); ++z) {
            Encounter cells;
            cells.map = d.name;
            for (const datakit::CellDesc& c : m.cells) {
                if (c.noEncounter || c.zone != z) continue;
                cells.minLevel = std::min(cells.minLevel, c.minLevel);
                cells.maxLevel = std::max(cells.maxLevel, c.maxLevel);
                // Backdrop numbers count from 1; 0 or one past the list keeps an earlier cell's,
                // and the last valid one wins.
                if (c.background >= 1 && c.background <= m.groundVariants.size())
                    cells.background = m.groundVariants[c.background - 1];
            }
            // Still 0 when no cell with encounters names the zone.
            if (cells.maxLevel == 0) continue;
            std::vector<u8> groups = m.zones[z].groups;
            if (!asDrawn) {
                // unique drops only equal neighbours, hence the sort: 3, 1, 3 becomes 1, 3.
                std::sort(groups.begin(), groups.end());
                groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
            }
            for (u8 g : groups) {
                Encounter e = cells;
                e.group = m.encounterGroups.at(g - 1);
                out.push_back(e);
            }
        }
    }
    return out;
}

} // namespace mkdemo_test
