// Releasing what the previous scene left in the graphics device, and the
// pieces of a scene's set-up that several scenes share.
#pragma once

#include "graphics/menu_drawing.h"
#include "types.h"

// Every font, quad, render-target quad, world quad and mesh slot.
void ReleaseSceneGraphics();

// The part of the title's picture "bg_01" shown behind the title menu and
// under the staff roll.
constexpr UvRect TITLE_PICTURE_UV = {0.33334f, 0.0f, 0.33333f, 0.5f};
// The whole of a quad's texture.
constexpr UvRect WHOLE_TEXTURE_UV = {0.0f, 0.0f, 1.0f, 1.0f};

// The image "grp/<name>.kgf" into quad, placed unturned by its centre and
// showing the part uv, ready to draw.
void LoadPlacedQuad(const char* name, u16 quad, f32 centreX, f32 centreY, f32 width, f32 height, UvRect uv);

// A white font of width x height, weight 25, in slot.
void CreateWhiteFont(u16 slot, u16 width, u16 height);
// The window skin "mt_01.kgf" into quad, which the window frames then use.
void LoadWindowSkinInto(u16 quad);

// The fonts of a scene opened from the title: count slots, the settings
// reset, a white 8 x 16 font in slot.
void CreateTitleSceneFont(u16 count, u16 slot);
// One row of "mt_08" (v: 0 the logo, 0.25 the music room's header, 0.5 the
// controller screen's) into quad, shown 320 x 64 at the top of the screen.
void LoadBannerQuad(f32 v, u16 quad);
// A 1 x 1 render target over the whole screen, the fade of a scene.
void CreateFadeTarget(u16 targetQuad);

// The members' sprite sheets "pc_0".."pc_3" into sheets 0..3 of the object
// layer, with sheetCount sheet records, their textures in quads firstQuad
// to firstQuad + 3.
void LoadMemberSheets(u16 firstQuad, u8 sheetCount);

// One frame of the field fading to black under a screen an event opens:
// the field with the black over it, or nothing in the frame the fade ends,
// the frame in which the screen sets itself up. True then.
bool FadeOutField(u8& phase);

// A screen opened from the field: the field's fonts, quads, world quads,
// meshes and sheets released (its render targets stay for the bar and the
// fade), one white 8 x 16 font in slot 0, quadCount quads, the window skin
// in skinQuad and the members' sheets from sheetQuad.
void SetUpFieldScreen(u16 quadCount, u16 skinQuad, u16 sheetQuad, u8 sheetCount);
