// A disk that takes only part of a file, in a child process of the test.
#pragma once

#include <functional>
#include <string>

#include "types.h"

namespace test_support {

// Runs body in a child process whose writes stop after `room` bytes of a
// file, as on a full disk; the child's exit code (body's result), or -1 when
// it did not exit by itself.
// With `said`, what the child wrote on stderr is put there.
int ExitCodeOnFullDisk(u64 room, const std::function<int()>& body, std::string* said = nullptr);

} // namespace test_support
