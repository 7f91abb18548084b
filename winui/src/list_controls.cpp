/*
 * Carries out the list controls' methods by sending each control its own messages. A call that
 * needs an existing control first resolves its index to a window, through Member or, for trees,
 * Live, and does nothing or answers a neutral value when there is none. Text is read in two steps,
 * the length with its terminator and then the text, into a buffer the caller sizes in between.
 * Tree items are filed in slots that have to be kept in step with the control, so deletions go
 * through DeleteItem while the window still exists.
 */
#include "list_controls.h"

#include <cstring>

#include "core/control_values.h"
#include "core/tree_slots.h"

namespace {
// Counts the terminator, so at most 259 characters of a list view item's text are read.
constexpr u32 ITEM_TEXT_BUFFER = 260;
}

// ---- ListBoxSet

void ListBoxSet::InsertString(const char* text, u16 position, u32 index) {
    // position is unsigned: the -1 with which LB_INSERTSTRING appends can't be passed, as 0xFFFF
    // arrives as 65535. Even with LBS_SORT the string goes where position says.
    if (HWND w = Member(index)) SendMessageA(w, LB_INSERTSTRING, position, reinterpret_cast<LPARAM>(text));
}
void ListBoxSet::DeleteString(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LB_DELETESTRING, position, 0);
}
void ListBoxSet::ResetContent(u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LB_RESETCONTENT, 0, 0);
}
void ListBoxSet::SetHorizontalExtent(u16 pixels, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LB_SETHORIZONTALEXTENT, pixels, 0);
}
u16 ListBoxSet::GetCount(u32 index) {
    HWND w = Member(index);
    // 300 entries read as 44, and LB_ERR, being -1, as 255.
    return w ? static_cast<u16>(SendMessageA(w, LB_GETCOUNT, 0, 0) & 0xFF) : 0;
}
void ListBoxSet::SetCurSel(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LB_SETCURSEL, position, 0);
}
u16 ListBoxSet::GetCurSel(u32 index) {
    HWND w = Member(index);
    // LB_ERR is -1 and becomes 0xFFFF in the cast, the same answer as for a missing control.
    return w ? static_cast<u16>(SendMessageA(w, LB_GETCURSEL, 0, 0)) : 0xFFFF;
}
u16 ListBoxSet::GetItemTextLength(u16 position, u32 index) {
    HWND w = Member(index);
    if (!w) return 0;
    const LRESULT length = SendMessageA(w, LB_GETTEXTLEN, position, 0);
    // Room for the terminator is added: "abc" gives 4 and an empty string 1, which leaves 0 for a
    // missing item or control.
    return length == LB_ERR ? 0 : static_cast<u16>(length + 1);
}
void ListBoxSet::GetItemText(char* buffer, u16 position, u32 index) {
    // LB_GETTEXT takes no buffer size; the buffer must hold what GetItemTextLength answers for
    // this position.
    if (HWND w = Member(index)) SendMessageA(w, LB_GETTEXT, position, reinterpret_cast<LPARAM>(buffer));
}

// ---- ComboBoxSet

void ComboBoxSet::InsertString(const char* text, u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, CB_INSERTSTRING, position, reinterpret_cast<LPARAM>(text));
}
void ComboBoxSet::DeleteString(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, CB_DELETESTRING, position, 0);
}
void ComboBoxSet::ResetContent(u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, CB_RESETCONTENT, 0, 0);
}
void ComboBoxSet::SetCurSel(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, CB_SETCURSEL, position, 0);
}
u16 ComboBoxSet::GetCurSel(u32 index) {
    HWND w = Member(index);
    if (!w) return 0xFFFF;
    const LRESULT selection = SendMessageA(w, CB_GETCURSEL, 0, 0);
    // The error is tested before the mask, which would turn it into 255. Selection 258 reads as 2.
    return selection == CB_ERR ? 0xFFFF : static_cast<u16>(selection & 0xFF);
}
u16 ComboBoxSet::GetTextLength(u32 index) {
    HWND w = Member(index);
    return w ? static_cast<u16>(GetWindowTextLengthA(w) + 1) : 0;
}
u16 ComboBoxSet::GetItemTextLength(u16 position, u32 index) {
    HWND w = Member(index);
    // CB_ERR is -1, so adding the terminator's byte already makes a missing item 0; no separate
    // test is needed.
    return w ? static_cast<u16>(SendMessageA(w, CB_GETLBTEXTLEN, position, 0) + 1) : 0;
}
void ComboBoxSet::GetText(char* buffer, u32 index) {
    // buffer must have room for 260 bytes; longer text is cut to 259 characters and a terminator.
    if (HWND w = Member(index)) GetWindowTextA(w, buffer, 260);
}
void ComboBoxSet::GetItemText(char* buffer, u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, CB_GETLBTEXT, position, reinterpret_cast<LPARAM>(buffer));
}

// ---- ListViewSet

void ListViewSet::SetUp(HWND w, DWORD listViewExStyle) {
    // A mask of zero replaces all the extended styles, so bits missing from listViewExStyle are
    // switched off.
    SendMessageA(w, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, listViewExStyle);
    FlatSB_EnableScrollBar(w, SB_BOTH, ESB_ENABLE_BOTH);
}

void ListViewSet::CreateEx(HWND parent, DWORD style, DWORD exStyle, DWORD listViewExStyle, i16 x, i16 y,
                           i16 width, i16 height, ControlHandler handler, u32 index) {
    HWND* slot = Slot(index);
    // An occupied slot is left as it is: overwriting it would lose the handle of a living window.
    if (!slot || *slot) return;
    *slot = CreateWindowExA(exStyle, WC_LISTVIEWA, nullptr, style | WS_CHILD, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(IdOf(index))), appInstance,
                            nullptr);
    if (*slot) SetUp(*slot, listViewExStyle);
    // The handler is keyed by the same ID the window was created with, and is set only afterwards,
    // so notifications sent during creation don't reach it.
    controlRouter.SetControlHandler(handler, IdOf(index));
}

void ListViewSet::SetStyle(DWORD style, DWORD listViewExStyle, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    // The whole style word is replaced, so bits such as WS_VISIBLE or the view mode must be in
    // style again; WS_CHILD is added because the window stays a child.
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(style | WS_CHILD));
    SetUp(w, listViewExStyle);
}

// A list view destroys its image lists along with itself unless it has LVS_SHAREIMAGELISTS, which
// a list used elsewhere too therefore needs.
void ListViewSet::SetImageList(HIMAGELIST list, u32 index) {
    if (HWND w = Member(index))
        SendMessageA(w, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
}
void ListViewSet::SetSmallImageList(HIMAGELIST list, u32 index) {
    if (HWND w = Member(index))
        SendMessageA(w, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
}

void ListViewSet::InsertColumn(const char* text, int format, int width, int column, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    LVCOLUMNA c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<char*>(text);
    c.iSubItem = column;
    SendMessageA(w, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
}

int ListViewSet::GetColumnWidth(int column, u32 index) {
    HWND w = Member(index);
    if (!w) return -1;
    LVCOLUMNA c{};
    c.mask = LVCF_WIDTH;
    // The message answers FALSE for a column that doesn't exist; -1 keeps that apart from a width
    // of 0.
    if (!SendMessageA(w, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)))
        return -1;
    return c.cx;
}

void ListViewSet::DeleteColumn(int column, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0);
}

void ListViewSet::InsertItem(int item, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    // The mask stays empty, so only a bare row is made. SetItem then gives it text and image, and
    // can do so only once the row exists.
    LVITEMA i{};
    i.iItem = item;
    SendMessageA(w, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&i));
}

void ListViewSet::SetItem(const char* text, int image, int subItem, int item, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    LVITEMA i{};
    // Text and image are both written on each call, so a caller changing one must pass the other
    // again. An image in a subitem shows only with LVS_EX_SUBITEMIMAGES.
    i.mask = LVIF_TEXT | LVIF_IMAGE;
    i.iItem = item;
    i.iSubItem = subItem;
    i.pszText = const_cast<char*>(text);
    i.iImage = image;
    SendMessageA(w, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&i));
}

void ListViewSet::DeleteItem(int item, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LVM_DELETEITEM, static_cast<WPARAM>(item), 0);
}
void ListViewSet::DeleteAllItems(u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, LVM_DELETEALLITEMS, 0, 0);
}
int ListViewSet::GetItemCount(u32 index) {
    HWND w = Member(index);
    return w ? static_cast<int>(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)) : 0;
}
int ListViewSet::GetSelectedItem(u32 index) {
    return GetNextSelected(-1, index);
}
int ListViewSet::GetNextSelected(int after, u32 index) {
    HWND w = Member(index);
    return w ? static_cast<int>(SendMessageA(w, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED))
             : -1;
}

u32 ListViewSet::ReadItemText(HWND w, int subItem, int item, char* text) {
    // Leaves an empty string if the control writes nothing, since strlen runs over the buffer
    // below.
    text[0] = 0;
    LVITEMA i{};
    i.iSubItem = subItem;
    i.pszText = text;
    i.cchTextMax = ITEM_TEXT_BUFFER;
    SendMessageA(w, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i));
    text[ITEM_TEXT_BUFFER - 1] = 0;
    return static_cast<u32>(std::strlen(text));
}

u16 ListViewSet::GetItemTextLength(int subItem, int item, u32 index) {
    HWND w = Member(index);
    if (!w) return 0;
    char text[ITEM_TEXT_BUFFER];
    return static_cast<u16>(ReadItemText(w, subItem, item, text) + 1);
}

void ListViewSet::GetItemText(char* buffer, int subItem, int item, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    char text[ITEM_TEXT_BUFFER];
    const u32 length = ReadItemText(w, subItem, item, text);
    // Read into a local buffer first because the control is told 260 bytes, while the caller's may
    // be only as long as GetItemTextLength said. For "Name" 5 bytes are copied.
    std::memcpy(buffer, text, length + 1);
}

int ListViewSet::GetItemImage(int subItem, int item, u32 index) {
    HWND w = Member(index);
    if (!w) return 0;
    LVITEMA i{};
    i.mask = LVIF_IMAGE;
    i.iItem = item;
    i.iSubItem = subItem;
    SendMessageA(w, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&i));
    // Zero from the cleared struct if the query fails, which looks the same as the first image.
    return i.iImage;
}

// ---- TabControlSet

void TabControlSet::InsertTab(const char* text, u8 position, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    SendMessageA(w, TCM_INSERTITEMA, position, reinterpret_cast<LPARAM>(&item));
}

RECT TabControlSet::Move(int x, int y, int width, int height, u32 index) {
    RECT page{};
    HWND w = Member(index);
    if (!w) return page;
    MoveWindow(w, x, y, width, height, TRUE);
    page = {x, y, x + width, y + height};
    // FALSE asks for the display area inside a given control rectangle. Moved to 10, 20 with size
    // 300 by 200, page goes in as 10, 20, 310, 220 and comes back smaller by the tab row and
    // borders.
    SendMessageA(w, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    return page;
}

void TabControlSet::SetCurSel(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, TCM_SETCURSEL, position, 0);
}
u16 TabControlSet::GetCurSel(u32 index) {
    HWND w = Member(index);
    return w ? static_cast<u16>(SendMessageA(w, TCM_GETCURSEL, 0, 0)) : 0xFFFF;
}

void TabControlSet::DecodeSelChange(const NMHDR* notification, i16* outTab, i16* outSelection) {
    if (!notification) return;
    if (DecodeTabSelection(static_cast<i32>(notification->code), notification->idFrom, outTab))
        *outSelection = static_cast<i16>(SendMessageA(notification->hwndFrom, TCM_GETCURSEL, 0, 0));
    else
        *outSelection = -1;
}

// ---- TreeViewSet

void TreeViewSet::Allocate(u8 n) {
    if (count != 0 || n == 0) return;
    entries = new Entry[n];
    count = n;
}

TreeViewSet::Entry* TreeViewSet::Live(u32 index) const {
    // Only the low byte counts, so 258 addresses entry 2.
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count && entries[i].window ? &entries[i] : nullptr;
}

void TreeViewSet::Create(HWND parent, DWORD style, DWORD exStyle, HIMAGELIST imageList, i16 x, i16 y,
                         i16 width, i16 height, ControlHandler handler, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || entries[i].window) return;
    const u16 id = static_cast<u16>(ID_BASE_TREEVIEW + i);
    entries[i].window =
        CreateWindowExA(exStyle, WC_TREEVIEWA, nullptr, style | WS_CHILD, x, y, width, height, parent,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), appInstance, nullptr);
    // The tree view doesn't take ownership: the image list has to outlive the control and be
    // destroyed elsewhere.
    if (entries[i].window && imageList)
        SendMessageA(entries[i].window, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList));
    controlRouter.SetControlHandler(handler, id);
}

void TreeViewSet::AllocateItems(u8 n, u32 index) {
    Entry* e = Live(index);
    if (!e || e->itemCount != 0 || n == 0) return;
    // The trailing parentheses zero the array, and a null handle is what marks a slot as free.
    e->items = new HTREEITEM[n]();
    e->itemCount = n;
}

void TreeViewSet::Insert(const char* text, bool withImage, u8 image, u8 selectedImage, HTREEITEM insertAfter,
                         bool child, u8 parentSlot, u8 slot, u32 index) {
    Entry* e = Live(index);
    if (!e || slot >= e->itemCount || e->items[slot]) return;
    // A null hParent would put the item at the root, so a child whose parent isn't there is
    // refused instead.
    if (child && (parentSlot >= e->itemCount || !e->items[parentSlot])) return;
    TVINSERTSTRUCTA insert{};
    insert.hParent = child ? e->items[parentSlot] : TVI_ROOT;
    insert.hInsertAfter = insertAfter;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(text);
    if (withImage) {
        insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.iImage = image;
        insert.item.iSelectedImage = selectedImage;
    }
    // A failed insert answers null, which leaves the slot free for another try.
    e->items[slot] = reinterpret_cast<HTREEITEM>(
        SendMessageA(e->window, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TreeViewSet::InsertRoot(const char* text, HTREEITEM insertAfter, u8 slot, u32 index) {
    Insert(text, false, 0, 0, insertAfter, false, 0, slot, index);
}
void TreeViewSet::InsertChild(const char* text, HTREEITEM insertAfter, u8 parentSlot, u8 slot, u32 index) {
    Insert(text, false, 0, 0, insertAfter, true, parentSlot, slot, index);
}
void TreeViewSet::InsertRootWithImage(const char* text, u8 image, u8 selectedImage, HTREEITEM insertAfter,
                                      u8 slot, u32 index) {
    Insert(text, true, image, selectedImage, insertAfter, false, 0, slot, index);
}
void TreeViewSet::InsertChildWithImage(const char* text, u8 image, u8 selectedImage, HTREEITEM insertAfter,
                                       u8 parentSlot, u8 slot, u32 index) {
    Insert(text, true, image, selectedImage, insertAfter, true, parentSlot, slot, index);
}

namespace {
// Answers null for a root item, which is how a walk up the tree ends. The void pointer carries the
// tree's window.
TreeItem ParentInTree(TreeItem item, void* window) {
    return reinterpret_cast<TreeItem>(SendMessageA(static_cast<HWND>(window), TVM_GETNEXTITEM, TVGN_PARENT,
                                                   reinterpret_cast<LPARAM>(item)));
}
} // namespace

void TreeViewSet::DeleteItem(u8 slot, u32 index) {
    Entry* e = Live(index);
    if (!e || slot >= e->itemCount || !e->items[slot]) return;
    HTREEITEM item = e->items[slot];
    // The control deletes the whole subtree; empty its slots while the
    // items can still be asked for their parents.
    ClearDescendantSlots(reinterpret_cast<TreeItem*>(e->items), e->itemCount, item, ParentInTree, e->window);
    SendMessageA(e->window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    e->items[slot] = nullptr;
}

void TreeViewSet::DeleteAllItems(u32 index) {
    Entry* e = Live(index);
    if (!e || e->itemCount == 0) return;
    // Slots already emptied with an ancestor are passed over by DeleteItem. With a root in slot 0
    // and its child in slot 1, the first turn removes both and the second finds nothing.
    for (u32 s = 0; s < e->itemCount; ++s)
        DeleteItem(static_cast<u8>(s), index);
    delete[] e->items;
    e->items = nullptr;
    e->itemCount = 0;
}

void TreeViewSet::Show(int showCommand, u32 index) {
    if (Entry* e = Live(index)) ShowWindow(e->window, showCommand);
}
void TreeViewSet::Move(int x, int y, int width, int height, u32 index) {
    if (Entry* e = Live(index)) MoveWindow(e->window, x, y, width, height, TRUE);
}

void TreeViewSet::Destroy(u32 index) {
    Entry* e = Live(index);
    if (!e) return;
    // Goes before DestroyWindow, since DeleteItem asks the tree itself for parents.
    DeleteAllItems(index);
    DestroyWindow(e->window);
    e->window = nullptr;
    controlRouter.SetControlHandler(nullptr, ID_BASE_TREEVIEW + (index & 0xFF));
}

void TreeViewSet::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    // Item arrays are gone by now: AllocateItems accepts only entries with a window, and Destroy
    // has freed those.
    delete[] entries;
    entries = nullptr;
    count = 0;
}

HWND TreeViewSet::GetHandle(u32 index) const {
    const Entry* e = Live(index);
    return e ? e->window : nullptr;
}

HTREEITEM TreeViewSet::GetItem(u8 slot, u32 index) const {
    const Entry* e = Live(index);
    return e && slot < e->itemCount ? e->items[slot] : nullptr;
}
