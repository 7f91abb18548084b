#include "graphics/menu_drawing.h"

#include "graphics/screen.h"

namespace {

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
    graphicsDevice.SetQuadColor(Channel(argb, 24), Channel(argb, 16), Channel(argb, 8), Channel(argb, 0),
                                quad);
    DrawQuadCell(quad, centreX, centreY, width, height, uv);
}
