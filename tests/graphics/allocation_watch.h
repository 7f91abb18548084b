// The largest single allocation since Reset, so that tests of hostile files
// can show that nothing was sized from a header alone. The graphics test
// program replaces the global operator new to keep count; under the address
// sanitizer every malloc, the libraries' too, is counted as well.
#pragma once

#include <cstddef>

namespace allocation_watch {

void Reset();
std::size_t Largest();

} // namespace allocation_watch
