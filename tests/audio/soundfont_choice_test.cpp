#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio_test_util.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/midi.h"
#include "platform/midi_testing.h"
#include "support/own_process.h"
#include "support/temp_dir.h"

namespace {

// ------------------------------------------------- a SoundFont of our own

void Put16(std::string* out, u32 v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string* out, u32 v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutName(std::string* out, const std::string& name) {
    std::string field = name;
    field.resize(20, '\0');
    *out += field;
}
std::string Chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    Put32(&out, static_cast<u32>(body.size()));
    out += body;
    if (body.size() % 2) out.push_back('\0');
    return out;
}
std::string List(const char* type, const std::string& chunks) {
    return Chunk("LIST", std::string(type, 4) + chunks);
}

// One preset (bank 0, program 0) of one instrument playing a second of a
// sine at 440 Hz: as small as a font the synthesiser takes can be, so that
// what these tests find is the same on every machine.
std::string SmallSoundFont() {
    constexpr u32 RATE = 22050, FRAMES = RATE;
    std::string info;
    std::string version;
    Put16(&version, 2);
    Put16(&version, 1);
    info += Chunk("ifil", version);
    info += Chunk("isng", std::string("EMU8000", 8));
    info += Chunk("INAM", std::string("Test font", 10));

    std::string samples;
    for (u32 i = 0; i < FRAMES; ++i)
        Put16(&samples, static_cast<u16>(static_cast<i16>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / RATE))));
    for (int i = 0; i < 46; ++i) // the silence every sample is followed by
        Put16(&samples, 0);

    std::string phdr, pbag, pmod(10, '\0'), pgen, inst, ibag, imod(10, '\0'), igen, shdr;
    auto preset = [&](const std::string& name, u32 number, u32 bag) {
        PutName(&phdr, name);
        Put16(&phdr, number);
        Put16(&phdr, 0);
        Put16(&phdr, bag);
        Put32(&phdr, 0);
        Put32(&phdr, 0);
        Put32(&phdr, 0);
    };
    preset("Sine", 0, 0);
    preset("EOP", 0, 1);
    Put16(&pbag, 0); // the preset's zone: generator 0
    Put16(&pbag, 0);
    Put16(&pbag, 1); // the end
    Put16(&pbag, 0);
    Put16(&pgen, 41); // instrument 0
    Put16(&pgen, 0);
    Put32(&pgen, 0); // the end
    PutName(&inst, "Sine");
    Put16(&inst, 0);
    PutName(&inst, "EOI");
    Put16(&inst, 1);
    Put16(&ibag, 0);
    Put16(&ibag, 0);
    Put16(&ibag, 1);
    Put16(&ibag, 0);
    Put16(&igen, 53); // sample 0
    Put16(&igen, 0);
    Put32(&igen, 0);
    auto sample = [&](const std::string& name, u32 end, u32 rate, u32 type) {
        PutName(&shdr, name);
        Put32(&shdr, 0);
        Put32(&shdr, end);
        Put32(&shdr, end ? 8 : 0);
        Put32(&shdr, end ? end - 8 : 0);
        Put32(&shdr, rate);
        shdr.push_back(static_cast<char>(69));
        shdr.push_back('\0');
        Put16(&shdr, 0);
        Put16(&shdr, type);
    };
    sample("Sine", FRAMES, RATE, 1);
    sample("EOS", 0, 0, 0);
    const std::string pdta = Chunk("phdr", phdr) + Chunk("pbag", pbag) + Chunk("pmod", pmod) +
                             Chunk("pgen", pgen) + Chunk("inst", inst) + Chunk("ibag", ibag) +
                             Chunk("imod", imod) + Chunk("igen", igen) + Chunk("shdr", shdr);
    std::string body =
        "sfbk" + List("INFO", info) + List("sdta", Chunk("smpl", samples)) + List("pdta", pdta);
    return Chunk("RIFF", body);
}

// ------------------------------------------------------------ the cases

// The files a player may have in the SoundFont's place, each in a folder of
// its own test.
void LayOutFiles(const test_support::TempDir& dir) {
    const std::string font = SmallSoundFont();
    ASSERT_TRUE(dir.Write("good.sf2", font));
    ASSERT_TRUE(dir.Write("empty.sf2", ""));
    ASSERT_TRUE(dir.Write("cut.sf2", font.substr(0, font.size() * 3 / 4)));
    ASSERT_TRUE(dir.Write("zeros.sf2", std::string(64 * 1024, '\0')));
    // Holes the file system reads as zeros: all of it, and all but a
    // RIFF header whose length is the file's.
    ASSERT_TRUE(dir.Write("sparse.sf2", ""));
    ASSERT_EQ(truncate(dir.File("sparse.sf2").c_str(), 10 << 20), 0);
    std::string header = "RIFF";
    Put32(&header, (10 << 20) - 8);
    header += "sfbk";
    ASSERT_TRUE(dir.Write("header_then_holes.sf2", header));
    ASSERT_EQ(truncate(dir.File("header_then_holes.sf2").c_str(), 10 << 20), 0);
    std::filesystem::create_directories(dir.File("folder.sf2"));
    ASSERT_EQ(mkfifo(dir.File("fifo.sf2").c_str(), 0600), 0);
}

struct Case {
    const char* name;
    std::optional<std::string> named; // VOSTRELANE_SOUNDFONT
    std::vector<std::string> list;
    std::string taken;
    std::string said; // on the terminal, all of it
};

std::vector<Case> Cases(const std::string& d) {
    const std::string bad =
        d + "missing.sf2: missing; " + d + "folder.sf2: not a file; " + d + "fifo.sf2: not a file; " + d +
        "empty.sf2: refused by the synthesiser; " + d + "cut.sf2: refused by the synthesiser; " + d +
        "zeros.sf2: refused by the synthesiser; " + d + "sparse.sf2: refused by the synthesiser; " + d +
        "header_then_holes.sf2: refused by the synthesiser";
    std::vector<std::string> badFiles;
    for (const char* name :
         {"missing", "folder", "fifo", "empty", "cut", "zeros", "sparse", "header_then_holes"})
        badFiles.push_back(d + name + ".sf2");
    std::vector<std::string> badThenGood = badFiles;
    badThenGood.push_back(d + "good.sf2");
    return {
        {"the one named",
         d + "good.sf2",
         {d + "missing.sf2"},
         d + "good.sf2",
         "Vostrelane: the music plays with the SoundFont " + d + "good.sf2\n"},
        // What the list passed over is no news; the one named is.
        {"the list's, past bad files", std::nullopt, badThenGood, d + "good.sf2",
         "Vostrelane: the music plays with the SoundFont " + d + "good.sf2\n"},
        {"the list's, past the one named",
         d + "empty.sf2",
         {d + "good.sf2"},
         d + "good.sf2",
         "Vostrelane: the music plays with the SoundFont " + d + "good.sf2 (VOSTRELANE_SOUNDFONT's " + d +
             "empty.sf2: refused by the synthesiser)\n"},
        {"none", std::nullopt, badFiles, "",
         "Vostrelane: no SoundFont, so the music is silent (" + bad + ")\n"},
        {"none, the one named missing",
         d + "missing.sf2",
         {},
         "",
         "Vostrelane: no SoundFont, so the music is silent (" + d + "missing.sf2: missing)\n"},
    };
}

// Which SoundFont the music plays with, or that there is none and why, is
// said once, with the first piece, and nothing else is: not the
// synthesiser's loaders' complaints about files that are no fonts (empty,
// cut short, zeros), nor the line again as pieces change or the music is
// started anew. Each case in a process of its own, as the line is said once
// a process.
TEST(SoundFontChoice, TheFontTakenOrWhyThereIsNoneIsSaidOnceAndAloneAtTheFirstPiece) {
    test_support::TempDir dir;
    LayOutFiles(dir);
    const std::vector<Case> cases = Cases(dir.path());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        test_support::OwnProcess process{
            .set = {{"SOUNDFONT_CHOICE_DIR", dir.path()}, {"SOUNDFONT_CHOICE_CASE", std::to_string(i)}}};
        if (cases[i].named)
            process.set.emplace_back("VOSTRELANE_SOUNDFONT", *cases[i].named);
        else
            process.unset.push_back("VOSTRELANE_SOUNDFONT");
        test_support::RunInOwnProcess(
            "DISABLED_SoundFontChoiceAlone.TheFontTakenOrWhyThereIsNoneIsSaidOnceAndAloneAtTheFirstPiece",
            process);
    }
}

TEST(DISABLED_SoundFontChoiceAlone, TheFontTakenOrWhyThereIsNoneIsSaidOnceAndAloneAtTheFirstPiece) {
    const char* folder = std::getenv("SOUNDFONT_CHOICE_DIR");
    const char* index = std::getenv("SOUNDFONT_CHOICE_CASE");
    ASSERT_TRUE(folder && index) << "started by SoundFontChoice only";
    const std::vector<Case> cases = Cases(folder);
    const Case& c = cases.at(std::stoul(index));
    ASSERT_FALSE(platform::midi::IsInitialized()) << "the process made its music before the test";
    platform::audio::SetPulledMode(true);
    platform::midi::SetSoundFontSearchList(c.list);
    datakit::MidiBuilder midi;
    midi.Note(0, 0, 768, 0, 69, 100);
    const std::vector<u8> piece = midi.Build();

    // Nothing before a piece: a start shows its first pages first.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::midi::Init());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(platform::midi::Load(piece.data(), static_cast<u32>(piece.size())));
        EXPECT_TRUE(platform::midi::Load(piece.data(), static_cast<u32>(piece.size())));
        platform::midi::Play(0);
        std::vector<float> out(2 * 4410);
        platform::audio::RenderFloat(out.data(), 4410);
        EXPECT_EQ(platform::midi::SoundFontPath(), c.taken);
        if (c.taken.empty())
            EXPECT_LT(audio_test::Rms(out, 0, 4410), 1e-6) << "no font, no music";
        else
            EXPECT_GT(audio_test::Rms(out, 0, 4410), 0.01) << "the font taken is not heard";
        // Started anew, as a test's game does.
        platform::midi::Shutdown();
        ASSERT_TRUE(platform::midi::Init());
    }
    platform::midi::Shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    platform::midi::SetSoundFontSearchList(std::nullopt);
}

} // namespace
