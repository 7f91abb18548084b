#include "screens/scene_graphics.h"

#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"

void ReleaseSceneGraphics() {
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseTargetQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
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

void LoadMemberSheets(u16 firstQuad, u8 sheetCount) {
    static const char* const NAMES[4] = {"pc_0.krc", "pc_1.krc", "pc_2.krc", "pc_3.krc"};
    fieldObjectLayer.SetTextureQuadBase(firstQuad);
    fieldObjectLayer.AllocSheets(sheetCount);
    for (u8 m = 0; m < 4; ++m)
        fieldObjectLayer.LoadSheet(NAMES[m], m);
}
