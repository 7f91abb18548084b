// A replay of the demo's store and supply station: a new game walks to the
// store's keeper, buys and sells and settles, then refills at the station,
// where a first try past the purse is warned; and a new game that buys a
// knife at the store and wears it from the camp; with the stored digests.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "screens/camp_menu.h"
#include "screens/equip_screen.h"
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
    test_support::ReplayOptions options;
    // The frames the camp's screens draw are traced too.
    options.drawing = options.trace = true;
    ReplayResult r = Play("shop_equip", options);
    ASSERT_TRUE(r.ok);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredRun("replay", "shop_equip", r, &message)) << message;

    // Its moments, in the order of its digest line: the store open, the
    // walk again once settled, the knife's row under the equipment list's
    // cursor, the knife worn.
    enum { STORE, BOUGHT, LISTED, WORN };
    ASSERT_EQ(r.digests.size(), 4u);
    auto at = [&r](size_t n) { return r.digests[n].digest; };
    auto equip = [](const std::string& digest) {
        const std::string member = DigestLine(digest, "member0");
        return member.substr(member.find("equip"), 18);
    };
    // The camp's state and its screen's words, as its digest line holds them.
    struct Camp {
        int state = -1;
        std::vector<int> words;
    };
    auto camp = [](const std::string& digest) {
        Camp c;
        std::istringstream line(DigestLine(digest, "camp"));
        std::string name;
        line >> name >> c.state;
        while (line >> name && name != "words") {
        }
        for (int word = 0; line >> word;)
            c.words.push_back(word);
        c.words.resize(EQUIP_WORD_BUILT + 1);
        return c;
    };

    EXPECT_EQ(DigestLine(at(STORE), "scene"), "ShopFrame");
    EXPECT_EQ(DigestLine(at(STORE), "purse0"), "money 30 items 3:8x4 3:0x4");
    EXPECT_EQ(DigestLine(at(BOUGHT), "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(at(BOUGHT), "purse0"), "money 6 items 0:4x1 3:8x4 3:0x4") << "the knife for 24";
    EXPECT_EQ(equip(at(BOUGHT)), equip(at(STORE))) << "bought, not yet worn";
    EXPECT_EQ(equip(at(STORE)), "equip 0 0 255 255 ") << "the iron sword";

    // The weapon slot's list: the unequip row and the knife, the knife's
    // row chosen, the sword still worn.
    const Camp listed = camp(at(LISTED));
    EXPECT_EQ(DigestLine(at(LISTED), "scene"), "CampMenuFrame");
    EXPECT_EQ(listed.state, CAMP_EQUIPMENT);
    EXPECT_EQ(listed.words[EQUIP_WORD_SLOT], 0) << "the weapon";
    EXPECT_EQ(listed.words[EQUIP_WORD_LEVEL], EQUIP_LEVEL_LIST);
    EXPECT_EQ(listed.words[EQUIP_WORD_CURSOR], 1) << "the knife's row";
    EXPECT_EQ(listed.words[EQUIP_WORD_LENGTH], 2) << "the unequip row and the knife";
    EXPECT_EQ(equip(at(LISTED)), equip(at(STORE)));
    // Worn, back at the slots: the list built again holds the sword.
    const Camp worn = camp(at(WORN));
    EXPECT_EQ(worn.state, CAMP_EQUIPMENT);
    EXPECT_EQ(worn.words[EQUIP_WORD_LEVEL], EQUIP_LEVEL_SLOTS);
    EXPECT_EQ(worn.words[EQUIP_WORD_LENGTH], 2) << "the unequip row and the sword";
    EXPECT_EQ(equip(at(WORN)), "equip 4 0 255 255 ") << "the knife is worn";
    EXPECT_EQ(DigestLine(at(WORN), "purse0"), "money 6 items 0:0x1 3:8x4 3:0x4") << "the sword carried";

    const std::string& end = r.finalDigest;
    EXPECT_EQ(DigestLine(end, "scene"), "FieldFrame");
    EXPECT_EQ(equip(end), "equip 4 0 255 255 ") << "still worn on the walk";
    EXPECT_EQ(DigestLine(end, "purse0"), "money 6 items 0:0x1 3:8x4 3:0x4") << "the iron sword is carried";
}

} // namespace
