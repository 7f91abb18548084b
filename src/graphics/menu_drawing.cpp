/*
 * Turns a menu's drawing requests into calls on the shared graphicsDevice. Quads are placed, given
 * their colour or texture part, uploaded and then drawn, in that order. The three gauges differ
 * only in the atlas cells they hand to DrawBar, which draws both its parts through DrawQuadCell
 * with the same quad slot.
 */
#include "graphics/menu_drawing.h"

#include "graphics/screen.h"

namespace {

// The mask keeps one byte: 0xE0102860 with shift 16 gives 0x10.
u8 Channel(u32 argb, u32 shift) {
    return static_cast<u8>((argb >> shift) & 0xFFu);
}

} // namespace

void DrawHighlightBar(f32 centreX, f32 centreY, f32 width, f32 height, u16 targetQuad, u32 argb) {
    graphicsDevice.PlaceTargetQuad(centreX, centreY, width, height, 0.0f, targetQuad);
    graphicsDevice.SetTargetQuadColor(Channel(argb, 24), Channel(argb, 16), Channel(argb, 8),
                                      Channel(argb, 0), targetQuad);
    graphicsDevice.UploadTargetQuad(targetQuad);
    graphicsDevice.DrawTargetQuad(targetQuad);
}

// rect is a copy, so whatever DrawString writes through the pointer never reaches the caller.
void DrawTextIn(const char* text, Rect rect, u32 format, u16 font) {
    graphicsDevice.DrawString(text, &rect, format, font);
}

void DrawTextIn(const char* text, Rect rect, u32 format, u16 font, u32 argb) {
    SetFontColorArgb(argb, font);
    graphicsDevice.DrawString(text, &rect, format, font);
}

void DrawQuadCell(u16 quad, f32 centreX, f32 centreY, f32 width, f32 height, UvRect uv) {
    graphicsDevice.PlaceQuad(centreX, centreY, width, height, 0.0f, quad);
    graphicsDevice.SetQuadUV(uv.u, uv.v, uv.du, uv.dv, quad);
    graphicsDevice.UploadQuad(quad);
    graphicsDevice.DrawQuad(quad);
}

void DrawQuadCell(u16 quad, f32 centreX, f32 centreY, f32 width, f32 height, UvRect uv, u32 argb) {
    // The tint must come first, since the call below uploads and draws.
    graphicsDevice.SetQuadColor(Channel(argb, 24), Channel(argb, 16), Channel(argb, 8), Channel(argb, 0),
                                quad);
    DrawQuadCell(quad, centreX, centreY, width, height, uv);
}

namespace {

// A two-part bar: the filled cell then the empty cell, from the gauge atlas.
void DrawBar(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, f32 uFull, f32 uEmpty, u16 quad) {
    // Multiplying as floats avoids integer overflow and truncation. With width 100, value 30 and
    // max 120, filled is 25, so the cells are centred at x + 12.5 and x + 62.5.
    f32 filled = max == 0 ? width : static_cast<f32>(value) * width / static_cast<f32>(max);
    DrawQuadCell(quad, x + filled / 2.0f, y, filled, height, {uFull, 0.0f, ATLAS_CELL, ATLAS_CELL});
    DrawQuadCell(quad, x + filled + (width - filled) / 2.0f, y, width - filled, height,
                 {uEmpty, 0.0f, ATLAS_CELL, ATLAS_CELL});
}

} // namespace

void DrawGauge(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, u16 quad) {
    DrawBar(x, y, width, height, value, max, 0.0f, ATLAS_CELL, quad);
}

void DrawExpGauge(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, u16 quad) {
    // Cells 3 and 4 of the top row, u 0.1875 and 0.25.
    DrawBar(x, y, width, height, value, max, 3.0f * ATLAS_CELL, 4.0f * ATLAS_CELL, quad);
}

void DrawProgressGauge(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, u16 quad) {
    DrawBar(x, y, width, height, value, max, 6.0f * ATLAS_CELL, 7.0f * ATLAS_CELL, quad);
}
