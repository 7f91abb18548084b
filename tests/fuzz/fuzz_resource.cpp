// The resource reader over arbitrary bytes, driven by the bytes themselves:
// every read and seek must stay inside the resource.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/resource_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    // The first half of the input is a script of operations, the rest the
    // resource, held in its own exact-size block so a stray read shows.
    const size_t split = size / 2;
    std::vector<u8> resource(data + split, data + size);
    ResourceBytes reader;
    reader.Attach(resource.empty() ? nullptr : resource.data(), static_cast<u32>(resource.size()));
    volatile u32 sum = 0;
    char text[300];
    for (size_t i = 0; i < split; ++i) {
        const u8 op = data[i];
        switch (op & 7) {
        case 0: {
            u8 v = 0;
            if (reader.ReadU8(&v)) sum = sum + v;
            break;
        }
        case 1: {
            u16 v = 0;
            if (reader.ReadU16(&v)) sum = sum + v;
            break;
        }
        case 2: {
            u32 v = 0;
            if (reader.ReadU32(&v)) sum = sum + v;
            break;
        }
        case 3: {
            i32 n = static_cast<i32>(op >> 3) - 8;
            const u32 got = reader.ReadString(text, n);
            for (u32 k = 0; k < got; ++k)
                sum = sum + static_cast<u8>(text[k]);
            break;
        }
        case 4:
            reader.Seek(static_cast<u32>(op >> 3) * 3u);
            break;
        case 5:
            reader.Seek(reader.Tell() + (static_cast<u32>(op) << 24));
            break;
        case 6: {
            i16 v = 0;
            if (reader.ReadI16(&v)) sum = sum + static_cast<u16>(v);
            break;
        }
        default: {
            i32 v = 0;
            if (reader.ReadI32(&v)) sum = sum + static_cast<u32>(v);
            break;
        }
        }
    }
    return 0;
}
