/*
 * Converts values between the form callers hold and the form window controls take: ranges, edges,
 * filtered digits, colours, bounded strings and paths. The functions share no state and write only
 * to their results or the caller's buffers, so they can be called in any order.
 */
#include "control_values.h"

#include <cstdio>
#include <cstring>

ClampedRange SwapAndClamp(i32 minimum, i32 maximum, i32 position) {
    // Swapping first keeps the clamp meaningful: 10, 0, 15 becomes the range 0 to 10 with position
    // 10.
    if (maximum < minimum) {
        const i32 t = minimum;
        minimum = maximum;
        maximum = t;
    }
    if (position < minimum) position = minimum;
    if (position > maximum) position = maximum;
    return {minimum, maximum, position};
}

u8 RadioRangeEnd(u8 last) {
    return static_cast<u8>(last + 1);
}

void StatusBarEdges(const int* widths, u8 partCount, int* edges) {
    int sum = 0;
    for (u32 i = 0; i < partCount; ++i) {
        sum += widths[i];
        // Edges are running sums: widths 50, 30, 20 give 50, 80, 100.
        edges[i] = sum;
    }
}

DigitFilterResult FilterDigitsText(const char* text, char* out) {
    DigitFilterResult result;
    u32 n = 0;
    if (text)
        while (n < DIGIT_FILTER_BUFFER - 1 && text[n]) {
            out[n] = text[n];
            ++n;
        }
    out[n] = 0;
    u32 at = 0;
    while (out[at]) {
        if (out[at] < '0' || out[at] > '9') {
            // The tail moves down with its terminator and the index stays put, since the next
            // character now sits here.
            std::memmove(out + at, out + at + 1, std::strlen(out + at + 1) + 1);
            ++result.removed;
        } else {
            ++at;
            ++result.kept;
        }
    }
    // Leading zeros go after the counting, so kept still includes them: "a007" ends as "7" with
    // removed 1 and kept 3. The last digit stays, so "000" becomes "0".
    while (out[0] == '0' && out[1])
        std::memmove(out, out + 1, std::strlen(out + 1) + 1);
    return result;
}

u32 CharEffects(u8 bold, u8 italic, u8 underline, u8 strikeout) {
    u32 effects = 0;
    // Just the value 1 switches an effect on; 2 leaves it off.
    if (bold == 1) effects |= CHAR_EFFECT_BOLD;
    if (italic == 1) effects |= CHAR_EFFECT_ITALIC;
    if (underline == 1) effects |= CHAR_EFFECT_UNDERLINE;
    if (strikeout == 1) effects |= CHAR_EFFECT_STRIKEOUT;
    return effects;
}

i32 TwipsFromPoints(u8 points) {
    return static_cast<i32>(points) * 20;
}

u32 PackColour(u8 red, u8 green, u8 blue) {
    return static_cast<u32>(red) | (static_cast<u32>(green) << 8) | (static_cast<u32>(blue) << 16);
}

void UnpackColour(u32 colour, u8* red, u8* green, u8* blue) {
    if (red) *red = static_cast<u8>(colour & 0xFF);
    if (green) *green = static_cast<u8>((colour >> 8) & 0xFF);
    if (blue) *blue = static_cast<u8>((colour >> 16) & 0xFF);
}

void CopyFaceName(char* out, const char* face) {
    u32 n = 0;
    if (face)
        for (; n < FACE_NAME_SIZE - 1 && face[n]; ++n)
            out[n] = face[n];
    out[n] = 0;
}

void CopyTrayTip(char* out, const char* tip) {
    const std::size_t length = tip ? std::strlen(tip) : 0;
    // A tip that fits is kept whole, while a longer one is cut one character shorter than the
    // longest that fits.
    const std::size_t kept = length <= TRAY_TIP_SIZE - 1 ? length : TRAY_TIP_SIZE - 2;
    if (kept) std::memcpy(out, tip, kept);
    out[kept] = 0;
}

bool DecodeTabSelection(i32 code, std::size_t idFrom, i16* outTab) {
    if (code != TAB_SELECTION_CHANGED) {
        if (outTab) *outTab = -1;
        return false;
    }
    if (outTab) *outTab = static_cast<i16>(static_cast<i32>(idFrom) - 0xA00);
    return true;
}

bool AppendFolderBackslash(char* path) {
    const std::size_t length = std::strlen(path);
    // The 2 covers the backslash and the terminator; on failure the path is left unchanged.
    if (length + 2 > FOLDER_PATH_SIZE) return false;
    path[length] = '\\';
    path[length + 1] = 0;
    return true;
}

bool JoinHelpPath(char* out, u32 size, const char* directory, const char* file, const char* topic) {
    const int n = topic ? std::snprintf(out, size, "%s%s::%s", directory, file, topic)
                        : std::snprintf(out, size, "%s%s", directory, file);
    // snprintf returns the length the whole text needs, so a result of size or more means it was
    // cut; the output is then emptied rather than left partial.
    if (n < 0 || static_cast<u32>(n) >= size) {
        if (size) out[0] = 0;
        return false;
    }
    return true;
}
