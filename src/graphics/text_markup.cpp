#include "graphics/text_markup.h"

bool IsMessageEnd(const char* text, u32 pos) {
    if (pos >= MESSAGE_TEXT_LIMIT) return true;
    u8 b = static_cast<u8>(text[pos]);
    if (b == 0) return true;
    if (!IsMessageLeadByte(b)) return false;
    // text[pos] is not the terminator, so text[pos + 1] is still inside the text.
    return pos + 2 > MESSAGE_TEXT_LIMIT || text[pos + 1] == 0;
}

MarkupArgument ReadMarkupArgument(const char* text, u32 codePos, u32 cap) {
    MarkupArgument arg;
    arg.next = codePos + 1;
    arg.stop = codePos + 1;
    if (IsMessageEnd(text, arg.next) || text[arg.next] != MARKUP_QUOTE) return arg;

    arg.present = true;
    u32 start = arg.next + 1;
    u32 pos = start;
    while (pos < MESSAGE_TEXT_LIMIT && text[pos] != 0 && text[pos] != MARKUP_QUOTE)
        ++pos;
    arg.bytes = text + start;

    // Keep whole characters only. A quote is never the second byte of a
    // double-byte character, so the byte scan above found the right one.
    u32 available = pos - start;
    u32 kept = 0;
    while (kept < available) {
        u32 size = IsMessageLeadByte(static_cast<u8>(arg.bytes[kept])) ? 2 : 1;
        if (kept + size > available || kept + size > cap) break;
        kept += size;
    }
    arg.length = kept;

    if (pos < MESSAGE_TEXT_LIMIT && text[pos] == MARKUP_QUOTE) {
        arg.closed = true;
        arg.stop = pos;
        arg.next = pos + 1;
    } else {
        arg.stop = pos;
        arg.next = pos;
    }
    return arg;
}

u32 ParseMarkupDecimal(const char* bytes, u32 length) {
    u64 value = 0;
    for (u32 i = 0; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        value = value * 10 + static_cast<u32>(bytes[i] - '0');
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<u32>(value);
}

static i32 HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

u32 ParseMarkupColor(const MarkupArgument& argument) {
    u32 value = 0;
    u32 digits = 0;
    for (u32 i = 0; i < argument.length; ++i) {
        i32 d = HexDigit(argument.bytes[i]);
        if (d < 0) break;
        value = (value << 4) | static_cast<u32>(d);
        ++digits;
    }
    if (digits == 0) return 0xFFFFFFFFu;
    // Read as written, a six-digit colour would have alpha 0 and its text
    // would vanish; the game's own texts write colours that way.
    if (digits <= 6) return 0xFF000000u | value;
    return value;
}

u32 FormatMarkupNumber(u32 value, char* out) {
    char reversed[10];
    u32 count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (u32 i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    out[count] = 0;
    return count;
}

bool QuoteNameForMessage(const char* name, char* out, u32 size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!name) return true;
    u32 used = 0;
    bool open = false;
    bool whole = true;
    for (u32 i = 0; name[i] != 0;) {
        u8 b = static_cast<u8>(name[i]);
        if (b == static_cast<u8>(MARKUP_QUOTE)) {
            ++i;
            continue;
        }
        bool wide = IsMessageLeadByte(b);
        if (wide && name[i + 1] == 0) break; // a lead byte cut off by the terminator shows nothing
        // The bytes this character adds, with the code's opening or closing
        // quote, then room for a closing quote still to come and the
        // terminator.
        u32 need = wide ? 2u + (open ? 1u : 0u) : 1u + (open ? 0u : 2u);
        u32 after = wide ? 0u : 1u;
        if (used + need + after + 1 > size) {
            whole = false;
            break;
        }
        if (wide) {
            if (open) out[used++] = MARKUP_QUOTE;
            open = false;
            out[used++] = name[i++];
            out[used++] = name[i++];
        } else {
            if (!open) {
                out[used++] = MARKUP_SINGLE_BYTES;
                out[used++] = MARKUP_QUOTE;
                open = true;
            }
            out[used++] = name[i++];
        }
    }
    if (open) out[used++] = MARKUP_QUOTE;
    out[used] = 0;
    return whole;
}
