// The typewriter frame by frame, on a canvas that records what it is asked to
// draw: pieces of text with their grid place and colour, the face changes and
// the waiting cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/message_window.h"
#include "graphics/screen.h"
#include "graphics/text_markup.h"
#include "platform/encoding.h"

namespace {

struct Piece {
    std::string text; // UTF-8, without the trailing line break
    bool endsRow = false;
    i32 x = 0, y = 0;
    u32 color = 0;
};

struct Cursor {
    f32 x = 0, y = 0, u = 0;
};

class RecordingCanvas : public MessageCanvas {
  public:
    void BeginText() override {
        EXPECT_FALSE(inText);
        inText = true;
    }
    void EndText() override {
        EXPECT_TRUE(inText);
        inText = false;
    }
    void SetTextColor(u32 argb) override { color = argb; }
    void ChangeFace(const char* face) override {
        EXPECT_FALSE(inText) << "the font is recreated outside the text bracket";
        faces.push_back(platform::Cp932ToUtf8(face));
        color = 0xFFFFFFFFu;
    }
    void DrawPiece(const char* text, i32 x, i32 y) override {
        EXPECT_TRUE(inText);
        Piece p;
        std::string bytes = text;
        if (!bytes.empty() && bytes.back() == '\n') {
            p.endsRow = true;
            bytes.pop_back();
        }
        p.text = platform::Cp932ToUtf8(bytes);
        p.x = x;
        p.y = y;
        p.color = color;
        pieces.push_back(p);
    }
    void DrawCursor(f32 x, f32 y, f32 u) override {
        EXPECT_FALSE(inText);
        cursors.push_back({x, y, u});
    }
    void NewFrame() {
        EXPECT_FALSE(inText) << "text left open after a frame";
        pieces.clear();
        cursors.clear();
        faces.clear();
    }

    bool inText = false;
    u32 color = 0xFFFFFFFFu;
    std::vector<Piece> pieces;
    std::vector<Cursor> cursors;
    std::vector<std::string> faces;
};

// Markup is ASCII; everything else is written in UTF-8 and becomes CP932.
std::string Sjis(const std::string& utf8) {
    return platform::Utf8ToCp932(utf8);
}

// One frame as a short string: the text shown (rows separated by '/'), then
// the state ([K] key, [P] page, [T n] timed, [F] finished, [.n] a pause
// counting down), '▼' for the cursor and '!' when the call confirmed the end.
std::string Describe(const RecordingCanvas& canvas, const Screen& s, bool done) {
    std::string out;
    i32 lastY = -1;
    for (const Piece& p : canvas.pieces) {
        if (lastY >= 0 && p.y != lastY) out += "/";
        lastY = p.y;
        out += p.text;
    }
    switch (s.messageState) {
    case MESSAGE_WAIT_KEY:
        out += "[K]";
        break;
    case MESSAGE_WAIT_PAGE:
        out += "[P]";
        break;
    case MESSAGE_WAIT_TIMED:
        out += "[T" + std::to_string(s.waitCounter) + "]";
        break;
    case MESSAGE_FINISHED:
        out += "[F]";
        break;
    default:
        if (s.waitCounter != 0) out += "[." + std::to_string(s.waitCounter) + "]";
        break;
    }
    if (!canvas.cursors.empty()) out += "▼";
    if (done) out += "!";
    return out;
}

struct Typewriter {
    Typewriter() {
        // The rectangle a full-width message frame at the bottom of the
        // screen leaves: 74 columns, 3 rows.
        s.textLeft = 18;
        s.textTop = 410;
        s.textRight = 604;
        s.textBottom = 444;
    }
    // Runs one frame; the key is the confirm button when pressed.
    std::string Frame(bool key) {
        canvas.NewFrame();
        bool done = s.TypeMessage(canvas, text.c_str(), &reveal, key ? MESSAGE_CONFIRM_BUTTON : 0);
        if (done) finished = true;
        return Describe(canvas, s, done);
    }
    // Runs frames until `count`, pressing the key in the listed frames.
    std::vector<std::string> Run(u32 count, const std::vector<u32>& keyFrames) {
        std::vector<std::string> frames;
        for (u32 f = 0; f < count; ++f) {
            bool key = false;
            for (u32 k : keyFrames)
                key = key || k == f;
            frames.push_back(Frame(key));
        }
        return frames;
    }

    Screen s;
    RecordingCanvas canvas;
    std::string text;
    u16 reveal = 0;
    bool finished = false;
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

struct ScriptCase {
    const char* name;
    std::string text; // CP932 with markup
    std::vector<u32> keyFrames;
    std::vector<std::string> frames;
};

class MessageScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(MessageScript, RevealsFrameByFrame) {
    const ScriptCase& c = GetParam();
    Typewriter t;
    t.text = c.text;
    std::vector<std::string> got = t.Run(static_cast<u32>(c.frames.size()), c.keyFrames);
    for (size_t f = 0; f < c.frames.size(); ++f)
        EXPECT_EQ(got[f], c.frames[f]) << "frame " << f;
}

// How each code acts on what is revealed, its colour-free text and the wait
// state, one row per behaviour.
INSTANTIATE_TEST_SUITE_P(
    Markup, MessageScript,
    ::testing::Values(
        // One character per frame; a character revealed in one call is drawn
        // from the next on; the end waits for the key with the cursor.
        ScriptCase{"plain", Sjis("あい"), {5}, {"", "あ", "あい[F]", "あい[F]▼", "あい[F]▼", "あい[F]!"}},
        // The key that opened the message does not confirm or fast-forward it.
        ScriptCase{"first_key_ignored", Sjis("あい"), {0, 3}, {"", "あ", "あい[F]", "あい[F]!"}},
        // A key press while revealing runs on to the next stop.
        ScriptCase{"fast_forward", Sjis("あいう-えお"), {1}, {"", "あ[K]▼", "あいう[K]▼", "あいう[K]▼"}},
        // Fast-forward halts at the end of the text.
        ScriptCase{"fast_forward_to_end", Sjis("あいう"), {1}, {"", "あ", "あいう[F]", "あいう[F]▼"}},
        // Key wait: the cursor blinks until the key; the frame after the key
        // reveals the next character, drawn from the frame after that.
        ScriptCase{
            "key_wait", Sjis("あ-い"), {3}, {"", "あ[K]▼", "あ[K]▼", "あ", "あ", "あい[F]", "あい[F]▼"}},
        // A key wait on an empty page is skipped.
        ScriptCase{"key_wait_on_empty_page", Sjis("-あ"), {}, {"", "あ[F]"}},
        // A pause counts down without a cursor, then revealing goes on.
        ScriptCase{
            "pause", Sjis("あ.\"3\"い"), {}, {"", "あ[.3]", "あ[.2]", "あ[.1]", "あ", "あ", "あい[F]"}},
        // A pause without an argument lasts one frame; a pause of 0 does not stop.
        ScriptCase{"pause_default_and_zero",
                   Sjis("あ.い.\"0\"う"),
                   {},
                   {"", "あ[.1]", "あ", "あ", "あい", "あいう[F]"}},
        // Timed wait, run out: the cursor shows while it counts.
        ScriptCase{"timed_wait",
                   Sjis("あ*\"3\"い"),
                   {},
                   {"", "あ[T3]▼", "あ[T2]▼", "あ[T1]▼", "あ[T0]▼", "あ", "あ", "あい[F]"}},
        // Timed wait cut short: the cursor goes at once, but the rest of the
        // frames still pass before the next character.
        ScriptCase{"timed_wait_cut_short",
                   Sjis("あ*\"4\"い"),
                   {2},
                   {"", "あ[T4]▼", "あ[.4]", "あ[.3]", "あ[.2]", "あ[.1]", "あ", "あ", "あい[F]"}},
        // A page break on an empty page is skipped; a later one waits with
        // the cursor, and the key starts a new page with what follows.
        ScriptCase{"page_break", Sjis("^あ^い"), {3}, {"", "あ[P]▼", "あ[P]▼", "あ", "", "い[F]", "い[F]▼"}},
        // Line break: the next character starts the next row.
        ScriptCase{"line_break", Sjis("あrい"), {}, {"", "あ", "あ/い[F]"}},
        // Single-byte text is one step, shown whole in the next frame.
        ScriptCase{"single_bytes", Sjis("経s\"120\"値"), {}, {"", "経", "経120", "経120値[F]"}},
        // Colour and face codes take no frame of their own.
        ScriptCase{"colour_and_face_no_stop", Sjis("c\"ff0000\"あf\"x\"い"), {}, {"", "あ", "あい[F]"}},
        // Any other single byte, a stray quote included, is skipped.
        ScriptCase{"other_bytes_skipped", Sjis("あA\"zい"), {}, {"", "あ", "あい[F]"}},
        // The second byte of 表 and ソ is 0x5C, the variable code's byte: it
        // belongs to the character.
        ScriptCase{"sjis_trail_backslash", Sjis("表ソ"), {}, {"", "表", "表ソ[F]"}}),
    CaseName<ScriptCase>);

// The bad inputs a script can hold: every case must end cleanly at the text's
// terminator. Each text is followed in memory by bytes that would show up if
// anything read past the terminator.
INSTANTIATE_TEST_SUITE_P(
    BadInput, MessageScript,
    ::testing::Values(
        ScriptCase{"unclosed_single_bytes",
                   std::string(Sjis("あs\"ab")) + '\0' + "\"" + Sjis("い"),
                   {},
                   {"", "あ", "あab[F]", "あab[F]▼"}},
        ScriptCase{"unclosed_colour",
                   Sjis("あc\"ff00") + '\0' + "\"" + Sjis("い"),
                   {},
                   {"", "あ", "あ[F]", "あ[F]▼"}},
        ScriptCase{"unclosed_pause",
                   Sjis("あ.\"2") + '\0' + "\"" + Sjis("い"),
                   {},
                   {"", "あ[.2]", "あ[.1]", "あ[F]", "あ[F]▼"}},
        ScriptCase{"unclosed_empty_argument", Sjis("あs\"") + '\0' + Sjis("\"い"), {}, {"", "あ", "あ[F]"}},
        // A lead byte with no second byte is dropped, not paired with the
        // terminator.
        ScriptCase{
            "trailing_lead_byte", Sjis("あ") + "\x82" + '\0' + Sjis("い"), {}, {"", "あ[F]", "あ[F]▼"}},
        // Nothing to show: the message still waits for the key and ends.
        ScriptCase{
            "only_lead_byte", std::string("\x88") + '\0' + Sjis("い"), {3}, {"[F]", "[F]▼", "[F]▼", "[F]!"}},
        ScriptCase{"empty", "", {0, 2}, {"[F]", "[F]▼", "[F]!"}},
        // An over-long pause argument is cut to 63 bytes (all zeros here: no
        // pause) and reading still goes on after its closing quote.
        ScriptCase{
            "overlong_pause", Sjis("あ.\"" + std::string(63, '0') + "9\"い"), {}, {"", "あ", "あい[F]"}}),
    CaseName<ScriptCase>);

TEST(MessageWindow, VictoryMessagePausesTwentyFiveFramesThenGoesOn) {
    Typewriter t;
    t.text = Sjis("これを見た君は、.\"25\"運がいい・・・");
    std::vector<std::string> got = t.Run(60, {});
    std::vector<std::string> want = Join({
        {"", "こ", "これ", "これを", "これを見", "これを見た", "これを見た君", "これを見た君は"},
        {"これを見た君は、[.25]"},
    });
    for (u32 n = 24; n >= 1; --n)
        want.push_back("これを見た君は、[." + std::to_string(n) + "]");
    want.push_back("これを見た君は、");
    want.push_back("これを見た君は、");
    ASSERT_LT(want.size(), got.size());
    for (size_t f = 0; f < want.size(); ++f)
        EXPECT_EQ(got[f], want[f]) << "frame " << f;
    EXPECT_EQ(got[want.size()], "これを見た君は、運");
    EXPECT_EQ(got.back(), "これを見た君は、運がいい・・・[F]▼");
}

// Colours re-apply every frame from the page's start; the page starts white
// and the font is white again after it.
TEST(MessageWindow, ColourCodesApplyToWhatFollowsThem) {
    Typewriter t;
    t.text = Sjis("あc\"80ff0000\"いc\"00ff00\"うcえc\"\"お");
    t.Run(8, {});
    ASSERT_EQ(t.canvas.pieces.size(), 5u);
    struct Want {
        const char* text;
        u32 color;
    } want[] = {
        {"あ", 0xFFFFFFFFu}, // a page always starts in white
        {"い", 0x80FF0000u}, // eight digits carry their own alpha
        {"う", 0xFF00FF00u}, // six digits are an opaque colour
        {"え", 0xFFFFFFFFu}, // no argument: white
        {"お", 0xFFFFFFFFu}, // an empty argument: white
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.canvas.pieces[i].text, want[i].text);
        EXPECT_EQ(t.canvas.pieces[i].color, want[i].color) << want[i].text;
    }
    EXPECT_EQ(t.canvas.color, 0xFFFFFFFFu);
}

TEST(MessageWindow, ColourOfTheGameOwnSixDigitVictoryTextIsVisible) {
    Typewriter t;
    t.text = Sjis("c\"0000ff\"Ｋc\"ffff00\"ｖc");
    t.Run(4, {});
    ASSERT_EQ(t.canvas.pieces.size(), 2u);
    EXPECT_EQ(t.canvas.pieces[0].color, 0xFF0000FFu);
    EXPECT_EQ(t.canvas.pieces[1].color, 0xFFFFFF00u);
}

TEST(MessageWindow, FaceCodeRecreatesTheFontEveryFrameItIsDrawn) {
    Typewriter t;
    t.text = Sjis("f\"ＭＳ 明朝\"あfい");
    t.Frame(false);
    EXPECT_TRUE(t.canvas.faces.empty()); // nothing drawn yet
    t.Frame(false);
    EXPECT_EQ(t.canvas.faces, (std::vector<std::string>{"ＭＳ 明朝"}));
    t.Frame(false);
    EXPECT_EQ(t.canvas.faces, (std::vector<std::string>{"ＭＳ 明朝", "ＭＳ ゴシック"}));
    t.Frame(false);
    EXPECT_EQ(t.canvas.faces.size(), 2u);
}

TEST(MessageWindow, OverlongFaceNameIsCutAtAWholeCharacter) {
    // 15 double-byte characters are 30 bytes; one more would pass 31.
    std::string face;
    for (int i = 0; i < 20; ++i)
        face += "明";
    Typewriter t;
    t.text = Sjis("f\"" + face + "\"あ");
    t.Run(3, {});
    ASSERT_EQ(t.canvas.faces.size(), 1u);
    std::string want;
    for (int i = 0; i < 15; ++i)
        want += "明";
    EXPECT_EQ(t.canvas.faces[0], want);
    ASSERT_EQ(t.canvas.pieces.size(), 1u);
    EXPECT_EQ(t.canvas.pieces[0].text, "あ");
}

TEST(MessageWindow, OverlongSingleByteTextIsCutAndReadingGoesOnAfterIt) {
    Typewriter t;
    t.text = "s\"" + std::string(1400, 'a') + "\"" + Sjis("い");
    t.Run(4, {});
    ASSERT_EQ(t.canvas.pieces.size(), 2u);
    EXPECT_EQ(t.canvas.pieces[0].text, std::string(MARKUP_SHOWN_SIZE, 'a'));
    EXPECT_TRUE(t.canvas.pieces[0].endsRow);
    EXPECT_EQ(t.canvas.pieces[1].text, "い");
    EXPECT_EQ(t.canvas.pieces[1].y, 410 + 16);
}

struct VariableCase {
    const char* name;
    std::string text;
    std::vector<u32> table; // empty: no table at all
    u32 count;              // entries the screen is told the table has
    const char* shown;
};

class VariableCode : public ::testing::TestWithParam<VariableCase> {};

TEST_P(VariableCode, ShowsTheEntryOrZero) {
    const VariableCase& c = GetParam();
    std::vector<u32> table = c.table;
    Typewriter t;
    t.s.SetVariableTable(table.empty() ? nullptr : table.data(), c.count);
    t.text = c.text;
    t.Run(8, {});
    std::string shown;
    for (const Piece& p : t.canvas.pieces)
        shown += p.text;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(t.s.messageState, MESSAGE_FINISHED);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, VariableCode,
    ::testing::Values(VariableCase{"no_argument_is_entry_0", Sjis("\\円"), {1234}, 1, "1234円"},
                      VariableCase{"indexed", Sjis("\\\"1\"円"), {5, 4000000000u}, 2, "4000000000円"},
                      VariableCase{"index_past_table", Sjis("\\\"1\"円"), {77}, 1, "0円"},
                      VariableCase{"huge_index", Sjis("\\\"99999999999999\"円"), {77}, 1, "0円"},
                      VariableCase{"no_table", Sjis("\\円"), {}, 0, "0円"},
                      VariableCase{"non_digit_index", Sjis("\\\"x\"円"), {9}, 1, "9円"}),
    CaseName<VariableCase>);

TEST(MessageWindow, PiecesSitOnTheGridWithTheirWidths) {
    // The battle-result format filled with 120: digits as single-byte text
    // inside the sentence, then a line break.
    u32 purse = 5;
    Typewriter t;
    t.s.SetVariableTable(&purse);
    t.text = Sjis("経験値s\"120\"ゲット！r\\G");
    t.Run(12, {});
    struct Want {
        const char* text;
        i32 col, row;
    } want[] = {{"経", 0, 0},  {"験", 2, 0},  {"値", 4, 0},  {"120", 6, 0}, {"ゲ", 9, 0},
                {"ッ", 11, 0}, {"ト", 13, 0}, {"！", 15, 0}, {"5", 0, 1}};
    ASSERT_EQ(t.canvas.pieces.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(t.canvas.pieces[i].text, want[i].text);
        EXPECT_EQ(t.canvas.pieces[i].x, 18 + 8 * want[i].col) << want[i].text;
        EXPECT_EQ(t.canvas.pieces[i].y, 410 + 16 * want[i].row) << want[i].text;
    }
    EXPECT_EQ(t.s.messageState, MESSAGE_FINISHED);
}

TEST(MessageWindow, FullWindowBreaksThePageWithoutSkippingACharacter) {
    // 74 columns hold 38 double-byte characters a row (the 38th passes the
    // edge and is still shown there); 3 rows hold 114.
    const char* kana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ"};
    std::string utf8;
    for (int i = 0; i < 120; ++i)
        utf8 += kana[i % 11];
    Typewriter t;
    t.text = Sjis(utf8);
    for (int f = 0; f < 114; ++f) {
        t.Frame(false);
        EXPECT_EQ(t.s.messageState, MESSAGE_REVEALING) << "frame " << f;
    }
    t.Frame(false);
    ASSERT_EQ(t.canvas.pieces.size(), 114u);
    EXPECT_EQ(t.s.messageState, MESSAGE_WAIT_PAGE);
    for (int i = 0; i < 114; ++i) {
        EXPECT_EQ(t.canvas.pieces[i].x, 18 + 16 * (i % 38)) << i;
        EXPECT_EQ(t.canvas.pieces[i].y, 410 + 16 * (i / 38)) << i;
        EXPECT_EQ(t.canvas.pieces[i].endsRow, i % 38 == 37) << i;
    }
    std::string fullPage = t.Frame(false);
    EXPECT_EQ(fullPage.substr(fullPage.size() - std::string("[P]▼").size()), "[P]▼");
    EXPECT_EQ(t.Frame(false), fullPage);
    // The key starts the new page where revealing stands; nothing is revealed
    // in that frame.
    EXPECT_EQ(t.Frame(true), fullPage.substr(0, fullPage.size() - std::string("[P]▼").size()));
    EXPECT_EQ(t.s.pageStart, 114 * 2);
    EXPECT_EQ(t.reveal, 114 * 2);
    EXPECT_EQ(t.Frame(false), "");
    EXPECT_EQ(t.Frame(false), std::string(kana[114 % 11]));
    EXPECT_EQ(t.canvas.pieces[0].x, 18);
    EXPECT_EQ(t.canvas.pieces[0].y, 410);
}

TEST(MessageWindow, CursorBlinksThroughFourImagesBelowTheTextRectangle) {
    Typewriter t;
    t.text = Sjis("あ");
    t.Run(2, {});
    std::vector<f32> us;
    for (int f = 0; f < 10; ++f) {
        t.Frame(false);
        ASSERT_EQ(t.canvas.cursors.size(), 1u);
        EXPECT_EQ(t.canvas.cursors[0].x, 608.0f);
        EXPECT_EQ(t.canvas.cursors[0].y, 448.0f);
        us.push_back(t.canvas.cursors[0].u);
    }
    EXPECT_EQ(us, (std::vector<f32>{0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 0, 0}));
}

TEST(MessageWindow, RevealZeroRestartsTheMessage) {
    Typewriter t;
    t.text = Sjis("あ-い");
    t.Run(3, {});
    ASSERT_EQ(t.s.messageState, MESSAGE_WAIT_KEY);
    t.text = Sjis("う");
    t.reveal = 0;
    EXPECT_EQ(t.Frame(true), "");
    EXPECT_EQ(t.Frame(false), "う[F]");
    EXPECT_EQ(t.s.pageStart, 0);
}

} // namespace

namespace {

TEST(MarkupArgument, StopsAtTheQuoteTheTerminatorOrTheCap) {
    struct Case {
        const char* name;
        std::string text; // the code at 0
        u32 cap;
        bool present, closed;
        std::string kept;
        u32 stop, next;
    } cases[] = {
        {"none", "cX", 63, false, false, "", 1, 1},
        {"closed", "c\"ab\"X", 63, true, true, "ab", 4, 5},
        {"empty", "c\"\"X", 63, true, true, "", 2, 3},
        {"unclosed", "c\"ab", 63, true, false, "ab", 4, 4},
        {"cut", "c\"abcdef\"X", 4, true, true, "abcd", 8, 9},
        // A double-byte character is kept whole or not at all.
        {"cut_before_character", "c\"a" + Sjis("明") + "\"", 2, true, true, "a", 5, 6},
        {"lead_byte_then_end", "c\"a\x82", 63, true, false, "a", 4, 4},
    };
    for (const Case& c : cases) {
        MarkupArgument arg = ReadMarkupArgument(c.text.c_str(), 0, c.cap);
        EXPECT_EQ(arg.present, c.present) << c.name;
        EXPECT_EQ(arg.closed, c.closed) << c.name;
        EXPECT_EQ(std::string(arg.bytes ? arg.bytes : "", arg.length), c.kept) << c.name;
        EXPECT_EQ(arg.stop, c.stop) << c.name;
        EXPECT_EQ(arg.next, c.next) << c.name;
    }
}

TEST(MarkupArgument, NothingIsReadAtOrPastThePositionLimit) {
    std::string text(MESSAGE_TEXT_LIMIT + 100, 'a');
    text[MESSAGE_TEXT_LIMIT - 1] = '\x82'; // a lead byte whose pair would pass the limit
    EXPECT_TRUE(IsMessageEnd(text.c_str(), MESSAGE_TEXT_LIMIT));
    EXPECT_TRUE(IsMessageEnd(text.c_str(), MESSAGE_TEXT_LIMIT - 1));
    EXPECT_FALSE(IsMessageEnd(text.c_str(), MESSAGE_TEXT_LIMIT - 2));
    // The closing quote lies past the limit: the argument runs to the limit.
    text[10] = 's';
    text[11] = '"';
    text[MESSAGE_TEXT_LIMIT + 5] = '"';
    MarkupArgument arg = ReadMarkupArgument(text.c_str(), 10, MARKUP_SHOWN_SIZE);
    EXPECT_FALSE(arg.closed);
    EXPECT_EQ(arg.stop, MESSAGE_TEXT_LIMIT);
    EXPECT_EQ(arg.length, MARKUP_SHOWN_SIZE);
}

TEST(MessageWindow, TextLongerThanItsPositionsEndsAtTheLimit) {
    std::string utf8;
    for (int i = 0; i < 35000; ++i)
        utf8 += "あ";
    Typewriter t;
    t.text = Sjis(utf8);
    u32 frames = 0;
    u16 last = 0;
    while (!t.finished && frames < 5000) {
        t.Frame(true);
        ASSERT_GE(t.reveal, last) << "the reveal position wrapped";
        last = t.reveal;
        ++frames;
    }
    EXPECT_TRUE(t.finished);
    EXPECT_EQ(t.reveal, 32767 * 2);
}

// A name from the data put into a message: its single-byte runs wrapped in
// the single-byte code, so the window shows the whole name (bare, "Mira"
// shows nothing but a line break for its r).
struct QuotedNameCase {
    const char* name;
    const char* utf8Name;
    u32 size;
    const char* quoted; // UTF-8
    bool whole;
    const char* shown; // the typewriter's last frame, with the name inside
};

class QuotedName : public ::testing::TestWithParam<QuotedNameCase> {};

TEST_P(QuotedName, IsWrappedAndShownWhole) {
    const QuotedNameCase& c = GetParam();
    char out[256];
    ASSERT_LE(c.size, sizeof out);
    EXPECT_EQ(QuoteNameForMessage(Sjis(c.utf8Name).c_str(), out, c.size), c.whole);
    EXPECT_EQ(platform::Cp932ToUtf8(out), c.quoted);
    EXPECT_LT(std::string(out).size(), c.size);

    Typewriter t;
    t.text = std::string(out) + Sjis("はs\"1\"レベル上がった！");
    std::vector<std::string> frames = t.Run(40, {});
    EXPECT_EQ(frames.back(), c.shown);
}

const QuotedNameCase QUOTED_NAMES[] = {
    {"single_bytes", "Mira", 64, "s\"Mira\"", true, "Miraは1レベル上がった！[F]▼"},
    {"with_a_space", "Travelling Clothes", 64, "s\"Travelling Clothes\"", true,
     "Travelling Clothesは1レベル上がった！[F]▼"},
    {"double_bytes_stay_bare", "ソル", 64, "ソル", true, "ソルは1レベル上がった！[F]▼"},
    {"mixed", "Ｖ2号 Mk", 64, "Ｖs\"2\"号s\" Mk\"", true, "Ｖ2号 Mkは1レベル上がった！[F]▼"},
    {"a_quote_is_left_out", "Old \"Rusty\"", 64, "s\"Old Rusty\"", true, "Old Rustyは1レベル上がった！[F]▼"},
    {"cut_closing_its_code", "Rowan", 7, "s\"Row\"", false, "Rowは1レベル上がった！[F]▼"},
    {"cut_before_a_wide_character", "abソ", 7, "s\"ab\"", false, "abは1レベル上がった！[F]▼"},
    {"empty", "", 8, "", true, "は1レベル上がった！[F]▼"},
};

INSTANTIATE_TEST_SUITE_P(Names, QuotedName, ::testing::ValuesIn(QUOTED_NAMES), CaseName<QuotedNameCase>);

} // namespace
