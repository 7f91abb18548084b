// Seeds for the data set's stamps: which folders hold one (two bytes), then
// each one's text, cut by zero bytes, as datakit writes them.
#include <string>
#include <vector>

#include "corpus.h"
#include "datakit/data_set_stamp.h"

namespace {

std::vector<unsigned char> Stamps(unsigned present, const std::vector<std::string>& texts) {
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(present & 0xFF),
                                        static_cast<unsigned char>(present >> 8)};
    for (const std::string& text : texts) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace

FUZZ_CORPUS(data_set) {
    const std::string id = "3f9a1c0de4b27788";
    const std::vector<std::string> whole(10, id);
    fuzz_corpus::WriteSeed("whole", Stamps(0x3FF, whole));
    std::vector<std::string> moving = whole;
    moving[0] = datakit::MOVING_IN_STAMP_TEXT;
    fuzz_corpus::WriteSeed("moving_in", Stamps(0x3FF, moving));
    std::vector<std::string> mixed = whole;
    mixed[6] = "77aa00c1d2e3f405";
    fuzz_corpus::WriteSeed("mixed", Stamps(0x3FF, mixed));
    fuzz_corpus::WriteSeed("one_unstamped", Stamps(0x3FF & ~(1u << 4), whole));
    // The first folder the odd one out: its stamp empty, or another build's.
    std::vector<std::string> firstOdd = whole;
    firstOdd[0] = "";
    fuzz_corpus::WriteSeed("first_empty", Stamps(0x3FF, firstOdd));
    firstOdd[0] = "77aa00c1d2e3f405";
    fuzz_corpus::WriteSeed("first_differs", Stamps(0x3FF, firstOdd));
    fuzz_corpus::WriteSeed("none", Stamps(0, {}));
}
