/*
 * Draws the battle picture: the arena with its sprites, shadows and action effects in 3D, then the
 * panels, gauges, markers and damage numbers in 2D, besides the text, the result message and the
 * mosaic that opens an encounter. It reads battleState and partyBlock, and most small pictures go
 * through StatusCell, which reuses one quad, so a colour set on that quad must be put back.
 * Several functions also move state on as they draw, such as popup ages, the marker phase and the
 * banner timer, so an extra call in a frame speeds those up.
 */
#include "battle/battle_drawing.h"

#include <cstdio>
#include <cstdlib>

#include "audio/music_player.h"
#include "audio/sound_effect_pool.h"
#include "base/game_globals.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/status_icons.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "graphics/menu_drawing.h"
#include "graphics/screen.h"
#include "input/controller.h"

namespace {

constexpr u16 TARGET_SOLID = 2;
constexpr u8 SELF_TINTING_ABILITY = 55;
constexpr u16 MESH_BURST = 2;
constexpr u16 QUAD_BURST_IMAGE = 6;
// A popup rises for its first frames, then stays until it is freed.
constexpr u8 POPUP_RISE_FRAMES = 4;
// Ages 0 to 25 are each drawn, so a popup lasts 26 advancing draws.
constexpr u8 POPUP_LAST_AGE = 25;

// Everyone shares column 0 while the party is not united, so two members shown then would cover
// each other.
u8 ShownColumnOf(u8 member) {
    return partyBlock.partyUnited == 1 ? member : 0;
}

// ProjectToScreen works in place: sx and sy carry the world x and y in and the screen position
// out. Callers pass z negated, as the drawn world runs the other way along that axis.
void Project(f32 x, f32 y, f32 z, f32* sx, f32* sy) {
    *sx = x;
    *sy = y;
    graphicsDevice.ProjectToScreen(sx, sy, z);
}

// x and y are the centre of the cell. The quad is placed, mapped and uploaded anew for each cell
// because they all share it.
void StatusCell(f32 x, f32 y, f32 w, f32 h, f32 u, f32 v, f32 du, f32 dv) {
    graphicsDevice.PlaceQuad(x, y, w, h, 0, BATTLE_QUAD_STATUS);
    graphicsDevice.SetQuadUV(u, v, du, dv, BATTLE_QUAD_STATUS);
    graphicsDevice.UploadQuad(BATTLE_QUAD_STATUS);
    graphicsDevice.DrawQuad(BATTLE_QUAD_STATUS);
}

// A threshold of 0 counts as reached at once.
bool FlightSucceeded() {
    return static_cast<u32>(battleState.escapeThreshold) <= battleState.escapeCounter;
}

// Labels the controlled member's target just above its head. When that point lies off the screen,
// the label stays at the edge and the arrow beside it points toward the enemy.
void DrawTargetMarker() {
    const PartyMember& c = partyBlock.members[battleState.controlledMember & 3];
    if (c.target < FIRST_ENEMY_SLOT || c.target >= COMBATANT_SLOTS) return;
    const EnemyActor& e = battleState.enemies[c.target - FIRST_ENEMY_SLOT];
    // A target removed under a running action has nothing left to mark.
    if (e.presence == 0) return;
    f32 sx = 0, sy = 0;
    Project(e.x, e.y + e.height, -e.z, &sx, &sy);
    sy -= 16;
    // The clamped X and Y are compared with sx and sy below to tell which edge was crossed. The
    // compare is exact, since an unclamped value is copied unchanged.
    f32 X = sx < 28 ? 28 : sx > 612 ? 612 : sx;
    f32 Y = sy < 16 ? 16 : sy > 464 ? 464 : sy;
    StatusCell(X, Y, 32, 8, 0.75f, 0.125f, 0.25f, 0.0625f);
    f32 ax = X, ay = Y, u = 0, v = 0;
    // Not past a side edge: the arrow goes above the label if the target is off the top, and
    // otherwise below it, which is also the usual case with the target in view.
    if (X == sx) {
        if (Y > sy) {
            ay = Y - 10;
            u = 0.8125f, v = 0.25f;
        } else {
            ay = Y + 10;
            u = 0.8125f, v = 0.1875f;
        }
    } else {
        // Past the right edge, for example sx = 700 and sy = 100, X becomes 612, the arrow sits at
        // 634 and the plain sideways picture is used.
        ax = X > sx ? X - 22 : X + 22;
        bool left = X > sx;
        if (Y > sy) {
            ay = Y - 10;
            u = left ? 0.875f : 0.75f, v = 0.25f;
        } else if (Y < sy) {
            ay = Y + 10;
            u = left ? 0.75f : 0.875f, v = 0.1875f;
        } else {
            u = 0.9375f, v = left ? 0.25f : 0.1875f;
        }
    }
    StatusCell(ax, ay, 8, 8, u, v, 0.0625f, 0.0625f);
}

void DrawMemberPanel(u8 animate) {
    screen.DrawWindowFrame(0, 0, 640, 96);
    // The centre of the controlled member's column: for member 2 it is 324, halfway along the
    // gauges that run from 268 to 380.
    f32 hx = partyBlock.partyUnited == 1 ? 128.0f * battleState.controlledMember + 68 : 68;
    graphicsDevice.SetTargetQuadColor(96, 128, 64, 255, TARGET_SOLID);
    graphicsDevice.PlaceTargetQuad(hx, 48, 128, 80, 0, TARGET_SOLID);
    graphicsDevice.UploadTargetQuad(TARGET_SOLID);
    graphicsDevice.DrawTargetQuad(TARGET_SOLID);
    for (u8 m = 0; m < PARTY_SIZE; ++m) {
        if (!IsActingMember(m)) continue;
        const PartyMember& p = partyBlock.members[m];
        f32 x0 = 128.0f * ShownColumnOf(m) + 12;
        DrawGauge(x0, 31, 112, 4, p.hp, p.maxHp, BATTLE_QUAD_STATUS);
        DrawGauge(x0, 47, 112, 4, p.ap, p.maxAp, BATTLE_QUAD_STATUS);
        DrawGauge(x0, 63, 112, 4, p.en, 255, BATTLE_QUAD_STATUS);
        DrawStatusIcons(x0 + 7, 79, 14, 16, &p, BATTLE_QUAD_STATUS);
        // The small state picture differs between an idle member and one in any other state.
        f32 u = GetActorStateClass(&p) != ACTOR_IDLE ? 0.375f : 0.3125f;
        StatusCell(x0 + 103, 79, 14, 14, u, 0.0625f, 0.0625f, 0.0625f);
    }
    StatusCell(540, 48, 48, 48, battleState.itemCooldown == 0 ? 0.5f : 0.625f, 0, 0.125f, 0.125f);
    StatusCell(604, 48, 48, 48, animate ? 0.75f : 0.875f, 0, 0.125f, 0.125f);
}

// DrawBattleScene calls this only with a counter above 0 and returns earlier once the threshold is
// reached, so the bar is neither empty nor full.
void DrawEscapeGauge() {
    const PartyMember& c = partyBlock.members[battleState.controlledMember & 3];
    f32 px = 0, py = 0;
    Project(c.x, c.y + 36, -c.z, &px, &py);
    StatusCell(px, py - 16, 128, 32, 0, 0.25f, 0.5f, 0.125f);
    DrawProgressGauge(px - 54, py - 9, 108, 10, battleState.escapeCounter,
                      static_cast<u32>(battleState.escapeThreshold), BATTLE_QUAD_STATUS);
}

void DrawText(const char* text, i32 left, i32 top, i32 right, i32 bottom, u32 format, u16 font) {
    Rect r;
    // A null text is drawn as an empty string.
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    graphicsDevice.DrawString(text ? text : "", &r, format, font);
}

// Renders the field into target 0, shrinks it into target 1 and stretches that over the screen, so
// each small pixel becomes a block. With s = 3 the small picture is 40 by 30 and a block is 16
// pixels wide.
void MosaicFrame(u8 s, u8 level) {
    f32 a = static_cast<f32>(320 >> s), b = static_cast<f32>(240 >> s);
    graphicsDevice.BeginScene();
    graphicsDevice.SetRenderTarget(0);
    graphicsDevice.Clear();
    DrawFieldFrame();
    graphicsDevice.SetRenderTarget(1);
    graphicsDevice.Clear();
    // The border cut from the picture doubles with each level: 1/1024 of the width per side at
    // level 1, 16/1024 at level 5. This zooms in slightly as the blocks grow.
    f32 d = static_cast<f32>(1u << ((level - 1) & 31));
    graphicsDevice.PlaceTargetQuad(static_cast<f32>(static_cast<i32>(a) / 2),
                                   static_cast<f32>(static_cast<i32>(b) / 2), a, b, 0, 0);
    graphicsDevice.SetTargetQuadUV(d / 1024, d / 512, 1 - 2 * d / 1024, 1 - 2 * d / 512, 0);
    graphicsDevice.UploadTargetQuad(0);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    graphicsDevice.DrawTargetQuad(0);
    // The screen has to be the target again before the small picture is stretched, or it would be
    // drawn into a texture instead.
    graphicsDevice.RestoreRenderTarget();
    graphicsDevice.PlaceTargetQuad(320, 240, 640, 480, 0, 1);
    graphicsDevice.SetTargetQuadUV(0, 0, a / 512, b / 256, 1);
    graphicsDevice.UploadTargetQuad(1);
    graphicsDevice.DrawTargetQuad(1);
    graphicsDevice.EndScene();
}

} // namespace

u16 SpriteQuadOf(const Actor* actor) {
    u16 sheet = battleState.objectLayer ? battleState.objectLayer->GetObjectSheet(actor->slot) : 0;
    // An object without a sheet falls back to the quad of sheet 0, as does a missing layer.
    if (sheet == 0xFFFF) sheet = 0;
    return static_cast<u16>(BATTLE_WORLD_QUAD_SHEETS + sheet);
}

// The first match wins: a defeated enemy, then bind, paralysis and poison. When keep comes back
// true the returned 0 is no colour, and DrawActorSprite leaves the quad's colour as it is.
u32 SpriteTintOf(const Actor* a, bool* keep) {
    *keep = false;
    if (a->slot >= FIRST_ENEMY_SLOT && a->hp == 0) {
        const EnemyActor* e = AsEnemy(const_cast<Actor*>(a));
        // Red and green follow presence while blue stays full: presence 4 gives 0xFF2020FF and 31
        // gives 0xFFF8F8FF. The byte holds no more than 31 steps of 8.
        u8 p = static_cast<u8>(8 * (e ? e->presence : 0));
        return 0xFF0000FFu | static_cast<u32>(p) << 16 | static_cast<u32>(p) << 8;
    }
    if (a->ailments & AILMENT_BIND) return 0xFF0000FF;
    if (a->ailments & AILMENT_PARALYSIS) return 0xFFFFFF00;
    if (a->ailments & AILMENT_POISON) return 0xFF00FF00;
    if ((a->actionFlags & ACTION_STARTED) && a->actionRoutine &&
        a->actionRoutine == actionDispatch.abilities[SELF_TINTING_ABILITY]) {
        *keep = true;
        return 0;
    }
    return 0xFFFFFFFF;
}

void DrawActorSprite(Actor* actor, u8 animate) {
    FieldObjectLayer* layer = battleState.objectLayer;
    if (!layer) return;
    u16 w = SpriteQuadOf(actor);
    layer->SetPosition(actor->x, actor->y, actor->z, actor->slot);
    bool keep = false;
    u32 tint = SpriteTintOf(actor, &keep);
    // Quads belong to sheets, not actors, so the colour is set for each actor, white included;
    // otherwise a tint could pass to the next one with the same sheet. It must be set before the
    // upload.
    if (!keep)
        graphicsDevice.SetWorldQuadColor(static_cast<u8>(tint >> 24), static_cast<u8>(tint >> 16),
                                         static_cast<u8>(tint >> 8), static_cast<u8>(tint), w);
    graphicsDevice.UploadWorldQuad(w);
    if (animate)
        layer->DrawObject(actor->slot);
    else
        layer->DrawObjectPlain(actor->slot);
}

void DrawActorShadow(const Actor* actor) {
    if (battleState.objectLayer) battleState.objectLayer->DrawShadow(actor->slot);
}

// The order is fixed: arena, sprites, shadows and action effects in 3D, then everything flat on
// top. Without an object layer nothing is drawn at all.
void DrawBattleScene(u8 animate, u8 showMemberPanel, u8 showEnemyPanel) {
    FieldObjectLayer* layer = battleState.objectLayer;
    if (!layer) return;
    graphicsDevice.SetDrawMode(DRAW_MODE_3D);
    for (u16 q = 0; q < 6; ++q)
        graphicsDevice.DrawWorldQuad(q);

    // Only the members in this battle: the others are neither drawn nor
    // asked for effects.
    layer->BeginSpriteDraw();
    u8 a = animate;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        Actor* actor = CombatantOfSlot(slot);
        if (slot < FIRST_ENEMY_SLOT ? !IsActingMember(slot)
                                    : battleState.enemies[slot - FIRST_ENEMY_SLOT].presence == 0)
            continue;
        // During a screen attack only the combatant whose turn it is gets animated for certain.
        // With the turn at slot 5, slot 5 moves, higher slots stand still and lower ones follow
        // animate.
        if (battleState.screenAttackCount) {
            if (slot == battleState.screenAttackTurn)
                a = 1;
            else if (slot > battleState.screenAttackTurn)
                a = 0;
        }
        DrawActorSprite(actor, a);
    }
    // Shadows need their own draw setup, hence a second walk over the same slots instead of
    // drawing each with its sprite.
    layer->BeginShadowDraw();
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        if (slot < FIRST_ENEMY_SLOT ? !IsActingMember(slot)
                                    : battleState.enemies[slot - FIRST_ENEMY_SLOT].presence == 0)
            continue;
        DrawActorShadow(CombatantOfSlot(slot));
    }

    // The flag is 1 just around these calls, which lets an action routine tell a drawing call from
    // its other calls.
    battleState.drawPass = 1;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        // Enemies are not tested for presence here, so a started action goes on drawing its effect
        // after its enemy has left the arena.
        if (slot < FIRST_ENEMY_SLOT && !IsActingMember(slot)) continue;
        Actor* actor = CombatantOfSlot(slot);
        if ((actor->actionFlags & ACTION_STARTED) && actor->actionRoutine) actor->actionRoutine(actor);
    }
    battleState.drawPass = 0;

    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    if (showMemberPanel) DrawTargetMarker();
    DrawDamagePopups(animate);
    // After a successful escape the popups still finish, but the panels and the escape gauge are
    // gone.
    if (FlightSucceeded()) return;
    if (showMemberPanel) DrawMemberPanel(animate);
    if (showEnemyPanel) screen.DrawWindowFrame(320, 392, 320, 88);
    if (battleState.escapeCounter > 0 && showMemberPanel) DrawEscapeGauge();
}

// Fills glyphs with centre positions and picture coordinates and returns how many are used. That
// is at least one, since even 0 prints a digit, and BoxOfPopup relies on it. Digits beyond
// POPUP_GLYPH_MAX are left out.
u32 LayOutDamagePopup(const DamagePopup& p, PopupGlyph glyphs[POPUP_GLYPH_MAX]) {
    f32 cells[POPUP_GLYPH_MAX][2];
    u32 n = 0;
    if (p.kind == POPUP_AP) {
        cells[n][0] = 0.25f, cells[n++][1] = 0.625f;
        cells[n][0] = 0.375f, cells[n++][1] = 0.625f;
    } else if (p.kind == POPUP_EN) {
        cells[n][0] = 0.5f, cells[n++][1] = 0.625f;
        cells[n][0] = 0.625f, cells[n++][1] = 0.625f;
    }
    char digits[16];
    // Negating as unsigned also works for the lowest i32, which has no positive counterpart.
    u32 magnitude = p.value < 0 ? 0u - static_cast<u32>(p.value) : static_cast<u32>(p.value);
    std::snprintf(digits, sizeof digits, "%u", magnitude);
    for (const char* c = digits; *c && n < POPUP_GLYPH_MAX; ++c) {
        u32 d = static_cast<u32>(*c - '0');
        // Digits lie eight to a row in the sheet: 7 is at (0.875, 0.5), while 8 and 9 start the
        // next row at v = 0.625.
        cells[n][0] = static_cast<f32>(d % 8) * 0.125f;
        cells[n++][1] = 0.5f + static_cast<f32>(d / 8) * 0.125f;
    }
    f32 sx = 0, sy = 0;
    // The height grows by 8 world units per age up to age 4, then stays at 32.
    u8 rise = p.age < POPUP_RISE_FRAMES ? p.age : POPUP_RISE_FRAMES;
    Project(p.x, p.y + 8.0f * rise, -p.z, &sx, &sy);
    // Centres the row on the projected point, taking half a glyph as 8 pixels: three glyphs start
    // 16 to its left.
    f32 x = sx - 8.0f * static_cast<f32>(n - 1);
    f32 y = sy + POPUP_GLYPH_SIZE * static_cast<f32>(p.row);
    for (u32 i = 0; i < n; ++i)
        glyphs[i] = PopupGlyph{x + POPUP_GLYPH_SIZE * static_cast<f32>(i), y, cells[i][0], cells[i][1]};
    return n;
}

namespace {

// A popup's glyphs tile one row, so two popups overlap on the screen exactly
// when these boxes do; a sliver below a sixteenth of a pixel is rounding.
struct PopupBox {
    f32 left, right, top, bottom;
};

PopupBox BoxOfPopup(const DamagePopup& p) {
    PopupGlyph glyphs[POPUP_GLYPH_MAX];
    u32 n = LayOutDamagePopup(p, glyphs);
    constexpr f32 HALF = POPUP_GLYPH_SIZE / 2 - 1.0f / 16;
    return {glyphs[0].x - HALF, glyphs[n - 1].x + HALF, glyphs[0].y - HALF, glyphs[0].y + HALF};
}

bool BoxesOverlap(const PopupBox& a, const PopupBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether fresh, made now at its row, meets other while it rises: past that
// both stay where they are.
bool PopupsMeet(const DamagePopup& fresh, const DamagePopup& other) {
    // Copies are aged here, so the popups on show keep their own age. With other at age 24 only
    // two steps are compared, since it is freed after 25; with other at age 3 all five are.
    DamagePopup a = fresh, b = other;
    for (u8 t = 0; t <= POPUP_RISE_FRAMES && other.age + t <= POPUP_LAST_AGE; ++t) {
        a.age = t;
        b.age = static_cast<u8>(other.age + t);
        if (BoxesOverlap(BoxOfPopup(a), BoxOfPopup(b))) return true;
    }
    return false;
}

} // namespace

// Tries rows from 0 upward on a copy and returns the first that stays clear of the same actor's
// other popups. fresh may itself lie in battleState.popups, so it is skipped by address. If no row
// is clear, 0 is returned and the numbers overlap.
u8 FreePopupRow(const DamagePopup& fresh) {
    DamagePopup p = fresh;
    // Each other popup bars a few rows at most; the bound only stops a
    // camera that puts everything on one point.
    for (p.row = 0; p.row < DAMAGE_POPUP_COUNT; ++p.row) {
        bool clear = true;
        for (const DamagePopup& q : battleState.popups)
            if (q.kind != POPUP_FREE && q.actor == fresh.actor && &q != &fresh && PopupsMeet(p, q)) {
                clear = false;
                break;
            }
        if (clear) return p.row;
    }
    return 0;
}

void DrawDamagePopups(u8 advance) {
    for (DamagePopup& p : battleState.popups) {
        if (p.kind == POPUP_FREE) continue;
        PopupGlyph glyphs[POPUP_GLYPH_MAX];
        u32 n = LayOutDamagePopup(p, glyphs);
        // Negative values are told apart by green alone, as the layout prints no sign.
        if (p.value >= 0)
            graphicsDevice.SetQuadColor(255, 255, 255, 255, BATTLE_QUAD_STATUS);
        else
            graphicsDevice.SetQuadColor(255, 0, 255, 0, BATTLE_QUAD_STATUS);
        for (u32 i = 0; i < n; ++i)
            StatusCell(glyphs[i].x, glyphs[i].y, POPUP_GLYPH_SIZE, POPUP_GLYPH_SIZE, glyphs[i].u, glyphs[i].v,
                       0.125f, 0.125f);
        // Without advance the popups are drawn at the same age again, so a halted scene does not
        // use them up.
        if (advance) {
            if (p.age >= POPUP_LAST_AGE)
                p.kind = POPUP_FREE;
            else
                ++p.age;
        }
    }
    // The panels and gauges use this same quad and would otherwise come out green after a negative
    // number.
    graphicsDevice.SetQuadColor(255, 255, 255, 255, BATTLE_QUAD_STATUS);
}

void DrawMemberMarker(u8 member) {
    // In a divided party the argument is ignored and the marker belongs to the controlled member.
    if (partyBlock.partyUnited != 1) member = battleState.controlledMember;
    member &= 3;
    const PartyMember& m = partyBlock.members[member];
    f32 sx = 0, sy = 0;
    Project(m.x, m.y + 36, -m.z, &sx, &sy);
    // The phase runs from 0 to 5 and the whole-number division shows each of three pictures for
    // two calls, at u = 0, 0.0625 and 0.125.
    f32 u = static_cast<f32>(battleState.markerPhase / 2) / 16.0f;
    StatusCell(sx, sy, 8, 8, u, 0.1875f, 0.0625f, 0.0625f);
    if (partyBlock.partyUnited == 1)
        StatusCell(128.0f * member + 68, 10, 14, 14, u, 0.1875f, 0.0625f, 0.0625f);
    else
        StatusCell(68, 16, 8, 8, u, 0.1875f, 0.0625f, 0.0625f);
    battleState.markerPhase = battleState.markerPhase >= 5 ? 0 : static_cast<u8>(battleState.markerPhase + 1);
}

void DrawBurstEffect(f32 x, f32 y, f32 z, f32 radius) {
    graphicsDevice.SetTranslation(x, y, -z);
    graphicsDevice.SetScaling(2 * radius, 2 * radius, 2 * radius);
    graphicsDevice.SetRotation(0, 0, 0);
    graphicsDevice.UpdateMeshMatrix(MESH_BURST);
    graphicsDevice.SetMeshStageTexture(0, QUAD_BURST_IMAGE, MESH_BURST);
    graphicsDevice.DrawMeshWithStageTexture(MESH_BURST);
}

// Shares its mesh with DrawBurstEffect, so the picture that one sets has to be cleared here or it
// would show on the plain burst too.
void DrawPlainBurstEffect(f32 x, f32 y, f32 z, f32 radius) {
    graphicsDevice.SetTranslation(x, y, -z);
    graphicsDevice.SetScaling(2 * radius, 2 * radius, 2 * radius);
    graphicsDevice.SetRotation(0, 0, 0);
    graphicsDevice.UpdateMeshMatrix(MESH_BURST);
    graphicsDevice.ClearMeshStageTexture(0, MESH_BURST);
    graphicsDevice.DrawMeshWithStageTexture(MESH_BURST);
}

// Expects an open text batch, which it leaves open. The names and figures vanish once the escape
// has succeeded, but the ability banner is still shown.
void DrawBattleHud(u8 showMembers, u8 showEnemies) {
    if (battleState.escapeCounter < static_cast<u32>(battleState.escapeThreshold)) {
        if (showMembers) {
            char line[32];
            for (u8 m = 0; m < PARTY_SIZE; ++m) {
                if (!IsActingMember(m)) continue;
                const PartyMember& p = partyBlock.members[m];
                i32 x0 = 128 * ShownColumnOf(m) + 12;
                DrawText(p.name.Get(), x0, 12, x0 + 128, 20, TEXT_LEFT, BATTLE_FONT_MEMBERS);
                // The colour belongs to the font and not to the text, so it is set again before
                // each figure and returned to white after the last member.
                SetFontColorArgb(HpTextColor(p.hp, p.maxHp), BATTLE_FONT_FIGURES);
                std::snprintf(line, sizeof line, "HP%5u/%4u", p.hp, p.maxHp);
                DrawText(line, x0, 20, x0 + 128, 28, TEXT_LEFT, BATTLE_FONT_FIGURES);
                SetFontColorArgb(HpTextColor(p.ap, p.maxAp), BATTLE_FONT_FIGURES);
                std::snprintf(line, sizeof line, "AP%5u/%4u", p.ap, p.maxAp);
                DrawText(line, x0, 36, x0 + 128, 44, TEXT_LEFT, BATTLE_FONT_FIGURES);
                SetFontColorArgb(HpTextColor(p.en, 255), BATTLE_FONT_FIGURES);
                std::snprintf(line, sizeof line, "EN%5u/ 255", p.en);
                DrawText(line, x0, 52, x0 + 128, 60, TEXT_LEFT, BATTLE_FONT_FIGURES);
            }
            SetFontColorArgb(0xFFFFFFFF, BATTLE_FONT_FIGURES);
        }
        if (showEnemies) {
            for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
                const EnemyActor& e = battleState.enemies[i];
                if (e.presence == 0 || e.hp == 0) continue;
                // Names fill two columns of four by slot: enemy 5 goes to x = 492, y = 420. A
                // defeated enemy leaves its place empty and the others do not move up.
                i32 top = 404 + 16 * (i % 4);
                DrawText(e.name.Get(), 332 + 160 * (i / 4), top, 628, top + 16, TEXT_LEFT, BATTLE_FONT_NAMES);
            }
        }
    }
    // The banner shows only while the timer is above 210 and the count stops there, so a timer set
    // to 255 gives 45 calls.
    if (battleState.bannerTimer > 210) {
        // The frame is made of quads, so the text batch is closed around it and opened again for
        // the banner's own text.
        graphicsDevice.EndText();
        graphicsDevice.SetDrawMode(DRAW_MODE_2D);
        screen.DrawWindowFrame(192, 432, 256, 40);
        graphicsDevice.BeginText();
        DrawText(battleState.abilityBanner, 204, 444, 436, 460, TEXT_CENTER, BATTLE_FONT_NAMES);
        --battleState.bannerTimer;
    }
}

// The scene moves on even while the text is held back. True comes only from the call in which the
// message is finished, which also clears resultShown.
bool DrawBattleMessage(u8 showText) {
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    DrawBattleScene(1, 0, 0);
    if (!showText) return false;
    screen.DrawWindowFrame(0, 392, 640, 88);
    bool read = screen.DrawMessageText(battleState.resultText, &battleState.resultReveal, pressed);
    if (read) battleState.resultShown = 0;
    return read;
}

// Expects step 0 and countdown 3 at the start. Each step lasts four calls, so steps 0 to 7 draw 32
// frames and step 8 three more; the 36th call draws nothing and returns true.
bool PlayEncounterTransition(u8* step, u8* countdown, u8* level) {
    if (*step == 0 && *countdown == 3) {
        // Track and position are saved before the music is stopped, as they could not be read
        // reliably afterwards. Track 255 has no position, so 0 is stored.
        gameGlobals.savedMusic = gameGlobals.currentMusicTrack;
        gameGlobals.savedMusicPosition = gameGlobals.savedMusic == 255 ? 0 : musicPlayer.GetPosition();
        PlayMusic(255);
        soundEffectPool.Play(0, 6);
    }
    // Taken before the step moves on, so the last frame of a step keeps its block size but already
    // uses the next level's border.
    u8 s = *step;
    if (*countdown > 0) {
        --*countdown;
    } else {
        *countdown = 3;
        if (*step >= 8) return true;
        ++*step;
        ++*level;
    }
    MosaicFrame(s, *level);
    return false;
}
