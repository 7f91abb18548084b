// The command-id map of menus and toolbars, command decoding and hot-key ids.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/command_ids.h"

TEST(CommandIdMap, HandsOutTheLowestFreeSlot) {
    CommandIdMap map;
    EXPECT_EQ(map.AllocateCommandId(0), 0);
    EXPECT_EQ(map.AllocateCommandId(0), 1);
    EXPECT_EQ(map.AllocateCommandId(1), 2);
    map.FreeSlot(1);
    EXPECT_FALSE(map.IsUsed(1));
    EXPECT_EQ(map.AllocateCommandId(1), 1);
    // idOwner holds the member plus one: slot 1, now member 1's, reads 2, and slot 0, member 0's,
    // reads 1.
    EXPECT_EQ(map.idOwner[1], 2);
    EXPECT_EQ(map.idOwner[0], 1);
}

TEST(CommandIdMap, FreeingAMemberFreesExactlyItsSlots) {
    CommandIdMap map;
    for (int i = 0; i < 6; ++i)
        map.AllocateCommandId(static_cast<u8>(i % 2));
    // The loop gave even slots to member 0 and odd ones to member 1. The callback gets each freed
    // slot in rising order, with &freed passed through as its context.
    std::vector<u8> freed;
    map.FreeOwnedBy(
        1, [](u8 slot, void* c) { static_cast<std::vector<u8>*>(c)->push_back(slot); }, &freed);
    EXPECT_EQ(freed, (std::vector<u8>{1, 3, 5}));
    for (u8 s : {0, 2, 4})
        EXPECT_TRUE(map.IsUsed(s));
    for (u8 s : {1, 3, 5})
        EXPECT_FALSE(map.IsUsed(s));
}

TEST(CommandIdMap, AFullMapAnswersNoneAndChangesNothing) {
    CommandIdMap map;
    for (u32 i = 0; i < COMMAND_ID_SLOTS; ++i)
        ASSERT_EQ(map.AllocateCommandId(3), i);
    // The whole object is compared byte by byte, so a refused allocation may not leave even an
    // owner entry changed.
    const CommandIdMap before = map;
    EXPECT_EQ(map.AllocateCommandId(4), COMMAND_ID_NONE);
    EXPECT_EQ(0, std::memcmp(&before, &map, sizeof map));
    // The map's last bit stays unused.
    EXPECT_EQ(map.idUsed[31] & 0x80, 0);
    EXPECT_FALSE(map.IsUsed(255));
    map.FreeSlot(255); // nothing there to free
    EXPECT_EQ(0, std::memcmp(&before, &map, sizeof map));
}

TEST(DecodeCommand, SlotCodeAndResult) {
    struct Case {
        u32 wParam;
        i16 slot, code;
        bool result;
    };
    // The slot is the low word less 0xC00, the code the high word, both signed: 0xB00 gives -256
    // and 0xFFFF gives -1. The rows that expect false have a negative slot or code, yet both
    // outputs are still filled in.
    const Case cases[] = {
        {0xC05, 5, 0, true},        {0xB00, -256, 0, false}, {0x00010C05, 5, 1, true},
        {0xFFFF0C05, 5, -1, false}, {0xD01, 0x101, 0, true}, // a toolbar command decodes too
    };
    for (const Case& c : cases) {
        i16 slot = 99, code = 99;
        EXPECT_EQ(DecodeCommand(&slot, &code, c.wParam), c.result) << std::hex << c.wParam;
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(code, c.code);
    }
    i16 slot = 0;
    // The code's pointer may be null when only the slot is wanted.
    EXPECT_TRUE(DecodeCommand(&slot, nullptr, 0xC07));
    EXPECT_EQ(slot, 7);
}

TEST(HotKeyId, ModifiersOverTheKey) {
    constexpr u8 MOD_ALT_BIT = 1, MOD_CONTROL_BIT = 2, MOD_SHIFT_BIT = 4, MOD_WIN_BIT = 8;
    // The modifiers sit above the key's eight bits: 2 * 256 + 0x41 = 0x241.
    EXPECT_EQ(HotKeyId(MOD_CONTROL_BIT, 0x41), 0x241);
    EXPECT_EQ(HotKeyId(MOD_ALT_BIT | MOD_SHIFT_BIT, 0x70), 0x570);
    // The Windows key shares the id of the plain key.
    EXPECT_EQ(HotKeyId(MOD_WIN_BIT, 0x41), HotKeyId(0, 0x41));
    // Only the low three modifier bits count, so the largest id is 7 * 256 + 255 = 2047.
    EXPECT_LT(HotKeyId(0xFF, 0xFF), 2048);
}
