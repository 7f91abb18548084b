// The music room's buttons: play, pause and stop in cells of 64 x 32, the
// previous and next steps in cells of 32 x 32, each beside its lit form.
#pragma once

#include <string>

#include "mkdemo/painter.h"

namespace mkdemo {

// 128 x 128: play (0, 0), pause (0, 32), stop (0, 64), each lit 64 to the
// right; previous (0, 96) and next (32, 96), lit at (64, 96) and (96, 96).
constexpr u32 ROOM_BUTTONS_SIZE = 128;
Canvas PaintMusicRoomButtons();

// "grp/mt_09.kgf". gameDir ends with '/'.
bool WriteRoomImages(const std::string& gameDir);

} // namespace mkdemo
