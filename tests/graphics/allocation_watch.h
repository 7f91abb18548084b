// The largest single operator new request since Reset, so that tests of
// hostile files can show that nothing was sized from a header alone. The
// graphics test program replaces the global operator new to keep count.
#pragma once

#include <cstddef>

namespace allocation_watch {

void Reset();
std::size_t Largest();

} // namespace allocation_watch
