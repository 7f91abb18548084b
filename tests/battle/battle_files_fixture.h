// A battle's files written by code into a test folder that the game's
// folders point at, and a party of four ready to fight.
#pragma once

#include <string>

#include "battle/battle_setup.h"
#include "battle_fixture.h"
#include "graphics/graphics_device.h"
#include "platform/files.h"
#include "support/battle_files.h"
#include "support/temp_dir.h"

namespace battle_test {

class BattleFilesTest : public BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        exeDirectory = platform::ExeDirectory();
        ASSERT_TRUE(test_support::WriteBattleFiles(dir.path()));
        test_support::UseBattleFolder(dir.path());
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            PartyMember& m = partyBlock.members[i];
            m.hp = m.maxHp = 100;
            m.formationX = 128;
            m.formationZ = 128;
            m.level = 3;
        }
    }
    void TearDown() override {
        ReleaseBattle();
        // The slots the battle made, freed while the font layer still lives.
        graphicsDevice.ReleaseFontSlots();
        graphicsDevice.ReleaseQuads();
        graphicsDevice.ReleaseWorldQuads();
        graphicsDevice.ReleaseMeshSlots();
        platform::SetExeDirectory(exeDirectory.c_str());
        BattleTest::TearDown();
    }
    test_support::TempDir dir;
    std::string exeDirectory;
};

} // namespace battle_test
