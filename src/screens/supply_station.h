// The supply station: opened by the shop command, it refills the members'
// energy (EN), gun ammunition (GB) and rifle ammunition (RB) gauges for a
// price a unit, settled at once; then the script that opened it goes on.
//
// While the party travels together it serves all four members from the
// party's purse. While the characters travel apart it serves the character
// the player controls, from that character's own purse: the others are
// elsewhere and their purses are their own.
#pragma once

#include "base/game_globals.h"
#include "types.h"

// supplyState.mode
constexpr u8 SUPPLY_SELECT = 0;
constexpr u8 SUPPLY_AMOUNT = 1;
constexpr u8 SUPPLY_CHECKOUT = 2;
constexpr u8 SUPPLY_DEBT_WARNING = 3;
// supplyState.selection past the members
constexpr u8 SUPPLY_CHECKOUT_BUTTON = 4;
// supplyState.refillKind
constexpr u8 REFILL_EN = 0;
constexpr u8 REFILL_GB = 1;
constexpr u8 REFILL_RB = 2;
constexpr u8 REFILL_KIND_COUNT = 3;
// supplyState.checkoutCursor
constexpr u8 CHECKOUT_PAY = 0;
constexpr u8 CHECKOUT_LEAVE = 1;
constexpr u8 CHECKOUT_NOT_YET = 2;

constexpr i32 SUPPLY_UNIT_PRICES[REFILL_KIND_COUNT] = {30, 50, 70};

struct SupplyState {
    u8 fadePhase;
    // Frames the direction has been held: -160..144, right positive.
    i16 accelerator;
    u8 mode;
    u8 selection; // member 0..3 in a 2 x 2 grid (bit 0 column, bit 1 row), or the button
    u8 refillKind;
    u8 checkoutCursor;
    u8 blinkCounter; // 0..20, the portraits' walk
    u8 amounts[4][REFILL_KIND_COUNT];
};
extern SupplyState supplyState;

// Zeroes the station and makes the field fade into it.
void OpenSupplyStation();

// The scene routines: the field's fade and the set-up, then the station.
void SupplyEntryFrame();
void SupplyFrame();

// The purse the station pays from and whether it serves member m.
u8 SupplyPurse();
bool SupplyServes(u8 member);
// The purse less the price of every amount chosen, in 64 bits: no purse
// reads as a debt, nor a debt as a credit.
i64 ComputeSupplyBalance();
