// A replay of the demo's store and supply station: a new game walks to the
// store's keeper, buys and sells and settles, then refills at the station,
// where a first try past the purse is warned; with the stored digests.
#include <gtest/gtest.h>

#include <string>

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

    // The keeper's word, then the store over the faded field.
    EXPECT_EQ(DigestLine(r.DigestAt(153), "scene"), "ShopFrame");
    EXPECT_EQ(DigestLine(r.DigestAt(153), "purse0"), "money 30 items 3:8x4 3:0x4");
    EXPECT_EQ(DigestLine(r.DigestAt(208), "shop").substr(DigestLine(r.DigestAt(208), "shop").find("basket")),
              "basket buy 3:0x1 sell 3:8x2");
    // Settled: one salve for 8, two clear waters for 6 each.
    EXPECT_EQ(DigestLine(r.DigestAt(224), "scene"), "FieldEventFrame");
    EXPECT_EQ(DigestLine(r.DigestAt(224), "purse0"), "money 34 items 3:0x5 3:8x2");
    EXPECT_EQ(DigestLine(r.DigestAt(224), "shop"), "") << "no shop line once it has closed";

    // EN 30 and GB 50 against a purse of 34: the warning, nothing paid.
    EXPECT_EQ(DigestLine(r.DigestAt(336), "supply").substr(0, 6), "mode 3");
    EXPECT_EQ(DigestLine(r.DigestAt(336), "purse0").substr(0, 8), "money 34");
    // The GB dropped, the EN paid from the first character's own purse.
    EXPECT_EQ(DigestLine(r.DigestAt(359), "purse0").substr(0, 7), "money 4");
    EXPECT_EQ(DigestLine(r.DigestAt(359), "purse1").substr(0, 8), "money 30");
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "FieldFrame");
}

} // namespace
