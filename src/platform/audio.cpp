#include "platform/audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/leak_checker.h"

namespace platform::audio {
namespace {

struct Samples {
    std::vector<u8> bytes;
    u32 rate = 0;
    u8 bits = 8;
    u32 frames = 0;
    float At(u32 i) const {
        if (bits == 16) return static_cast<i16>(bytes[2 * i] | bytes[2 * i + 1] << 8) * (1.0f / 32768.0f);
        return (static_cast<i32>(bytes[i]) - 128) * (1.0f / 128.0f);
    }
};

struct Voice {
    bool used = false;
    bool playing = false;
    bool looping = false;
    std::shared_ptr<const Samples> samples;
    u64 position = 0; // source frames, 32.32 fixed point
    u64 step = 0;
};

// Never destroyed: the game's sound objects are globals whose destructors
// run at exit in an order we do not control.
struct Mixer {
    std::mutex lock;
    std::vector<Voice> voices;
    MusicRenderer music = nullptr;
    float outputGain = 1.0f;
    // The limiter's gain: below 1 while a loud moment is being held under
    // the ceiling, easing back afterwards.
    float limiterGain = 1.0f;
    std::vector<float> mix;
    bool pulled = false;
    bool silent = false;
    u32 openCount = 0;
    SDL_AudioDeviceID device = 0;
};

Mixer& State() {
    static Mixer* mixer = new Mixer;
    return *mixer;
}

Voice* Find(Mixer& m, BufferId id) {
    if (id == 0 || id > m.voices.size()) return nullptr;
    Voice& v = m.voices[id - 1];
    return v.used ? &v : nullptr;
}

BufferId Add(Mixer& m, Voice voice) {
    voice.used = true;
    for (size_t i = 0; i < m.voices.size(); ++i) {
        if (!m.voices[i].used) {
            m.voices[i] = std::move(voice);
            return static_cast<BufferId>(i + 1);
        }
    }
    m.voices.push_back(std::move(voice));
    return static_cast<BufferId>(m.voices.size());
}

u32 BytesPerFrame(const Voice& v) {
    return v.samples->bits / 8u;
}

void MixVoice(Voice& v, float* out, u32 frames) {
    const Samples& s = *v.samples;
    const u64 end = static_cast<u64>(s.frames) << 32;
    for (u32 f = 0; f < frames; ++f) {
        u32 i = static_cast<u32>(v.position >> 32);
        float frac = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        float a = s.At(i);
        float b = i + 1 < s.frames ? s.At(i + 1) : (v.looping ? s.At(0) : a);
        float value = a + (b - a) * frac;
        out[2 * f] += value;
        out[2 * f + 1] += value;
        v.position += v.step;
        if (v.position >= end) {
            if (!v.looping) {
                v.playing = false;
                v.position = 0;
                return;
            }
            v.position %= end;
        }
    }
}

// What MixVoice does to the position, without the samples. Stepping the
// position frame by frame modulo the end equals one step of all frames
// modulo the end; a one-shot ends when any of the steps reaches it.
// Taken in blocks, so step times frames stays far inside 64 bits.
void AdvanceVoice(Voice& v, u32 frames) {
    const u64 end = static_cast<u64>(v.samples->frames) << 32;
    while (frames) {
        u32 n = std::min<u32>(frames, 1024);
        frames -= n;
        u64 reached = v.position + v.step * n;
        if (reached < end) {
            v.position = reached;
        } else if (!v.looping) {
            v.playing = false;
            v.position = 0;
            return;
        } else {
            v.position = reached % end;
        }
    }
}

// Many voices at once (a battle's blows over its music) add up past full
// scale, and clipped samples crackle. A frame that would pass the ceiling
// brings the gain down at once to hold it there; the gain then climbs back
// to full over at most a quarter of a second, too slowly to be heard as a
// pumping, and is exactly full again once the loud moment has passed.
constexpr float LIMIT_CEILING = 0.89125f; // -1 dB of full scale
constexpr float LIMIT_RECOVERY = 1.0f / (0.25f * static_cast<float>(OUTPUT_RATE));

void Limit(float& gain, float* out, u32 frames) {
    for (u32 f = 0; f < frames; ++f) {
        float peak = std::max(std::fabs(out[2 * f]), std::fabs(out[2 * f + 1]));
        // A NaN from a damaged voice must not stick in the gain.
        if (std::isnan(peak)) peak = 0.0f;
        gain = std::min(1.0f, gain + LIMIT_RECOVERY);
        if (peak * gain > LIMIT_CEILING) gain = LIMIT_CEILING / peak;
        out[2 * f] *= gain;
        out[2 * f + 1] *= gain;
    }
}

void AdvanceLocked(Mixer& m, u32 frames) {
    if (m.music) m.music(nullptr, frames);
    for (Voice& v : m.voices)
        if (v.used && v.playing) AdvanceVoice(v, frames);
}

void MixLocked(Mixer& m, float* out, u32 frames) {
    if (m.silent) {
        std::fill(out, out + 2 * frames, 0.0f);
        AdvanceLocked(m, frames);
        return;
    }
    std::fill(out, out + 2 * frames, 0.0f);
    if (m.music) m.music(out, frames);
    for (Voice& v : m.voices)
        if (v.used && v.playing) MixVoice(v, out, frames);
    if (m.outputGain != 1.0f)
        for (u32 i = 0; i < 2 * frames; ++i)
            out[i] *= m.outputGain;
    Limit(m.limiterGain, out, frames);
}

constexpr u32 MIX_BLOCK = 1024;

void RenderLocked(Mixer& m, i16* out, u32 frames) {
    m.mix.resize(2 * MIX_BLOCK);
    while (frames) {
        u32 n = std::min(frames, MIX_BLOCK);
        MixLocked(m, m.mix.data(), n);
        for (u32 i = 0; i < 2 * n; ++i) {
            float x = m.mix[i] * 32768.0f;
            x = x > 32767.0f ? 32767.0f : (x < -32768.0f ? -32768.0f : x);
            out[i] = static_cast<i16>(std::lrint(x));
        }
        out += 2 * n;
        frames -= n;
    }
}

void Callback(void*, Uint8* stream, int length) {
    Mixer& m = State();
    std::lock_guard<std::mutex> guard(m.lock);
    // Pulled, the mixer moves only as its caller renders.
    if (m.pulled) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    RenderLocked(m, reinterpret_cast<i16*>(stream), static_cast<u32>(length) / 4);
}

} // namespace

std::mutex& MixerLock() {
    return State().lock;
}

void SetMusicRenderer(MusicRenderer renderer) {
    std::lock_guard<std::mutex> guard(MixerLock());
    State().music = renderer;
}

void SetPulledMode(bool pulled) {
    std::lock_guard<std::mutex> guard(MixerLock());
    State().pulled = pulled;
}

bool IsPulledMode() {
    std::lock_guard<std::mutex> guard(MixerLock());
    return State().pulled;
}

void SetSilentMode(bool silent) {
    std::lock_guard<std::mutex> guard(MixerLock());
    State().silent = silent;
}

bool IsSilentMode() {
    std::lock_guard<std::mutex> guard(MixerLock());
    return State().silent;
}

namespace {

// The sound libraries below SDL (ALSA above all) write their own complaints
// on stderr while they look for a card; the game says once, in its own
// words, that it runs without sound. Held only while the output is opened.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && quiet >= 0) dup2(quiet, 2);
        if (quiet >= 0) close(quiet);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved = -1;
};

} // namespace

bool Open() {
    Mixer& m = State();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // A fresh output starts at full gain, whatever the last one held.
        if (m.openCount == 0) m.limiterGain = 1.0f;
        if (m.openCount > 0 || m.pulled) {
            ++m.openCount;
            return true;
        }
    }
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(OUTPUT_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(OUTPUT_CHANNELS);
    want.samples = 1024;
    want.callback = Callback;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        KeepLibrariesLoadedForTheLeakChecker();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m.lock);
        m.device = device;
        ++m.openCount;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void Close() {
    Mixer& m = State();
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.openCount == 0) return;
        if (--m.openCount > 0) return;
        device = m.device;
        m.device = 0;
    }
    if (device) {
        // Outside the lock: closing waits for a callback that may hold it.
        SDL_CloseAudioDevice(device);
        KeepLibrariesLoadedForTheLeakChecker();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool IsOpen() {
    std::lock_guard<std::mutex> guard(MixerLock());
    return State().openCount > 0;
}

bool IsOnDevice() {
    std::lock_guard<std::mutex> guard(MixerLock());
    return State().device != 0;
}

BufferId CreateBuffer(u32 rate, u8 bits, const void* pcm, u32 size) {
    if (rate == 0 || rate > MAX_BUFFER_RATE || (bits != 8 && bits != 16) || !pcm) return 0;
    u32 frames = size / (bits / 8u);
    if (frames == 0) return 0;
    auto samples = std::make_shared<Samples>();
    samples->bytes.assign(static_cast<const u8*>(pcm), static_cast<const u8*>(pcm) + size);
    samples->rate = rate;
    samples->bits = bits;
    samples->frames = frames;
    Voice voice;
    voice.samples = std::move(samples);
    voice.step = (static_cast<u64>(rate) << 32) / OUTPUT_RATE;
    std::lock_guard<std::mutex> guard(MixerLock());
    return Add(State(), std::move(voice));
}

BufferId DuplicateBuffer(BufferId source) {
    std::lock_guard<std::mutex> guard(MixerLock());
    Mixer& m = State();
    Voice* v = Find(m, source);
    if (!v) return 0;
    Voice copy;
    copy.samples = v->samples;
    copy.step = v->step;
    return Add(m, std::move(copy));
}

void ReleaseBuffer(BufferId buffer) {
    std::shared_ptr<const Samples> keep; // freed outside the lock
    std::lock_guard<std::mutex> guard(MixerLock());
    Voice* v = Find(State(), buffer);
    if (!v) return;
    keep = std::move(v->samples);
    *v = Voice{};
}

void PlayBuffer(BufferId buffer, bool looping) {
    std::lock_guard<std::mutex> guard(MixerLock());
    if (Voice* v = Find(State(), buffer)) {
        v->playing = true;
        v->looping = looping;
    }
}

void StopBuffer(BufferId buffer) {
    std::lock_guard<std::mutex> guard(MixerLock());
    if (Voice* v = Find(State(), buffer)) {
        v->playing = false;
        v->position = 0;
    }
}

bool IsBufferPlaying(BufferId buffer) {
    std::lock_guard<std::mutex> guard(MixerLock());
    Voice* v = Find(State(), buffer);
    return v && v->playing;
}

u32 GetBufferPosition(BufferId buffer) {
    std::lock_guard<std::mutex> guard(MixerLock());
    Voice* v = Find(State(), buffer);
    return v ? static_cast<u32>(v->position >> 32) * BytesPerFrame(*v) : 0;
}

void SetBufferPosition(BufferId buffer, u32 byteOffset) {
    std::lock_guard<std::mutex> guard(MixerLock());
    Voice* v = Find(State(), buffer);
    if (!v) return;
    u32 frame = byteOffset / BytesPerFrame(*v);
    if (frame >= v->samples->frames) frame = v->samples->frames - 1;
    v->position = static_cast<u64>(frame) << 32;
}

u32 GetBufferLength(BufferId buffer) {
    std::lock_guard<std::mutex> guard(MixerLock());
    Voice* v = Find(State(), buffer);
    return v ? static_cast<u32>(v->samples->bytes.size()) : 0;
}

u32 BufferCount() {
    std::lock_guard<std::mutex> guard(MixerLock());
    u32 n = 0;
    for (const Voice& v : State().voices)
        n += v.used ? 1 : 0;
    return n;
}

void SetOutputVolume(i32 hundredthsOfDb) {
    if (hundredthsOfDb > 0) hundredthsOfDb = 0;
    if (hundredthsOfDb < -10000) hundredthsOfDb = -10000;
    float gain =
        hundredthsOfDb <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f);
    std::lock_guard<std::mutex> guard(MixerLock());
    State().outputGain = gain;
}

void Render(i16* out, u32 frames) {
    if (!out) return;
    Mixer& m = State();
    std::lock_guard<std::mutex> guard(m.lock);
    RenderLocked(m, out, frames);
}

void Advance(u32 frames) {
    Mixer& m = State();
    std::lock_guard<std::mutex> guard(m.lock);
    AdvanceLocked(m, frames);
}

void RenderFloat(float* out, u32 frames) {
    if (!out) return;
    Mixer& m = State();
    std::lock_guard<std::mutex> guard(m.lock);
    while (frames) {
        u32 n = std::min(frames, MIX_BLOCK);
        MixLocked(m, out, n);
        out += 2 * n;
        frames -= n;
    }
}

} // namespace platform::audio
