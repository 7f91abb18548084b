// The pieces every menu draws with: the translucent highlight bar, text in
// a rectangle and one cell of a quad's texture. They draw into slots the
// calling scene has loaded and own nothing.
#pragma once

#include "graphics/graphics_device.h"
#include "types.h"

// Colours (alpha, red, green, blue) shared by the menus' texts and bars.
constexpr u32 MENU_TEXT_NORMAL = 0xFFFFFFFFu;
constexpr u32 MENU_TEXT_SELECTED = 0xFF00A0FFu;
constexpr u32 MENU_TEXT_DISABLED = 0xFF606060u;
// Dark and nearly opaque, so the selected row's blue (and white) text reads
// on the bar whatever window lies under it.
constexpr u32 HIGHLIGHT_BAR_COLOR = 0xE0102860u;
// A quad drawn in its texture's own colours.
constexpr u32 QUAD_PLAIN = 0xFFFFFFFFu;

// A part of a texture: its corner and size, in texture units.
struct UvRect {
    f32 u, v, du, dv;
};

// A 1 x 1 white render-target quad placed by its centre, tinted and drawn.
void DrawHighlightBar(f32 centreX, f32 centreY, f32 width, f32 height, u16 targetQuad,
                      u32 argb = HIGHLIGHT_BAR_COLOR);

// Text in rect (left, top, right, bottom) in the font slot's colour; the
// second form sets the slot's colour first, and it stays set.
void DrawTextIn(const char* text, Rect rect, u32 format, u16 font);
void DrawTextIn(const char* text, Rect rect, u32 format, u16 font, u32 argb);

// A screen quad placed by its centre, unturned, showing the part uv of its
// texture; the quad keeps its colour, or with argb is tinted first.
void DrawQuadCell(u16 quad, f32 centreX, f32 centreY, f32 width, f32 height, UvRect uv);
void DrawQuadCell(u16 quad, f32 centreX, f32 centreY, f32 width, f32 height, UvRect uv, u32 argb);

// One cell of the 16 x 16 atlases the gauges and icons are cut from.
constexpr f32 ATLAS_CELL = 1.0f / 16.0f;

// Gauges from the gauge atlas: x is the bar's left end, y its centre line;
// max 0 draws it full.
void DrawGauge(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, u16 quad);
void DrawExpGauge(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, u16 quad);
void DrawProgressGauge(f32 x, f32 y, f32 width, f32 height, u32 value, u32 max, u16 quad);
