/*
 * Compares, cuts and copies zero-terminated byte strings, and wraps the platform's window and
 * directory calls. Path builders take the executable's directory from GetExeDirectory and join it
 * with FormatPath, as OpenErrorLog does; both give an empty text rather than a cut one. The window
 * methods share mainWindow and windowSettings: StoreWindowRect records the placement that
 * ApplyWindowSettings puts back.
 */
#include "base/string_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/file_stream.h"
#include "base/shell_globals.h"
#include "platform/encoding.h"
#include "platform/files.h"

bool StringUtil::Equals(const char* a, const char* b) {
    // Two nulls are equal; a null and a text, even an empty one, are not.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

bool StringUtil::EqualPrefix(const char* a, const char* b, u32 n) {
    if (!a || !b) return a == b;
    size_t la = std::strlen(a), lb = std::strlen(b);
    // Holding n to the length keeps memcmp inside both texts once the lengths are known to match.
    // With n 3, "abcd" equals "abce", but "abc" does not equal "abcd".
    if (n > la) n = static_cast<u32>(la);
    if (la != lb) return false;
    return std::memcmp(a, b, n) == 0;
}

bool StringUtil::EqualSuffix(const char* a, const char* b, u32 n) {
    if (!a || !b) return a == b;
    size_t la = std::strlen(a), lb = std::strlen(b);
    // A text shorter than n would put the start of the comparison before its first byte.
    if (la < n || lb < n) return false;
    return std::memcmp(a + la - n, b + lb - n, n) == 0;
}

void StringUtil::ToLower(char* text) {
    if (!text) return;
    for (u8* p = reinterpret_cast<u8*>(text); *p; ++p) {
        // The trail byte of a two-byte character can have the value of an ASCII letter: in 0x83
        // 0x41 the second byte is 'A' and must stay. The pair is therefore stepped over whole.
        if (IsLeadByte(*p)) {
            // A lead byte with no trail byte ends the text; stepping over the pair would carry p
            // past the terminator.
            if (!p[1]) break;
            ++p;
        } else if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<u8>(*p + 32);
        }
    }
}

void StringUtil::ToUpper(char* text) {
    if (!text) return;
    for (u8* p = reinterpret_cast<u8*>(text); *p; ++p) {
        // Trail bytes can equal 'a' to 'z' as well, so pairs are skipped as in ToLower.
        if (IsLeadByte(*p)) {
            if (!p[1]) break;
            ++p;
        } else if (*p >= 'a' && *p <= 'z') {
            *p = static_cast<u8>(*p - 32);
        }
    }
}

namespace {
// Clears characters from the end (less `fromEnd` of them) down to the last
// separator, which stays. Only drive paths ("X:...") are cut.
void StripFrom(char* path, size_t fromEnd) {
    if (!path || !path[0] || path[1] != ':') return;
    size_t length = std::strlen(path);
    if (length < 2 + fromEnd) return;
    for (size_t i = length - 1 - fromEnd; i >= 1; --i) {
        if (StringUtil::IsSeparator(path[i])) {
            path[i + 1] = 0;
            return;
        }
        path[i] = 0;
        if (i == 1) break;
    }
}
} // namespace

// "C:\dir\a.txt" becomes "C:\dir\"; a path that already ends in a separator is unchanged.
void StringUtil::StripFileName(char* path) {
    StripFrom(path, 0);
}

void StringUtil::StripLastLevel(char* path) {
    if (!path || !path[0] || path[1] != ':') return;
    size_t length = std::strlen(path);
    if (length < 3) return;
    // The last character stays out of the search, so "C:\a\b\" loses "b\".
    for (size_t i = length - 2; i >= 1; --i) {
        if (IsSeparator(path[i])) {
            path[i + 1] = 0;
            return;
        }
        if (i == 1) {
            path[1] = 0;
            return;
        }
    }
}

bool StringUtil::KeepLevels(const char* path, char* out, u32 outSize, u32 levels) {
    if (!path || !out || outSize == 0 || !path[0] || path[1] != ':') return false;
    size_t length = std::strlen(path);
    // The drive "X:\" and then `levels` further separators.
    u32 seen = 0;
    size_t end = length;
    for (size_t i = 2; i < length; ++i) {
        if (IsSeparator(path[i])) {
            // For "C:\a\b\c.txt" and levels 1, the separator at 2 raises seen to 1 and the one at
            // 4 ends the copy, giving "C:\a\". Levels 0 gives "C:\".
            if (seen == levels) {
                end = i + 1;
                break;
            }
            ++seen;
        }
    }
    size_t copy = end < outSize ? end : outSize - 1;
    std::memcpy(out, path, copy);
    out[copy] = 0;
    // True only when the level limit left something off. A copy shortened by outSize alone does
    // not show in the result.
    return end < length;
}

void StringUtil::GetFileName(const char* path, char* out, u32 outSize) {
    if (!out || outSize == 0) return;
    if (!path) {
        out[0] = 0;
        return;
    }
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p)) start = p + 1;
    size_t n = std::strlen(start);
    if (n >= outSize) n = outSize - 1;
    // memmove allows out to overlap path. A path ending in a separator gives an empty name.
    std::memmove(out, start, n);
    out[n] = 0;
}

void StringUtil::GetNameWithoutExtension(const char* path, char* out, u32 outSize) {
    if (!out || outSize == 0) return;
    if (!path) {
        out[0] = 0;
        return;
    }
    size_t length = std::strlen(path);
    size_t start = 0, end = length;
    bool dotSeen = false;
    // The test comes before the decrement, so the unsigned index reaches 0 and stops without
    // wrapping.
    for (size_t i = length; i-- > 0;) {
        if (IsSeparator(path[i])) {
            start = i + 1;
            break;
        }
        // Scanning backward, only the last dot of the file name counts: "a.tar.gz" gives "a.tar".
        // In "C:\dir.d\game.exe" end is 13 and start 9, and the scan stops before the directory's
        // dot.
        if (path[i] == '.' && !dotSeen) {
            end = i;
            dotSeen = true;
        }
    }
    size_t n = end - start;
    if (n >= outSize) n = outSize - 1;
    std::memmove(out, path + start, n);
    out[n] = 0;
}

void StringUtil::Clear(char* buffer, u32 n) {
    if (buffer) std::memset(buffer, 0, n);
}

bool StringUtil::CopyLowered(const char* path, char* out, u32 outSize) {
    if (!path || !out || outSize == 0) return false;
    size_t n = std::strlen(path);
    if (n >= outSize) return false;
    std::memcpy(out, path, n + 1);
    ToLower(out);
    return true;
}

bool StringUtil::HasEnding(const char* text, const char* ending) {
    // An empty ending matches every text but null.
    return ending && EqualSuffix(text, ending, static_cast<u32>(std::strlen(ending)));
}

// n is the whole size of out, terminator included, so at most n - 1 bytes of text are kept.
void StringUtil::CopyBounded(char* out, const char* text, u32 n) {
    if (!out || n == 0) return;
    if (!text) {
        out[0] = 0;
        return;
    }
    // Copy whole characters only: a lead byte whose trail byte would not fit
    // is left out with it.
    u32 length = platform::SjisFittingLength(text, n - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
}

void SystemHelper::GetExeDirectory(char* buffer, u32 bufferSize) {
    if (!buffer || bufferSize == 0) return;
    const char* directory = platform::ExeDirectory();
    size_t n = std::strlen(directory);
    if (n >= bufferSize) n = 0; // does not fit: no directory rather than a cut one
    std::memcpy(buffer, directory, n);
    buffer[n] = 0;
}

void SystemHelper::ApplyWindowSettings() {
    platform::SetWindowStyle(mainWindow, windowSettings.style);
    platform::MoveWindow(mainWindow, windowSettings.x, windowSettings.y, windowSettings.width,
                         windowSettings.height, true);
    platform::ShowWindow(mainWindow, windowSettings.showCommand);
}

platform::WindowRect SystemHelper::StoreWindowRect() {
    platform::WindowRect r = platform::GetWindowRect(mainWindow);
    // The settings hold 16-bit values, so the rectangle is narrowed here, while the caller gets it
    // in full.
    windowSettings.x = static_cast<i16>(r.left);
    windowSettings.y = static_cast<i16>(r.top);
    windowSettings.width = static_cast<i16>(r.right - r.left);
    windowSettings.height = static_cast<i16>(r.bottom - r.top);
    return r;
}

void SystemHelper::CloseMainWindow() {
    platform::SendMessage(mainWindow, platform::WM_CLOSE, 0, 0);
}

void SystemHelper::GetScreenSize(i32* width, i32* height) {
    platform::GetDesktopSize(width, height);
}

// The edge being dragged moves and the opposite one stays put. Numbers 1, 4 and 7 include the left
// side, 2, 5 and 8 the right, 3 to 5 the top and 6 to 8 the bottom. With left 100, right 400,
// minWidth 320 and edge 1, left becomes 80.
void SystemHelper::ClampSizing(i32 minWidth, i32 minHeight, u32 edge, platform::WindowRect* rect) {
    if (!rect) return;
    if (rect->right - rect->left < minWidth) {
        if (edge == 1 || edge == 4 || edge == 7) rect->left = rect->right - minWidth;
        if (edge == 2 || edge == 5 || edge == 8) rect->right = rect->left + minWidth;
    }
    if (rect->bottom - rect->top < minHeight) {
        if (edge == 3 || edge == 4 || edge == 5) rect->top = rect->bottom - minHeight;
        if (edge == 6 || edge == 7 || edge == 8) rect->bottom = rect->top + minHeight;
    }
}

void GetExeDirectory(char* buffer) {
    SystemHelper helper;
    helper.GetExeDirectory(buffer, PATH_BUFFER_SIZE);
}

bool FormatPath(char* out, u32 outSize, const char* pattern, ...) {
    if (!out || outSize == 0) return false;
    va_list args;
    va_start(args, pattern);
    int n = std::vsnprintf(out, outSize, pattern, args);
    va_end(args);
    // vsnprintf returns the length the full text needs without its terminator, so a result equal
    // to outSize is already one byte too long.
    if (n < 0 || static_cast<u32>(n) >= outSize) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool OpenErrorLog(const char* tag, FileStream* stream) {
    if (!tag || !stream) return false;
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    char filePath[PATH_BUFFER_SIZE];
    if (!FormatPath(filePath, sizeof(filePath), "%s\\%s.txt", directory, tag)) return false;
    return stream->Create(filePath);
}

std::unique_ptr<char[]> StringUtil::CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    // The array is left unset because the copy below fills all n + 1 bytes, terminator included.
    std::unique_ptr<char[]> copy = std::make_unique_for_overwrite<char[]>(n + 1);
    std::memcpy(copy.get(), text, n + 1);
    return copy;
}

bool IsSafeDataName(const char* name) {
    if (!name) return false;
    // Two dots in a row are refused anywhere, so "a..b" fails too; an empty name passes.
    if (std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') return false;
    return true;
}
