// Event-script files from arbitrary bytes; every accepted command block is
// read by its own counts, as the command parser reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_stream.h"
#include "gamedata/game_data_loader.h"

namespace {
volatile u32 sink;

void ReadBlock(const u8* block, u32 length) {
    // The lists by their counts; past a block's end the padding reads as
    // empty lists.
    const u8* p = block;
    u32 sum = 0;
    u8 strings = *p++;
    for (u32 i = 0; i < strings; ++i)
        p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
    for (u32 size : {1u, 2u, 4u}) {
        u8 count = *p++;
        for (u32 i = 0; i < count * size; ++i)
            sum += *p++;
    }
    if (p > block + length + EVENT_BLOCK_PADDING) std::abort();
    // Fixed offsets read straight from the block by the flag command and
    // the person-page switch.
    sum += block[2] + block[3] + block[6] + block[7];
    sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    EventScript script{};
    if (ParseEventScript(stream, &script)) {
        for (u32 i = 0; i < script.CommandCount(); ++i) {
            if (!EventBlockIsWellFormed(script.blocks[i].Data(), script.blockLengths[i])) std::abort();
            ReadBlock(script.blocks[i].Data(), script.blockLengths[i]);
        }
    }
    return 0;
}
