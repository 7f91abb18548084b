/*
 * Turns a block of bytes owned by someone else into integers and raw runs of characters, with one
 * position that successful reads move forward. Only the pointer is kept, so the bytes must outlive
 * the attachment. Signed reads go through the unsigned read of the same width, which does the
 * bounds check.
 */
#include "resource_bytes.h"

#include <cstring>

void ResourceBytes::Attach(const u8* bytes, u32 byteCount) {
    data = bytes;
    // A null block gets size 0 whatever count came with it.
    size = bytes ? byteCount : 0;
    position = 0;
}

void ResourceBytes::Detach() {
    data = nullptr;
    size = 0;
    position = 0;
}

u32 ResourceBytes::ReadString(char* out, i32 n) {
    if (!data || !out) return 0;
    out[0] = 0;
    if (n <= 0 || position >= size) return 0;
    u32 count = static_cast<u32>(n);
    // With size 10 and position 8, a request for 5 is cut to 2. The test above keeps position
    // below size, so the subtraction can't wrap.
    if (count > size - position) count = size - position;
    std::memcpy(out, data + position, count);
    position += count;
    return count;
}

bool ResourceBytes::ReadU8(u8* out) {
    if (!Has(1)) return false;
    *out = data[position++];
    return true;
}

bool ResourceBytes::ReadI8(i8* out) {
    u8 v;
    if (!ReadU8(&v)) return false;
    *out = static_cast<i8>(v);
    return true;
}

bool ResourceBytes::ReadU16(u16* out) {
    if (!Has(2)) return false;
    *out = static_cast<u16>(data[position] | (data[position + 1] << 8));
    position += 2;
    return true;
}

bool ResourceBytes::ReadI16(i16* out) {
    u16 v;
    if (!ReadU16(&v)) return false;
    *out = static_cast<i16>(v);
    return true;
}

bool ResourceBytes::ReadU32(u32* out) {
    if (!Has(4)) return false;
    *out = static_cast<u32>(data[position]) | (static_cast<u32>(data[position + 1]) << 8) |
           (static_cast<u32>(data[position + 2]) << 16) | (static_cast<u32>(data[position + 3]) << 24);
    position += 4;
    return true;
}

bool ResourceBytes::ReadI32(i32* out) {
    u32 v;
    if (!ReadU32(&v)) return false;
    *out = static_cast<i32>(v);
    return true;
}
