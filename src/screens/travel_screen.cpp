/*
 * Shows the camp's travel screen and carries out the trip chosen on it. A united party has one
 * destination, fixed by the map it is on; a split party gets a panel for each character other than
 * the current one, and travelling switches to that character. TravelScreenHandler reads keys only
 * in CAMP_INPUT; a confirm or cancel starts a fade, and Travel or the return to the main menu
 * happens when that fade ends. Panels and destinations both go through TravelPanelMember, so the
 * highlighted panel is the one travelled to.
 */
#include <cstdio>
#include <cstring>

#include "base/string_util.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/data_records.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "screens/camp_menu.h"
#include "screens/camp_screens.h"
#include "screens/menu_kit.h"
#include "screens/new_game.h"
#include "screens/screen_helpers.h"

namespace {

using namespace camp_slot;
using platform::Sjis;

// Indexed by party member, not by panel, and converted with Sjis where it is drawn.
constexpr const char* HOME_LABELS[PARTY_SIZE] = {"本州", "北海道", "四国", "九州"};
constexpr u8 PANELS = PARTY_SIZE - 1;

// The selected panel, kept in the camp's shared screen words so that it lasts from frame to frame.
u16& Cursor() {
    return campState.screenWords[0];
}

// Makes the same test as UnitedDestination, a missing name counting as no match in both; the two
// have to change together, or the label would announce another place than the trip reaches.
bool OnFirstWorld() {
    const char* here = partyBlock.mapName[0].Get();
    return here && std::strcmp(here, "fm_1") == 0;
}

// The trip at the end of the fade. False, with the party where it was and
// the camp still open, when the destination's map cannot be read.
bool Travel() {
    PartyBlock& p = partyBlock;
    if (p.partyUnited == 1) {
        TravelDestination to = UnitedDestination(p.mapName[0].Get());
        // The place is written only once the map has been entered, so a failed entry leaves the
        // stored coordinates alone.
        if (!EnterMap(to.map)) return false;
        p.mapX[0] = to.x;
        p.mapZ[0] = to.z;
        p.mapFloor[0] = 0;
    } else {
        u8 left = p.currentMember & 3;
        // The remainder keeps the panel within 0..2, so the member found is within 0..3 and is not
        // the one being left.
        u8 to = TravelPanelMember(static_cast<u8>(Cursor() % PANELS), left);
        f32 y = 0;
        // Position and floor are taken before EnterMap, while the field layer still holds the map
        // being left. They stay in locals until the entry succeeds.
        f32 x = p.mapX[left], z = p.mapZ[left];
        fieldObjectLayer.GetPosition(&x, &y, &z, 0);
        u8 floor = fieldObjectLayer.FindNearestFloor(0);
        // The destination's name is replaced by the copy the entry makes.
        OwnedText destination = OwnedText::CopyOf(DataNameOrEmpty(p.mapName[to].Get()));
        // Switched before the entry and put back if it fails, so the party does not end up on a
        // character whose map was not loaded.
        p.currentMember = to;
        if (!EnterMap(destination.Get())) {
            p.currentMember = left;
            return false;
        }
        // Where the character left stands, to come back to.
        p.mapX[left] = x;
        p.mapZ[left] = z;
        // 255 means no floor was found; the floor stored earlier is then kept.
        if (floor != 255) p.mapFloor[left] = floor;
    }
    SelectMember(p.currentMember);
    // Comes after the stored places are written, since the united branch has only just set the one
    // to stand at.
    StandAtStoredPlace();
    return true;
}

void DrawMemberPanel(u8 k, u8 m) {
    PartyMember& p = partyBlock.members[m];
    // Panels fill a two-by-two grid by index: the low bit is the column and k / 2, an integer
    // division, the row. Panel 2 lands at (0, 240), and the lower right quarter stays empty.
    f32 x0 = 320.0f * (k & 1), y0 = 240.0f * (k / 2);
    screen.DrawWindowFrame(static_cast<u16>(x0), static_cast<u16>(y0), 320, 240);
    if (k == Cursor()) DrawHighlightBar(x0 + 160.0f, y0 + 120.0f, 304.0f, 224.0f, TARGET_BAR);
    DrawMemberIcon(x0 + 60.0f, y0 + 120.0f, 96.0f, 96.0f, 1, 0, static_cast<u8>(QUAD_SHEETS + m));
    DrawGauge(x0 + 128.0f, y0 + 59.0f, 180.0f, 6.0f, p.hp, p.maxHp, QUAD_GAUGES);
    DrawGauge(x0 + 128.0f, y0 + 83.0f, 180.0f, 6.0f, p.ap, p.maxAp, QUAD_GAUGES);
    u32 span = ExperienceSpanOfLevel(&p), toNext = ExperienceToNextLevel(&p);
    // The bar shows what has been earned within the level: a span of 100 with 30 still to go fills
    // 70. The subtraction is unsigned, so toNext must not exceed the span.
    DrawExpGauge(x0 + 128.0f, y0 + 155.0f, 180.0f, 6.0f, span - toNext, span, QUAD_GAUGES);
}

// Kept apart from DrawMemberPanel because it has to run between BeginText and EndText. Its rows
// leave gaps for the gauges: the HP text ends at y0 + 56 and its gauge starts at y0 + 59.
void DrawMemberPanelTexts(u8 k, u8 m) {
    PartyMember& p = partyBlock.members[m];
    i32 x0 = 320 * (k & 1), y0 = 240 * (k / 2);
    i32 left = x0 + 128, right = x0 + 308;
    char text[64];
    DrawTextIn(DataNameOrEmpty(p.name.Get()), {left, y0 + 16, right, y0 + 32}, TEXT_LEFT, FONT_SMALL,
               MENU_TEXT_NORMAL);
    std::snprintf(text, sizeof text, "HP%5u/%4u", static_cast<unsigned>(p.hp),
                  static_cast<unsigned>(p.maxHp));
    DrawTextIn(text, {left, y0 + 40, right, y0 + 56}, TEXT_LEFT, FONT_SMALL, HpTextColor(p.hp, p.maxHp));
    std::snprintf(text, sizeof text, "AP%5u/%4u", static_cast<unsigned>(p.ap),
                  static_cast<unsigned>(p.maxAp));
    DrawTextIn(text, {left, y0 + 64, right, y0 + 80}, TEXT_LEFT, FONT_SMALL, HpTextColor(p.ap, p.maxAp));
    // The rows below pass no colour of their own, so the HP and AP colouring is undone here first.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    std::snprintf(text, sizeof text, Sjis("レベル%4u"), static_cast<unsigned>(p.level));
    DrawTextIn(text, {left, y0 + 88, right, y0 + 104}, TEXT_LEFT, FONT_SMALL);
    std::snprintf(text, sizeof text, Sjis("経験値%15u"), static_cast<unsigned>(p.experience));
    DrawTextIn(text, {left, y0 + 112, right, y0 + 128}, TEXT_LEFT, FONT_SMALL);
    std::snprintf(text, sizeof text, Sjis("次のレベルまで%7u"),
                  static_cast<unsigned>(ExperienceToNextLevel(&p)));
    DrawTextIn(text, {left, y0 + 136, right, y0 + 152}, TEXT_LEFT, FONT_SMALL);
}

} // namespace

u8 TravelPanelMember(u8 cursor, u8 currentMember) {
    // Closes the gap left by the current character: with member 1 current, panels 0, 1, 2 show
    // members 0, 2, 3.
    return cursor < currentMember ? cursor : static_cast<u8>(cursor + 1);
}

TravelDestination UnitedDestination(const char* fromMap) {
    // The comparison is exact: "fm_1" leads to "fm_01", while any other name, "fm_01" included, or
    // a null one leads to "dm_27_1".
    if (fromMap && std::strcmp(fromMap, "fm_1") == 0) return {"fm_01", 1152.0f, 144.0f};
    return {"dm_27_1", 144.0f, 112.0f};
}

void TravelScreenHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    if (g.sceneFlag != CAMP_INPUT) {
        // Copied before the step, so the end of the fade is judged by the direction it ran in,
        // whatever StepCampFade does to the flag.
        u8 flag = g.sceneFlag;
        if (StepCampFade(alpha)) {
            if (flag == CAMP_FADE_BACK) {
                g.sceneState = CAMP_MAIN_MENU;
            } else if (Travel()) {
                // The map's graphics have replaced the camp's.
                return;
            }
        }
    } else {
        // A united party has a single destination, so there is no cursor to move and only the
        // buttons are listened to.
        u8 listen = LISTEN_BUTTONS | (partyBlock.partyUnited == 1 ? 0 : LISTEN_HORIZONTAL | LISTEN_VERTICAL);
        MenuKey key = ReadMenuKey(direction, pressed, listen);
        switch (key) {
        case MenuKey::CONFIRM:
            // Travel may have ended here since the screen opened: nothing,
            // not even a sound.
            if (CanMoveHere()) {
                menu_sound::Play(menu_sound::CONFIRM);
                g.sceneFlag = CAMP_FADE_ON;
            }
            break;
        case MenuKey::CANCEL:
            menu_sound::Play(menu_sound::CANCEL);
            g.sceneFlag = CAMP_FADE_BACK;
            break;
        case MenuKey::LEFT:
        case MenuKey::RIGHT:
            menu_sound::Play(menu_sound::CURSOR);
            // Masking drops the row bit, so the cursor cannot reach the empty fourth place: from
            // panel 2 either key goes to 1, from 1 to 0.
            Cursor() = (Cursor() & 1) ^ 1;
            break;
        case MenuKey::UP:
        case MenuKey::DOWN:
            menu_sound::Play(menu_sound::CURSOR);
            // Here the column bit is dropped: panels 0 and 1 both go to 2, and 2 goes back to 0.
            Cursor() = (Cursor() & 2) ^ 2;
            break;
        default:
            break;
        }
    }
    DrawTravelScreen();
    DrawFadeOverlay(alpha);
}

void DrawTravelScreen() {
    if (partyBlock.partyUnited == 1) {
        screen.DrawWindowFrame(0, 0, 320, 240);
        DrawHighlightBar(160.0f, 120.0f, 304.0f, 224.0f, TARGET_BAR);
        graphicsDevice.BeginText();
        const char* label = OnFirstWorld() ? "地球\n本州\n恐山前" : "月\n月面都市\n光の道前";
        DrawTextIn(Sjis(label), {123, 100, 308, 140}, TEXT_LEFT, FONT_LARGE, MENU_TEXT_NORMAL);
        graphicsDevice.EndText();
        return;
    }
    const u8 current = partyBlock.currentMember & 3;
    // Stepped once a frame, before the loop, so the blink rate does not depend on the number of
    // panels.
    StepBlinkCounter();
    for (u8 k = 0; k < PANELS; ++k)
        DrawMemberPanel(k, TravelPanelMember(k, current));
    graphicsDevice.BeginText();
    for (u8 k = 0; k < PANELS; ++k)
        DrawMemberPanelTexts(k, TravelPanelMember(k, current));
    // The large labels share the text batch opened above. Member 0, when shown, is in panel 0 at
    // the left edge, which is why its 123 needs no x0 added.
    for (u8 k = 0; k < PANELS; ++k) {
        u8 m = TravelPanelMember(k, current);
        i32 x0 = 320 * (k & 1), y0 = 240 * (k / 2);
        // The first character's label starts a little further left.
        i32 left = m == 0 ? 123 : x0 + 128;
        DrawTextIn(Sjis(HOME_LABELS[m]), {left, y0 + 170, x0 + 308, y0 + 190}, TEXT_LEFT, FONT_LARGE,
                   MENU_TEXT_NORMAL);
    }
    graphicsDevice.EndText();
}
