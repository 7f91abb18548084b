/*
 * Holds GDI objects, image lists and one resource's bytes in tables addressed by index. The tables
 * share one life cycle: Allocate works once, loading or creating fills only an empty slot, and
 * deleting everything frees the arrays so that Allocate can work again. Indexes are cut to 16
 * bits, or to 8 for image lists, and a bad one makes the call do nothing or return null. The
 * drawing methods of MemoryDcSet use one pen and one brush shared by all its device contexts.
 */
#include "gdi_tables.h"

#include "core/control_values.h"

namespace {
COLORREF Colour(u8 red, u8 green, u8 blue) {
    return PackColour(red, green, blue);
}
} // namespace

// ---- BitmapTable

void BitmapTable::Allocate(u16 n) {
    // A table that is already allocated keeps its size; a second Allocate would otherwise lose the
    // handles in the first array.
    if (count != 0 || n == 0) return;
    bitmaps = new HBITMAP[n]();
    count = n;
}
void BitmapTable::LoadWith(const char* name, UINT flags, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    // A filled slot is never overwritten, which would leak its bitmap; delete it first to load
    // another. After a failed load the slot is still null and can be tried again.
    if (i >= count || bitmaps[i]) return;
    bitmaps[i] = static_cast<HBITMAP>(LoadImageA(appInstance, name, IMAGE_BITMAP, 0, 0, flags));
}
void BitmapTable::Load(const char* name, u32 index) {
    LoadWith(name, LR_DEFAULTSIZE, index);
}
void BitmapTable::LoadMapped(const char* name, u32 index) {
    // Replaces certain grey shades in the bitmap by the system's current 3-D colours, so the
    // picture matches the user's colour scheme at load time.
    LoadWith(name, LR_LOADMAP3DCOLORS | LR_DEFAULTSIZE, index);
}
// The table still owns the handle: it goes bad once Delete is called for this index.
HBITMAP BitmapTable::Get(u32 index) const {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    return i < count ? bitmaps[i] : nullptr;
}
void BitmapTable::Delete(u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || !bitmaps[i]) return;
    DeleteObject(bitmaps[i]);
    bitmaps[i] = nullptr;
}
void BitmapTable::DeleteAll() {
    if (count == 0) return;
    // The loop counter is wider than count, so a full table of 65535 entries still ends the loop.
    for (u32 i = 0; i < count; ++i)
        Delete(i);
    delete[] bitmaps;
    bitmaps = nullptr;
    count = 0;
}

// ---- IconTable

void IconTable::Allocate(u16 n) {
    if (count != 0 || n == 0) return;
    icons = new HICON[n]();
    count = n;
}
void IconTable::Load(const char* name, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || icons[i]) return;
    // With zero sizes and no LR_DEFAULTSIZE, the icon comes in at the size stored in the resource.
    icons[i] = static_cast<HICON>(LoadImageA(appInstance, name, IMAGE_ICON, 0, 0, LR_MONOCHROME));
}
void IconTable::LoadSized(const char* name, int width, int height, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || icons[i]) return;
    // Width and height are defaulted separately: 0 and 16 ask for an icon 32 wide and 16 high.
    icons[i] = static_cast<HICON>(
        LoadImageA(appInstance, name, IMAGE_ICON, width ? width : 32, height ? height : 32, LR_DEFAULTCOLOR));
}
HICON IconTable::Get(u32 index) const {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    return i < count ? icons[i] : nullptr;
}
void IconTable::Destroy(u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || !icons[i]) return;
    // Loaded without LR_SHARED, so each icon is the table's own and must be destroyed by it.
    DestroyIcon(icons[i]);
    icons[i] = nullptr;
}
void IconTable::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    delete[] icons;
    icons = nullptr;
    count = 0;
}

// ---- MemoryDcSet

MemoryDcSet::~MemoryDcSet() {
    // Pen and brush live outside the slots, so DeleteAll doesn't touch them and they are freed
    // here.
    DeletePen();
    DeleteBrush();
    DeleteAll();
}

void MemoryDcSet::Allocate(u16 n) {
    if (count != 0 || n == 0) return;
    dcs = new HDC[n]();
    oldBitmaps = new HGDIOBJ[n]();
    count = n;
}

HDC MemoryDcSet::GetDc(u32 index) const {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    return i < count ? dcs[i] : nullptr;
}

void MemoryDcSet::CreateBlank(u16 width, u16 height, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || dcs[i]) return;
    HDC screen = GetDC(mainWindow);
    dcs[i] = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen's context, since a fresh memory context holds
    // a monochrome bitmap and would give a monochrome one. That first bitmap is kept in oldBitmaps
    // because Delete needs it to get ours out again.
    if (dcs[i]) oldBitmaps[i] = SelectObject(dcs[i], CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(mainWindow, screen);
}

void MemoryDcSet::CreateFromBitmap(const char* name, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || dcs[i]) return;
    HDC screen = GetDC(mainWindow);
    dcs[i] = CreateCompatibleDC(screen);
    // The screen context was only a model for CreateCompatibleDC, so it can go back before the
    // bitmap is loaded.
    ReleaseDC(mainWindow, screen);
    if (dcs[i]) oldBitmaps[i] = SelectObject(dcs[i], LoadBitmapA(appInstance, name));
}

void MemoryDcSet::Fill(u8 red, u8 green, u8 blue, u16 width, u16 height, u32 index) {
    HDC dc = GetDc(index);
    if (!dc) return;
    // Rectangle draws its border with the pen and its inside with the brush, so both get the fill
    // colour. The shared pen and brush aren't used or changed.
    HPEN fillPen = CreatePen(PS_SOLID, 1, Colour(red, green, blue));
    HBRUSH fillBrush = CreateSolidBrush(Colour(red, green, blue));
    HGDIOBJ oldPen = SelectObject(dc, fillPen);
    HGDIOBJ oldBrush = SelectObject(dc, fillBrush);
    Rectangle(dc, 0, 0, width, height);
    // The old objects go back before the new ones are deleted, because GDI objects mustn't be
    // deleted while selected into a context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(fillPen);
    DeleteObject(fillBrush);
}

void MemoryDcSet::PutPixel(int x, int y, u8 red, u8 green, u8 blue, u32 index) {
    if (HDC dc = GetDc(index)) SetPixel(dc, x, y, Colour(red, green, blue));
}

void MemoryDcSet::ReadPixel(int x, int y, u8* outRed, u8* outGreen, u8* outBlue, u32 index) {
    if (HDC dc = GetDc(index)) UnpackColour(GetPixel(dc, x, y), outRed, outGreen, outBlue);
}

void MemoryDcSet::MakePen(int style, int width, u8 red, u8 green, u8 blue) {
    // An existing pen is kept and the new values are ignored; call DeletePen first to change it.
    if (!pen) pen = CreatePen(style, width, Colour(red, green, blue));
}
void MemoryDcSet::MakeSolidBrush(u8 red, u8 green, u8 blue) {
    if (brush) return;
    brushIsStock = 0;
    brush = CreateSolidBrush(Colour(red, green, blue));
}
void MemoryDcSet::MakeHatchBrush(int hatch, u8 red, u8 green, u8 blue) {
    if (brush) return;
    brushIsStock = 0;
    brush = CreateHatchBrush(hatch, Colour(red, green, blue));
}
void MemoryDcSet::UseStockBrush(int stockObject) {
    if (brush) return;
    // Marks the brush as the system's, so that DeleteBrush only forgets it and doesn't delete it.
    brushIsStock = 1;
    brush = static_cast<HBRUSH>(GetStockObject(stockObject));
}
void MemoryDcSet::DeletePen() {
    if (!pen) return;
    DeleteObject(pen);
    pen = nullptr;
}
// Clears the handle in both cases, which lets the next Make or Use call set a brush.
void MemoryDcSet::DeleteBrush() {
    if (brush && !brushIsStock) DeleteObject(brush);
    brush = nullptr;
}

void MemoryDcSet::FloodFill(int x, int y, u32 index) {
    HDC dc = GetDc(index);
    if (!dc || !brush) return;
    // The colour under the start point is the one to replace. The fill spreads from there over
    // connected pixels of exactly that colour and stops at any other.
    const COLORREF surface = GetPixel(dc, x, y);
    HGDIOBJ old = SelectObject(dc, brush);
    ExtFloodFill(dc, x, y, surface, FLOODFILLSURFACE);
    SelectObject(dc, old);
}

void MemoryDcSet::DrawLine(int x1, int y1, int x2, int y2, u32 index) {
    HDC dc = GetDc(index);
    if (!dc || !pen) return;
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out the end point: a line from 0,0 to 5,0 colours x from 0 to 4.
    LineTo(dc, x2, y2);
    // Deselecting after each drawing keeps the shared pen free, so DeletePen can be called at any
    // time between drawings.
    SelectObject(dc, old);
}

void MemoryDcSet::DrawRectangle(int left, int top, int width, int height, u32 index) {
    HDC dc = GetDc(index);
    if (!dc || !pen || !brush) return;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Right and bottom edges are exclusive, so left 10 and width 5 cover x from 10 to 14.
    Rectangle(dc, left, top, left + width, top + height);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void MemoryDcSet::Blit(u16 destination, int xDest, int yDest, int widthDest, int heightDest, u16 source,
                       int xSrc, int ySrc, int widthSrc, int heightSrc, DWORD rasterOperation) {
    // Both indexes refer to this set. They may be equal, which copies within one context.
    HDC to = GetDc(destination), from = GetDc(source);
    if (to && from)
        StretchBlt(to, xDest, yDest, widthDest, heightDest, from, xSrc, ySrc, widthSrc, heightSrc,
                   rasterOperation);
}

void MemoryDcSet::BlitToWindow(HWND window, int xDest, int yDest, int widthDest, int heightDest, u16 source,
                               int xSrc, int ySrc, int widthSrc, int heightSrc, DWORD rasterOperation) {
    HDC from = GetDc(source);
    if (!from) return;
    // Draws at once, outside the paint cycle: what is drawn is lost when the window next repaints
    // that area.
    HDC to = GetDC(window);
    StretchBlt(to, xDest, yDest, widthDest, heightDest, from, xSrc, ySrc, widthSrc, heightSrc,
               rasterOperation);
    ReleaseDC(window, to);
}

void MemoryDcSet::BlitToWindowPaint(HWND window, int xDest, int yDest, int widthDest, int heightDest,
                                    u16 source, int xSrc, int ySrc, int widthSrc, int heightSrc,
                                    DWORD rasterOperation) {
    HDC from = GetDc(source);
    if (!from) return;
    PAINTSTRUCT paint;
    // For use while handling WM_PAINT. BeginPaint clips the drawing to the area that needs
    // repainting and marks it as done, so Windows stops sending WM_PAINT for it.
    HDC to = BeginPaint(window, &paint);
    StretchBlt(to, xDest, yDest, widthDest, heightDest, from, xSrc, ySrc, widthSrc, heightSrc,
               rasterOperation);
    EndPaint(window, &paint);
}

void MemoryDcSet::Delete(u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || !dcs[i]) return;
    // Puts the context's first bitmap back, which hands ours out. It must come before
    // DeleteObject, as a bitmap can't be deleted while a context holds it.
    HGDIOBJ bitmap = SelectObject(dcs[i], oldBitmaps[i]);
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dcs[i]);
    oldBitmaps[i] = nullptr;
    dcs[i] = nullptr;
}

void MemoryDcSet::DeleteAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Delete(i);
    delete[] dcs;
    delete[] oldBitmaps;
    dcs = nullptr;
    oldBitmaps = nullptr;
    count = 0;
}

// ---- ImageListSet

void ImageListSet::Allocate(u8 n) {
    if (count != 0 || n == 0) return;
    added = new u8[n]();
    capacity = new u8[n]();
    lists = new HIMAGELIST[n]();
    count = n;
}
void ImageListSet::Create(int width, int height, u8 listCapacity, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || lists[i]) return;
    added[i] = 0;
    capacity[i] = listCapacity;
    // A growth of 0 goes with the fixed capacity, which Room enforces. ILC_MASK gives each image a
    // mask, which both ways of adding with transparency rely on.
    lists[i] = ImageList_Create(width, height, ILC_MASK, listCapacity, 0);
}
// With capacity 2, two additions bring added to 2 and a third is refused without a sign to the
// caller.
bool ImageListSet::Room(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count && lists[i] && added[i] < capacity[i];
}
void ImageListSet::Add(HBITMAP bitmap, u32 index) {
    AddWithMask(bitmap, nullptr, index);
}
void ImageListSet::AddWithMask(HBITMAP bitmap, HBITMAP mask, u32 index) {
    if (!Room(index)) return;
    const u8 i = static_cast<u8>(index & 0xFF);
    // The list copies the picture, so the caller still owns bitmap and mask and may delete them
    // afterwards.
    ImageList_Add(lists[i], bitmap, mask);
    ++added[i];
}
void ImageListSet::AddMasked(HBITMAP bitmap, u8 red, u8 green, u8 blue, u32 index) {
    if (!Room(index)) return;
    const u8 i = static_cast<u8>(index & 0xFF);
    // Pixels of the given colour become transparent. The call also turns them black in the
    // caller's bitmap, so use a copy if the picture is needed again.
    ImageList_AddMasked(lists[i], bitmap, Colour(red, green, blue));
    ++added[i];
}
HIMAGELIST ImageListSet::Get(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count ? lists[i] : nullptr;
}
void ImageListSet::Destroy(u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || !lists[i]) return;
    ImageList_Destroy(lists[i]);
    // The counters stay as they are; Create resets them when it fills the slot again.
    lists[i] = nullptr;
}
void ImageListSet::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    delete[] added;
    delete[] capacity;
    delete[] lists;
    added = capacity = nullptr;
    lists = nullptr;
    count = 0;
}

// ---- ResourceReader

void ResourceReader::Load(const char* name, const char* type) {
    // One resource at a time: while one is loaded, a second Load does nothing until Free.
    if (loaded) return;
    resourceInfo = FindResourceA(appInstance, name, type);
    if (!resourceInfo) return;
    resourceData = LoadResource(appInstance, resourceInfo);
    const void* data = resourceData ? LockResource(resourceData) : nullptr;
    // On failure loaded stays 0, so the read methods do nothing and a later Load can try again.
    if (!data) return;
    bytes.Attach(static_cast<const u8*>(data), SizeofResource(appInstance, resourceInfo));
    loaded = 1;
}

// A position set before Load is dropped, and Load starts at 0.
void ResourceReader::Seek(u32 position) {
    if (loaded) bytes.Seek(position);
}
void ResourceReader::ReadString(char* destination, int n) {
    if (loaded) bytes.ReadString(destination, n);
}
// Like the other reads, drops the success result: before Load or past the end, the output just
// keeps its old value, so callers should set it beforehand.
void ResourceReader::ReadI8(i8* out) {
    if (loaded) bytes.ReadI8(out);
}
void ResourceReader::ReadU8(u8* out) {
    if (loaded) bytes.ReadU8(out);
}
void ResourceReader::ReadI16(i16* out) {
    if (loaded) bytes.ReadI16(out);
}
void ResourceReader::ReadU16(u16* out) {
    if (loaded) bytes.ReadU16(out);
}
void ResourceReader::ReadI32(i32* out) {
    if (loaded) bytes.ReadI32(out);
}
void ResourceReader::ReadU32(u32* out) {
    if (loaded) bytes.ReadU32(out);
}
void ResourceReader::Free() {
    if (!loaded) return;
    FreeResource(resourceData);
    // The reader points straight into the resource's memory, so the pointer is dropped with the
    // resource and no later read can use it.
    bytes.Detach();
    resourceData = nullptr;
    resourceInfo = nullptr;
    loaded = 0;
}
