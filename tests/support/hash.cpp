/*
 * Hashes bytes one at a time and writes a hash as text of fixed width.
 */
#include "support/hash.h"

#include <cstdio>

namespace test_support {

// Passing an earlier result as hash continues it over further data; size 0 returns hash unchanged.
u64 Fnv1a(const void* data, size_t size, u64 hash) {
    const auto* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string HashText(u64 hash) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace test_support
