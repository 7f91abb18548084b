// Writers of the sound files (.kvs, .ksp, .wav) and music files (.kmp, .mid)
// on the game's own encoders, and a small Standard MIDI File builder for
// music fixtures and the demo's tracks.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace datakit {

// Mono PCM: 8-bit unsigned or 16-bit signed little-endian.
bool WriteKvsFile(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits);
// channels 1 or 2; stereo is mixed down to mono by the encoder.
bool WriteKspFile(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits, u8 channels = 1);
bool WriteWavFile(const std::string& path, const std::vector<u8>& pcm, u32 rate, u8 bits, u8 channels = 1);

struct KmpLoop {
    u32 kind = 0;  // 1 = the track loops
    u32 value = 0; // loop start in music time, less one quarter note (768)
};
bool WriteKmpFile(const std::string& path, const std::vector<u8>& midi, const std::string& title,
                  KmpLoop loop1 = {}, KmpLoop loop0 = {});

// A sine tone as 16-bit mono PCM, amplitude 0 to 1 of full scale.
std::vector<u8> SineTone16(u32 rate, u32 frames, f64 frequency, f64 amplitude);
// The same as 8-bit unsigned PCM.
std::vector<u8> SineTone8(u32 rate, u32 frames, f64 frequency, f64 amplitude);

// Builds a Standard MIDI File from events at absolute ticks.
class MidiBuilder {
  public:
    explicit MidiBuilder(u16 division = 768) : division_(division) {}
    // Returns the track number; track 0 is where tempo events usually go.
    u32 AddTrack();
    void Name(u32 track, const std::string& text); // at tick 0, before everything else
    void Tempo(u32 track, u32 tick, u32 microsPerQuarter);
    void Program(u32 track, u32 tick, u8 channel, u8 program);
    void Controller(u32 track, u32 tick, u8 channel, u8 controller, u8 value);
    void PitchBend(u32 track, u32 tick, u8 channel, u16 value);
    void Note(u32 track, u32 tick, u32 duration, u8 channel, u8 key, u8 velocity);
    // The end-of-track event goes here or after the last event, if later.
    void EndAt(u32 track, u32 tick);
    std::vector<u8> Build(u16 format = 1) const;

  private:
    struct Event {
        u32 tick;
        u32 order;
        std::vector<u8> bytes;
    };
    struct Track {
        std::vector<Event> events;
        u32 end = 0;
    };
    void Add(u32 track, u32 tick, std::vector<u8> bytes);
    u16 division_;
    u32 order_ = 0;
    std::vector<Track> tracks_;
};

} // namespace datakit
