/*
 * Feeds SoundFileReader whole and damaged WAV, KVSOUND and KSP files, compares the output of
 * SoundFileWriter and the ksp passes byte for byte, and checks the sample edits of PcmTool. Most
 * cases build a file as a string, which the fixture writes to a temporary folder, opens and
 * decodes into a Decoded record. Opening checks the header and gives the size, and decoding then
 * fills a buffer of that size, so most damage to a header fails the open and damage to a stream
 * the decode. KSP decoding needs scratch files in the executable's directory, which the fixture
 * sets to the same folder to see what is left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/pcm_tool.h"
#include "audio/sound_file.h"
#include "audio_test_util.h"
#include "datakit/sound_writer.h"
#include "platform/files.h"
#include "support/temp_dir.h"

using namespace audio_test;

namespace {

// What one open and one decode gave. After a failed open just opened and failure are set; the rest
// keeps its defaults, so decoded is false and guardIntact true.
struct Decoded {
    bool opened = false;
    bool decoded = false;
    u8 channels = 0, bits = 0;
    u32 rate = 0, size = 0;
    std::string pcm;
    bool guardIntact = true;
    SoundFailure failure = SoundFailure::None; // of the open, or else of the decode
};

class SoundFileTest : public ::testing::Test {
  protected:
    // The scratch files of KSP coding go to the executable's directory, where ScratchFilesLeft can
    // find them.
    void SetUp() override { platform::SetExeDirectory(dir.path().c_str()); }

    Decoded Decode(const std::string& name, const std::string& bytes) {
        dir.Write(name, bytes);
        return DecodeExisting(name);
    }
    Decoded DecodeExisting(const std::string& name) {
        Decoded d;
        SoundFileReader reader;
        d.opened = reader.Open(dir.File(name).c_str());
        d.failure = reader.failure;
        if (!d.opened) return d;
        d.channels = reader.GetChannels();
        d.bits = reader.GetBits();
        d.rate = reader.GetRate();
        // The size comes from the file's own header, so a damaged stream may hold more or less
        // than the buffer made from it.
        d.size = reader.GetDataSize();
        // Guard bytes behind the buffer catch a decoder writing past it.
        std::vector<u8> out(d.size + 32, 0xEE);
        d.decoded = reader.ReadData(out.data(), d.size);
        // Read again, as the decode may fail where the open did not.
        d.failure = reader.failure;
        for (u32 i = d.size; i < out.size(); ++i)
            d.guardIntact = d.guardIntact && out[i] == 0xEE;
        // Copied after a failed decode too, so pcm means something just when decoded is true.
        d.pcm.assign(out.begin(), out.begin() + d.size);
        return d;
    }
    // Looks at the folder itself and not at folders within it.
    bool ScratchFilesLeft() const {
        for (auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".smm") return true;
        return false;
    }

    test_support::TempDir dir;
};

// The layout is the magic, the sound's size as a small int, one format byte and then the ops.
// {0x01, 3, 0x01} thus says three bytes of sound, 8-bit at 11,025 Hz.
std::string Kvs(std::initializer_list<int> sizeAndFormat, const std::string& ops) {
    return "KVSOUND " + Bytes(sizeAndFormat) + ops;
}

// ------------------------------------------------------------ SmallInt

TEST_F(SoundFileTest, SmallIntReadsEveryLengthAndRefusesLongCounts) {
    // A small int is a count byte followed by that many bytes, lowest first: 02 44 AC is 0xAC44,
    // or 44,100. Counts of 0 to 4 are read, a longer one is refused, and so is a value cut off
    // before its last byte.
    struct Case {
        std::string bytes;
        bool ok;
        u32 value;
    } cases[] = {
        {Bytes({0x00}), true, 0},
        {Bytes({0x01, 0x2C}), true, 44},
        {Bytes({0x02, 0x44, 0xAC}), true, 44100},
        {Bytes({0x03, 0x44, 0xAC, 0x00}), true, 44100},
        {Bytes({0x04, 0xFF, 0xFF, 0xFF, 0xFF}), true, 0xFFFFFFFFu},
        {Bytes({0x05, 1, 2, 3, 4, 5}), false, 0},
        {Bytes({0x02, 0x44}), false, 0},
    };
    for (const Case& c : cases) {
        SoundFileReader reader;
        // Opens the reader's inner file on memory, past Open and its header checks, so that
        // ReadSmallInt meets the bare bytes.
        ASSERT_TRUE(reader.file.OpenMemory(c.bytes.data(), static_cast<u32>(c.bytes.size())));
        u32 value = 0;
        EXPECT_EQ(reader.ReadSmallInt(&value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    // The size takes in the count byte: 0 needs nothing more, 255 one byte and 0x01000000 four.
    EXPECT_EQ(SoundFileWriter::SmallIntSize(0), 1);
    EXPECT_EQ(SoundFileWriter::SmallIntSize(255), 2);
    EXPECT_EQ(SoundFileWriter::SmallIntSize(44100), 3);
    EXPECT_EQ(SoundFileWriter::SmallIntSize(0x01000000), 5);
    std::vector<u8> stream;
    // Inside a stream a zero is written with a byte of its own, 01 00, and not in the one-byte
    // form that SmallIntSize counts. The reader takes both.
    ksp::AppendStreamSmallInt(&stream, 0);
    EXPECT_EQ(stream, (std::vector<u8>{0x01, 0x00}));
}

// ------------------------------------------------------------ WAV

std::string Wav(int tag, int channels, u32 rate, int bits, u32 fmtSize, const std::string& between,
                const std::string& data, u32 declaredSize) {
    auto le32 = [](u32 v) {
        return Bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    };
    auto le16 = [](u32 v) { return Bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}); };
    // fmtSize must be at least 16. It is unsigned, so a smaller one would wrap round to a huge
    // padding; the test of a short chunk therefore patches the finished file.
    std::string fmt = le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
                      le16(channels * bits / 8) + le16(bits) + std::string(fmtSize - 16, '\0');
    // The RIFF size is left at 0, and such files still open. declaredSize is separate from data,
    // so that a header can promise more than the file holds.
    return "RIFF" + le32(0) + "WAVEfmt " + le32(fmtSize) + fmt + between + "data" + le32(declaredSize) + data;
}

TEST_F(SoundFileTest, WavSubsetAcceptsWhatItShouldAndNothingElse) {
    const std::string pcm = Bytes({1, 2, 3, 4});
    // The two extra chunks are built alike and differ in their name: fact is passed over before
    // the data, LIST is refused.
    const std::string fact = "fact" + Bytes({4, 0, 0, 0, 9, 9, 9, 9});
    const std::string list = "LIST" + Bytes({4, 0, 0, 0, 9, 9, 9, 9});
    // Each refused file departs from a plain one in a single point, and why pins the reason. The
    // 24-bit case gets two more bytes, so that its data is two whole samples and the width alone
    // is at fault.
    struct Case {
        const char* what;
        const char* name;
        std::string file;
        bool opens;
        SoundFailure why;
    } cases[] = {
        {"plain mono", "a.wav", Wav(1, 1, 22050, 16, 16, "", pcm, 4), true, SoundFailure::None},
        {"capital extension", "b.WAV", Wav(1, 1, 11025, 8, 16, "", pcm, 4), true, SoundFailure::None},
        {"fmt with cbSize", "c.wav", Wav(1, 2, 44100, 16, 18, "", pcm, 4), true, SoundFailure::None},
        {"fact chunk", "d.wav", Wav(1, 1, 44100, 8, 16, fact, pcm, 4), true, SoundFailure::None},
        {"LIST chunk", "e.wav", Wav(1, 1, 44100, 8, 16, list, pcm, 4), false, SoundFailure::Unsupported},
        {"48 kHz", "f.wav", Wav(1, 1, 48000, 16, 16, "", pcm, 4), false, SoundFailure::Unsupported},
        {"24 bits", "g.wav", Wav(1, 1, 44100, 24, 16, "", pcm + "xx", 6), false, SoundFailure::Unsupported},
        {"float tag", "h.wav", Wav(3, 1, 44100, 16, 16, "", pcm, 4), false, SoundFailure::Unsupported},
        {"three channels", "i.wav", Wav(1, 3, 44100, 16, 16, "", pcm, 4), false, SoundFailure::Unsupported},
        {"data beyond the file", "j.wav", Wav(1, 1, 44100, 16, 16, "", pcm, 4000), false,
         SoundFailure::CutShort},
        {"cut header", "k.wav", Wav(1, 1, 44100, 16, 16, "", pcm, 4).substr(0, 30), false,
         SoundFailure::CutShort},
        {"other extension", "l.snd", Wav(1, 1, 44100, 16, 16, "", pcm, 4), false,
         SoundFailure::UnknownEnding},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.name, c.file);
        EXPECT_EQ(d.opened, c.opens) << c.what;
        EXPECT_EQ(d.failure, c.why) << c.what;
        if (d.opened) {
            EXPECT_TRUE(d.decoded) << c.what;
            EXPECT_EQ(d.pcm, pcm) << c.what;
        }
    }
    // A fmt chunk that claims fewer bytes than its own fields is refused.
    std::string shortFmt = Wav(1, 1, 44100, 16, 16, "", pcm, 4);
    // Offset 16 is the low byte of the fmt size, after RIFF, the four size bytes and the eight of
    // "WAVEfmt ". It now says 14, while the 16 bytes of fields still follow.
    shortFmt[16] = 14;
    Decoded d = Decode("m.wav", shortFmt);
    EXPECT_FALSE(d.opened);
    EXPECT_EQ(d.failure, SoundFailure::Unsupported);
}

TEST_F(SoundFileTest, OneOpenServesOneDecode) {
    dir.Write("a.wav", Wav(1, 1, 22050, 8, 16, "", Bytes({7, 8}), 2));
    SoundFileReader reader;
    ASSERT_TRUE(reader.Open(dir.File("a.wav").c_str()));
    // Refused although the file is good, since this reader already has it open.
    EXPECT_FALSE(reader.Open(dir.File("a.wav").c_str()));
    u8 out[2] = {0, 0};
    EXPECT_TRUE(reader.ReadData(out, 2));
    // A value the sound does not contain, which shows that the refused read leaves the caller's
    // buffer alone.
    u8 again[2] = {0x55, 0x55};
    EXPECT_FALSE(reader.ReadData(again, 2));
    EXPECT_EQ(again[0], 0x55);
}

// ------------------------------------------------------------ KVSOUND

TEST_F(SoundFileTest, KvsFormatByteGivesRateAndWidth) {
    // The low three bits count steps of 11,025 Hz and the bit of value 8 means 16-bit. 0x0C is 4 *
    // 11,025 = 44,100 at 16 bits, 0x07 is 77,175 at 8.
    struct Case {
        int format;
        u32 rate;
        u8 bits;
    } cases[] = {{0x0C, 44100, 16}, {0x01, 11025, 8}, {0x02, 22050, 8}, {0x0A, 22050, 16}, {0x07, 77175, 8}};
    for (const Case& c : cases) {
        // Two bytes of sound suit both widths: two samples of 8 bits or one of 16.
        Decoded d = Decode("f.kvs", Kvs({0x01, 0x02, c.format}, Bytes({0, 1, 2, 0x10, 0x20})));
        ASSERT_TRUE(d.opened) << c.format;
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.channels, 1);
        EXPECT_TRUE(d.decoded);
    }
}

TEST_F(SoundFileTest, KvsOpsProduceTheirBytes) {
    // Op 0 copies literal bytes, and op 1 fills a length given in bytes, so 10 makes five 16-bit
    // samples. Op 2 weaves one fixed byte into a run, with the side saying whether it comes first
    // or second in each pair. Op 3 takes a position counted from the start of the sound and a
    // length, and may run into its own output: 5 6 copied from 0 for four bytes gives 5 6 5 6 5 6.
    // Any other byte is skipped by itself.
    struct Case {
        const char* what;
        std::string file;
        std::string pcm;
    } cases[] = {
        {"literal", Kvs({0x01, 3, 0x01}, Bytes({0, 1, 3, 7, 8, 9})), Bytes({7, 8, 9})},
        {"fill 16-bit", Kvs({0x01, 10, 0x09}, Bytes({1, 1, 10, 0x34, 0x12})),
         Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12})},
        {"pair run side 0", Kvs({0x01, 6, 0x01}, Bytes({2, 0, 1, 3, 0x80, 1, 2, 3})),
         Bytes({0x80, 1, 0x80, 2, 0x80, 3})},
        {"pair run side 1", Kvs({0x01, 6, 0x01}, Bytes({2, 1, 1, 3, 0x80, 1, 2, 3})),
         Bytes({1, 0x80, 2, 0x80, 3, 0x80})},
        {"copy", Kvs({0x01, 8, 0x01}, Bytes({0, 1, 4, 0x0A, 0x0B, 0x0C, 0x0D, 3, 0, 1, 4})),
         Bytes({0x0A, 0x0B, 0x0C, 0x0D, 0x0A, 0x0B, 0x0C, 0x0D})},
        {"overlapping copy repeats", Kvs({0x01, 6, 0x01}, Bytes({0, 1, 2, 5, 6, 3, 0, 1, 4})),
         Bytes({5, 6, 5, 6, 5, 6})},
        {"unknown op skipped", Kvs({0x01, 2, 0x01}, Bytes({9, 0xFF, 0, 1, 2, 1, 2})), Bytes({1, 2})},
    };
    for (const Case& c : cases) {
        Decoded d = Decode("ops.kvs", c.file);
        ASSERT_TRUE(d.opened) << c.what;
        EXPECT_TRUE(d.decoded) << c.what;
        EXPECT_EQ(d.pcm, c.pcm) << c.what;
        EXPECT_TRUE(d.guardIntact) << c.what;
    }
}

TEST_F(SoundFileTest, DamagedKvsFilesFailWithoutWritingPastTheBuffer) {
    // Cases that open carry a sound header and break in the ops: an op runs past the declared
    // size, a copy starts at position 5 when one byte is decoded, or the stream stops short. The
    // pair run shows that pairs count double: three of them are six bytes, for a sound of four.
    struct Case {
        const char* what;
        std::string file;
        bool opens;
        SoundFailure why;
    } cases[] = {
        {"wrong magic", "KVSOUNDX" + Bytes({1, 4, 1, 0, 1, 4, 1, 2, 3, 4}), false, SoundFailure::BadMagic},
        {"rate 0", Kvs({0x01, 4, 0x08}, Bytes({0, 1, 4, 1, 2, 3, 4})), false, SoundFailure::Unsupported},
        {"size beyond the bound", Kvs({0x04, 0, 0, 0, 0x40, 0x01}, Bytes({1, 1, 0, 0})), false,
         SoundFailure::TooLarge},
        {"cut size", "KVSOUND " + Bytes({0x02, 0x10}), false, SoundFailure::CutShort},
        {"literal longer than the sound", Kvs({0x01, 2, 0x01}, Bytes({0, 1, 4, 1, 2, 3, 4})), true,
         SoundFailure::BadStream},
        {"fill longer than the sound", Kvs({0x01, 2, 0x01}, Bytes({1, 4, 0, 0, 0, 0x40, 0x80})), true,
         SoundFailure::BadStream},
        {"pair run longer than the sound", Kvs({0x01, 4, 0x01}, Bytes({2, 0, 1, 3, 0x80, 1, 2, 3})), true,
         SoundFailure::BadStream},
        {"copy from the future", Kvs({0x01, 4, 0x01}, Bytes({0, 1, 1, 9, 3, 1, 5, 1, 2})), true,
         SoundFailure::BadStream},
        {"copy longer than the sound", Kvs({0x01, 4, 0x01}, Bytes({0, 1, 1, 9, 3, 0, 1, 9})), true,
         SoundFailure::BadStream},
        {"stream ends early", Kvs({0x01, 200, 0x01}, Bytes({0, 1, 2, 1, 2})), true, SoundFailure::BadStream},
        {"stream of unknown ops only", Kvs({0x01, 200, 0x01}, Bytes({7, 7, 7, 7})), true,
         SoundFailure::BadStream},
        {"literal cut by the end", Kvs({0x01, 4, 0x01}, Bytes({0, 1, 4, 1, 2})), true,
         SoundFailure::BadStream},
        {"small int count 5", Kvs({0x01, 4, 0x01}, Bytes({0, 5, 1, 0, 0, 0, 0, 1, 2, 3, 4})), true,
         SoundFailure::BadStream},
    };
    for (const Case& c : cases) {
        Decoded d = Decode("bad.kvs", c.file);
        EXPECT_EQ(d.opened, c.opens) << c.what;
        // Holds for the refused files too, as no decode is tried after a failed open.
        EXPECT_FALSE(d.decoded) << c.what;
        EXPECT_EQ(d.failure, c.why) << c.what;
        EXPECT_TRUE(d.guardIntact) << c.what;
    }
}

TEST_F(SoundFileTest, KvsEncoderChoosesFillForSilenceAndLiteralForNoise) {
    SoundFileWriter writer;
    writer.SetBits(8);
    writer.SetRate(11025);
    std::vector<u8> silence(1000, 0x80);
    ASSERT_TRUE(writer.Save(dir.File("s.kvs").c_str(), silence.data(), 1000));
    // 1000 is 0x03E8, so the size reads 02 E8 03, and the whole sound is a single fill of that
    // length with 0x80.
    EXPECT_EQ(dir.Read("s.kvs"), Kvs({0x02, 0xE8, 0x03, 0x01}, Bytes({1, 2, 0xE8, 0x03, 0x80})));

    std::vector<u8> noise = Noise(300);
    ASSERT_TRUE(writer.Save(dir.File("n.kvs").c_str(), noise.data(), 300));
    // 300 is 0x012C. The sound is one literal, so it costs the op and its length on top of the 300
    // bytes.
    EXPECT_EQ(dir.Read("n.kvs"), Kvs({0x02, 0x2C, 0x01, 0x01}, Bytes({0, 2, 0x2C, 0x01}) + Str(noise)));

    EXPECT_EQ(writer.EstimateFillGain(silence.data(), 1000), 993u);
    EXPECT_GT(writer.EstimateFillGain(silence.data(), 1000), writer.EstimatePairGain(silence.data(), 1000));
}

// ------------------------------------------------------------ KSP

std::string Ksp(u32 pcmSize, const std::string& passes, u16 rate, u8 bits, const std::string& data,
                const std::string& extra = "", bool withEnd = true) {
    // The two-byte form ends at 65,535, so a test sound built here must be shorter than 65,536
    // bytes.
    std::string sizeField =
        pcmSize < 256 ? Bytes({1, int(pcmSize)}) : Bytes({2, int(pcmSize & 0xFF), int(pcmSize >> 8)});
    // The head lists the number of passes and their kinds in the order they were applied, then the
    // rate, low byte first, and the width. Its length is written as a single byte, which such
    // short heads fit.
    std::string body =
        sizeField + Bytes({int(passes.size())}) + passes + Bytes({rate & 0xFF, rate >> 8, bits});
    std::string dataLength = data.size() < 256 ? Bytes({1, int(data.size())})
                                               : Bytes({2, int(data.size() & 0xFF), int(data.size() >> 8)});
    // extra goes in as whole chunks between the head and the data, where a reader has to step over
    // what it does not know.
    return "KSP HEAD" + Bytes({1, int(body.size())}) + body + extra + "DATA" + dataLength + data +
           (withEnd ? "END " : "");
}

TEST_F(SoundFileTest, KspUndoesItsPassesLastFirst) {
    // The sound gives each pass something to do: 40 equal bytes for the run length, 12 pairs
    // sharing 0x55 for the byte pairs, and at the end the first 30 bytes again for the back
    // reference.
    std::vector<u8> original = Noise(60, 7);
    original.insert(original.end(), 40, 0x80);
    for (int i = 0; i < 12; ++i)
        original.push_back(0x55), original.push_back(static_cast<u8>(i));
    // Copied out first, because inserting a vector's own range into itself is not allowed: growing
    // it would invalidate the source iterators.
    std::vector<u8> tail(original.begin(), original.begin() + 30);
    original.insert(original.end(), tail.begin(), tail.end());
    // Applied as run length, byte pairs, back reference, which are the kinds 0, 2 and 1 in the
    // head. The reader has to start with the back reference to get the sound back.
    std::vector<u8> chained = ksp::BackReferencePass(ksp::BytePairPass(ksp::RunLengthPass(original, 8)));

    // Each pass has its own ops: 0 is a literal, 1 the pass's own coding and 2 the end. The run
    // length counts samples, unlike the KVSOUND fill, so a count of 3 at 16 bits gives six bytes.
    struct Case {
        const char* what;
        std::string file;
        std::string pcm;
    } cases[] = {
        {"no passes", Ksp(4, "", 22050, 8, Bytes({9, 8, 7, 6})), Bytes({9, 8, 7, 6})},
        {"run length", Ksp(7, Bytes({0}), 22050, 8, Bytes({0, 1, 2, 0xAA, 0xBB, 1, 1, 5, 0xCC, 2})),
         Bytes({0xAA, 0xBB, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC})},
        {"run length 16-bit", Ksp(6, Bytes({0}), 22050, 16, Bytes({1, 1, 3, 0x34, 0x12, 2})),
         Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12})},
        {"back reference", Ksp(8, Bytes({1}), 22050, 8, Bytes({0, 1, 4, 1, 2, 3, 4, 1, 1, 0, 1, 4, 2})),
         Bytes({1, 2, 3, 4, 1, 2, 3, 4})},
        {"byte pairs", Ksp(6, Bytes({2}), 22050, 8, Bytes({1, 1, 3, 0x80, 1, 2, 3, 2})),
         Bytes({0x80, 1, 0x80, 2, 0x80, 3})},
        {"chain 0 2 1", Ksp(static_cast<u32>(original.size()), Bytes({0, 2, 1}), 22050, 8, Str(chained)),
         Str(original)},
        {"other chunk skipped", Ksp(2, "", 22050, 8, Bytes({5, 6}), "INFO" + Bytes({1, 3, 1, 2, 3})),
         Bytes({5, 6})},
        {"unknown pass kind skipped", Ksp(2, Bytes({7}), 22050, 8, Bytes({5, 6})), Bytes({5, 6})},
    };
    for (const Case& c : cases) {
        Decoded d = Decode("t.ksp", c.file);
        ASSERT_TRUE(d.opened) << c.what;
        EXPECT_TRUE(d.decoded) << c.what;
        EXPECT_EQ(d.pcm, c.pcm) << c.what;
        EXPECT_EQ(d.channels, 1) << c.what;
        EXPECT_EQ(d.rate, 22050u) << c.what;
        // Checked after each case, since a file left by one would otherwise be blamed on a later
        // one.
        EXPECT_FALSE(ScratchFilesLeft()) << c.what;
    }
}

TEST_F(SoundFileTest, DamagedKspFilesFailAndLeaveNoScratchFiles) {
    // Damage to the chunks or the head fails the open, damage within the data the decode. In the
    // copy case the length would fill the eight bytes exactly, but from position 1 just one byte
    // is decoded: a KSP copy may not run into its own output, as a KVSOUND copy may. Results
    // shorter or longer than the head's size are both refused.
    struct Case {
        const char* what;
        std::string file;
        bool opens;
        SoundFailure why;
    } cases[] = {
        {"wrong magic", "KSX " + Ksp(2, "", 22050, 8, Bytes({1, 2})).substr(4), false,
         SoundFailure::BadMagic},
        {"no end chunk", Ksp(2, "", 22050, 8, Bytes({1, 2}), "", false), false, SoundFailure::CutShort},
        {"no head", "KSP DATA" + Bytes({1, 2, 1, 2}) + "END ", false, SoundFailure::MissingChunk},
        {"rate 0", Ksp(2, "", 0, 8, Bytes({1, 2})), false, SoundFailure::Unsupported},
        {"12 bits", Ksp(2, "", 22050, 12, Bytes({1, 2})), false, SoundFailure::Unsupported},
        {"chunk length past the end", Ksp(2, "", 22050, 8, Bytes({1, 2}), "INFO" + Bytes({1, 200})), false,
         SoundFailure::CutShort},
        // The head's size field (after "KSP HEAD" and the chunk length) made
        // 2^30.
        {"size beyond the bound",
         Ksp(2, "", 22050, 8, Bytes({1, 2})).replace(10, 2, Bytes({4, 0, 0, 0, 0x40})), false,
         SoundFailure::TooLarge},
        {"stream without end op", Ksp(4, Bytes({0}), 22050, 8, Bytes({0, 1, 4, 1, 2, 3, 4})), true,
         SoundFailure::BadStream},
        {"huge run", Ksp(4, Bytes({0}), 22050, 8, Bytes({1, 4, 0xFF, 0xFF, 0xFF, 0x0F, 0x80, 2})), true,
         SoundFailure::BadStream},
        {"copy not yet decoded", Ksp(8, Bytes({1}), 22050, 8, Bytes({0, 1, 2, 1, 2, 1, 1, 1, 1, 6, 2})), true,
         SoundFailure::BadStream},
        {"decodes short", Ksp(8, Bytes({2}), 22050, 8, Bytes({0, 1, 2, 1, 2, 2})), true,
         SoundFailure::BadStream},
        {"decodes long", Ksp(2, Bytes({2}), 22050, 8, Bytes({1, 1, 3, 0x80, 1, 2, 3, 2})), true,
         SoundFailure::BadStream},
        {"data longer than the sound", Ksp(2, "", 22050, 8, Bytes({1, 2, 3})), true, SoundFailure::BadStream},
        {"kind listed twice", Ksp(4, Bytes({0, 0}), 22050, 8, Bytes({0, 1, 4, 1, 2, 3, 4, 2})), true,
         SoundFailure::BadStream},
    };
    for (const Case& c : cases) {
        Decoded d = Decode("bad.ksp", c.file);
        EXPECT_EQ(d.opened, c.opens) << c.what;
        EXPECT_FALSE(d.decoded) << c.what;
        EXPECT_EQ(d.failure, c.why) << c.what;
        EXPECT_TRUE(d.guardIntact) << c.what;
        // A decode that gives up in the middle of its passes has to clear away its scratch files
        // as well.
        EXPECT_FALSE(ScratchFilesLeft()) << c.what;
    }
}

TEST_F(SoundFileTest, KspScratchFailureIsAFailedLoad) {
    // A good file without any pass, and even this one needs the scratch folder to decode.
    dir.Write("t.ksp", Ksp(4, "", 22050, 8, Bytes({9, 8, 7, 6})));
    // The scratch folder does not exist, so no stage can be written.
    platform::SetExeDirectory(dir.File("missing/").c_str());
    Decoded d = DecodeExisting("t.ksp");
    // The open reads the header and needs no scratch file, so the failure shows in the decode.
    EXPECT_TRUE(d.opened);
    EXPECT_FALSE(d.decoded);
}

TEST_F(SoundFileTest, KspEncoderPasses) {
    // Short data is not run-length coded; nothing else pays either.
    SoundFileWriter writer;
    writer.SetBits(8);
    writer.SetChannels(1);
    writer.SetRate(11025);
    std::vector<u8> eleven = Noise(11);
    ASSERT_TRUE(writer.Save(dir.File("e.ksp").c_str(), eleven.data(), 11));
    EXPECT_EQ(dir.Read("e.ksp"), Ksp(11, "", 11025, 8, Str(eleven)));

    // The run stops one sample before the end: 99 bytes of 0x80 as a run, then the last as a
    // literal of one, then the end op.
    EXPECT_EQ(ksp::RunLengthPass(std::vector<u8>(100, 0x80), 8),
              (std::vector<u8>{1, 1, 99, 0x80, 0, 1, 1, 0x80, 2}));

    // Makes count pairs that share 0x55 and differ in the second byte, then four unlike bytes that
    // no pair run can take in.
    auto pairs = [](int count) {
        std::vector<u8> v;
        for (int i = 0; i < count; ++i)
            v.push_back(0x55), v.push_back(static_cast<u8>(i + 1));
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<u8>(0x10 + i));
        return v;
    };
    EXPECT_EQ(ksp::BytePairPass(pairs(10))[0], 1) << "10 pairs are coded";
    std::vector<u8> nine = ksp::BytePairPass(pairs(9));
    EXPECT_EQ(nine[0], 0) << "9 pairs are not";
    // One literal for everything: the op, two bytes of length, 9 * 2 + 4 = 22 bytes of data and
    // the end op.
    EXPECT_EQ(nine.size(), 1 + 2 + 22 + 1u);

    std::vector<u8> block = Noise(20, 3), data = block;
    data.insert(data.end(), block.begin(), block.end());
    data.push_back(0x42);
    std::vector<u8> refs = ksp::BackReferencePass(data);
    // The second block becomes a copy from position 0 of length 20. The odd byte follows as a
    // literal of one, and 2 ends the stream.
    std::vector<u8> expectTail = {1, 1, 0, 1, 20, 0, 1, 1, 0x42, 2};
    ASSERT_GE(refs.size(), expectTail.size());
    EXPECT_EQ(std::vector<u8>(refs.end() - 10, refs.end()), expectTail);

    // Stereo is mixed down; the head gives the mono size.
    SoundFileWriter stereo;
    stereo.SetChannels(2);
    stereo.SetBits(16);
    stereo.SetRate(22050);
    // Two frames, low byte first: 0x1000 with 0x3000, and the negative 0xF000 with 0xE000. Their
    // means are 0x2000 and 0xE800, the second of which comes out just when the samples are added
    // as signed numbers.
    std::vector<u8> frames = {0x00, 0x10, 0x00, 0x30, 0x00, 0xF0, 0x00, 0xE0};
    ASSERT_TRUE(stereo.Save(dir.File("st.ksp").c_str(), frames.data(), 8));
    Decoded d = DecodeExisting("st.ksp");
    ASSERT_TRUE(d.opened);
    // Half of the eight bytes saved, as two channels have become one.
    EXPECT_EQ(d.size, 4u);
    EXPECT_EQ(d.pcm, Bytes({0x00, 0x20, 0x00, 0xE8}));
    EXPECT_FALSE(ScratchFilesLeft());
}

// ------------------------------------------------------------ round trips

TEST_F(SoundFileTest, EveryWriterRoundTripsThroughTheReader) {
    std::vector<u8> sine16 = datakit::SineTone16(22050, 3000, 440.0, 0.5);
    std::vector<u8> sine8 = datakit::SineTone8(11025, 3000, 220.0, 0.8);
    std::vector<u8> blocks;
    for (int r = 0; r < 6; ++r) {
        // The same arguments each round, so the 500 bytes come back and can be copied, while the
        // 300 equal bytes after them change from round to round.
        std::vector<u8> b = Noise(500, 11);
        blocks.insert(blocks.end(), b.begin(), b.end());
        blocks.insert(blocks.end(), 300, static_cast<u8>(0x80 + r));
    }
    std::vector<u8> pairs16;
    // The low byte varies and the high byte stays 0, which is the pattern the pair runs are made
    // for.
    for (int i = 0; i < 2000; ++i)
        pairs16.push_back(static_cast<u8>(i * 7)), pairs16.push_back(0x00);
    // The signals lean on different codings: fills, pairs, copies and plain literals. The noise of
    // 3001 bytes at 16 bits ends in half a sample, and that last byte must come back too.
    struct Signal {
        const char* what;
        std::vector<u8> pcm;
        u32 rate;
        u8 bits;
    } signals[] = {
        {"silence 8", std::vector<u8>(4000, 0x80), 11025, 8},
        {"silence 16", std::vector<u8>(4000, 0x00), 44100, 16},
        {"sine 16", sine16, 22050, 16},
        {"sine 8", sine8, 11025, 8},
        {"noise 8", Noise(4001, 5), 22050, 8},
        {"noise 16 odd size", Noise(3001, 9), 22050, 16},
        {"repeated blocks", blocks, 44100, 8},
        {"quiet high bytes 16", pairs16, 44100, 16},
    };
    for (const Signal& s : signals) {
        for (const char* ext : {".kvs", ".ksp", ".wav"}) {
            std::string name = std::string("rt") + ext;
            // The third character tells the endings apart: v in .kvs, s in .ksp, and a in .wav.
            bool written = ext[2] == 'v'   ? datakit::WriteKvsFile(dir.File(name), s.pcm, s.rate, s.bits)
                           : ext[2] == 's' ? datakit::WriteKspFile(dir.File(name), s.pcm, s.rate, s.bits)
                                           : datakit::WriteWavFile(dir.File(name), s.pcm, s.rate, s.bits);
            ASSERT_TRUE(written) << s.what << ext;
            Decoded d = DecodeExisting(name);
            ASSERT_TRUE(d.opened) << s.what << ext;
            EXPECT_TRUE(d.decoded) << s.what << ext;
            EXPECT_EQ(d.rate, s.rate) << s.what << ext;
            EXPECT_EQ(d.bits, s.bits) << s.what << ext;
            // Compared whole and in bytes: each format has to give back exactly what went in.
            EXPECT_EQ(d.pcm, Str(s.pcm)) << s.what << ext;
        }
    }
    EXPECT_FALSE(ScratchFilesLeft());
}

TEST_F(SoundFileTest, WriterRefusesUnknownEndingsAndUnwritableFiles) {
    SoundFileWriter writer;
    std::vector<u8> pcm(16, 0);
    // The ending of the name chooses the format, so an unknown one leaves nothing to write.
    EXPECT_FALSE(writer.Save(dir.File("a.snd").c_str(), pcm.data(), 16));
    // A folder that is missing is not made; the save fails.
    EXPECT_FALSE(writer.Save(dir.File("missing/a.kvs").c_str(), pcm.data(), 16));
    EXPECT_FALSE(writer.Save(dir.File("missing/a.ksp").c_str(), pcm.data(), 16));
    EXPECT_FALSE(ScratchFilesLeft());

    // Only 8- and 16-bit samples have a form in the files: any other width
    // would come back at another rate or not at all.
    for (u8 bits : {0, 12, 24}) {
        for (const char* name : {"w.kvs", "w.ksp", "w.wav"}) {
            SoundFileWriter odd;
            odd.SetChannels(1);
            odd.SetRate(22050);
            odd.SetBits(bits);
            EXPECT_FALSE(odd.Save(dir.File(name).c_str(), pcm.data(), 16)) << name << " " << int(bits);
            // The width is refused without leaving an empty or half-written file under the name.
            EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name << " " << int(bits);
        }
    }
    EXPECT_FALSE(ScratchFilesLeft());
}

// ------------------------------------------------------------ PCM tools

TEST(PcmToolTest, NormalizeStretchesToFullRangeAndLeavesFlatDataAlone) {
    PcmBuffer quiet;
    quiet.bitsPerSample = 16;
    std::vector<u8> tone = datakit::SineTone16(22050, 500, 300.0, 0.25);
    quiet.size = static_cast<u32>(tone.size());
    quiet.samples = std::make_unique<u8[]>(quiet.size);
    std::copy(tone.begin(), tone.end(), quiet.samples.get());
    PcmTool::Normalize(quiet);
    i32 peak = 0;
    for (u32 i = 0; i < quiet.size; i += 2) {
        // The two bytes join as an int from 0 to 65,535; the cast to i16 gives the upper half its
        // negative sign back.
        i32 s = static_cast<i16>(quiet.samples[i] | quiet.samples[i + 1] << 8);
        peak = std::max(peak, std::abs(s));
    }
    // One below the top value of 32,767 is allowed for rounding.
    EXPECT_GE(peak, 32766);

    PcmBuffer flat;
    flat.bitsPerSample = 8;
    flat.size = 4;
    // One step apart around the 8-bit middle of 128: stretched to the full range, this near
    // silence would become loud noise.
    const u8 level[] = {127, 128, 128, 127};
    flat.samples = std::make_unique<u8[]>(4);
    std::copy(level, level + 4, flat.samples.get());
    PcmTool::Normalize(flat);
    EXPECT_EQ(std::vector<u8>(flat.samples.get(), flat.samples.get() + 4),
              (std::vector<u8>{127, 128, 128, 127}));
}

// The run of equal samples at each end is cut off and rebuilt at the length asked for. In the
// first case 5 5 5 and 9 9 go, leaving 1 2 3; two 5s are put in front, and the one sample added
// behind repeats the 3, the last one kept. With lengths of 0 the edge samples are lost altogether,
// so a single sample leaves an empty buffer.
TEST(PcmToolTest, TrimRepeatedEdgesRebuildsTheEdges) {
    struct Case {
        std::vector<u8> in;
        u32 lead, trail;
        std::vector<u8> out;
    } cases[] = {
        {{5, 5, 5, 1, 2, 3, 9, 9}, 2, 1, {5, 5, 1, 2, 3, 3}},
        {{5, 1, 9}, 0, 0, {1}},
        {{7, 7, 7, 7}, 1, 2, {7, 7, 7}},
        {{4}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        PcmBuffer b;
        b.bitsPerSample = 8;
        b.size = static_cast<u32>(c.in.size());
        b.samples = std::make_unique<u8[]>(b.size);
        std::copy(c.in.begin(), c.in.end(), b.samples.get());
        PcmTool::TrimRepeatedEdges(b, c.lead, c.trail);
        // b.size is read after the call, which sets it to the new length.
        EXPECT_EQ(std::vector<u8>(b.samples.get(), b.samples.get() + b.size), c.out);
    }
}

} // namespace
