// The start-up's check that the data folders beside the game are one
// build's set, on stamps written as the demo data builder writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "datakit/data_set_stamp.h"
#include "shell/data_set.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

std::vector<std::string> AllFolders() {
    return std::vector<std::string>(std::begin(DATA_SET_FOLDERS), std::end(DATA_SET_FOLDERS));
}

TEST(DataSetCheck, TellsAWholeSetFromOneOfSeveralBuildsOrOneCaughtMovingIn) {
    struct Case {
        const char* what;
        // Each row lists just the folders that depart from a set stamped with ID throughout.
        // Besides the empty text for no stamp, "-" stands for a stamp file of no bytes.
        std::vector<std::pair<std::string, std::string>> stamps; // folder, text ("" none)
        DataSetState state;
        const char* folder;
        const char* other;
        StampFault fault;
    };
    const std::string ID = "9ae60f216b3a225b", OTHER = "0123456789abcdef";
    // The folder named is the odd one out, not simply the first that disagrees with grp: with grp
    // and polygon from another build, grp is named and chara, the first of the rest, is what it is
    // held against. A stamp that is empty or too long is a fault by itself and has no other
    // folder. The row with the zero byte needs the whole text compared, since a comparison of C
    // strings would stop at the zero and find it equal to ID.
    const Case CASES[] = {
        {"no folder stamped (a set made by hand)",
         {},
         DataSetState::Unstamped,
         nullptr,
         nullptr,
         StampFault::None},
        {"every folder one id", {}, DataSetState::Whole, nullptr, nullptr, StampFault::None},
        {"one folder from another build",
         {{"monster", OTHER}},
         DataSetState::Mixed,
         "monster",
         "grp",
         StampFault::Differs},
        {"the first folder from another build",
         {{"grp", OTHER}},
         DataSetState::Mixed,
         "grp",
         "polygon",
         StampFault::Differs},
        {"the first two folders from another build, the rest one",
         {{"grp", OTHER}, {"polygon", OTHER}},
         DataSetState::Mixed,
         "grp",
         "chara",
         StampFault::Differs},
        {"a stamp with a zero byte after the id",
         {{"item", ID + std::string(1, '\0')}},
         DataSetState::Mixed,
         "item",
         "grp",
         StampFault::Differs},
        {"the last folder without a stamp",
         {{"music", ""}},
         DataSetState::Mixed,
         "music",
         "grp",
         StampFault::Missing},
        {"the first folder without a stamp",
         {{"grp", ""}},
         DataSetState::Mixed,
         "grp",
         "polygon",
         StampFault::Missing},
        {"a stamp too long to be one",
         {{"sound", std::string(65, 'a')}},
         DataSetState::Mixed,
         "sound",
         nullptr,
         StampFault::TooLarge},
        {"an empty stamp", {{"event", "-"}}, DataSetState::Mixed, "event", nullptr, StampFault::Empty},
        {"the first folder's stamp empty",
         {{"grp", "-"}},
         DataSetState::Mixed,
         "grp",
         nullptr,
         StampFault::Empty},
        {"one empty stamp and every other missing",
         {{"grp", ""},
          {"polygon", ""},
          {"chara", ""},
          {"item", ""},
          {"monster", ""},
          {"mon_pos", "-"},
          {"map", ""},
          {"event", ""},
          {"sound", ""},
          {"music", ""}},
         DataSetState::Mixed,
         "mon_pos",
         nullptr,
         StampFault::Empty},
        {"a move in over a stamped set stopped",
         {{"grp", datakit::MOVING_IN_STAMP_TEXT}},
         DataSetState::MovingIn,
         nullptr,
         nullptr,
         StampFault::None},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        TempDir dir("data-set");
        const bool stamped = c.state != DataSetState::Unstamped;
        // An unstamped set still needs its folders, so each gets an ordinary file. The other rows
        // start from a whole set and are then damaged.
        if (stamped) {
            ASSERT_TRUE(datakit::WriteDataSetStamps(dir.path(), AllFolders(), ID));
        } else {
            for (const char* folder : DATA_SET_FOLDERS)
                ASSERT_TRUE(dir.Write(std::string(folder) + "/a.bin", "a"));
        }
        // An empty list leaves the set as it was written, which is how the whole and the unstamped
        // rows work.
        for (const auto& [folder, text] : c.stamps) {
            std::string stamp = dir.File(folder + "/" + datakit::DATA_SET_STAMP_NAME);
            if (text.empty()) {
                // The stamp must be there to be removed, so a row with an empty text has to start
                // from a stamped set.
                ASSERT_EQ(std::remove(stamp.c_str()), 0);
            } else {
                ASSERT_TRUE(datakit::WriteStampFile(stamp, text == "-" ? "" : text));
            }
        }
        DataSetCheck check = CheckDataSet(dir.path().c_str());
        EXPECT_EQ(check.state, c.state);
        // An unstamped set may be played like a whole one; Mixed and MovingIn may not.
        EXPECT_EQ(DataSetPlayable(check),
                  c.state == DataSetState::Whole || c.state == DataSetState::Unstamped);
        // A row without a folder checks the state alone: its other folder and its fault are not
        // compared.
        if (c.folder) {
            ASSERT_NE(check.folder, nullptr);
            EXPECT_STREQ(check.folder, c.folder);
            if (c.other) {
                ASSERT_NE(check.other, nullptr);
                EXPECT_STREQ(check.other, c.other);
            } else {
                EXPECT_EQ(check.other, nullptr);
            }
            EXPECT_EQ(check.fault, c.fault);
        }
    }
}

// A move in over a set that had no stamps (a set of an older build) marks
// the first folder only: that alone refuses it.
TEST(DataSetCheck, AMoveInOverAnUnstampedSetIsRefusedOnItsOneStamp) {
    TempDir dir("data-set");
    for (const char* folder : DATA_SET_FOLDERS)
        ASSERT_TRUE(dir.Write(std::string(folder) + "/a.bin", "a"));
    ASSERT_TRUE(datakit::WriteStampFile(dir.File(std::string("grp/") + datakit::DATA_SET_STAMP_NAME),
                                        datakit::MOVING_IN_STAMP_TEXT));
    // The other folders have no stamps, which with an ordinary stamp in grp would make the set
    // Mixed. The moving-in text takes precedence over that.
    EXPECT_EQ(CheckDataSet(dir.path().c_str()).state, DataSetState::MovingIn);
}

} // namespace
