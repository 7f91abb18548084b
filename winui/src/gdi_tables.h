// Bitmaps and icons from the program's resources, off-screen memory device
// contexts with a shared pen and brush, image lists, and the reader of the
// program's custom resources.
#pragma once

#include "control_set.h"

#include "core/resource_bytes.h"
#include <commctrl.h>

// Keeps raw Windows handles in arrays sized by an Allocate call and addressed by index, so callers
// pass numbers around instead of handles. The flow is to allocate, load or create into an index,
// hand the result out through the getters, then release one index or the whole table. Pixels reach
// a window by way of the device contexts, which are drawn on or loaded and then blitted. Copying
// is deleted throughout, because two objects holding the same handles would both release them. The
// resource reader works apart from the tables: Load first, then reads from one current position.
class BitmapTable {
  public:
    BitmapTable() = default;
    ~BitmapTable() { DeleteAll(); }
    BitmapTable(const BitmapTable&) = delete;
    BitmapTable& operator=(const BitmapTable&) = delete;
    void Allocate(u16 n);
    void Load(const char* name, u32 index);
    void LoadMapped(const char* name, u32 index);
    HBITMAP Get(u32 index) const;
    void Delete(u32 index);
    void DeleteAll();

  private:
    void LoadWith(const char* name, UINT flags, u32 index);
    u16 count = 0;
    HBITMAP* bitmaps = nullptr;
};

// Icons need DestroyIcon where bitmaps need DeleteObject, so the two kinds of handle can't share
// one table.
class IconTable {
  public:
    IconTable() = default;
    ~IconTable() { DestroyAll(); }
    IconTable(const IconTable&) = delete;
    IconTable& operator=(const IconTable&) = delete;
    void Allocate(u16 n);
    // In black and white at the icon's own size: callers rely on the plain
    // look.
    void Load(const char* name, u32 index);
    void LoadSized(const char* name, int width, int height, u32 index);
    HICON Get(u32 index) const;
    void Destroy(u32 index);
    void DestroyAll();

  private:
    u16 count = 0;
    HICON* icons = nullptr;
};

// One pen and one brush serve all the device contexts here: the Make calls take no index, the
// drawing calls do. A change of pen or brush therefore concerns the whole set, not one context.
class MemoryDcSet {
  public:
    MemoryDcSet() = default;
    ~MemoryDcSet();
    MemoryDcSet(const MemoryDcSet&) = delete;
    MemoryDcSet& operator=(const MemoryDcSet&) = delete;

    void Allocate(u16 n);
    void CreateBlank(u16 width, u16 height, u32 index);
    void CreateFromBitmap(const char* name, u32 index);
    void Fill(u8 red, u8 green, u8 blue, u16 width, u16 height, u32 index);
    void PutPixel(int x, int y, u8 red, u8 green, u8 blue, u32 index);
    void ReadPixel(int x, int y, u8* outRed, u8* outGreen, u8* outBlue, u32 index);
    void MakePen(int style, int width, u8 red, u8 green, u8 blue);
    void MakeSolidBrush(u8 red, u8 green, u8 blue);
    void MakeHatchBrush(int hatch, u8 red, u8 green, u8 blue);
    void UseStockBrush(int stockObject);
    void DeletePen();
    void DeleteBrush();
    void FloodFill(int x, int y, u32 index);
    void DrawLine(int x1, int y1, int x2, int y2, u32 index);
    void DrawRectangle(int left, int top, int width, int height, u32 index);
    // Both ends are indices into this set, and each has its own width and height, so source and
    // destination may differ in size.
    void Blit(u16 destination, int xDest, int yDest, int widthDest, int heightDest, u16 source, int xSrc,
              int ySrc, int widthSrc, int heightSrc, DWORD rasterOperation);
    void BlitToWindow(HWND window, int xDest, int yDest, int widthDest, int heightDest, u16 source, int xSrc,
                      int ySrc, int widthSrc, int heightSrc, DWORD rasterOperation);
    void BlitToWindowPaint(HWND window, int xDest, int yDest, int widthDest, int heightDest, u16 source,
                           int xSrc, int ySrc, int widthSrc, int heightSrc, DWORD rasterOperation);
    HDC GetDc(u32 index) const;
    void Delete(u32 index);
    void DeleteAll();

    HPEN GetPen() const { return pen; }
    HBRUSH GetBrush() const { return brush; }
    bool BrushIsStock() const { return brushIsStock != 0; }

  private:
    // Tells a stock brush from one the set created: GDI's stock objects belong to the system and
    // need no DeleteObject.
    u8 brushIsStock = 0;
    u16 count = 0;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HDC* dcs = nullptr;
    // A bitmap can't be deleted while a device context holds it, so what the context held before
    // is kept here to be selected back first.
    HGDIOBJ* oldBitmaps = nullptr;
};

class ImageListSet {
  public:
    ImageListSet() = default;
    ~ImageListSet() { DestroyAll(); }
    ImageListSet(const ImageListSet&) = delete;
    ImageListSet& operator=(const ImageListSet&) = delete;
    void Allocate(u8 n);
    void Create(int width, int height, u8 capacity, u32 index);
    // Calls are counted against the capacity, not images.
    void Add(HBITMAP bitmap, u32 index);
    void AddWithMask(HBITMAP bitmap, HBITMAP mask, u32 index);
    void AddMasked(HBITMAP bitmap, u8 red, u8 green, u8 blue, u32 index);
    HIMAGELIST Get(u32 index) const;
    void Destroy(u32 index);
    void DestroyAll();

  private:
    bool Room(u32 index) const;
    u8 count = 0;
    u8* added = nullptr;
    u8* capacity = nullptr;
    HIMAGELIST* lists = nullptr;
};

// Reads a custom resource of the program as a little-endian stream; no read
// passes the resource's end.
class ResourceReader {
  public:
    ResourceReader() = default;
    ~ResourceReader() { Free(); }
    ResourceReader(const ResourceReader&) = delete;
    ResourceReader& operator=(const ResourceReader&) = delete;
    void Load(const char* name, const char* type);
    u32 GetSize() const { return loaded ? bytes.GetSize() : 0; }
    u32 Tell() const { return loaded ? bytes.Tell() : 0; }
    void Seek(u32 position);
    void ReadString(char* destination, int n);
    void ReadI8(i8* out);
    void ReadU8(u8* out);
    void ReadI16(i16* out);
    void ReadU16(u16* out);
    void ReadI32(i32* out);
    void ReadU32(u32* out);
    void Free();

  private:
    // Guards GetSize and Tell, which answer 0 without touching bytes until a resource is loaded.
    u8 loaded = 0;
    ResourceBytes bytes;
    HGLOBAL resourceData = nullptr;
    HRSRC resourceInfo = nullptr;
};
