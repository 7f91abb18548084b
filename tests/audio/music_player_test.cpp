/*
 * Plays small generated tracks through the global musicPlayer and checks the MIDI events sent, the
 * music position and the sound. Audio runs in pulled mode, so music time advances as a test
 * renders, not with the clock. A typical test writes a track into the temporary music directory,
 * starts it, renders a span and then looks at what the observer recorded. The player, the game
 * globals and the synthesiser outlive a test, so the fixture resets them around it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/music_player.h"
#include "audio_test_util.h"
#include "base/game_globals.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "support/temp_dir.h"

using namespace audio_test;

namespace {

// Expectations written as plain frame counts, such as 22050 for half a second, rely on this being
// 44100.
constexpr u32 RATE = platform::audio::OUTPUT_RATE;
// At the default tempo a quarter note (768 units) lasts half a second.
constexpr double FRAMES_PER_UNIT = RATE * 0.5 / 768.0;
// The General MIDI flute, counted from 0 as program change messages carry it; lists that count
// from 1 show 74.
constexpr u8 FLUTE = 73;

// The block number dates an event in output frames, to within one block, while the event itself
// carries its music time.
struct Observed {
    u32 block;
    platform::midi::SentEvent event;
};

class MusicPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::audio::SetPulledMode(true);
        platform::SetExeDirectory(dir.path().c_str());
        std::filesystem::create_directories(dir.File("music"));
        // PlayMusic leaves a track alone if it is already current, so a number left by an earlier
        // test could keep this one from starting.
        gameGlobals.currentMusicTrack = MUSIC_TRACK_NONE;
        gameGlobals.heardMusicMask = 0;
        ASSERT_TRUE(musicPlayer.Init());
        musicPlayer.SetMasterVolume(0);
        // The lambda captures nothing and reaches the fixture through the second argument, so the
        // observer must be removed before the fixture is destroyed.
        platform::midi::SetEventObserver(
            [](const platform::midi::SentEvent& e, void* self) {
                auto* t = static_cast<MusicPlayerTest*>(self);
                t->events.push_back({t->block, e});
            },
            this);
    }
    void TearDown() override {
        // Removed first, so that nothing sent while the music is being stopped is recorded.
        platform::midi::SetEventObserver(nullptr, nullptr);
        PlayMusic(MUSIC_TRACK_NONE);
        // A test may have loaded a piece straight into the player without making it the current
        // track, so the player is unloaded as well.
        musicPlayer.Unload();
        musicPlayer.SetMasterVolume(0);
    }
    // An empty path means there is no SoundFont. Events and positions can still be checked then,
    // so tests leave out just the parts that listen to the sound.
    bool HaveSoundFont() const { return platform::midi::SoundFontPath()[0] != 0; }

    // Renders in small blocks so that each observed event knows its block.
    std::vector<float> Render(double seconds, u32 blockFrames = 32) {
        return RenderFrames(static_cast<u32>(seconds * RATE), blockFrames);
    }
    // The last block may be short: 22050 frames in blocks of 32 are 689 full ones and one of 2
    // frames. The block counter runs on across calls, so block * 32 gives the start frame only
    // while the blocks so far were full ones of 32.
    std::vector<float> RenderFrames(u32 frames, u32 blockFrames) {
        std::vector<float> out(2 * frames);
        for (u32 done = 0; done < frames; done += blockFrames, ++block) {
            u32 n = std::min(blockFrames, frames - done);
            platform::audio::RenderFloat(out.data() + 2 * done, n);
        }
        return out;
    }
    // The number is padded to two digits, so track 5 becomes music/05.kmp. A failed ASSERT leaves
    // this helper but not the test that called it.
    void WriteTrack(u8 track, const datakit::MidiBuilder& midi, datakit::KmpLoop loop,
                    const char* title = "Track") {
        char name[32];
        std::snprintf(name, sizeof name, "music/%02u.kmp", track);
        ASSERT_TRUE(datakit::WriteKmpFile(dir.File(name), midi.Build(), title, loop));
    }
    // Three flute notes of two beats each: A4, A5, A6.
    static datakit::MidiBuilder ThreeNotes() {
        datakit::MidiBuilder midi;
        midi.Program(0, 0, 0, FLUTE);
        midi.Controller(0, 0, 0, 7, 110);
        // Dry: no reverb or chorus, whose running state would make two
        // renders of the same notes differ.
        midi.Controller(0, 0, 0, 91, 0);
        midi.Controller(0, 0, 0, 93, 0);
        // The keys lie an octave apart at 440, 880 and 1760 Hz, so comparing two tone levels tells
        // which note is sounding. At the default tempo 1536 units last one second, and the piece
        // ends at 4608 after three.
        midi.Note(0, 0, 1536, 0, 69, 110);
        midi.Note(0, 1536, 1536, 0, 81, 110);
        midi.Note(0, 3072, 1536, 0, 93, 110);
        midi.EndAt(0, 4608);
        return midi;
    }
    // A note-on with velocity 0 means note-off in MIDI, so data2 must be nonzero. The flag picks
    // either the events sent to catch up with a start position or those played in their turn.
    std::vector<u32> NoteOnTimes(bool chased = false) const {
        std::vector<u32> times;
        for (const Observed& o : events)
            if ((o.event.status & 0xF0) == 0x90 && o.event.data2 && o.event.chased == chased)
                times.push_back(o.event.musicTime);
        return times;
    }

    test_support::TempDir dir;
    std::vector<Observed> events;
    u32 block = 0;
};

TEST_F(MusicPlayerTest, EventsArriveAtTheirMusicTimeUnderATempoChange) {
    // Division 96: the file's ticks become music time at 768 a quarter.
    datakit::MidiBuilder midi(96);
    // Ticks are scaled by 768 / 96 = 8, so the notes at 0, 96 and 192 are expected at 0, 768 and
    // 1536, and the end at 288 becomes 2304.
    midi.Note(0, 0, 48, 0, 60, 100);
    midi.Tempo(0, 96, 250000); // twice as fast from the second beat
    midi.Note(0, 96, 48, 0, 62, 100);
    midi.Note(0, 192, 48, 0, 64, 100);
    midi.EndAt(0, 288);
    WriteTrack(1, midi, {});
    PlayMusic(1);
    EXPECT_EQ(musicPlayer.GetLength(), 2304u);
    // The piece is over after 0.5 + 0.25 + 0.25 = 1 second. The rest of the render shows that the
    // position counts on past the length, to 3840.
    Render(1.5);
    ASSERT_EQ(NoteOnTimes(), (std::vector<u32>{0, 768, 1536}));
    std::vector<u32> blocks;
    for (const Observed& o : events)
        if ((o.event.status & 0xF0) == 0x90) blocks.push_back(o.block * 32);
    // The tolerance is one 32-frame block and one frame, since an event is dated by the start of
    // its block.
    EXPECT_NEAR(blocks[1], 22050, 33) << "the first beat takes half a second";
    EXPECT_NEAR(blocks[2], 22050 + 11025, 33) << "the second a quarter";
    // 1.5 s: half a second at the first tempo, then four quarters at the fast one.
    EXPECT_NEAR(musicPlayer.GetPosition(), 768 + 4 * 768, 2);
}

TEST_F(MusicPlayerTest, PlayingFromASavedPositionSendsTheStateButNotTheNotes) {
    datakit::MidiBuilder midi = ThreeNotes();
    // This program change lies after the start at 1536 and must not be sent ahead, while the bend
    // at 1000 must be.
    midi.Program(0, 2000, 0, 20);
    midi.PitchBend(0, 1000, 0, 9000);
    WriteTrack(2, midi, {});
    PlayMusicTrack(2, 1536);
    std::vector<float> out = Render(0.5);
    std::vector<u32> chasedStates;
    for (const Observed& o : events) {
        if (o.event.chased) {
            chasedStates.push_back(o.event.status);
            // Caught-up events keep their own earlier times. The comparison is strict because an
            // event exactly at the start is played normally, as the note at 1536 shows.
            EXPECT_LT(o.event.musicTime, 1536u);
        }
    }
    EXPECT_EQ(chasedStates, (std::vector<u32>{0xC0, 0xB0, 0xB0, 0xB0, 0xE0}))
        << "program, controllers, bend; no notes";
    EXPECT_TRUE(NoteOnTimes(true).empty());
    EXPECT_EQ(NoteOnTimes(), (std::vector<u32>{1536}));
    if (!HaveSoundFont()) GTEST_SKIP() << "no SoundFont: the pitch is not heard";
    // The note of the start point is heard, not the one before it (the
    // chased bend raises both a little).
    double bend = std::pow(2.0, (9000.0 - 8192.0) / 8192.0 * 2.0 / 12.0);
    // A bend of 9000 is 808 above the centre of 8192, about 0.2 semitone with a range of two, so
    // the tones to look for are near 890 and 445 Hz. The first 2000 frames are left out so that
    // the note has time to build up.
    EXPECT_GT(ToneLevel(out, 2000, 20000, 880.0 * bend), 10 * ToneLevel(out, 2000, 20000, 440.0 * bend));
}

TEST_F(MusicPlayerTest, ALoopingTrackGoesOnFromItsLoopPoint) {
    // Loop value 768: the loop starts at 1536, one quarter note later.
    WriteTrack(3, ThreeNotes(), {MUSIC_LOOP_KIND_LOOP, 768});
    PlayMusic(3);
    std::vector<float> out = Render(3.5); // 5376 units: 768 past the end of 4608
    EXPECT_EQ(NoteOnTimes(), (std::vector<u32>{0, 1536, 3072, 1536}));
    EXPECT_NEAR(musicPlayer.GetPosition(), 1536 + 768, 2);
    EXPECT_TRUE(musicPlayer.IsPlaying());
    if (HaveSoundFont()) {
        // The jump comes at frame 132300, three seconds in. A jump to the beginning instead of the
        // loop point would sound 440 Hz here.
        size_t wrap = static_cast<size_t>(4608 * FRAMES_PER_UNIT);
        double a5 = ToneLevel(out, wrap + 3000, wrap + 20000, 880.0);
        EXPECT_GT(a5, 10 * ToneLevel(out, wrap + 3000, wrap + 20000, 440.0))
            << "after the jump the loop note plays";
    }
    // Larger blocks will do, as no block number is looked at after this.
    Render(20.0, 1024);
    // Past the loop start 34560 units have been played: 11 rounds of 3072 and 768 more, so the
    // position should be near 2304.
    u32 position = musicPlayer.GetPosition();
    EXPECT_GE(position, 1536u);
    EXPECT_LT(position, 4608u);
    // 23.5 s = 36096 units; the loop is 3072 long.
    EXPECT_NEAR(position, 1536 + (36096 - 1536) % 3072, 3);
}

TEST_F(MusicPlayerTest, StopKeepsThePositionAndPlayResumesThere) {
    WriteTrack(4, ThreeNotes(), {MUSIC_LOOP_KIND_LOOP, 768});
    PlayMusic(4);
    // One second ends at 1536, just where the second note starts. After the events are cleared, a
    // single note-on at 1536 shows that resuming neither repeats the first note nor skips the
    // second.
    Render(1.0);
    musicPlayer.Stop();
    u32 stopped = musicPlayer.GetPosition();
    EXPECT_NEAR(stopped, 1536, 2);
    std::vector<float> quiet = Render(1.0);
    EXPECT_EQ(musicPlayer.GetPosition(), stopped);
    // The first tenth of a second is left out, to let the released note die away.
    EXPECT_LT(Rms(quiet, 4410, 44100), 1e-3) << "stopped at once";
    events.clear();
    musicPlayer.Play();
    std::vector<float> resumed = Render(0.5);
    EXPECT_EQ(NoteOnTimes(), (std::vector<u32>{1536}));
    EXPECT_NEAR(musicPlayer.GetPosition(), stopped + 768, 2);
    if (HaveSoundFont()) {
        EXPECT_GT(Rms(resumed, 2000, 20000), 1e-3);
    }
    musicPlayer.Stop();
    // Stop alone keeps the position, so it takes Rewind to make the next Play begin at 0.
    musicPlayer.Rewind();
    events.clear();
    musicPlayer.Play();
    Render(0.1);
    EXPECT_EQ(NoteOnTimes(), (std::vector<u32>{0}));
}

TEST_F(MusicPlayerTest, MasterVolumeChangesTheLevelByItsDecibels) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no SoundFont: nothing to measure";
    WriteTrack(5, ThreeNotes(), {});
    WriteTrack(6, ThreeNotes(), {});
    // Reverb and chorus carry sound from one play into the next and would blur the comparison;
    // they are switched on again at the end.
    platform::midi::SetEffects(false);
    // About 1.5 seconds are rendered first so that earlier notes fade. The span measured lies
    // within the first note. Ending with no track lets a later call for the same number start it
    // afresh.
    auto level = [&](u8 track) {
        // The synthesiser starts notes on a 64-frame grid; keeping every
        // render a multiple of it makes two plays sound the same.
        RenderFrames(64 * 1024, 1024);
        PlayMusic(track);
        std::vector<float> out = RenderFrames(64 * 512, 1024);
        PlayMusic(MUSIC_TRACK_NONE);
        return Rms(out, 4410, 26000);
    };
    double full = level(5);
    ASSERT_GT(full, 1e-3);
    // Volumes are in hundredths of a decibel, so the ratio is 10^(volume / 2000): -600 gives
    // 10^-0.3 = 0.5012.
    struct Case {
        i32 volume;
        double ratio;
    } cases[] = {{-600, 0.5012}, {-2000, 0.1}, {-1, 0.99885}};
    for (const Case& c : cases) {
        musicPlayer.SetMasterVolume(c.volume);
        // It stays set for the next track as well.
        EXPECT_NEAR(level(6) / full, c.ratio, c.ratio * 0.002) << c.volume;
        EXPECT_EQ(platform::midi::GetMasterVolume(), c.volume);
    }
    musicPlayer.SetMasterVolume(-10000);
    EXPECT_LT(level(5), full * 1e-4);
    platform::midi::SetEffects(true);
}

TEST_F(MusicPlayerTest, PlayMusicTrackKeepsTheCurrentTrackAndMarksHeardOnes) {
    WriteTrack(5, ThreeNotes(), {MUSIC_LOOP_KIND_LOOP, 0}, "Five");
    WriteTrack(40, ThreeNotes(), {});
    PlayMusic(5);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 5);
    EXPECT_EQ(gameGlobals.heardMusicMask, 1u << 5);
    EXPECT_STREQ(musicPlayer.GetName(), "Five");
    Render(0.5);
    PlayMusic(5); // already current: neither restarted nor moved
    EXPECT_NEAR(musicPlayer.GetPosition(), 768, 2);
    // The start position is ignored too when the track is already current.
    PlayMusicTrack(5, 3000);
    EXPECT_NEAR(musicPlayer.GetPosition(), 768, 2);

    PlayMusic(40);
    EXPECT_EQ(gameGlobals.currentMusicTrack, 40);
    // The mask has 32 bits, and shifting by 40 would be undefined in C++, so track 40 plays
    // without being marked.
    EXPECT_EQ(gameGlobals.heardMusicMask, 1u << 5) << "no bit above 31";

    PlayMusic(MUSIC_TRACK_NONE);
    EXPECT_FALSE(musicPlayer.IsLoaded());
    EXPECT_EQ(gameGlobals.currentMusicTrack, MUSIC_TRACK_NONE);
    EXPECT_STREQ(musicPlayer.GetName(), "");
    PlayMusic(MUSIC_TRACK_NONE);
    EXPECT_EQ(gameGlobals.currentMusicTrack, MUSIC_TRACK_NONE);

    // A missing or damaged file plays nothing and is neither heard nor current.
    std::string good = dir.Read("music/05.kmp");
    // The header still declares the full body length, so the file ends 10 bytes too early.
    dir.Write("music/07.kmp", good.substr(0, good.size() - 10));
    // The header is complete: empty title, two zero pairs and a length of 5, which matches the
    // body. The refusal has to come from the body not being a MIDI piece.
    dir.Write("music/08.kmp", "KMP " + Bytes({0, 0, 0, 0, 0, 5}) + "MThdx");
    // Track 6 has no file in this test's directory.
    for (u8 track : {6, 7, 8}) {
        PlayMusic(track);
        EXPECT_EQ(gameGlobals.currentMusicTrack, MUSIC_TRACK_NONE) << int(track);
        EXPECT_FALSE(musicPlayer.IsLoaded()) << int(track);
    }
    EXPECT_EQ(gameGlobals.heardMusicMask, 1u << 5);
    EXPECT_EQ(musicPlayer.GetLength(), 0u);
}

TEST_F(MusicPlayerTest, ATrackWithoutLoopEndsByItself) {
    datakit::MidiBuilder midi;
    midi.Note(0, 0, 768, 0, 60, 100);
    ASSERT_TRUE(datakit::WriteKmpFile(dir.File("music/09.kmp"), midi.Build(), "Once"));
    std::vector<u8> raw = midi.Build();
    PlayMusic(9);
    EXPECT_TRUE(musicPlayer.IsPlaying());
    // 0.6 seconds are about 921 units, past the single note's end at 768.
    Render(0.6);
    EXPECT_FALSE(musicPlayer.IsPlaying());
    EXPECT_GT(musicPlayer.GetPosition(), musicPlayer.GetLength());
    // Stopping after the end and playing again plays nothing more.
    musicPlayer.Stop();
    events.clear();
    musicPlayer.Play();
    Render(0.3);
    EXPECT_TRUE(NoteOnTimes().empty());

    // A plain MIDI file loads the same way and plays once.
    ASSERT_TRUE(datakit::WriteKmpFile(dir.File("x.kmp"), raw, ""));
    std::filesystem::copy_file(dir.File("music/09.kmp"), dir.File("y.kmp"));
    MusicFileWriter writer;
    ASSERT_TRUE(writer.Save(dir.File("plain.mid").c_str(), raw.data(), static_cast<u32>(raw.size())));
    ASSERT_TRUE(musicPlayer.Load(dir.File("plain.mid").c_str()));
    // A .mid file has no loop pairs, so the mode is 0.
    EXPECT_EQ(musicPlayer.GetLoopMode(), 0u);
    EXPECT_EQ(musicPlayer.GetLength(), 768u);
}

// What the music room's play and stop buttons read: playing only while a
// play runs, never before it, after a stop, or once a piece played without
// its loop has reached its end.
TEST_F(MusicPlayerTest, IsPlayingOnlyWhileAPlayRuns) {
    // The piece lasts 3 seconds, so 3.5 is past its end unless it loops. The loop is 2 seconds
    // long, so by 6.0 it has jumped back at 3 and again at 5.
    struct Case {
        const char* name;
        datakit::KmpLoop loop;
        bool loopOff; // the loop switched off before the play
        double seconds;
        bool playingAfter;
    };
    const Case cases[] = {
        {"once, part way", {}, false, 1.0, true},
        {"once, past its end", {}, false, 3.5, false},
        {"loop switched off, past its end", {MUSIC_LOOP_KIND_LOOP, 768}, true, 3.5, false},
        {"looping, many times round", {MUSIC_LOOP_KIND_LOOP, 768}, false, 6.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTrack(10, ThreeNotes(), c.loop);
        ASSERT_TRUE(musicPlayer.Load(dir.File("music/10.kmp").c_str()));
        // Done after Load, which brings in the file's own loop setting, and before Play.
        if (c.loopOff) musicPlayer.SetLoopMode(0);
        EXPECT_FALSE(musicPlayer.IsPlaying()) << "loaded, not yet played";
        musicPlayer.Play();
        EXPECT_TRUE(musicPlayer.IsPlaying());
        EXPECT_TRUE(platform::midi::IsPlaying());
        Render(c.seconds, 1024);
        EXPECT_EQ(musicPlayer.IsPlaying(), c.playingAfter);
        EXPECT_EQ(platform::midi::IsPlaying(), c.playingAfter) << "the sequencer tells the end too";
        musicPlayer.Stop();
        EXPECT_FALSE(musicPlayer.IsPlaying()) << "stopped";
        musicPlayer.Rewind();
        EXPECT_FALSE(musicPlayer.IsPlaying()) << "stopped and rewound";
        musicPlayer.Play();
        EXPECT_TRUE(musicPlayer.IsPlaying()) << "played again from the start";
        musicPlayer.Unload();
        EXPECT_FALSE(musicPlayer.IsPlaying()) << "unloaded";
    }
}

TEST_F(MusicPlayerTest, MalformedMidiIsRefused) {
    datakit::MidiBuilder midi;
    midi.Note(0, 0, 100, 0, 60, 100);
    std::string good = Str(midi.Build());
    // Overwrites bytes in a copy of the good file without changing its length. In the header,
    // offset 8 holds the format, 10 the track count and 12 the division.
    auto with = [&](size_t at, std::initializer_list<int> bytes) {
        std::string s = good;
        size_t i = at;
        for (int b : bytes)
            s[i++] = static_cast<char>(b);
        return s;
    };
    // The first event's status byte is at 22 (14 of header, 8 of track head).
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no header", "MTrk" + good.substr(4)},
        {"SMPTE division", with(12, {0xE7, 0x28})},
        {"division 0", with(12, {0, 0})},
        {"format 2", with(8, {0, 2})},
        {"cut track", good.substr(0, good.size() - 3)},
        {"more tracks than present", with(10, {0, 2})},
        {"data without any status", with(23, {0x3C}).replace(22, 1, Bytes({0x3C}))},
        {"system message in a track", with(22, {0xF2})},
        {"over-long delta", good.substr(0, 22 - 1) + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + good.substr(22)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(platform::midi::Load(Vec(c.bytes).data(), static_cast<u32>(c.bytes.size()))) << c.what;
    // The unchanged file loads, so the refusals above come from the altered bytes. It went
    // straight into the sequencer, past musicPlayer, and is unloaded there too.
    EXPECT_TRUE(platform::midi::Load(Vec(good).data(), static_cast<u32>(good.size())));
    platform::midi::Unload();
}

} // namespace
