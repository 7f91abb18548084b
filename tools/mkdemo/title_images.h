// The title scene's pictures: the background, the logo with the ring labels,
// the two arrows and the small emblem of the opening page.
#pragma once

#include <string>
#include <vector>

#include "mkdemo/painter.h"

namespace mkdemo {

// The title shows the middle third of the upper half, 683 x 512 pixels, on
// the whole 640 x 480 screen; the rest continues the same landscape.
constexpr u32 BACKGROUND_WIDTH = 2048;
constexpr u32 BACKGROUND_HEIGHT = 1024;
// Logo (0, 0) 320 x 64, the music room's header (0, 64) and the controller
// screen's (0, 128), 320 x 64 each, and the five ring labels in the column
// from x 320, 192 x 32 each, shown 192 x 16.
constexpr u32 ATLAS_WIDTH = 512;
constexpr u32 ATLAS_HEIGHT = 256;
constexpr u32 ARROWS_SIZE = 64;
constexpr u32 EMBLEM_SIZE = 32;

// The captions of the ring entries, in entry order.
extern const char* const RING_LABELS[5];

Canvas PaintTitleBackground();
Canvas PaintTitleAtlas();
Canvas PaintTitleArrows();
Canvas PaintEmblem();

struct NamedPicture {
    const char* name; // in "grp", without extension
    Canvas (*paint)();
};
extern const NamedPicture TITLE_PICTURES[4];

// Writes "grp/<name>.kgf" for every title picture. gameDir ends with '/'.
bool WriteTitleImages(const std::string& gameDir);

} // namespace mkdemo
