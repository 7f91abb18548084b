// A little-endian byte stream over a resource's bytes. Every read stays
// inside the bytes: a read that would pass their end leaves its output as it
// was and the position where it was.
#pragma once

#include <cstddef>

#include "types.h"

class ResourceBytes {
  public:
    void Attach(const u8* data, u32 size);
    void Detach();
    bool IsAttached() const { return data != nullptr; }

    u32 GetSize() const { return size; }
    u32 Tell() const { return position; }
    // Any position may be set; reads beyond the end then find nothing.
    void Seek(u32 newPosition) { position = newPosition; }

    // Writes an empty string into out, then copies the next n bytes over it
    // with no terminator after them. Only the bytes that remain are copied;
    // n of 0 or less copies nothing. Returns the count copied.
    u32 ReadString(char* out, i32 n);
    bool ReadU8(u8* out);
    bool ReadI8(i8* out);
    bool ReadU16(u16* out);
    bool ReadI16(i16* out);
    bool ReadU32(u32* out);
    bool ReadI32(i32* out);

  private:
    bool Has(u32 n) const { return data && position <= size && size - position >= n; }

    const u8* data = nullptr;
    u32 size = 0;
    u32 position = 0;
};
