/*
 * Checks reading and writing of music files by putting bytes in a temporary directory and opening
 * them with MusicFileReader. Leb and Kmp assemble a file by hand, so the header cases do not
 * depend on the writer, while the round trip goes through datakit and back. ReadMusic gathers the
 * reader's answers into a Read, which the tests compare with what went in, including the reason
 * for a refusal.
 */
#include <gtest/gtest.h>

#include "audio/music_file.h"
#include "audio_test_util.h"
#include "base/running_key_xor.h"
#include "datakit/sound_writer.h"
#include "support/temp_dir.h"

using namespace audio_test;

namespace {

// Seven bits go out per byte, lowest first, with the high bit set while more follow: 3072 becomes
// 0x80 0x18. The do loop makes 0 come out as one zero byte, not as nothing.
std::string Leb(u32 v) {
    std::string out;
    do {
        u8 b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (v);
    return out;
}

// The declared length is both written to the header and used as the scrambling key, apart from the
// body's real size. A case can therefore announce 4000 bytes and supply 9.
std::string Kmp(const std::string& title, int kind0, u32 value0, int kind1, u32 value1,
                const std::string& body, u32 declaredLength) {
    std::vector<u8> scrambled = Vec(body);
    RunningKeyXor(declaredLength).ScrambleInPlace(scrambled.data(), static_cast<u32>(scrambled.size()));
    return "KMP " + Leb(static_cast<u32>(title.size())) + title + Bytes({kind0}) + Leb(value0) +
           Bytes({kind1}) + Leb(value1) + Leb(declaredLength) + Str(scrambled);
}

struct Read {
    bool opened = false;
    std::string title;
    u32 kinds[2] = {0, 0}, values[2] = {0, 0};
    bool bodyRead = false;
    std::string body;
    MusicFailure failure = MusicFailure::None;
};

Read ReadMusic(const std::string& path) {
    Read r;
    MusicFileReader reader;
    r.opened = reader.Open(path.c_str());
    // Copied before the early return, so a refused file still reports its reason while the other
    // fields keep their defaults.
    r.failure = reader.failure;
    if (!r.opened) return r;
    r.title = reader.GetTitle();
    for (u8 i = 0; i < 2; ++i)
        r.kinds[i] = reader.GetLoopKind(i), r.values[i] = reader.GetLoopValue(i);
    // ReadBody gets no size, so the buffer must be sized from GetBodyLength first.
    std::vector<u8> body(reader.GetBodyLength());
    r.bodyRead = reader.ReadBody(body.data());
    r.body = Str(body);
    return r;
}

TEST(MusicFileTest, KmpHeaderFields) {
    test_support::TempDir dir;
    const std::string body = "MThd-body";
    const std::string longTitle(80, 'T');
    // Just the second kind and value are compared here; the round trip below checks both pairs.
    // The last case ends on 0x80, whose high bit promises another byte that never comes. A length
    // of 0xFFFFFFF0 is refused as a bad size, whereas 4000 counts as a file cut short.
    struct Case {
        const char* what;
        std::string file;
        bool opens;
        std::string title;
        u32 kind1, value1;
        MusicFailure why;
    } cases[] = {
        {"empty title", Kmp("", 0, 0, 1, 0, body, 9), true, "", 1, 0, MusicFailure::None},
        {"title and loop", Kmp("Field", 3, 77, 1, 3072, body, 9), true, "Field", 1, 3072, MusicFailure::None},
        {"plays once", Kmp("Once", 0, 0, 2, 500, body, 9), true, "Once", 2, 500, MusicFailure::None},
        {"over-long title is cut", Kmp(longTitle, 0, 0, 0, 0, body, 9), true, std::string(67, 'T'), 0, 0,
         MusicFailure::None},
        {"wrong magic", "KMX" + Kmp("", 0, 0, 0, 0, body, 9).substr(3), false, "", 0, 0,
         MusicFailure::BadMagic},
        {"body beyond the file", Kmp("x", 0, 0, 0, 0, body, 4000), false, "", 0, 0, MusicFailure::CutShort},
        {"huge body length", Kmp("x", 0, 0, 0, 0, body, 0xFFFFFFF0u), false, "", 0, 0,
         MusicFailure::BadBodySize},
        {"title beyond the file", "KMP " + Leb(1000) + "abc", false, "", 0, 0, MusicFailure::CutShort},
        {"cut in the loop value", "KMP " + Leb(0) + Bytes({1, 0x80}), false, "", 0, 0,
         MusicFailure::CutShort},
    };
    for (const Case& c : cases) {
        dir.Write("t.kmp", c.file);
        Read r = ReadMusic(dir.File("t.kmp"));
        EXPECT_EQ(r.opened, c.opens) << c.what;
        EXPECT_EQ(r.failure, c.why) << c.what;
        if (!r.opened) continue;
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.kinds[1], c.kind1) << c.what;
        EXPECT_EQ(r.values[1], c.value1) << c.what;
        EXPECT_TRUE(r.bodyRead) << c.what;
        EXPECT_EQ(r.body, body) << c.what;
    }
    // With an empty title the loop pairs follow at offset 5.
    std::string file = Kmp("", 7, 5, 1, 0, body, 9);
    EXPECT_EQ(file[5], 7);
}

TEST(MusicFileTest, WriterRoundTripsThroughTheReader) {
    test_support::TempDir dir;
    datakit::MidiBuilder midi;
    midi.Name(0, "Ballad");
    midi.Note(0, 0, 768, 0, 60, 100);
    std::vector<u8> small = midi.Build();
    // A body past 65,535 bytes folds its length into the key.
    std::vector<u8> large = Noise(70000, 4);
    for (const std::vector<u8>* body : {&small, &large}) {
        // The loop argument comes first but lands in the header's second pair: {1, 1536} is read
        // back at index 1 and {4, 9} at index 0.
        ASSERT_TRUE(datakit::WriteKmpFile(dir.File("rt.kmp"), *body, "Ballad", {1, 1536}, {4, 9}));
        Read r = ReadMusic(dir.File("rt.kmp"));
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.title, "Ballad");
        EXPECT_EQ(r.kinds[0], 4u);
        EXPECT_EQ(r.values[0], 9u);
        EXPECT_EQ(r.kinds[1], 1u);
        EXPECT_EQ(r.values[1], 1536u);
        EXPECT_TRUE(r.bodyRead);
        EXPECT_EQ(r.body, Str(*body));
    }
    // Titles are kept to 64 bytes, and a Shift-JIS character is not split.
    MusicFileWriter writer;
    // 63 letters and a two-byte character make 65 bytes. A cut at 64 would leave the lead byte
    // 0x82 alone, so the whole character goes and 63 bytes remain.
    std::string sjis(63, 'a');
    sjis += "\x82\xa0";
    writer.SetTitle(sjis.c_str());
    EXPECT_EQ(std::string(writer.title), std::string(63, 'a'));
    writer.SetTitle(std::string(100, 'b').c_str());
    EXPECT_EQ(std::string(writer.title).size(), 64u);
}

TEST(MusicFileTest, MidiFilesAndTheirTitles) {
    test_support::TempDir dir;
    datakit::MidiBuilder named;
    named.Name(0, "Overture");
    named.Note(0, 0, 100, 0, 64, 90);
    std::vector<u8> withName = named.Build();
    datakit::MidiBuilder plain;
    plain.Note(0, 0, 100, 0, 64, 90);
    std::vector<u8> noName = plain.Build();
    datakit::MidiBuilder longName;
    longName.Name(0, std::string(90, 'N'));
    std::vector<u8> tooLong = longName.Build();
    // Drops the 14-byte MThd chunk (4 of tag, 4 of length, 6 of data), so the file begins at its
    // track and must still open.
    std::string trackOnly = Str(withName).substr(14);

    // The ending decides the format, in either letter case: the same good bytes are refused as
    // .txt. Titles are cut at 67 bytes here, not at the writer's 64.
    struct Case {
        const char* file;
        std::string bytes;
        bool opens;
        std::string title;
        MusicFailure why = MusicFailure::None;
    } cases[] = {
        {"a.mid", Str(withName), true, "Overture"},
        {"b.MID", Str(withName), true, "Overture"},
        {"c.midi", Str(withName), true, "Overture"},
        {"d.mid", Str(noName), true, ""},
        {"e.mid", trackOnly, true, "Overture"},
        {"f.mid", Str(tooLong), true, std::string(67, 'N')},
        {"g.txt", Str(withName), false, "", MusicFailure::UnknownEnding},
        {"h.mid", "", false, "", MusicFailure::BadBodySize},
    };
    for (const Case& c : cases) {
        dir.Write(c.file, c.bytes);
        Read r = ReadMusic(dir.File(c.file));
        EXPECT_EQ(r.opened, c.opens) << c.file;
        EXPECT_EQ(r.failure, c.why) << c.file;
        if (!r.opened) continue;
        EXPECT_EQ(r.title, c.title) << c.file;
        EXPECT_EQ(r.kinds[1], 0u) << "a MIDI file does not loop";
        // With no header of its own to strip, the body is the whole file.
        EXPECT_EQ(r.body, c.bytes) << c.file;
    }
    MusicFileWriter writer;
    // The writer refuses .midi although the reader opens it, and also an empty body and a
    // directory that does not exist.
    EXPECT_FALSE(writer.Save(dir.File("x.midi").c_str(), withName.data(), static_cast<u32>(withName.size())));
    EXPECT_FALSE(writer.Save(dir.File("x.kmp").c_str(), withName.data(), 0));
    EXPECT_FALSE(writer.Save(dir.File("missing/x.kmp").c_str(), withName.data(), 4));
    ASSERT_TRUE(writer.Save(dir.File("x.mid").c_str(), withName.data(), static_cast<u32>(withName.size())));
    EXPECT_EQ(dir.Read("x.mid"), Str(withName));
}

TEST(MusicFileTest, AReaderOpensOnce) {
    test_support::TempDir dir;
    dir.Write("a.kmp", Kmp("A", 0, 0, 0, 0, "body", 4));
    MusicFileReader reader;
    ASSERT_TRUE(reader.Open(dir.File("a.kmp").c_str()));
    // Even the same file is refused until Close, after which the last line opens it again.
    EXPECT_FALSE(reader.Open(dir.File("a.kmp").c_str()));
    EXPECT_EQ(reader.failure, MusicFailure::AlreadyOpen);
    reader.Close();
    EXPECT_EQ(reader.GetBodyLength(), 0u);
    EXPECT_STREQ(reader.GetTitle(), "A") << "Close keeps the title";
    u8 out[4];
    EXPECT_FALSE(reader.ReadBody(out));
    EXPECT_TRUE(reader.Open(dir.File("a.kmp").c_str()));
}

} // namespace
