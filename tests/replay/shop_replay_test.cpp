// A replay of the demo's store and supply station: a new game walks to the
// store's keeper, buys and sells and settles, then refills at the station,
// where a first try past the purse is warned; and a new game that buys a
// knife at the store and wears it from the camp; with the stored digests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "screens/camp_menu.h"
#include "screens/equip_screen.h"
#include "screens/screen_helpers.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using replay_test::Play;
using test_support::DigestLine;
using test_support::ReplayResult;

TEST(ShopReplay, TheTownsStoreAndSupplyStationBuySellAndRefill) {
    ReplayResult r = Play("town_shops");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "town_shops", r, &message)) << message;

    // Its moments, in the order of its digest line: the store open, the
    // basket filled, the settling, the keeper's thanks, the walk, the
    // station open, its warning, the warning gone, the EN paid, the walk.
    enum { STORE, BUYING, BOUGHT, SETTLED, THANKS, WALK, STATION, WARNED, UNWARNED, PAID, BACK };
    ASSERT_EQ(r.digests.size(), 11u);
    auto at = [&r](size_t n) { return r.digests[n].digest; };

    // The keeper's word, then the store over the faded field.
    EXPECT_EQ(DigestLine(at(STORE), "scene"), "ShopFrame");
    EXPECT_EQ(DigestLine(at(STORE), "purse0"), "money 30 items 3:8x4 3:0x4");
    const std::string basket = DigestLine(at(SETTLED), "shop");
    EXPECT_EQ(basket.substr(basket.find("basket")), "basket buy 3:0x1 sell 3:8x2");
    // Settled: one salve for 8, two clear waters for 6 each.
    EXPECT_EQ(DigestLine(at(THANKS), "scene"), "FieldEventFrame");
    EXPECT_EQ(DigestLine(at(THANKS), "purse0"), "money 34 items 3:0x5 3:8x2");
    EXPECT_EQ(DigestLine(at(THANKS), "shop"), "") << "no shop line once it has closed";

    // EN 30 and GB 50 against a purse of 34: the warning, nothing paid.
    EXPECT_EQ(DigestLine(at(WARNED), "supply").substr(0, 6), "mode 3");
    EXPECT_EQ(DigestLine(at(WARNED), "purse0").substr(0, 8), "money 34");
    // The GB dropped, the EN paid from the first character's own purse.
    EXPECT_EQ(DigestLine(at(PAID), "purse0").substr(0, 7), "money 4");
    EXPECT_EQ(DigestLine(at(PAID), "purse1").substr(0, 8), "money 30");
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "FieldFrame");
}

// A weapon bought at the store is worn from the camp: the knife is paid for,
// chosen in the equipment screen's list, and the iron sword it replaces
// goes into the list in its place.
TEST(ShopReplay, AWeaponBoughtAtTheStoreIsEquippedInTheCamp) {
    struct Seen {
        u8 state = 255, level = 255;
        u16 length = 0, cursor = 0;
    };
    std::vector<Seen> seen(340);
    test_support::ReplayOptions options;
    // The frames the camp's screens draw are traced too.
    options.drawing = options.trace = true;
    options.afterTick = [&](u32 tick) {
        if (tick < seen.size())
            seen[tick] = {gameGlobals.sceneState, static_cast<u8>(campState.screenWords[EQUIP_WORD_LEVEL]),
                          campState.screenWords[EQUIP_WORD_LENGTH], campState.screenWords[EQUIP_WORD_CURSOR]};
    };
    ReplayResult r = Play("shop_equip", options);
    ASSERT_TRUE(r.ok);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredRun("replay", "shop_equip", r, &message)) << message;

    EXPECT_EQ(DigestLine(r.DigestAt(215), "purse0"), "money 6 items 0:4x1 3:8x4 3:0x4") << "the knife for 24";
    EXPECT_EQ(
        DigestLine(r.DigestAt(215), "member0").substr(DigestLine(r.DigestAt(215), "member0").find("equip")),
        DigestLine(r.DigestAt(153), "member0").substr(DigestLine(r.DigestAt(153), "member0").find("equip")));
    u32 listOpen = 0;
    for (u32 t = 0; t < seen.size(); ++t)
        if (seen[t].state == CAMP_EQUIPMENT && seen[t].level == EQUIP_LEVEL_LIST && seen[t].cursor == 1)
            listOpen = t;
    ASSERT_NE(listOpen, 0u) << "the knife's row under the cursor";
    EXPECT_EQ(seen[listOpen].length, 2) << "the unequip row and the knife";
    // Worn, back at the slots: the list built again holds the sword.
    EXPECT_EQ(DigestLine(r.DigestAt(285), "camp"),
              "state 2 flag 0 fade 0 main 1 sub 2 member 0 words 0 0 0 0 2 1 0 0");
    const std::string& end = r.finalDigest;
    EXPECT_EQ(DigestLine(end, "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(end, "member0").substr(DigestLine(end, "member0").find("equip"), 18),
              "equip 4 0 255 255 ")
        << "the knife is worn";
    EXPECT_EQ(DigestLine(end, "purse0"), "money 6 items 0:0x1 3:8x4 3:0x4") << "the iron sword is carried";
}

} // namespace
