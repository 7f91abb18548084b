// The items block of a save file as a load reads it: what an inventory can
// hold loads, what it cannot is refused, and an item listed twice is merged.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/file_stream.h"
#include "gamedata/inventory.h"
#include "gamedata/save_files.h"

namespace {

// Reads step 4 (the items) of a united party from bytes: the count, then
// four bytes an entry (category, id, quantity, order).
bool ReadItems(const std::vector<u8>& bytes, SaveFileData* data) {
    data->partyUnited = 1;
    FileStream file;
    if (!file.OpenMemory(bytes.data(), static_cast<u32>(bytes.size()))) return false;
    return ReadSaveBlock(file, 4, data);
}

TEST(SaveItemsBlock, QuantitiesUpToTheStackLimitLoadAndNoneBeyond) {
    struct Case {
        u8 quantity;
        bool loads;
    } cases[] = {
        {0, false},
        {1, true},
        {ITEM_QUANTITY_LIMIT - 1, true},
        {ITEM_QUANTITY_LIMIT, true},
        {ITEM_QUANTITY_LIMIT + 1, false},
        {255, false},
    };
    for (const Case& c : cases) {
        auto data = std::make_unique<SaveFileData>();
        bool loaded = ReadItems({1, ITEM_USABLE, 7, c.quantity, 0}, data.get());
        EXPECT_EQ(loaded, c.loads) << "quantity " << int(c.quantity);
        if (!loaded || !c.loads) continue;
        ASSERT_EQ(data->groups[0].itemCount, 1);
        EXPECT_EQ(data->groups[0].items[0].quantity, c.quantity);
    }
}

TEST(SaveItemsBlock, AnItemListedTwiceMergesIntoItsFirstEntryUpToTheLimit) {
    struct Case {
        u8 first, second, merged;
    } cases[] = {
        {3, 4, 7},
        {ITEM_QUANTITY_LIMIT - 1, 1, ITEM_QUANTITY_LIMIT},
        {ITEM_QUANTITY_LIMIT, 1, ITEM_QUANTITY_LIMIT},
        {ITEM_QUANTITY_LIMIT, ITEM_QUANTITY_LIMIT, ITEM_QUANTITY_LIMIT},
    };
    for (const Case& c : cases) {
        auto data = std::make_unique<SaveFileData>();
        ASSERT_TRUE(ReadItems(
            {3, ITEM_USABLE, 7, c.first, 0, ITEM_USABLE, 8, 2, 1, ITEM_USABLE, 7, c.second, 2}, data.get()))
            << int(c.first) << " + " << int(c.second);
        const SaveGroup& g = data->groups[0];
        ASSERT_EQ(g.itemCount, 2);
        EXPECT_EQ(g.items[0].id, 7);
        EXPECT_EQ(g.items[0].quantity, c.merged) << int(c.first) << " + " << int(c.second);
        EXPECT_EQ(g.items[1].id, 8);
    }
}

} // namespace
