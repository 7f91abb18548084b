// Ranges, radio groups, status-bar edges, the digit filter, character
// formats, the tray tip and the path rules of the window framework.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/control_values.h"
#include "core/tree_slots.h"

TEST(SwapAndClamp, ReversedRangesAndPositions) {
    struct Case {
        i32 minimum, maximum, position;
        ClampedRange expected;
    };
    // The ends are put in order before the position is clamped: 10, 0 becomes 0 to 10, and only
    // then is 20 brought down to 10. Clamping first would work against a reversed range.
    const Case cases[] = {
        {10, 0, 20, {0, 10, 10}},
        {5, 1, -3, {1, 5, 1}},
        {0, 10, 4, {0, 10, 4}},
        {-5, -5, 0, {-5, -5, -5}},
    };
    for (const Case& c : cases) {
        const ClampedRange r = SwapAndClamp(c.minimum, c.maximum, c.position);
        EXPECT_EQ(r.minimum, c.expected.minimum);
        EXPECT_EQ(r.maximum, c.expected.maximum);
        EXPECT_EQ(r.position, c.expected.position);
    }
}

TEST(RadioRangeEnd, EightBitEnd) {
    EXPECT_EQ(RadioRangeEnd(4), 5);
    // The end is one past the last id, in eight bits: 255 + 1 wraps to 0.
    EXPECT_EQ(RadioRangeEnd(255), 0); // such a range unchecks nothing
}

TEST(StatusBarEdges, RunningSums) {
    // Each edge is the sum of the widths so far, so the zero width repeats the edge before it: 50,
    // 150, 150.
    const int widths[3] = {50, 100, 0};
    int edges[3] = {};
    StatusBarEdges(widths, 3, edges);
    EXPECT_EQ(edges[0], 50);
    EXPECT_EQ(edges[1], 150);
    EXPECT_EQ(edges[2], 150);
}

TEST(FilterDigitsText, NumbersFromTyping) {
    struct Case {
        const char* text;
        const char* result;
        u32 removed, kept;
    };
    // removed counts bytes that are no digits, while kept counts digits before leading zeros are
    // dropped. So "0012" keeps 4 though "12" comes out, and "000" keeps 3 though a single zero is
    // left.
    const Case cases[] = {
        {"a12b", "12", 2, 2},
        {"0012", "12", 0, 4},
        {"000", "0", 0, 3},
        {"x", "", 1, 0},
        {"", "", 0, 0},
        {"\x82\x50"
         "7",
         "7", 2, 1}, // both bytes of a double-byte character go
    };
    for (const Case& c : cases) {
        char out[DIGIT_FILTER_BUFFER];
        // The fill is not zero, so a missing terminator would show, above all in the rows that
        // expect an empty result.
        std::memset(out, 0x55, sizeof out);
        const DigitFilterResult r = FilterDigitsText(c.text, out);
        EXPECT_STREQ(out, c.result) << c.text;
        EXPECT_EQ(r.removed, c.removed) << c.text;
        EXPECT_EQ(r.kept, c.kept) << c.text;
    }
}

TEST(FilterDigitsText, LongTextIsCutToTheBuffer) {
    const std::string typed(40, '7');
    // The eight spare bytes past the size the filter knows keep their 0x55 unless it writes too
    // far.
    char out[DIGIT_FILTER_BUFFER + 8];
    std::memset(out, 0x55, sizeof out);
    const DigitFilterResult r = FilterDigitsText(typed.c_str(), out);
    EXPECT_EQ(std::strlen(out), DIGIT_FILTER_BUFFER - 1);
    // For text that is cut, kept counts the digits that fitted, not the 40 typed.
    EXPECT_EQ(r.kept, DIGIT_FILTER_BUFFER - 1);
    for (u32 i = DIGIT_FILTER_BUFFER; i < sizeof out; ++i)
        EXPECT_EQ(out[i], 0x55) << "written past the copy";
}

TEST(CharFormatValues, EffectsSizesColoursFaces) {
    // The 2 in the second place sets no effect, where the 1 in the next line does: a flag is not
    // simply taken as nonzero.
    EXPECT_EQ(CharEffects(1, 2, 1, 0), CHAR_EFFECT_BOLD | CHAR_EFFECT_UNDERLINE);
    EXPECT_EQ(CharEffects(1, 1, 1, 1), 0xFu);
    EXPECT_EQ(TwipsFromPoints(10), 200);
    // Twenty twips to the point: 255 * 20 = 5100, so the result must be wider than the eight bits
    // that hold 255.
    EXPECT_EQ(TwipsFromPoints(255), 5100);
    // Red is the lowest byte and blue the third, so the hex digits read in the reverse order of
    // the arguments.
    EXPECT_EQ(PackColour(0x12, 0x34, 0x56), 0x563412u);
    u8 r = 0, g = 0, b = 0;
    UnpackColour(0x563412u, &r, &g, &b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);

    char face[FACE_NAME_SIZE + 4];
    std::memset(face, 0x55, sizeof face);
    CopyFaceName(face, std::string(40, 'F').c_str());
    EXPECT_EQ(std::strlen(face), FACE_NAME_SIZE - 1);
    // The first byte past the face name's size must keep its fill.
    EXPECT_EQ(face[FACE_NAME_SIZE], 0x55);
    // A null name empties the field rather than leaving the earlier face in it.
    CopyFaceName(face, nullptr);
    EXPECT_STREQ(face, "");
}

TEST(CopyTrayTip, SixtyThreeKeptLongerCutToSixtyTwo) {
    struct Case {
        std::size_t length, kept;
    };
    // The step lies between 63 and 64: a text of 63 is copied whole, but one that has to be cut
    // keeps 62, one fewer than would fit.
    const Case cases[] = {{0, 0}, {62, 62}, {63, 63}, {64, 62}, {300, 62}};
    for (const Case& c : cases) {
        char tip[TRAY_TIP_SIZE];
        const std::string text(c.length, 't');
        CopyTrayTip(tip, text.c_str());
        EXPECT_EQ(std::strlen(tip), c.kept) << c.length;
    }
}

TEST(DecodeTabSelection, OnlyASelectionChangeGivesATab) {
    i16 tab = 0;
    // The tab is the id less 0xA00, so 0xA03 is tab 3.
    EXPECT_TRUE(DecodeTabSelection(TAB_SELECTION_CHANGED, 0xA03, &tab));
    EXPECT_EQ(tab, 3);
    constexpr i32 NM_CLICK_CODE = -2;
    EXPECT_FALSE(DecodeTabSelection(NM_CLICK_CODE, 0xA03, &tab));
    // Any earlier tab is overwritten with -1 on refusal, so a caller can't go on with a stale one.
    EXPECT_EQ(tab, -1);
    EXPECT_FALSE(DecodeTabSelection(NM_CLICK_CODE, 0xA03, nullptr));
}

TEST(FolderAndHelpPaths, BackslashAndBounds) {
    char path[FOLDER_PATH_SIZE] = "C:\\";
    EXPECT_TRUE(AppendFolderBackslash(path));
    EXPECT_STREQ(path, "C:\\\\"); // a drive root keeps its own backslash too
    // 259 characters leave room for exactly one more backslash; at 260 the next call refuses.
    const std::string full(259, 'p');
    std::strcpy(path, full.c_str());
    EXPECT_TRUE(AppendFolderBackslash(path));
    EXPECT_EQ(std::strlen(path), 260u);
    EXPECT_FALSE(AppendFolderBackslash(path));

    char help[16];
    EXPECT_TRUE(JoinHelpPath(help, sizeof help, "C:\\g\\", "a.chm", nullptr));
    EXPECT_STREQ(help, "C:\\g\\a.chm");
    // The joined path would be 5 + 5 + 2 + 9 = 21 characters, too long for 16 bytes. The buffer is
    // emptied rather than left with a cut path.
    EXPECT_FALSE(JoinHelpPath(help, sizeof help, "C:\\g\\", "a.chm", "topic.htm"));
    EXPECT_STREQ(help, "");
    EXPECT_TRUE(JoinHelpPath(help, sizeof help, "C:\\", "a.chm", "t"));
    EXPECT_STREQ(help, "C:\\a.chm::t");
}

namespace {
// A little tree: parent links by index into nodes.
struct FakeTree {
    int parent[8];
};
// An item is the tree's own address plus its node number in bytes, used only as a handle and never
// read through. Subtracting the base gives the index back, and a parent of -1 becomes null, which
// ends the walk upwards.
TreeItem ParentOf(TreeItem item, void* context) {
    auto* tree = static_cast<FakeTree*>(context);
    auto* nodes = reinterpret_cast<char*>(tree);
    const int i = static_cast<int>(static_cast<char*>(item) - nodes);
    return tree->parent[i] < 0 ? nullptr : nodes + tree->parent[i];
}
} // namespace

TEST(ClearDescendantSlots, TheWholeSubtreeWhateverItsSlots) {
    // 0 root, 1 under 0, 2 under 1, 3 under 0, 4 another root.
    FakeTree tree{{-1, 0, 1, 0, -1, -1, -1, -1}};
    auto node = [&](int i) -> TreeItem { return reinterpret_cast<char*>(&tree) + i; };
    // The grandchild sits in the lowest slot, its parent in the highest.
    TreeItem slots[5] = {node(2), node(4), node(0), node(3), node(1)};
    ClearDescendantSlots(slots, 5, node(1), ParentOf, &tree);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[1], node(4));
    EXPECT_EQ(slots[2], node(0));
    EXPECT_EQ(slots[3], node(3));
    EXPECT_EQ(slots[4], node(1)); // the deleted item's own slot is the caller's
    // Slot 0 is empty by now, so this call also meets a null entry. Nodes 3 and 1 both hang from
    // node 0 and go, while node 4, a root of its own, stays.
    ClearDescendantSlots(slots, 5, node(0), ParentOf, &tree);
    EXPECT_EQ(slots[3], nullptr);
    EXPECT_EQ(slots[4], nullptr);
    EXPECT_EQ(slots[1], node(4));
}
