// Rendering ten seconds of the game's sound: eight looping effects at
// their own rates plus a busy music track through the synthesiser, in the
// block size the sound card asks for. "core_share" is the part of one core
// the mix takes while it plays in real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/sound_device.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/midi.h"

namespace {

std::vector<u8> Song() {
    datakit::MidiBuilder midi(96);
    midi.Tempo(0, 0, 400000);
    const u8 programs[4] = {0, 33, 48, 73};
    for (u8 ch = 0; ch < 4; ++ch)
        midi.Program(0, 0, ch, programs[ch]);
    for (u32 bar = 0; bar < 16; ++bar) {
        for (u32 step = 0; step < 8; ++step) {
            u32 tick = bar * 384 + step * 48;
            midi.Note(0, tick, 44, 0, static_cast<u8>(60 + (step * 5 + bar) % 12), 90);
            midi.Note(0, tick, 44, 3, static_cast<u8>(72 + (step * 7) % 12), 80);
        }
        midi.Note(0, bar * 384, 380, 1, static_cast<u8>(36 + bar % 5), 100);
        for (u8 k : {60, 64, 67})
            midi.Note(0, bar * 384, 380, 2, static_cast<u8>(k + bar % 3), 70);
        for (u32 beat = 0; beat < 4; ++beat)
            midi.Note(0, bar * 384 + beat * 96, 20, 9, beat % 2 ? 38 : 36, 100);
    }
    return midi.Build();
}

void RenderTenSeconds(benchmark::State& state) {
    platform::audio::SetPulledMode(true);
    SoundDevice device;
    device.Init();
    device.CreateSources(8);
    device.CreateVoices(8);
    const u32 rates[8] = {11025, 22050, 44100, 11025, 22050, 44100, 22050, 11025};
    for (u16 i = 0; i < 8; ++i) {
        bool wide = i % 2 == 0;
        std::vector<u8> pcm = wide ? datakit::SineTone16(rates[i], rates[i], 200.0 + 50 * i, 0.1)
                                   : datakit::SineTone8(rates[i], rates[i], 200.0 + 50 * i, 0.1);
        device.LoadSourceFromPcm(static_cast<u16>(rates[i]), wide ? 16 : 8, static_cast<u32>(pcm.size()),
                                 pcm.data(), i);
        device.DuplicateIntoVoice(i, i);
        device.PlayVoice(DSBPLAY_LOOPING, i);
    }
    platform::midi::Init();
    std::vector<u8> song = Song();
    platform::midi::Load(song.data(), static_cast<u32>(song.size()));
    platform::midi::SetLoop(true, 0, 0);
    platform::midi::Play(0);

    constexpr u32 SECONDS = 10;
    constexpr u32 BLOCK = 1024;
    std::vector<i16> out(2 * BLOCK);
    for (auto _ : state) {
        for (u32 done = 0; done < SECONDS * platform::audio::OUTPUT_RATE; done += BLOCK)
            platform::audio::Render(out.data(), BLOCK);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(SECONDS * state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    platform::midi::Unload();
    platform::midi::Shutdown();
}

} // namespace

BENCHMARK(RenderTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();
