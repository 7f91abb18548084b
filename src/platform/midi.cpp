#include "platform/midi.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "platform/midi_testing.h"

namespace platform::midi {
namespace {

// The first of these that exists is used; the game has no setting for it.
// VOSTRELANE_SOUNDFONT names one to try first: the tests pin theirs with it,
// so that what they hear does not depend on what the machine has installed.
const char* const SOUNDFONT_SEARCH_LIST[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// Set by tests in place of the fixed list, so that what they find does not
// depend on what the machine has installed.
std::optional<std::vector<std::string>>& SearchListInTests() {
    static auto* list = new std::optional<std::vector<std::string>>;
    return *list;
}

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
//
// The loader reads the file's structure a few bytes at a time (a General
// MIDI font's preset tables in tens of thousands of reads), and its header
// again each time it loads an instrument: it is read here in blocks. The
// first blocks of small reads, the header's and the preset tables', stay
// kept, so that opening the font for an instrument reads nothing.
constexpr i64 FONT_BLOCK = 64 * 1024;
constexpr size_t KEPT_FONT_BLOCKS = 16;

struct FontBlock {
    i64 index = -1;
    std::unique_ptr<char[]> bytes;
    i64 length = 0;
};

struct FontFile {
    int fd = -1;
    // The name the synthesiser is given: the file as opened here, written as
    // no path opens (a regular file's, with a slash after it), so that only
    // the loader below reads the font. The path may be another file by then,
    // or no file at all; and the synthesiser's own loader of other formats,
    // handed a file that is no font (empty, cut short, all zeros), writes
    // its complaint on the terminal by a logger of its own, past the game's.
    std::string name;
    i64 size = 0;
    std::mutex keptLock; // the game thread and the sound thread may both read
    std::vector<FontBlock> kept;
};

struct FontHandle {
    FontFile* file;
    i64 position = 0;
    FontBlock block; // the last block read past the kept ones
};

// Opened and closed by the game thread while it makes the synthesiser; the
// reads of a selected instrument find it open. Never
// destroyed, as the player it serves is closed down from a destructor.
FontFile& KeptFontFile() {
    static FontFile* file = new FontFile;
    return *file;
}
std::atomic<u32> fontFileOpens{0};
std::atomic<u64> fontReads{0};
std::atomic<u64> fontBytesRead{0};
std::atomic<u64> fontBytesReadUnderLock{0};
// How deep this thread is in the mixer lock, as taken by this file.
thread_local int mixerLockDepth = 0;

void CloseFontFile() {
    FontFile& file = KeptFontFile();
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.name.clear();
    file.size = 0;
    std::lock_guard<std::mutex> guard(file.keptLock);
    file.kept.clear();
}

// What became of a file tried as the SoundFont.
enum class FontTry { TAKEN, MISSING, NOT_A_FILE, UNREADABLE, REFUSED };

// Only a regular file is read. Opening without waiting keeps a FIFO (or a
// device) given as the font from stopping the game in open() until a
// writer comes, which may be never; what was opened is checked, not the
// path, so it cannot change between the check and the reading. errno is
// kept for an unreadable one.
FontTry OpenKeptFontFile(const char* path, int* error) {
    CloseFontFile();
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return errno == ENOENT || errno == ENOTDIR ? FontTry::MISSING : FontTry::UNREADABLE;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return FontTry::NOT_A_FILE;
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        *error = errno;
        close(fd);
        return FontTry::UNREADABLE;
    }
    FontFile& file = KeptFontFile();
    file.fd = fd;
    file.name = "/proc/self/fd/" + std::to_string(fd) + "/";
    file.size = static_cast<i64>(status.st_size);
    fontFileOpens.fetch_add(1, std::memory_order_relaxed);
    return FontTry::TAKEN;
}

bool ReadAt(const FontFile& file, char* out, i64 count, i64 at) {
    for (i64 done = 0; done < count;) {
        ssize_t n = pread(file.fd, out + done, static_cast<size_t>(count - done), at + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
        fontReads.fetch_add(1, std::memory_order_relaxed);
        fontBytesRead.fetch_add(static_cast<u64>(n), std::memory_order_relaxed);
        if (mixerLockDepth > 0)
            fontBytesReadUnderLock.fetch_add(static_cast<u64>(n), std::memory_order_relaxed);
    }
    return true;
}

// Copies what the kept block of index holds from at on; 0 when none is kept.
i64 CopyFromKept(FontFile& file, i64 index, i64 at, char* out, i64 count) {
    std::lock_guard<std::mutex> guard(file.keptLock);
    for (const FontBlock& block : file.kept) {
        if (block.index != index) continue;
        i64 offset = at - index * FONT_BLOCK;
        i64 n = std::min(count, block.length - offset);
        std::memcpy(out, block.bytes.get() + offset, static_cast<size_t>(n));
        return n;
    }
    return 0;
}

void* OpenFontFile(const char* name) {
    FontFile& file = KeptFontFile();
    if (file.fd < 0 || file.name != name) return nullptr;
    return new FontHandle{&file};
}

int ReadFontFile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* h = static_cast<FontHandle*>(handle);
    FontFile& file = *h->file;
    if (count < 0 || count > file.size - h->position) return FLUID_FAILED;
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const i64 at = h->position, index = at / FONT_BLOCK;
        i64 n = 0;
        if (h->block.index == index) {
            n = std::min<i64>(count, h->block.length - (at - index * FONT_BLOCK));
            std::memcpy(out, h->block.bytes.get() + (at - index * FONT_BLOCK), static_cast<size_t>(n));
        } else {
            n = CopyFromKept(file, index, at, out, count);
        }
        if (n > 0) {
            // From memory.
        } else if (count >= FONT_BLOCK) {
            // A sample's data: straight into its place.
            if (!ReadAt(file, out, count, at)) return FLUID_FAILED;
            n = count;
        } else {
            FontBlock block{index, std::make_unique<char[]>(FONT_BLOCK),
                            std::min(FONT_BLOCK, file.size - index * FONT_BLOCK)};
            if (!ReadAt(file, block.bytes.get(), block.length, index * FONT_BLOCK)) return FLUID_FAILED;
            n = std::min<i64>(count, block.length - (at - index * FONT_BLOCK));
            std::memcpy(out, block.bytes.get() + (at - index * FONT_BLOCK), static_cast<size_t>(n));
            std::lock_guard<std::mutex> guard(file.keptLock);
            bool kept = false; // by this read or, at the same time, another
            for (const FontBlock& k : file.kept)
                kept = kept || k.index == index;
            if (!kept && file.kept.size() < KEPT_FONT_BLOCKS)
                file.kept.push_back(std::move(block));
            else
                h->block = std::move(block);
        }
        out += n;
        count -= n;
        h->position += n;
    }
    return FLUID_OK;
}

int SeekFontFile(void* handle, fluid_long_long_t offset, int origin) {
    auto* h = static_cast<FontHandle*>(handle);
    const i64 size = h->file->size;
    i64 base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? h->position : origin == SEEK_END ? size : -1;
    if (base < 0 || offset < -base || offset > size - base) return FLUID_FAILED;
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

// The mixer lock as this file takes it: the reads of the font made under
// it are counted apart, as each would hold back the sound card's period.
class MixerHold {
  public:
    MixerHold() : guard_(audio::MixerLock()) { ++mixerLockDepth; }
    ~MixerHold() { --mixerLockDepth; }
    MixerHold(const MixerHold&) = delete;
    MixerHold& operator=(const MixerHold&) = delete;

  private:
    std::lock_guard<std::mutex> guard_;
};

constexpr int CHANNELS = 16;
constexpr u8 BANK_SELECT = 0;
constexpr u8 BANK_SELECT_LOW = 32;
constexpr u8 RESET_ALL_CONTROLLERS = 121;

// A preset of the font, as a channel's program change finds it.
struct PresetRef {
    int bank;
    int number;
    bool operator==(const PresetRef&) const = default;
};

// What a channel that plays notes is set to before the piece's first
// event: the program in force at its first note (the default one when none
// comes before it), so that no note sounds with the piece before's.
struct ChannelStart {
    u8 bank = 0;
    u8 bankLow = 0;
    u8 program = 0;
};

std::array<ChannelStart, CHANNELS> ChannelStarts(const Sequence& seq) {
    std::array<ChannelStart, CHANNELS> starts{};
    u16 sounded = 0;
    for (const Event& e : seq.events) {
        int channel = e.status & 0x0F;
        if (sounded & (1u << channel) || e.status >= 0xF0) continue;
        ChannelStart& start = starts[static_cast<size_t>(channel)];
        switch (e.status & 0xF0) {
        case 0x90:
            sounded |= static_cast<u16>(1u << channel);
            break;
        case 0xB0:
            if (e.data1 == BANK_SELECT) start.bank = e.data2;
            if (e.data1 == BANK_SELECT_LOW) start.bankLow = e.data2;
            break;
        case 0xC0:
            start.program = e.data1;
            break;
        default:
            break;
        }
    }
    return starts;
}

// Never destroyed, like the mixer it plugs into.
struct Player {
    bool initialized = false;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::string soundFont;
    bool soundFontSaid = false; // once a run, however often the music is started again
    bool effects = true;        // reverb and chorus, kept for a synthesiser made later
    // What every controller is on a synthesiser just made.
    std::array<int, 128> controllerDefaults{};
    int bendRangeDefault = 2;
    int font = -1;

    // While the synthesiser is apart from the mix, the mix leaves it alone
    // and the game thread has it to itself, without the mixer lock. There it
    // runs out the reverb's and chorus's tails after a stop, and makes a
    // piece ready: selects and pins every instrument of the piece, reading
    // their samples, and sets the channels up for its start. Whatever the
    // piece selects later, under the lock or in the mix, is pinned, and
    // reads nothing.
    bool apart = false;
    bool ringing = false;          // the mix has sounded it since its tails were run out
    std::vector<PresetRef> pinned; // the piece's instruments, kept loaded
    // Held by the game side's calls that use the synthesiser, so that one
    // made from another thread waits for a piece being made ready.
    std::mutex use;

    std::unique_ptr<Sequence> seq;
    std::array<ChannelStart, CHANNELS> starts{};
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

bool PlaysNotes(const Sequence& seq, int channel) {
    return seq.channelsWithNotes & (1u << channel);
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
        // A channel that plays no note needs no instrument, nor its samples.
        if (PlaysNotes(*p.seq, channel)) fluid_synth_program_change(p.synth, channel, e.data1);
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
    // Called by the mixer under its lock.
    ++mixerLockDepth;
    Player& p = State();
    u32 done = 0;
    while (done < frames) {
        u32 chunk = frames - done;
        double spu = 0.0;
        bool advancing = p.playing && p.seq && !p.apart;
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
        if (p.synth && out && !p.apart) {
            fluid_synth_write_float(p.synth, static_cast<int>(chunk), out + 2 * done, 0, 2, out + 2 * done, 1,
                                    2);
            p.ringing = p.ringing || advancing;
        }
        if (advancing) p.cursor = std::min(p.cursor + chunk / spu, double(MAX_MUSIC_TIME));
        done += chunk;
    }
    if (out && p.gain != 1.0f)
        for (u32 i = 0; i < 2 * frames; ++i)
            out[i] *= p.gain;
    --mixerLockDepth;
}

// Every voice ends at once. No system reset: it gives every channel its
// default instrument, whose samples (the piano's and the drum kit's, 19 MB
// in the full General MIDI font) it would read under the lock. Under the
// mixer lock, as everything below that calls the synthesiser, or while the
// synthesiser is apart from the mix.
void Silence(Player& p) {
    if (p.synth) fluid_synth_all_sounds_off(p.synth, -1);
}

// Takes the synthesiser apart from the mix, under the mixer lock, when it
// has something to do there (tails to run out, or more); false when there
// is no synthesiser.
bool TakeApart(Player& p, bool more) {
    p.apart = p.synth && (more || p.ringing);
    return p.apart;
}

// The reverb's and chorus's tails go on after the voices end, and would
// sound under the next piece: they are run out here, unheard, as a stop
// ends them at once. They fall below a hundred decibels down within about
// a second and a half.
void RunOutTails(Player& p) {
    if (!p.ringing) return;
    constexpr u32 BLOCK = 1024, TAIL_FRAMES = 64 * BLOCK;
    std::array<float, 2 * BLOCK> scratch;
    for (u32 done = 0; done < TAIL_FRAMES; done += BLOCK)
        fluid_synth_write_float(p.synth, BLOCK, scratch.data(), 0, 2, scratch.data(), 1, 2);
    p.ringing = false;
}

void GiveBack(Player& p) {
    MixerHold hold;
    p.apart = false;
}

// The channels as a piece begins on them: silent, every controller as on a
// synthesiser just made (what the piece sets at its start it sets again),
// and each channel that plays notes on the instrument of its first note,
// pinned already: selecting it reads nothing. The others are let go.
void ResetChannels(Player& p) {
    if (!p.synth) return;
    for (int channel = 0; channel < CHANNELS; ++channel) {
        // Pitch bend, pressure, the pedals and the rest of what the
        // controllers' reset covers; then what it leaves (volume, pan,
        // bank, the effects' sends, the bend range).
        fluid_synth_cc(p.synth, channel, RESET_ALL_CONTROLLERS, 0);
        for (int controller = 0; controller < 120; ++controller) {
            // Data entry and its parameter numbers act rather than hold.
            if (controller == 6 || controller == 38 || (controller >= 96 && controller <= 101)) continue;
            const int wanted = p.controllerDefaults[static_cast<size_t>(controller)];
            int value = 0;
            if (fluid_synth_get_cc(p.synth, channel, controller, &value) == FLUID_OK && value != wanted)
                fluid_synth_cc(p.synth, channel, controller, wanted);
        }
        fluid_synth_pitch_wheel_sens(p.synth, channel, p.bendRangeDefault);
    }
    // After the pedals' release: a voice silenced before it, whose end the
    // mix has not seen yet, would be released into its tail again.
    Silence(p);
    for (int channel = 0; channel < CHANNELS; ++channel) {
        if (!p.seq || !PlaysNotes(*p.seq, channel)) {
            fluid_synth_unset_program(p.synth, channel);
            continue;
        }
        const ChannelStart& start = p.starts[static_cast<size_t>(channel)];
        fluid_synth_cc(p.synth, channel, BANK_SELECT, start.bank);
        fluid_synth_cc(p.synth, channel, BANK_SELECT_LOW, start.bankLow);
        fluid_synth_program_change(p.synth, channel, start.program);
        // The piece's own bank selects find the bank they found before.
        fluid_synth_cc(p.synth, channel, BANK_SELECT, p.controllerDefaults[BANK_SELECT]);
        fluid_synth_cc(p.synth, channel, BANK_SELECT_LOW, p.controllerDefaults[BANK_SELECT_LOW]);
    }
}

// Selects, one after the other, every instrument the piece's channels that
// play notes will select from their start on, and pins each: this is where
// the piece's samples are read. The synthesiser must be the caller's alone.
std::vector<PresetRef> PinPieceInstruments(Player& p, const Sequence& seq) {
    std::vector<PresetRef> pins;
    fluid_synth_t* synth = p.synth;
    auto pin = [&](int channel) {
        fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel);
        if (!preset) return;
        PresetRef ref{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
        if (std::find(pins.begin(), pins.end(), ref) == pins.end() &&
            fluid_synth_pin_preset(synth, p.font, ref.bank, ref.number) == FLUID_OK)
            pins.push_back(ref);
    };
    const std::array<ChannelStart, CHANNELS> starts = ChannelStarts(seq);
    for (int channel = 0; channel < CHANNELS; ++channel) {
        fluid_synth_cc(synth, channel, BANK_SELECT, p.controllerDefaults[BANK_SELECT]);
        fluid_synth_cc(synth, channel, BANK_SELECT_LOW, p.controllerDefaults[BANK_SELECT_LOW]);
        if (!PlaysNotes(seq, channel)) continue;
        const ChannelStart& start = starts[static_cast<size_t>(channel)];
        fluid_synth_cc(synth, channel, BANK_SELECT, start.bank);
        fluid_synth_cc(synth, channel, BANK_SELECT_LOW, start.bankLow);
        fluid_synth_program_change(synth, channel, start.program);
        pin(channel);
        fluid_synth_cc(synth, channel, BANK_SELECT, p.controllerDefaults[BANK_SELECT]);
        fluid_synth_cc(synth, channel, BANK_SELECT_LOW, p.controllerDefaults[BANK_SELECT_LOW]);
    }
    for (const Event& e : seq.events) {
        int channel = e.status & 0x0F;
        if (e.status == 0xF0) {
            // A system message may reset every channel to its default
            // instrument, notes or none.
            if (!e.sysexLength) continue;
            fluid_synth_sysex(synth, reinterpret_cast<const char*>(seq.sysex.data() + e.sysexOffset),
                              static_cast<int>(e.sysexLength), nullptr, nullptr, nullptr, 0);
            for (int c = 0; c < CHANNELS; ++c)
                pin(c);
        } else if ((e.status & 0xF0) == 0xB0 && (e.data1 == BANK_SELECT || e.data1 == BANK_SELECT_LOW)) {
            fluid_synth_cc(synth, channel, e.data1, e.data2);
        } else if ((e.status & 0xF0) == 0xC0 && PlaysNotes(seq, channel)) {
            fluid_synth_program_change(synth, channel, e.data1);
            pin(channel);
        }
    }
    return pins;
}

// The instruments of the piece before that the new one does not use, let
// go (and their samples freed) while the synthesiser is still the game
// thread's alone.
void UnpinOthers(Player& p, const std::vector<PresetRef>& kept) {
    for (const PresetRef& ref : p.pinned)
        if (std::find(kept.begin(), kept.end(), ref) == kept.end())
            fluid_synth_unpin_preset(p.synth, p.font, ref.bank, ref.number);
    p.pinned = kept;
}

// A file the synthesiser's SoundFont was looked for in: the one the
// environment names, then the fixed list.
struct FontCandidate {
    std::string path;
    bool named = false;             // by VOSTRELANE_SOUNDFONT
    std::optional<FontTry> outcome; // none: not tried, as one before it was taken
    int error = 0;
};

std::vector<FontCandidate> SoundFontCandidates() {
    std::vector<FontCandidate> candidates;
    const char* named = std::getenv("VOSTRELANE_SOUNDFONT");
    if (named && *named) candidates.push_back({named, true});
    if (const std::optional<std::vector<std::string>>& list = SearchListInTests())
        for (const std::string& path : *list)
            candidates.push_back({path});
    else
        for (const char* path : SOUNDFONT_SEARCH_LIST)
            candidates.push_back({path});
    return candidates;
}

// For a file tried and not taken.
std::string WhyNotTaken(const FontCandidate& candidate) {
    std::string why = candidate.path + ": ";
    switch (candidate.outcome.value_or(FontTry::REFUSED)) {
    case FontTry::MISSING:
        return why + "missing";
    case FontTry::NOT_A_FILE:
        return why + "not a file";
    case FontTry::UNREADABLE:
        return why + "cannot be read (" + std::strerror(candidate.error) + ")";
    case FontTry::TAKEN:
    case FontTry::REFUSED:
        break;
    }
    return why + "refused by the synthesiser";
}

// A player who hears no music, or other music than he expects, learns why
// on the terminal: the music's SoundFont is said once a run, with the first
// piece, where the synthesiser's own messages are kept off.
void Say(Player& p, const std::string& line) {
    if (p.soundFontSaid) return;
    p.soundFontSaid = true;
    std::fprintf(stderr, "Vostrelane: %s\n", line.c_str());
}

void SayWhichSoundFont(Player& p, const std::vector<FontCandidate>& tried) {
    auto taken = std::find_if(tried.begin(), tried.end(), [](const FontCandidate& candidate) {
        return candidate.outcome == FontTry::TAKEN;
    });
    if (taken != tried.end()) {
        std::string line = "the music plays with the SoundFont " + taken->path;
        // The list's missing files are no news; the one named, passed over, is.
        if (taken != tried.begin() && tried.front().named)
            line += " (VOSTRELANE_SOUNDFONT's " + WhyNotTaken(tried.front()) + ")";
        Say(p, line);
        return;
    }
    std::string line = "no SoundFont, so the music is silent";
    for (size_t i = 0; i < tried.size(); ++i)
        line += (i ? "; " : " (") + WhyNotTaken(tried[i]) + (i + 1 == tried.size() ? ")" : "");
    Say(p, line);
}

// The synthesiser and its SoundFont are made with the first piece loaded, as
// a piece brings its instruments: a start shows its first pages before it
// reads any of them. Silent output hears nothing and makes none.
void MakeSynth(Player& p) {
    if (p.synth || !p.initialized || audio::IsSilentMode()) return;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return;
    fluid_settings_setnum(settings, "synth.sample-rate", audio::OUTPUT_RATE);
    // Every call is made under the mixer lock already, or while the mix
    // leaves the synthesiser alone.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // Only the samples of the instruments a piece selects are read in,
    // not the whole SoundFont (the full General MIDI one holds 141 MB).
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        Say(p, "the music synthesiser could not be started; the music is silent");
        return;
    }
    UseKeptFontFile(synth, settings);
    std::array<int, 128> defaults{};
    for (int controller = 0; controller < 128; ++controller)
        fluid_synth_get_cc(synth, 0, controller, &defaults[static_cast<size_t>(controller)]);
    int bendRange = 2;
    fluid_synth_get_pitch_wheel_sens(synth, 0, &bendRange);
    std::vector<FontCandidate> tried = SoundFontCandidates();
    std::string soundFont;
    int font = -1;
    for (FontCandidate& candidate : tried) {
        candidate.outcome = OpenKeptFontFile(candidate.path.c_str(), &candidate.error);
        if (candidate.outcome != FontTry::TAKEN) continue;
        // No instrument is selected here: a piece selects its own.
        font = fluid_synth_sfload(synth, KeptFontFile().name.c_str(), 0);
        if (font != FLUID_FAILED) {
            soundFont = candidate.path;
            break;
        }
        candidate.outcome = FontTry::REFUSED;
    }
    if (soundFont.empty()) CloseFontFile();
    if (!p.effects) {
        fluid_synth_reverb_on(synth, -1, 0);
        fluid_synth_chorus_on(synth, -1, 0);
    }
    SayWhichSoundFont(p, tried);
    MixerHold hold;
    p.settings = settings;
    p.synth = synth;
    p.soundFont = soundFont;
    p.font = font;
    p.controllerDefaults = defaults;
    p.bendRangeDefault = bendRange;
    p.pinned.clear();
}

} // namespace

bool Init() {
    Player& p = State();
    if (p.initialized) return true;
    if (!audio::Open()) return false;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    {
        MixerHold hold;
        p.initialized = true;
    }
    audio::SetMusicRenderer(RenderMusic);
    return true;
}

void Shutdown() {
    Player& p = State();
    if (!p.initialized) return;
    audio::SetMusicRenderer(nullptr);
    std::lock_guard<std::mutex> use(p.use);
    std::unique_ptr<Sequence> old;
    fluid_synth_t* synth;
    fluid_settings_t* settings;
    {
        MixerHold hold;
        old = std::move(p.seq);
        synth = p.synth;
        settings = p.settings;
        p.synth = nullptr;
        p.settings = nullptr;
        p.font = -1;
        p.pinned.clear();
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
    MixerHold hold;
    return State().initialized;
}

const char* SoundFontPath() {
    Player& p = State();
    std::lock_guard<std::mutex> use(p.use);
    MakeSynth(p);
    return p.soundFont.c_str();
}

void SetSoundFontSearchList(std::optional<std::vector<std::string>> paths) {
    std::lock_guard<std::mutex> use(State().use);
    SearchListInTests() = std::move(paths);
}

u32 SoundFontFileOpens() {
    return fontFileOpens.load(std::memory_order_relaxed);
}

SoundFontReads SoundFontReadCounts() {
    return {fontReads.load(std::memory_order_relaxed), fontBytesRead.load(std::memory_order_relaxed),
            fontBytesReadUnderLock.load(std::memory_order_relaxed)};
}

bool Load(const u8* data, u32 size) {
    std::unique_ptr<Sequence> seq = Parse(data, size);
    Player& p = State();
    std::lock_guard<std::mutex> use(p.use);
    if (seq) MakeSynth(p);
    std::unique_ptr<Sequence> old;
    {
        MixerHold hold;
        Silence(p);
        old = std::move(p.seq); // freed once the lock is let go
        p.playing = p.looping = false;
        p.cursor = 0.0;
        p.next = 0;
        if (!TakeApart(p, true)) {
            p.seq = std::move(seq);
            return p.seq != nullptr;
        }
    }
    RunOutTails(p);
    std::vector<PresetRef> pins = seq ? PinPieceInstruments(p, *seq) : p.pinned;
    p.seq = std::move(seq);
    if (p.seq) p.starts = ChannelStarts(*p.seq);
    ResetChannels(p);
    UnpinOthers(p, pins);
    const bool loaded = p.seq != nullptr;
    GiveBack(p);
    return loaded;
}

void Unload() {
    Player& p = State();
    std::lock_guard<std::mutex> use(p.use);
    std::unique_ptr<Sequence> old;
    {
        MixerHold hold;
        Silence(p);
        old = std::move(p.seq);
        p.playing = p.looping = false;
        p.cursor = 0.0;
        if (!TakeApart(p, true)) return;
    }
    RunOutTails(p);
    // With nothing loaded every channel lets its instrument go; they stay
    // pinned until the next piece is loaded.
    ResetChannels(p);
    GiveBack(p);
}

bool IsLoaded() {
    MixerHold hold;
    return State().seq != nullptr;
}

u32 GetLength() {
    MixerHold hold;
    const Player& p = State();
    return p.seq ? p.seq->length : 0;
}

void SetLoop(bool looping, u32 start, u32 end) {
    MixerHold hold;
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
    Player& p = State();
    std::lock_guard<std::mutex> use(p.use);
    bool apart;
    {
        MixerHold hold;
        if (!p.seq) return;
        Silence(p);
        p.playing = false;
        apart = TakeApart(p, false); // played again while it plays
    }
    if (apart) {
        RunOutTails(p);
        GiveBack(p);
    }
    MixerHold hold;
    if (p.looping && startPoint >= p.loopEnd)
        startPoint = p.loopStart + (startPoint - p.loopStart) % (p.loopEnd - p.loopStart);
    ResetChannels(p);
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
}

void Stop() {
    Player& p = State();
    std::lock_guard<std::mutex> use(p.use);
    {
        MixerHold hold;
        p.playing = false;
        Silence(p);
        if (!TakeApart(p, false)) return;
    }
    RunOutTails(p);
    GiveBack(p);
}

bool IsPlaying() {
    MixerHold hold;
    const Player& p = State();
    // A sequence played once has ended when its cursor passes its length;
    // the cursor goes on, so a stop there keeps a position past the end.
    return p.playing && p.seq && (p.looping || p.cursor < p.seq->length);
}

u32 GetPosition() {
    MixerHold hold;
    double c = State().cursor;
    return c <= 0.0 ? 0 : static_cast<u32>(std::min(c, double(MAX_MUSIC_TIME)));
}

void SetMasterVolume(i32 hundredthsOfDb) {
    i32 v = std::clamp(hundredthsOfDb, -10000, 1000);
    float gain = v <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(v) / 2000.0f);
    MixerHold hold;
    State().masterVolume = v;
    State().gain = gain;
}

i32 GetMasterVolume() {
    MixerHold hold;
    return State().masterVolume;
}

void SetEffects(bool on) {
    Player& p = State();
    std::lock_guard<std::mutex> use(p.use);
    MixerHold hold;
    p.effects = on;
    if (!p.synth) return;
    fluid_synth_reverb_on(p.synth, -1, on ? 1 : 0);
    fluid_synth_chorus_on(p.synth, -1, on ? 1 : 0);
}

void SetEventObserver(EventObserver observer, void* user) {
    MixerHold hold;
    State().observer = observer;
    State().observerUser = user;
}

} // namespace platform::midi
