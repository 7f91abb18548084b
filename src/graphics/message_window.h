// Where the typewriter's drawing goes. The screen's own canvas draws with the
// graphics device; anything else (a recorder, a layout probe) can stand in.
#pragma once

#include "types.h"

class MessageCanvas {
  public:
    virtual ~MessageCanvas() = default;
    virtual void BeginText() = 0;
    virtual void EndText() = 0;
    // Colour of the message font, 0xAARRGGBB.
    virtual void SetTextColor(u32 argb) = 0;
    // Recreates the message font with another face (CP932 name); the font
    // comes back white. Called outside the text bracket.
    virtual void ChangeFace(const char* face) = 0;
    // A piece of text (CP932, terminated, may end in '\n') whose top-left
    // cell is at (x, y), 16 pixels wide and high, left-aligned.
    virtual void DrawPiece(const char* text, i32 x, i32 y) = 0;
    // The waiting cursor, centred at (x, y), image u of the strip (0, 0.25,
    // 0.5, 0.75).
    virtual void DrawCursor(f32 x, f32 y, f32 u) = 0;
};

// The message font's face when a face code names none.
const char* DefaultMessageFace();
