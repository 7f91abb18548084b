// Seeds for the sound and music fuzz targets, written by the data tools.
#include "corpus.h"
#include "datakit/sound_writer.h"
#include "platform/files.h"

namespace {

// Half sine, a quarter silence (0x80 is the middle of unsigned 8-bit sound) and a quarter in which
// every second sample jumps away from the middle. n should be a multiple of 4, or the divisions
// round down and the result is shorter.
std::vector<u8> Mixed(u32 n) {
    std::vector<u8> pcm = datakit::SineTone8(11025, n / 2, 300.0, 0.6);
    pcm.insert(pcm.end(), n / 4, 0x80);
    // Even samples take i * 13 modulo 256: sample 20 gives 260, stored as 4.
    for (u32 i = 0; i < n / 4; ++i)
        pcm.push_back(static_cast<u8>(i & 1 ? 0x80 : i * 13));
    return pcm;
}

// Eight notes start 96 ticks apart and last 90, leaving a gap of 6 before the next. The last ends
// at 7 * 96 + 90 = 762, after the long note on the second track, which ends at 700.
std::vector<u8> Song() {
    datakit::MidiBuilder midi(96);
    midi.Name(0, "Seed");
    midi.Tempo(0, 0, 600000);
    midi.Program(0, 0, 0, 73);
    midi.Controller(0, 0, 0, 7, 100);
    for (u32 i = 0; i < 8; ++i)
        midi.Note(0, i * 96, 90, 0, static_cast<u8>(60 + i), 100);
    // Slightly above 8192, the centre of a MIDI pitch bend.
    midi.PitchBend(1, 200, 1, 9000);
    midi.Note(1, 0, 700, 1, 48, 90);
    return midi.Build();
}

} // namespace

FUZZ_CORPUS(wav) {
    const std::string& folder = fuzz_corpus::SeedFolder();
    datakit::WriteWavFile(folder + "mono8.wav", Mixed(400), 11025, 8);
    datakit::WriteWavFile(folder + "stereo16.wav", datakit::SineTone16(22050, 200, 500, 0.5), 22050, 16, 2);
}

FUZZ_CORPUS(kvs) {
    const std::string& folder = fuzz_corpus::SeedFolder();
    datakit::WriteKvsFile(folder + "mixed8.kvs", Mixed(800), 11025, 8);
    datakit::WriteKvsFile(folder + "sine16.kvs", datakit::SineTone16(22050, 600, 440, 0.5), 22050, 16);
}

FUZZ_CORPUS(ksp) {
    const std::string& folder = fuzz_corpus::SeedFolder();
    platform::SetExeDirectory(folder.c_str()); // the encoder's scratch files
    datakit::WriteKspFile(folder + "mixed8.ksp", Mixed(800), 11025, 8);
    datakit::WriteKspFile(folder + "stereo16.ksp", datakit::SineTone16(22050, 600, 440, 0.5), 22050, 16, 2);
}

FUZZ_CORPUS(kmp) {
    const std::string& folder = fuzz_corpus::SeedFolder();
    datakit::WriteKmpFile(folder + "loop.kmp", Song(), "Seed", {1, 192});
    datakit::WriteKmpFile(folder + "once.kmp", Song(), "");
    std::vector<u8> song = Song();
    fuzz_corpus::WriteSeed("plain.mid", song);
}
