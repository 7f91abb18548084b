// The demo's party as the game reads it: a new game on the demo data set
// gives four members with real gauges, their weapons and armour, and their
// starting items; the character files grow by level and teach abilities the
// members' weapons can use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "battle/action_dispatch.h"
#include "datakit/gamedata_writer.h"
#include "demo_labels.h"
#include "gamedata/ability_ids.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "mkdemo/field_world.h"
#include "mkdemo/party_data.h"
#include "screens/item_details.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace {

// The weapon each character holds on a new game (the first test sees it so
// on a real one).
constexpr u8 NEW_GAME_WEAPONS[PARTY_SIZE] = {0, 0, 1, 2};

struct MemberSeen {
    std::string name;
    u32 hp = 0, maxHp = 0;
    u16 ap = 0, maxAp = 0, strength = 0, defence = 0;
    u8 equipment[4] = {};
    u8 attackKind = 255, abilityCount = 0;
    bool weaponLoads = false, armourLoads = false;
    std::vector<std::pair<std::pair<u8, u8>, u8>> items; // ((category, id), quantity)
    bool itemsNamed = true;
};

bool EquipmentLoads(u8 category, u8 id) {
    ItemFileRecord r;
    return ReadItemRecord(category, id, &r) && ItemHasParameters(r, category) && r.name;
}

std::vector<MemberSeen> SeeParty() {
    std::vector<MemberSeen> seen(PARTY_SIZE);
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const PartyMember& m = partyBlock.members[i];
        MemberSeen& s = seen[i];
        s.name = m.name ? m.name.Get() : "";
        s.hp = m.hp;
        s.maxHp = m.maxHp;
        s.ap = m.ap;
        s.maxAp = m.maxAp;
        s.strength = m.strength;
        s.defence = m.defence;
        for (u32 k = 0; k < 4; ++k)
            s.equipment[k] = m.equipment[k];
        s.attackKind = m.attackKind;
        s.abilityCount = m.abilityCount;
        s.weaponLoads = EquipmentLoads(ITEM_WEAPON, m.equipment[0]);
        s.armourLoads = EquipmentLoads(ITEM_SHIELD, m.equipment[1]);
        const InventoryList& list = partyBlock.inventories[i];
        for (u32 e = 0; e < list.entries.Count(); ++e) {
            const InventoryEntry& entry = list.entries[e];
            s.items.push_back({{entry.category, entry.id}, entry.quantity});
            if (!entry.name || !*entry.name.Get() || !entry.sortKey || !*entry.sortKey.Get())
                s.itemsNamed = false;
        }
    }
    return seen;
}

TEST(DemoParty, ANewGameGivesFourMembersFullGaugesTheirWeaponsArmourAndItems) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    test_support::ReplayScript script;
    std::string error;
    // From the title, skip the opening and choose new game; the party as
    // the field sees it once the first map is under way.
    ASSERT_TRUE(test_support::ParseReplayScript("seed 7\ndata demo\n10 Space\n+1\n40 Space\n+1\nend 90\n",
                                                &script, &error))
        << error;
    std::vector<MemberSeen> seen;
    test_support::ReplayOptions options;
    options.afterTick = [&](u32) {
        if (std::string(test_support::CurrentSceneName()) == "FieldFrame") seen = SeeParty();
    };
    test_support::ReplayResult r = test_support::PlayReplay(script, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(seen.size(), PARTY_SIZE) << "the new game reached the field";

    const u8 kinds[PARTY_SIZE] = {1, 1, 2, 3}; // sword, sword, gun, beam
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        SCOPED_TRACE(i);
        const MemberSeen& s = seen[i];
        EXPECT_FALSE(s.name.empty());
        EXPECT_GT(s.maxHp, 0u);
        EXPECT_EQ(s.hp, s.maxHp);
        EXPECT_GT(s.maxAp, 0u);
        EXPECT_EQ(s.ap, s.maxAp);
        EXPECT_GT(s.strength, 0u);
        EXPECT_GT(s.defence, 0u);
        EXPECT_EQ(s.equipment[0], NEW_GAME_WEAPONS[i]);
        EXPECT_EQ(s.equipment[1], 0);
        EXPECT_TRUE(s.weaponLoads);
        EXPECT_TRUE(s.armourLoads);
        EXPECT_EQ(s.attackKind, kinds[i]);
        EXPECT_GE(s.abilityCount, 1) << "every member knows a technique from the start";
        // Each character's own list: the item added last comes first.
        using Held = std::vector<std::pair<std::pair<u8, u8>, u8>>;
        EXPECT_EQ(s.items, (Held{{{ITEM_USABLE, 8}, 4}, {{ITEM_USABLE, 0}, 4}}));
        EXPECT_TRUE(s.itemsNamed);
    }
    // Four different characters.
    for (u8 a = 0; a < PARTY_SIZE; ++a)
        for (u8 b = a + 1; b < PARTY_SIZE; ++b)
            EXPECT_NE(seen[a].name, seen[b].name);
}

// The rules on the demo's files in a folder of their own, without the game.
class DemoPartyFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        Clear();
        ASSERT_TRUE(datakit::UseGameDataFolder(dir.path()));
        ASSERT_TRUE(mkdemo::WritePartyData(dir.path()));
    }
    void TearDown() override { Clear(); }
    static void Clear() {
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            ResetActor(&partyBlock.members[i]);
            FreeInventoryList(i);
        }
        partyBlock = PartyBlock{};
    }
    // The four members at a level, armed as a new game arms them, gauges full.
    static void Build(u8 level) {
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            m.level = level;
            m.equipment[0] = NEW_GAME_WEAPONS[i];
            m.equipment[1] = 0;
            m.equipment[2] = NO_ITEM;
            m.equipment[3] = NO_ITEM;
        }
        ASSERT_TRUE(ComputeBaseStats());
        ASSERT_TRUE(ComputePartyDerivedStats());
        for (PartyMember& m : partyBlock.members)
            AdjustGauges(&m, GAUGE_HP | GAUGE_AP, GAUGE_FILL, GAUGE_FILL);
    }
    test_support::TempDir dir;
};

TEST_F(DemoPartyFiles, StatsGrowByLevelAndTheFirstTechniqueIsReadyOnANewGame) {
    struct Snapshot {
        u32 maxHp;
        u16 maxAp, strength, defence, accuracy, evasion, psychic;
        f32 walkSpeed;
        u8 abilities;
    };
    std::vector<std::vector<Snapshot>> byLevel;
    for (u8 level : {1, 6, 12}) {
        SCOPED_TRACE(static_cast<int>(level));
        Build(level);
        std::vector<Snapshot> party;
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            SCOPED_TRACE(static_cast<int>(i));
            const PartyMember& m = partyBlock.members[i];
            party.push_back({m.maxHp, m.maxAp, m.strength, m.defence, m.accuracy, m.evasion, m.psychicPower,
                             m.walkSpeed, m.abilityCount});
            // A sensible pace on the battle floor (it is 768 units across).
            EXPECT_GT(m.walkSpeed, 2.0f);
            EXPECT_LT(m.walkSpeed, 12.0f);
            for (u8 k = 0; k < m.abilityCount; ++k) {
                u8 id = m.abilities[k].id;
                ASSERT_LT(id, FIRST_ENEMY_ABILITY) << "a party technique";
                // The first technique is ready on a new game, with the
                // weapon it gives.
                if (k == 0 && level == 1) {
                    AbilityStatus status;
                    GetAbilityStatus(&status, id);
                    EXPECT_TRUE(IsAbilityForWeaponKind(&m, &status)) << mkdemo_test::AbilityLabel(id);
                    EXPECT_TRUE(CanUseAbilityNow(&m, &status)) << mkdemo_test::AbilityLabel(id);
                }
            }
        }
        byLevel.push_back(party);
    }
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        SCOPED_TRACE(static_cast<int>(i));
        for (size_t l = 1; l < byLevel.size(); ++l) {
            const Snapshot &lo = byLevel[l - 1][i], &hi = byLevel[l][i];
            EXPECT_GT(hi.maxHp, lo.maxHp);
            EXPECT_GT(hi.maxAp, lo.maxAp);
            EXPECT_GT(hi.strength, lo.strength);
            EXPECT_GT(hi.defence, lo.defence);
            EXPECT_GT(hi.accuracy, lo.accuracy);
            EXPECT_GT(hi.evasion, lo.evasion);
            EXPECT_GT(hi.psychic, lo.psychic);
            EXPECT_GE(hi.walkSpeed, lo.walkSpeed);
            EXPECT_GT(hi.abilities, lo.abilities) << "new techniques come with the levels";
        }
    }
}

// Each ability comes when its member's AP can pay for it, the costly
// screen-wide attacks too; by level 10 the cannoneer's four, the swordsmen's
// waves a level later.
TEST_F(DemoPartyFiles, EveryAbilityIsAffordableAtTheLevelItIsLearnt) {
    std::vector<u8> known(PARTY_SIZE, 0);
    std::vector<u8> screenWideByTen;
    for (u8 level = 1; level <= 31; ++level) {
        Build(level);
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            const PartyMember& m = partyBlock.members[i];
            for (u8 k = known[i]; k < m.abilityCount; ++k) {
                u8 id = m.abilities[k].id;
                EXPECT_GE(m.maxAp, AbilityCostOf(id).apCost)
                    << "member " << int(i) << " " << mkdemo_test::AbilityLabel(id) << " at level "
                    << int(level);
                if (level <= 10 && (AbilityCostOf(id).targetKind & ABILITY_SCREEN_WIDE))
                    screenWideByTen.push_back(id);
            }
            known[i] = m.abilityCount;
        }
    }
    std::sort(screenWideByTen.begin(), screenWideByTen.end());
    EXPECT_EQ(screenWideByTen, (std::vector<u8>{ABILITY_CURSE, ABILITY_TARGO_ATTACK, ABILITY_MUSKET_SQUAD,
                                                ABILITY_GREAT_SCROLL}));
}

// Every party technique is within the demo's reach: some character learns
// it by level 12, has the AP for it at that level, and can use it with a
// weapon it may wield that a new game gives or the town's store sells.
TEST_F(DemoPartyFiles, EveryPartyTechniqueIsLearntByLevelTwelveAffordedAndUsableWithAWeaponAtHand) {
    constexpr u8 DEMO_LEVELS = 12;
    std::vector<std::vector<u8>> weaponsAtHand(PARTY_SIZE);
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        weaponsAtHand[i].push_back(NEW_GAME_WEAPONS[i]);
    for (auto [category, id] : mkdemo::TownStoreGoods())
        if (category == ITEM_WEAPON)
            for (std::vector<u8>& held : weaponsAtHand)
                held.push_back(id);
    const std::vector<datakit::MonsterDesc> characters = mkdemo::BuildPartyCharacters();
    ASSERT_EQ(characters.size(), PARTY_SIZE);
    for (u8 id = 0; id < FIRST_ENEMY_ABILITY; ++id) {
        SCOPED_TRACE(mkdemo_test::AbilityLabel(id));
        AbilityStatus status;
        GetAbilityStatus(&status, id);
        bool found = false;
        for (u8 i = 0; i < PARTY_SIZE && !found; ++i) {
            const std::vector<u8>& pairs = characters[i].tables.at(0).byteLists.at(0);
            for (size_t k = 0; k + 1 < pairs.size() && !found; k += 2) {
                if (pairs[k] != id || pairs[k + 1] > DEMO_LEVELS) continue;
                const u8 level = pairs[k + 1];
                Build(level);
                PartyMember& m = partyBlock.members[i];
                for (u8 weapon : weaponsAtHand[i]) {
                    ItemFileRecord item;
                    // Only weapons this character may take up, as the equip
                    // screen lists them.
                    if (!ReadItemRecord(ITEM_WEAPON, weapon, &item) ||
                        !MayEquip(EquippersOf(ItemParametersOf(item, ITEM_WEAPON)), i))
                        continue;
                    m.equipment[0] = weapon;
                    ASSERT_TRUE(ComputeDerivedStats(&m, i));
                    m.ap = m.maxAp;
                    ASSERT_GT(m.abilityCount, k / 2) << "learnt at level " << int(level);
                    EXPECT_EQ(m.abilities[k / 2].id, id);
                    if (!IsAbilityForWeaponKind(&m, &status) || !CanUseAbilityNow(&m, &status)) continue;
                    found = true;
                    std::printf("%s, %u AP: %s at level %u (AP %u), with %s\n",
                                mkdemo_test::AbilityLabel(id).c_str(), status.apCost,
                                m.name ? m.name.Get() : "?", level, m.maxAp,
                                item.name ? item.name.Get() : "?");
                    break;
                }
            }
        }
        EXPECT_TRUE(found) << "nobody learns it by level " << int(DEMO_LEVELS)
                           << " with the AP for it and a weapon at hand it is meant for";
    }
}

TEST_F(DemoPartyFiles, EveryItemLoadsWithItsParametersNamesAndPrices) {
    std::vector<mkdemo::DemoItem> items = mkdemo::BuildDemoItems();
    u32 perCategory[ITEM_CATEGORY_COUNT] = {};
    for (const mkdemo::DemoItem& item : items) {
        SCOPED_TRACE(datakit::ItemFileName(item.category, item.id));
        ++perCategory[item.category];
        ItemFileRecord r;
        ASSERT_TRUE(ReadItemRecord(item.category, item.id, &r));
        EXPECT_EQ(r.category, item.category);
        EXPECT_TRUE(ItemHasParameters(r, item.category));
        EXPECT_TRUE(r.name && r.sortKey && r.description);
        ASSERT_GE(r.dwords.Count(), 2u);
        EXPECT_GT(r.dwords[1], 0u);
        EXPECT_GT(r.dwords[0], r.dwords[1]) << "a shop buys back for less than it sells";
        if (item.category == ITEM_WEAPON) {
            EXPECT_NE(r.bytes[12] & 0xF0, 0) << "someone may wield it";
            EXPECT_EQ(r.bytes[13], 0) << "fires without ammunition";
        }
    }
    // Something of every kind for a shop beyond what a new game hands out.
    EXPECT_GE(perCategory[ITEM_WEAPON], 4u);
    EXPECT_GE(perCategory[ITEM_SHIELD], 2u);
    EXPECT_GE(perCategory[ITEM_ACCESSORY], 1u);
    // The starting items: a healing item and a cure.
    ItemFileRecord heal = LoadItemRecord(ITEM_USABLE, 0), cure = LoadItemRecord(ITEM_USABLE, 8);
    ASSERT_TRUE(ItemHasParameters(heal, ITEM_USABLE) && ItemHasParameters(cure, ITEM_USABLE));
    EXPECT_EQ(heal.bytes[0], ITEM_HEAL_HP);
    EXPECT_GT(heal.bytes[1], 0);
    EXPECT_EQ(cure.bytes[0], ITEM_CURE_POISON | ITEM_CURE_PARALYSIS);
}

TEST_F(DemoPartyFiles, AStartingHealingItemMendsAWoundedMember) {
    Build(1);
    partyBlock.currentMember = 0;
    ASSERT_TRUE(ChangeItemCount(ITEM_USABLE, 0, 4));
    PartyMember& m = partyBlock.members[0];
    AdjustGauges(&m, GAUGE_HP, -static_cast<i32>(m.maxHp / 2));
    u32 wounded = m.hp;
    EXPECT_EQ(UseRecoveryItem(0, 0), 1);
    EXPECT_GT(m.hp, wounded);
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 0), 3);
}

} // namespace
