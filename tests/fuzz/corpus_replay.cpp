// Seeds for the replay-script target: a hand-written script with every
// kind of line, a recorded one, and a frame trace.
#include <string>
#include <vector>

#include "corpus.h"

namespace {
void Seed(const char* name, const std::string& text) {
    fuzz_corpus::WriteSeed(name, std::vector<unsigned char>(text.begin(), text.end()));
}
} // namespace

FUZZ_CORPUS(replay_script) {
    Seed("by_hand", "# hold Right for 40 ticks, tap the confirm key\n"
                    "seed 12345\ntime 1700000000\ndata demo\nsystem start.vls\npad Test Pad\n"
                    "100 Right\n+40\n+5 Space B3 HatUp X=-10 Y=4\n+1\n200 Escape\n"
                    "digest 150 100\nend 300\n");
    Seed("recorded", "# Recorded from a run of 85 ticks.\nseed 1797600807\ndata demo\n"
                     "10 Space\n11\n40 Left Up\n44\n85 Close\nend 85\n");
    Seed("trace", "1 742a0703fa4da325\n2 5c6d837f051a33aa\n40 2e43feea2a3812e1\n200 2e43feea2a3812e1\n");
    Seed("trace_words",
         "1 742a0703fa4da325\n2 5c6d837f051a33aa words \"(C) 2026\" \"say \\\"hi\\\"\\n\\x09\"\n"
         "40 2e43feea2a3812e1 words\n200 2e43feea2a3812e1\n");
}
