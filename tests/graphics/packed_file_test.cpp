/*
 * Checks the scrambled container end to end: payloads are packed by datakit, stored in a temporary
 * directory and opened again through PackedFileReader. A packed file is four magic bytes, a LEB128
 * length and the scrambled payload, and the key starts from that same length. Hand-built byte
 * strings cover what the writer would not produce, such as cut headers and false lengths. Open
 * gives 0 both for an error and for an empty payload, so the tests look at failure to tell them
 * apart.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/running_key_xor.h"
#include "datakit/packed_files.h"
#include "graphics/packed_file.h"
#include "support/temp_dir.h"

namespace {

// The seed fixes the bytes, so a failing length fails the same way on the next run.
std::vector<u8> RandomBytes(u32 n, u32 seed) {
    std::mt19937 random(seed);
    std::vector<u8> v(n);
    for (u8& b : v)
        b = static_cast<u8>(random());
    return v;
}

// Built from the iterator range, so zero bytes inside binary data are kept.
std::string AsString(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}

std::vector<u8> ReadPayload(const std::string& path, u32* length) {
    PackedFileReader reader;
    *length = reader.Open(path.c_str());
    // Read takes no size, so the buffer must already hold the length Open returned.
    std::vector<u8> out(*length);
    if (*length) reader.Read(out.data());
    return out;
}

TEST(PackedFileTest, RoundTripsKgfAndKpfOverLengths) {
    test_support::TempDir dir;
    // 255 needs a second length byte, as one LEB128 byte ends at 127. The values around 65536
    // cross the point where the length no longer fits a 16-bit key.
    for (u32 n : {1u, 255u, 65535u, 65536u, 65537u, 70000u}) {
        for (const char* ext : {".kgf", ".kpf"}) {
            std::vector<u8> payload = RandomBytes(n, n);
            std::string path = dir.File("f" + std::to_string(n) + ext);
            ASSERT_TRUE(datakit::WritePackedFile(path, payload));
            std::string stored = dir.Read("f" + std::to_string(n) + ext);
            // Four bytes of magic and at least one of length come before the payload.
            ASSERT_GE(stored.size(), payload.size() + 5);
            // With one byte the key is 1, shifted right by 1 it gives 0, and the byte is stored
            // unchanged.
            if (n > 1) {
                EXPECT_NE(stored.substr(stored.size() - n), AsString(payload)) << "stored unscrambled";
            }
            u32 length = 0;
            EXPECT_EQ(ReadPayload(path, &length), payload) << ext << " " << n;
            EXPECT_EQ(length, n);
        }
    }
}

TEST(PackedFileTest, ScrambleMatchesKnownBytes) {
    // Key 3, shift 3: 0; key 0x44, shift 4: 4; key 0x8A, shift 2: 0x22.
    std::vector<u8> packed = datakit::PackBytes("KGF ", {'A', 'B', 'C'});
    // 0x42 ^ 4 is 0x46 and 0x43 ^ 0x22 is 0x61. The key grows by each stored byte: 3 + 0x41 is
    // 0x44, then 0x44 + 0x46 is 0x8A.
    EXPECT_EQ(packed, (std::vector<u8>{'K', 'G', 'F', ' ', 3, 0x41, 0x46, 0x61}));
    EXPECT_EQ(RunningKeyXor(65536).key, 1);
    // The part above 16 bits is added to the low part: 0x2345 + 1.
    EXPECT_EQ(RunningKeyXor(0x12345).key, 0x2346);
    EXPECT_EQ(RunningKeyXor(1000).key, 1000);
}

// The length is part of the key, so the same 300 bytes come back only under the length they were
// scrambled with.
TEST(PackedFileTest, UnscramblingWithAnotherLengthDiffers) {
    std::vector<u8> payload = RandomBytes(300, 7);
    std::vector<u8> stored = payload;
    RunningKeyXor(300).ScrambleInPlace(stored.data(), 300);
    std::vector<u8> wrong = stored;
    RunningKeyXor(301).UnscrambleInPlace(wrong.data(), 300);
    EXPECT_NE(wrong, payload);
    RunningKeyXor(300).UnscrambleInPlace(stored.data(), 300);
    EXPECT_EQ(stored, payload);
}

TEST(PackedFileTest, OpenChecksEndingAndMagic) {
    test_support::TempDir dir;
    const std::string body = "plain bytes";
    struct Case {
        const char* name;
        std::string bytes;
        // Plain forms have no header, so their length is the whole file's size.
        u32 expected;
        PackedFailure why;
    } cases[] = {
        {"MT_01.KGF", AsString(datakit::PackBytes("KGF ", {1, 2, 3})), 3, PackedFailure::None},
        {"a.kgf", AsString(datakit::PackBytes("KPF ", {1, 2, 3})), 0, PackedFailure::BadMagic},
        {"a.kpf", AsString(datakit::PackBytes("KGF ", {1, 2, 3})), 0, PackedFailure::BadMagic},
        {"b.kpf", AsString(datakit::PackBytes("KPF ", {1, 2, 3, 4})), 4, PackedFailure::None},
        {"a.png", body, 0, PackedFailure::UnknownEnding},
        {"mesh.x", body, static_cast<u32>(body.size()), PackedFailure::None},
        {"pic.BMP", body, static_cast<u32>(body.size()), PackedFailure::None},
        {"pic.dds", body, static_cast<u32>(body.size()), PackedFailure::None},
        {"empty.kgf", "", 0, PackedFailure::BadMagic},
        {"zero.kgf", AsString(datakit::PackBytes("KGF ", {})), 0, PackedFailure::None},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.Write(c.name, c.bytes));
        // A new reader for each case, since one left open would refuse the next file with
        // AlreadyOpen.
        PackedFileReader reader;
        EXPECT_EQ(reader.Open(dir.File(c.name).c_str()), c.expected) << c.name;
        EXPECT_EQ(reader.failure, c.why) << c.name;
    }
    PackedFileReader reader;
    EXPECT_EQ(reader.Open(dir.File("missing.kgf").c_str()), 0u);
    EXPECT_EQ(reader.failure, PackedFailure::NoFile);
}

TEST(PackedFileTest, SecondOpenWhileOpenFails) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.Write("a.kgf", AsString(datakit::PackBytes("KGF ", {9, 9}))));
    PackedFileReader reader;
    EXPECT_EQ(reader.Open(dir.File("a.kgf").c_str()), 2u);
    EXPECT_EQ(reader.Open(dir.File("a.kgf").c_str()), 0u);
    EXPECT_EQ(reader.failure, PackedFailure::AlreadyOpen);
    // The refused Open did not release the first file; only after Close can the reader open again.
    reader.Close();
    EXPECT_EQ(reader.Open(dir.File("a.kgf").c_str()), 2u);
}

TEST(PackedFileTest, DamagedFilesFailCleanly) {
    test_support::TempDir dir;
    std::vector<u8> good = datakit::PackBytes("KPF ", RandomBytes(100, 3));
    // Claims 4 GiB - 1 of payload in a file of a few bytes.
    std::vector<u8> huge = {'K', 'P', 'F', ' ', 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3};
    // A length whose LEB128 never ends within 32 bits.
    std::vector<u8> overlong = {'K', 'P', 'F', ' ', 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0, 0};
    // The continuation bit is set but no byte follows.
    std::vector<u8> cutLength = {'K', 'P', 'F', ' ', 0x80};
    // The header still claims 100 bytes while 99 are left.
    std::vector<u8> truncated(good.begin(), good.end() - 1);
    std::vector<u8> cutMagic = {'K', 'P'};
    const struct {
        std::vector<u8> bytes;
        PackedFailure why;
    } cases[] = {{huge, PackedFailure::BadLength},
                 {overlong, PackedFailure::BadLength},
                 {cutLength, PackedFailure::BadLength},
                 {truncated, PackedFailure::BadLength},
                 {cutMagic, PackedFailure::BadMagic}};
    for (const auto& [bytes, why] : cases) {
        ASSERT_TRUE(dir.Write("bad.kpf", AsString(bytes)));
        PackedFileReader reader;
        EXPECT_EQ(reader.Open(dir.File("bad.kpf").c_str()), 0u) << bytes.size();
        EXPECT_EQ(reader.failure, why) << bytes.size();
        EXPECT_EQ(reader.state, 0);
        std::vector<u8> untouched(8, 0xAB);
        reader.Read(untouched.data());
        EXPECT_EQ(untouched, std::vector<u8>(8, 0xAB)) << "a closed reader hands nothing on";
    }
    // The undamaged bytes open, so the failures above come from the damage alone.
    ASSERT_TRUE(dir.Write("good.kpf", AsString(good)));
    PackedFileReader reader;
    EXPECT_EQ(reader.Open(dir.File("good.kpf").c_str()), 100u);
}

TEST(PackedFileTest, TrailingBytesAreIgnored) {
    test_support::TempDir dir;
    std::vector<u8> payload = RandomBytes(50, 9);
    std::vector<u8> bytes = datakit::PackBytes("KGF ", payload);
    // The length in the header ends the payload, so a file may be longer than it claims, though
    // not shorter.
    bytes.insert(bytes.end(), 20, 0xEE);
    ASSERT_TRUE(dir.Write("t.kgf", AsString(bytes)));
    u32 length = 0;
    EXPECT_EQ(ReadPayload(dir.File("t.kgf"), &length), payload);
}

TEST(PackedFileTest, WriterKeepsPlainFormsAndRefusesOthers) {
    test_support::TempDir dir;
    std::vector<u8> data = {1, 2, 3, 4};
    EXPECT_TRUE(datakit::WritePackedFile(dir.File("p.bmp"), data));
    EXPECT_EQ(dir.Read("p.bmp"), AsString(data));
    EXPECT_TRUE(datakit::WritePackedFile(dir.File("p.DDS"), data));
    EXPECT_EQ(dir.Read("p.DDS"), AsString(data));
    // The reader opens .x files as they are, but the writer does not make them.
    EXPECT_FALSE(datakit::WritePackedFile(dir.File("m.x"), data));
    EXPECT_FALSE(datakit::WritePackedFile(dir.File("m.png"), data));
    PackedFileReader reader;
    EXPECT_EQ(reader.Open(dir.File("m.x").c_str()), 0u) << "no file was made for .x";
}

} // namespace
