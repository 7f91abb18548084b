// A test that needs its process as it starts (no sound output opened by an
// earlier test of the program, a variable of the environment set or unset)
// runs its body in a child: this same program, run on that one test alone.
// The body sits in a test of a suite named DISABLED_..., which no run of the
// program starts by itself and ctest does not list; the test that starts it
// is the one every run sees.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct OwnProcess {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    int seconds = 60; // the child is ended past this, and the test fails
};

// Runs childTest ("DISABLED_Suite.Name") of this program in a process of its
// own and fails the calling test unless it ran and passed; a child that
// skipped itself fails it too, since the child's process is the one the body
// asked for.
void RunInOwnProcess(const char* childTest, const OwnProcess& process = {});

} // namespace test_support
