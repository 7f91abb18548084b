// Releasing what the previous scene left in the graphics device.
#pragma once

// Every font, quad, render-target quad, world quad and mesh slot.
void ReleaseSceneGraphics();
