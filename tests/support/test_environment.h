// The environment every test program is written for, checked before its
// first test: the offscreen video driver, the silent sound driver, the
// pinned SoundFont and the rasteriser on the calling thread. Without them
// tests still pass on whatever the machine gives (a card, the first font
// found, the rasteriser's own threads), which is what they must not lean
// on. The values are stated here, not read from the list the run sets
// (TEST_ENVIRONMENT in the tests' build file), so a variable dropped from
// that list fails the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Set in a child a test starts of its own program with an environment the
// test chose for it (own_process.h): the child does not check, as its test
// changed that environment on purpose and its parent checked the run's.
inline constexpr const char* TEST_CHILD_VARIABLE = "VOSTRELANE_TEST_CHILD";

// A line for each variable that is not as the tests need it, naming the
// variable, what it is and what it must be; none when all are. The
// variables are those of the process, or what lookup gives for a name
// (null for one unset).
std::vector<std::string> MissingTestEnvironment();
std::vector<std::string> MissingTestEnvironment(const std::function<const char*(const char*)>& lookup);

} // namespace test_support
