/*
 * Lets the player choose a party member and push its marker about the formation square, with a
 * panel of values for each member shown. FormationScreenHandler switches between choosing and
 * moving by the MOVING word: choosing steps a cursor over the panels, moving hands the held
 * direction to MoveMarker each frame. StepFormationAxis does the motion for one axis at a time and
 * works solely on its arguments. Positions are written straight into partyBlock, so a move takes
 * effect as it happens.
 */
#include <cmath>
#include <cstdio>

#include "field/field_scenes.h"
#include "gamedata/data_records.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "screens/camp_menu.h"
#include "screens/camp_screens.h"
#include "screens/menu_kit.h"
#include "screens/screen_helpers.h"

namespace {

using namespace camp_slot;

// campState.screenWords of the formation screen.
enum FormationWord : u8 { MOVING, CURSOR, X_VELOCITY, Z_VELOCITY };

// The velocity counts half units, so the top speed is 10 units a frame, reached after 20 frames of
// holding a direction from rest.
constexpr i16 TOP_SPEED = 20;
// Markers closer than this on both axes overlap.
constexpr f32 MARKER_SIZE = 14.0f;
constexpr u32 MOVED_MARKER_COLOR = 0xFF0060FFu;

u16& Word(FormationWord w) {
    return campState.screenWords[w];
}

bool Moving() {
    return Word(MOVING) != 0;
}

// The member the cursor or the player's control names.
u8 MovedMember() {
    // Apart, the cursor has no say and the member under control is the one moved.
    return partyBlock.partyUnited == 1 ? Word(CURSOR) & 3 : partyBlock.currentMember & 3;
}

i32 HeldTowardsLarger(i16 axis) {
    return axis > 0 ? 1 : axis < 0 ? -1 : 0;
}

// One frame of the moved member's marker on both axes, x then z.
void MoveMarker() {
    const u8 b = MovedMember();
    PartyMember& moved = partyBlock.members[b];
    const bool united = partyBlock.partyUnited == 1;
    f32 others[PARTY_SIZE][2];
    u32 count = 0;
    // Apart, the count stays 0, and the marker moves without being stopped by the others.
    for (u8 i = 0; i < PARTY_SIZE && united; ++i)
        if (i != b) {
            others[count][0] = partyBlock.members[i].formationX;
            others[count][1] = partyBlock.members[i].formationZ;
            ++count;
        }
    const PadVector& held = gameGlobals.padDirection;
    // The words are unsigned, so the cast brings the sign back: a stored 0xFFFE is a velocity of
    // -2.
    auto velocity = [](FormationWord w) { return static_cast<i16>(Word(w)); };
    i16 vx = velocity(X_VELOCITY), vz = velocity(Z_VELOCITY);
    StepFormationAxis(vx, moved.formationX, moved.formationZ, HeldTowardsLarger(held.x), others, count);
    // Up the square is towards a smaller z.
    f32 swapped[PARTY_SIZE][2];
    // StepFormationAxis expects the coordinate it moves first and the other second, so the pairs
    // are turned round for z. The x step has already changed formationX, and the z step tests for
    // overlap at that new place.
    for (u32 i = 0; i < count; ++i) {
        swapped[i][0] = others[i][1];
        swapped[i][1] = others[i][0];
    }
    StepFormationAxis(vz, moved.formationZ, moved.formationX, -HeldTowardsLarger(held.z), swapped, count);
    Word(X_VELOCITY) = static_cast<u16>(vx);
    Word(Z_VELOCITY) = static_cast<u16>(vz);
}

void DrawMemberPanel(u8 panel, u8 m) {
    const PartyMember& p = partyBlock.members[m];
    // Panels fill two columns row by row: panel 3 lies at (320, 96) from the first.
    f32 px = 320.0f * (panel & 1), py = 96.0f * (panel / 2);
    // Shifts the formation's coordinates into the square's window: (0, 0) falls 12 pixels in from
    // its left and top edges.
    f32 markerX = p.formationX + 192.0f, markerZ = p.formationZ + 20.0f;
    // Drawn before the icon so that the highlight lies beneath it.
    if (Moving() && m == MovedMember())
        DrawHighlightBar(markerX, markerZ, MARKER_SIZE, MARKER_SIZE, TARGET_BAR, MOVED_MARKER_COLOR);
    DrawMemberIcon(markerX, markerZ, MARKER_SIZE, MARKER_SIZE, 0, 6, static_cast<u8>(QUAD_SHEETS + m));
    DrawMemberIcon(px + 44.0f, py + 336.0f, 64.0f, 64.0f, 1, 0, static_cast<u8>(QUAD_SHEETS + m));
    DrawStatusIcons(px + 92.0f, py + 360.0f, 16.0f, 24, &p, QUAD_GAUGES);
    if (m == partyBlock.currentMember)
        DrawQuadCell(QUAD_ARROW, px + 160.0f, py + 312.0f, 16.0f, 16.0f, {0.5f, 0.0f, 0.5f, 1.0f});
    DrawGauge(px + 176.0f, py + 323.0f, 128.0f, 6.0f, p.hp, p.maxHp, QUAD_GAUGES);
    DrawGauge(px + 176.0f, py + 351.0f, 128.0f, 6.0f, p.ap, p.maxAp, QUAD_GAUGES);
}

// Kept apart from DrawMemberPanel because texts are drawn between BeginText and EndText, after the
// icons and gauges of each panel.
void DrawMemberPanelTexts(u8 panel, u8 m) {
    const PartyMember& p = partyBlock.members[m];
    i32 px = 320 * (panel & 1), py = 96 * (panel / 2);
    char text[32];
    DrawTextIn(DataNameOrEmpty(p.name.Get()), {px + 84, py + 304, px + 308, py + 320}, TEXT_LEFT, FONT_SMALL,
               MENU_TEXT_NORMAL);
    std::snprintf(text, sizeof text, "Lv%4u", static_cast<unsigned>(p.level));
    DrawTextIn(text, {px + 84, py + 328, px + 308, py + 344}, TEXT_LEFT, FONT_SMALL);
    std::snprintf(text, sizeof text, "HP%5u/%4u", static_cast<unsigned>(p.hp),
                  static_cast<unsigned>(p.maxHp));
    DrawTextIn(text, {px + 176, py + 304, px + 308, py + 320}, TEXT_LEFT, FONT_SMALL,
               HpTextColor(p.hp, p.maxHp));
    std::snprintf(text, sizeof text, "AP%5u/%4u", static_cast<unsigned>(p.ap),
                  static_cast<unsigned>(p.maxAp));
    DrawTextIn(text, {px + 176, py + 332, px + 308, py + 348}, TEXT_LEFT, FONT_SMALL,
               HpTextColor(p.ap, p.maxAp));
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
}

} // namespace

void StepFormationAxis(i16& velocity, f32& position, f32 across, i32 held, const f32 (*others)[2],
                       u32 count) {
    if (held > 0) {
        // A turn drops the old speed at once: from -20, pushing the other way gives 1, then 2, and
        // the marker moves one unit in the same frame.
        if (velocity < 0) velocity = 1;
        if (velocity < TOP_SPEED) ++velocity;
    } else if (held < 0) {
        if (velocity > 0) velocity = -1;
        if (velocity > -TOP_SPEED) --velocity;
    } else {
        velocity = 0;
    }
    // Half the velocity, rounded down: from rest a marker pulled towards a
    // smaller value moves at once, one pushed the other way a frame later.
    position += static_cast<f32>(velocity >> 1);
    // An overlapped marker is set back to exactly MARKER_SIZE away, on the side it came from:
    // moving up to 40 against one at 50, it lands on 36. The test is strict, so at a distance of
    // 14 it rests without being pushed again.
    for (u32 i = 0; i < count; ++i)
        if (std::fabs(position - others[i][0]) < MARKER_SIZE &&
            std::fabs(across - others[i][1]) < MARKER_SIZE)
            position = velocity <= 0 ? others[i][0] + MARKER_SIZE : others[i][0] - MARKER_SIZE;
    // After the push: a marker pushed off another by the edge stays inside.
    if (position < FORMATION_MIN) position = FORMATION_MIN;
    if (position > FORMATION_MAX) position = FORMATION_MAX;
}

void FormationScreenHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    if (g.sceneFlag == CAMP_FADE_BACK) {
        if (StepCampFade(alpha)) g.sceneState = CAMP_MAIN_MENU;
    } else {
        // While moving, directions are not taken as menu keys, so a held one leaves the key at
        // NONE and reaches MoveMarker below through the pad's state.
        u8 listen = LISTEN_BUTTONS | LISTEN_MENU | (Moving() ? 0 : LISTEN_HORIZONTAL | LISTEN_VERTICAL);
        MenuKey key = ReadMenuKey(direction, pressed, listen);
        switch (key) {
        case MenuKey::CONFIRM:
            menu_sound::Play(menu_sound::CONFIRM);
            Word(MOVING) = Moving() ? 0 : 1;
            break;
        case MenuKey::CANCEL:
            menu_sound::Play(menu_sound::CANCEL);
            // Ends the move just as confirm does; the marker stays where it was pushed, as its
            // former place is not kept.
            if (Moving())
                Word(MOVING) = 0;
            else
                g.sceneFlag = CAMP_FADE_BACK;
            break;
        case MenuKey::MENU:
            // The cursor's member leads; while moving or apart the button
            // only sounds.
            menu_sound::Play(menu_sound::CONFIRM);
            if (partyBlock.partyUnited == 1 && !Moving()) SelectMember(Word(CURSOR) & 3);
            break;
        case MenuKey::NONE:
            if (Moving()) MoveMarker();
            break;
        default:
            menu_sound::Play(menu_sound::CURSOR);
            // The cursor is a cell of a two by two grid: bit 0 is the column and bit 1 the row.
            // Flipping a bit also wraps, so from 1 both up and down lead to 3.
            Word(CURSOR) ^= key == MenuKey::LEFT || key == MenuKey::RIGHT ? 1 : 2;
            break;
        }
    }
    DrawFormationScreen();
    DrawFadeOverlay(alpha);
}

void DrawFormationScreen() {
    const bool united = partyBlock.partyUnited == 1;
    screen.DrawWindowFrame(180, 8, 280, 280);
    // Placed between the square's window and the panels, so that while a member is being chosen
    // the dimming covers what is drawn so far and leaves the panels bright.
    if (!Moving()) DrawFadeOverlay(CAMP_PANEL_DIM);
    screen.DrawWindowFrame(0, 288, 320, 96);
    screen.DrawWindowFrame(320, 288, 320, 96);
    screen.DrawWindowFrame(0, 384, 320, 96);
    screen.DrawWindowFrame(320, 384, 320, 96);
    // The same number names a panel here and a member in MovedMember. Apart, the bar stays on the
    // first panel; cursor 3 puts its centre at (480, 432).
    u16 cursor = united ? Word(CURSOR) & 3 : 0;
    DrawHighlightBar(320.0f * (cursor & 1) + 160.0f, 96.0f * (cursor / 2) + 336.0f, 304.0f, 80.0f,
                     TARGET_BAR);
    const u8 panels = CampRowCount();
    StepBlinkCounter();
    for (u8 panel = 0; panel < panels; ++panel)
        DrawMemberPanel(panel, CampRowMember(panel));
    graphicsDevice.BeginText();
    for (u8 panel = 0; panel < panels; ++panel)
        DrawMemberPanelTexts(panel, CampRowMember(panel));
    graphicsDevice.EndText();
}
