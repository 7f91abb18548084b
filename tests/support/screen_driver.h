// Driving a game screen from the keyboard frame by frame, hearing which
// menu sound each key makes, on small pictures made for the test.
#pragma once

#include <string>
#include <vector>

#include "support/game_fixture.h"
#include "types.h"

namespace test_support {

// The menu sounds by effect number, and none heard.
constexpr u16 SOUND_CONFIRM = 0, SOUND_CURSOR = 1, SOUND_CANCEL = 5, SOUND_NONE = 255;

// The pictures a screen draws with, as solid and checker squares (the
// members' sheets "pc_0".."pc_3", the window skin "mt_01" and the atlases
// "mt_02", "mt_05", "mt_06", "mt_07"), and the three menu sounds, effect n
// lasting n + 1 frames so a voice's length says which it was; into the
// game folder root (ending in '/').
bool WriteScreenFiles(const std::string& root);

class ScreenDriver {
  public:
    explicit ScreenDriver(GameFixture& game) : game_(game) {}
    // From now on only new sounds are heard.
    void Listen();
    // Frames run; the effects they played, in order.
    std::vector<u16> Tick(u32 frames = 1);
    std::vector<u16> Sounds();
    // A key pressed for one frame, then the two frames until its release
    // is seen, so the next press is one of its own; the effect of the
    // press, SOUND_NONE for none.
    u16 Press(u8 key);

    // From the start of the game: skips the opening, turns the title's ring
    // right turnsRight times and chooses the entry in front; true once the
    // scene routine is frame (its set-up has run).
    bool ChooseTitleEntry(u32 turnsRight, void (*frame)());

  private:
    GameFixture& game_;
    u8 seenVoice_ = 0;
};

} // namespace test_support
