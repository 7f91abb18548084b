// List boxes, combo boxes, list views, tab controls and tree views.
#pragma once

#include "control_set.h"

#include <commctrl.h>

// Gives each kind of list-like control a class that holds its windows by index and turns method
// calls into window messages. Four of the classes derive from ControlSet, parametrized by the base
// of their control IDs, and create their windows through it or, for list views, in their own
// CreateEx. The tree view class stands alone, and each of its entries also carries an array of
// item handles. A control is created before it is filled or queried; trees need AllocateItems
// between Create and the first insert.
class ListBoxSet : public ControlSet<ID_BASE_LISTBOX> {
  public:
    void Create(HWND parent, DWORD style, i16 x, i16 y, i16 width, i16 height, ControlHandler handler,
                u32 index) {
        CreateEx(parent, style, 0, x, y, width, height, handler, index);
    }
    void CreateEx(HWND parent, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                  ControlHandler handler, u32 index) {
        // LBS_NOTIFY is forced on: without it a list box sends its parent no WM_COMMAND for
        // selection changes and double clicks, and the handler would hear nothing of them.
        CreateMember("LISTBOX", nullptr, style | LBS_NOTIFY, exStyle, x, y, width, height, parent, handler,
                     index);
    }
    void InsertString(const char* text, u16 position, u32 index);
    void DeleteString(u16 position, u32 index);
    void ResetContent(u32 index);
    void SetHorizontalExtent(u16 pixels, u32 index);
    // Only the low 8 bits of the count, as the callers have always read it.
    u16 GetCount(u32 index);
    void SetCurSel(u16 position, u32 index);
    u16 GetCurSel(u32 index);
    // Answers the bytes needed, terminator included, so the result can size the buffer for
    // GetItemText.
    u16 GetItemTextLength(u16 position, u32 index);
    void GetItemText(char* buffer, u16 position, u32 index);
};

class ComboBoxSet : public ControlSet<ID_BASE_COMBOBOX> {
  public:
    void Create(HWND parent, DWORD style, i16 x, i16 y, i16 width, i16 height, ControlHandler handler,
                u32 index) {
        // WS_VSCROLL lets the list part scroll when its items don't fit. For a drop-down style the
        // height covers the opened list too, not just the closed box.
        CreateMember("COMBOBOX", nullptr, style | WS_VSCROLL, 0, x, y, width, height, parent, handler, index);
    }
    void InsertString(const char* text, u16 position, u32 index);
    void DeleteString(u16 position, u32 index);
    void ResetContent(u32 index);
    void SetCurSel(u16 position, u32 index);
    // Only the low 8 bits of the selection; 0xFFFF when none.
    u16 GetCurSel(u32 index);
    u16 GetTextLength(u32 index);
    u16 GetItemTextLength(u16 position, u32 index);
    void GetText(char* buffer, u32 index);
    void GetItemText(char* buffer, u16 position, u32 index);
};

class ListViewSet : public ControlSet<ID_BASE_LISTVIEW> {
  public:
    void Create(HWND parent, DWORD style, DWORD listViewExStyle, i16 x, i16 y, i16 width, i16 height,
                ControlHandler handler, u32 index) {
        CreateEx(parent, style, 0, listViewExStyle, x, y, width, height, handler, index);
    }
    void CreateEx(HWND parent, DWORD style, DWORD exStyle, DWORD listViewExStyle, i16 x, i16 y, i16 width,
                  i16 height, ControlHandler handler, u32 index);
    void SetStyle(DWORD style, DWORD listViewExStyle, u32 index);
    void SetImageList(HIMAGELIST list, u32 index);
    void SetSmallImageList(HIMAGELIST list, u32 index);
    void InsertColumn(const char* text, int format, int width, int column, u32 index);
    int GetColumnWidth(int column, u32 index);
    void DeleteColumn(int column, u32 index);
    void InsertItem(int item, u32 index);
    void SetItem(const char* text, int image, int subItem, int item, u32 index);
    void DeleteItem(int item, u32 index);
    void DeleteAllItems(u32 index);
    int GetItemCount(u32 index);
    int GetSelectedItem(u32 index);
    // Searches after the given item, itself excluded, so feeding each answer back in walks the
    // whole selection until -1.
    int GetNextSelected(int after, u32 index);
    u16 GetItemTextLength(int subItem, int item, u32 index);
    void GetItemText(char* buffer, int subItem, int item, u32 index);
    int GetItemImage(int subItem, int item, u32 index);

  private:
    void SetUp(HWND w, DWORD listViewExStyle);
    // text must have room for the full 260 bytes, since the control is told that size.
    u32 ReadItemText(HWND w, int subItem, int item, char* text);
};

class TabControlSet : public ControlSet<ID_BASE_TAB> {
  public:
    void Create(HWND parent, DWORD style, i16 x, i16 y, i16 width, i16 height, ControlHandler handler,
                u32 index) {
        CreateMember(WC_TABCONTROLA, nullptr, style, 0, x, y, width, height, parent, handler, index);
    }
    void InsertTab(const char* text, u8 position, u32 index);
    // Moves the control and answers the page's rectangle in the parent.
    RECT Move(int x, int y, int width, int height, u32 index);
    void SetCurSel(u16 position, u32 index);
    u16 GetCurSel(u32 index);
    // Static, because the window to ask comes with the notification; no index is needed.
    static void DecodeSelChange(const NMHDR* notification, i16* outTab, i16* outSelection);
};

// Tree items are filed by slots the caller picks; a deleted item takes the
// slots of its whole subtree with it.
class TreeViewSet {
  public:
    TreeViewSet() = default;
    ~TreeViewSet() { DestroyAll(); }
    TreeViewSet(const TreeViewSet&) = delete;
    TreeViewSet& operator=(const TreeViewSet&) = delete;

    void Allocate(u8 n);
    void Create(HWND parent, DWORD style, DWORD exStyle, HIMAGELIST imageList, i16 x, i16 y, i16 width,
                i16 height, ControlHandler handler, u32 index);
    void AllocateItems(u8 n, u32 index);
    // insertAfter is a sibling's handle, for instance from GetItem, or one of TVI_FIRST, TVI_LAST
    // and TVI_SORT.
    void InsertRoot(const char* text, HTREEITEM insertAfter, u8 slot, u32 index);
    void InsertChild(const char* text, HTREEITEM insertAfter, u8 parentSlot, u8 slot, u32 index);
    void InsertRootWithImage(const char* text, u8 image, u8 selectedImage, HTREEITEM insertAfter, u8 slot,
                             u32 index);
    void InsertChildWithImage(const char* text, u8 image, u8 selectedImage, HTREEITEM insertAfter,
                              u8 parentSlot, u8 slot, u32 index);
    void DeleteItem(u8 slot, u32 index);
    void DeleteAllItems(u32 index);
    void Show(int showCommand, u32 index);
    void Move(int x, int y, int width, int height, u32 index);
    void Destroy(u32 index);
    void DestroyAll();
    HWND GetHandle(u32 index) const;
    HTREEITEM GetItem(u8 slot, u32 index) const;

  private:
    struct Entry {
        // Length of items, not the number of items in the tree; empty slots count too.
        u8 itemCount = 0;
        HWND window = nullptr;
        // The array belongs to the entry, the tree items behind the handles to the control. Null
        // marks a slot free for Insert.
        HTREEITEM* items = nullptr;
    };
    // Null for an index out of range and for an entry without a window, so one test covers both.
    Entry* Live(u32 index) const;
    void Insert(const char* text, bool withImage, u8 image, u8 selectedImage, HTREEITEM insertAfter,
                bool child, u8 parentSlot, u8 slot, u32 index);
    u8 count = 0;
    Entry* entries = nullptr;
};
