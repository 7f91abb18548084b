// The field's pictures and models: map textures, the sky boxes, the window
// skin, message cursor, shadow and badge, the map models, and the sprite
// sheets of the four characters and the people of the demo's maps.
#pragma once

#include <string>

#include "datakit/model_writer.h"
#include "mkdemo/painter.h"

namespace mkdemo {

// One character's colours.
struct Outfit {
    u32 skin = 0, hair = 0, tunic = 0, trim = 0, legs = 0, boots = 0;
    bool hood = false; // hair covered by a hood of the trim colour
    // A long robe of the tunic colour in place of tunic and legs, with a
    // stole of the trim colour and a cord of the legs' colour.
    bool robe = false;
};

// A sheet of 16 x 32 frames: four views (front, back, left, right), each
// standing and in two steps; animations 0..7 stand and 8..15 walk in the
// eight directions seen from the camera. The frames sit in a grid of 16 x 4
// square cells, a view's poses down a column, which the screens read by
// place.
bool WriteCharacterSheet(const std::string& path, const Outfit& outfit);

// One 16 x 32 frame of a character: view 0 front, 1 back, 2 left, 3 right;
// pose 0 standing, 1 and 2 the two steps.
Canvas PaintCharacterFrame(const Outfit& outfit, u32 view, u32 pose);
// The four characters' outfits, as their field sheets show them.
const Outfit& CharacterOutfit(u8 character);

// A tree's crown: an eight-sided bulb of the given widest radius from
// height bottom to top, narrow at its foot and round at its head, with a flat
// top; no underside (the camera looks down on it).
datakit::ModelDesc TreeCrownModel(f32 radius, f32 bottom, f32 top);

// Writes grp/*.kgf, polygon/*.kpf and chara/*.krc of the field. gameDir
// ends with '/'.
bool WriteFieldArt(const std::string& gameDir);
// PNG copies of the field's textures, interface pictures and sheets.
bool WriteFieldPreviews(const std::string& folder);

} // namespace mkdemo
