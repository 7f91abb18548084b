// A change of piece, as the music player makes it: the new piece's samples
// are read before it is handed to the mixer, never under the mixer lock,
// where each read would hold back the sound card's next period; and the
// piece begins from its own settings, not from those of the piece before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "audio_test_util.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/midi.h"

using namespace audio_test;

namespace {

constexpr u32 RATE = platform::audio::OUTPUT_RATE;

class PieceChange : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::audio::SetPulledMode(true);
        ASSERT_TRUE(platform::midi::Init());
        platform::midi::SetMasterVolume(0);
    }
    void TearDown() override {
        platform::midi::Unload();
        platform::midi::SetEffects(true);
    }
    static bool HaveSoundFont() { return platform::midi::SoundFontPath()[0] != 0; }

    // As the music player changes its piece, from whatever played before.
    static void ChangeTo(const std::vector<u8>& piece, u32 startPoint = 0) {
        platform::midi::Stop();
        platform::midi::Unload();
        ASSERT_TRUE(platform::midi::Load(piece.data(), static_cast<u32>(piece.size())));
        platform::midi::SetLoop(true, 0, 0);
        platform::midi::Play(startPoint);
    }
    static std::vector<float> Render(u32 frames) {
        std::vector<float> out(2 * frames);
        for (u32 done = 0; done < frames; done += 1024)
            platform::audio::RenderFloat(out.data() + 2 * done, std::min(1024u, frames - done));
        return out;
    }
    static u64 BytesUnderTheLock() { return platform::midi::SoundFontReadCounts().bytesUnderMixerLock; }
    static u64 BytesRead() { return platform::midi::SoundFontReadCounts().bytes; }
};

// Notes on every channel given a program, and on the drums.
std::vector<u8> Piece(std::initializer_list<u8> programs, bool drums, u8 laterProgram) {
    datakit::MidiBuilder midi;
    u8 channel = 0;
    for (u8 program : programs) {
        midi.Program(0, 0, channel, program);
        midi.Controller(0, 0, channel, 7, 100);
        for (u32 beat = 0; beat < 8; ++beat)
            midi.Note(0, beat * 768, 700, channel, static_cast<u8>(60 + 4 * channel), 100);
        ++channel;
    }
    // An instrument the first channel changes to part way through.
    if (laterProgram) midi.Program(0, 3 * 768, 0, laterProgram);
    if (drums)
        for (u32 beat = 0; beat < 8; ++beat)
            midi.Note(0, beat * 768, 100, 9, beat % 2 ? 38 : 36, 100);
    midi.EndAt(0, 8 * 768);
    return midi.Build();
}

// A system reset, wherever it came back (at a stop, a load, a play), gives
// every channel its default instrument, the piano, which none of these
// pieces selects: its samples would be read under the lock.
TEST_F(PieceChange, NoSampleIsReadUnderTheMixerLock) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no SoundFont: nothing is read";
    const std::vector<u8> field = Piece({73, 48}, true, 56);
    const std::vector<u8> battle = Piece({81, 38, 61}, false, 0);
    const u64 underTheLock = BytesUnderTheLock();
    const std::vector<u8>* pieces[] = {&field, &battle, &field};
    for (size_t i = 0; i < std::size(pieces); ++i) {
        SCOPED_TRACE(i);
        const u64 before = BytesRead();
        ChangeTo(*pieces[i]);
        // The first notes, the drums, and the program change part way.
        Render(RATE * 2);
        platform::midi::Stop();
        platform::midi::Play(platform::midi::GetPosition()); // resumed, its state sent again
        Render(RATE / 2);
        EXPECT_EQ(BytesUnderTheLock(), underTheLock);
        // The battle let the field's instruments go: they are read again,
        // before the lock is taken.
        if (i == 2) {
            EXPECT_GT(BytesRead(), before) << "the samples were read";
        }
    }
    EXPECT_EQ(BytesUnderTheLock(), underTheLock);
}

// What the piece before set on a channel (its instrument, volume, bend and
// bend range, modulation, expression, the held pedal and the note it held)
// is gone when the next piece plays there: that piece sounds as it does
// after a piece that set nothing.
TEST_F(PieceChange, APieceStartsFromItsOwnSettingsNotThoseOfThePieceBefore) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no SoundFont: nothing is heard";
    platform::midi::SetEffects(false);
    datakit::MidiBuilder settingEverything;
    settingEverything.Program(0, 0, 0, 73);
    settingEverything.Controller(0, 0, 0, 7, 30);
    settingEverything.Controller(0, 0, 0, 1, 127);
    settingEverything.Controller(0, 0, 0, 11, 50);
    settingEverything.Controller(0, 0, 0, 64, 127);
    // A bend range of 12 semitones, then the bend up to its top.
    settingEverything.Controller(0, 0, 0, 101, 0);
    settingEverything.Controller(0, 0, 0, 100, 0);
    settingEverything.Controller(0, 0, 0, 6, 12);
    settingEverything.PitchBend(0, 0, 0, 16383);
    settingEverything.Note(0, 0, 384, 0, 72, 100);
    settingEverything.PitchBend(0, 0, 1, 0); // and the next channel bent down
    settingEverything.Note(0, 0, 384, 1, 60, 100);
    settingEverything.EndAt(0, 768);
    datakit::MidiBuilder settingNothing;
    settingNothing.Note(0, 0, 384, 1, 72, 100);
    settingNothing.EndAt(0, 768);
    // A4 on the channel the first one set, bent up by the piece itself: by
    // the default range of two semitones, to B4; and E5 unbent.
    datakit::MidiBuilder plain;
    plain.PitchBend(0, 0, 0, 16383);
    plain.Note(0, 0, 1536, 0, 69, 100);
    plain.Note(0, 0, 1536, 1, 76, 100);
    plain.EndAt(0, 1536);

    auto plainAfter = [&](const datakit::MidiBuilder& before) {
        ChangeTo(before.Build());
        // A multiple of the synthesiser's 64-frame grid, so that two plays
        // start their notes alike.
        Render(64 * 512);
        ChangeTo(plain.Build());
        return Render(64 * 512);
    };
    const std::vector<float> reference = plainAfter(settingNothing);
    const std::vector<float> heard = plainAfter(settingEverything);
    const double level = Rms(reference, 4410, 26000);
    ASSERT_GT(level, 1e-3);
    EXPECT_NEAR(Rms(heard, 4410, 26000) / level, 1.0, 0.01);
    // Bent by the range of twelve the piece before set, it would be A5.
    const double b4 = ToneLevel(heard, 4410, 26000, 493.88);
    EXPECT_GT(b4, 3 * ToneLevel(heard, 4410, 26000, 880.0));
    EXPECT_GT(b4, 3 * ToneLevel(heard, 4410, 26000, 440.0));
    const double e5 = ToneLevel(heard, 4410, 26000, 659.26);
    EXPECT_GT(e5, 3 * ToneLevel(heard, 4410, 26000, 587.33)) << "bent down by two semitones";
    // Sample for sample: a voice the held pedal kept would still ring.
    double largest = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        largest = std::max(largest, double(std::abs(heard[i] - reference[i])));
    EXPECT_LT(largest, 1e-3) << "the same note, sounded alike";
}

// The SoundFont's structure is read in blocks, not a few bytes a read: a
// General MIDI font's preset tables alone took tens of thousands of reads.
TEST_F(PieceChange, TheSoundFontIsReadInBlocks) {
    platform::midi::Shutdown();
    ASSERT_TRUE(platform::midi::Init());
    const platform::midi::SoundFontReads before = platform::midi::SoundFontReadCounts();
    if (!HaveSoundFont()) GTEST_SKIP() << "no SoundFont: nothing is read";
    ChangeTo(Piece({73}, false, 0));
    Render(RATE / 2);
    const platform::midi::SoundFontReads after = platform::midi::SoundFontReadCounts();
    EXPECT_GT(after.bytes, before.bytes);
    EXPECT_LT(after.reads - before.reads, 64u);
}

} // namespace
