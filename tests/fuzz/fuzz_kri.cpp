// Item files from arbitrary bytes: the parse must refuse or accept without
// reading outside the block, and what it accepts must be safe to use.
#include <cstddef>
#include <cstdint>

#include "gamedata/game_data_loader.h"
#include "shell/file_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    ItemFileRecord item{};
    if (ParseItemFile(stream, &item)) {
        volatile u32 sum = 0;
        if (ItemHasParameters(item, item.category))
            for (u32 i = 0; i < item.byteCount; ++i)
                sum = sum + item.bytes[i];
        for (u32 i = 0; i < item.wordCount; ++i)
            sum = sum + item.words[i];
        for (u32 i = 0; i < item.dwordCount; ++i)
            sum = sum + item.dwords[i];
    }
    gameDataLoader.FreeItemRecord(&item);
    return 0;
}
