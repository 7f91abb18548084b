// A game folder with character and item files for the rule tests, and a
// party block cleared again after each test.
#pragma once

#include <gtest/gtest.h>

#include "datakit/gamedata_writer.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "support/temp_dir.h"

namespace gamedata_test {

inline void ClearParty() {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        ResetActor(&partyBlock.members[i]);
        FreeInventoryList(i);
    }
    partyBlock = PartyBlock{};
}

// Table 0 of a character file: HP 9000 + 10 L, AP 20 + 2 L, strength
// 30 + 3 L, defence 25 + 2 L, speed 500 + 5 L, psychic 40 + 4 L, accuracy
// 60 + L, evasion 70 + 2 L, weight 50, kind-0 key frame 3 and reach 22,
// kind-1 reach 11..14; abilities 0, 5 and 9 learnt at levels 1, 3 and 10.
inline datakit::MonsterDesc CharacterDesc(const char* name) {
    datakit::MonsterDesc c;
    c.names = {name};
    datakit::TableDesc t;
    t.bytes = {10, 20, 2, 30, 3, 25, 2, 5, 40, 4, 1, 2, 50, 3, 22, 11, 12, 13, 14};
    t.words = {9000, 500, 60, 70};
    t.byteLists = {{0, 1, 5, 3, 9, 10}};
    c.tables = {t};
    return c;
}

class PartyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearParty();
        partyBlock.partyUnited = 1;
        ASSERT_TRUE(datakit::UseGameDataFolder(dir.path()));
    }
    void TearDown() override {
        SetRevivePlacement(nullptr);
        ClearParty();
    }
    void WriteCharacters() {
        for (u32 i = 0; i < PARTY_SIZE; ++i) {
            std::string name = "p_" + std::to_string(i);
            ASSERT_TRUE(
                datakit::WriteMonsterInto(dir.path(), name, CharacterDesc(("member " + name).c_str())));
        }
    }
    void WriteItem(u8 category, u8 id, std::vector<u8> bytes, std::vector<u16> words = {},
                   const std::string& sortKey = "key") {
        datakit::ItemDesc item;
        item.name = datakit::ItemFileName(category, id);
        item.sortKey = sortKey;
        item.category = category;
        item.bytes = std::move(bytes);
        item.words = std::move(words);
        item.dwords = {10, 5};
        ASSERT_TRUE(datakit::WriteItemInto(dir.path(), category, id, item));
    }
    test_support::TempDir dir;
};

} // namespace gamedata_test
