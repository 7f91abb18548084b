// Placement files from arbitrary bytes: every accepted entry names one of
// the file's monsters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/file_stream.h"
#include "gamedata/game_data_loader.h"

// Parses the input as a placement file and aborts if an accepted record has too many entries, a
// kind outside the name list, or a missing or unsafe name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    PlacementRecord placement;
    if (ParsePlacementFile(stream, &placement)) {
        if (placement.entries.Count() > PLACEMENT_MAX_ENTRIES) std::abort();
        for (const PlacementEntry& e : placement.entries) {
            // Kinds count from zero: with two names, 2 must abort here, before the lookup below.
            if (e.kind >= placement.monsterNames.Count()) std::abort();
            const char* name = placement.monsterNames[e.kind].Get();
            if (!name || !IsSafeDataName(name)) std::abort();
        }
    }
    return 0;
}
