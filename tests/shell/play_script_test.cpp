// scripts/play.sh, run over stand-ins for CMake, the package check and the
// game, so that only the script's own choices are seen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteScript(const test_support::TempDir& dir, const std::string& name, const std::string& body) {
    ASSERT_TRUE(dir.Write(name, body));
    ASSERT_EQ(::chmod(dir.File(name).c_str(), 0755), 0);
}

// The commands the script gave CMake, one a line.
std::string RunPlayScript(const char* parallelLevel) {
    test_support::TempDir tree;
    const std::string script = ReadWhole(std::string(VOSTRELANE_TEST_SOURCE_DIR) + "/../scripts/play.sh");
    EXPECT_FALSE(script.empty());
    WriteScript(tree, "scripts/play.sh", script);
    WriteScript(tree, "scripts/install-deps.sh", "#!/bin/sh\nexit 0\n");
    WriteScript(tree, "bin/cmake", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/../cmake.log\"\n");
    WriteScript(tree, "build/default/game/vostrelane", "#!/bin/sh\nexit 0\n");
    std::string command = parallelLevel ? std::string("env CMAKE_BUILD_PARALLEL_LEVEL=") + parallelLevel
                                        : std::string("env -u CMAKE_BUILD_PARALLEL_LEVEL");
    command += " PATH='" + tree.path() + "bin':\"$PATH\"";
    command += " '" + tree.File("scripts/play.sh") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadWhole(tree.File("cmake.log"));
}

TEST(PlayScript, TheBuildHonoursTheParallelLevelOfCMake) {
    struct Case {
        const char* level;
        const char* build;
    };
    const Case cases[] = {
        {"3", "--build --preset default -j 3 --target vostrelane demo_data\n"},
        {nullptr, "--build --preset default --target vostrelane demo_data\n"},
        {"", "--build --preset default --target vostrelane demo_data\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunPlayScript(c.level), "--preset default\n" + std::string(c.build))
            << (c.level ? c.level : "unset");
}

} // namespace
