// Help topics beside the executable, the folder browser and colour chooser,
// host-name lookup, and the tray icon.
#pragma once

// Sockets before windows.h, the shell's declarations after it.
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>

#include "types.h"

// The executable's directory, ending in a backslash, in a buffer of 260
// bytes.
void GetExeDirectory(char* buffer);

class HelpViewer {
  public:
    // A path that does not fit the help viewer's 260 bytes opens nothing.
    void ShowTopic(const char* file);
    void ShowContents(const char* file, const char* topic);
    void ShowSearch(const char* file);
    void ShowIndex(const char* file);
};

class CommonDialogs {
  public:
    // path holds at least 261 bytes.
    bool BrowseFolder(HWND owner, char* path, const char* title);
    bool BrowseDirectory(HWND owner, char* path);
    bool ChooseColour(HWND owner, COLORREF* colour, COLORREF* customColours);
    static int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);
};

class HostInfo {
  public:
    HostInfo();
    ~HostInfo();
    HostInfo(const HostInfo&) = delete;
    HostInfo& operator=(const HostInfo&) = delete;

    void GetVersion(u8* outMajor, u8* outMinor) const;
    const char* GetLocalAddressText();
    bool GetLocalAddress();
    const char* Resolve(const char* name);

  private:
    i32 startupResult = 0;
    WSADATA wsaData{};
    hostent* localHost = nullptr;
    hostent* lookupHost = nullptr;
    u32 localAddress = 0xFFFFFFFFu;
    u32 lookupAddress = 0xFFFFFFFFu;
};

// Add and Modify answer what the shell answered: an icon the shell refused
// is not counted as shown.
class TrayIcon {
  public:
    TrayIcon();
    ~TrayIcon() { Remove(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void Set(const char* tip, HWND window, HICON icon, u32 callbackMessage, u32 id);
    bool Add();
    bool Modify();
    void Remove();
    bool IsShown() const { return added != 0; }
    const NOTIFYICONDATAA& Data() const { return iconData; }

  private:
    u8 added = 0;
    NOTIFYICONDATAA iconData{};
};
