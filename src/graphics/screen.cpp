#include "graphics/screen.h"

#include "base/shell_globals.h"
#include "base/string_util.h"

[[gnu::init_priority(global_order::SCREEN)]] Screen screen;

// The global screen is constructed during static initialisation, before the
// platform layer's own state may exist, so the folders are left empty here:
// an empty folder stands for the executable's directory (see FolderOf), and
// start-up sets both beside the executable.
Screen::Screen() {
    grpDirectory[0] = 0;
    polygonDirectory[0] = 0;
}

Screen::~Screen() {
    if (mapRecord && releaseMap) releaseMap(mapRecord);
}

void Screen::SetGrpDir(const char* path) {
    StringUtil::CopyBounded(grpDirectory, path, sizeof grpDirectory);
}

void Screen::SetPolygonDir(const char* path) {
    StringUtil::CopyBounded(polygonDirectory, path, sizeof polygonDirectory);
}

void Screen::SetGrpDirName(const char* name) {
    char exeDir[PATH_BUFFER_SIZE];
    GetExeDirectory(exeDir);
    FormatPath(grpDirectory, sizeof grpDirectory, "%s\\%s", exeDir, name);
}

void Screen::SetPolygonDirName(const char* name) {
    char exeDir[PATH_BUFFER_SIZE];
    GetExeDirectory(exeDir);
    FormatPath(polygonDirectory, sizeof polygonDirectory, "%s\\%s", exeDir, name);
}

void Screen::SetTextRect(u16 x, u16 y, u16 width, u16 height) {
    textLeft = x;
    textTop = y;
    textRight = static_cast<u16>(x + width);
    textBottom = static_cast<u16>(y + height);
}

void Screen::GetTextRect(i16* left, i16* top, i16* right, i16* bottom) const {
    *left = static_cast<i16>(textLeft);
    *top = static_cast<i16>(textTop);
    *right = static_cast<i16>(textRight);
    *bottom = static_cast<i16>(textBottom);
}

u32 HpTextColor(u32 value, u32 max) {
    // Against a maximum of 0 any positive value counts as plenty.
    bool plenty = max == 0 ? value > 0 : static_cast<f64>(value) / static_cast<f64>(max) > 0.1;
    if (plenty) return 0xFFFFFFFFu;
    if (value > 0) return 0xFFFFFF00u;
    return 0xFFFF0000u;
}

u32 ChoiceTextColor(u8 row, u8 selected, u8 limit) {
    if (row == selected) return 0xFF00A0FFu;
    if (static_cast<u32>(row) > static_cast<u32>(selected) + limit) return 0xFF404040u;
    return 0xFFFFFFFFu;
}
