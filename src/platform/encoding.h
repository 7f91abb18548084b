// Text encodings. The game's texts are CP932 (Shift-JIS) bytes; they become
// Unicode only where they meet the font renderer, the window title or a
// message box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace platform {

// Invalid sequences become U+FFFD; a trailing lead byte is dropped.
std::string Cp932ToUtf8(std::string_view cp932);
std::u32string Cp932ToUtf32(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// The CP932 bytes of a UTF-8 literal, converted once and kept for the run.
// The returned pointer stays valid until the process ends.
const char* Sjis(const char* utf8Literal);

// Shift-JIS lead bytes: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsSjisLeadByte(u8 b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The length of the longest head of a CP932 text that fits in n bytes, cut
// between characters so a double-byte character is never split (a lead
// byte that ends the text counts as one byte). Every cut of a name or a
// title goes through it.
u32 SjisFittingLength(const char* text, u32 n);

} // namespace platform
