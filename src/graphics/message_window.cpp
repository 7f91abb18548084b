// The typewriter of the message window. Every frame the current page is
// drawn again from its start up to the reveal position, then revealing moves
// on by one step (or to the next stop while the key is held down), so a
// character revealed in one frame is drawn from the next frame on.
#include "graphics/message_window.h"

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

    // The page, from its start up to the reveal position.
    canvas.SetTextColor(WHITE);
    canvas.BeginText();
    u32 pos = pageStart;
    Place place;
    char piece[MARKUP_SHOWN_SIZE + 2];
    while (pos < *revealPosition && place.row < rows && !IsMessageEnd(text, pos)) {
        Place at = place;
        u32 length = 0;
        u8 b = static_cast<u8>(text[pos]);
        if (IsMessageLeadByte(b)) {
            piece[0] = text[pos];
            piece[1] = text[pos + 1];
            length = 2;
            if (Advance(&place, 2, cols)) piece[length++] = '\n';
            pos += 2;
        } else {
            switch (b) {
            case MARKUP_VARIABLE: {
                MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_ARGUMENT_SIZE);
                length = VariableDigits(*this, arg, piece);
                if (Advance(&place, length, cols)) piece[length++] = '\n';
                pos = arg.next;
                break;
            }
            case MARKUP_SINGLE_BYTES: {
                MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_SHOWN_SIZE);
                if (arg.length > 0) std::memcpy(piece, arg.bytes, arg.length);
                length = arg.length;
                if (Advance(&place, length, cols)) piece[length++] = '\n';
                pos = arg.next;
                break;
            }
            case MARKUP_LINE_BREAK:
                place.col = 0;
                place.row += 1;
                pos += 1;
                break;
            case MARKUP_COLOR: {
                MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_ARGUMENT_SIZE);
                canvas.SetTextColor(arg.present ? ParseMarkupColor(arg) : WHITE);
                pos = arg.next;
                break;
            }
            case MARKUP_FACE: {
                MarkupArgument arg = ReadMarkupArgument(text, pos, MARKUP_FACE_SIZE);
                char face[MARKUP_FACE_SIZE + 1];
                if (arg.length > 0) {
                    std::memcpy(face, arg.bytes, arg.length);
                    face[arg.length] = 0;
                } else {
                    std::strcpy(face, DefaultMessageFace());
                }
                canvas.EndText();
                canvas.ChangeFace(face);
                canvas.BeginText();
                pos = arg.next;
                break;
            }
            case MARKUP_TIMED_WAIT:
            case MARKUP_PAUSE:
                pos = ReadMarkupArgument(text, pos, MARKUP_ARGUMENT_SIZE).next;
                break;
            default:
                pos += 1;
                break;
            }
        }
        // A bare line break shows nothing.
        if (length > 0 && !(length == 1 && piece[0] == '\n')) {
            piece[length] = 0;
            canvas.DrawPiece(piece, static_cast<i32>(textLeft + CELL_WIDTH * at.col),
                             static_cast<i32>(textTop + CELL_HEIGHT * at.row));
        }
    }
    canvas.EndText();
    canvas.SetTextColor(WHITE);
    u32 end = pos;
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
        // Revealing goes on from where the drawing ended, with its own place,
        // so it stops at the same page boundary as the drawing.
        u32 reveal = *revealPosition;
        Place at = place;
        char digits[16];
        for (;;) {
            if (IsMessageEnd(text, reveal) || at.row >= rows) break;
            u8 b = static_cast<u8>(text[reveal]);
            if (IsMessageLeadByte(b)) {
                reveal += 2;
                Advance(&at, 2, cols);
                if (!key) break;
                continue;
            }
            bool stop = false;
            switch (b) {
            case MARKUP_VARIABLE: {
                MarkupArgument arg = ReadMarkupArgument(text, reveal, MARKUP_ARGUMENT_SIZE);
                Advance(&at, VariableDigits(*this, arg, digits), cols);
                reveal = arg.stop;
                stop = true;
                break;
            }
            case MARKUP_SINGLE_BYTES: {
                MarkupArgument arg = ReadMarkupArgument(text, reveal, MARKUP_SHOWN_SIZE);
                Advance(&at, arg.length, cols);
                reveal = arg.stop;
                stop = true;
                break;
            }
            case MARKUP_COLOR:
                reveal = ReadMarkupArgument(text, reveal, MARKUP_ARGUMENT_SIZE).stop;
                break;
            case MARKUP_FACE:
                reveal = ReadMarkupArgument(text, reveal, MARKUP_FACE_SIZE).stop;
                break;
            case MARKUP_LINE_BREAK:
                at.col = 0;
                at.row += 1;
                reveal += 1;
                break;
            case MARKUP_TIMED_WAIT: {
                MarkupArgument arg = ReadMarkupArgument(text, reveal, MARKUP_ARGUMENT_SIZE);
                reveal = arg.stop;
                if (pageHoldsSomething) {
                    messageState = MESSAGE_WAIT_TIMED;
                    waitCounter = WaitFrames(arg);
                    stop = true;
                }
                break;
            }
            case MARKUP_KEY_WAIT:
                reveal += 1;
                if (pageHoldsSomething) {
                    messageState = MESSAGE_WAIT_KEY;
                    stop = true;
                }
                break;
            case MARKUP_PAUSE: {
                MarkupArgument arg = ReadMarkupArgument(text, reveal, MARKUP_ARGUMENT_SIZE);
                reveal = arg.stop;
                waitCounter = WaitFrames(arg);
                stop = waitCounter != 0;
                break;
            }
            case MARKUP_PAGE_BREAK:
                reveal += 1;
                if (pageHoldsSomething) {
                    messageState = MESSAGE_WAIT_PAGE;
                    stop = true;
                }
                break;
            default:
                reveal += 1;
                break;
            }
            if (stop) break;
        }
        *revealPosition = static_cast<u16>(reveal);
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
