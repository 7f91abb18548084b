// The check every test program makes of its environment before its first
// test, on environments made here: the one the run gives (which the check of
// this program passed), with one variable changed.
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace test_support {
namespace {

const char* const SOUNDFONT = "VOSTRELANE_SOUNDFONT";
const char* const UNSET = "<unset>";

struct Change {
    const char* what;
    const char* name;
    // UNSET, or the value; "{file}" and "{folder}" stand for a file and a
    // folder made for the case.
    const char* value;
    // The start of each line the check must give, in order, and no other.
    std::vector<std::string> lines;
};

const Change CHANGES[] = {
    {"none", nullptr, nullptr, {}},
    {"the window's driver unset",
     "SDL_VIDEODRIVER",
     UNSET,
     {"SDL_VIDEODRIVER is unset; it must be offscreen ("}},
    {"the window's driver with more after the right one",
     "SDL_VIDEODRIVER",
     "offscreenx",
     {"SDL_VIDEODRIVER is offscreenx; it must be offscreen ("}},
    {"the sound driver empty", "SDL_AUDIODRIVER", "", {"SDL_AUDIODRIVER is ; it must be dummy ("}},
    {"the sound driver a real one",
     "SDL_AUDIODRIVER",
     "pulseaudio",
     {"SDL_AUDIODRIVER is pulseaudio; it must be dummy ("}},
    {"the rasteriser's threads", "LP_NUM_THREADS", "00", {"LP_NUM_THREADS is 00; it must be 0 ("}},
    {"another SoundFont that is a file",
     SOUNDFONT,
     "{file}",
     {"VOSTRELANE_SOUNDFONT is {file}; it must be /usr/share/sounds/sf2/TimGM6mb.sf2 ("}},
    {"a SoundFont that is a folder",
     SOUNDFONT,
     "{folder}",
     {"VOSTRELANE_SOUNDFONT is {folder}; it must be ",
      "VOSTRELANE_SOUNDFONT names {folder}, which is no file ("}},
    {"a SoundFont that is not there",
     SOUNDFONT,
     "{folder}none.sf2",
     {"VOSTRELANE_SOUNDFONT is {folder}none.sf2; it must be ",
      "VOSTRELANE_SOUNDFONT names {folder}none.sf2, which is no file ("}},
};

std::string Fill(std::string text, const TempDir& dir) {
    for (const auto& [mark, with] : {std::pair<std::string, std::string>{"{file}", dir.File("font.sf2")},
                                     std::pair<std::string, std::string>{"{folder}", dir.File("folder/")}}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
            text.replace(at, mark.size(), with);
    }
    return text;
}

TEST(TestEnvironment, RefusesEachVariableThatIsNotAsTheTestsNeedIt) {
    TempDir dir("vostrelane-environment");
    ASSERT_TRUE(dir.Write("font.sf2", "RIFF"));
    ASSERT_TRUE(dir.Write("folder/inside", ""));
    for (const Change& change : CHANGES) {
        SCOPED_TRACE(change.what);
        std::map<std::string, std::string> changed;
        if (change.name) changed[change.name] = Fill(change.value, dir);
        const std::vector<std::string> lines =
            MissingTestEnvironment([&changed](const char* name) -> const char* {
                auto found = changed.find(name);
                if (found == changed.end()) return std::getenv(name);
                return found->second == UNSET ? nullptr : found->second.c_str();
            });
        ASSERT_EQ(lines.size(), change.lines.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string start = Fill(change.lines[i], dir);
            EXPECT_EQ(lines[i].substr(0, start.size()), start) << lines[i];
        }
    }
}

} // namespace
} // namespace test_support
