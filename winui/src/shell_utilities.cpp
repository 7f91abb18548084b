/*
 * Opens HTML Help files that lie beside the executable, runs the folder and colour dialogs, looks
 * up IPv4 addresses through Winsock and keeps one notification-area icon. GetExeDirectory supplies
 * the directory to which the HelpViewer methods join their file names. HostInfo keeps its last
 * results between calls, and Resolve answers only after GetLocalAddress has succeeded. TrayIcon
 * collects its data in Set and hands it to the shell in Add and Modify.
 */
#include "shell_utilities.h"

#include <commdlg.h>
#include <htmlhelp.h>
#include <shlobj.h>

#include <cstring>

#include "core/control_values.h"
#include "win32_shell.h"

namespace {
constexpr u32 HELP_PATH_SIZE = 260;
// "ディレクトリ" in Shift-JIS.
constexpr char DIRECTORY_TITLE[] = "\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a";
} // namespace

void GetExeDirectory(char* buffer) {
    char path[HELP_PATH_SIZE] = {};
    const DWORD n = GetModuleFileNameA(appInstance, path, sizeof path);
    // GetModuleFileNameA returns 0 on failure and the buffer size, 260, when it had to cut the
    // path; both give an empty string instead of half a path.
    if (n == 0 || n >= sizeof path) {
        buffer[0] = 0;
        return;
    }
    char* cut = std::strrchr(path, '\\');
    // The cut falls after the last backslash: C:\App\run.exe becomes C:\App\, ready for a file
    // name to be appended.
    if (cut) cut[1] = 0;
    std::memcpy(buffer, path, std::strlen(path) + 1);
}

// ---- HelpViewer

void HelpViewer::ShowTopic(const char* file) {
    char directory[HELP_PATH_SIZE], path[HELP_PATH_SIZE];
    GetExeDirectory(directory);
    if (JoinHelpPath(path, sizeof path, directory, file, nullptr))
        HtmlHelpA(nullptr, path, HH_DISPLAY_TOPIC, 0);
}

void HelpViewer::ShowContents(const char* file, const char* topic) {
    char directory[HELP_PATH_SIZE], path[HELP_PATH_SIZE];
    GetExeDirectory(directory);
    if (JoinHelpPath(path, sizeof path, directory, file, topic ? topic : ""))
        HtmlHelpA(nullptr, path, HH_DISPLAY_TOC, 0);
}

void HelpViewer::ShowSearch(const char* file) {
    char directory[HELP_PATH_SIZE], path[HELP_PATH_SIZE];
    GetExeDirectory(directory);
    if (!JoinHelpPath(path, sizeof path, directory, file, nullptr)) return;
    HH_FTS_QUERY query{};
    query.cbStruct = sizeof query; // 32 bytes on 32-bit Windows, more on 64-bit
    query.fUniCodeStrings = FALSE;
    query.pszSearchQuery = "";
    query.iProximity = HH_FTS_DEFAULT_PROXIMITY;
    query.fStemmedSearch = TRUE;
    query.fTitleOnly = TRUE;
    // With fExecute off the search pane opens without running a query.
    query.fExecute = FALSE;
    query.pszWindow = nullptr;
    HtmlHelpA(nullptr, path, HH_DISPLAY_SEARCH, reinterpret_cast<DWORD_PTR>(&query));
}

void HelpViewer::ShowIndex(const char* file) {
    char directory[HELP_PATH_SIZE], path[HELP_PATH_SIZE];
    GetExeDirectory(directory);
    if (JoinHelpPath(path, sizeof path, directory, file, nullptr))
        HtmlHelpA(nullptr, path, HH_DISPLAY_INDEX, reinterpret_cast<DWORD_PTR>(""));
}

// ---- CommonDialogs

int CALLBACK CommonDialogs::BrowseFolderCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    // The selection can be set only once the dialog exists, hence the wait for BFFM_INITIALIZED;
    // TRUE says that data is a path string, not an item list.
    if (message == BFFM_INITIALIZED) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

// path goes in as the starting folder and comes out as the chosen one. In between the shell uses
// it for the display name, which SHGetPathFromIDListA then overwrites. A path of 259 characters, a
// backslash and the terminator make the 261 bytes needed.
bool CommonDialogs::BrowseFolder(HWND owner, char* path, const char* title) {
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = path;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseFolderCallback;
    info.lParam = reinterpret_cast<LPARAM>(path);
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    bool chosen = false;
    if (list) {
        SHGetPathFromIDListA(list, path);
        chosen = AppendFolderBackslash(path);
    }
    // The item list belongs to the caller; after a cancel it is null, which CoTaskMemFree accepts.
    CoTaskMemFree(list);
    BringWindowToTop(owner);
    return chosen;
}

bool CommonDialogs::BrowseDirectory(HWND owner, char* path) {
    return BrowseFolder(owner, path, DIRECTORY_TITLE);
}

bool CommonDialogs::ChooseColour(HWND owner, COLORREF* colour, COLORREF* customColours) {
    CHOOSECOLORA choose{};
    choose.lStructSize = sizeof choose; // 36 bytes on 32-bit Windows, more on 64-bit
    choose.hwndOwner = owner;
    choose.rgbResult = *colour;
    // The dialog reads and writes 16 custom colours here, so the array must have that many.
    choose.lpCustColors = customColours;
    choose.Flags = CC_RGBINIT | CC_SHOWHELP;
    const bool chosen = ChooseColorA(&choose) == TRUE;
    if (chosen) *colour = choose.rgbResult;
    BringWindowToTop(owner);
    return chosen;
}

// ---- HostInfo

HostInfo::HostInfo() {
    startupResult = WSAStartup(MAKEWORD(2, 0), &wsaData);
}

HostInfo::~HostInfo() {
    WSACleanup();
}

// Gives the highest version the Winsock library supports, not the one requested: 0x0202 reads as
// major 2, minor 2. After a failed startup the outputs stay untouched.
void HostInfo::GetVersion(u8* outMajor, u8* outMinor) const {
    if (startupResult != 0) return;
    if (outMajor) *outMajor = LOBYTE(wsaData.wHighVersion);
    if (outMinor) *outMinor = HIBYTE(wsaData.wHighVersion);
}

namespace {
// The address stays in network byte order. 0xFFFFFFFF, equal to INADDR_NONE, marks a failed lookup
// throughout HostInfo.
u32 FirstAddress(const hostent* host) {
    if (!host || !host->h_addr_list || !host->h_addr_list[0]) return 0xFFFFFFFFu;
    u32 address;
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    return address;
}
// The text lies in a buffer Winsock reuses, so callers must copy it before the next conversion on
// the same thread.
const char* DottedText(u32 address) {
    in_addr a;
    a.s_addr = address;
    return inet_ntoa(a);
}
} // namespace

const char* HostInfo::GetLocalAddressText() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    localHost = gethostbyname(name);
    localAddress = FirstAddress(localHost);
    return localAddress == 0xFFFFFFFFu ? nullptr : DottedText(localAddress);
}

bool HostInfo::GetLocalAddress() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    lookupHost = gethostbyname(name);
    lookupAddress = FirstAddress(lookupHost);
    return lookupAddress != 0xFFFFFFFFu;
}

// Needs a valid lookupAddress, which GetLocalAddress sets first. A failed lookup here stores
// 0xFFFFFFFF again, so later calls return null until GetLocalAddress succeeds once more.
const char* HostInfo::Resolve(const char* name) {
    if (lookupAddress == 0xFFFFFFFFu || !name) return nullptr;
    lookupAddress = inet_addr(name);
    if (lookupAddress == INADDR_NONE) {
        lookupHost = gethostbyname(name);
    } else {
        const u32 address = lookupAddress;
        lookupHost = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    }
    lookupAddress = FirstAddress(lookupHost);
    return lookupAddress == 0xFFFFFFFFu ? nullptr : DottedText(lookupAddress);
}

// ---- TrayIcon

TrayIcon::TrayIcon() {
    // The shell reads the structure by this size, so only the fields of the first layout count,
    // with a tip of 64 bytes.
    iconData.cbSize = NOTIFYICONDATAA_V1_SIZE; // 88 bytes on 32-bit Windows, more on 64-bit
    iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
}

// Only fills the structure; Add or Modify must follow to show the change. The shell knows an icon
// by window and id, so those two must stay the same while it is shown.
void TrayIcon::Set(const char* tip, HWND window, HICON icon, u32 callbackMessage, u32 id) {
    iconData.hWnd = window;
    iconData.uID = id;
    iconData.uCallbackMessage = callbackMessage;
    iconData.hIcon = icon;
    CopyTrayTip(iconData.szTip, tip);
}

bool TrayIcon::Add() {
    if (added) return false;
    if (!Shell_NotifyIconA(NIM_ADD, &iconData)) return false;
    added = 1;
    return true;
}

bool TrayIcon::Modify() {
    if (!added) return false;
    return Shell_NotifyIconA(NIM_MODIFY, &iconData) != FALSE;
}

void TrayIcon::Remove() {
    if (!added) return;
    Shell_NotifyIconA(NIM_DELETE, &iconData);
    added = 0;
}
