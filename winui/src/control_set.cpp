/*
 * Copies a window's text into a buffer that the next Fetch frees, so callers mustn't keep the
 * pointer across calls.
 */
#include "control_set.h"

const char* TextBuffer::Fetch(HWND window) {
    delete[] textBuffer;
    textBuffer = nullptr;
    if (!window) return nullptr;
    const int length = GetWindowTextLengthA(window) + 1;
    if (length <= 1) return nullptr;
    textBuffer = new char[static_cast<u32>(length)]();
    GetWindowTextA(window, textBuffer, length);
    return textBuffer;
}
