// The markup of message texts: the codes the typewriter obeys and the quoted
// arguments that follow them. Texts come from event scripts and battle-result
// formats, so every read here stops at the text's terminator and at the
// limit of the u16 positions, whatever the text holds.
#pragma once

#include "types.h"

// Message texts are addressed by u16 positions; a position at this limit is
// the end of the text even without a terminator.
constexpr u32 MESSAGE_TEXT_LIMIT = 0xFFFF;

constexpr char MARKUP_QUOTE = '"';
constexpr char MARKUP_VARIABLE = '\\';
constexpr char MARKUP_COLOR = 'c';
constexpr char MARKUP_FACE = 'f';
constexpr char MARKUP_LINE_BREAK = 'r';
constexpr char MARKUP_SINGLE_BYTES = 's';
constexpr char MARKUP_TIMED_WAIT = '*';
constexpr char MARKUP_KEY_WAIT = '-';
constexpr char MARKUP_PAUSE = '.';
constexpr char MARKUP_PAGE_BREAK = '^';

// Bytes kept of an argument; the rest up to the closing quote is skipped.
constexpr u32 MARKUP_ARGUMENT_SIZE = 63;
constexpr u32 MARKUP_FACE_SIZE = 31;
constexpr u32 MARKUP_SHOWN_SIZE = 1296;

// Double-byte characters start with 0x80-0x9F or 0xE0-0xFF.
constexpr bool IsMessageLeadByte(u8 b) {
    return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

// True where nothing more can be read at pos: the terminator, the position
// limit, or a double-byte lead whose second byte is missing (the lead byte
// is then dropped rather than pairing it with the terminator).
bool IsMessageEnd(const char* text, u32 pos);

// A code's optional argument: present when the byte after the code is a
// quote. `next` is where reading goes on after the code. `stop` is where a
// revealed code leaves the reveal position: on the closing quote, which is
// later skipped as an ordinary byte; without a closing quote the argument
// runs to the end of the text and both stand there; without an argument
// both are the byte after the code.
struct MarkupArgument {
    bool present = false;
    bool closed = false;
    const char* bytes = nullptr; // the kept bytes, not terminated
    u32 length = 0;              // kept bytes, at most the cap given
    u32 stop = 0;
    u32 next = 0;
};

// Reads the argument of the code at codePos, keeping at most cap bytes and
// never cutting a double-byte character in two.
MarkupArgument ReadMarkupArgument(const char* text, u32 codePos, u32 cap);

// Leading decimal digits; stops at the first other byte. Saturates at
// 0xFFFFFFFF. No digits give 0.
u32 ParseMarkupDecimal(const char* bytes, u32 length);

// The colour of a `c` code. Up to six hexadecimal digits are an opaque RGB
// colour; seven or eight carry their own alpha. An argument without digits
// (or no argument) is opaque white.
u32 ParseMarkupColor(const MarkupArgument& argument);

// Unsigned decimal digits of value into out (at least 11 bytes), terminated;
// returns the digit count.
u32 FormatMarkupNumber(u32 value, char* out);

// A name taken from the game's data into a message text. The window skips a
// bare single byte (or reads it as a code: the r of a name would break the
// line), so each run of single-byte characters is wrapped in the
// single-byte code; double-byte characters stay as they are. A quote would
// end the code's text and cannot be shown inside it: it is left out. Writes
// at most size - 1 bytes and the terminator, cutting only between whole
// characters and closing an open code; false when the name was cut.
bool QuoteNameForMessage(const char* name, char* out, u32 size);
