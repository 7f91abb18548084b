// Byte-string helpers aware of Shift-JIS, path cutting, and the system
// helpers every loader leans on.
#pragma once

#include <memory>

#include "platform/window.h"
#include "types.h"

class FileStream;

// Stateless; texts are zero-terminated byte strings, compared byte-wise.
class StringUtil {
  public:
    static bool Equals(const char* a, const char* b);
    // Not a prefix test: false whenever the whole lengths differ. The 4-byte
    // magic comparisons of the packed files rely on exactly this.
    static bool EqualPrefix(const char* a, const char* b, u32 n);
    static bool EqualSuffix(const char* a, const char* b, u32 n);
    static void ToLower(char* text);
    static void ToUpper(char* text);
    static void StripFileName(char* path);
    static void StripLastLevel(char* path);
    static bool KeepLevels(const char* path, char* out, u32 outSize, u32 levels);
    static void GetFileName(const char* path, char* out, u32 outSize);
    // out may be the same buffer as path.
    static void GetNameWithoutExtension(const char* path, char* out, u32 outSize);
    static void Clear(char* buffer, u32 n);
    // A lower-cased copy of a path whose ending chooses a file format; false
    // when it does not fit (a cut copy could carry another ending).
    static bool CopyLowered(const char* path, char* out, u32 outSize);
    // Case-sensitive: whether text ends with ending.
    static bool HasEnding(const char* text, const char* ending);
    static void CopyBounded(char* out, const char* text, u32 n);
    // A copy that the caller owns; null for null.
    static std::unique_ptr<char[]> CopyText(const char* text);

    // Shift-JIS lead bytes as the case change sees them.
    static constexpr bool IsLeadByte(u8 b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }
    // Path separators: the game's own '\\' and the system's '/'.
    static constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }
};

class SystemHelper {
  public:
    SystemHelper() = default;
    ~SystemHelper() { CloseDeviceList(); }

    // The executable's directory with its trailing separator.
    void GetExeDirectory(char* buffer, u32 bufferSize);
    void ApplyWindowSettings();
    platform::WindowRect StoreWindowRect();
    void SetPriority(u32) {}
    void CloseDeviceList() {}
    void CloseMainWindow();
    void GetScreenSize(i32* width, i32* height);
    void ClampSizing(i32 minWidth, i32 minHeight, u32 edge, platform::WindowRect* rect);
    u32 Nothing() { return 0; }
};

// buffer must hold PATH_BUFFER_SIZE bytes.
void GetExeDirectory(char* buffer);
// A name read from a data file that holds '/', '\\' or ".." names no file
// of ours.
bool IsSafeDataName(const char* name);
bool OpenErrorLog(const char* tag, FileStream* stream);

// printf into a bounded buffer; false (and an empty buffer) when the result
// would not fit.
bool FormatPath(char* out, u32 outSize, const char* pattern, ...) __attribute__((format(printf, 3, 4)));
