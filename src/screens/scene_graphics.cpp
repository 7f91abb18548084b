#include "screens/scene_graphics.h"

#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"

void ReleaseSceneGraphics() {
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseTargetQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
}

void LoadMemberSheets(u16 firstQuad, u8 sheetCount) {
    static const char* const NAMES[4] = {"pc_0.krc", "pc_1.krc", "pc_2.krc", "pc_3.krc"};
    fieldObjectLayer.SetTextureQuadBase(firstQuad);
    fieldObjectLayer.AllocSheets(sheetCount);
    for (u8 m = 0; m < 4; ++m)
        fieldObjectLayer.LoadSheet(NAMES[m], m);
}
