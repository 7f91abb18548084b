// The whole game started headless in a test folder with its identity file:
// ticks on the manual clock, injected keys, frames read back and compared
// with golden images.
#pragma once

#include <string>
#include <vector>

#include "datakit/sprite_sheet_writer.h"
#include "support/headless_shell.h"
#include "support/temp_dir.h"
#include "types.h"

namespace test_support {

// Small solid and checker pictures for the title's images in folder's grp,
// so goldens do not change with the demo's art (emblem: its RGBA colour).
void WriteTitleImages(const std::string& folder, u32 emblem = 0x40C0FFFF);

// A PNG of width x height in squares of cell pixels, rgbaA in the top-left
// one and rgbaB in the others of the checker (cell 0: all rgbaA).
std::vector<u8> Picture(u32 width, u32 height, u32 cell, u32 rgbaA, u32 rgbaB);

// A walker's sheet: four 16 x 32 frames side by side in colour, the walk in
// animation walk and the standing motion in stand, four steps each.
datakit::SpriteSheetDesc WalkerSheet(u32 colour, u8 walk, u8 stand);

// The calendar second every whole-game test starts at.
constexpr u32 FIXTURE_CALENDAR_SECONDS = 1765000037;

class GameFixture {
  public:
    GameFixture();
    ~GameFixture();

    // Runs the entry's start-up (InitGame included).
    void Start();
    u32 Tick(u32 n);
    // Key down for one tick, then up.
    void TapKey(u8 key);
    void HoldKey(u8 key, bool down);
    // Ends the loop as the entry does and puts the global objects back as a
    // fresh process would have them.
    void Stop();

    // Small solid and checker pictures for the title's images, so goldens
    // do not change with the demo's art.
    void WriteTitleImages();

    // The picture of the next tick, read before it is presented.
    std::vector<u8> CaptureNextFrame();
    // Compares the next tick's picture with tests/<folder>/golden/<name>.png.
    bool FrameMatchesGolden(const std::string& folder, const std::string& name, std::string* message);

    TempDir dir;
    HeadlessShell shell;

  private:
    bool stopped_ = false;
};

} // namespace test_support
