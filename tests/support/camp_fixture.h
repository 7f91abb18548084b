// The whole game started headless for the camp's screens: the pictures and
// sounds they draw and play, a party as a new game leaves it, the field
// entered on a test map, the camp opened with the menu button and the
// keyboard driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "support/game_fixture.h"
#include "support/screen_driver.h"
#include "types.h"

namespace test_support {

// A floor of size x size cells of 32 << shift units; a shift above 0 makes
// the map one the camp may travel from.
datakit::MapDesc FlatMap(u8 sizeX, u8 sizeZ, u8 shift);

// n bytes of an item's parameters, 0 but for the (index, value) pairs given.
std::vector<u8> Bytes(u32 n, std::initializer_list<std::pair<u32, u8>> set);

// Four members named Aren, Bryn, Cass and Dorn with gauges, levels and
// purses to show, all on map at (x, z), united or apart with member 2 in
// control.
void MakeCampParty(const char* map, f32 x, f32 z, bool united);
// The field on the map of the character in control, standing where that
// character's place says, facing right; false when it does not open.
bool EnterCampField(GameFixture& game);

class CampScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The test's own data files, written into the game folder root (ending in
    // '/') before the game starts.
    virtual void WriteFiles() = 0;

    // MakeCampParty and EnterCampField.
    void MakeParty(const char* map, f32 x, f32 z, bool united);
    void EnterField();
    // The menu button and the sixteen frames of the field's fade.
    void OpenCamp();
    // Runs frames until the camp state is state, at most limit; the frames run.
    u32 RunUntilState(u8 state, u32 limit = 40);

    std::vector<u16> Tick(u32 frames = 1) { return keys.Tick(frames); }
    std::vector<u16> Sounds() { return keys.Sounds(); }
    u16 Press(u8 key) { return keys.Press(key); }

    std::unique_ptr<GameFixture> game = std::make_unique<GameFixture>();
    ScreenDriver keys{*game};
    std::string root;
};

} // namespace test_support
