// FileStream: typed round trips, LEB128 at its limits, short reads and the
// exclusive sharing of open files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_stream.h"
#include "platform/files.h"
#include "support/fresh_names.h"
#include "support/full_disk.h"
#include "support/temp_dir.h"

namespace {

// Takes ints, so byte values above 0x7F can be listed without a narrowing error where char is
// signed. The result is a std::string built with push_back, so a zero byte is kept as content and
// counts in the size.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// gtest builds a new fixture object for each test, so tests can reuse a name such as w.bin without
// meeting each other's files.
class FileStreamTest : public ::testing::Test {
  protected:
    test_support::TempDir dir;
    // Returns the string by value: in PathOf(...).c_str() the pointer lasts only to the end of
    // that statement. A path needed longer has to be stored first, as the tests further down do.
    std::string PathOf(const char* name) { return dir.File(name); }
};

TEST_F(FileStreamTest, EveryWidthRoundTripsLittleEndian) {
    {
        // The inner scope matters: the stream's destructor closes the write side, and only then do
        // the bytes stand under w.bin for the comparison below.
        FileStream out;
        ASSERT_TRUE(out.Create(PathOf("w.bin").c_str()));
        EXPECT_TRUE(out.WriteU8(0xAB));
        EXPECT_TRUE(out.WriteI8(-2));
        EXPECT_TRUE(out.WriteU16(0x1234));
        EXPECT_TRUE(out.WriteI16(-3));
        EXPECT_TRUE(out.WriteU32(0xDEADBEEF));
        EXPECT_TRUE(out.WriteI32(-5));
        EXPECT_TRUE(out.WriteString("hi"));
        EXPECT_TRUE(out.WriteVarU32(300));
    }
    // In order: AB; FE for -2; 34 12; FD FF for -3; EF BE AD DE; FB FF FF FF for -5; the two
    // letters with neither length nor terminator; then 300 as LEB128. 300 is 2 * 128 + 44, so the
    // first byte is 44 with the top bit set (AC) and the second is 2. That makes 1+1+2+2+4+4+2+2 =
    // 18 bytes.
    EXPECT_EQ(dir.Read("w.bin"), Bytes({0xAB, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0xFB,
                                        0xFF, 0xFF, 0xFF, 'h', 'i', 0xAC, 0x02}));
    FileStream in;
    ASSERT_TRUE(in.Open(PathOf("w.bin").c_str()));
    EXPECT_EQ(in.GetSize(), 18);
    u8 a;
    i8 b;
    u16 c;
    i16 d;
    u32 e;
    i32 f;
    // Two letters and the terminator that ReadString adds after them.
    char text[3];
    u32 g;
    // The reads have to follow the order of the writes, as the file holds no marks between values.
    // && evaluates from left to right and so keeps that order.
    EXPECT_TRUE(in.ReadU8(&a) && in.ReadI8(&b) && in.ReadU16(&c) && in.ReadI16(&d) && in.ReadU32(&e) &&
                in.ReadI32(&f));
    // The length comes from the caller, since WriteString stored none.
    EXPECT_EQ(in.ReadString(text, 2), 2u);
    EXPECT_TRUE(in.ReadVarU32(&g));
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 0x1234);
    EXPECT_EQ(d, -3);
    EXPECT_EQ(e, 0xDEADBEEFu);
    EXPECT_EQ(f, -5);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(g, 300u);
    EXPECT_EQ(in.TellRead(), 18);
    EXPECT_EQ(in.RemainingRead(), 0);
}

// Writer and reader are each checked against the table: the reader gets the table's bytes from
// memory, not the file just written, so the same mistake on both sides could not cancel out.
TEST_F(FileStreamTest, Leb128Encodings) {
    struct Case {
        u32 value;
        std::string bytes;
    };
    // 127 is the largest value that fits in one byte's seven bits and 128 the first that needs
    // two. For the largest u32, four bytes carry 28 bits and the fifth carries the last four,
    // hence 0F.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {127, Bytes({0x7F})},
        {128, Bytes({0x80, 0x01})},
        {300, Bytes({0xAC, 0x02})},
        {0xFFFFFFFFu, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const auto& c : cases) {
        {
            FileStream out;
            ASSERT_TRUE(out.Create(PathOf("v.bin").c_str()));
            out.WriteVarU32(c.value);
        }
        EXPECT_EQ(dir.Read("v.bin"), c.bytes) << c.value;
        FileStream in;
        ASSERT_TRUE(in.OpenMemory(c.bytes.data(), static_cast<u32>(c.bytes.size())));
        // Starts at 1, which is no case's value, so a read that succeeds without storing anything
        // fails even for the case 0.
        u32 back = 1;
        EXPECT_TRUE(in.ReadVarU32(&back));
        EXPECT_EQ(back, c.value);
    }
}

// A failed read sets the target to 0 and leaves the position after the bytes it looked at. This
// differs from the fixed-width reads, which leave their target as it was.
TEST_F(FileStreamTest, Leb128BadValuesFailCleanly) {
    struct Case {
        const char* what;
        std::string bytes;
        u32 consumed;
    };
    // A set top bit asks for another byte. In the first case both bytes ask and the data ends, so
    // 2 are consumed. In the second the fifth byte still asks, and the reader stops there without
    // taking the sixth. In the third, 1F has five bits where only four are left after 28, so the
    // value would need bit 32.
    const Case cases[] = {
        {"cut by the end", Bytes({0x80, 0x80}), 2},
        {"sixth byte needed", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 5},
        {"fifth byte above 32 bits", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), 5},
        {"empty", std::string(), 0},
    };
    for (const auto& c : cases) {
        FileStream in;
        ASSERT_TRUE(in.OpenMemory(c.bytes.data(), static_cast<u32>(c.bytes.size())));
        u32 value = 12345;
        EXPECT_FALSE(in.ReadVarU32(&value)) << c.what;
        EXPECT_EQ(value, 0u) << c.what;
        EXPECT_EQ(in.TellRead(), c.consumed) << c.what;
    }
}

// AC 02 is 300, or 0x12C, of which a u8 keeps 0x2C. The read still succeeds and takes both bytes;
// if it stopped once the target was full, the next read would give 2 and not 5.
TEST_F(FileStreamTest, NarrowLeb128TargetKeepsTheLowBitsAndConsumesTheValue) {
    const std::string bytes = Bytes({0xAC, 0x02, 0x05});
    FileStream in;
    ASSERT_TRUE(in.OpenMemory(bytes.data(), 3));
    u8 narrow = 0;
    EXPECT_TRUE(in.ReadVarU8(&narrow));
    EXPECT_EQ(narrow, 0x2C);
    u8 next = 0;
    EXPECT_TRUE(in.ReadVarU8(&next));
    EXPECT_EQ(next, 5);
}

TEST_F(FileStreamTest, ReadsPastTheEndStopAndKeepTheRestOfTheTarget) {
    dir.Write("short.bin", Bytes({0x11, 0x22, 0x33}));
    FileStream in;
    ASSERT_TRUE(in.Open(PathOf("short.bin").c_str()));
    // The pattern shares no byte with the file, so even a partial copy of the three bytes into the
    // target would show.
    u32 value = 0xAAAAAAAAu;
    EXPECT_FALSE(in.ReadU32(&value));
    EXPECT_EQ(value, 0xAAAAAAAAu) << "a short fixed-width read leaves its target alone";

    // The failed ReadU32 has used up the three bytes that were there, so without this seek the
    // next read would find nothing.
    ASSERT_TRUE(in.SeekRead(0));
    char buffer[8];
    // The filler shows two limits at once: bytes 3 to 5 were asked for but not in the file, and
    // bytes 6 and 7 lie beyond the request. Both must stay as they are.
    std::memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(in.ReadBytes(buffer, 6), 3u);
    EXPECT_EQ(std::string(buffer, 8), Bytes({0x11, 0x22, 0x33, 'Z', 'Z', 'Z', 'Z', 'Z'}));

    char text[5];
    ASSERT_TRUE(in.SeekRead(0));
    // Even a read of no characters stores the terminator, so the target needs room for one char
    // more than the count.
    EXPECT_EQ(in.ReadString(text, 0), 0u);
    EXPECT_EQ(text[0], 0);
}

TEST_F(FileStreamTest, SidesOpenOnceAndFilesAreHeldExclusively) {
    dir.Write("a.bin", "aaaa");
    dir.Write("b.bin", "bb");
    FileStream first;
    ASSERT_TRUE(first.Open(PathOf("a.bin").c_str()));
    // An open read side refuses a second Open and does not switch files. The sizes tell which file
    // is open: a.bin has 4 bytes, b.bin has 2.
    EXPECT_FALSE(first.Open(PathOf("b.bin").c_str()));
    EXPECT_EQ(first.GetSize(), 4) << "the first file stays open";

    FileStream second;
    // The hold also works between two streams of the same process, and it refuses both a reader
    // and a writer here.
    EXPECT_FALSE(second.Open(PathOf("a.bin").c_str())) << "held by another opener";
    EXPECT_FALSE(second.Create(PathOf("a.bin").c_str()));
    EXPECT_EQ(dir.Read("a.bin"), "aaaa") << "a refused create must not empty the file";
    // Closing the read side gives up the hold. The same second stream then opens the file, so a
    // refused Open or Create leaves a stream usable.
    first.CloseRead();
    EXPECT_TRUE(second.Open(PathOf("a.bin").c_str()));
}

// Another process holds one file open for reading and one for writing:
// the read one still reads here (copies of the game under test share one
// data folder), the written one opens neither way.
TEST_F(FileStreamTest, AnotherProcessReadingAFileLetsItBeReadButNotWritten) {
    dir.Write("data.bin", "data");
    dir.Write("save.bin", "save");
    // Two pipes set the order: on ready the child tells whether its files are open, and on done it
    // waits until the parent has finished its checks. One byte goes each way.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened after the fork, so only the child has these handles. They must stay open until
        // the parent's byte arrives, which is why the child blocks in read before it ends.
        FileStream reading;
        FileStream writing;
        bool ok =
            reading.Open(PathOf("data.bin").c_str()) && writing.OpenReadWrite(PathOf("save.bin").c_str());
        char c = ok ? 1 : 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit runs no destructors or exit handlers, so the child does not tear down the fixture
        // it was forked with or go on into the other tests. The system closes its files.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its opens; without this wait the checks below could run
    // before the files are held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1) << "the child could not open its files";
    {
        FileStream in;
        EXPECT_TRUE(in.Open(PathOf("data.bin").c_str()));
        FileStream out;
        EXPECT_FALSE(out.Create(PathOf("data.bin").c_str()));
        FileStream other;
        EXPECT_FALSE(other.Open(PathOf("save.bin").c_str()));
    }
    (void)!write(done[1], &c, 1);
    // The parent has already sent its byte; waiting before that would leave both processes waiting
    // for each other.
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(dir.Read("data.bin"), "data");
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// Nothing is written between Create and the end of the scope, so the old contents go even when the
// new file is empty.
TEST_F(FileStreamTest, CreateEmptiesAnExistingFileAndMissingFilesFail) {
    dir.Write("old.bin", "old contents");
    {
        FileStream out;
        ASSERT_TRUE(out.Create(PathOf("old.bin").c_str()));
    }
    EXPECT_EQ(dir.Read("old.bin"), "");
    FileStream in;
    EXPECT_FALSE(in.Open(PathOf("missing.bin").c_str()));
    // Without a read side the position is -1 and the size 0, so a size of 0 alone does not tell an
    // empty file from none.
    EXPECT_EQ(in.TellRead(), -1);
    EXPECT_EQ(in.GetSize(), 0);
    u8 b = 9;
    EXPECT_FALSE(in.ReadU8(&b));
    // A read without an open file leaves its target alone, like a short one.
    EXPECT_EQ(b, 9);
    EXPECT_FALSE(in.WriteU8(1)) << "no write side";
}

// A written file is made under a fresh name and renamed into place when its
// write side closes: a link laid under the file's name, or under the fresh
// name it tries first, is never written through; a write that failed
// leaves the old file; a folder there fails the create.
TEST_F(FileStreamTest, CreateWritesThroughNoLinkAndPutsTheFileInPlaceWhole) {
    // The links' target lies in a folder of its own, so the listing at the end of the test shows
    // only what was made in dir.
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    ASSERT_TRUE(elsewhere.Write("target", "kept"));
    const std::string target = elsewhere.File("target");
    std::filesystem::create_symlink(target, PathOf("linked.bin"));
    std::filesystem::create_symlink(target, PathOf("fresh.bin.tmp-planted"));
    {
        test_support::FreshNames names({"planted"});
        FileStream out;
        ASSERT_TRUE(out.Create(PathOf("linked.bin").c_str()));
        EXPECT_TRUE(out.WriteString("new"));
        EXPECT_TRUE(out.CloseWrite());
        FileStream second;
        ASSERT_TRUE(second.Create(PathOf("fresh.bin").c_str()));
        EXPECT_TRUE(second.WriteString("made"));
        EXPECT_TRUE(second.CloseWrite());
    }
    EXPECT_EQ(elsewhere.Read("target"), "kept");
    // symlink_status looks at the entry itself. Plain status would follow a link and report the
    // target, which is a regular file too, so a link left in place would go unnoticed.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(PathOf("linked.bin"))));
    EXPECT_EQ(dir.Read("linked.bin"), "new");
    EXPECT_EQ(dir.Read("fresh.bin"), "made");
    EXPECT_TRUE(
        std::filesystem::is_symlink(std::filesystem::symlink_status(PathOf("fresh.bin.tmp-planted"))));

    // Until it closes, the old file is whole under its name.
    dir.Write("old.bin", "old");
    {
        FileStream out;
        ASSERT_TRUE(out.Create(PathOf("old.bin").c_str()));
        EXPECT_TRUE(out.WriteString("newer"));
        // Read while the stream is still open: the new bytes are not under this name yet. The
        // destructor at the scope's end puts them there, without a call to CloseWrite.
        EXPECT_EQ(dir.Read("old.bin"), "old");
    }
    EXPECT_EQ(dir.Read("old.bin"), "newer");

    ASSERT_TRUE(std::filesystem::create_directory(PathOf("folder.bin")));
    FileStream out;
    EXPECT_FALSE(out.Create(PathOf("folder.bin").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder.bin")));
    // The test removes the link and the folder it laid itself, so anything unexpected in the
    // listing comes from the streams.
    std::filesystem::remove(PathOf("fresh.bin.tmp-planted"));
    std::filesystem::remove(PathOf("folder.bin"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fresh.bin", "linked.bin", "old.bin"})) << "no leftover";
}

TEST_F(FileStreamTest, BackslashPathsAndOverlongPaths) {
    ASSERT_TRUE(dir.Write("sub/x.bin", "x"));
    std::string windowsStyle = dir.path() + "\\sub\\x.bin";
    FileStream in;
    EXPECT_TRUE(in.Open(windowsStyle.c_str()));

    // The letters alone number PATH_BUFFER_SIZE, so the path is too long however short the
    // folder's own path is. Create has to refuse it and leave no write side open.
    std::string tooLong = dir.path() + std::string(PATH_BUFFER_SIZE, 'a');
    FileStream out;
    EXPECT_FALSE(out.Create(tooLong.c_str()));
    EXPECT_FALSE(out.IsWriteOpen());
}

// Reads of every size over a file several read-ahead blocks long, with
// seeks between them: each gives the file's bytes at the position it
// reports, and the remaining count follows.
TEST_F(FileStreamTest, SmallAndLargeReadsAndSeeksFollowTheFile) {
    std::string bytes;
    // i * 7 alone repeats every 256 bytes, so a read off by a whole 4096 bytes would still match.
    // The i / 251 term breaks that: byte 0 is 0, while byte 4096 is 0 + 16 = 16.
    for (u32 i = 0; i < 20000; ++i)
        bytes.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
    ASSERT_TRUE(dir.Write("long.bin", bytes));
    FileStream in;
    ASSERT_TRUE(in.Open(PathOf("long.bin").c_str()));
    // Returns a u8, so bytes from 0x80 up are not sign-extended when they are compared or shifted
    // together below.
    auto at = [&](i64 position) { return static_cast<u8>(bytes[static_cast<size_t>(position)]); };
    // Byte by byte across the first block's end.
    for (u32 i = 0; i < 5000; ++i) {
        u8 b = 0;
        ASSERT_TRUE(in.ReadU8(&b));
        ASSERT_EQ(b, at(i)) << i;
    }
    EXPECT_EQ(in.TellRead(), 5000);
    EXPECT_EQ(in.RemainingRead(), 15000);
    // A block larger than the read-ahead, from inside a buffered one.
    std::vector<u8> block(9000);
    // Starts at 5000 and ends at 14000, which is where the word read next must come from.
    ASSERT_EQ(in.ReadBytes(block.data(), 9000), 9000u);
    for (u32 i = 0; i < 9000; ++i)
        ASSERT_EQ(block[i], at(5000 + i)) << i;
    u32 word = 0;
    ASSERT_TRUE(in.ReadU32(&word));
    // The top byte is cast before its shift, because a u8 is promoted to int and a value from 0x80
    // up shifted by 24 would not fit in one.
    EXPECT_EQ(word, at(14000) | at(14001) << 8 | at(14002) << 16 | static_cast<u32>(at(14003)) << 24);
    // Back, then on past the end.
    ASSERT_TRUE(in.SeekRead(3));
    u16 half = 0;
    ASSERT_TRUE(in.ReadU16(&half));
    EXPECT_EQ(half, at(3) | at(4) << 8);
    // Two of the 20000 bytes are left here. The four-byte read fails, yet uses them up, so the
    // remaining count drops to 0.
    ASSERT_TRUE(in.SeekRead(19998));
    EXPECT_FALSE(in.ReadU32(&word)) << "two bytes left";
    EXPECT_EQ(in.RemainingRead(), 0);
    // The stream is closed with its position at the end, then opened again on the same file; the
    // position has to start over at 0.
    in.CloseRead();
    ASSERT_TRUE(in.Open(PathOf("long.bin").c_str()));
    EXPECT_EQ(in.TellRead(), 0) << "nothing read ahead is left from the last opening";
}

TEST_F(FileStreamTest, ReadWriteHandleIsClosedOnce) {
    FileStream both;
    // rw.bin does not exist yet: OpenReadWrite makes it and opens both sides on it.
    ASSERT_TRUE(both.OpenReadWrite(PathOf("rw.bin").c_str()));
    EXPECT_TRUE(both.WriteU16(0xBEEF));
    // The write side is still open here, so the read that follows must see the two bytes without a
    // close in between.
    ASSERT_TRUE(both.SeekRead(0));
    u16 v = 0;
    EXPECT_TRUE(both.ReadU16(&v));
    EXPECT_EQ(v, 0xBEEF);
    // The destructor closes the shared handle; a second close would hit
    // whatever file took its number.
}

// Writes of every size, with seeks between them: the file holds each byte
// where it was written, in the order written, however the writes were
// gathered on their way to the disk.
TEST_F(FileStreamTest, WritesOfEverySizeAndSeeksLandWhereTheyWereWritten) {
    const std::string big(70000, 'b'), block(65536, 'k');
    // A step with bytes alone keeps seekTo at -1 and goes on where the last one ended; 0 would be
    // a real seek to the start.
    struct Step {
        std::string bytes;
        i64 seekTo = -1; // before the bytes, when not -1
    };
    // In the second case XY lands at 2, giving abXYef, and Z at 6 extends it. A seek past the end
    // leaves zeros in the gap, so that string is built with its length, 5, as a C string would
    // stop at the first zero. In the last case mid replaces bytes 35000 to 35002, and the size
    // stays 70000.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::string file;
    } cases[] = {
        {"small writes", {{"ab"}, {"c"}, {"defg"}}, "abcdefg"},
        {"a seek back over small writes", {{"abcdef"}, {"XY", 2}, {"Z", 6}}, "abXYefZ"},
        {"a seek past the end", {{"ab"}, {"c", 4}}, std::string("ab\0\0c", 5)},
        {"a write larger than any block", {{"head"}, {big}, {"tail"}}, "head" + big + "tail"},
        {"one block exactly after some bytes", {{"x"}, {block}, {"y"}}, "x" + block + "y"},
        {"a seek into a large write",
         {{big}, {"mid", 35000}},
         big.substr(0, 35000) + "mid" + big.substr(35003)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways of writing must give the same file: Create finished by CloseWrite, and
        // CreateBeside finished by ReplaceWithWritten. The finishing call has to match the opening
        // one.
        for (bool beside : {false, true}) {
            SCOPED_TRACE(beside ? "written beside and put in place" : "created");
            const std::string path = PathOf("w.bin");
            {
                FileStream out;
                ASSERT_TRUE(beside ? out.CreateBeside(path.c_str()) : out.Create(path.c_str()));
                for (const Step& step : c.steps) {
                    if (step.seekTo >= 0) {
                        ASSERT_TRUE(out.SeekWrite(step.seekTo));
                    }
                    ASSERT_TRUE(out.WriteBytes(step.bytes.data(), static_cast<u32>(step.bytes.size())));
                }
                ASSERT_TRUE(beside ? out.ReplaceWithWritten() : out.CloseWrite());
                EXPECT_EQ(out.WriteFailure(), "");
            }
            EXPECT_EQ(dir.Read("w.bin"), c.file);
            std::filesystem::remove(path);
        }
    }
}

// A disk that takes only part of the file: the write is refused at the
// latest when the file would be put in place, the old file is left whole,
// and the failure names the system's reason and the file.
TEST_F(FileStreamTest, AWriteTheDiskRefusesLeavesTheOldFileAndNamesTheReason) {
    ASSERT_TRUE(dir.Write("old.bin", "old"));
    const std::string path = PathOf("old.bin");
    // The message names the path the caller gave, not the fresh name the bytes were going to.
    // EFBIG is the system's error for a file grown past its size limit.
    const std::string expected = std::string(std::strerror(EFBIG)) + " (" + path + ")";
    // Small files the disk refuses only once they are handed on whole, and
    // one larger than the stream gathers.
    const struct {
        u64 room;
        u32 size;
    } cases[] = {{0, 10}, {5, 10}, {0, 100000}, {70000, 100000}};
    for (bool beside : {false, true})
        for (const auto& c : cases) {
            const u64 room = c.room;
            const u32 size = c.size;
            SCOPED_TRACE(std::string(beside ? "beside, " : "created, ") + std::to_string(size) +
                         " bytes, room for " + std::to_string(room));
            std::string said;
            // The callback's number tells what went wrong: 0 is the expected refusal, 1 means the
            // file was put in place after all, 2 that it could not be created, and 3 that the
            // reason differs from the expected one.
            int result = test_support::ExitCodeOnFullDisk(
                room,
                [&] {
                    FileStream out;
                    if (!(beside ? out.CreateBeside(path.c_str()) : out.Create(path.c_str()))) return 2;
                    const std::string bytes(size, 'n');
                    // The result is left unchecked on purpose: ten bytes may be gathered and
                    // accepted here, while a large write may already fail. The finishing call must
                    // report the failure in both cases.
                    out.WriteBytes(bytes.data(), static_cast<u32>(bytes.size()));
                    bool placed = beside ? out.ReplaceWithWritten() : out.CloseWrite();
                    if (placed) return 1;
                    out.ReportWriteFailure("the file");
                    return out.WriteFailure() == expected ? 0 : 3;
                },
                &said);
            EXPECT_EQ(result, 0) << said;
            EXPECT_EQ(said, "Vostrelane: the file could not be written: " + expected + "\n");
            EXPECT_EQ(dir.Read("old.bin"), "old");
            std::vector<std::string> left;
            // Finding old.bin alone shows that the refused write also removed its own unfinished
            // file.
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"old.bin"});
        }
}

// A write cut off by the process's end leaves its new file under the
// writer's own name: the next write of the same file removes every such
// file (and only those), whichever way it writes. Names alike but not the
// writer's, other files' leftovers, links, folders, FIFOs and a new file
// still held by its writer stay as they are.
TEST_F(FileStreamTest, TheNextWriteOfAFileRemovesTheLeftoversOfItsCutOffWrites) {
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    // The order matters: these values index the expected file types near the end of the test, so a
    // new kind needs its entry there at the same place.
    enum Kind { FILE_, LINK, DANGLING_LINK, FOLDER, FIFO, HELD };
    // Removed are regular files named save.vls.tmp- plus exactly ten letters or digits, when no
    // one holds them. The links, folder, FIFO and held file also have ten such characters, as in
    // linkedfile or stillheld1, so it is their kind or the hold that spares them and not their
    // name.
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {"save.vls.tmp-abcdefghij", FILE_, true},
        {"save.vls.tmp-0123456789", FILE_, true},
        {"save.vls.tmp-AbCdE01234", FILE_, true},
        {"save.vls.tmp-abcdefghi", FILE_, false},   // one letter short
        {"save.vls.tmp-abcdefghijk", FILE_, false}, // one letter over
        {"save.vls.tmp-abcde-ghij", FILE_, false},  // not a fresh letter
        {"save.vls.tmp-abcde.ghij", FILE_, false},
        {"save.vls.tmp-abcdefghij.tmp-abcdefghij", FILE_, false},
        {"save.vls.tmp-laid", FILE_, false},
        {"save.vls.tmp-", FILE_, false},
        {"save.vlstmp-abcdefghij", FILE_, false},
        {"save.vls.TMP-abcdefghij", FILE_, false},
        {"xsave.vls.tmp-abcdefghij", FILE_, false},
        {"ave.vls.tmp-abcdefghij", FILE_, false},
        {"other.vls.tmp-abcdefghij", FILE_, false},
        {"save.vls.tmp-linkedfile", LINK, false},
        {"save.vls.tmp-danglingab", DANGLING_LINK, false},
        {"save.vls.tmp-folder0001", FOLDER, false},
        {"save.vls.tmp-fifo000001", FIFO, false},
        {"save.vls.tmp-stillheld1", HELD, false},
    };
    const std::string kept = "kept";
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "written beside and put in place" : "created");
        ASSERT_TRUE(elsewhere.Write("target", kept));
        ASSERT_TRUE(dir.Write("save.vls", "old"));
        // Set by the one HELD case and kept open until the write is finished.
        platform::FileHandle* held = nullptr;
        for (const auto& c : cases) {
            const std::string at = PathOf(c.name);
            switch (c.kind) {
            case FILE_:
            case HELD:
                ASSERT_TRUE(dir.Write(c.name, kept));
                break;
            case LINK:
                std::filesystem::create_symlink(elsewhere.File("target"), at);
                break;
            case DANGLING_LINK:
                std::filesystem::create_symlink(elsewhere.File("nothing"), at);
                break;
            case FOLDER:
                ASSERT_TRUE(std::filesystem::create_directory(at));
                // A file inside the folder would show a removal that emptied it, even if the
                // folder itself remained.
                ASSERT_TRUE(dir.Write(std::string(c.name) + "/inside", kept));
                break;
            case FIFO:
                ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
                break;
            }
            if (c.kind == HELD) {
                // The file already exists and is only opened for writing; this open handle is all
                // that sets it apart from the leftovers that are removed.
                held = platform::OpenFile(at.c_str(), platform::FILE_ACCESS_WRITE,
                                          platform::FileDisposition::OpenExisting);
                ASSERT_NE(held, nullptr);
            }
        }
        {
            FileStream out;
            ASSERT_TRUE(beside ? out.CreateBeside(PathOf("save.vls").c_str())
                               : out.Create(PathOf("save.vls").c_str()));
            ASSERT_TRUE(out.WriteString("new"));
            ASSERT_TRUE(beside ? out.ReplaceWithWritten() : out.CloseWrite());
        }
        // Closed only after the new file is in place. Let go earlier, this file would look like
        // any other leftover.
        platform::CloseFile(held);
        EXPECT_EQ(dir.Read("save.vls"), "new");
        // Entries that were kept are deleted at the end of their turn, because the second round
        // lays them all again and could not make a link, folder or FIFO under a name still taken.
        for (const auto& c : cases) {
            const std::string at = PathOf(c.name);
            std::error_code ec;
            // Looks at the link itself; following it would make the dangling link seem to be gone.
            const auto type = std::filesystem::symlink_status(at, ec).type();
            if (c.removed) {
                EXPECT_EQ(type, std::filesystem::file_type::not_found) << c.name;
                continue;
            }
            const std::filesystem::file_type expected[] = {
                std::filesystem::file_type::regular, std::filesystem::file_type::symlink,
                std::filesystem::file_type::symlink, std::filesystem::file_type::directory,
                std::filesystem::file_type::fifo,    std::filesystem::file_type::regular};
            EXPECT_EQ(type, expected[c.kind]) << c.name;
            if (c.kind == FILE_ || c.kind == HELD) {
                EXPECT_EQ(dir.Read(c.name), kept) << c.name;
            }
            if (c.kind == FOLDER) {
                EXPECT_EQ(dir.Read(std::string(c.name) + "/inside"), kept) << c.name;
            }
            std::filesystem::remove_all(at, ec);
        }
        EXPECT_EQ(elsewhere.Read("target"), kept);
    }
}

} // namespace
