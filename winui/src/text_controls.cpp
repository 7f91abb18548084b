/*
 * Wraps static, status bar, tooltip, edit and rich-edit controls in sets whose members are
 * addressed by index, and builds the character formats the rich-edit controls use. Status bars and
 * tooltips keep their own entry arrays: Allocate comes first, Create fills an entry, and calls on
 * an entry without a window do nothing. The other controls find their windows through Member or
 * Slot. RichEditSet gives each new control the default format from a CharFormatSet, whose entries
 * can also be loaded into one separate working format.
 */
#include "text_controls.h"

#include <cstring>

#include "buttons.h"

// ---- StaticSet

void StaticSet::SetImage(HBITMAP bitmap, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

// ---- StatusBarSet

void StatusBarSet::Allocate(u8 n) {
    // An array is allocated only once; a further call is ignored until DestroyAll has set count
    // back to 0.
    if (count != 0 || n == 0) return;
    entries = new Entry[n];
    count = n;
}

// Only the low byte of index counts, so 257 means entry 1. Null covers both an index out of range
// and an entry without a window, which is why the other methods need just this one check.
StatusBarSet::Entry* StatusBarSet::Live(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count && entries[i].window ? &entries[i] : nullptr;
}

void StatusBarSet::Create(HWND parent, DWORD style, u8 partCount, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || entries[i].window) return;
    Entry& e = entries[i];
    e.window = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, style | WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                               appInstance, nullptr);
    // Widths can be left from an earlier Create that got no window, since Destroy skips such
    // entries.
    delete[] e.partWidths;
    e.partCount = partCount;
    e.partWidths = new int[partCount ? partCount : 1]();
    SendMessageA(e.window, SB_SETPARTS, partCount, reinterpret_cast<LPARAM>(e.partWidths));
}

void StatusBarSet::Show(int showCommand, u32 index) {
    if (Entry* e = Live(index)) ShowWindow(e->window, showCommand);
}

void StatusBarSet::SetPartCount(u8 n, u32 index) {
    Entry* e = Live(index);
    if (!e) return;
    delete[] e->partWidths;
    e->partCount = n;
    e->partWidths = new int[n ? n : 1]();
    SendMessageA(e->window, SB_SETPARTS, n, reinterpret_cast<LPARAM>(e->partWidths));
}

// SB_SETPARTS expects the right edge of each part, not its width. The widths are therefore kept in
// the entry, and the edges are worked out afresh for all parts, because one changed width moves
// every part after it.
void StatusBarSet::SetPartWidth(int width, u8 part, u32 index) {
    Entry* e = Live(index);
    if (!e || part >= e->partCount) return;
    e->partWidths[part] = width;
    int* edges = new int[e->partCount];
    StatusBarEdges(e->partWidths, e->partCount, edges);
    SendMessageA(e->window, SB_SETPARTS, e->partCount, reinterpret_cast<LPARAM>(edges));
    delete[] edges;
}

void StatusBarSet::SetPartText(const char* text, u32 flags, u8 part, u32 index) {
    Entry* e = Live(index);
    if (!e || part >= e->partCount) return;
    // The part number fills the low byte and the drawing flags lie above it: part 2 with
    // SBT_NOBORDERS, 0x100, gives 0x102.
    SendMessageA(e->window, SB_SETTEXTA, flags | part, reinterpret_cast<LPARAM>(text));
}

RECT StatusBarSet::Resize(WPARAM wParam, LPARAM lParam, u32 index) {
    // A status bar places itself along the parent's bottom edge when it gets WM_SIZE, so the
    // parent's own message is passed on and the rectangle read afterwards.
    if (Entry* e = Live(index)) SendMessageA(e->window, WM_SIZE, wParam, lParam);
    return GetRect(index);
}

RECT StatusBarSet::GetRect(u32 index) const {
    RECT r{};
    if (Entry* e = Live(index)) GetClientRect(e->window, &r);
    return r;
}

HWND StatusBarSet::GetHandle(u32 index) const {
    const Entry* e = Live(index);
    return e ? e->window : nullptr;
}

void StatusBarSet::Destroy(u32 index) {
    Entry* e = Live(index);
    if (!e) return;
    e->partCount = 0;
    DestroyWindow(e->window);
    e->window = nullptr;
    delete[] e->partWidths;
    e->partWidths = nullptr;
}

void StatusBarSet::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    // Destroy passes over entries without a window, so widths they still hold are freed here.
    // Entries it did destroy hold null, which delete[] ignores.
    for (u32 i = 0; i < count; ++i)
        delete[] entries[i].partWidths;
    delete[] entries;
    entries = nullptr;
    count = 0;
}

// ---- TooltipSet

void TooltipSet::Allocate(u16 n) {
    if (count != 0 || n == 0) return;
    entries = new Entry[n];
    for (u32 i = 0; i < n; ++i) {
        TOOLINFOA& t = entries[i].toolInfo;
        t = {};
        t.cbSize = sizeof t; // 44 bytes on 32-bit Windows, more on 64-bit
        // With TTF_SUBCLASS the tooltip watches the tool window's mouse messages itself, so the
        // program need not relay them.
        t.uFlags = TTF_SUBCLASS;
        // The id is set once per entry and survives Destroy, so a later Create in the same entry
        // uses it again.
        t.uId = TOOL_ID_BASE + i;
    }
    count = n;
}

TooltipSet::Entry* TooltipSet::Live(u32 index) const {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    return i < count && entries[i].window ? &entries[i] : nullptr;
}

// Makes one tooltip window with one tool, a rectangle from the top left of the given window's
// client area. Size, flags and id are already in toolInfo from Allocate; only rectangle, window
// and text are added. Does nothing if the entry already has a window.
void TooltipSet::Create(const char* text, HWND window, i16 width, i16 height, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (i >= count || entries[i].window) return;
    Entry& e = entries[i];
    e.window = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, appInstance, nullptr);
    e.toolInfo.rect = {0, 0, width, height};
    e.toolInfo.hwnd = window;
    e.toolInfo.lpszText = const_cast<char*>(text);
    SendMessageA(e.window, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&e.toolInfo));
}

void TooltipSet::Show(int showCommand, u32 index) {
    if (Entry* e = Live(index)) ShowWindow(e->window, showCommand);
}

void TooltipSet::SetToolRect(i16 width, i16 height, u32 index) {
    Entry* e = Live(index);
    if (!e) return;
    e->toolInfo.rect = {0, 0, width, height};
    // The control finds the tool by its hwnd and uId, so toolInfo must still hold the values it
    // was added with.
    SendMessageA(e->window, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&e->toolInfo));
}

void TooltipSet::SetText(const char* text, u32 index) {
    Entry* e = Live(index);
    if (!e) return;
    e->toolInfo.lpszText = const_cast<char*>(text);
    // Adding the tool again would leave the old text showing behind a
    // second, hidden tool of the same id; the tool's own text is updated.
    SendMessageA(e->window, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&e->toolInfo));
}

HWND TooltipSet::GetHandle(u32 index) const {
    const Entry* e = Live(index);
    return e ? e->window : nullptr;
}

void TooltipSet::Destroy(u32 index) {
    Entry* e = Live(index);
    if (!e) return;
    DestroyWindow(e->window);
    e->window = nullptr;
}

void TooltipSet::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    delete[] entries;
    entries = nullptr;
    count = 0;
}

// ---- EditSet

namespace {
// A start of 5 gives 4, and a start of 0 wraps to 65535. A result of 0 can mean a start of 1, no
// window, or the -1 that EM_GETSEL returns when a position does not fit in 16 bits.
u16 CaretOf(HWND w) {
    if (!w) return 0;
    const LRESULT selection = SendMessageA(w, EM_GETSEL, 0, 0);
    if (selection == -1) return 0;
    // Kept as it always was: one before the selection start; FilterDigits
    // adds the one back.
    return static_cast<u16>(LOWORD(selection) - 1);
}
} // namespace

void EditSet::SetCaret(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, EM_SETSEL, position, position);
}

u16 EditSet::GetCaret(u32 index) {
    return CaretOf(Member(index));
}

void EditSet::LimitText(u16 n, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, EM_LIMITTEXT, n, 0);
}

// The up-down control is created under the edit control's own parent, so the two are siblings, and
// the edit window is passed along with it. Without an edit window or a set nothing is created.
void EditSet::AttachUpDown(UpDownSet* upDownSet, DWORD style, int lower, int upper, int position,
                           ControlHandler handler, u8 upDownIndex, u32 index) {
    HWND w = Member(index);
    if (!w || !upDownSet) return;
    HWND parent = reinterpret_cast<HWND>(GetWindowLongPtrA(w, GWLP_HWNDPARENT));
    upDownSet->Create(parent, w, style, 0, 0, 0, 0, lower, upper, position, handler, upDownIndex);
}

// ---- RichEditSet

RichEditSet::RichEditSet() {
    // Loading this library registers the RICHEDIT window class, so it has to happen before the
    // first Create.
    library = LoadLibraryA("RICHED32.DLL");
}

RichEditSet::~RichEditSet() {
    // The windows must go first: their window procedure lives in the library that is freed next.
    DestroyAll();
    if (library) FreeLibrary(library);
}

void RichEditSet::Create(HWND parent, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                         ControlHandler handler, u32 index) {
    HWND* slot = Slot(index);
    if (!slot || *slot) return;
    CreateMember("RICHEDIT", nullptr, style, exStyle, x, y, width, height, parent, handler, index);
    // CreateMember puts the new window into the slot; a slot still null means that creation failed
    // and there is nothing to set up.
    if (!*slot) return;
    CharFormatSet defaults;
    defaults.Allocate(1);
    SetCharFormat(defaults.GetEntry(0), index);
    // A rich-edit control reports changes, keys and mouse events only when its event mask asks for
    // them. The old mask is read first so that bits already set are kept.
    const LRESULT mask = SendMessageA(*slot, EM_GETEVENTMASK, 0, 0);
    SendMessageA(*slot, EM_SETEVENTMASK, 0, mask | ENM_CHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS);
}

void RichEditSet::SetCaret(u16 position, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, EM_SETSEL, position, position);
}

u16 RichEditSet::GetCaret(u32 index) {
    return CaretOf(Member(index));
}

void RichEditSet::LimitText(i32 n, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, EM_EXLIMITTEXT, 0, n);
}

// Applies to the selection or, when that is empty, to the word at the insertion point.
void RichEditSet::SetCharFormat(CHARFORMATA* format, u32 index) {
    if (HWND w = Member(index))
        SendMessageA(w, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(format));
}

void RichEditSet::GetSelection(i16* outMin, i16* outMax, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    CHARRANGE range{};
    SendMessageA(w, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (outMin) *outMin = static_cast<i16>(range.cpMin);
    if (outMax) *outMax = static_cast<i16>(range.cpMax);
}

void RichEditSet::SetSelection(u16 minimum, u16 maximum, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    // The limits are widened from unsigned values, so 0xFFFF means position 65535 and not the -1
    // that stands for the end of the text.
    CHARRANGE range{minimum, maximum};
    SendMessageA(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// Replaces the text with its filtered form and puts the caret back. The result is true only if
// fewer characters were removed than kept, so equal counts give false.
bool RichEditSet::FilterDigits(u32 index) {
    const char* current = GetText(index);
    if (!current) return false;
    // Read before SetText, because replacing the text moves the selection.
    const u16 caret = GetCaret(index);
    char filtered[DIGIT_FILTER_BUFFER];
    const DigitFilterResult result = FilterDigitsText(current, filtered);
    SetText(filtered, index);
    // Undoes the offset from CaretOf, wrap included: for a caret at 0, 65535 + 1 is cut to 16 bits
    // and gives 0 again.
    SetCaret(static_cast<u16>(caret + 1), index);
    return result.removed < result.kept;
}

// ---- CharFormatSet

namespace {
// "ＭＳ ゴシック" in Shift-JIS: the face the rich-edit controls write with.
constexpr char DEFAULT_FACE[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

// Sets only the fields the setters can change, so a reset leaves size, mask and character set as
// Prepare made them.
void ApplyDefaults(CHARFORMATA* f) {
    f->dwEffects = 0;
    // Heights are in twips, 20 to the point, so 240 is 12 points.
    f->yHeight = 240;
    f->crTextColor = 0;
    // 1 is FIXED_PITCH with no font family given.
    f->bPitchAndFamily = 1;
    CopyFaceName(f->szFaceName, DEFAULT_FACE);
}

// Every format must pass through here once before use, since the setters never touch cbSize or
// dwMask.
void Prepare(CHARFORMATA* f) {
    *f = {};
    f->cbSize = sizeof *f;
    // A mask bit whose effect bit is clear switches that effect off, so applying the defaults also
    // removes bold, italic, underline and strikeout. CFM_OFFSET is absent, so yOffset has no
    // effect.
    f->dwMask =
        CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    f->bCharSet = SHIFTJIS_CHARSET;
    f->yOffset = 0;
    ApplyDefaults(f);
}
} // namespace

CharFormatSet::CharFormatSet() {
    Prepare(&format);
}

void CharFormatSet::Allocate(u8 n) {
    if (count != 0 || n == 0) return;
    entries = new CHARFORMATA[n];
    for (u32 i = 0; i < n; ++i)
        Prepare(&entries[i]);
    count = n;
}

// The pointer leads into the array itself, so changes through it alter the entry, and it is
// invalid after FreeAll.
CHARFORMATA* CharFormatSet::GetEntry(u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count ? &entries[i] : nullptr;
}

void CharFormatSet::ResetEntry(u32 index) {
    if (CHARFORMATA* f = GetEntry(index)) ApplyDefaults(f);
}
void CharFormatSet::SetEntryEffects(u8 bold, u8 italic, u8 underline, u8 strikeout, u32 index) {
    // All four effects are replaced together; one left at zero is not carried over from before.
    if (CHARFORMATA* f = GetEntry(index)) f->dwEffects = CharEffects(bold, italic, underline, strikeout);
}
void CharFormatSet::SetEntrySize(u8 points, u32 index) {
    if (CHARFORMATA* f = GetEntry(index)) f->yHeight = TwipsFromPoints(points);
}
void CharFormatSet::SetEntryColour(u8 red, u8 green, u8 blue, u32 index) {
    if (CHARFORMATA* f = GetEntry(index)) f->crTextColor = PackColour(red, green, blue);
}
void CharFormatSet::SetEntryPitchFamily(u8 pitch, u8 family, u32 index) {
    if (CHARFORMATA* f = GetEntry(index)) f->bPitchAndFamily = static_cast<BYTE>(pitch | family);
}
void CharFormatSet::SetEntryFace(const char* face, u32 index) {
    if (CHARFORMATA* f = GetEntry(index)) CopyFaceName(f->szFaceName, face);
}

void CharFormatSet::FreeAll() {
    if (count == 0) return;
    delete[] entries;
    entries = nullptr;
    count = 0;
}

void CharFormatSet::ResetFormat() {
    ApplyDefaults(&format);
}

// Copies an entry into the working format, which the setters without an index then change; the
// entry stays as it was. The fields left out are those Prepare set alike in both. An index out of
// range leaves the working format unchanged.
void CharFormatSet::LoadEntry(u32 index) {
    CHARFORMATA* f = GetEntry(index);
    if (!f) return;
    format.dwEffects = f->dwEffects;
    format.yHeight = f->yHeight;
    format.crTextColor = f->crTextColor;
    format.bPitchAndFamily = f->bPitchAndFamily;
    std::memcpy(format.szFaceName, f->szFaceName, sizeof format.szFaceName);
}

void CharFormatSet::SetEffects(u8 bold, u8 italic, u8 underline, u8 strikeout) {
    format.dwEffects = CharEffects(bold, italic, underline, strikeout);
}
void CharFormatSet::SetSize(u8 points) {
    format.yHeight = TwipsFromPoints(points);
}
void CharFormatSet::SetColour(u8 red, u8 green, u8 blue) {
    format.crTextColor = PackColour(red, green, blue);
}
void CharFormatSet::SetPitchFamily(u8 pitch, u8 family) {
    format.bPitchAndFamily = static_cast<BYTE>(pitch | family);
}
void CharFormatSet::SetFace(const char* face) {
    CopyFaceName(format.szFaceName, face);
}
