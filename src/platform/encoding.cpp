#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace platform {
namespace {

// iconv's "SHIFT_JIS" refuses the vendor characters the game's texts use
// (circled digits and the like); "CP932" takes them.
std::string Convert(const char* to, const char* from, std::string_view in, const char* replacement) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    std::string input(in);
    char* inPtr = input.data();
    size_t inLeft = input.size();
    std::string buffer(input.size() * 4 + 16, '\0');
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: skip one byte (EINVAL: an incomplete character at
        // the end, which is dropped).
        if (errno == EINVAL) break;
        out += replacement;
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD");
}

std::u32string Cp932ToUtf32(std::string_view cp932) {
    std::string utf8 = Cp932ToUtf8(cp932);
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c >> 5) == 0x6) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c >> 4) == 0xE) {
            cp = c & 0x0F;
            len = 3;
        } else {
            cp = c & 0x07;
            len = 4;
        }
        if (i + static_cast<size_t>(len) > utf8.size()) break;
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    return Convert("CP932", "UTF-8", utf8, "?");
}

const char* Sjis(const char* utf8Literal) {
    static std::mutex lock;
    static std::map<const char*, std::string> cache;
    if (!utf8Literal) return "";
    // A screen asks for the same few dozen literals every frame: each
    // thread keeps the latest answers by the literal's address, and takes
    // the lock only for one it has not met in its slot. The answers live
    // in the map, which never lets one go.
    struct Recent {
        const char* literal = nullptr;
        const char* cp932 = nullptr;
    };
    constexpr size_t RECENT = 256;
    thread_local Recent recent[RECENT];
    const auto address = reinterpret_cast<uintptr_t>(utf8Literal);
    Recent& slot = recent[(address ^ (address >> 8)) % RECENT];
    if (slot.literal == utf8Literal) return slot.cp932;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(utf8Literal);
    if (it == cache.end()) it = cache.emplace(utf8Literal, Utf8ToCp932(utf8Literal)).first;
    slot = {utf8Literal, it->second.c_str()};
    return slot.cp932;
}

u32 SjisFittingLength(const char* text, u32 n) {
    if (!text) return 0;
    u32 i = 0;
    while (text[i]) {
        u32 width = IsSjisLeadByte(static_cast<u8>(text[i])) && text[i + 1] ? 2 : 1;
        if (i + width > n) break;
        i += width;
    }
    return i;
}

} // namespace platform
