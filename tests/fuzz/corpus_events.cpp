// Seeds for the story-state and command-block target.
#include <string>
#include <vector>

#include "corpus.h"
#include "datakit/gamedata_writer.h"
#include "mkdemo/field_world.h"

namespace {

// The first byte says what the rest is: 0 goes before a story state, 1 before a command block.
std::vector<unsigned char> Tagged(unsigned char tag, const std::vector<u8>& bytes) {
    std::vector<unsigned char> out{tag};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

} // namespace

FUZZ_CORPUS(event_state) {
    std::vector<u8> state(32, 0);
    state[0] = 0x01;
    // Together with the byte above, this sets the lowest bit of the first byte and the highest bit
    // of the last, the two ends of the 256 bits.
    state[31] = 0x80;
    // 256 numbers follow the bits, in the form with seven bits per byte. Number 0 takes five bytes
    // and holds 0xFFFFFFFF, number 1 takes two and holds 128. The others take one byte, so 200 is
    // written as 72.
    for (u32 n = 0; n < 256; ++n) {
        if (n == 0)
            state.insert(state.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
        else if (n == 1)
            state.insert(state.end(), {0x80, 0x01});
        else
            state.push_back(static_cast<u8>(n & 0x7F));
    }
    fuzz_corpus::WriteSeed("state", Tagged(0, state));
    fuzz_corpus::WriteSeed("message", Tagged(1, datakit::EventBlock({"hello", "world"}, {1, 2},
                                                                    {16, 320, 608, 96}, {0xDEADBEEFu})));
    fuzz_corpus::WriteSeed("flags", Tagged(1, datakit::EventBlock({}, {3, 9})));
}

// Every script of the demo world, and one of each command of the game.
FUZZ_CORPUS(event_commands) {
    // Counts on across all maps, so no script overwrites the file of an earlier one.
    u32 n = 0;
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        for (const datakit::ScriptDesc& s : d.scripts)
            datakit::WriteScript(fuzz_corpus::SeedFolder() + "demo_" + std::to_string(n++) + ".red", s);
    datakit::ScriptDesc all;
    for (u8 id = 0; id <= 20; ++id)
        for (u8 sub = 0; sub < 3; ++sub)
            all.commands.push_back(
                {static_cast<u16>(id << 8 | sub),
                 datakit::EventBlock({"dm_00"}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {16, 32, 64, 48, 2, 3}, {7})});
    datakit::WriteScript(fuzz_corpus::SeedFolder() + "every_command.red", all);
}
