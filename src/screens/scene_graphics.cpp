/*
 * Fills graphics device slots for scenes and the screens they open. Callers pick the slot numbers;
 * the helpers keep no state of their own and write to the shared graphicsDevice, screen and
 * fieldObjectLayer. Slots are allocated before anything is loaded into them, and a quad is placed
 * and given its UVs before it is uploaded.
 */
#include "screens/scene_graphics.h"

#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "screens/menu_kit.h"

void ReleaseSceneGraphics() {
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseTargetQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
}

void LoadPlacedQuad(const char* name, u16 quad, f32 centreX, f32 centreY, f32 width, f32 height, UvRect uv) {
    LoadKgfToQuad(name, quad);
    graphicsDevice.PlaceQuad(centreX, centreY, width, height, 0.0f, quad);
    graphicsDevice.SetQuadUV(uv.u, uv.v, uv.du, uv.dv, quad);
    graphicsDevice.UploadQuad(quad);
}

void CreateWhiteFont(u16 slot, u16 width, u16 height) {
    graphicsDevice.SetFontSize(width, height, 25);
    graphicsDevice.CreateFontSlotWithColor(255, 255, 255, 255, slot);
}

void LoadWindowSkinInto(u16 quad) {
    // The skin's quad is the screen's own setting: set before the load,
    // which releases the quad it names.
    screen.SetWindowSkinQuad(quad);
    screen.LoadWindowSkin("mt_01.kgf");
}

void CreateTitleSceneFont(u16 count, u16 slot) {
    graphicsDevice.AllocFontSlots(count);
    graphicsDevice.ResetFontSettings();
    CreateWhiteFont(slot, 8, 16);
}

// Centred at y 48 and 64 high, the banner covers y 16 to 80 and x 160 to 480.
void LoadBannerQuad(f32 v, u16 quad) {
    LoadKgfToQuad("mt_08", quad);
    graphicsDevice.PlaceQuad(320.0f, 48.0f, 320.0f, 64.0f, 0.0f, quad);
    graphicsDevice.SetQuadUV(0.0f, v, 0.625f, 0.25f, quad);
    graphicsDevice.UploadQuad(quad);
}

void CreateFadeTarget(u16 targetQuad) {
    graphicsDevice.CreateTargetQuad(1, 1, targetQuad);
    graphicsDevice.PlaceTargetQuad(320.0f, 240.0f, 640.0f, 480.0f, 0.0f, targetQuad);
    graphicsDevice.UploadTargetQuad(targetQuad);
}

void LoadMemberSheets(u16 firstQuad, u8 sheetCount) {
    static const char* const NAMES[4] = {"pc_0.krc", "pc_1.krc", "pc_2.krc", "pc_3.krc"};
    // LoadSheet is given no quad, so the base is set first. sheetCount must be at least 4, as the
    // loop fills sheets 0 to 3.
    fieldObjectLayer.SetTextureQuadBase(firstQuad);
    fieldObjectLayer.AllocSheets(sheetCount);
    for (u8 m = 0; m < 4; ++m)
        fieldObjectLayer.LoadSheet(NAMES[m], m);
}

// The caller keeps phase between frames, since the fade advances one step per call.
bool FadeOutField(u8& phase) {
    u8 alpha = 0;
    bool done = StepClosingFade(phase, alpha);
    graphicsDevice.BeginScene();
    if (!done) {
        DrawFieldFrame();
        graphicsDevice.SetDrawMode(DRAW_MODE_2D);
        DrawFadeOverlay(alpha);
    }
    graphicsDevice.EndScene();
    return done;
}

void SetUpFieldScreen(u16 quadCount, u16 skinQuad, u16 sheetQuad, u8 sheetCount) {
    ReleaseFieldLayers();
    graphicsDevice.AllocFontSlots(1);
    graphicsDevice.ResetFontSettings();
    CreateWhiteFont(0, 8, 16);
    // quadCount must reach past both skinQuad and sheetQuad + 3: the camp's 9 quads hold the skin
    // in 0 and the sheets in 5 to 8.
    graphicsDevice.AllocQuads(quadCount);
    LoadMemberSheets(sheetQuad, sheetCount);
    LoadWindowSkinInto(skinQuad);
}
