// The demo data set as the game reads it: written once into a temporary
// game folder, then opened through the game's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "audio/music_file.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "audio/sound_file.h"
#include "datakit/data_set_stamp.h"
#include "datakit/write_failure.h"
#include "graphics/packed_file.h"
#include "mkdemo/demo.h"
#include "mkdemo/music.h"
#include "mkdemo/room_images.h"
#include "mkdemo/screen_images.h"
#include "mkdemo/sounds.h"
#include "mkdemo/title_images.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/midi.h"
#include "shell/data_set.h"
#include "support/full_disk.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

bool IsPowerOfTwo(u32 v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Each part of the data set is written on first use, so a test run on its
// own (as ctest runs them) makes only what it reads.
class DemoData : public ::testing::Test {
  protected:
    enum Part { SOUNDS, MUSIC, PICTURES, PART_COUNT };

    static void SetUpTestSuite() {
        folder = new TempDir("mkdemo-test");
        for (const char* name : {"sound", "music", "grp"})
            std::filesystem::create_directories(folder->File(name));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
        for (u8& state : parts)
            state = 0;
    }
    // True once the part is in the folder.
    static bool Written(Part part) {
        if (parts[part] == 0) {
            bool ok = part == SOUNDS  ? mkdemo::WriteSoundEffects(folder->path())
                      : part == MUSIC ? mkdemo::WriteTitleMusic(folder->path())
                                      : mkdemo::WriteTitleImages(folder->path());
            parts[part] = ok ? 1 : 2;
        }
        return parts[part] == 1;
    }
    static std::string Path(const std::string& name) { return folder->File(name); }

    static TempDir* folder;
    static u8 parts[PART_COUNT]; // 0 not yet written, 1 written, 2 failed
};

TempDir* DemoData::folder = nullptr;
u8 DemoData::parts[PART_COUNT] = {};

// ---------------------------------------------------------------------------
// Sound effects.

std::vector<u8> ReadSound(const std::string& path, SoundFileReader& reader) {
    if (!reader.Open(path.c_str())) return {};
    std::vector<u8> pcm(reader.GetDataSize());
    if (!reader.ReadData(pcm.data(), reader.GetDataSize())) return {};
    return pcm;
}

TEST_F(DemoData, EverySoundEffectLoadsThroughTheGamesReaderAsSynthesised) {
    ASSERT_TRUE(Written(SOUNDS));
    for (u32 n = 0; n < mkdemo::SOUND_EFFECT_COUNT; ++n) {
        SCOPED_TRACE(n);
        char name[32];
        std::snprintf(name, sizeof name, "sound/sd_%03u.kvs", n);
        SoundFileReader reader;
        std::vector<u8> pcm = ReadSound(Path(name), reader);
        EXPECT_EQ(reader.GetChannels(), 1);
        EXPECT_EQ(reader.GetBits(), 16);
        EXPECT_EQ(reader.GetRate(), mkdemo::SOUND_RATE);
        u32 samples = mkdemo::EffectSampleCount(n);
        EXPECT_EQ(reader.GetDataSize(), samples * 2);
        // The encoder's output decodes to the very samples that were made.
        EXPECT_EQ(pcm, mkdemo::PcmBytes(mkdemo::SynthesiseEffect(n)));
        f32 seconds = static_cast<f32>(samples) / static_cast<f32>(mkdemo::SOUND_RATE);
        EXPECT_GE(seconds, 0.05f);
        EXPECT_LE(seconds, 1.2f);
    }
    // Nothing beyond the 27 the pool loads.
    EXPECT_FALSE(std::filesystem::exists(Path("sound/sd_027.kvs")));
}

TEST_F(DemoData, TheGamesSoundDeviceLoadsEveryEffectAndKeepsTheHumGoing) {
    ASSERT_TRUE(Written(SOUNDS));
    platform::audio::SetPulledMode(true);
    platform::SetExeDirectory(folder->path().c_str());
    SoundDevice device;
    ASSERT_TRUE(device.Init());
    device.CreateSources(SOUND_EFFECT_BANK_SIZE);
    for (u16 n = 0; n < SOUND_EFFECT_BANK_SIZE; ++n) {
        // The path as start-up builds it, backslashes and all.
        char path[PATH_BUFFER_SIZE];
        std::snprintf(path, sizeof path, "%s\\sound\\sd_%03u.kvs", platform::ExeDirectory(), n);
        ASSERT_TRUE(device.LoadSource(path, n)) << n;
        EXPECT_EQ(device.GetSourceLength(n), mkdemo::EffectSampleCount(n) * 2) << n;
    }
    // Two and a half loops of the hum through the mixer: it never runs out
    // and never drops away (the seam itself is checked on the samples).
    device.CreateVoices(1);
    device.DuplicateIntoVoice(21, 0);
    device.PlayVoice(DSBPLAY_LOOPING, 0);
    const u32 rate = platform::audio::OUTPUT_RATE, frames = rate * 5 / 2, window = rate / 4;
    std::vector<float> out(2 * frames);
    platform::audio::RenderFloat(out.data(), frames);
    EXPECT_TRUE(device.IsVoicePlaying(0));
    std::vector<f64> levels;
    for (u32 from = 0; from + window <= frames; from += window) {
        f64 e = 0.0;
        for (u32 f = from; f < from + window; ++f)
            e += static_cast<f64>(out[2 * f]) * out[2 * f];
        levels.push_back(std::sqrt(e / window));
    }
    f64 mean = 0.0;
    for (f64 l : levels)
        mean += l;
    mean /= static_cast<f64>(levels.size());
    EXPECT_GT(mean, 0.01);
    EXPECT_GT(*std::min_element(levels.begin(), levels.end()), mean * 0.5);
    device.StopVoice(0);
}

TEST(SoundEffects, AreNormalisedWithoutClippingAndStartAndEndQuietly) {
    for (u32 n = 0; n < mkdemo::SOUND_EFFECT_COUNT; ++n) {
        SCOPED_TRACE(n);
        std::vector<i16> s = mkdemo::SynthesiseEffect(n);
        ASSERT_EQ(s.size(), mkdemo::EffectSampleCount(n));
        i32 peak = 0;
        for (i16 v : s)
            peak = std::max(peak, std::abs(static_cast<i32>(v)));
        EXPECT_EQ(peak, mkdemo::SOUND_PEAK);
        if (n == 21) continue; // the loop, checked below
        // No click when a voice starts or runs out.
        EXPECT_LT(std::abs(static_cast<i32>(s.front())), 300);
        EXPECT_LT(std::abs(static_cast<i32>(s.back())), 300);
    }
}

TEST(SoundEffects, TheLoopingHumJoinsItsEndToItsStart) {
    std::vector<i16> s = mkdemo::SynthesiseEffect(21);
    ASSERT_GT(s.size(), 2u);
    // The step across the seam is no bigger than the steps inside the sound.
    i32 largestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(static_cast<i32>(s[i]) - s[i - 1]));
    }
    EXPECT_LE(std::abs(static_cast<i32>(s.front()) - s.back()), largestStep);
    // And it keeps its loudness across the seam: a fade there would make
    // the hum pulse once a loop.
    auto rms = [&](size_t from, size_t count) {
        f64 e = 0.0;
        for (size_t i = 0; i < count; ++i) {
            f64 v = s[(from + i) % s.size()];
            e += v * v;
        }
        return std::sqrt(e / static_cast<f64>(count));
    };
    size_t window = mkdemo::SOUND_RATE / 200; // 5 ms each side
    EXPECT_GT(rms(s.size() - window, window), rms(0, s.size()) * 0.5);
    EXPECT_GT(rms(0, window), rms(0, s.size()) * 0.5);
}

// What an ear tells apart first, over the opening frames two sounds share:
// how noisy or high they are, how loud, and how their loudness moves.
struct Signature {
    f32 crossingsPerSecond;
    f32 slopeTurnsPerSecond; // high for noise, low for smooth tones
    f32 rms;
    std::vector<f32> envelope; // energy of ten equal parts
};

Signature SignatureOf(const std::vector<i16>& s, size_t frames) {
    Signature sig{};
    u32 crossings = 0, turns = 0;
    f64 energy = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        if (i > 0 && (s[i] >= 0) != (s[i - 1] >= 0)) ++crossings;
        if (i > 1 && (s[i] > s[i - 1]) != (s[i - 1] > s[i - 2])) ++turns;
        energy += static_cast<f64>(s[i]) * s[i];
    }
    f32 perSecond = static_cast<f32>(mkdemo::SOUND_RATE) / static_cast<f32>(frames);
    sig.crossingsPerSecond = static_cast<f32>(crossings) * perSecond;
    sig.slopeTurnsPerSecond = static_cast<f32>(turns) * perSecond;
    sig.rms = static_cast<f32>(std::sqrt(energy / static_cast<f64>(frames)));
    for (u32 part = 0; part < 10; ++part) {
        f64 e = 0.0;
        for (size_t i = frames * part / 10; i < frames * (part + 1) / 10; ++i)
            e += static_cast<f64>(s[i]) * s[i];
        sig.envelope.push_back(static_cast<f32>(std::sqrt(e)));
    }
    return sig;
}

bool Near(f32 a, f32 b, f32 ratio) {
    return std::fabs(a - b) <= ratio * std::max(std::fabs(a), std::fabs(b));
}

f32 Correlation(const std::vector<f32>& a, const std::vector<f32>& b) {
    f64 ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? static_cast<f32>(ab / std::sqrt(aa * bb)) : 0.0f;
}

TEST(SoundEffects, NoTwoSoundAlike) {
    std::vector<std::vector<i16>> effects;
    for (u32 n = 0; n < mkdemo::SOUND_EFFECT_COUNT; ++n)
        effects.push_back(mkdemo::SynthesiseEffect(n));
    for (u32 a = 0; a < effects.size(); ++a) {
        for (u32 b = a + 1; b < effects.size(); ++b) {
            size_t frames = std::min(effects[a].size(), effects[b].size());
            Signature sa = SignatureOf(effects[a], frames), sb = SignatureOf(effects[b], frames);
            bool alike = Near(sa.crossingsPerSecond, sb.crossingsPerSecond, 0.15f) &&
                         Near(sa.slopeTurnsPerSecond, sb.slopeTurnsPerSecond, 0.15f) &&
                         Near(sa.rms, sb.rms, 0.2f) && Correlation(sa.envelope, sb.envelope) > 0.97f;
            EXPECT_FALSE(alike) << "effects " << a << " and " << b;
        }
    }
}

TEST(SoundEffects, AreTheSameOnEveryBuild) {
    for (u32 n : {2u, 13u, 21u})
        EXPECT_EQ(mkdemo::SynthesiseEffect(n), mkdemo::SynthesiseEffect(n)) << n;
    EXPECT_TRUE(mkdemo::SynthesiseEffect(mkdemo::SOUND_EFFECT_COUNT).empty());
}

// ---------------------------------------------------------------------------
// Title music.

// The note events of a Standard MIDI File: (channel, key) -> on and off ticks.
struct NoteSpan {
    u8 channel, key;
    u32 on, off;
};

u32 ReadBig(const std::vector<u8>& d, size_t at, u32 bytes) {
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i)
        v = (v << 8) | d[at + i];
    return v;
}

bool ParseNotes(const std::vector<u8>& d, std::vector<NoteSpan>* notes, u32* tempo, u32* division) {
    if (d.size() < 14 || ReadBig(d, 0, 4) != 0x4D546864) return false; // "MThd"
    u32 tracks = ReadBig(d, 10, 2);
    *division = ReadBig(d, 12, 2);
    size_t at = 14;
    for (u32 t = 0; t < tracks; ++t) {
        if (at + 8 > d.size() || ReadBig(d, at, 4) != 0x4D54726B) return false; // "MTrk"
        size_t end = at + 8 + ReadBig(d, at + 4, 4);
        if (end > d.size()) return false;
        at += 8;
        u32 tick = 0;
        u8 status = 0;
        std::map<u32, u32> open;
        while (at < end) {
            u32 delta = 0;
            do
                delta = (delta << 7) | (d[at] & 0x7F);
            while (d[at++] & 0x80);
            tick += delta;
            if (d[at] & 0x80) status = d[at++];
            if (status == 0xFF) {
                u8 type = d[at];
                u32 len = d[at + 1];
                if (type == 0x51) *tempo = ReadBig(d, at + 2, 3);
                at += 2 + len;
            } else if ((status & 0xE0) == 0x80) {
                u8 channel = status & 0x0F, key = d[at], velocity = d[at + 1];
                at += 2;
                u32 id = channel * 128u + key;
                if ((status & 0xF0) == 0x90 && velocity > 0) {
                    if (open.count(id)) return false; // struck again while held
                    open[id] = tick;
                } else {
                    auto it = open.find(id);
                    if (it == open.end()) return false; // released but never struck
                    notes->push_back({channel, key, it->second, tick});
                    open.erase(it);
                }
            } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
                at += 1;
            } else {
                at += 2;
            }
        }
        if (!open.empty()) return false; // a note left sounding
        at = end;
    }
    return true;
}

TEST_F(DemoData, TheTitleMusicLoadsWithItsLoopPoint) {
    ASSERT_TRUE(Written(MUSIC));
    MusicFileReader reader;
    ASSERT_TRUE(reader.Open(Path("music/00.kmp").c_str()));
    EXPECT_EQ(reader.GetKind(), MUSIC_FILE_KMP);
    EXPECT_STREQ(reader.GetTitle(), mkdemo::TITLE_MUSIC_NAME);
    EXPECT_EQ(reader.GetLoopKind(1), MUSIC_LOOP_KIND_LOOP);
    EXPECT_EQ(reader.GetLoopValue(1), mkdemo::TITLE_LOOP_VALUE);
    std::vector<u8> body(reader.GetBodyLength());
    ASSERT_TRUE(reader.ReadBody(body.data()));
    EXPECT_EQ(body, mkdemo::ComposeTitleMidi());

    // The sequencer takes it, and the loop the player sets lies inside it.
    ASSERT_TRUE(platform::midi::Load(body.data(), static_cast<u32>(body.size())));
    u32 length = platform::midi::GetLength();
    platform::midi::Unload();
    EXPECT_EQ(length, mkdemo::TITLE_LENGTH);
    u32 loopStart = reader.GetLoopValue(1) + platform::midi::MUSIC_TIME_PER_QUARTER;
    EXPECT_EQ(loopStart, mkdemo::TITLE_LOOP_START);
    EXPECT_EQ(loopStart % mkdemo::TITLE_BAR, 0u) << "the loop starts on a bar line";
    EXPECT_GT(length - loopStart, length / 2) << "most of the tune repeats";
}

TEST(TitleMusic, IsAWellFormedTuneOfHalfAMinuteOrSo) {
    std::vector<u8> smf = mkdemo::ComposeTitleMidi();
    std::vector<NoteSpan> notes;
    u32 tempo = 0, division = 0;
    ASSERT_TRUE(ParseNotes(smf, &notes, &tempo, &division));
    EXPECT_EQ(division, mkdemo::TITLE_DIVISION);
    ASSERT_GT(tempo, 0u);
    f64 seconds = static_cast<f64>(mkdemo::TITLE_LENGTH) / division * tempo / 1e6;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    ASSERT_GT(notes.size(), 100u);
    u32 channels = 0;
    for (const NoteSpan& n : notes) {
        // Nothing sounds across the loop's end, which would hang on the jump back.
        EXPECT_LE(n.off, mkdemo::TITLE_LENGTH);
        EXPECT_LT(n.on, n.off);
        channels |= 1u << n.channel;
    }
    // A melody, its accompaniment and percussion on the drum channel.
    EXPECT_GE(std::popcount(channels), 4);
    EXPECT_TRUE(channels & (1u << 9));
    // The loop starts with the theme: some note strikes exactly there.
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const NoteSpan& n) {
        return n.on == mkdemo::TITLE_LOOP_START && n.channel == 0;
    }));
}

// ---------------------------------------------------------------------------
// Title pictures.

platform::Image LoadPicture(const std::string& path) {
    platform::Image image;
    PackedFileReader reader;
    u32 n = reader.Open(path.c_str());
    if (n == 0 || reader.state != 2) return image;
    std::vector<u8> payload(n);
    reader.Read(payload.data());
    platform::DecodeImage(payload.data(), n, &image);
    return image;
}

u8 AlphaAt(const platform::Image& image, u32 x, u32 y) {
    return image.pixels[(y * image.width + x) * 4 + 3];
}

TEST_F(DemoData, TheTitlePicturesDecodeAtPowerOfTwoSizes) {
    ASSERT_TRUE(Written(PICTURES));
    const struct {
        const char* name;
        u32 width, height;
    } cases[] = {
        {"bg_01", mkdemo::BACKGROUND_WIDTH, mkdemo::BACKGROUND_HEIGHT},
        {"mt_08", mkdemo::ATLAS_WIDTH, mkdemo::ATLAS_HEIGHT},
        {"mt_11", mkdemo::ARROWS_SIZE, mkdemo::ARROWS_SIZE},
        {"mt_10", mkdemo::EMBLEM_SIZE, mkdemo::EMBLEM_SIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The title loads "grp/<name>.kgf" (lower-case, as the file system matches it exactly).
        platform::Image image = LoadPicture(Path(std::string("grp/") + c.name + ".kgf"));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(IsPowerOfTwo(image.width) && IsPowerOfTwo(image.height));
    }
    // The emblem is drawn at 32 x 32, whole: its picture reaches the middle.
    platform::Image emblem = LoadPicture(Path("grp/mt_10.kgf"));
    ASSERT_EQ(emblem.width, 32u);
    EXPECT_EQ(AlphaAt(emblem, 16, 16), 255);
}

TEST_F(DemoData, TheBackgroundCoversTheScreenItShows) {
    ASSERT_TRUE(Written(PICTURES));
    platform::Image bg = LoadPicture(Path("grp/bg_01.kgf"));
    ASSERT_EQ(bg.width, mkdemo::BACKGROUND_WIDTH);
    // The middle third of the upper half is opaque everywhere, and not one flat colour.
    u32 x0 = bg.width / 3, x1 = bg.width * 2 / 3, y1 = bg.height / 2;
    u32 opaque = 0, total = 0;
    u8 darkest = 255, brightest = 0;
    for (u32 y = 0; y < y1; y += 3) {
        for (u32 x = x0; x < x1; x += 3) {
            ++total;
            if (AlphaAt(bg, x, y) == 255) ++opaque;
            u8 g = bg.pixels[(y * bg.width + x) * 4 + 1];
            darkest = std::min(darkest, g);
            brightest = std::max(brightest, g);
        }
    }
    EXPECT_EQ(opaque, total);
    EXPECT_GT(brightest - darkest, 100);
}

// Opaque pixels (alpha above the alpha test's 16) in a rectangle.
u32 Coverage(const platform::Image& image, u32 x0, u32 y0, u32 x1, u32 y1) {
    u32 count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            count += AlphaAt(image, x, y) > 16 ? 1 : 0;
    return count;
}

// The screens' atlases hold a picture in every cell the camp, the save list
// and the status icons draw, and the value markers, drawn over an emblem,
// leave most of their cell clear.
TEST_F(DemoData, TheScreensAtlasesHoldEveryCellTheyAreDrawnFrom) {
    ASSERT_TRUE(mkdemo::WriteScreenImages(folder->path()));
    struct Cell {
        const char* image;
        u32 columns, rows, column, row;
        bool overlay;
    };
    std::vector<Cell> cells = {{"mt_02", 2, 1, 0, 0, false}, {"mt_02", 2, 1, 1, 0, false}};
    for (u32 i = 0; i < 9; ++i)
        cells.push_back({"mt_05", 4, 4, i & 3, i / 4, false});
    for (auto [column, row] : {std::pair{1u, 2u}, {2u, 2u}, {3u, 2u}, {0u, 3u}})
        cells.push_back({"mt_05", 4, 4, column, row, true});
    for (u32 i = 0; i < 7; ++i)
        cells.push_back({"mt_06", 4, 2, i % 4, i / 4, false});
    for (u32 row = 1; row <= 2; ++row)
        for (u32 column = 0; column < 5; ++column)
            cells.push_back({"mt_07", 16, 16, column, row, false});
    for (const Cell& c : cells) {
        SCOPED_TRACE(::testing::Message() << c.image << " cell " << c.column << ", " << c.row);
        platform::Image image = LoadPicture(Path(std::string("grp/") + c.image + ".kgf"));
        ASSERT_TRUE(IsPowerOfTwo(image.width) && IsPowerOfTwo(image.height));
        u32 w = image.width / c.columns, h = image.height / c.rows;
        u32 inked = Coverage(image, c.column * w, c.row * h, (c.column + 1) * w, (c.row + 1) * h);
        EXPECT_GT(inked, w * h / 10);
        if (c.overlay) {
            EXPECT_LT(inked, w * h / 4);
        }
    }
}

// Every cell the battle draws from the status atlas holds a picture: the
// gauges, the ailment, ammunition and state icons, the item and pause
// buttons, the target marker with its eight arrows, the member marker's
// three steps, the flight label, the damage figures 0 to 9 with their AP
// and EN labels, and the command menu's three icons. Places in fractions of
// the atlas, as the battle's drawing takes them.
TEST_F(DemoData, TheStatusAtlasHoldsEveryCellTheBattleDrawsFrom) {
    ASSERT_TRUE(mkdemo::WriteScreenImages(folder->path()));
    platform::Image image = LoadPicture(Path("grp/mt_07.kgf"));
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 256u);
    struct Cell {
        std::string what;
        f32 u, v, du, dv;
    };
    const f32 s = 1.0f / 16, e = 1.0f / 8;
    std::vector<Cell> cells = {
        {"gauge full", 0, 0, s, s},
        {"gauge empty", s, 0, s, s},
        {"flight gauge full", 6 * s, 0, s, s},
        {"flight gauge empty", 7 * s, 0, s, s},
        {"state idle", 0.3125f, s, s, s},
        {"state busy", 0.375f, s, s, s},
        {"item ready", 0.5f, 0, e, e},
        {"item cooling", 0.625f, 0, e, e},
        {"running", 0.75f, 0, e, e},
        {"paused", 0.875f, 0, e, e},
        {"target marker", 0.75f, e, 0.25f, s},
        {"flight label", 0, 0.25f, 0.5f, e},
    };
    for (u32 bit = 0; bit < 5; ++bit)
        cells.push_back({"ailment " + std::to_string(bit), bit * s, s, s, s});
    for (u32 k = 0; k < 5; ++k)
        cells.push_back({"ammunition " + std::to_string(k), k * s, 2 * s, s, s});
    for (f32 u : {0.75f, 0.8125f, 0.875f, 0.9375f})
        for (f32 v : {0.1875f, 0.25f})
            cells.push_back({"arrow at " + std::to_string(u) + ", " + std::to_string(v), u, v, s, s});
    for (u32 k = 0; k < 3; ++k)
        cells.push_back({"member marker " + std::to_string(k), k * s, 0.1875f, s, s});
    for (u32 d = 0; d < 10; ++d)
        cells.push_back({"figure " + std::to_string(d), (d % 8) * e, 0.5f + (d / 8) * e, e, e});
    for (u32 k = 0; k < 4; ++k)
        cells.push_back({"AP and EN labels " + std::to_string(k), 0.25f + k * e, 0.625f, e, e});
    for (u32 k = 0; k < 3; ++k)
        cells.push_back({"command " + std::to_string(k), 0.25f * k, 0.75f, 0.25f, 0.25f});
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.what);
        u32 x0 = static_cast<u32>(c.u * 256), y0 = static_cast<u32>(c.v * 256);
        u32 w = static_cast<u32>(c.du * 256), h = static_cast<u32>(c.dv * 256);
        EXPECT_GT(Coverage(image, x0, y0, x0 + w, y0 + h), w * h / 8);
    }
}

// Every button of the music room has its picture, normal and lit, and the
// two differ.
TEST_F(DemoData, TheMusicRoomsButtonsFillTheirCells) {
    ASSERT_TRUE(mkdemo::WriteRoomImages(folder->path()));
    platform::Image image = LoadPicture(Path("grp/mt_09.kgf"));
    ASSERT_EQ(image.width, mkdemo::ROOM_BUTTONS_SIZE);
    ASSERT_EQ(image.height, mkdemo::ROOM_BUTTONS_SIZE);
    // Cells in quarters of the picture: play, pause, stop two wide, then
    // previous and next; each normal, then lit two quarters to the right.
    const struct {
        u32 column, row, width;
    } cells[] = {{0, 0, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 1}, {1, 3, 1}};
    u32 q = image.width / 4;
    for (const auto& c : cells) {
        SCOPED_TRACE(::testing::Message() << "cell " << c.column << ", " << c.row);
        for (u32 lit = 0; lit < 2; ++lit) {
            u32 x0 = (c.column + lit * 2) * q, y0 = c.row * q;
            EXPECT_GT(Coverage(image, x0, y0, x0 + c.width * q, y0 + q), c.width * q * q / 2);
        }
        u32 differing = 0;
        for (u32 y = c.row * q; y < (c.row + 1) * q; ++y)
            for (u32 x = c.column * q; x < (c.column + c.width) * q; ++x)
                differing += image.pixels[(y * image.width + x) * 4] !=
                             image.pixels[(y * image.width + x + 2 * q) * 4];
        EXPECT_GT(differing, c.width * q * q / 8) << "lit looks like normal";
    }
}

TEST_F(DemoData, TheAtlasHoldsTheLogoAndOneLabelPerRingEntry) {
    ASSERT_TRUE(Written(PICTURES));
    platform::Image atlas = LoadPicture(Path("grp/mt_08.kgf"));
    ASSERT_EQ(atlas.width, mkdemo::ATLAS_WIDTH);
    ASSERT_EQ(atlas.height, mkdemo::ATLAS_HEIGHT);
    // Logo: (0, 0) 0.625 x 0.25 of the image; the music room's header below it.
    u32 logoW = atlas.width * 5 / 8, rowH = atlas.height / 4;
    EXPECT_GT(Coverage(atlas, 0, 0, logoW, rowH), logoW * rowH / 8);
    EXPECT_GT(Coverage(atlas, 0, rowH, logoW, rowH * 2), logoW * rowH / 16);
    // The controller screen's below that.
    EXPECT_GT(Coverage(atlas, 0, rowH * 2, logoW, rowH * 3), logoW * rowH / 16);
    // Labels: column u 0.625..1, entry n at v n/8, 1/8 high. Each has ink
    // and keeps its cell's top and bottom rows clear, so a neighbour never
    // bleeds into the quad showing it.
    u32 cellH = atlas.height / 8;
    for (u32 n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        u32 y0 = n * cellH;
        EXPECT_GT(Coverage(atlas, logoW, y0, atlas.width, y0 + cellH), 200u);
        EXPECT_EQ(Coverage(atlas, logoW, y0, atlas.width, y0 + 1), 0u);
        EXPECT_EQ(Coverage(atlas, logoW, y0 + cellH - 1, atlas.width, y0 + cellH), 0u);
    }
    // Different captions: no two cells alike.
    for (u32 a = 0; a < 5; ++a) {
        for (u32 b = a + 1; b < 5; ++b) {
            u32 differing = 0;
            for (u32 y = 0; y < cellH; ++y)
                for (u32 x = logoW; x < atlas.width; ++x)
                    differing +=
                        (AlphaAt(atlas, x, a * cellH + y) > 128) != (AlphaAt(atlas, x, b * cellH + y) > 128);
            EXPECT_GT(differing, 100u) << a << " and " << b;
        }
    }
}

// The first opaque column of a row inside one cell.
u32 FirstInk(const platform::Image& image, u32 x0, u32 x1, u32 y, bool fromRight) {
    for (u32 i = 0; i < x1 - x0; ++i) {
        u32 x = fromRight ? x1 - 1 - i : x0 + i;
        if (AlphaAt(image, x, y) > 128) return i;
    }
    return x1 - x0;
}

TEST_F(DemoData, TheArrowsPointOutwardAndLightUpBelow) {
    ASSERT_TRUE(Written(PICTURES));
    platform::Image arrows = LoadPicture(Path("grp/mt_11.kgf"));
    ASSERT_EQ(arrows.width, 64u);
    for (u32 lit = 0; lit < 2; ++lit) {
        SCOPED_TRACE(lit);
        u32 mid = lit * 32 + 16, nearTop = lit * 32 + 9;
        // Left cell: the tip (at mid height) reaches further left than the
        // arrow's back corners near the top.
        EXPECT_LT(FirstInk(arrows, 0, 32, mid, false), FirstInk(arrows, 0, 32, nearTop, false));
        // Right cell: the mirror image.
        EXPECT_LT(FirstInk(arrows, 32, 64, mid, true), FirstInk(arrows, 32, 64, nearTop, true));
        for (u32 y = lit * 32; y < lit * 32 + 32; ++y) {
            for (u32 x = 0; x < 32; ++x) {
                ASSERT_EQ(AlphaAt(arrows, x, y), AlphaAt(arrows, 63 - x, y)) << x << "," << y;
            }
        }
    }
    // The lit form is brighter than the normal one.
    u64 normal = 0, bright = 0;
    for (u32 y = 0; y < 32; ++y) {
        for (u32 x = 0; x < 32; ++x) {
            const u8* a = &arrows.pixels[(y * 64 + x) * 4];
            const u8* b = &arrows.pixels[((y + 32) * 64 + x) * 4];
            normal += static_cast<u64>(a[0] + a[1]) * a[3];
            bright += static_cast<u64>(b[0] + b[1]) * b[3];
        }
    }
    EXPECT_GT(bright, normal * 11 / 10);
}

// ---------------------------------------------------------------------------
// The program itself, as the build runs it.

std::string ToolPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    return (std::filesystem::path(self).parent_path() / "mkdemo").string();
}

int RunTool(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MkdemoProgram, WritesTheGameFolderItIsGivenAndFailsLoudly) {
    std::string tool = ToolPath();
    ASSERT_TRUE(std::filesystem::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-run");
    std::string game = dir.path() + "game";
    EXPECT_EQ(RunTool("'" + tool + "' '" + game + "'"), 0);
    for (const char* name : mkdemo::DATA_FOLDERS) {
        EXPECT_TRUE(std::filesystem::is_directory(game + "/" + name)) << name;
    }
    // The identity check refuses a line end, so the file is exactly the text.
    EXPECT_EQ(dir.Read("game/Vostrelane.vls"), "ID=\"Vostrelane\"");
    EXPECT_TRUE(std::filesystem::exists(game + "/sound/sd_026.kvs"));
    EXPECT_TRUE(std::filesystem::exists(game + "/music/00.kmp"));
    EXPECT_TRUE(std::filesystem::exists(game + "/grp/bg_01.kgf"));
    // Every track has its English title for the music room.
    u32 tracks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game + "/music")) {
        if (entry.path().filename() == datakit::DATA_SET_STAMP_NAME) continue;
        SCOPED_TRACE(entry.path().filename().string());
        MusicFileReader reader;
        ASSERT_TRUE(reader.Open(entry.path().string().c_str()));
        std::string title = reader.GetTitle();
        EXPECT_FALSE(title.empty());
        for (char ch : title)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << title;
        ++tracks;
    }
    EXPECT_GE(tracks, 6u);
    // Every folder stamped with the one id of the set, as the game checks.
    EXPECT_EQ(CheckDataSet(game.c_str()).state, DataSetState::Whole);
    const std::string id = dir.Read("game/grp/" + std::string(datakit::DATA_SET_STAMP_NAME));
    EXPECT_EQ(id.size(), 16u) << id;
    // No folder given, or one that cannot be made (under a plain file).
    EXPECT_NE(RunTool("'" + tool + "'"), 0);
    ASSERT_TRUE(dir.Write("plain", "x"));
    EXPECT_NE(RunTool("'" + tool + "' '" + dir.path() + "plain/game'"), 0);
}

// Each file and folder under the game folder (links not followed), with
// what tells a file put back as it was from one written again: its inode,
// size and time.
std::map<std::string, std::string> FolderState(const std::string& game) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        std::string& line = state[fs::relative(entry.path(), game).string()];
        if (S_ISDIR(info.st_mode)) {
            line = "folder";
        } else {
            line = std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
                   std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
    }
    return state;
}

// The names whose state differs between two walks, or that one walk lacks.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> names;
    for (const auto& [name, line] : a) {
        auto it = b.find(name);
        if (it == b.end() || it->second != line) names.push_back(name);
    }
    for (const auto& [name, line] : b) {
        if (a.find(name) == a.end()) names.push_back(name);
    }
    return names;
}

// A build with nothing changed touches no file of the data set, and a file
// that did change is moved in whole over the old one: a game that has the
// old one open reads it to its end, never a file cut short.
TEST(MkdemoProgram, ARebuildReplacesOnlyTheFilesThatChangedEachWhole) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-rebuild");
    std::string game = dir.path() + "game";
    std::string run = "'" + tool + "' '" + game + "'";
    ASSERT_EQ(RunTool(run), 0);
    // Every file dated far back, so that a rewrite shows whatever the
    // file system's resolution of times.
    const fs::file_time_type old =
        fs::last_write_time(game + "/Vostrelane.vls") - std::chrono::hours(24 * 365);
    std::map<std::string, ino_t> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file()) continue;
        fs::last_write_time(entry.path(), old);
        struct stat info {};
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        files[fs::relative(entry.path(), game).string()] = info.st_ino;
    }
    ASSERT_GT(files.size(), 200u);
    // Stale files the rebuild must tell from the ones it makes: one of
    // another size, and ones of the same size with one byte changed, where
    // comparing sizes, or only the first block of 64 KiB read, or only
    // whole blocks, would take them for the same.
    enum Change { HALF_SIZE, FIRST_BYTE, MIDDLE_BYTE, FIRST_BYTE_PAST_64_KIB, LAST_BYTE };
    struct Stale {
        const char* name;
        Change change;
    };
    const Stale STALE[] = {
        {"grp/bg_01.kgf", HALF_SIZE},      {"music/00.kmp", FIRST_BYTE},
        {"sound/sd_026.kvs", MIDDLE_BYTE}, {"grp/bg_00.kgf", FIRST_BYTE_PAST_64_KIB},
        {"grp/bg_15.kgf", LAST_BYTE},
    };
    std::map<std::string, std::string> made, stale;
    for (const Stale& file : STALE) {
        SCOPED_TRACE(file.name);
        std::string name = std::string("game/") + file.name;
        std::string bytes = dir.Read(name);
        ASSERT_FALSE(bytes.empty());
        made[file.name] = bytes;
        if (file.change == HALF_SIZE) {
            bytes.assign(bytes.size() / 2, 'x');
        } else {
            size_t at = file.change == FIRST_BYTE    ? 0
                        : file.change == MIDDLE_BYTE ? bytes.size() / 2
                        : file.change == LAST_BYTE   ? bytes.size() - 1
                                                     : size_t{65536};
            if (file.change == FIRST_BYTE_PAST_64_KIB || file.change == LAST_BYTE) {
                ASSERT_GT(bytes.size(), 65536u + 1) << "a file larger than the first 64 KiB";
            }
            if (file.change == LAST_BYTE) {
                ASSERT_NE(bytes.size() % 65536, 0u) << "its last block is part full";
            }
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        }
        stale[file.name] = bytes;
        ASSERT_TRUE(dir.Write(name, bytes));
    }
    const std::string held = "grp/bg_01.kgf";
    std::ifstream open(dir.File("game/" + held), std::ios::binary);

    ASSERT_EQ(RunTool(run), 0);
    std::string heldBytes((std::istreambuf_iterator<char>(open)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(heldBytes == stale[held])
        << "the file open while the data was rebuilt was written over in place";
    for (const Stale& file : STALE) {
        EXPECT_TRUE(dir.Read(std::string("game/") + file.name) == made[file.name])
            << file.name << " (changed by case " << file.change << ") was not made again";
    }
    u32 count = 0;
    std::vector<std::string> rewritten;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        std::string name = fs::relative(entry.path(), game).string();
        EXPECT_EQ(name.find(mkdemo::STAGING_FOLDER_NAME), std::string::npos) << name << " was left behind";
        if (!entry.is_regular_file()) continue;
        ++count;
        if (made.count(name) != 0) continue;
        struct stat info {};
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        if (entry.last_write_time() != old || files[name] != info.st_ino) rewritten.push_back(name);
    }
    EXPECT_EQ(count, files.size());
    EXPECT_TRUE(rewritten.empty()) << rewritten.size() << " unchanged files written again, the first "
                                   << rewritten.front();
}

// Whatever is at the staging name when a build starts is cleared: a file
// left there, or a link, which is taken away without being followed, so
// that nothing outside the game folder changes.
TEST(MkdemoProgram, ABuildClearsWhatIsAtTheStagingNameAndNothingItLinksTo) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-staging");
    std::string game = dir.path() + "game";
    std::string staging = game + "/" + mkdemo::STAGING_FOLDER_NAME;
    ASSERT_TRUE(dir.Write("outside/a.txt", "a"));
    ASSERT_TRUE(dir.Write("outside/inner/b.txt", "b"));
    ASSERT_TRUE(dir.Write("outside.txt", "c"));
    const std::map<std::string, std::string> outside = FolderState(dir.path() + "outside");
    ASSERT_EQ(outside.size(), 3u);
    struct Case {
        const char* what;
        std::string linkTo; // empty: a plain file
    };
    const Case CASES[] = {
        {"a file", ""},
        {"a link to a folder outside", dir.path() + "outside"},
        {"a link to a file outside", dir.path() + "outside.txt"},
        {"a link to nothing", dir.path() + "missing"},
    };
    ASSERT_TRUE(fs::create_directory(game));
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        if (c.linkTo.empty()) {
            ASSERT_TRUE(dir.Write(std::string("game/") + mkdemo::STAGING_FOLDER_NAME, "left over"));
        } else {
            fs::create_symlink(c.linkTo, staging, ec);
        }
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_EQ(RunTool("'" + tool + "' '" + game + "'"), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging))) << "left behind";
        EXPECT_TRUE(Differences(outside, FolderState(dir.path() + "outside")).empty())
            << "the folder outside changed";
        EXPECT_EQ(dir.Read("outside.txt"), "c");
        EXPECT_FALSE(fs::exists(dir.path() + "missing"));
        EXPECT_EQ(dir.Read("game/Vostrelane.vls"), mkdemo::IDENTITY_FILE_TEXT);
        EXPECT_TRUE(fs::is_regular_file(game + "/grp/bg_01.kgf"));
        fs::remove(staging, ec);
    }
}

// A set that cannot be moved in whole is not moved in at all. A folder where
// one of its files should be refuses the move (as root too): the files
// moved in before it are put back, each to its old inode, the files and
// folders added are taken away, and the build fails. With the folder gone,
// the next build moves the whole set in.
TEST(MkdemoProgram, ASetThatCannotBeMovedInWholeLeavesTheOldOneAsItWas) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-refused");
    std::string game = dir.path() + "game";
    std::string run = "'" + tool + "' '" + game + "'";
    ASSERT_EQ(RunTool(run), 0);
    const std::map<std::string, std::string> whole = FolderState(game);
    // The old set: one stale file in each data folder but the one with the
    // folder in the way, with a file and a folder of the new set missing;
    // in name order, these come both before the folder in the way and after.
    const std::string inTheWay = "monster";
    const std::string lacking = "item";
    std::map<std::string, std::string> made;
    for (const char* folder : mkdemo::DATA_FOLDERS) {
        if (folder == inTheWay || folder == lacking) continue;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(game + "/" + folder))
            if (entry.is_regular_file() && entry.path().filename() != datakit::DATA_SET_STAMP_NAME)
                names.push_back(fs::relative(entry.path(), game).string());
        ASSERT_GE(names.size(), 2u) << folder;
        std::sort(names.begin(), names.end());
        made[names[0]] = dir.Read("game/" + names[0]);
        ASSERT_TRUE(dir.Write("game/" + names[0], "stale " + names[0]));
        ASSERT_TRUE(fs::remove(game + "/" + names[1])) << names[1];
        made[names[1]] = "";
    }
    fs::remove_all(game + "/" + lacking);
    std::vector<std::string> blocked;
    for (const fs::directory_entry& entry : fs::directory_iterator(game + "/" + inTheWay))
        blocked.push_back(entry.path().string());
    ASSERT_FALSE(blocked.empty());
    std::sort(blocked.begin(), blocked.end());
    const std::string obstacle = blocked[blocked.size() / 2];
    ASSERT_TRUE(fs::remove(obstacle));
    ASSERT_TRUE(dir.Write(fs::relative(obstacle, dir.path()).string() + "/kept.txt", "kept"));
    const std::map<std::string, std::string> before = FolderState(game);

    EXPECT_NE(RunTool(run), 0) << "a set moved in part-way was reported as built";
    std::vector<std::string> changed = Differences(before, FolderState(game));
    EXPECT_TRUE(changed.empty()) << changed.size() << " names changed, the first " << changed.front();
    for (const auto& [name, bytes] : made) {
        if (!bytes.empty()) {
            EXPECT_TRUE(dir.Read("game/" + name) == "stale " + name) << name << " was moved in";
        }
    }

    fs::remove_all(obstacle);
    ASSERT_EQ(RunTool(run), 0);
    std::map<std::string, std::string> after = FolderState(game);
    EXPECT_EQ(after.size(), whole.size());
    for (const auto& [name, line] : whole)
        EXPECT_EQ(after.count(name), 1u) << name;
    for (const auto& [name, bytes] : made) {
        if (!bytes.empty()) {
            EXPECT_TRUE(dir.Read("game/" + name) == bytes) << name << " was not made again";
        }
    }
}

// A command run by the shell, with what it wrote on stderr.
struct ToolRun {
    int code = -1;
    std::string errors;
};

ToolRun RunToolCapturing(const std::string& command) {
    TempDir out("mkdemo-errors");
    int status = std::system((command + " >/dev/null 2>'" + out.File("errors") + "'").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.Read("errors")};
}

// Whether the namespaces a test mounts its own file systems in are there.
bool CanMountInNamespace() {
    return std::system("unshare -rm true >/dev/null 2>&1") == 0;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// The lines of mkdemo's refusal: the reason for the first part that failed,
// in the system's words, then what the game folder was left with.
void ExpectSaysWhyAndWhatWasKept(const std::string& errors, const std::string& reason,
                                 const std::string& kept) {
    EXPECT_NE(errors.find(": " + reason), std::string::npos) << errors;
    EXPECT_NE(errors.find("mkdemo: nothing was moved in; " + kept + "\n"), std::string::npos) << errors;
}

// A rebuild that runs out of room writes nothing into the set: it says why
// in the system's words, that the old set was kept, and the old set is as
// it was. The disk is a small file system of the test's own, full once the
// old set is on it.
TEST(MkdemoProgram, ARebuildOnAFullDiskSaysWhyAndKeepsTheOldSet) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    if (!CanMountInNamespace()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
    TempDir dir("mkdemo-full");
    const std::string built = dir.path() + "built", game = dir.path() + "game";
    ASSERT_EQ(RunTool(Quoted(tool) + " " + Quoted(built)), 0);
    // Room for the old set and a little more, not for the staged copy.
    u64 pages = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(built))
        if (entry.is_regular_file()) pages += (entry.file_size() + 4095) / 4096 + 1;
    ASSERT_TRUE(fs::create_directory(game));
    const std::string listing = "find \"$0\" -mindepth 1 -printf \"%P %i %s %T@\\n\" | sort";
    const std::string script = "mount -t tmpfs -o size=" + std::to_string((pages + 64) * 4) +
                               "k tmpfs \"$0\" && " + "cp -a \"$1/.\" \"$0/\" && " + listing +
                               " >\"$2/before\" && { \"$3\" \"$0\"; echo $? " + ">\"$2/code\"; } && " +
                               listing + " >\"$2/after\"";
    ToolRun run = RunToolCapturing("unshare -rm sh -c " + Quoted(script) + " " + Quoted(game) + " " +
                                   Quoted(built) + " " + Quoted(dir.path()) + " " + Quoted(tool));
    ASSERT_EQ(dir.Read("code"), "1\n") << run.errors;
    ExpectSaysWhyAndWhatWasKept(run.errors, std::strerror(ENOSPC),
                                "the old data set in " + game + "/ was kept as it was");
    EXPECT_FALSE(dir.Read("before").empty());
    EXPECT_EQ(dir.Read("after"), dir.Read("before")) << "the old set changed";
}

// A disk that takes only part of a file: the first file cut short is the
// one named, with the system's reason, whether an old set is there to keep
// or none is yet.
TEST(MkdemoProgram, ABuildWhoseFilesCannotGrowSaysWhyAndWhatIsLeft) {
    namespace fs = std::filesystem;
    TempDir dir("mkdemo-limit");
    const std::string game = dir.path() + "game";
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "over an old set" : "a first build");
        if (old) {
            ASSERT_TRUE(mkdemo::WriteDemoData(game));
        }
        const std::map<std::string, std::string> before =
            fs::exists(game) ? FolderState(game) : std::map<std::string, std::string>{};
        const std::string errors = dir.File("errors");
        int code = test_support::ExitCodeOnFullDisk(32 * 1024, [&] {
            if (!std::freopen(errors.c_str(), "w", stderr)) return 3;
            int result = mkdemo::WriteDemoData(game) ? 0 : 1;
            std::fflush(stderr);
            return result;
        });
        ASSERT_EQ(code, 1) << dir.Read("errors");
        ExpectSaysWhyAndWhatWasKept(dir.Read("errors"), std::strerror(EFBIG),
                                    old ? "the old data set in " + game + "/ was kept as it was"
                                        : game + "/ has no data set yet");
        EXPECT_NE(
            dir.Read("errors").find("could not be written: " + std::string(std::strerror(EFBIG)) + " ("),
            std::string::npos)
            << "the file is named";
        std::vector<std::string> changed = Differences(before, FolderState(game));
        EXPECT_TRUE(changed.empty()) << changed.size() << " names changed, the first " << changed.front();
    }
}

// A game folder that cannot be written: the staging folder cannot be made
// there, and mkdemo says so with the system's reason and keeps the old set.
TEST(MkdemoProgram, ARebuildInAFolderThatCannotBeWrittenSaysWhyAndKeepsTheOldSet) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-read-only");
    const std::string game = dir.path() + "game";
    ASSERT_EQ(RunTool(Quoted(tool) + " " + Quoted(game)), 0);
    const std::map<std::string, std::string> before = FolderState(game);
    std::string command = Quoted(tool) + " " + Quoted(game);
    ASSERT_EQ(chmod(game.c_str(), 0555), 0);
    std::string reason = std::strerror(EACCES);
    if (platform::CanWriteInDirectory(game.c_str())) {
        // The permissions do not hold for this user (root): the folder is
        // mounted read-only over itself in a namespace of the run's own.
        if (!CanMountInNamespace()) {
            chmod(game.c_str(), 0755);
            GTEST_SKIP() << "the folder stays writable here and no read-only mount can be made";
        }
        command = "unshare -rm sh -c " + Quoted("mount --bind -o ro \"$0\" \"$0\" && exec \"$1\" \"$0\"") +
                  " " + Quoted(game) + " " + Quoted(tool);
        reason = std::strerror(EROFS);
    }
    ToolRun run = RunToolCapturing(command);
    chmod(game.c_str(), 0755);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.errors.find("mkdemo: cannot make the staging folder " + game + "/" +
                              mkdemo::STAGING_FOLDER_NAME + ": " + reason + "\n"),
              std::string::npos)
        << run.errors;
    ExpectSaysWhyAndWhatWasKept(run.errors, reason, "the old data set in " + game + "/ was kept as it was");
    std::vector<std::string> changed = Differences(before, FolderState(game));
    EXPECT_TRUE(changed.empty()) << changed.size() << " names changed, the first " << changed.front();
}

// Every file of a game folder outside the staging folder, by name.
std::map<std::string, std::string> SetFiles(const std::string& game) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        std::string name = fs::relative(entry.path(), game).string();
        if (name.rfind(mkdemo::STAGING_FOLDER_NAME, 0) == 0 || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

// A small set as mkdemo writes one, stamped: in each data folder a file
// that differs between builds and one that does not, an old build's file
// the new one no longer makes, a new build's file the old one did not have
// and a folder of its own.
void WriteSmallSet(const std::string& dir, bool newBuild) {
    std::vector<std::string> folders(std::begin(mkdemo::DATA_FOLDERS), std::end(mkdemo::DATA_FOLDERS));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + mkdemo::IDENTITY_FILE_NAME, std::ios::binary) << mkdemo::IDENTITY_FILE_TEXT;
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(dir + folder);
        std::ofstream(dir + folder + "/changed.bin", std::ios::binary)
            << (newBuild ? "new " : "old ") << folder;
        std::ofstream(dir + folder + "/same.bin", std::ios::binary) << "same " << folder;
        std::ofstream(dir + folder + (newBuild ? "/added.bin" : "/dropped.bin"), std::ios::binary) << folder;
    }
    if (newBuild) {
        std::filesystem::create_directories(dir + "map/more");
        std::ofstream(dir + "map/more/inner.bin", std::ios::binary) << "inner";
    }
    ASSERT_TRUE(datakit::WriteDataSetStamps(dir, folders, datakit::DataSetId(dir, folders)));
}

// A rebuild killed anywhere in its move leaves the old set whole, the new
// set whole, or a set the game refuses as one left by a build that
// stopped: never one part old and part new that it would play. The move is
// stopped after each of its changes in turn, as a kill would stop it, and
// the next build then moves the new set in whole.
TEST(MkdemoProgram, AMoveKilledAnywhereLeavesAWholeSetOrOneTheGameRefuses) {
    TempDir dir("mkdemo-killed");
    const std::string game = dir.path() + "game/";
    WriteSmallSet(game, false);
    const std::map<std::string, std::string> oldSet = SetFiles(game);
    std::map<std::string, std::string> newSet = oldSet;
    {
        TempDir staged("mkdemo-new");
        WriteSmallSet(staged.path(), true);
        for (const auto& [name, bytes] : SetFiles(staged.path()))
            newSet[name] = bytes;
    }
    ASSERT_NE(oldSet.at("grp/data_set.id"), newSet.at("grp/data_set.id"));
    constexpr int STOPPED = 42;
    u32 refused = 0, stops = 0;
    for (u32 stopAt = 1;; ++stopAt) {
        SCOPED_TRACE("stopped after change " + std::to_string(stopAt));
        ASSERT_LT(stopAt, 100u) << "the move never ended";
        TempDir run("mkdemo-killed-run");
        const std::string at = run.path() + "game/";
        std::filesystem::copy(game, at, std::filesystem::copy_options::recursive);
        const std::string fresh = at + mkdemo::STAGING_FOLDER_NAME + "/new/",
                          keep = at + mkdemo::STAGING_FOLDER_NAME + "/old/";
        WriteSmallSet(fresh, true);
        std::filesystem::create_directories(keep);
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = mkdemo::MoveSetIn(fresh, keep, at, [&](u32 changes) {
                if (changes == stopAt) _exit(STOPPED);
            });
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        const std::map<std::string, std::string> left = SetFiles(at);
        const DataSetCheck check = CheckDataSet(at.c_str());
        if (code == 0) {
            // Past the last change: the move ended by itself.
            EXPECT_EQ(check.state, DataSetState::Whole);
            EXPECT_TRUE(left == newSet) << "the whole new set is in";
            break;
        }
        ASSERT_EQ(code, STOPPED);
        ++stops;
        if (DataSetPlayable(check)) {
            EXPECT_TRUE(left == oldSet || left == newSet) << "a set part old and part new is played";
        } else {
            EXPECT_EQ(check.state, DataSetState::MovingIn);
            ++refused;
        }
        // The next build moves the set in whole over what the kill left.
        std::filesystem::remove_all(at + mkdemo::STAGING_FOLDER_NAME);
        WriteSmallSet(fresh, true);
        std::filesystem::create_directories(keep);
        ASSERT_TRUE(mkdemo::MoveSetIn(fresh, keep, at));
        EXPECT_EQ(CheckDataSet(at.c_str()).state, DataSetState::Whole);
        EXPECT_TRUE(SetFiles(at) == newSet) << "the next build did not repair the set";
    }
    // The new folder, the "moving in" stamp, then ten changed files, ten
    // added, the new folder's file, nine stamps and the last stamp: between
    // the stamp that says "moving in" and the last one, every stop refused.
    EXPECT_EQ(stops, 33u);
    EXPECT_EQ(refused, stops - 2);
}

// Two builds whose files differ only in their bytes, names and sizes alike,
// get two ids: a set whose folders come from both is refused, not played.
// One byte changed at the start, in the middle, past the first 64 KiB read
// and at the very end of a larger file tells them apart.
TEST(DataSetStamp, BuildsThatDifferOnlyInBytesGetTwoIdsAndTheirMixIsRefused) {
    namespace fs = std::filesystem;
    const std::vector<std::string> folders(std::begin(mkdemo::DATA_FOLDERS), std::end(mkdemo::DATA_FOLDERS));
    struct Case {
        const char* what;
        size_t fileSize;
        size_t at; // the byte changed; SIZE_MAX the last
    };
    const Case CASES[] = {
        {"the first byte", 10, 0},
        {"a middle byte", 10, 5},
        {"the first byte past 64 KiB", 65536 * 2 + 17, 65536},
        {"the last byte", 65536 * 2 + 17, SIZE_MAX},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        TempDir dir("data-set-id");
        std::string bytes(c.fileSize, 'a');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 23);
        for (const std::string build : {"one", "two"}) {
            for (const std::string& folder : folders) {
                ASSERT_TRUE(dir.Write(build + "/" + folder + "/same.bin", "same " + folder));
                std::string changed = bytes;
                if (build == "two" && folder == "map") {
                    size_t at = c.at == SIZE_MAX ? changed.size() - 1 : c.at;
                    changed[at] = static_cast<char>(changed[at] ^ 0x20);
                }
                ASSERT_TRUE(dir.Write(build + "/" + folder + "/data.bin", changed));
            }
            const std::string id = datakit::DataSetId(dir.File(build) + "/", folders);
            ASSERT_EQ(id.size(), 16u) << id;
            ASSERT_TRUE(datakit::WriteDataSetStamps(dir.File(build) + "/", folders, id));
        }
        const std::string one = dir.Read("one/grp/data_set.id"), two = dir.Read("two/grp/data_set.id");
        EXPECT_NE(one, two) << "one id for two builds";
        // The first build with the map folder of the second.
        fs::remove_all(dir.File("one/map"));
        fs::copy(dir.File("two/map"), dir.File("one/map"), fs::copy_options::recursive);
        const DataSetCheck check = CheckDataSet(dir.File("one").c_str());
        EXPECT_EQ(check.state, DataSetState::Mixed);
        EXPECT_FALSE(DataSetPlayable(check));
    }
}

// The first failure a build meets is the one said, with the system's reason,
// whatever fails after it; a writer that refuses its data without a call
// failing is noted with no reason; a cleared failure is forgotten.
TEST(WriteFailure, TheFirstFailureIsTheOneKeptWithItsReason) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> failures; // path, errno (0: none set)
        bool clearAfterFirst;
        const char* path; // null: none kept
        int error;
    };
    const Case CASES[] = {
        {"one failure", {{"a.bin", ENOSPC}}, false, "a.bin", ENOSPC},
        {"two failures", {{"a.bin", ENOSPC}, {"b.bin", EACCES}}, false, "a.bin", ENOSPC},
        {"three failures, the later with no reason",
         {{"a.bin", EFBIG}, {"b.bin", 0}, {"c.bin", EIO}},
         false,
         "a.bin",
         EFBIG},
        {"a refusal without a failed call, then a failure",
         {{"a.bin", 0}, {"b.bin", EIO}},
         false,
         "a.bin",
         0},
        {"a failure cleared, then another", {{"a.bin", ENOSPC}, {"b.bin", EACCES}}, true, "b.bin", EACCES},
        {"a failure cleared", {{"a.bin", ENOSPC}}, true, nullptr, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        datakit::ClearWriteFailure();
        bool first = true;
        for (const auto& [path, error] : c.failures) {
            const int set = error;
            EXPECT_FALSE(datakit::NotedWrite(path, [set] {
                errno = set;
                return false;
            }));
            // A write that succeeds notes nothing.
            EXPECT_TRUE(datakit::NotedWrite("ok.bin", [] { return true; }));
            if (first && c.clearAfterFirst) datakit::ClearWriteFailure();
            first = false;
        }
        const datakit::WriteFailure* kept = datakit::FirstWriteFailure();
        if (!c.path) {
            EXPECT_EQ(kept, nullptr);
            continue;
        }
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->path, c.path);
        EXPECT_EQ(kept->error, c.error);
        EXPECT_EQ(datakit::FailureReason(*kept), c.error ? std::strerror(c.error) : "");
    }
    datakit::ClearWriteFailure();
}

// A folder mkdemo cannot make (the game folder, or a data folder of the set
// it stages) is named with the system's reason for it, not with that of the
// look that found it missing afterwards: under a plain file, in a folder
// mounted read-only, on a disk without a free inode for the first data
// folder.
TEST(MkdemoProgram, AFolderThatCannotBeMadeIsNamedWithTheSystemsReason) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-no-folder");
    ASSERT_TRUE(dir.Write("plain", "x"));
    ASSERT_TRUE(fs::create_directory(dir.File("mount")));
    const std::string mount = dir.File("mount");
    struct Case {
        const char* what;
        std::string command;
        std::string line;
        bool mounts;
    };
    const std::string underPlain = dir.File("plain") + "/game";
    const std::string inMount = mount + "/game";
    const std::string mountRo =
        "mount -t tmpfs tmpfs \"$0\" && mount -o remount,ro \"$0\" && exec \"$1\" \"$0/game\"";
    // The mount's root, the game folder, the staging folder and its two
    // halves: the first data folder finds no inode left.
    const std::string mountFull = "mount -t tmpfs -o nr_inodes=5 tmpfs \"$0\" && exec \"$1\" \"$0/game\"";
    const Case CASES[] = {
        {"under a plain file", Quoted(tool) + " " + Quoted(underPlain),
         "mkdemo: cannot create the folder " + underPlain + "/: " + std::strerror(ENOTDIR) + "\n", false},
        {"in a read-only folder",
         "unshare -rm sh -c " + Quoted(mountRo) + " " + Quoted(mount) + " " + Quoted(tool),
         "mkdemo: cannot create the folder " + inMount + "/: " + std::strerror(EROFS) + "\n", true},
        {"a data folder on a disk without inodes",
         "unshare -rm sh -c " + Quoted(mountFull) + " " + Quoted(mount) + " " + Quoted(tool),
         "mkdemo: cannot create the folder " + inMount + "/" + mkdemo::STAGING_FOLDER_NAME + "/new/" +
             mkdemo::DATA_FOLDERS[0] + ": " + std::strerror(ENOSPC) + "\n",
         true},
    };
    const bool canMount = CanMountInNamespace();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        if (c.mounts && !canMount) continue;
        ToolRun run = RunToolCapturing(c.command);
        EXPECT_EQ(run.code, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.line), std::string::npos) << run.errors;
    }
    if (!canMount)
        GTEST_SKIP() << "no file system of the test's own can be mounted here: only the plain file tried";
}

// The set's files as a build wrote them, damaged in each way a hand, a disk
// or a stopped run leaves one: each is found, with the file it is in named,
// and the repair every build runs writes the set whole again, every damage
// at once (in two runs: some damages touch the same file), and leaves the
// player's saves and settings beside it as they were. A whole set it leaves
// untouched and says nothing.
TEST(MkdemoProgram, TheRepairEveryBuildRunsMakesADamagedSetWholeAndKeepsTheSaves) {
    namespace fs = std::filesystem;
    std::string tool = ToolPath();
    ASSERT_TRUE(fs::exists(tool)) << "mkdemo is built beside the tests: " << tool;
    TempDir dir("mkdemo-repair");
    const std::string built = dir.path() + "built/";
    ASSERT_EQ(RunTool(Quoted(tool) + " " + Quoted(built)), 0);
    const std::map<std::string, std::string> set = SetFiles(built);
    std::string why;
    ASSERT_TRUE(mkdemo::SetIsWhole(built, &why)) << why;
    ASSERT_EQ(set.count("map/dm_01_0.rmd"), 1u);
    ASSERT_EQ(set.count("sound/sd_026.kvs"), 1u);
    const std::map<std::string, std::string> player = {
        {"Vostrelane_sys.vls", "settings"},
        {"Vostrelane_data_1.vls", "the first save"},
        {"Vostrelane_data_7.vls", "another save"},
    };
    enum Damage {
        FILE_DELETED,
        BYTE_CHANGED,
        STAMP_EDITED,
        FIRST_STAMP_EDITED,
        STAMP_DELETED,
        FOLDER_DELETED,
        IDENTITY_DELETED,
        LIST_DAMAGED,
        LIST_DELETED,
        KILLED_MOVING_IN,
    };
    struct Case {
        const char* what;
        Damage damage;
        const char* named; // in the reason the check gives
        bool gameRefuses;  // the game's own check sees it
        int run;           // the repair run it is mended in
    };
    const Case CASES[] = {
        {"a map's file deleted by hand", FILE_DELETED, "map/dm_01_0.rmd is missing", false, 1},
        {"a byte of a sound changed, its size kept", BYTE_CHANGED, "sound/sd_026.kvs is not as", false, 1},
        {"a later folder's stamp edited", STAMP_EDITED, "sound/data_set.id is not as", true, 1},
        {"the first folder's stamp edited", FIRST_STAMP_EDITED, "grp/data_set.id is not as", true, 1},
        {"a stamp deleted", STAMP_DELETED, "music/data_set.id is missing", true, 1},
        {"a data folder deleted", FOLDER_DELETED, "event/", true, 1},
        {"the identity file deleted", IDENTITY_DELETED, "Vostrelane.vls is missing", false, 1},
        {"the list of the set's files cut short", LIST_DAMAGED, "is damaged", false, 1},
        {"the list of the set's files deleted", LIST_DELETED, "is missing", false, 2},
        {"a run killed while it moved an older set's file in", KILLED_MOVING_IN, "grp/data_set.id is not as",
         true, 2},
    };
    auto damage = [&](const TempDir& copy, Damage what) {
        const std::string game = copy.path() + "game/";
        auto edit = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(copy.Write("game/" + name, bytes)) << name;
        };
        switch (what) {
        case FILE_DELETED:
            ASSERT_TRUE(fs::remove(game + "map/dm_01_0.rmd"));
            break;
        case BYTE_CHANGED: {
            std::string bytes = set.at("sound/sd_026.kvs");
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
            edit("sound/sd_026.kvs", bytes);
            break;
        }
        case STAMP_EDITED:
            edit("sound/data_set.id", "0123456789abcdef");
            break;
        case FIRST_STAMP_EDITED:
            edit("grp/data_set.id", "0123456789abcdef");
            break;
        case STAMP_DELETED:
            ASSERT_TRUE(fs::remove(game + "music/data_set.id"));
            break;
        case FOLDER_DELETED:
            ASSERT_GT(fs::remove_all(game + "event"), 1u);
            break;
        case IDENTITY_DELETED:
            ASSERT_TRUE(fs::remove(game + mkdemo::IDENTITY_FILE_NAME));
            break;
        case LIST_DAMAGED: {
            // At a line's end, where every line left still reads.
            const std::string list = set.at(mkdemo::SET_LIST_NAME);
            edit(mkdemo::SET_LIST_NAME, list.substr(0, list.find('\n', list.size() / 2) + 1));
            break;
        }
        case LIST_DELETED:
            ASSERT_TRUE(fs::remove(game + mkdemo::SET_LIST_NAME));
            break;
        case KILLED_MOVING_IN:
            // Between the first rename of a move and its last: the first
            // folder says so, a file is the older set's, and what the run
            // staged is still there.
            edit("grp/data_set.id", datakit::MOVING_IN_STAMP_TEXT);
            edit("map/dm_01_0.rmd", "an older build's map");
            edit(std::string(mkdemo::STAGING_FOLDER_NAME) + "/new/grp/bg_01.kgf", "half");
            break;
        }
    };
    auto copyOfSet = [&](const TempDir& copy) {
        fs::copy(built, copy.path() + "game/", fs::copy_options::recursive);
        for (const auto& [name, bytes] : player)
            ASSERT_TRUE(copy.Write("game/" + name, bytes));
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        TempDir copy("mkdemo-repair-one");
        copyOfSet(copy);
        damage(copy, c.damage);
        const std::string game = copy.path() + "game/";
        why.clear();
        EXPECT_FALSE(mkdemo::SetIsWhole(game, &why)) << "not found";
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
        EXPECT_EQ(!DataSetPlayable(CheckDataSet(game.c_str())), c.gameRefuses);
    }
    for (int run = 0; run <= 2; ++run) {
        SCOPED_TRACE("repair run " + std::to_string(run) + (run == 0 ? " (nothing damaged)" : ""));
        TempDir copy("mkdemo-repair-all");
        copyOfSet(copy);
        for (const Case& c : CASES)
            if (c.run == run) damage(copy, c.damage);
        const std::string game = copy.path() + "game/";
        const std::map<std::string, std::string> before = FolderState(game);

        ToolRun repaired = RunToolCapturing(Quoted(tool) + " --repair " + Quoted(game));
        EXPECT_EQ(repaired.code, 0) << repaired.errors;
        if (run == 0) {
            EXPECT_EQ(repaired.errors, "");
            std::vector<std::string> changed = Differences(before, FolderState(game));
            EXPECT_TRUE(changed.empty()) << changed.size() << " names changed, the first " << changed.front();
        } else {
            EXPECT_NE(repaired.errors.find("is not whole"), std::string::npos) << repaired.errors;
        }
        std::map<std::string, std::string> left = SetFiles(game);
        for (const auto& [name, bytes] : player) {
            EXPECT_EQ(left[name], bytes) << name;
            left.erase(name);
        }
        EXPECT_TRUE(left == set) << "the set was not made whole again";
        EXPECT_EQ(CheckDataSet(game.c_str()).state, DataSetState::Whole);
        EXPECT_TRUE(mkdemo::SetIsWhole(game, &why)) << why;
        EXPECT_FALSE(fs::exists(game + mkdemo::STAGING_FOLDER_NAME));
    }
}

} // namespace
