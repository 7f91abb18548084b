/*
 * Passes PCM and MIDI bytes to the game's sound and music encoders, and makes the input for them:
 * sine tones and Standard MIDI Files. MidiBuilder collects events per track in any tick order;
 * Build then sorts them, turns absolute ticks into deltas and adds the chunk headers, so nothing
 * about timing is settled before that call.
 */
#include "datakit/sound_writer.h"

#include <algorithm>
#include <cmath>

#include "audio/music_file.h"
#include "audio/sound_file.h"
#include "datakit/write_failure.h"

namespace datakit {

namespace {
// Shared by the three sound formats, which differ here just in path and channel count. The encoder
// takes a 16-bit rate, so 44100 passes while 96000 is refused, as is empty PCM, before any writing
// starts.
bool SaveSound(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits, u8 channels) {
    if (rate == 0 || rate > 0xFFFF || pcm.empty()) return false;
    SoundFileWriter writer;
    writer.SetRate(static_cast<u16>(rate));
    writer.SetBits(bits);
    writer.SetChannels(channels);
    return NotedWrite(path,
                      [&] { return writer.Save(path.c_str(), pcm.data(), static_cast<u32>(pcm.size())); });
}
} // namespace

bool WriteKvsFile(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits) {
    return SaveSound(path, pcm, rate, bits, 1);
}

bool WriteKspFile(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits, u8 channels) {
    return SaveSound(path, pcm, rate, bits, channels);
}

bool WriteWavFile(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits, u8 channels) {
    return SaveSound(path, pcm, rate, bits, channels);
}

bool WriteKmpFile(const std::string& path, const std::vector<u8>& midi, const std::string& title,
                  KmpLoop loop1, KmpLoop loop0) {
    MusicFileWriter writer;
    writer.SetTitle(title.c_str());
    // The last argument is the slot of the pair; the function's parameters name slot 1 before slot
    // 0.
    writer.SetLoopPair(loop0.kind, loop0.value, 0);
    writer.SetLoopPair(loop1.kind, loop1.value, 1);
    return NotedWrite(path,
                      [&] { return writer.Save(path.c_str(), midi.data(), static_cast<u32>(midi.size())); });
}

// Samples go low byte first. With rate 4, frequency 1 and amplitude 1, frame 1 is the peak, 32767,
// stored as FF 7F. An amplitude above 1 would not fit the 16 bits.
std::vector<u8> SineTone16(u32 rate, u32 frames, f64 frequency, f64 amplitude) {
    std::vector<u8> out(frames * 2);
    for (u32 i = 0; i < frames; ++i) {
        f64 v = std::sin(2.0 * M_PI * frequency * i / rate) * amplitude * 32767.0;
        i16 s = static_cast<i16>(std::lrint(v));
        out[2 * i] = static_cast<u8>(s);
        out[2 * i + 1] = static_cast<u8>(static_cast<u16>(s) >> 8);
    }
    return out;
}

// Silence is 128 and full scale swings 127 either way, so samples run from 1 to 255.
std::vector<u8> SineTone8(u32 rate, u32 frames, f64 frequency, f64 amplitude) {
    std::vector<u8> out(frames);
    for (u32 i = 0; i < frames; ++i)
        out[i] = static_cast<u8>(128 +
                                 std::lrint(std::sin(2.0 * M_PI * frequency * i / rate) * amplitude * 127.0));
    return out;
}

// ---------------------------------------------------------------- MIDI

u32 MidiBuilder::AddTrack() {
    tracks_.emplace_back();
    return static_cast<u32>(tracks_.size() - 1);
}

void MidiBuilder::Add(u32 track, u32 tick, std::vector<u8> bytes) {
    // Missing tracks are created up to the one asked for: using track 2 first also makes 0 and 1,
    // which Build writes even if they stay empty.
    while (track >= tracks_.size())
        AddTrack();
    tracks_[track].events.push_back({tick, order_++, std::move(bytes)});
}

void MidiBuilder::Name(u32 track, const std::string& text) {
    // The length is a single byte, and MIDI lengths carry seven bits per byte, so text must stay
    // within 127 bytes.
    std::vector<u8> bytes = {0xFF, 0x03, static_cast<u8>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (track >= tracks_.size())
        AddTrack();
    // Before anything else at tick 0, where readers look for the title.
    tracks_[track].events.insert(tracks_[track].events.begin(), Event{0, 0, std::move(bytes)});
}

// Three bytes, high one first: 500000 microseconds a quarter note, or 120 beats a minute, gives 07
// A1 20.
void MidiBuilder::Tempo(u32 track, u32 tick, u32 micros) {
    Add(track, tick,
        {0xFF, 0x51, 0x03, static_cast<u8>(micros >> 16), static_cast<u8>(micros >> 8),
         static_cast<u8>(micros)});
}

// Data bytes are masked to seven bits, here and in the other channel events, because a set top bit
// would read as a new status byte.
void MidiBuilder::Program(u32 track, u32 tick, u8 channel, u8 program) {
    Add(track, tick, {static_cast<u8>(0xC0 | (channel & 15)), static_cast<u8>(program & 0x7F)});
}

void MidiBuilder::Controller(u32 track, u32 tick, u8 channel, u8 controller, u8 value) {
    Add(track, tick,
        {static_cast<u8>(0xB0 | (channel & 15)), static_cast<u8>(controller & 0x7F),
         static_cast<u8>(value & 0x7F)});
}

// The 14-bit value goes low seven bits first: the centre, 8192, becomes 00 40.
void MidiBuilder::PitchBend(u32 track, u32 tick, u8 channel, u16 value) {
    Add(track, tick,
        {static_cast<u8>(0xE0 | (channel & 15)), static_cast<u8>(value & 0x7F),
         static_cast<u8>((value >> 7) & 0x7F)});
}

// Duration must be at least 1: at equal ticks Build puts the release first, which would leave the
// note sounding.
void MidiBuilder::Note(u32 track, u32 tick, u32 duration, u8 channel, u8 key, u8 velocity) {
    Add(track, tick,
        {static_cast<u8>(0x90 | (channel & 15)), static_cast<u8>(key & 0x7F),
         static_cast<u8>(velocity & 0x7F)});
    // A true note-off status, not a note-on with velocity 0, since the sort in Build recognises
    // releases by 0x80.
    Add(track, tick + duration, {static_cast<u8>(0x80 | (channel & 15)), static_cast<u8>(key & 0x7F), 0});
}

void MidiBuilder::EndAt(u32 track, u32 tick) {
    while (track >= tracks_.size())
        AddTrack();
    // Repeated calls can move the end later but not earlier.
    tracks_[track].end = std::max(tracks_[track].end, tick);
}

std::vector<u8> MidiBuilder::Build(u16 format) const {
    auto be32 = [](std::vector<u8>& out, u32 v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<u8>(v >> s));
    };
    // Collects seven-bit groups from the low end and emits them from the high end, with 0x80 on
    // all but the last: 200 becomes 81 48. Five groups are enough for 32 bits.
    auto varLength = [](std::vector<u8>& out, u32 v) {
        u8 groups[5];
        int n = 0;
        do {
            groups[n++] = v & 0x7F;
            v >>= 7;
        } while (v);
        while (n--)
            out.push_back(static_cast<u8>(groups[n] | (n ? 0x80 : 0)));
    };
    std::vector<u8> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    u16 count = static_cast<u16>(tracks_.empty() ? 1 : tracks_.size());
    out.push_back(static_cast<u8>(format >> 8));
    out.push_back(static_cast<u8>(format));
    out.push_back(static_cast<u8>(count >> 8));
    out.push_back(static_cast<u8>(count));
    out.push_back(static_cast<u8>(division_ >> 8));
    out.push_back(static_cast<u8>(division_));
    // Sorting works on a copy, so the builder is unchanged and can take more events and be built
    // again.
    std::vector<Track> tracks = tracks_;
    // A builder without tracks still yields one, holding just the end event, to match the count of
    // 1 in the header.
    if (tracks.empty()) tracks.emplace_back();
    for (Track& track : tracks) {
        // Note-offs before note-ons at the same tick, so a repeated key is
        // released before it sounds again; otherwise the order of adding.
        std::stable_sort(track.events.begin(), track.events.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            bool offA = (a.bytes[0] & 0xF0) == 0x80, offB = (b.bytes[0] & 0xF0) == 0x80;
            return offA && !offB;
        });
        std::vector<u8> body;
        u32 last = 0;
        for (const Event& e : track.events) {
            // Deltas count from the previous event, the first from tick 0: ticks 0, 768, 768 give
            // 0, 768, 0. The sort above keeps the difference from going negative.
            varLength(body, e.tick - last);
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
            last = e.tick;
        }
        // With the last event at 700 and an end at 768 the delta is 68; an end at or before the
        // last event gives 0.
        varLength(body, track.end > last ? track.end - last : 0);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The chunk length precedes the data and includes the end event, which is why the body is
        // built in its own buffer first.
        be32(out, static_cast<u32>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace datakit
