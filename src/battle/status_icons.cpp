/*
 * Draws one row of icons from a single atlas: place 0 is the weapon's ammunition, chosen by
 * attackKind, and places 1 to 5 belong to ailment bits, so a missing ailment leaves its gap.
 */
#include "battle/status_icons.h"

#include "battle/ammunition.h"
#include "graphics/menu_drawing.h"

void DrawStatusIcons(f32 x, f32 y, f32 size, u8 pitch, const Actor* actor, u16 quad) {
    if (!actor) return;
    for (u8 bit = 0; bit < 4; ++bit)
        if (actor->ailments & (1u << bit))
            DrawQuadCell(quad, x + pitch * (bit + 1), y, size, size,
                         {bit * ATLAS_CELL, ATLAS_CELL, ATLAS_CELL, ATLAS_CELL});
    // Bit 5 goes right after bits 0 to 3, in place 5; bit 4 is not drawn. With pitch 20 this icon
    // sits at x + 100.
    if (actor->ailments & 0x20)
        DrawQuadCell(quad, x + pitch * 5, y, size, size,
                     {4 * ATLAS_CELL, ATLAS_CELL, ATLAS_CELL, ATLAS_CELL});
    if (!HasAmmo(actor)) return;
    switch (actor->attackKind) {
    case 0:
        DrawQuadCell(quad, x, y, size, size, {0.0f, 2 * ATLAS_CELL, ATLAS_CELL, ATLAS_CELL});
        break;
    case 1:
        DrawQuadCell(quad, x, y, size, size, {ATLAS_CELL, 2 * ATLAS_CELL, ATLAS_CELL, ATLAS_CELL});
        break;
    case 2:
        // Bit 0x40 of ammoKind picks the third cell, otherwise the fourth.
        DrawQuadCell(quad, x, y, size, size,
                     {(actor->ammoKind & 0x40) ? 2 * ATLAS_CELL : 3 * ATLAS_CELL, 2 * ATLAS_CELL, ATLAS_CELL,
                      ATLAS_CELL});
        break;
    case 3:
        DrawQuadCell(quad, x, y, size, size, {4 * ATLAS_CELL, 2 * ATLAS_CELL, ATLAS_CELL, ATLAS_CELL});
        break;
    default:
        DrawQuadCell(quad, x, y, size, size, {0.0f, 0.0f, 0.0f, 0.0f});
        break;
    }
}
