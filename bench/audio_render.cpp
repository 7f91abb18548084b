// The game's sound: ten seconds of it rendered (eight looping effects at
// their own rates plus a busy music track through the synthesiser, in the
// block size the sound card asks for; "core_share" is the part of one core
// the mix takes while it plays in real time), and the change of piece.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_device.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/audio_internal.h"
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

// A piece whose channels begin on these programs, each playing a line, with
// or without the drums.
std::vector<u8> PieceWith(std::initializer_list<u8> programs, bool drums, u32 seed) {
    datakit::MidiBuilder midi(96);
    midi.Tempo(0, 0, 450000);
    u8 channel = 0;
    for (u8 program : programs) {
        midi.Program(0, 0, channel, program);
        midi.Controller(0, 0, channel, 7, 100);
        midi.Controller(0, 0, channel, 10, static_cast<u8>(40 + 12 * channel));
        midi.Controller(0, 0, channel, 91, 60);
        midi.Controller(0, 0, channel, 11, 127);
        ++channel;
    }
    for (u32 bar = 0; bar < 8; ++bar)
        for (u8 ch = 0; ch < channel; ++ch)
            for (u32 step = 0; step < 4; ++step)
                midi.Note(0, bar * 384 + step * 96, 90, ch,
                          static_cast<u8>(36 + 12 * (ch % 4) + (step * 5 + bar + seed) % 12), 90);
    if (drums)
        for (u32 beat = 0; beat < 32; ++beat)
            midi.Note(0, beat * 96, 20, 9, beat % 2 ? 38 : 36, 100);
    return midi.Build();
}

class SoundThread {
  public:
    SoundThread() : thread_([this] { Run(); }) {}
    ~SoundThread() {
        running_ = false;
        thread_.join();
    }
    // Waits until the thread has mixed this many more periods.
    void Periods(u32 n) {
        u32 until = periods_.load() + n;
        while (periods_.load() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double WaitMaxMs() const { return waitMax_.load(); }
    double MixMaxMs() const { return mixMax_.load(); }

  private:
    using Clock = std::chrono::steady_clock;
    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    static void Raise(std::atomic<double>& max, double v) {
        double seen = max.load();
        while (v > seen && !max.compare_exchange_weak(seen, v)) {
        }
    }
    void Run() {
        std::vector<i16> out(2 * PERIOD);
        while (running_) {
            // A card asks once a period: between its asks the lock is free
            // for the game. The gap is short, so that a hold the game begins
            // during it is still waited for nearly whole.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            Clock::time_point asked = Clock::now();
            // Taken and let go at once: how long it takes is how long
            // someone else held it.
            platform::audio::MixerLock().lock();
            Clock::time_point got = Clock::now();
            platform::audio::MixerLock().unlock();
            platform::audio::Render(out.data(), PERIOD);
            Clock::time_point mixed = Clock::now();
            Raise(waitMax_, Ms(got - asked));
            Raise(mixMax_, Ms(mixed - got));
            periods_.fetch_add(1);
        }
    }
    static constexpr u32 PERIOD = 1024;
    std::atomic<bool> running_{true};
    std::atomic<u32> periods_{0};
    std::atomic<double> waitMax_{0.0};
    std::atomic<double> mixMax_{0.0};
    std::thread thread_;
};

// A change of piece as the game makes it, at the encounter, the victory and
// the return to the field, with the SoundFont the game tries first: the
// music player's stop, unload, load and play, while a sound thread mixes
// one card period after another. "hold_max_ms" is the longest the sound
// thread waited for the mixer lock (the longest the change held it), and
// "mix_max_ms" the longest mix, so each tells how late a period could be.
void PieceChange(benchmark::State& state) {
    const char* const FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (access(FONT, R_OK) != 0) {
        state.SkipWithError("FluidR3_GM.sf2 is not installed");
        return;
    }
    const char* before = std::getenv("VOSTRELANE_SOUNDFONT");
    std::string pinned = before ? before : "";
    setenv("VOSTRELANE_SOUNDFONT", FONT, 1);
    // Title, field, encounter, victory, field again, and round.
    const std::vector<std::vector<u8>> pieces = {
        PieceWith({60, 48, 46, 43, 47, 73, 42}, false, 0), PieceWith({73, 48, 33}, true, 1),
        PieceWith({81, 38, 61}, true, 2), PieceWith({56, 48, 47}, false, 3),
        PieceWith({79, 49, 32}, true, 4)};
    platform::audio::SetPulledMode(true);
    platform::midi::Init();
    double waitMax = 0, mixMax = 0;
    {
        SoundThread sound;
        size_t next = 0;
        for (auto _ : state) {
            const std::vector<u8>& piece = pieces[next++ % pieces.size()];
            // As the music player changes its piece.
            platform::midi::Stop();
            platform::midi::Unload();
            platform::midi::Load(piece.data(), static_cast<u32>(piece.size()));
            platform::midi::SetLoop(true, 0, 0);
            platform::midi::Play(0);
            // Its first notes are mixed before the next change.
            sound.Periods(20);
        }
        waitMax = sound.WaitMaxMs();
        mixMax = sound.MixMaxMs();
    }
    state.counters["hold_max_ms"] = waitMax;
    state.counters["mix_max_ms"] = mixMax;
    platform::midi::Unload();
    platform::midi::Shutdown();
    if (before)
        setenv("VOSTRELANE_SOUNDFONT", pinned.c_str(), 1);
    else
        unsetenv("VOSTRELANE_SOUNDFONT");
}

} // namespace

BENCHMARK(RenderTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PieceChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);
