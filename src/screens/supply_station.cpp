/*
 * Runs the supply station as a scene: the field fades out, the station is set up, and SupplyFrame
 * then handles input and drawing until the closing fade hands over to FieldEventFrame. All steps
 * share supplyState, whose mode picks the input routine for the frame. Chosen amounts are only
 * noted there; purse and gauges change in one place, when the checkout is confirmed with the pay
 * choice. A non-zero fadePhase makes SupplyFrame skip input and step the closing fade. SupplyPurse
 * and SupplyServes decide whose money and which members count, for sums, input and drawing alike.
 */
#include "screens/supply_station.h"

#include <cstdio>

#include "base/shell_globals.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "platform/encoding.h"
#include "screens/menu_kit.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"

SupplyState supplyState;

namespace {

using namespace supply_slot;

// The limits differ because a right shift by 4 rounds downwards: -160 gives 10 and 144 gives 9, to
// which the right side adds 1. Both directions so end at steps of 10.
constexpr i16 ACCELERATOR_LEFT_LIMIT = -160;
constexpr i16 ACCELERATOR_RIGHT_LIMIT = 144;

// Hands back a reference, so the checkout can write the refilled gauge through it. Any kind other
// than EN and GB means RB.
u8& StockOf(u8 member, u8 kind) {
    PartyMember& p = partyBlock.members[member & 3];
    return kind == REFILL_EN ? p.en : kind == REFILL_GB ? p.gb : p.rb;
}

void SetUpSupplyStation() {
    // The screen is prepared before currentScene changes, so SupplyFrame finds its graphics in
    // place on its first call.
    SetUpFieldScreen(QUAD_COUNT, QUAD_SKIN, QUAD_SHEETS, SHEET_COUNT);
    // Apart, the cursor starts on the only member served.
    supplyState.selection = SupplyServes(0) ? 0 : SupplyPurse();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    gameLoop.currentScene = SupplyFrame;
}

// The grid of four: sideways flips the column (and leads from the button
// to the lower left), up and down run through the rows and the button.
u8 GridStep(u8 selection, const PadVector& d) {
    // Sideways is handled first, so a diagonal moves the column and then the row: from 0, right
    // and down together give 1 and then 3.
    if (d.x != 0) selection = selection == SUPPLY_CHECKOUT_BUTTON ? 2 : selection ^ 1;
    if (d.z > 0) {
        // Going up repeatedly from 2 gives 0, the button, 3, 1 and the button again: the button is
        // left on the right-hand column.
        if (selection == SUPPLY_CHECKOUT_BUTTON)
            selection = 3;
        else
            selection = selection < 2 ? SUPPLY_CHECKOUT_BUTTON : static_cast<u8>(selection - 2);
    } else if (d.z < 0) {
        // From 2 no special case is needed, as 2 + 2 is already the value of
        // SUPPLY_CHECKOUT_BUTTON; 3 + 2 would pass it. Going down from 0 gives 2, the button, 1, 3
        // and the button again.
        if (selection == SUPPLY_CHECKOUT_BUTTON)
            selection = 1;
        else
            selection = selection == 3 ? SUPPLY_CHECKOUT_BUTTON : static_cast<u8>(selection + 2);
    }
    return selection;
}

// Confirm and cancel return at once, so a direction pressed in the same frame does not move the
// cursor after the mode has changed.
void SupplySelectInput(const PadVector& direction, u16 pressed) {
    SupplyState& s = supplyState;
    switch (ReadMenuKey(direction, pressed, LISTEN_BUTTONS)) {
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        if (s.selection == SUPPLY_CHECKOUT_BUTTON) {
            s.mode = SUPPLY_CHECKOUT;
            s.checkoutCursor = CHECKOUT_PAY;
        } else {
            s.mode = SUPPLY_AMOUNT;
            // A fresh start for both, so the first step on the next member is small and begins on
            // the EN row. The amounts chosen earlier stay.
            s.accelerator = 0;
            s.refillKind = REFILL_EN;
        }
        return;
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        // Cancel does not leave the station directly; it leads to the checkout, where leaving is
        // one of the choices.
        s.mode = SUPPLY_CHECKOUT;
        s.checkoutCursor = CHECKOUT_PAY;
        return;
    default:
        break;
    }
    if (direction.x == 0 && direction.z == 0) return;
    if (partyBlock.partyUnited)
        s.selection = GridStep(s.selection, direction);
    else
        // Apart: between the one member served and the button.
        s.selection = s.selection == SUPPLY_CHECKOUT_BUTTON ? SupplyPurse() : SUPPLY_CHECKOUT_BUTTON;
    menu_sound::Play(menu_sound::CURSOR);
}

// The held direction (not repeated) drives the accelerator: the longer it
// is held, the bigger each repeated step.
void StepAccelerator(i16 heldX) {
    // Reversing or letting go drops the count to 0 first, so a long hold to one side never carries
    // its big steps over to the other.
    i16& a = supplyState.accelerator;
    if (heldX < 0)
        a = a > 0 ? 0 : static_cast<i16>(a > ACCELERATOR_LEFT_LIMIT ? a - 1 : ACCELERATOR_LEFT_LIMIT);
    else if (heldX > 0)
        a = a < 0 ? 0 : static_cast<i16>(a < ACCELERATOR_RIGHT_LIMIT ? a + 1 : ACCELERATOR_RIGHT_LIMIT);
    else
        a = 0;
}

void SupplyAmountInput(const PadVector& direction, u16 pressed) {
    SupplyState& s = supplyState;
    // Runs on every frame of this mode, before the repeated direction is looked at, so the count
    // follows the real length of the hold and not the number of repeats.
    StepAccelerator(gameGlobals.padDirection.x);
    switch (ReadMenuKey(direction, pressed, LISTEN_BUTTONS)) {
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        s.mode = SUPPLY_CHECKOUT;
        s.checkoutCursor = CHECKOUT_PAY;
        return;
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        // Going back keeps the amount: the changes below are made directly in s.amounts, with no
        // copy to drop.
        s.mode = SUPPLY_SELECT;
        return;
    default:
        break;
    }
    u8 m = s.selection & 3;
    u8& amount = s.amounts[m][s.refillKind % REFILL_KIND_COUNT];
    if (direction.x < 0) {
        // The shift rounds towards minus infinity: -1 to -16 give a step of 1, -17 gives 2 and
        // -160 gives 10. An amount not above the step becomes 0 instead of wrapping round in the
        // u8.
        i32 step = -(s.accelerator >> 4);
        amount = static_cast<u8>(amount > step ? amount - step : 0);
    } else if (direction.x > 0) {
        // Counts 1 to 15 give a step of 1, 16 gives 2 and 144 gives 10. With stock 200, amount 50
        // and step 10 only 5 are free, so the amount becomes 255 - 200 = 55.
        i32 step = (s.accelerator >> 4) + 1;
        i32 stock = StockOf(m, s.refillKind);
        // Stock and amount together never pass 255.
        amount = static_cast<u8>(step < 255 - amount - stock ? amount + step : 255 - stock);
    }
    // Up is positive z and the rows run downwards, hence the reversed sign.
    if (direction.z != 0) StepWrapped(s.refillKind, direction.z > 0 ? -1 : 1, REFILL_KIND_COUNT);
    if (direction.x != 0 || direction.z != 0) menu_sound::Play(menu_sound::CURSOR);
}

// Returns the alpha of the closing fade, which is 0 unless this call starts it. SupplyFrame passes
// it to the drawing of the same frame.
u8 SupplyCheckoutInput(const PadVector& direction, u16 pressed) {
    SupplyState& s = supplyState;
    u8 alpha = 0;
    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_ROW);
    switch (key) {
    case MenuKey::CONFIRM: {
        menu_sound::Play(menu_sound::CONFIRM);
        if (s.checkoutCursor == CHECKOUT_NOT_YET) {
            s.mode = SUPPLY_SELECT;
            break;
        }
        if (s.checkoutCursor == CHECKOUT_PAY) {
            i64 balance = ComputeSupplyBalance();
            // Nothing has been paid or filled yet, and the amounts stay, so the player can lower
            // them after the warning.
            if (balance < 0) {
                s.mode = SUPPLY_DEBT_WARNING;
                break;
            }
            // The balance is not negative here and not above the purse it came from, so the cast
            // loses nothing. The purse is written before the reset below, which clears the amounts
            // the price was worked out from.
            partyBlock.money[SupplyPurse()] = static_cast<u32>(balance);
            for (u8 m = 0; m < PARTY_SIZE; ++m)
                if (SupplyServes(m))
                    for (u8 k = 0; k < REFILL_KIND_COUNT; ++k)
                        StockOf(m, k) = static_cast<u8>(StockOf(m, k) + s.amounts[m][k]);
        }
        // Reached by paying and by leaving without paying; in the second case the amounts are
        // simply dropped. The reset must come before the pulse, as it would wipe the fadePhase
        // that starts the closing fade.
        s = SupplyState{};
        alpha = StepPulse(&s.fadePhase);
        break;
    }
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        s.mode = SUPPLY_SELECT;
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(s.checkoutCursor, MenuStep(key), 3);
        break;
    default:
        break;
    }
    return alpha;
}

// Either button only dismisses the warning and returns to the selection, with the amounts
// unchanged.
void SupplyDebtWarningInput(const PadVector& direction, u16 pressed) {
    switch (ReadMenuKey(direction, pressed, LISTEN_BUTTONS)) {
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        supplyState.mode = SUPPLY_SELECT;
        break;
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        supplyState.mode = SUPPLY_SELECT;
        break;
    default:
        break;
    }
}

// ---- Drawing --------------------------------------------------------------------

f32 Column(u8 m) {
    return static_cast<f32>(m & 1);
}
f32 Row(u8 m) {
    return static_cast<f32>((m >> 1) & 1);
}

void DrawSupplyFrames() {
    SupplyState& s = supplyState;
    // All four member windows are drawn even while only one member is served; the others then stay
    // empty.
    screen.DrawWindowFrame(0, 0, 420, 120);
    screen.DrawWindowFrame(420, 0, 220, 120);
    screen.DrawWindowFrame(0, 120, 320, 160);
    screen.DrawWindowFrame(320, 120, 320, 160);
    screen.DrawWindowFrame(0, 280, 320, 160);
    screen.DrawWindowFrame(320, 280, 320, 160);
    screen.DrawWindowFrame(480, 440, 128, 40);
    // Counts 0 to 20 and starts over, a cycle of 21 frames; the count picks the row of the sheet
    // for the portraits.
    s.blinkCounter = s.blinkCounter >= 20 ? 0 : static_cast<u8>(s.blinkCounter + 1);
    f32 v = WalkRowOfBlink(s.blinkCounter);
    for (u8 m = 0; m < PARTY_SIZE; ++m)
        if (SupplyServes(m))
            DrawQuadCell(static_cast<u16>(QUAD_SHEETS + m), 44.0f + 320.0f * Column(m),
                         168.0f + 160.0f * Row(m), 64.0f, 64.0f, {0.0f, v, 0.0625f, 0.25f});
}

void DrawSupplyCursor() {
    const SupplyState& s = supplyState;
    // The bar is placed by its centre: 544, 460 is the middle of the button's window. In the
    // amount mode it covers one refill row, 40 high: member 3 with GB gives 518, 368.
    if (s.mode == SUPPLY_SELECT && s.selection == SUPPLY_CHECKOUT_BUTTON)
        DrawHighlightBar(544.0f, 460.0f, 112.0f, 24.0f, TARGET_BAR);
    else if (s.mode == SUPPLY_SELECT)
        DrawHighlightBar(160.0f + 320.0f * Column(s.selection), 200.0f + 160.0f * Row(s.selection), 304.0f,
                         144.0f, TARGET_BAR);
    else
        DrawHighlightBar(198.0f + 320.0f * Column(s.selection),
                         168.0f + 160.0f * static_cast<f32>(s.selection >> 1) + 40.0f * s.refillKind, 236.0f,
                         40.0f, TARGET_BAR);
}

void DrawSupplySummary() {
    const SupplyState& s = supplyState;
    char text[96];
    i64 purse = partyBlock.money[SupplyPurse()];
    i64 balance = ComputeSupplyBalance();
    std::snprintf(text, sizeof text, platform::Sjis("所持金%10lld"), static_cast<long long>(purse));
    DrawTextIn(text, {432, 12, 608, 28}, TEXT_RIGHT, FONT_TEXT, MENU_TEXT_NORMAL);
    // What is left after the chosen amounts is taken from the purse, so the difference is the
    // total price: 1000 less a balance of 300 shows 700.
    std::snprintf(text, sizeof text, platform::Sjis("買値%12lld"), static_cast<long long>(purse - balance));
    DrawTextIn(text, {432, 36, 608, 52}, TEXT_RIGHT, FONT_TEXT);
    std::snprintf(text, sizeof text, platform::Sjis("残り%12lld"), static_cast<long long>(balance));
    DrawTextIn(text, {432, 84, 608, 100}, TEXT_RIGHT, FONT_TEXT,
               balance < 0 ? 0xFFFF0000u : MENU_TEXT_NORMAL);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_TEXT);

    static const char* const LABELS[REFILL_KIND_COUNT] = {"ＥＮ", "ＧＢ", "ＲＢ"};
    for (u8 m = 0; m < PARTY_SIZE; ++m) {
        if (!SupplyServes(m)) continue;
        // Bit 0 of the member is the column and bit 1 the row, as in the cursor's grid.
        i32 x0 = (m & 1) ? 408 : 88, y0 = (m & 2) ? 292 : 132;
        std::snprintf(text, sizeof text, platform::Sjis("%-5s%5s×%5s＝%7s"), platform::Sjis("種類"),
                      platform::Sjis("個数"), platform::Sjis("単価"), platform::Sjis("合計"));
        DrawTextIn(text, {x0, y0, x0 + 220, y0 + 16}, TEXT_LEFT, FONT_TEXT);
        for (u8 k = 0; k < REFILL_KIND_COUNT; ++k) {
            i32 amount = s.amounts[m][k], stock = StockOf(m, k), price = SUPPLY_UNIT_PRICES[k];
            // One text of two lines: amount, price and sum, then the gauge before and after. With
            // 10 GB on a stock of 20 it reads 10, 50 and 500, then 20 and 30.
            std::snprintf(text, sizeof text, platform::Sjis("%-5s%5d×%5d＝%7d\n%3d→%3d"),
                          platform::Sjis(LABELS[k]), static_cast<int>(amount), static_cast<int>(price),
                          static_cast<int>(amount * price), static_cast<int>(stock),
                          static_cast<int>(stock + amount));
            // The 40 between rows matches the step of the cursor bar in DrawSupplyCursor; move
            // both together.
            i32 top = y0 + 20 + 40 * k;
            DrawTextIn(text, {x0, top, x0 + 220, top + 32}, TEXT_LEFT, FONT_TEXT);
        }
    }
    DrawTextIn(platform::Sjis("清算"), {492, 452, 596, 468}, TEXT_CENTER, FONT_TEXT);
}

void DrawSupplyHelpLine() {
    const SupplyState& s = supplyState;
    static const char* const KINDS[REFILL_KIND_COUNT] = {
        "エネルギの補充量を設定します。", "銃弾の補充量を設定します。", "ライフル弾の補充量を設定します。"};
    const char* text = nullptr;
    // The checkout and the warning have no help text, so the pointer stays null there and nothing
    // is drawn.
    if (s.mode == SUPPLY_SELECT)
        text = s.selection == SUPPLY_CHECKOUT_BUTTON ? "清算確認画面に移ります。"
                                                     : "補給するキャラクタを選択してください。";
    else if (s.mode == SUPPLY_AMOUNT)
        text = KINDS[s.refillKind % REFILL_KIND_COUNT];
    if (text) DrawTextIn(platform::Sjis(text), {12, 12, 408, 108}, TEXT_LEFT, FONT_TEXT);
}

void DrawSupplyCheckoutBar() {
    screen.DrawWindowFrame(0, 204, 640, 72);
    // The step of 160 and the centre at 160 match the text columns in DrawSupplyCheckoutChoices,
    // the first of which spans 64 to 256.
    DrawHighlightBar(160.0f * supplyState.checkoutCursor + 160.0f, 256.0f, 104.0f, 24.0f, TARGET_BAR);
}

void DrawSupplyCheckoutChoices() {
    static const char* const CHOICES[3] = {"清算する", "店を出る", "まだ出ない"};
    DrawTextIn(platform::Sjis("清算確認"), {0, 220, 640, 236}, TEXT_CENTER, FONT_TEXT, MENU_TEXT_NORMAL);
    for (i32 i = 0; i < 3; ++i)
        DrawTextIn(platform::Sjis(CHOICES[i]), {64 + 160 * i, 248, 256 + 160 * i, 264}, TEXT_CENTER,
                   FONT_TEXT, i == supplyState.checkoutCursor ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL);
}

void DrawSupplyOverlayPanel() {
    screen.DrawWindowFrame(0, 216, 640, 48);
}

void DrawSupplyDebtWarning() {
    DrawTextIn(platform::Sjis("借金ができてしまいますよ！！"), {0, 232, 640, 248}, TEXT_CENTER, FONT_TEXT,
               MENU_TEXT_NORMAL);
}

void DrawSupplyStation(u8 alpha) {
    const SupplyState& s = supplyState;
    DrawSupplyFrames();
    // Cursor and help line are left out once the fade has an alpha; frames and sums stay visible
    // under it.
    if (alpha == 0) DrawSupplyCursor();
    graphicsDevice.BeginText();
    DrawSupplySummary();
    if (alpha == 0) DrawSupplyHelpLine();
    graphicsDevice.EndText();
    bool checkout = s.mode == SUPPLY_CHECKOUT;
    // Both modes use the same panel mechanism and differ only in the pair of routines handed over,
    // one for the frame and one for the texts.
    DrawFadeOrPanel(alpha, checkout || s.mode == SUPPLY_DEBT_WARNING,
                    checkout ? DrawSupplyCheckoutBar : DrawSupplyOverlayPanel,
                    checkout ? DrawSupplyCheckoutChoices : DrawSupplyDebtWarning, FONT_TEXT);
}

} // namespace

void OpenSupplyStation() {
    // Clears the amounts of an earlier visit and sets the fadePhase that SupplyEntryFrame counts
    // on from.
    supplyState = SupplyState{};
    gameLoop.currentScene = SupplyEntryFrame;
}

void SupplyEntryFrame() {
    if (FadeOutField(supplyState.fadePhase)) SetUpSupplyStation();
}

void SupplyFrame() {
    SupplyState& s = supplyState;
    u8 alpha = 0;
    if (s.fadePhase != 0) {
        if (StepClosingFade(s.fadePhase, alpha)) {
            // The state is cleared and the field's layers are rebuilt before the field scene takes
            // over. The return skips drawing, as the station's picture is finished.
            s = SupplyState{};
            RebuildFieldLayers();
            gameLoop.currentScene = FieldEventFrame;
            return;
        }
    } else {
        PadVector direction;
        u16 pressed = 0;
        ReadDirectionRepeat(&direction, &pressed);
        switch (s.mode) {
        case SUPPLY_SELECT:
            SupplySelectInput(direction, pressed);
            break;
        case SUPPLY_AMOUNT:
            SupplyAmountInput(direction, pressed);
            break;
        case SUPPLY_CHECKOUT:
            alpha = SupplyCheckoutInput(direction, pressed);
            break;
        default:
            SupplyDebtWarningInput(direction, pressed);
            break;
        }
    }
    graphicsDevice.BeginScene();
    DrawSupplyStation(alpha);
    graphicsDevice.EndScene();
}

u8 SupplyPurse() {
    return PurseInUse();
}

bool SupplyServes(u8 member) {
    // Apart, exactly one member passes, the one whose purse is in use. Loops over the party use
    // this test to leave out the rest.
    return partyBlock.partyUnited ? member < PARTY_SIZE : member == PurseInUse();
}

i64 ComputeSupplyBalance() {
    const SupplyState& s = supplyState;
    // The result may be negative, which the callers use to detect a debt: a purse of 1000 with 10
    // EN and 20 RB gives 1000 - 300 - 1400 = -700.
    i64 balance = partyBlock.money[SupplyPurse()];
    for (u8 m = 0; m < PARTY_SIZE; ++m)
        if (SupplyServes(m))
            for (u8 k = 0; k < REFILL_KIND_COUNT; ++k)
                balance -= static_cast<i64>(s.amounts[m][k]) * SUPPLY_UNIT_PRICES[k];
    return balance;
}
