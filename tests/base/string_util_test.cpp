// Byte-string helpers: comparisons, the Shift-JIS aware case change and the
// path cutting rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_stream.h"
#include "base/string_util.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

// Exercises the byte-string helpers on literal inputs, then the paths built from the executable
// directory. Helpers that change text in place get writable buffers, and the path table runs each
// input through two functions, so their differing rules stand side by side. The last test points
// the process-wide executable directory at a temporary folder before it asks for that path or
// opens the log there.
TEST(StringUtilCompare, NullEmptyPrefixAndSuffixRules) {
    EXPECT_TRUE(StringUtil::Equals(nullptr, nullptr));
    EXPECT_FALSE(StringUtil::Equals("", nullptr));
    EXPECT_TRUE(StringUtil::Equals("", ""));
    EXPECT_FALSE(StringUtil::Equals("ab", "abc"));

    EXPECT_TRUE(StringUtil::EqualPrefix("KGF ", "KGF ", 4));
    EXPECT_FALSE(StringUtil::EqualPrefix("KGF X", "KGF ", 4)) << "whole lengths must agree";
    EXPECT_FALSE(StringUtil::EqualPrefix("KPF ", "KGF ", 4));

    char name[] = "a.KGF";
    StringUtil::ToLower(name);
    EXPECT_TRUE(StringUtil::EqualSuffix(name, ".kgf", 4));
    // The text is shorter than the suffix, two bytes against four, so the answer must be false
    // without looking in front of its start.
    EXPECT_FALSE(StringUtil::EqualSuffix("gf", ".kgf", 4));
}

TEST(StringUtilCase, TrailBytesOfShiftJisAreNotChanged) {
    struct Case {
        std::string in;
        std::string lower;
        std::string upper;
    };
    // 0xE0 is a lead byte too: ToUpper leaves its trail byte 0x61, an 'a', alone and changes only
    // the q behind it.
    const Case cases[] = {
        {"ABC.Kgf", "abc.kgf", "ABC.KGF"},
        // 0x83 0x41 is a katakana whose trail byte is 'A'.
        {"\x83\x41Z", "\x83\x41z", "\x83\x41Z"},
        {"\xE0\x61q", "\xE0\x61q", "\xE0\x61Q"},
        // A lead byte at the very end is left alone.
        {"A\x83", "a\x83", "A\x83"},
    };
    for (const auto& c : cases) {
        std::string lower = c.in, upper = c.in;
        StringUtil::ToLower(lower.data());
        StringUtil::ToUpper(upper.data());
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
}

TEST(StringUtilPaths, CuttingRules) {
    struct Case {
        const char* in;
        const char* stripped;
        const char* nameWithoutExtension;
    };
    // StripFileName cuts behind the last backslash, or at the colon if there is none, and leaves
    // paths with only forward slashes whole. GetNameWithoutExtension does cut at a forward slash
    // but not at a colon, and drops only the last extension, so x.tar.gz gives x.tar.
    const Case cases[] = {
        {"C:\\dir\\name.exe", "C:\\dir\\", "name"},
        {"C:name", "C", "C:name"},
        {"C:\\a.b\\file", "C:\\a.b\\", "file"},
        {"C:\\dir\\x.tar.gz", "C:\\dir\\", "x.tar"},
        {"/opt/game/vostrelane", "/opt/game/vostrelane", "vostrelane"},
        {"/opt/game.d/run.sh", "/opt/game.d/run.sh", "run"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        StringUtil::StripFileName(buffer);
        EXPECT_STREQ(buffer, c.stripped) << c.in;
        char name[64];
        StringUtil::GetNameWithoutExtension(c.in, name, sizeof(name));
        EXPECT_STREQ(name, c.nameWithoutExtension) << c.in;
        // The same buffer may be given as both.
        std::strcpy(buffer, c.in);
        StringUtil::GetNameWithoutExtension(buffer, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.nameWithoutExtension) << c.in;
    }

    char level[] = "C:\\a\\b\\";
    // The closing backslash does not count as a level of its own, so b goes and not just the
    // separator.
    StringUtil::StripLastLevel(level);
    EXPECT_STREQ(level, "C:\\a\\");

    char kept[32];
    // The drive is not counted: two levels keep a and b, and c goes together with the file name.
    EXPECT_TRUE(StringUtil::KeepLevels("C:\\a\\b\\c\\f.txt", kept, sizeof(kept), 2));
    EXPECT_STREQ(kept, "C:\\a\\b\\");
}

TEST(StringUtilCopy, BoundedCopyKeepsWholeCharacters) {
    char out[4];
    std::memset(out, 'Z', sizeof(out));
    StringUtil::CopyBounded(out, "abcdef", 4);
    EXPECT_STREQ(out, "abc");
    // "a" then a two-byte character that would need positions 2 and 3.
    StringUtil::CopyBounded(out, "ab\x83\x41", 4);
    // Size 4 leaves three bytes for text. After a and b the lead byte 0x83 would still fit but its
    // trail byte would not, so both are dropped.
    EXPECT_STREQ(out, "ab");
    char one[1] = {'Z'};
    StringUtil::CopyBounded(one, "abc", 1);
    EXPECT_EQ(one[0], 0);
    StringUtil::CopyBounded(one, "abc", 0); // writes nothing
}

TEST(SystemPaths, ExeDirectoryAndTheErrorLog) {
    test_support::TempDir dir;
    platform::SetExeDirectory(dir.path().c_str());
    char exeDir[PATH_BUFFER_SIZE];
    GetExeDirectory(exeDir);
    EXPECT_EQ(std::string(exeDir), dir.path());
    EXPECT_EQ(exeDir[std::strlen(exeDir) - 1], '/');

    FileStream log;
    ASSERT_TRUE(OpenErrorLog("err_ablt_getst", &log));
    log.WriteString("x");
    log.CloseWrite();
    EXPECT_EQ(dir.Read("err_ablt_getst.txt"), "x");

    char small[8];
    // The joined text needs 6 + 1 + 10 = 17 characters. A path that does not fit comes back empty,
    // not cut short.
    EXPECT_FALSE(FormatPath(small, sizeof(small), "%s\\%s", "longer", "than eight"));
    EXPECT_EQ(small[0], 0);
}

} // namespace
