#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/scratch_files.h"
#include "platform/files.h"
#include "support/fresh_names.h"
#include "support/temp_dir.h"

namespace {

class ScratchFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetExeDirectory(dir.path().c_str()); }
    bool Exists(const char* name) const { return platform::FileExists(dir.File(name).c_str()); }
    test_support::TempDir dir;
};

TEST_F(ScratchFilesTest, SlotsAreRandomAccessStreamsNamedByPrefixAndNumber) {
    test_support::FreshNames names({"k3Xq"});
    ScratchFileSet set;
    ASSERT_TRUE(set.Open(12));
    EXPECT_STREQ(set.FileName(12), dir.File("submem12-k3Xq.smm").c_str());
    EXPECT_TRUE(Exists("submem12-k3Xq.smm"));
    ASSERT_TRUE(set.Write("abcdef", 6, 12));
    EXPECT_EQ(set.Tell(12), 6);
    set.Seek(2, 12);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(set.Read(buffer, 8, 12), 4u); // a short read leaves the rest
    EXPECT_EQ(std::string(buffer, 7), "cdefxxx");
    EXPECT_EQ(set.GetSize(12), 6);
    // Closing keeps the file, and reopening keeps its content.
    set.Close(12);
    EXPECT_TRUE(Exists("submem12-k3Xq.smm"));
    EXPECT_EQ(set.Tell(12), -1);
    ASSERT_TRUE(set.Open(12));
    EXPECT_EQ(set.Read(buffer, 3, 12), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    set.Delete(12);
    EXPECT_FALSE(Exists("submem12-k3Xq.smm"));
    EXPECT_EQ(set.FileName(12), nullptr);
}

TEST_F(ScratchFilesTest, RefusalsTouchNoFile) {
    ScratchFileSet set;
    EXPECT_FALSE(set.Open(512));
    EXPECT_FALSE(set.Write("a", 1, 512));
    EXPECT_EQ(set.Tell(512), -1);
    // Open twice: the second fails and the first handle still works.
    ASSERT_TRUE(set.Open(3));
    EXPECT_FALSE(set.Open(3));
    EXPECT_TRUE(set.Write("z", 1, 3));
    // Operations on a closed slot do nothing.
    char c = 'q';
    EXPECT_FALSE(set.Write("a", 1, 4));
    EXPECT_EQ(set.Read(&c, 1, 4), 0u);
    EXPECT_EQ(c, 'q');
    // Delete of a slot never opened leaves a file of that name alone.
    ASSERT_TRUE(dir.Write("submem7.smm", "keep"));
    set.Delete(7);
    EXPECT_EQ(dir.Read("submem7.smm"), "keep");
}

TEST_F(ScratchFilesTest, DestroyingASetRemovesEveryFileItOpened) {
    test_support::FreshNames names({"a", "b", "c"});
    {
        ScratchFileSet set;
        set.SetPrefix("ksp_encode_mem");
        for (u16 slot : {0, 1, 511})
            ASSERT_TRUE(set.Open(slot));
        set.Close(1);
        // The prefix is fixed once a slot was opened.
        set.SetPrefix("other");
        EXPECT_STREQ(set.GetPrefix(), "ksp_encode_mem");
    }
    EXPECT_FALSE(Exists("ksp_encode_mem0-a.smm"));
    EXPECT_FALSE(Exists("ksp_encode_mem1-b.smm"));
    EXPECT_FALSE(Exists("ksp_encode_mem511-c.smm"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Links laid beside the game under the names a slot's file could take, and
// one put in place of the slot's own file while it is closed: none is
// written through, and the files they lead to stay as they were.
TEST_F(ScratchFilesTest, LinksLaidWhereTheSlotsWriteAreNotWrittenThrough) {
    test_support::TempDir elsewhere("vostrelane-elsewhere");
    ASSERT_TRUE(elsewhere.Write("target", "kept"));
    const std::string target = elsewhere.File("target");
    // The fixed name the slot once had, and the first fresh name it tries.
    for (const char* name : {"submem5.smm", "submem5-planted.smm"})
        std::filesystem::create_symlink(target, dir.File(name));
    test_support::FreshNames names({"planted", "own"});
    {
        ScratchFileSet set;
        ASSERT_TRUE(set.Open(5));
        EXPECT_STREQ(set.FileName(5), dir.File("submem5-own.smm").c_str()) << "the next fresh name";
        ASSERT_TRUE(set.Write("scratch", 7, 5));
        set.Close(5);
        // The slot's own file swapped for a link while it is closed.
        std::filesystem::remove(dir.File("submem5-own.smm"));
        std::filesystem::create_symlink(target, dir.File("submem5-own.smm"));
        ASSERT_TRUE(set.Open(5));
        ASSERT_TRUE(set.Write("again", 5, 5));
        char back[8] = {};
        set.Seek(0, 5);
        EXPECT_EQ(set.Read(back, 7, 5), 7u);
        EXPECT_EQ(std::string(back, 7), "againch") << "the slot's own file, reached by its handle";
    }
    EXPECT_EQ(elsewhere.Read("target"), "kept");
    for (const char* name : {"submem5.smm", "submem5-planted.smm"})
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir.File(name)))) << name;
}

TEST_F(ScratchFilesTest, OpenFailsWhereNoFileCanBeMade) {
    platform::SetExeDirectory(dir.File("missing/").c_str());
    ScratchFileSet set;
    EXPECT_FALSE(set.Open(0));
    EXPECT_FALSE(set.IsOpen(0));
}

} // namespace
