// Sprite-sheet files (.krc): an object's footprint, its frames, its
// animations and the embedded sheet image under the running-key scramble.
//
// Layout, little-endian, no magic (the name's ".krc" ending is the only
// mark); "var" is a LEB128 value:
//   var cellWidth, var cellHeight, var frameCount,
//   frameCount x { u16 u, u16 v, u8 width, u8 height },
//   var animationCount,
//   animationCount x { var loopStep, var stepCount, stepCount x { u8 frame, u8 duration } },
//   var imageLength, imageLength scrambled bytes of an image file.
#pragma once

#include <memory>

#include "gamedata/owned_array.h"
#include "types.h"

class FileStream;

struct SpriteFrame {
    u16 u, v;         // upper-left corner in the sheet image, pixels
    u8 width, height; // pixels, and world units when drawn
};

struct AnimationStep {
    u8 frame;
    u8 duration; // the step is shown for duration + 1 draws
};

struct SpriteAnimation {
    u8 loopStep; // where the animation goes on after its last step
    u8 stepCount;
    OwnedArray<AnimationStep> steps; // stepCount of them
};

// The sheet owns its tables, so it moves and never copies: whoever reads a
// loaded sheet borrows it where its layer keeps it.
struct SpriteSheetData {
    u8 cellWidth;  // footprint width and depth
    u8 cellHeight; // vertical extent
    u8 frameCount;
    OwnedArray<SpriteFrame> frames; // frameCount of them
    u8 animationCount;
    OwnedArray<SpriteAnimation> animations; // animationCount of them
};

// The bytes of one frame and one animation step as stored.
constexpr u32 SPRITE_FRAME_BYTES = 6;
constexpr u32 ANIMATION_STEP_BYTES = 2;

class SpriteSheetReader {
  public:
    // Reads a .krc file. The data is emptied first; a path that does not end
    // in ".krc" (case included) or a file that cannot be opened leaves it
    // empty and the image untouched. The image comes back unscrambled
    // (absent when the file holds none).
    static bool Read(const char* path, SpriteSheetData* data, u32* imageLength, std::unique_ptr<u8[]>* image);
    // The same on a stream already open for reading. A file cut inside its
    // frames or animations gives empty data and no image; an image length
    // beyond the end of the file gives the data without an image. A loop
    // step past its animation's last step is brought back to that step.
    static bool Parse(FileStream& stream, SpriteSheetData* data, u32* imageLength,
                      std::unique_ptr<u8[]>* image);
    // Empties the data, its tables with it.
    static void Free(SpriteSheetData* data);
};
