// The pictures of the party's screen-wide attacks: the curse's closing ring,
// the beast that visits each enemy, the column of musketeers and the
// calamity's five stages, each drawn by code as sheets of the cells their
// routines show.
#pragma once

#include "mkdemo/painter.h"

namespace mkdemo {

// Effect image 3: a dark ring of the curse, seen from above.
Canvas CurseRingImage();
// Effect image 5: the beast, 2 x 4 cells of 32 x 32: facing right on the
// left half, facing left on the right; crouching, then three strikes.
Canvas BeastSheet();
// Effect image 6: a musketeer, 2 x 4 cells of 64 x 32, facing right on the
// left half and left on the right; aiming, then the shot's flash and smoke.
Canvas MusketeerSheet();
// Effect image 12: the calamity, eight columns of 16 x 64: lightning (left
// half, top) and whirlwinds (left half, bottom), flames and hail in the
// right half's top quarters and falling rocks in its lower half, four
// pictures of each.
Canvas CalamitySheet();

} // namespace mkdemo
