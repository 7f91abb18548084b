// Fonts and text: faces found through fontconfig and drawn with FreeType.
//
// A face the machine lacks (the game's default "ＭＳ ゴシック" among them)
// becomes a fixed-pitch Japanese gothic. Text is CP932; a single-byte
// character advances the cell width, a double-byte one twice it, and lines
// break at '\n' one cell height apart. Glyphs are rasterised once into an
// atlas per font and drawn from it.
#pragma once

#include <string>

#include "types.h"

namespace platform {

struct Font;
struct TextSprite;

struct FontDesc {
    i32 height = 0; // cell height in pixels
    i32 width = 0;  // cell width of a single-byte character
    i32 weight = 0; // 700 and above is bold
    u32 italic = 0;
    u8 charSet = 0;
    u8 pitchAndFamily = 0;
    char faceName[32] = {};
};

struct TextRect {
    i32 left = 0, top = 0, right = 0, bottom = 0;
};

constexpr u32 DT_LEFT = 0x0000;
constexpr u32 DT_CENTER = 0x0001;
constexpr u32 DT_RIGHT = 0x0002;
constexpr u32 DT_NOCLIP = 0x0100;

// Null when no face can be found at all.
Font* CreateFont(const FontDesc& desc);
void ReleaseFont(Font* font);
// The font file a face name resolves to.
std::string ResolveFontFile(const char* faceName);

// Text is queued between SpriteBegin and SpriteEnd and drawn at SpriteEnd,
// over whatever was drawn before, each string in its own colour.
TextSprite* CreateTextSprite();
void ReleaseTextSprite(TextSprite* sprite);
void SpriteBegin(TextSprite* sprite);
void SpriteEnd(TextSprite* sprite);

// length -1: up to the terminator. Returns the height of the text drawn.
// Without a sprite (or outside Begin/End) the text is drawn at once.
i32 DrawText(Font* font, TextSprite* sprite, const char* text, i32 length, const TextRect* rect, u32 format,
             u32 argb);
// Tests read what was written, as text: every DrawText call is also handed
// to the watch (its CP932 bytes and rectangle) until it is set to null.
using TextDrawWatch = void (*)(const char* text, i32 length, const TextRect& rect, void* context);
void WatchTextDraws(TextDrawWatch watch, void* context);
// The pixel width of one line of CP932 text in this font.
i32 MeasureLine(Font* font, const char* text, i32 length);
// Glyphs rasterised so far (tests and benchmarks check the cache).
u32 FontGlyphCount(const Font* font);

} // namespace platform
