// The hash the digests and frame traces print.
#pragma once

#include <string>

#include "types.h"

namespace test_support {

// 64-bit FNV-1a, printed as 16 hex digits by HashText.
u64 Fnv1a(const void* data, size_t size, u64 hash = 0xcbf29ce484222325ull);
std::string HashText(u64 hash);

} // namespace test_support
