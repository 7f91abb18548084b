/*
 * Draws one member's status page in the camp menu and handles its input. The handler either steps
 * the fade back to the camp's main menu or reads a key, and draws the page in both cases. Frames,
 * icons and gauges go down first, and the texts follow between BeginText and EndText. The member
 * comes from campState.member and the equipment lines read campState.equippedRecords, so those
 * records have to match that member whenever the page is drawn.
 */
#include <cstdio>

#include "battle/action_dispatch.h"
#include "battle/battle_menu.h"
#include "gamedata/data_records.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/camp_screens.h"
#include "screens/menu_kit.h"
#include "screens/screen_helpers.h"

namespace {

using namespace camp_slot;
using platform::Sjis;

// The format must hold exactly one %u, and a result longer than 63 bytes is cut off. No colour is
// passed on, so the caller sets the font colour before a run of these calls.
void DrawValue(const char* format, u32 value, Rect rect, u32 align = TEXT_LEFT) {
    char text[64];
    std::snprintf(text, sizeof text, Sjis(format), static_cast<unsigned>(value));
    DrawTextIn(text, rect, align, FONT_SMALL);
}

void DrawStatusTexts(PartyMember& p) {
    DrawTextIn(DataNameOrEmpty(p.name.Get()), {12, 12, 308, 32}, TEXT_CENTER, FONT_LARGE, MENU_TEXT_NORMAL);
    DrawGaugeText("HP%6u/%4u", p.hp, p.maxHp, {144, 48, 308, 64}, FONT_SMALL);
    DrawGaugeText("AP%6u/%4u", p.ap, p.maxAp, {144, 80, 308, 96}, FONT_SMALL);
    // The limit 255 stands in the text as well as in the argument, here and in the next two lines.
    // A new limit has to change both, and the matching DrawGauge calls in DrawStatusScreen.
    DrawGaugeText("EN%6u/ 255", p.en, 255, {144, 112, 308, 128}, FONT_SMALL);
    DrawGaugeText("GB%6u/ 255", p.gb, 255, {144, 144, 308, 160}, FONT_SMALL);
    DrawGaugeText("RB%6u/ 255", p.rb, 255, {144, 176, 308, 192}, FONT_SMALL);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    DrawValue("レベル%5u", p.level, {12, 184, 308, 200});

    // Accuracy, defence, psychic power, evasion and weight carry the same labels on both pages:
    // this block prints the base fields, the right page the fields without that prefix.
    DrawValue("腕力%12u", p.baseStrength, {12, 224, 308, 240});
    DrawValue("素早さ%10u", p.baseSpeed, {12, 256, 308, 272});
    DrawValue("命中力%10u", p.baseAccuracy, {12, 288, 308, 304});
    DrawValue("守備力%10u", p.baseDefence, {160, 224, 308, 240});
    DrawValue("念動力%10u", p.basePsychicPower, {160, 256, 308, 272});
    DrawValue("回避力%10u", p.baseEvasion, {160, 288, 308, 304});
    DrawValue("重量%12u", p.baseWeight, {160, 320, 308, 336});

    static const char* const SLOT_FORMATS[4] = {"武器         %s", "盾           %s", "アクセサリ1  %s",
                                                "アクセサリ2  %s"};
    char text[128];
    for (i32 slot = 0; slot < 4; ++slot) {
        // The format, the record and the row share one index, so the order of SLOT_FORMATS must
        // follow that of equippedRecords.
        const ItemFileRecord& record = campState.equippedRecords[slot];
        std::snprintf(text, sizeof text, Sjis(SLOT_FORMATS[slot]), ItemName(record));
        DrawTextIn(text, {12, 352 + 32 * slot, 308, 368 + 32 * slot}, TEXT_LEFT, FONT_SMALL);
    }

    DrawTextIn(Sjis("攻撃属性"), {332, 12, 628, 28}, TEXT_LEFT, FONT_SMALL);
    DrawTextIn(Sjis("防御属性"), {332, 44, 628, 60}, TEXT_LEFT, FONT_SMALL);
    DrawValue("攻撃力%7u", p.strength, {332, 76, 468, 92});
    // Shown in thousandths with the rest cut off: a speed of 0.125 prints as 125.
    DrawValue("移動量%7u", static_cast<u32>(p.walkSpeed * 1000.0f), {332, 108, 468, 124});
    DrawValue("命中力%7u", p.accuracy, {332, 140, 468, 156});
    DrawValue("守備力%7u", p.defence, {492, 76, 628, 92});
    DrawValue("念動力%7u", p.psychicPower, {492, 108, 628, 124});
    DrawValue("回避力%7u", p.evasion, {492, 140, 628, 156});
    DrawValue("重量%9u", p.weight, {492, 172, 628, 188});

    // Two columns, rows 32 apart.
    u8 known = p.abilities.Empty() ? 0 : p.abilityCount;
    for (u8 i = 0; i < known; ++i) {
        AbilityStatus status;
        AbilityStatusOf(&status, p.abilities[i].id);
        // Bit 0 of the index picks the column and the remaining bits the row: ability 5 lands at
        // left 492, top 16 * 4 + 220 = 284.
        i32 left = 160 * (i & 1) + 332, top = 16 * (i & ~1) + 220;
        DrawTextIn(status.name, {left, top, left + 296, top + 16}, TEXT_LEFT, FONT_SMALL,
                   AbilityColor(p, i, false, MENU_TEXT_NORMAL));
    }
    // The list above may end on any ability's colour; the experience lines need the normal one
    // again.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);

    u32 toNext = ExperienceToNextLevel(&p);
    DrawValue("経験値%15u", p.experience, {332, 400, 628, 416}, TEXT_RIGHT);
    DrawValue("次のレベルまで%7u", toNext, {332, 416, 628, 432}, TEXT_RIGHT);
}

} // namespace

void StatusScreenHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    bool leaving = false;
    if (g.sceneFlag == CAMP_FADE_BACK) {
        leaving = StepCampFade(alpha);
    } else {
        // Sideways keys change the member, so they are listened to only while the party is united.
        u8 listen = LISTEN_CANCEL | (partyBlock.partyUnited == 1 ? LISTEN_HORIZONTAL : 0);
        MenuKey key = ReadMenuKey(direction, pressed, listen);
        if (key == MenuKey::CANCEL) {
            menu_sound::Play(menu_sound::CANCEL);
            // This frame is still drawn with alpha 0; the fade takes its first step on the next
            // call.
            g.sceneFlag = CAMP_FADE_BACK;
        } else if (key != MenuKey::NONE) {
            StepWrapped(campState.member, MenuStep(key), PARTY_SIZE);
            menu_sound::Play(menu_sound::CURSOR);
            // The records belong to the member shown before. They are swapped before the page is
            // drawn, or the new member would appear with the old one's equipment.
            FreeEquippedItemRecords();
            LoadEquippedItemRecords();
        }
    }
    DrawStatusScreen();
    DrawFadeOverlay(alpha);
    // The fade shows the page to its end: the records go after its last
    // frame is drawn.
    if (leaving) {
        FreeEquippedItemRecords();
        g.sceneState = CAMP_MAIN_MENU;
    }
}

void DrawStatusScreen() {
    // The mask keeps the index within the four members, for the party array and for the sheet
    // number alike.
    const u8 m = campState.member & 3;
    PartyMember& p = partyBlock.members[m];
    screen.DrawWindowFrame(0, 0, 320, 480);
    screen.DrawWindowFrame(320, 0, 320, 480);
    StepBlinkCounter();
    DrawMemberIcon(56.0f, 96.0f, 96.0f, 96.0f, 1, 2, static_cast<u8>(QUAD_SHEETS + m));
    DrawGauge(144.0f, 68.0f, 112.0f, 6.0f, p.hp, p.maxHp, QUAD_GAUGES);
    DrawGauge(144.0f, 100.0f, 112.0f, 6.0f, p.ap, p.maxAp, QUAD_GAUGES);
    DrawGauge(144.0f, 132.0f, 112.0f, 6.0f, p.en, 255, QUAD_GAUGES);
    DrawGauge(144.0f, 164.0f, 112.0f, 6.0f, p.gb, 255, QUAD_GAUGES);
    DrawGauge(144.0f, 196.0f, 112.0f, 6.0f, p.rb, 255, QUAD_GAUGES);
    if (m == ControlledMemberIf(1))
        DrawQuadCell(QUAD_ARROW, 224.0f, 22.0f, 16.0f, 16.0f, {0.5f, 0.0f, 0.5f, 1.0f});
    DrawStatusIcons(32.0f, 160.0f, 16.0f, 24, &p, QUAD_GAUGES);
    DrawAttributeIcons(424.0f, 20.0f, 16.0f, 24, p.attackAttributes, 0, QUAD_ELEMENTS);
    DrawAttributeIcons(424.0f, 52.0f, 16.0f, 24, p.resistances, 1, QUAD_ELEMENTS);
    u32 span = ExperienceSpanOfLevel(&p), toNext = ExperienceToNextLevel(&p);
    // The gauge fills with what has been earned within the level: a span of 100 with 30 to go
    // shows 70 of 100. The subtraction is unsigned, so toNext must not exceed span.
    DrawExpGauge(332.0f, 437.0f, 296.0f, 6.0f, span - toNext, span, QUAD_GAUGES);

    graphicsDevice.BeginText();
    DrawStatusTexts(p);
    graphicsDevice.EndText();
}
