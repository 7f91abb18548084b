// The controller screen's texts: the controller's name cut to its column
// between characters, and the labels by number with what lies outside them.
#include <gtest/gtest.h>

#include <string>

#include "input/controller_labels.h"
#include "platform/encoding.h"

namespace {

using platform::Sjis;

// Checks three kinds of text against fixed CP932 strings: a controller name formatted into the
// caller's buffer, the number of bytes that fit a given room, and label lookups by number. The
// formatter and the fitting function keep the same rule: a two-byte character stays whole or is
// dropped. The tests share no state and need no order.
TEST(ControllerLabels, NamesAreCutBetweenCharactersBeforeTheEllipsis) {
    const std::string wide = Sjis("ア"); // two bytes
    const std::string ellipsis = Sjis("…");
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    // Names up to 29 bytes pass whole. From 30 on, at most 27 bytes stay and the two-byte ellipsis
    // follows, 29 in all. After 26 letters the wide character would end at byte 28, so the cut
    // falls back to 26; after 25 it ends exactly at 27 and stays.
    const Case cases[] = {
        {"empty", "", Sjis("(指定無し)")},
        {"29 bytes", std::string(29, 'a'), std::string(29, 'a')},
        {"30 bytes", std::string(30, 'a'), std::string(27, 'a') + ellipsis},
        {"40 bytes", std::string(40, 'a'), std::string(27, 'a') + ellipsis},
        {"a double-byte character across the cut", std::string(26, 'a') + wide + std::string(10, 'b'),
         std::string(26, 'a') + ellipsis},
        {"a double-byte character ending at the cut", std::string(25, 'a') + wide + std::string(10, 'b'),
         std::string(25, 'a') + wide + ellipsis},
        {"double-byte throughout",
         wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide +
             wide,
         wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + wide + ellipsis},
    };
    for (const Case& c : cases) {
        char out[CONTROLLER_NAME_TEXT_SIZE];
        FormatControllerName(out, c.name.c_str());
        EXPECT_EQ(std::string(out), c.shown) << c.what;
    }
    // A null name gives the same placeholder as an empty one.
    char out[CONTROLLER_NAME_TEXT_SIZE];
    FormatControllerName(out, nullptr);
    EXPECT_EQ(std::string(out), Sjis("(指定無し)"));
}

TEST(ControllerLabels, TheCutKeepsWholeCharacters) {
    struct Case {
        const char* text;
        u32 room;
        u32 length;
    };
    // Room is counted in bytes: a letter and a two-byte character give 1 in room 2 and 3 in room
    // 3. A lead byte with nothing after it counts as one byte, so the length stays inside the
    // text.
    const Case cases[] = {
        {"abc", 2, 2},   {"abc", 9, 3}, {"\x83\x41", 1, 0},  {"a\x83\x41", 2, 1}, {"a\x83\x41", 3, 3},
        {"a\x83", 5, 2}, {"", 4, 0},    {"\xE0\x40z", 2, 2}, {"\xA0z", 1, 1}, // a single-byte katakana is one
                                                                              // byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SjisFittingLength(c.text, c.room), c.length) << c.text << " in " << c.room;
    EXPECT_EQ(platform::SjisFittingLength(nullptr, 4), 0u);
}

TEST(ControllerLabels, LabelsByNumber) {
    EXPECT_STREQ(GetAxisName(0), Sjis("X軸"));
    EXPECT_STREQ(GetAxisName(7), Sjis("V軸"));
    EXPECT_EQ(GetAxisName(8), nullptr);
    EXPECT_STREQ(GetActionName(0), Sjis("コントローラ"));
    EXPECT_STREQ(GetActionName(9), Sjis("アビリティ4"));
    EXPECT_EQ(GetActionName(10), nullptr);
    EXPECT_STREQ(GetKeyName(3), Sjis("‐"));
    EXPECT_STREQ(GetKeyName(5), "X(BackSpace)");
    EXPECT_STREQ(GetKeyName(11), "F2");
    // A number past the key names gives the same text as number 11, where the axis and action
    // lookups return null.
    EXPECT_STREQ(GetKeyName(200), "F2");
}

} // namespace
