// Item files from arbitrary bytes: the parse must refuse or accept without
// reading outside the block, and what it accepts must be safe to use.
#include <cstddef>
#include <cstdint>

#include "base/file_stream.h"
#include "gamedata/game_data_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    ItemFileRecord item;
    if (ParseItemFile(stream, &item)) {
        volatile u32 sum = 0;
        if (ItemHasParameters(item, item.category))
            for (u8 b : item.bytes)
                sum = sum + b;
        for (u16 w : item.words)
            sum = sum + w;
        for (u32 d : item.dwords)
            sum = sum + d;
    }
    return 0;
}
