// Reads arbitrary bytes as a music file (KMP, or a plain MIDI file when they
// start like one) and plays a little of what the sequencer accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/music_file.h"
#include "platform/audio.h"
#include "platform/midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        platform::audio::SetPulledMode(true);
        return platform::midi::Init();
    }();
    (void)ready;
    if (size > 1u << 20) return 0;
    bool midi = size >= 4 && std::memcmp(data, "MThd", 4) == 0;
    MusicFileReader reader;
    if (!reader.OpenMemory(data, static_cast<u32>(size), midi ? ".mid" : ".kmp")) return 0;
    std::vector<u8> body(reader.GetBodyLength());
    if (!reader.ReadBody(body.data())) return 0;
    if (!platform::midi::Load(body.data(), static_cast<u32>(body.size()))) return 0;
    u32 length = platform::midi::GetLength();
    platform::midi::SetLoop(reader.GetLoopKind(1) == 1, reader.GetLoopValue(1) + 768, length);
    platform::midi::Play(length / 3);
    float out[2 * 2048];
    platform::audio::RenderFloat(out, 2048);
    platform::midi::Stop();
    platform::midi::Unload();
    return 0;
}
