// The typewriter of the message window. Every frame the current page is
// drawn again from its start up to the reveal position, then revealing moves
// on by one step (or to the next stop while the key is held down), so a
// character revealed in one frame is drawn from the next frame on.
#include "graphics/message_window.h"

#include <array>
#include <cstring>

#include "graphics/screen.h"
#include "graphics/text_markup.h"
#include "platform/encoding.h"

namespace {

constexpr u32 WHITE = 0xFFFFFFFFu;
constexpr u32 CELL_WIDTH = 8;
constexpr u32 CELL_HEIGHT = 16;

struct Place {
    u32 col = 0;
    u32 row = 0;
};

// A piece that passes the right edge is still shown on its row; the next one
// starts the next row. True when the row ended.
bool Advance(Place* place, u32 width, u32 cols) {
    place->col += width;
    if (place->col <= cols) return false;
    place->col = 0;
    place->row += 1;
    return true;
}

// The digits a variable code shows; an index outside the table, or no
// table at all, shows 0.
u32 VariableDigits(const Screen& s, const MarkupArgument& arg, char* out) {
    u32 index = arg.present ? ParseMarkupDecimal(arg.bytes, arg.length) : 0;
    u32 value = (s.variableTable != nullptr && index < s.variableCount) ? s.variableTable[index] : 0;
    return FormatMarkupNumber(value, out);
}

u16 WaitFrames(const MarkupArgument& arg) {
    if (!arg.present) return 1;
    u32 n = ParseMarkupDecimal(arg.bytes, arg.length);
    return static_cast<u16>(n > 0xFFFF ? 0xFFFF : n);
}

// A page's drawing, from its start up to the reveal position. A code's
// drawing leaves in piece what it shows (length 0 for nothing) and moves place.
struct DrawPass {
    const Screen& screen;
    MessageCanvas& canvas;
    u32 cols = 0;
    Place place;
    u32 length = 0;
    char piece[MARKUP_SHOWN_SIZE + 2];
};

// Revealing beyond the drawing, with its own place so it stops at the same
// page boundary. A code's revealing says whether it stops for this frame.
struct RevealPass {
    Screen& screen;
    u32 cols = 0;
    Place at;
    bool key = false;
    bool pageHoldsSomething = false;
};

// A piece that ends its row carries the line break with it.
void ShowPiece(DrawPass& d, u32 length) {
    d.length = length;
    if (Advance(&d.place, length, d.cols)) d.piece[d.length++] = '\n';
}

void StartNextRow(Place* place) {
    place->col = 0;
    place->row += 1;
}

// Any byte that is not a code is skipped.
u32 DrawSkipped(DrawPass&, const char*, u32 pos) {
    return pos + 1;
}
bool RevealSkipped(RevealPass&, const char*, u32* reveal) {
    *reveal += 1;
    return false;
}

// A double-byte character is revealed one per frame, or on to the next stop
// while the key is held down.
u32 DrawCharacter(DrawPass& d, const char* text, u32 pos) {
    d.piece[0] = text[pos];
    d.piece[1] = text[pos + 1];
    ShowPiece(d, 2);
    return pos + 2;
}
bool RevealCharacter(RevealPass& r, const char*, u32* reveal) {
    *reveal += 2;
    Advance(&r.at, 2, r.cols);
    return !r.key;
}

u32 DrawVariable(DrawPass& d, const char* text, u32 pos) {
    MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_ARGUMENT_SIZE);
    ShowPiece(d, VariableDigits(d.screen, arg, d.piece));
    return arg.next;
}
bool RevealVariable(RevealPass& r, const char* text, u32* reveal) {
    MarkupArgument arg = ReadMarkupArgument(text, *reveal, MARKUP_ARGUMENT_SIZE);
    char digits[16];
    Advance(&r.at, VariableDigits(r.screen, arg, digits), r.cols);
    *reveal = arg.stop;
    return true;
}

u32 DrawSingleBytes(DrawPass& d, const char* text, u32 pos) {
    MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_SHOWN_SIZE);
    if (arg.length > 0) std::memcpy(d.piece, arg.bytes, arg.length);
    ShowPiece(d, arg.length);
    return arg.next;
}
bool RevealSingleBytes(RevealPass& r, const char* text, u32* reveal) {
    MarkupArgument arg = ReadMarkupArgument(text, *reveal, MARKUP_SHOWN_SIZE);
    Advance(&r.at, arg.length, r.cols);
    *reveal = arg.stop;
    return true;
}

u32 DrawLineBreak(DrawPass& d, const char*, u32 pos) {
    StartNextRow(&d.place);
    return pos + 1;
}
bool RevealLineBreak(RevealPass& r, const char*, u32* reveal) {
    StartNextRow(&r.at);
    *reveal += 1;
    return false;
}

u32 DrawColor(DrawPass& d, const char* text, u32 pos) {
    MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_ARGUMENT_SIZE);
    d.canvas.SetTextColor(arg.present ? ParseMarkupColor(arg) : WHITE);
    return arg.next;
}
bool RevealColor(RevealPass&, const char* text, u32* reveal) {
    *reveal = ReadMarkupArgument(text, *reveal, MARKUP_ARGUMENT_SIZE).stop;
    return false;
}

// The font is made again outside the text bracket.
u32 DrawFace(DrawPass& d, const char* text, u32 pos) {
    MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_FACE_SIZE);
    char face[MARKUP_FACE_SIZE + 1];
    if (arg.length > 0) {
        std::memcpy(face, arg.bytes, arg.length);
        face[arg.length] = 0;
    } else {
        std::strcpy(face, DefaultMessageFace());
    }
    d.canvas.EndText();
    d.canvas.ChangeFace(face);
    d.canvas.BeginText();
    return arg.next;
}
bool RevealFace(RevealPass&, const char* text, u32* reveal) {
    *reveal = ReadMarkupArgument(text, *reveal, MARKUP_FACE_SIZE).stop;
    return false;
}

// The waits show nothing; they are obeyed only while revealing, and only
// once the page holds something (the pause even on an empty page).
u32 DrawWaitArgument(DrawPass&, const char* text, u32 pos) {
    return ReadMarkupArgument(text, pos, MARKUP_ARGUMENT_SIZE).next;
}
bool RevealTimedWait(RevealPass& r, const char* text, u32* reveal) {
    MarkupArgument arg = ReadMarkupArgument(text, *reveal, MARKUP_ARGUMENT_SIZE);
    *reveal = arg.stop;
    if (!r.pageHoldsSomething) return false;
    r.screen.messageState = MESSAGE_WAIT_TIMED;
    r.screen.waitCounter = WaitFrames(arg);
    return true;
}
bool RevealPause(RevealPass& r, const char* text, u32* reveal) {
    MarkupArgument arg = ReadMarkupArgument(text, *reveal, MARKUP_ARGUMENT_SIZE);
    *reveal = arg.stop;
    r.screen.waitCounter = WaitFrames(arg);
    return r.screen.waitCounter != 0;
}
bool RevealKeyWait(RevealPass& r, const char*, u32* reveal) {
    *reveal += 1;
    if (!r.pageHoldsSomething) return false;
    r.screen.messageState = MESSAGE_WAIT_KEY;
    return true;
}
bool RevealPageBreak(RevealPass& r, const char*, u32* reveal) {
    *reveal += 1;
    if (!r.pageHoldsSomething) return false;
    r.screen.messageState = MESSAGE_WAIT_PAGE;
    return true;
}

// What each byte of a text does in the two passes, by its value.
struct MarkupCode {
    u32 (*draw)(DrawPass&, const char* text, u32 pos);
    bool (*reveal)(RevealPass&, const char* text, u32* reveal);
};

constexpr std::array<MarkupCode, 256> MARKUP_CODES = [] {
    std::array<MarkupCode, 256> codes{};
    for (u32 b = 0; b < codes.size(); ++b)
        codes[b] = IsMessageLeadByte(static_cast<u8>(b)) ? MarkupCode{DrawCharacter, RevealCharacter}
                                                         : MarkupCode{DrawSkipped, RevealSkipped};
    codes[static_cast<u8>(MARKUP_VARIABLE)] = {DrawVariable, RevealVariable};
    codes[static_cast<u8>(MARKUP_SINGLE_BYTES)] = {DrawSingleBytes, RevealSingleBytes};
    codes[static_cast<u8>(MARKUP_LINE_BREAK)] = {DrawLineBreak, RevealLineBreak};
    codes[static_cast<u8>(MARKUP_COLOR)] = {DrawColor, RevealColor};
    codes[static_cast<u8>(MARKUP_FACE)] = {DrawFace, RevealFace};
    codes[static_cast<u8>(MARKUP_TIMED_WAIT)] = {DrawWaitArgument, RevealTimedWait};
    codes[static_cast<u8>(MARKUP_KEY_WAIT)] = {DrawSkipped, RevealKeyWait};
    codes[static_cast<u8>(MARKUP_PAUSE)] = {DrawWaitArgument, RevealPause};
    codes[static_cast<u8>(MARKUP_PAGE_BREAK)] = {DrawSkipped, RevealPageBreak};
    return codes;
}();

const MarkupCode& CodeAt(const char* text, u32 pos) {
    return MARKUP_CODES[static_cast<u8>(text[pos])];
}

// Draws the page from pageStart up to the reveal position (or the end of the
// page); returns where the drawing ended and with what place.
struct DrawnPage {
    u32 end = 0;
    Place place;
};
DrawnPage DrawPage(const Screen& s, MessageCanvas& canvas, const char* text, u32 from, u32 upTo, u32 cols,
                   u32 rows) {
    DrawPass d{s, canvas, cols};
    canvas.SetTextColor(WHITE);
    canvas.BeginText();
    u32 pos = from;
    while (pos < upTo && d.place.row < rows && !IsMessageEnd(text, pos)) {
        Place at = d.place;
        d.length = 0;
        pos = CodeAt(text, pos).draw(d, text, pos);
        // A bare line break shows nothing.
        if (d.length > 0 && !(d.length == 1 && d.piece[0] == '\n')) {
            d.piece[d.length] = 0;
            canvas.DrawPiece(d.piece, static_cast<i32>(s.textLeft + CELL_WIDTH * at.col),
                             static_cast<i32>(s.textTop + CELL_HEIGHT * at.row));
        }
    }
    canvas.EndText();
    canvas.SetTextColor(WHITE);
    return {pos, d.place};
}

// Reveals on from reveal up to the next stop, the end of the text or the
// end of the page; returns the new reveal position.
u32 RevealOn(Screen& s, const char* text, u32 reveal, Place from, u32 cols, u32 rows, bool key,
             bool pageHoldsSomething) {
    RevealPass r{s, cols, from, key, pageHoldsSomething};
    while (!IsMessageEnd(text, reveal) && r.at.row < rows) {
        if (CodeAt(text, reveal).reveal(r, text, &reveal)) break;
    }
    return reveal;
}

} // namespace

const char* DefaultMessageFace() {
    return platform::Sjis("ＭＳ ゴシック");
}

bool Screen::TypeMessage(MessageCanvas& canvas, const char* text, u16* revealPosition, u16 pressedButtons) {
    u32 cols = static_cast<u16>(textRight - textLeft) / CELL_WIDTH + 1;
    u32 rows = static_cast<u16>(textBottom - textTop) / CELL_HEIGHT + 1;
    if (*revealPosition == 0) {
        // An empty text never moves the reveal position off 0; once it has
        // been found finished, the key must be able to end it, or the
        // message would hold the game for good.
        bool emptyShown = messageState == MESSAGE_FINISHED && IsMessageEnd(text, 0);
        waitCounter = 0;
        pageStart = 0;
        if (!emptyShown) {
            messageState = MESSAGE_REVEALING;
            pressedButtons = 0; // the key that opened the message must not confirm it
        }
    }
    bool key = (pressedButtons & MESSAGE_CONFIRM_BUTTON) != 0;

    DrawnPage page = DrawPage(*this, canvas, text, pageStart, *revealPosition, cols, rows);
    u32 end = page.end;
    Place place = page.place;
    bool pageHoldsSomething = place.col != 0 || place.row != 0;

    if (messageState != MESSAGE_REVEALING && key) {
        if (IsMessageEnd(text, end)) return true;
        if (place.row >= rows || messageState == MESSAGE_WAIT_PAGE) {
            place.row = 0;
            pageStart = *revealPosition;
        }
        // waitCounter is left as it is: the rest of a timed wait cut short
        // by the key still passes as a pause.
        messageState = MESSAGE_REVEALING;
    } else if (messageState == MESSAGE_WAIT_TIMED) {
        if (waitCounter > 0)
            --waitCounter;
        else
            messageState = MESSAGE_REVEALING;
    } else if (messageState == MESSAGE_REVEALING && waitCounter > 0) {
        --waitCounter;
    } else if (messageState == MESSAGE_REVEALING) {
        *revealPosition = static_cast<u16>(
            RevealOn(*this, text, *revealPosition, place, cols, rows, key, pageHoldsSomething));
    }

    if (messageState == MESSAGE_REVEALING) {
        if (waitCounter == 0) {
            if (IsMessageEnd(text, end))
                messageState = MESSAGE_FINISHED;
            else if (place.row >= rows)
                messageState = MESSAGE_WAIT_PAGE;
        }
        return false;
    }
    // Four cursor images, each shown for two frames.
    canvas.DrawCursor(static_cast<f32>(textRight + 4), static_cast<f32>(textBottom + 4),
                      static_cast<f32>(cursorFrame / 2) / 4.0f);
    cursorFrame = cursorFrame >= 7 ? 0 : static_cast<u8>(cursorFrame + 1);
    return false;
}
