/*
 * Looks up fixed screen texts by row or axis number and fits a controller's name into its column;
 * the literals go through Sjis to come out as CP932.
 */
#include "input/controller_labels.h"

#include <cstring>

#include "platform/encoding.h"

using platform::Sjis;

void FormatControllerName(char* out, const char* name) {
    if (!out) return;
    if (!name || !name[0]) {
        std::strcpy(out, Sjis("(指定無し)"));
        return;
    }
    u32 length = static_cast<u32>(strnlen(name, CONTROLLER_NAME_SHOWN));
    if (length < CONTROLLER_NAME_SHOWN) {
        // At most 29 bytes here, so the terminator copied along still fits in 30.
        std::memcpy(out, name, length + 1);
        return;
    }
    // Cut between characters, so a double-byte character never loses its
    // second byte to the ellipsis.
    u32 kept = platform::SjisFittingLength(name, CONTROLLER_NAME_CUT);
    std::memcpy(out, name, kept);
    // The ellipsis takes two bytes in CP932, so 27 kept bytes, these 2 and the terminator fill the
    // 30 bytes of out exactly.
    std::strcpy(out + kept, Sjis("…"));
}

namespace {

// In the order of InputDevices::axes, so one axis number serves both.
const char* const AXIS_NAMES[] = {"X軸", "Y軸", "Z軸", "X回転", "Y回転", "Z回転", "U軸", "V軸"};
const char* const ACTION_NAMES[] = {
    "コントローラ",
    "移動",
    "決定、攻撃",
    "キャンセル、キャラクタ変更",
    "ガード",
    "キャンプ、メニュー",
    "右向き、アビリティ2",
    "左向き、アビリティ3",
    "アビリティ1",
    "アビリティ4",
};
const char* const KEY_NAMES[] = {"Keyboard", "←→",    "↑↓",  "‐",  "Space", "X(BackSpace)",
                                 "A",        "Enter", "F10", "F3", "F11",   "F2"};

template <u32 N> const char* Label(const char* const (&names)[N], u8 n) {
    return n < N ? Sjis(names[n]) : nullptr;
}

} // namespace

const char* GetAxisName(u8 axis) {
    return Label(AXIS_NAMES, axis);
}

const char* GetActionName(u8 action) {
    return Label(ACTION_NAMES, action);
}

const char* GetKeyName(u8 row) {
    const char* name = Label(KEY_NAMES, row);
    return name ? name : Sjis("F2");
}
