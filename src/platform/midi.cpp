#include "platform/midi.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_internal.h"

namespace platform::midi {
namespace {

// The first of these that exists is used; the game has no setting for it.
// VOSTRELANE_SOUNDFONT names one to try first: the tests pin theirs with it,
// so that what they hear does not depend on what the machine has installed.
const char* const SOUNDFONT_SEARCH_LIST[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

constexpr u32 DEFAULT_TEMPO = 500000; // microseconds per quarter note
constexpr u32 MAX_MUSIC_TIME = 0x7FFFFFFF;

struct Event {
    u32 time;
    u8 status;
    u8 data1;
    u8 data2;
    u32 sysexOffset; // into Sequence::sysex, for status 0xF0
    u32 sysexLength;
};

struct TempoPoint {
    u32 time;
    u32 microsPerQuarter;
};

struct Sequence {
    std::vector<Event> events;
    std::vector<TempoPoint> tempos;
    std::vector<u8> sysex;
    u32 length = 0;
    u16 channelsWithNotes = 0; // bit n: channel n plays a note somewhere
};

// ---------------------------------------------------------------- parsing

class Reader {
  public:
    Reader(const u8* data, u32 begin, u32 end) : data_(data), pos_(begin), end_(end) {}
    bool AtEnd() const { return pos_ >= end_; }
    bool Byte(u8* out) {
        if (pos_ >= end_) return false;
        *out = data_[pos_++];
        return true;
    }
    bool Peek(u8* out) const {
        if (pos_ >= end_) return false;
        *out = data_[pos_];
        return true;
    }
    bool VarLength(u32* out) {
        u32 value = 0;
        for (int i = 0; i < 4; ++i) {
            u8 b;
            if (!Byte(&b)) return false;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                *out = value;
                return true;
            }
        }
        return false; // longer than the format allows
    }
    bool Skip(u32 n) {
        if (n > end_ - pos_) return false;
        pos_ += n;
        return true;
    }
    u32 Position() const { return pos_; }

  private:
    const u8* data_;
    u32 pos_;
    u32 end_;
};

u32 Be32(const u8* p) {
    return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
u16 Be16(const u8* p) {
    return static_cast<u16>(p[0] << 8 | p[1]);
}

bool ToMusicTime(u64 tick, u32 division, u32* out) {
    u64 t = tick * MUSIC_TIME_PER_QUARTER / division;
    if (t > MAX_MUSIC_TIME) return false;
    *out = static_cast<u32>(t);
    return true;
}

bool ParseTrack(const u8* data, u32 begin, u32 end, u32 division, Sequence* seq) {
    Reader in(data, begin, end);
    u64 tick = 0;
    u8 running = 0;
    u32 endTime = 0;
    while (!in.AtEnd()) {
        u32 delta;
        if (!in.VarLength(&delta)) return false;
        tick += delta;
        u32 time;
        if (!ToMusicTime(tick, division, &time)) return false;
        endTime = time;
        u8 b;
        if (!in.Peek(&b)) return false;
        if (b == 0xFF) {
            u8 type;
            u32 length;
            in.Byte(&b);
            if (!in.Byte(&type) || !in.VarLength(&length)) return false;
            u32 at = in.Position();
            if (!in.Skip(length)) return false;
            running = 0;
            if (type == 0x2F) break;
            if (type == 0x51 && length == 3) {
                u32 micros = static_cast<u32>(data[at]) << 16 | data[at + 1] << 8 | data[at + 2];
                if (micros) seq->tempos.push_back({time, micros});
            }
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            u32 length;
            in.Byte(&b);
            if (!in.VarLength(&length)) return false;
            u32 at = in.Position();
            if (!in.Skip(length)) return false;
            running = 0;
            if (b == 0xF0) {
                // The synthesiser takes the message without its F0 and F7.
                u32 n = length;
                if (n && data[at + n - 1] == 0xF7) --n;
                Event e{time, 0xF0, 0, 0, static_cast<u32>(seq->sysex.size()), n};
                seq->sysex.insert(seq->sysex.end(), data + at, data + at + n);
                seq->events.push_back(e);
            }
            continue;
        }
        u8 status;
        if (b & 0x80) {
            in.Byte(&status);
            if (status >= 0xF0) return false; // no system messages in a file
            running = status;
        } else {
            if (!running) return false;
            status = running;
        }
        u8 kindOfMessage = status & 0xF0;
        u8 d1 = 0, d2 = 0;
        if (!in.Byte(&d1) || (d1 & 0x80)) return false;
        if (kindOfMessage != 0xC0 && kindOfMessage != 0xD0)
            if (!in.Byte(&d2) || (d2 & 0x80)) return false;
        seq->events.push_back({time, status, d1, d2, 0, 0});
        if (kindOfMessage == 0x90) seq->channelsWithNotes |= static_cast<u16>(1u << (status & 0x0F));
    }
    seq->length = std::max(seq->length, endTime);
    return true;
}

std::unique_ptr<Sequence> Parse(const u8* data, u32 size) {
    if (!data || size < 14 || Be32(data) != 0x4D546864) return nullptr; // "MThd"
    u32 headerLength = Be32(data + 4);
    if (headerLength < 6 || headerLength > size - 8) return nullptr;
    u16 format = Be16(data + 8), tracks = Be16(data + 10), division = Be16(data + 12);
    if (format > 1 || tracks == 0 || division == 0 || (division & 0x8000)) return nullptr;
    auto seq = std::make_unique<Sequence>();
    u32 pos = 8 + headerLength;
    u32 found = 0;
    while (found < tracks) {
        if (size - pos < 8) return nullptr; // cut before all tracks
        u32 id = Be32(data + pos), length = Be32(data + pos + 4);
        if (length > size - pos - 8) return nullptr;
        u32 begin = pos + 8;
        if (id == 0x4D54726B) { // "MTrk"
            if (!ParseTrack(data, begin, begin + length, division, seq.get())) return nullptr;
            ++found;
        }
        pos = begin + length;
    }
    std::stable_sort(seq->events.begin(), seq->events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    std::stable_sort(seq->tempos.begin(), seq->tempos.end(),
                     [](const TempoPoint& a, const TempoPoint& b) { return a.time < b.time; });
    if (seq->tempos.empty() || seq->tempos.front().time != 0)
        seq->tempos.insert(seq->tempos.begin(), TempoPoint{0, DEFAULT_TEMPO});
    return seq;
}

// ------------------------------------------------------------ the SoundFont

// The SoundFont's file stays open while its synthesiser lives. With samples
// read in on demand the synthesiser's loader reads an instrument's samples
// whenever a piece selects it, and opened the file afresh each time: three
// times before the title's first note, and again at every change of piece.
struct FontFile {
    int fd = -1;
    std::string path;
    i64 size = 0;
};

struct FontHandle {
    int fd;
    i64 size;
    i64 position;
};

// Opened and closed by the game thread while it loads the SoundFont; the
// sound thread's reads of a selected instrument find it open. Never
// destroyed, as the player it serves is closed down from a destructor.
FontFile& KeptFontFile() {
    static FontFile* file = new FontFile;
    return *file;
}
std::atomic<u32> fontFileOpens{0};

void CloseFontFile() {
    FontFile& fontFile = KeptFontFile();
    if (fontFile.fd >= 0) close(fontFile.fd);
    fontFile = FontFile{};
}

void* OpenFontFile(const char* path) {
    FontFile& fontFile = KeptFontFile();
    if (fontFile.fd < 0 || fontFile.path != path) {
        CloseFontFile();
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(fd);
            return nullptr;
        }
        fontFile = FontFile{fd, path, static_cast<i64>(status.st_size)};
        fontFileOpens.fetch_add(1, std::memory_order_relaxed);
    }
    return new FontHandle{fontFile.fd, fontFile.size, 0};
}

int ReadFontFile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* h = static_cast<FontHandle*>(handle);
    if (count < 0 || count > h->size - h->position) return FLUID_FAILED;
    auto* out = static_cast<char*>(buffer);
    for (fluid_long_long_t done = 0; done < count;) {
        ssize_t n = pread(h->fd, out + done, static_cast<size_t>(count - done), h->position + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FLUID_FAILED;
        done += n;
    }
    h->position += count;
    return FLUID_OK;
}

int SeekFontFile(void* handle, fluid_long_long_t offset, int origin) {
    auto* h = static_cast<FontHandle*>(handle);
    i64 base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? h->position : origin == SEEK_END ? h->size : -1;
    if (base < 0 || offset < -base || offset > h->size - base) return FLUID_FAILED;
    h->position = base + offset;
    return FLUID_OK;
}

fluid_long_long_t TellFontFile(void* handle) {
    return static_cast<FontHandle*>(handle)->position;
}

int CloseFontHandle(void* handle) {
    delete static_cast<FontHandle*>(handle);
    return FLUID_OK;
}

// The synthesiser's own SoundFont loader, reading through the file kept open.
void UseKeptFontFile(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader) return;
    fluid_sfloader_set_callbacks(loader, OpenFontFile, ReadFontFile, SeekFontFile, TellFontFile,
                                 CloseFontHandle);
    // Tried before the loaders the synthesiser has of its own.
    fluid_synth_add_sfloader(synth, loader);
}

// ---------------------------------------------------------------- playing

// Never destroyed, like the mixer it plugs into.
struct Player {
    bool initialized = false;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::string soundFont;
    bool effects = true; // reverb and chorus, kept for a synthesiser made later

    std::unique_ptr<Sequence> seq;
    bool playing = false;
    bool looping = false;
    u32 loopStart = 0;
    u32 loopEnd = 0;
    double cursor = 0.0;
    size_t next = 0;

    i32 masterVolume = 0;
    float gain = 1.0f;
    EventObserver observer = nullptr;
    void* observerUser = nullptr;
};

Player& State() {
    static Player* player = new Player;
    return *player;
}

void Send(Player& p, const Event& e, bool chased) {
    if (p.observer) p.observer(SentEvent{e.time, e.status, e.data1, e.data2, chased}, p.observerUser);
    if (!p.synth) return;
    int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(p.synth, channel, e.data1);
        break;
    case 0x90:
        fluid_synth_noteon(p.synth, channel, e.data1, e.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(p.synth, channel, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(p.synth, channel, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(p.synth, channel, e.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(p.synth, channel, e.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(p.synth, channel, e.data1 | e.data2 << 7);
        break;
    case 0xF0:
        if (e.sysexLength)
            fluid_synth_sysex(p.synth, reinterpret_cast<const char*>(p.seq->sysex.data() + e.sysexOffset),
                              static_cast<int>(e.sysexLength), nullptr, nullptr, nullptr, 0);
        break;
    default:
        break;
    }
}

size_t FirstEventAt(const Sequence& seq, u32 time) {
    auto it = std::lower_bound(seq.events.begin(), seq.events.end(), time,
                               [](const Event& e, u32 t) { return e.time < t; });
    return static_cast<size_t>(it - seq.events.begin());
}

double SamplesPerUnit(const Sequence& seq, double time, double* nextChange) {
    auto it = std::upper_bound(seq.tempos.begin(), seq.tempos.end(), time,
                               [](double t, const TempoPoint& tp) { return t < tp.time; });
    *nextChange = it == seq.tempos.end() ? INFINITY : static_cast<double>(it->time);
    --it; // the first point is at time 0
    return it->microsPerQuarter * (audio::OUTPUT_RATE / 1e6) / MUSIC_TIME_PER_QUARTER;
}

void DispatchDue(Player& p) {
    const Sequence& seq = *p.seq;
    for (;;) {
        while (p.next < seq.events.size() && seq.events[p.next].time <= p.cursor &&
               !(p.looping && seq.events[p.next].time >= p.loopEnd))
            Send(p, seq.events[p.next++], false);
        if (p.looping && p.cursor >= p.loopEnd) {
            p.cursor = p.loopStart + (p.cursor - p.loopEnd);
            if (p.cursor >= p.loopEnd) p.cursor = p.loopStart;
            // Notes still held at the jump would never get their release.
            if (p.synth) fluid_synth_all_notes_off(p.synth, -1);
            p.next = FirstEventAt(seq, p.loopStart);
            continue;
        }
        break;
    }
}

void RenderMusic(float* out, u32 frames) {
    Player& p = State();
    u32 done = 0;
    while (done < frames) {
        u32 chunk = frames - done;
        double spu = 0.0;
        bool advancing = p.playing && p.seq;
        if (advancing) {
            DispatchDue(p);
            double tempoChange;
            spu = SamplesPerUnit(*p.seq, p.cursor, &tempoChange);
            double target = tempoChange;
            if (p.next < p.seq->events.size()) target = std::min(target, double(p.seq->events[p.next].time));
            if (p.looping) target = std::min(target, double(p.loopEnd));
            if (std::isfinite(target)) {
                double need = std::ceil((target - p.cursor) * spu);
                if (need < 1.0) need = 1.0;
                if (need < chunk) chunk = static_cast<u32>(need);
            }
        }
        if (p.synth && out)
            fluid_synth_write_float(p.synth, static_cast<int>(chunk), out + 2 * done, 0, 2, out + 2 * done, 1,
                                    2);
        if (advancing) p.cursor = std::min(p.cursor + chunk / spu, double(MAX_MUSIC_TIME));
        done += chunk;
    }
    if (out && p.gain != 1.0f)
        for (u32 i = 0; i < 2 * frames; ++i)
            out[i] *= p.gain;
}

// A reset gives every channel its default instrument, and with samples read
// in on demand that reads them all in: channels that play no note of the
// piece (all of them when nothing plays) let theirs go again.
void ReleaseIdleChannels(Player& p, u16 playing) {
    if (!p.synth) return;
    for (int channel = 0; channel < 16; ++channel)
        if (!(playing & (1u << channel))) fluid_synth_unset_program(p.synth, channel);
}

// Stopping is at once: voices, and the reverb and chorus tails with them.
void SilenceLocked(Player& p) {
    if (!p.synth) return;
    fluid_synth_system_reset(p.synth);
    ReleaseIdleChannels(p, 0);
}

// The synthesiser and its SoundFont are made with the first piece loaded, as
// a piece brings its instruments: a start shows its first pages before it
// reads any of them. Silent output hears nothing and makes none.
void MakeSynth(Player& p) {
    if (p.synth || !p.initialized || audio::IsSilentMode()) return;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return;
    fluid_settings_setnum(settings, "synth.sample-rate", audio::OUTPUT_RATE);
    // Every call is made under the mixer lock already.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // Only the samples of the instruments a piece selects are read in,
    // not the whole SoundFont (the full General MIDI one holds 141 MB).
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return;
    }
    UseKeptFontFile(synth, settings);
    std::vector<const char*> candidates;
    const char* pinned = std::getenv("VOSTRELANE_SOUNDFONT");
    if (pinned && *pinned) candidates.push_back(pinned);
    candidates.insert(candidates.end(), std::begin(SOUNDFONT_SEARCH_LIST), std::end(SOUNDFONT_SEARCH_LIST));
    std::string soundFont;
    for (const char* path : candidates) {
        if (access(path, R_OK) != 0) continue;
        // No instrument is selected here: each channel's is let go below
        // at once, and reading their samples would be wasted.
        if (fluid_synth_sfload(synth, path, 0) != FLUID_FAILED) {
            soundFont = path;
            break;
        }
    }
    if (soundFont.empty()) CloseFontFile();
    if (!p.effects) {
        fluid_synth_reverb_on(synth, -1, 0);
        fluid_synth_chorus_on(synth, -1, 0);
    }
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    p.settings = settings;
    p.synth = synth;
    p.soundFont = soundFont;
    ReleaseIdleChannels(p, 0);
}

} // namespace

bool Init() {
    Player& p = State();
    if (p.initialized) return true;
    if (!audio::Open()) return false;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> guard(audio::MixerLock());
        p.initialized = true;
    }
    audio::SetMusicRenderer(RenderMusic);
    return true;
}

void Shutdown() {
    Player& p = State();
    if (!p.initialized) return;
    audio::SetMusicRenderer(nullptr);
    std::unique_ptr<Sequence> old;
    fluid_synth_t* synth;
    fluid_settings_t* settings;
    {
        std::lock_guard<std::mutex> guard(audio::MixerLock());
        old = std::move(p.seq);
        synth = p.synth;
        settings = p.settings;
        p.synth = nullptr;
        p.settings = nullptr;
        p.playing = false;
        p.initialized = false;
        p.soundFont.clear();
        p.effects = true;
    }
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    CloseFontFile();
    audio::Close();
}

bool IsInitialized() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    return State().initialized;
}

const char* SoundFontPath() {
    MakeSynth(State());
    return State().soundFont.c_str();
}

u32 SoundFontFileOpens() {
    return fontFileOpens.load(std::memory_order_relaxed);
}

bool Load(const u8* data, u32 size) {
    std::unique_ptr<Sequence> seq = Parse(data, size);
    Player& p = State();
    if (seq) MakeSynth(p);
    std::unique_ptr<Sequence> old;
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    SilenceLocked(p);
    old = std::move(p.seq); // freed once the lock is let go
    p.seq = std::move(seq);
    p.playing = p.looping = false;
    p.cursor = 0.0;
    p.next = 0;
    return p.seq != nullptr;
}

void Unload() {
    std::unique_ptr<Sequence> old;
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    Player& p = State();
    SilenceLocked(p);
    old = std::move(p.seq);
    p.playing = p.looping = false;
    p.cursor = 0.0;
}

bool IsLoaded() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    return State().seq != nullptr;
}

u32 GetLength() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    const Player& p = State();
    return p.seq ? p.seq->length : 0;
}

void SetLoop(bool looping, u32 start, u32 end) {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    Player& p = State();
    if (!p.seq) return;
    u32 length = p.seq->length;
    if (end == 0 || end > length) end = length;
    if (start >= end) start = 0;
    p.looping = looping && end > 0;
    p.loopStart = start;
    p.loopEnd = end;
}

void Play(u32 startPoint) {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    Player& p = State();
    if (!p.seq) return;
    if (p.looping && startPoint >= p.loopEnd)
        startPoint = p.loopStart + (startPoint - p.loopStart) % (p.loopEnd - p.loopStart);
    if (p.synth) fluid_synth_system_reset(p.synth);
    // The state the music has at the start point: everything but notes.
    for (const Event& e : p.seq->events) {
        if (e.time >= startPoint) break;
        u8 kindOfMessage = e.status & 0xF0;
        if (kindOfMessage == 0x80 || kindOfMessage == 0x90 || kindOfMessage == 0xA0) continue;
        Send(p, e, true);
    }
    p.cursor = startPoint;
    p.next = FirstEventAt(*p.seq, startPoint);
    p.playing = true;
    ReleaseIdleChannels(p, p.seq->channelsWithNotes);
}

void Stop() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    Player& p = State();
    p.playing = false;
    SilenceLocked(p);
}

bool IsPlaying() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    const Player& p = State();
    // A sequence played once has ended when its cursor passes its length;
    // the cursor goes on, so a stop there keeps a position past the end.
    return p.playing && p.seq && (p.looping || p.cursor < p.seq->length);
}

u32 GetPosition() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    double c = State().cursor;
    return c <= 0.0 ? 0 : static_cast<u32>(std::min(c, double(MAX_MUSIC_TIME)));
}

void SetMasterVolume(i32 hundredthsOfDb) {
    i32 v = std::clamp(hundredthsOfDb, -10000, 1000);
    float gain = v <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(v) / 2000.0f);
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    State().masterVolume = v;
    State().gain = gain;
}

i32 GetMasterVolume() {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    return State().masterVolume;
}

void SetEffects(bool on) {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    Player& p = State();
    p.effects = on;
    if (!p.synth) return;
    fluid_synth_reverb_on(p.synth, -1, on ? 1 : 0);
    fluid_synth_chorus_on(p.synth, -1, on ? 1 : 0);
}

void SetEventObserver(EventObserver observer, void* user) {
    std::lock_guard<std::mutex> guard(audio::MixerLock());
    State().observer = observer;
    State().observerUser = user;
}

} // namespace platform::midi
