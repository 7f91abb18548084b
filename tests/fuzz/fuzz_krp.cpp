// Placement files from arbitrary bytes: every accepted entry names one of
// the file's monsters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gamedata/game_data_loader.h"
#include "shell/file_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    PlacementRecord placement{};
    if (ParsePlacementFile(stream, &placement)) {
        if (placement.entryCount > PLACEMENT_MAX_ENTRIES) std::abort();
        for (u32 i = 0; i < placement.entryCount; ++i) {
            const char* name = placement.monsterNames[placement.entries[i].kind];
            if (!name || !IsSafeDataName(name)) std::abort();
        }
    }
    gameDataLoader.FreePlacementRecord(&placement, nullptr);
    return 0;
}
