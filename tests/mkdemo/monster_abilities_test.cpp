// The demo's monsters and the abilities they carry: each one has a routine
// of the enemies' side, the monster's AP pay for it, and its motion on the
// monster's sheet shows the key frames the routine strikes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "actions/ability_table.h"
#include "actions/action_routines.h"
#include "actions/melee_abilities.h"
#include "battle/action_dispatch.h"
#include "field/sprite_sheet.h"
#include "mkdemo/battle_world.h"
#include "support/replay.h"

namespace {

TEST(DemoMonsters, EachAbilityIsAnEnemyRoutineTheirAPPayForOnAMotionThatReachesItsBlow) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    InstallActionRoutines();
    u32 carried = 0;
    for (const mkdemo::DemoMonster& m : mkdemo::BuildDemoMonsters()) {
        SCOPED_TRACE(m.file);
        const datakit::TableDesc& t = m.desc.tables.at(0);
        const std::vector<u8>& triples = t.byteLists.at(0);
        char sheetPath[64];
        std::snprintf(sheetPath, sizeof sheetPath, "/chara/b_%02u.krc", t.bytes.at(32));
        SpriteSheetData sheet{};
        u32 imageLength = 0;
        u8* image = nullptr;
        ASSERT_TRUE(SpriteSheetReader::Read((test_support::DemoDataFolder() + sheetPath).c_str(), &sheet,
                                            &imageLength, &image));
        delete[] image;
        for (size_t k = 0; k + 3 <= triples.size(); k += 3) {
            u8 id = triples[k];
            SCOPED_TRACE(static_cast<int>(id));
            // A party ability would look for its target among the monsters.
            EXPECT_GE(id, FIRST_ENEMY_ABILITY);
            EXPECT_NE(actionDispatch.abilities[id], nullptr);
            EXPECT_GE(t.words.at(1), AbilityCostOf(id).apCost);
            // The howl holds motion 6; the split waits for key frames 2 and 3
            // of the motion its first motion byte gives.
            struct Waits {
                u8 id;
                bool fromTable;
                u8 lastKey;
            };
            for (const Waits& w : {Waits{37, false, 0}, Waits{69, true, 3}}) {
                if (w.id != id) continue;
                u8 motion = 6;
                if (w.fromTable) {
                    const std::vector<u8>& bytes = t.byteLists.at(1);
                    ASSERT_LT(triples[k + 2], bytes.size()) << "its motion byte is there";
                    motion = static_cast<u8>(bytes[triples[k + 2]] - 5);
                }
                for (u8 facing = 0; facing < 2; ++facing) {
                    u32 animation = 2u * motion + facing;
                    ASSERT_LT(animation, sheet.animationCount);
                    EXPECT_GT(sheet.animations[animation].stepCount, w.lastKey);
                }
            }
            for (const MeleeAbilityRow& row : MeleeAbilityRows()) {
                if (row.id != id) continue;
                u8 lastKey = 0;
                for (u8 s = 0; s < row.strikeCount; ++s)
                    lastKey = std::max(lastKey, row.strikes[s].key);
                for (u8 facing = 0; facing < 2; ++facing) {
                    u32 animation = 2u * row.motion + facing;
                    ASSERT_LT(animation, sheet.animationCount);
                    EXPECT_GT(sheet.animations[animation].stepCount, lastKey + 1)
                        << "the motion goes on past its last blow, so it ends when it comes round";
                }
            }
            ++carried;
        }
        SpriteSheetReader::Free(&sheet);
    }
    EXPECT_GT(carried, 0u);
    actionDispatch = ActionDispatch{};
}

} // namespace
