// Pictures the game screens share: the seven story-progress marks of the
// save list and the camp, and the gauge cells of the bars.
#pragma once

#include <string>

#include "mkdemo/painter.h"

namespace mkdemo {

// 4 x 2 cells of 32 x 32: mark i in column i % 4, row i / 4; the eighth
// cell stays empty.
Canvas PaintProgressMarks();
// A 256 x 256 atlas of 16 x 16 cells; row 0 holds the bars' pairs of cells
// (filled, empty): hit points in 0 and 1, experience in 3 and 4, progress in
// 6 and 7.
Canvas PaintGaugeCells();

// "grp/mt_06.kgf" and "grp/mt_07.kgf". gameDir ends with '/'.
bool WriteScreenImages(const std::string& gameDir);

} // namespace mkdemo
