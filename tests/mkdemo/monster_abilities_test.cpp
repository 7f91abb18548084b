// The demo's monsters and the abilities they carry: each one has a routine
// of the enemies' side, the monster's AP pay for it, and its motion on the
// monster's sheet shows the key frames the routine strikes on; every enemy
// ability is carried by a monster that a zone or a scripted battle of the
// demo sends; and each, started by its own monster with the monster's
// sheet and motion bytes, commits, pays and runs to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/action_routines.h"
#include "actions/melee_abilities.h"
#include "battle/action_dispatch.h"
#include "battle/event_battle.h"
#include "demo_encounters.h"
#include "demo_labels.h"
#include "field/sprite_sheet.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/field_world.h"
#include "support/action_sandbox.h"
#include "support/replay.h"

namespace {

// A monster's battle sheet as the demo wrote it.
class MonsterSheet {
  public:
    explicit MonsterSheet(const datakit::TableDesc& t) {
        char path[64];
        std::snprintf(path, sizeof path, "/chara/b_%02u.krc", t.bytes.at(MONSTER_SHEET));
        u32 imageLength = 0;
        std::unique_ptr<u8[]> image;
        read = SpriteSheetReader::Read((test_support::DemoDataFolder() + path).c_str(), &data, &imageLength,
                                       &image);
    }
    ~MonsterSheet() {
        if (read) SpriteSheetReader::Free(&data);
    }
    MonsterSheet(const MonsterSheet&) = delete;
    MonsterSheet& operator=(const MonsterSheet&) = delete;

    // The steps of a motion facing right (facing 1: left); none when the
    // sheet lacks it.
    std::vector<AnimationStep> Steps(u8 motion, u8 facing = 0) const {
        std::vector<AnimationStep> steps;
        if (2u * motion + facing >= data.animationCount) return steps;
        const SpriteAnimation& a = data.animations[2 * motion + facing];
        steps.assign(a.steps.begin(), a.steps.end());
        return steps;
    }

    bool read = false;
    SpriteSheetData data{};
};

// The motion an entry's routine plays when its row gives motion: the one
// its motion bytes name for MOTION_FROM_TABLE.
u8 MotionOfEntry(const datakit::TableDesc& t, size_t triple, u8 motion) {
    if (motion != MOTION_FROM_TABLE) return motion;
    const std::vector<u8>& bytes = t.byteLists.at(MONSTER_MOTION_LIST);
    u8 first = t.byteLists.at(MONSTER_ABILITY_LIST).at(triple + 2);
    return first < bytes.size() ? static_cast<u8>(bytes[first] - 5) : 0xFF;
}

// Each monster is drawn from a battle sheet of its own: one sharing another's
// sheet (the cellar's warden once wore the twin slime's) looks like it.
TEST(DemoMonsters, EachWearsALookOfItsOwn) {
    std::map<u8, std::string> wornBy;
    for (const mkdemo::DemoMonster& m : mkdemo::BuildDemoMonsters()) {
        u8 sheet = m.desc.tables.at(0).bytes.at(MONSTER_SHEET);
        auto [at, added] = wornBy.insert({sheet, mkdemo_test::MonsterLabel(m)});
        EXPECT_TRUE(added) << mkdemo_test::MonsterLabel(m) << " wears the sheet of " << at->second;
    }
}

TEST(DemoMonsters, EachAbilityIsAnEnemyRoutineTheirAPPayForOnAMotionThatReachesItsBlow) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    InstallActionRoutines();
    u32 carried = 0;
    for (const mkdemo::DemoMonster& m : mkdemo::BuildDemoMonsters()) {
        SCOPED_TRACE(mkdemo_test::MonsterLabel(m));
        const datakit::TableDesc& t = m.desc.tables.at(0);
        const std::vector<u8>& triples = t.byteLists.at(MONSTER_ABILITY_LIST);
        MonsterSheet sheet(t);
        ASSERT_TRUE(sheet.read);
        for (size_t k = 0; k + 3 <= triples.size(); k += 3) {
            u8 id = triples[k];
            SCOPED_TRACE(mkdemo_test::AbilityLabel(id));
            // A party ability would look for its target among the monsters.
            EXPECT_GE(id, FIRST_ENEMY_ABILITY);
            EXPECT_NE(actionDispatch.abilities[id], nullptr);
            EXPECT_GE(t.words.at(MONSTER_AP), AbilityCostOf(id).apCost);
            // The howl holds motion 6; the split waits for key frames 2 and 3
            // of the motion its first motion byte gives.
            struct Waits {
                u8 id, motion, lastKey;
            };
            for (const Waits& w : {Waits{37, 6, 0}, Waits{69, MOTION_FROM_TABLE, 3}}) {
                if (w.id != id) continue;
                u8 motion = MotionOfEntry(t, k, w.motion);
                ASSERT_LT(2u * motion + 1, sheet.data.animationCount);
                for (u8 facing = 0; facing < 2; ++facing)
                    EXPECT_GT(sheet.Steps(motion, facing).size(), w.lastKey) << "facing " << int(facing);
            }
            for (const MeleeAbilityRow& row : MeleeAbilityRows()) {
                if (row.id != id) continue;
                u8 lastKey = 0;
                for (u8 s = 0; s < row.strikeCount; ++s)
                    lastKey = std::max(lastKey, row.strikes[s].key);
                u8 motion = MotionOfEntry(t, k, row.motion);
                ASSERT_LT(2u * motion + 1, sheet.data.animationCount);
                for (u8 facing = 0; facing < 2; ++facing)
                    EXPECT_GT(sheet.Steps(motion, facing).size(), lastKey + 1u)
                        << "facing " << int(facing)
                        << ": the motion goes on past its last blow, so it ends when it comes round";
            }
            ++carried;
        }
    }
    EXPECT_GT(carried, 0u);
    actionDispatch = ActionDispatch{};
}

// The placement files the demo's zones and scripted battles send, each
// with the highest level it is met at.
std::map<std::string, u8> SentPlacements() {
    std::map<std::string, u8> sent;
    auto meet = [&sent](const std::string& placement, u8 level) {
        u8& highest = sent[placement];
        highest = std::max(highest, level);
    };
    for (const mkdemo_test::Encounter& e : mkdemo_test::DemoEncounters())
        meet(e.group, e.maxLevel);
    for (const mkdemo::DemoMap& d : mkdemo::BuildDemoWorld())
        // A battle command's block holds no strings and its bytes: the
        // outcome's flags, the label of a loss, the placement number and
        // the level.
        for (const datakit::ScriptDesc& s : d.scripts)
            for (const datakit::CommandDesc& c : s.commands) {
                if (c.code >> 8 != EVCMD_BATTLE || c.block.size() < 6 || c.block[0] != 0) continue;
                char name[16];
                std::snprintf(name, sizeof name, "p_%03u", c.block[4]);
                meet(name, c.block[5]);
            }
    return sent;
}

// Every enemy ability is carried, learnt by the level it is met at, by a
// monster of a placement the demo sends, whose AP pay for it.
TEST(DemoMonsters, EveryEnemyAbilityIsMetInABattleTheDemoSends) {
    const std::vector<mkdemo::DemoMonster> monsters = mkdemo::BuildDemoMonsters();
    std::map<std::string, const datakit::TableDesc*> byFile;
    for (const mkdemo::DemoMonster& m : monsters)
        byFile[m.file] = &m.desc.tables.at(0);
    std::map<u8, std::string> metIn;
    const std::map<std::string, u8> sent = SentPlacements();
    for (const mkdemo::DemoPlacement& p : mkdemo::BuildDemoPlacements()) {
        auto met = sent.find(p.file);
        if (met == sent.end()) continue;
        const u8 highest = met->second;
        for (const PlacementEntry& e : p.desc.entries) {
            ASSERT_LT(e.kind, p.desc.monsterNames.size()) << p.file;
            auto monster = byFile.find(p.desc.monsterNames[e.kind]);
            ASSERT_NE(monster, byFile.end()) << p.file << " names " << p.desc.monsterNames[e.kind];
            const datakit::TableDesc& t = *monster->second;
            const std::vector<u8>& triples = t.byteLists.at(MONSTER_ABILITY_LIST);
            for (size_t k = 0; k + 3 <= triples.size(); k += 3)
                if (triples[k + 1] <= highest && t.words.at(MONSTER_AP) >= AbilityCostOf(triples[k]).apCost)
                    metIn[triples[k]] = p.file + " " + monster->first;
        }
    }
    for (u8 id = FIRST_ENEMY_ABILITY; id < ABILITY_COUNT; ++id)
        EXPECT_TRUE(metIn.count(id)) << mkdemo_test::AbilityLabel(id) << " is met in no battle";
}

// The longest any ability may take here: the approach's 250 frames, the
// casting motion, the longest effects and the screen-wide attacks' scenes,
// with room to spare.
constexpr u32 FRAME_BOUND = 2500;

// Each carried ability, started by its own monster (its sheet's motions,
// its size, its AP, psychic power and reach and its motion bytes) against a member
// a little way off: it commits, pays its cost and runs to its end, and a
// blow from close by lands.
TEST(DemoMonsters, EachCarriedAbilityStartedByItsMonsterPaysAndRunsToItsEnd) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "the build has no demo data";
    u32 started = 0;
    for (const mkdemo::DemoMonster& m : mkdemo::BuildDemoMonsters()) {
        SCOPED_TRACE(mkdemo_test::MonsterLabel(m));
        const datakit::TableDesc& t = m.desc.tables.at(0);
        const std::vector<u8>& triples = t.byteLists.at(MONSTER_ABILITY_LIST);
        const std::vector<u8>& motionBytes = t.byteLists.at(MONSTER_MOTION_LIST);
        MonsterSheet sheet(t);
        ASSERT_TRUE(sheet.read);
        for (size_t k = 0; k + 3 <= triples.size(); k += 3) {
            u8 id = triples[k];
            SCOPED_TRACE(mkdemo_test::AbilityLabel(id));
            test_support::ActionSandbox s(4000 + id);
            EnemyActor* caster = s.Enemy(0, 500, 500);
            PartyMember* target = s.Member(1, 560, 500);
            target->hp = target->maxHp = 1000000;
            target->weight = 255;
            caster->target = target->slot;
            caster->halfWidth = caster->halfDepth = static_cast<u8>(sheet.data.cellWidth / 2);
            caster->height = sheet.data.cellHeight;
            target->halfWidth = target->halfDepth = 8;
            caster->ap = caster->maxAp = t.words.at(MONSTER_AP);
            caster->psychicPower = t.words.at(MONSTER_PSYCHIC);
            caster->attackKind = t.bytes.at(MONSTER_ATTACK_KIND);
            caster->basicHitKeyFrame = t.bytes.at(MONSTER_HIT_KEY_FRAME);
            for (u8 r = 0; r < 4; ++r)
                caster->reach[r] = t.bytes.at(MONSTER_REACHES + r);
            caster->facingX = 1;
            u8 first = triples[k + 2];
            ASSERT_LE(first, motionBytes.size());
            s.GiveAbility(caster, id, motionBytes, first);
            // The sheet's motions as their steps' durations, and one still
            // step for those it lacks.
            for (u8 motion = 0; motion < test_support::SANDBOX_MOTIONS; ++motion) {
                std::vector<AnimationStep> steps = sheet.Steps(motion);
                for (AnimationStep& step : steps)
                    step.frame = 0;
                if (steps.empty()) steps = test_support::ActionSandbox::Steps({15});
                s.SetMotion(caster->slot, motion, steps);
            }
            ASSERT_EQ(s.Perform(caster, id), 1) << "it does not start";
            ++started;
            u32 frames = 0;
            while (test_support::ActionSandbox::Running(caster) && frames < FRAME_BOUND) {
                ++frames;
                s.Frame();
            }
            EXPECT_LT(frames, FRAME_BOUND) << "still running";
            u16 paid = static_cast<u16>(t.words.at(MONSTER_AP) - caster->ap);
            EXPECT_EQ(paid, AbilityCostOf(id).apCost) << "it commits and pays its cost";
            // A blow from close by reaches the member it closed in on.
            bool melee = std::any_of(MeleeAbilityRows().begin(), MeleeAbilityRows().end(),
                                     [&](const MeleeAbilityRow& row) { return row.id == id; });
            if (melee) {
                EXPECT_LT(target->hp, target->maxHp) << "its blow lands";
            }
        }
    }
    EXPECT_GT(started, 0u) << "no monster carries an ability";
}

} // namespace
