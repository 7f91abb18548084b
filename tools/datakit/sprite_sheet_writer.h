// Sprite-sheet files (.krc): the writer, and a builder that packs pictures
// drawn by code into one sheet image with its frame table.
#pragma once

#include <string>
#include <vector>

#include "field/sprite_sheet.h"
#include "types.h"

namespace datakit {

struct SpriteAnimationDesc {
    u8 loopStep = 0;
    std::vector<AnimationStep> steps; // empty: an animation the sheet lacks
};

struct SpriteSheetDesc {
    u8 cellWidth = 16;
    u8 cellHeight = 32;
    std::vector<SpriteFrame> frames;
    std::vector<SpriteAnimationDesc> animations;
    std::vector<u8> image; // an image file (PNG), stored under the scramble
};

// The file's bytes. Counts above 255 do not fit the format: empty then.
std::vector<u8> SpriteSheetBytes(const SpriteSheetDesc& desc);
bool WriteSpriteSheet(const std::string& path, const SpriteSheetDesc& desc);

// RGBA8 pixels, rows top first.
struct SpritePicture {
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> rgba;
};

// Frames are packed in rows into the smallest power-of-two image that holds
// them (the game divides frame positions by the texture's size).
class SpriteSheetBuilder {
  public:
    SpriteSheetBuilder(u8 cellWidth, u8 cellHeight) : cellWidth_(cellWidth), cellHeight_(cellHeight) {}
    // The frame's index; 255 for a picture over 255 pixels on a side or a
    // sheet already full.
    u8 AddFrame(const SpritePicture& picture);
    // A frame at a place of its own choosing in the sheet image, for sheets
    // whose cells the screens also read by their place in a grid. A sheet
    // holds either placed frames or packed ones; mixing them fails the build.
    u8 AddFrameAt(const SpritePicture& picture, u16 x, u16 y);
    // Animation number `animation`; the numbers between stay empty.
    void SetAnimation(u8 animation, std::vector<AnimationStep> steps, u8 loopStep = 0);
    // Packs the pictures and encodes the sheet image. False when they cannot
    // be packed or encoded.
    bool Build(SpriteSheetDesc* out) const;

  private:
    bool ComposeImage(u32 width, u32 height, SpriteSheetDesc* out) const;

    u8 cellWidth_, cellHeight_;
    std::vector<SpritePicture> pictures_;
    std::vector<SpriteFrame> placed_; // per picture; width 0 for a packed one
    std::vector<SpriteAnimationDesc> animations_;
};

} // namespace datakit
