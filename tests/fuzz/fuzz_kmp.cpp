// Reads arbitrary bytes as a music file (KMP, or a plain MIDI file when they
// start like one) and plays a little of what the sequencer accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/music_file.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/midi.h"

namespace {

constexpr u32 RENDER_FRAMES = 2048;

// Every melodic instrument in turn, and the drum kit, a short note each.
std::vector<u8> EveryInstrument() {
    datakit::MidiBuilder midi(96);
    midi.Tempo(0, 0, 100000);
    for (u32 program = 0; program < 128; ++program) {
        midi.Program(0, program * 24, 0, static_cast<u8>(program));
        midi.Note(0, program * 24, 12, 0, 60, 100);
        midi.Note(0, program * 24, 12, 9, static_cast<u8>(35 + program % 47), 100);
    }
    return midi.Build();
}

} // namespace

// The synthesiser, its SoundFont and every instrument's samples are read
// here, once, and not in the first input that plays a piece: on a busy
// machine that takes longer than the input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::audio::SetPulledMode(true);
    if (!platform::midi::Init()) return 0;
    std::vector<u8> piece = EveryInstrument();
    if (!platform::midi::Load(piece.data(), static_cast<u32>(piece.size()))) return 0;
    platform::midi::SetLoop(false, 0, 0);
    platform::midi::Play(0);
    float out[2 * RENDER_FRAMES];
    for (u32 chunk = 0; chunk < 1000 && platform::midi::IsPlaying(); ++chunk)
        platform::audio::RenderFloat(out, RENDER_FRAMES);
    platform::midi::Stop();
    platform::midi::Unload();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    float out[2 * RENDER_FRAMES];
    platform::audio::RenderFloat(out, RENDER_FRAMES);
    platform::midi::Stop();
    platform::midi::Unload();
    return 0;
}
