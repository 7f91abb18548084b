// Pictures the game screens share: the camp's arrow and leader marker, the
// element emblems, the seven story-progress marks of the save list and the
// camp, and the gauge, ailment and weapon cells.
#pragma once

#include <string>

#include "mkdemo/painter.h"

namespace mkdemo {

// 64 x 32: the menu arrow in the left half, the leader marker in the right.
Canvas PaintCampMarkers();
// 4 x 4 cells of 32 x 32: element i (0..8) in column i AND 3, row i / 4; the
// value markers in cells (1, 2), (2, 2), (3, 2) and (0, 3).
Canvas PaintElementIcons();
// 4 x 2 cells of 32 x 32: mark i in column i % 4, row i / 4; the eighth
// cell stays empty.
Canvas PaintProgressMarks();
// A 256 x 256 atlas of 16 x 16 cells; row 0 holds the bars' pairs of cells
// (filled, empty): hit points in 0 and 1, experience in 3 and 4, progress in
// 6 and 7; row 1 the ailments in cells 0..4, row 2 the weapons in 0..4.
Canvas PaintGaugeCells();

// "grp/mt_02.kgf", "grp/mt_05.kgf", "grp/mt_06.kgf" and "grp/mt_07.kgf".
// gameDir ends with '/'.
bool WriteScreenImages(const std::string& gameDir);

} // namespace mkdemo
