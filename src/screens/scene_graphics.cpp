#include "screens/scene_graphics.h"

#include "graphics/graphics_device.h"

void ReleaseSceneGraphics() {
    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseTargetQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
}
