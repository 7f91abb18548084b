// Bitmaps, icons, memory device contexts, image lists and the resource
// reader, against the test program's own resources.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_tables.h"
#include "wine_test_main.h"

TEST(ResourceReader, ReadsTheStreamAndStopsAtItsEnd) {
    ResourceReader reader;
    reader.Load("STREAM", MAKEINTRESOURCEA(10)); // RT_RCDATA
    // The reads below use up the stream exactly: 4 bytes, 2 bytes, then 3 characters.
    ASSERT_EQ(reader.GetSize(), 9u);
    u32 word = 0;
    reader.ReadU32(&word);
    EXPECT_EQ(word, 0x12345678u);
    u16 half = 0;
    reader.ReadU16(&half);
    EXPECT_EQ(half, 0x1234);
    char text[8];
    // The filler shows which bytes a read touched.
    std::memset(text, 'z', sizeof text);
    // A length of 0 writes an empty string but does not move the position.
    reader.ReadString(text, 0);
    EXPECT_STREQ(text, "");
    reader.ReadString(text, 3);
    // The fourth byte is still 'z': a read with a positive length adds no terminator, so the
    // caller must.
    EXPECT_EQ(0, std::memcmp(text, "abcz", 4));
    EXPECT_EQ(reader.Tell(), 9u);
    // Past the end nothing is read and the position stays.
    word = 0xAAAAAAAA;
    reader.ReadU32(&word);
    EXPECT_EQ(word, 0xAAAAAAAAu);
    reader.Seek(7);
    std::memset(text, 'z', sizeof text);
    // Two bytes remain after position 7, so 50 is cut to 2 and the third byte keeps its filler.
    // That cut also keeps the read inside the 8-byte buffer.
    reader.ReadString(text, 50);
    EXPECT_EQ(0, std::memcmp(text, "bcz", 3));
    reader.Seek(0);
    // A negative length reads nothing and leaves the position at 0.
    reader.ReadString(text, -1);
    EXPECT_EQ(reader.Tell(), 0u);
    reader.Free();
    EXPECT_EQ(reader.GetSize(), 0u);
    reader.Load("MISSING", MAKEINTRESOURCEA(10));
    // A resource that is not found leaves the reader empty with size 0.
    EXPECT_EQ(reader.GetSize(), 0u);
}

namespace {
SIZE IconSize(HICON icon) {
    ICONINFO info{};
    SIZE size{0, 0};
    // A failed query gives 0 by 0, which no size check below accepts.
    if (!GetIconInfo(icon, &info)) return size;
    BITMAP bitmap{};
    GetObjectA(info.hbmMask, sizeof bitmap, &bitmap);
    size.cx = bitmap.bmWidth;
    // An icon without a colour bitmap stacks two masks in one bitmap, so its height is halved: 64
    // rows mean a 32-row icon.
    size.cy = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    // GetIconInfo creates these bitmaps for the caller, who has to delete them.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}
} // namespace

TEST(IconTable, SizedLoadsDefaultTo32) {
    IconTable icons;
    icons.Allocate(3);
    icons.LoadSized("RING", 0, 0, 0);
    // Each dimension defaults separately: 16 by 0 gives 16 by 32.
    icons.LoadSized("RING", 16, 0, 1);
    icons.Load("RING", 2);
    ASSERT_NE(icons.Get(0), nullptr);
    ASSERT_NE(icons.Get(1), nullptr);
    EXPECT_NE(icons.Get(2), nullptr);
    EXPECT_EQ(IconSize(icons.Get(0)).cx, 32);
    EXPECT_EQ(IconSize(icons.Get(0)).cy, 32);
    EXPECT_EQ(IconSize(icons.Get(1)).cx, 16);
    EXPECT_EQ(IconSize(icons.Get(1)).cy, 32);
    EXPECT_EQ(icons.Get(3), nullptr);
}

TEST(BitmapTable, LoadsFromTheResources) {
    BitmapTable bitmaps;
    bitmaps.Allocate(2);
    bitmaps.Load("STRIP", 0);
    bitmaps.LoadMapped("STRIP", 1);
    ASSERT_NE(bitmaps.Get(0), nullptr);
    EXPECT_NE(bitmaps.Get(1), nullptr);
    BITMAP info{};
    GetObjectA(bitmaps.Get(0), sizeof info, &info);
    // The 32 by 16 size matters to the image list test, which cuts this strip into two 16-pixel
    // images.
    EXPECT_EQ(info.bmWidth, 32);
    EXPECT_EQ(info.bmHeight, 16);
}

TEST(MemoryDcSet, FillPixelsAndRectangles) {
    MemoryDcSet dcs;
    dcs.Allocate(2);
    dcs.CreateBlank(64, 64, 0);
    ASSERT_NE(dcs.GetDc(0), nullptr);
    dcs.Fill(255, 0, 0, 64, 64, 0);
    // Green and blue start at 9, so reading 0 proves that they were written.
    u8 r = 0, g = 9, b = 9;
    dcs.ReadPixel(63, 63, &r, &g, &b, 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(dcs.GetPen(), nullptr); // Fill uses pens of its own

    dcs.MakePen(PS_SOLID, 1, 0, 0, 255);
    dcs.MakeSolidBrush(0, 255, 0);
    // The last two sizes are width and height: columns 10 to 39 and rows 20 to 59 are drawn, with
    // a blue outline and a green inside.
    dcs.DrawRectangle(10, 20, 30, 40, 0);
    dcs.ReadPixel(10, 20, &r, &g, &b, 0);
    EXPECT_EQ(b, 255); // the outline
    dcs.ReadPixel(39, 59, &r, &g, &b, 0);
    EXPECT_EQ(b, 255);
    dcs.ReadPixel(40, 60, &r, &g, &b, 0);
    EXPECT_EQ(r, 255); // right and bottom edges excluded
    dcs.ReadPixel(20, 30, &r, &g, &b, 0);
    EXPECT_EQ(g, 255); // the fill

    dcs.CreateFromBitmap("STRIP", 1);
    dcs.ReadPixel(20, 0, &r, &g, &b, 1);
    EXPECT_EQ(r, 255);
    dcs.Delete(1);
    EXPECT_EQ(dcs.GetDc(1), nullptr);
}

TEST(MemoryDcSet, AStockBrushIsNeverDeleted) {
    MemoryDcSet dcs;
    dcs.UseStockBrush(WHITE_BRUSH);
    HBRUSH stock = dcs.GetBrush();
    dcs.MakeSolidBrush(1, 2, 3); // a brush is there already
    EXPECT_EQ(dcs.GetBrush(), stock);
    // Lets go of the stock brush without deleting it, since it belongs to the system. The slot is
    // then free for MakeSolidBrush, which does nothing while a brush is held.
    dcs.DeleteBrush();
    EXPECT_EQ(dcs.GetBrush(), nullptr);
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), stock);
    LOGBRUSH brush{};
    // GetObjectA returns 0 for a dead handle, so a nonzero result means the brush still exists.
    EXPECT_NE(GetObjectA(stock, sizeof brush, &brush), 0); // still alive
    dcs.MakeSolidBrush(1, 2, 3);
    EXPECT_NE(dcs.GetBrush(), nullptr);
    EXPECT_FALSE(dcs.BrushIsStock());
}

TEST(ImageListSet, CallsCountAgainstTheCapacity) {
    BitmapTable bitmaps;
    bitmaps.Allocate(1);
    bitmaps.Load("STRIP", 0);
    ImageListSet lists;
    lists.Allocate(1);
    // The capacity of 2 limits successful Add calls, not images, so the third call below is
    // refused.
    lists.Create(16, 16, 2, 0);
    for (int i = 0; i < 3; ++i)
        lists.Add(bitmaps.Get(0), 0);
    // Two calls went in, of two images each.
    EXPECT_EQ(ImageList_GetImageCount(lists.Get(0)), 4);
}
