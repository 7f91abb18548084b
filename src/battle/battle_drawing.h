// What every battle scene draws: the arena, the combatants with their tints
// and shadows, the effects of the running actions, the target marker, the
// rising damage numbers and the status display; the battle's message
// window; and the mosaic that leads from the field into a battle.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

struct DamagePopup;

void DrawBattleScene(u8 animate, u8 showMemberPanel, u8 showEnemyPanel);
void DrawActorSprite(Actor* actor, u8 animate);
void DrawActorShadow(const Actor* actor);
// Ages the popups (and frees the old ones) only when advance is set.
void DrawDamagePopups(u8 advance);

// A popup's glyph as it is drawn: a square cell of the status atlas (corner
// u, v) placed by its centre on the screen.
struct PopupGlyph {
    f32 x, y, u, v;
};
constexpr u32 POPUP_GLYPH_MAX = 16;
constexpr f32 POPUP_GLYPH_SIZE = 16;
// Where DrawDamagePopups puts a popup's label and digits, in the camera now
// set; gives their count.
u32 LayOutDamagePopup(const DamagePopup& p, PopupGlyph glyphs[POPUP_GLYPH_MAX]);
// The row a new popup is to take: the lowest at which, from its first frame
// until it has risen, it is drawn clear of every other live popup of its
// combatant, in the camera now set.
u8 FreePopupRow(const DamagePopup& fresh);
void DrawMemberMarker(u8 member);
// For the action routines' draw pass: the burst model with and without its
// image.
void DrawBurstEffect(f32 x, f32 y, f32 z, f32 radius);
void DrawPlainBurstEffect(f32 x, f32 y, f32 z, f32 radius);
// Inside a text bracket; leaves it open.
void DrawBattleHud(u8 showMembers, u8 showEnemies);
// True when the player has read the result message.
bool DrawBattleMessage(u8 showText);
// One frame of the transition; true on the call after its last frame.
bool PlayEncounterTransition(u8* step, u8* countdown, u8* level);

// The world quad a combatant's tint goes to: the one its sheet's billboards
// use.
u16 SpriteQuadOf(const Actor* actor);
// The tint DrawActorSprite gives, 0xAARRGGBB; *keep set when the running
// action tints the sprite itself.
u32 SpriteTintOf(const Actor* actor, bool* keep);
