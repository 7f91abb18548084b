// The story state's save block and event-command parameter blocks from
// arbitrary bytes. The first byte chooses which: even bytes the save block,
// odd ones a command block of the rest's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_stream.h"
#include "field/event_interpreter.h"
#include "gamedata/game_data_loader.h"

namespace {
volatile u32 sink;
EventInterpreter* interpreter = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    interpreter = new EventInterpreter;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const u8* rest = data + 1;
    u32 length = static_cast<u32>(size - 1);
    if (data[0] & 1) {
        EventCommandRecord r;
        EventInterpreter::ParseCommandParams(&r, rest, length);
        u32 sum = r.bytes.Count() + r.words.Count() + r.dwords.Count();
        for (const OwnedText& s : r.strings)
            sum += static_cast<u32>(std::strlen(s.Get()));
        for (u16 w : r.words)
            sum += w;
        for (u32 d : r.dwords)
            sum += d;
        sink = sum;
        return 0;
    }
    FileStream stream;
    if (!stream.OpenMemory(rest, length)) return 0;
    bool ok = interpreter->LoadState(stream);
    u32 sum = 0;
    for (u32 n = 0; n < 256; ++n)
        sum += interpreter->GetVariable(static_cast<u8>(n));
    // A failed load leaves nothing behind.
    if (!ok && sum != 0) std::abort();
    sink = sum;
    return 0;
}
