// A save file from arbitrary bytes, read block by block as a load reads it,
// checked as a load checks it (its maps read from a small game folder), and
// put in place when all is sound. A refused file must leave the running
// game untouched; an accepted one must leave a party the field can enter
// (the map it resumes on readable, safe map names, each character on a place
// of its map, items the inventory could hold, gauges within their maxima,
// strategies and ailments a game makes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_stream.h"
#include "datakit/gamedata_writer.h"
#include "field/event_interpreter.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "platform/files.h"
#include "screens/save_session.h"

namespace {

// The maps the seed saves stand on: two that read and one the map reader
// refuses.
std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    platform::RemoveTree(Folder().c_str());
}

void MakeFolder() {
    Folder() = platform::MakeTempDirectory("fuzz-save");
    if (Folder().empty() || !datakit::UseGameDataFolder(Folder())) std::abort();
    // 12 x 12 cells of 32 units with four floors each.
    datakit::MapDesc field;
    field.sizeX = field.sizeZ = 12;
    field.startEvent = 255;
    datakit::CellDesc cell;
    cell.shapes = {{0, {0, 0, 0, 0}}, {0, {40, 0, 0, 0}}, {0, {80, 0, 0, 0}}, {0, {120, 0, 0, 0}}};
    field.cells.assign(12 * 12, cell);
    datakit::MapDesc damaged;
    damaged.cellShift = 27;
    if (!datakit::WriteMapInto(Folder(), "dm_10_7", field) ||
        !datakit::WriteMapInto(Folder(), "dm_21", field) ||
        !datakit::WriteMapInto(Folder(), "dm_01_0", damaged))
        std::abort();
    std::atexit(RemoveFolder);
}

SaveFileData* stagingData = nullptr;

} // namespace

// The game folder is written here, once, and not in the first input, whose
// time limit is the input's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeFolder();
    stagingData = new SaveFileData;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    SaveFileData& staging = *stagingData;
    staging = SaveFileData{};
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    eventInterpreter.ClearFlagsAndVariables();
    eventInterpreter.SetVariable(9, 99);
    bool ok = true;
    for (u8 step = 1; step < SAVE_STEP_COUNT && ok; ++step)
        ok = ReadSaveBlock(stream, step, &staging);
    ok = ok && SaveFileCanResume(staging);
    if (!ok) {
        // Nothing of the running game was touched by the reads.
        if (eventInterpreter.GetVariable(9) != 99) std::abort();
        return 0;
    }
    ApplySaveFileData(staging);
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const char* name = partyBlock.mapName[i].Get();
        if (name && !IsSafeDataName(name)) std::abort();
        const InventoryList& l = partyBlock.inventories[i];
        for (u8 n = 0; n < l.entries.Count(); ++n)
            if (!l.entries[n].name || l.entries[n].quantity == 0 ||
                l.entries[n].quantity > ITEM_QUANTITY_LIMIT)
                std::abort();
    }
    if (partyBlock.currentMember >= PARTY_SIZE) std::abort();
    const char* resumes = partyBlock.mapName[partyBlock.partyUnited ? 0 : partyBlock.currentMember].Get();
    if (MapRecord map; !resumes || !gameDataLoader.LoadMapFile(resumes, &map)) std::abort();
    for (u8 i = 0; i < staging.GroupCount(); ++i) {
        const char* name = partyBlock.mapName[i].Get();
        if (!name) continue;
        MapRecord map;
        if (!gameDataLoader.LoadMapFile(name, &map) ||
            !IsPlaceOnMap(map, partyBlock.mapX[i], partyBlock.mapZ[i], partyBlock.mapFloor[i]))
            std::abort();
    }
    for (const PartyMember& m : partyBlock.members)
        if (m.hp > m.maxHp || m.ap > m.maxAp || !IsStrategyInRange(m.strategy) ||
            (m.ailments & ~AILMENTS_LASTING) != 0)
            std::abort();
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        FreeInventoryList(i);
        ResetActor(&partyBlock.members[i]);
    }
    partyBlock = PartyBlock{};
    return 0;
}
