// The main of every test program: gtest's, with the check of the tests'
// environment ahead of the first test.
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_support {
namespace {

struct Needed {
    const char* name;
    const char* value;
    const char* why;
};

const Needed NEEDED[] = {
    {"SDL_VIDEODRIVER", "offscreen", "windows open on no screen"},
    {"SDL_AUDIODRIVER", "dummy", "no sound card is opened"},
    {"VOSTRELANE_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2",
     "the music is heard with this font, not the first the machine has"},
    {"LP_NUM_THREADS", "0", "the software rasteriser draws on the calling thread, not on threads of its own"},
};

bool IsFile(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::vector<std::string> MissingTestEnvironment(const std::function<const char*(const char*)>& lookup) {
    std::vector<std::string> missing;
    for (const Needed& needed : NEEDED) {
        const char* value = lookup(needed.name);
        if (!value) {
            missing.push_back(std::string(needed.name) + " is unset; it must be " + needed.value + " (" +
                              needed.why + ")");
        } else if (std::string(value) != needed.value) {
            missing.push_back(std::string(needed.name) + " is " + value + "; it must be " + needed.value +
                              " (" + needed.why + ")");
        }
    }
    const char* font = lookup("VOSTRELANE_SOUNDFONT");
    if (font && !IsFile(font)) {
        missing.push_back(std::string("VOSTRELANE_SOUNDFONT names ") + font +
                          ", which is no file (the timgm6mb-soundfont package has it)");
    }
    return missing;
}

std::vector<std::string> MissingTestEnvironment() {
    return MissingTestEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

} // namespace test_support

// A test that fails in gtest's global set-up is reported skipped, which
// ctest counts as passed; so the check is here, and ends the program. The
// list of the tests (ctest's discovery, at build time) needs no environment.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !std::getenv(test_support::TEST_CHILD_VARIABLE)) {
        const std::vector<std::string> missing = test_support::MissingTestEnvironment();
        if (!missing.empty()) {
            std::fprintf(stderr,
                         "%s: the tests' environment is not the one they are written for, so no test runs:\n",
                         argv[0]);
            for (const std::string& line : missing)
                std::fprintf(stderr, "  %s\n", line.c_str());
            std::fprintf(stderr,
                         "ctest sets it; to run a program by hand, from " VOSTRELANE_TEST_BINARY_DIR ":\n"
                         "  env $(cat test_environment.txt) ../bin/<program> ...\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
