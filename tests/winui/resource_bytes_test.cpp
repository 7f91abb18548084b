// The resource reader's byte stream: little-endian reads that never pass
// the end of the resource.
#include <gtest/gtest.h>

#include <cstring>

#include "core/resource_bytes.h"

TEST(ResourceBytes, LittleEndianReads) {
    const u8 bytes[] = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0xFE, 'a', 'b', 'c'};
    ResourceBytes r;
    r.Attach(bytes, sizeof bytes);
    u32 u = 0;
    EXPECT_TRUE(r.ReadU32(&u));
    EXPECT_EQ(u, 0x12345678u);
    u16 w = 0;
    EXPECT_TRUE(r.ReadU16(&w));
    EXPECT_EQ(w, 0x1234);
    i8 s = 0;
    EXPECT_TRUE(r.ReadI8(&s));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(r.Tell(), 7u);

    char text[8];
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(r.ReadString(text, 0), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(r.ReadString(text, 3), 3u);
    EXPECT_EQ(0, std::memcmp(text, "abcz", 4)); // no terminator after the bytes
    r.Seek(4);
    i16 si = 0;
    EXPECT_TRUE(r.ReadI16(&si));
    EXPECT_EQ(si, 0x1234);
}

TEST(ResourceBytes, ReadsPastTheEndLeaveOutputAndPosition) {
    const u8 bytes[] = {1, 2, 3};
    ResourceBytes r;
    r.Attach(bytes, sizeof bytes);
    r.Seek(1);
    u32 u = 0xAAAAAAAA;
    EXPECT_FALSE(r.ReadU32(&u));
    EXPECT_EQ(u, 0xAAAAAAAAu);
    EXPECT_EQ(r.Tell(), 1u);
    u16 w = 0;
    EXPECT_TRUE(r.ReadU16(&w));
    EXPECT_EQ(w, 0x0302);
    u8 b = 7;
    EXPECT_FALSE(r.ReadU8(&b));
    EXPECT_EQ(b, 7);

    // A string read takes only what remains; a negative count takes nothing.
    char text[8];
    r.Seek(1);
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(r.ReadString(text, 100), 2u);
    EXPECT_EQ(text[0], 2);
    EXPECT_EQ(text[2], 'z');
    EXPECT_EQ(r.Tell(), 3u);
    r.Seek(0);
    EXPECT_EQ(r.ReadString(text, -5), 0u);
    EXPECT_EQ(r.Tell(), 0u);
    // Far past the end, nothing is read and nothing wraps.
    r.Seek(0xFFFFFFF0u);
    EXPECT_FALSE(r.ReadU32(&u));
    EXPECT_EQ(r.ReadString(text, 4), 0u);
}

TEST(ResourceBytes, NothingAttachedReadsNothing) {
    ResourceBytes r;
    u32 u = 5;
    EXPECT_FALSE(r.ReadU32(&u));
    EXPECT_EQ(u, 5u);
    char text[2] = {'q', 'q'};
    EXPECT_EQ(r.ReadString(text, 1), 0u);
    EXPECT_EQ(text[0], 'q'); // untouched when nothing is loaded
    EXPECT_EQ(r.GetSize(), 0u);
}
