/*
 * Checks a rendered frame against a stored PNG, or rewrites that PNG when the environment asks for
 * it. Pixels that are far off are counted, and a frame with too many of them is written out as a
 * PNG and fails.
 */
#include "support/golden.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/image.h"

namespace test_support {

namespace {
constexpr u32 WIDTH = 640;
constexpr u32 HEIGHT = 480;
constexpr int CHANNEL_TOLERANCE = 24;
} // namespace

bool MatchesGolden(const std::string& folder, const std::string& name, const std::vector<u8>& frame,
                   std::string* message, u32 maxFarPixels) {
    std::string goldenPath =
        std::string(VOSTRELANE_TEST_SOURCE_DIR) + "/" + folder + "/golden/" + name + ".png";
    // Checked before the update branch, so an unread frame never replaces a golden; it also keeps
    // the indexing below within the frame.
    if (frame.size() != WIDTH * HEIGHT * 4) {
        if (message) *message = "the frame could not be read";
        return false;
    }
    const char* update = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
    if (update && update[0] == '1') {
        bool written = platform::WritePng(goldenPath.c_str(), WIDTH, HEIGHT, frame.data());
        if (message) *message = written ? "golden written" : "golden could not be written";
        return written;
    }
    std::ifstream in(goldenPath, std::ios::binary);
    std::vector<u8> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::Image golden;
    if (png.empty() || !platform::DecodeImage(png.data(), static_cast<u32>(png.size()), &golden) ||
        golden.width != WIDTH || golden.height != HEIGHT) {
        if (message) *message = "no usable golden at " + goldenPath;
        return false;
    }
    u32 differing = 0;
    for (u32 i = 0; i < WIDTH * HEIGHT; ++i) {
        // Alpha is left out, and the break counts a pixel once however many channels are off. 100
        // against 124 gives -24 and passes; 100 against 125 gives -25 and counts.
        for (u32 c = 0; c < 3; ++c) {
            int d = int(frame[i * 4 + c]) - int(golden.pixels[i * 4 + c]);
            if (d > CHANNEL_TOLERANCE || d < -CHANNEL_TOLERANCE) {
                ++differing;
                break;
            }
        }
    }
    // With the default limit 1536 differing pixels pass and 1537 fail.
    if (differing <= maxFarPixels) return true;
    std::string actual = std::string(VOSTRELANE_TEST_BINARY_DIR) + "/" + name + ".actual.png";
    platform::WritePng(actual.c_str(), WIDTH, HEIGHT, frame.data());
    if (message)
        *message = std::to_string(differing) + " pixels differ from " + goldenPath + "; frame in " + actual;
    return false;
}

} // namespace test_support
