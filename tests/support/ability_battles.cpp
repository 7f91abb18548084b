/*
 * Prepares battles fought with abilities and reads back which ability is running. One half writes
 * files under a root folder: sprite sheets, then for each group its monsters and the placement
 * that refers to them by name. The other half works on shared game state: the global party block
 * is armed in memory, and an actor's routine is looked up in the global dispatch table. The family
 * table supplies ids for both sides, split at id 35.
 */
#include "support/ability_battles.h"

#include <cstdio>

#include "battle/action_dispatch.h"
#include "battle/battle_state.h"
#include "datakit/gamedata_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "support/battle_files.h"

namespace test_support {
namespace {

// Members show motions 0 and 1 in four facings and the others in two.
constexpr u8 MEMBER_MOTIONS = 14;
constexpr u8 MONSTER_MOTIONS = 12;
// Each band is three rows high, so eight of them need 24 rows, exactly the height of the monster
// sheet. A shorter sheet or more key frames would leave the last frames without a band and alike.
constexpr u8 KEY_FRAMES = 8;

// Eight key frames of three frames each, every one its own shade of the
// body with a band that moves down the figure, so a trace sees each step.
bool WriteEightStepSheet(const std::string& path, u8 w, u8 h, u8 animations, u32 body) {
    datakit::SpriteSheetBuilder b(w, h);
    u8 frames[KEY_FRAMES];
    for (u8 k = 0; k < KEY_FRAMES; ++k) {
        datakit::SpritePicture pic;
        pic.width = w;
        pic.height = h;
        // Starts fully transparent; the loops below leave a two-pixel margin at the top, left and
        // right.
        pic.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        for (u32 y = 2; y < h; ++y)
            for (u32 x = 2; x + 2 < w; ++x) {
                // Frame 0 shows its band on row 2 alone, since rows 0 and 1 are margin; frame 7
                // has rows 21 to 23.
                bool band = y / 3 == k;
                u8* q = &pic.rgba[(static_cast<size_t>(y) * w + x) * 4];
                // The body colour is packed red, green, blue from the top byte down. Its low byte
                // is ignored, as alpha is set to opaque below.
                q[0] = band ? 0xFF : static_cast<u8>(body >> 24);
                q[1] = band ? 0xFF : static_cast<u8>(body >> 16);
                q[2] = band ? 0xFF : static_cast<u8>(body >> 8);
                q[3] = 0xFF;
            }
        frames[k] = b.AddFrame(pic);
    }
    std::vector<AnimationStep> steps;
    for (u8 f : frames)
        steps.push_back({f, 2});
    for (u8 a = 0; a < animations; ++a)
        b.SetAnimation(a, steps);
    datakit::SpriteSheetDesc desc;
    return b.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

// A monster that only acts by its abilities (attack kind 15 has no basic
// attack): HP, AP and defence for a long battle, slow enough to be seen.
datakit::MonsterDesc AbilityCarrier(const std::vector<u8>& ids) {
    std::vector<u8> triples;
    for (u8 id : ids)
        triples.insert(triples.end(), {id, 1, 0});
    // The fixture supplies a whole monster; only the entries of table 0 set below differ from it.
    datakit::MonsterDesc m = FixtureMonster("Adept", 0, {}, 0, triples);
    datakit::TableDesc& t = m.tables[0];
    t.bytes[3] = 0x40; // immune to ailments, so no critical kills outright
    t.bytes[23] = BASIC_ATTACK_KINDS;
    t.words[1] = 9999; // AP
    t.words[3] = 20;   // strength
    t.words[5] = 200;  // defence
    t.words[9] = 40;   // psychic power
    t.dwords = {100000000};
    t.byteLists[1] = ABILITY_MOTION_BYTES;
    return m;
}

} // namespace

const std::vector<u8> ABILITY_MOTION_BYTES = {10, 5, 14, 12, 8, 8, 8};

const std::vector<AbilityFamily>& StandingAbilityFamilies() {
    static const std::vector<AbilityFamily> families = {
        {"melee", {0, 1, 2, 3, 5, 9, 17, 18, 35, 36, 38, 43, 53, 60, 61, 76}},
        {"wave", {4, 6, 11, 14, 32, 39, 44}},
        {"beam", {47, 48, 75, 78}},
        {"gun", {7, 12, 15, 21, 30, 58}},
        {"cannon", {45, 46, 64, 66}},
        {"thrown", {25, 26, 31, 34, 40}},
        {"party_wide", {49, 50, 51, 65}},
        {"dash", {10, 20, 41, 55, 56, 57}},
        {"leap", {8, 42, 54, 59}},
        {"target_strike", {29, 63, 72, 73, 80}},
        {"sphere", {67, 74, 77}},
    };
    return families;
}

std::vector<u8> StandingAbilityIds(bool party) {
    std::vector<u8> ids;
    // Walking the ids outside and the families inside gives ascending order although the families
    // interleave. An id in no family, such as 13, is left out, and one listed twice would appear
    // twice.
    for (u8 id = 0; id < ABILITY_COUNT; ++id)
        for (const AbilityFamily& f : StandingAbilityFamilies())
            for (u8 member : f.ids)
                if (member == id && (id < 35) == party) ids.push_back(id);
    return ids;
}

bool WriteAbilityBattleFiles(const std::string& root, const std::vector<EnemyGroup>& groups) {
    bool ok = WriteBattleFiles(root);
    const u32 members[4] = {0x3060D0FF, 0x30A040FF, 0x8040A0FF, 0xD07020FF};
    for (u8 m = 0; m < PARTY_SIZE; ++m)
        for (u8 kind = 0; kind < 4; ++kind) {
            char name[32];
            std::snprintf(name, sizeof name, "chara/pb_%u%u.krc", m, kind);
            // Two motions in four facings and twelve in two make 8 + 24 = 32 animations, which is
            // 4 + 2 * 14. The write stands before "&& ok" so that it still runs after an earlier
            // failure, while the failure is kept.
            ok = WriteEightStepSheet(root + name, 16, 32, 4 + 2 * MEMBER_MOTIONS, members[m]) && ok;
        }
    // Narrow enough (half width 6) for the shortest enemy reach, 5 ahead and
    // 3 long, to meet a member at the touching gap.
    ok = WriteEightStepSheet(root + "chara/b_00.krc", 12, 24, 2 * MONSTER_MOTIONS, 0xC03030FF) && ok;
    // Names carry one letter per group, so groups past the 26th are ignored, as are enemies beyond
    // the slots.
    for (size_t g = 0; g < groups.size() && g < 26; ++g) {
        datakit::PlacementDesc eight;
        eight.partyCellZ = 1;
        eight.partyCellX = 2;
        for (size_t k = 0; k < groups[g].size() && k < ENEMY_SLOTS; ++k) {
            std::string monster = AbilityMonsterName(static_cast<u8>(g), static_cast<u8>(k));
            ok = datakit::WriteMonsterInto(root, monster, AbilityCarrier(groups[g][k])) && ok;
            eight.monsterNames.push_back(monster);
        }
        // Every slot is filled by dealing out the monsters in turn, so a group needs at least one
        // enemy for the remainder to exist. With three monsters, slot 5 gets monster 2, then 1, 0,
        // 96, 0, 96.
        for (u8 i = 0; i < ENEMY_SLOTS; ++i)
            eight.entries.push_back({static_cast<u8>(i % eight.monsterNames.size()), static_cast<u8>(i % 4),
                                     0, static_cast<u8>(32 + 64 * (i / 4)), 0,
                                     static_cast<u8>(64 + 32 * (i & 1))});
        ok = datakit::WritePlacementInto(root, AbilityPlacementName(static_cast<u8>(g)), eight) && ok;
        if (g == 0) {
            // The copy keeps the party's cell and the monster names, so index 0 in its single
            // entry still means the group's first monster.
            datakit::PlacementDesc one = eight;
            one.entries = {{0, 1, 1, 176, 0, 128}};
            ok = datakit::WritePlacementInto(root, "t_a1x", one) && ok;
        }
    }
    return ok;
}

std::string AbilityMonsterName(u8 group, u8 enemy) {
    // Group 2, enemy 5 gives "m_c5"; the enemy must stay below 10 to remain one digit.
    return std::string("m_") + static_cast<char>('a' + group) + static_cast<char>('0' + enemy);
}

std::string AbilityPlacementName(u8 group) {
    return std::string("t_") + static_cast<char>('a' + group) + "8";
}

void ArmParty(const u8 (&kinds)[PARTY_SIZE], const std::vector<u8> (&abilities)[PARTY_SIZE]) {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        m.attackKind = kinds[i];
        m.ammoKind = 0;
        m.basicHitKeyFrame = kinds[i] == 0 ? 2 : 1;
        // The reaches the weapon kinds give.
        const u8 reaches[4][4] = {{6, 17, 14, 4}, {16, 16, 16, 16}, {17, 20, 0, 0}, {13, 14, 0, 0}};
        for (u8 k = 0; k < 4; ++k)
            m.reach[k] = reaches[kinds[i] & 3][k];
        m.abilityCount = static_cast<u8>(abilities[i].size());
        m.abilities = OwnedArray<AbilityEntry>(m.abilityCount);
        // Four bits per shortcut, 15 meaning empty. Each holds an index into the member's ability
        // list, not an ability id: two abilities turn 0xFFFF into 0xFFF0 and then 0xFF10.
        m.shortcuts = 0xFFFF;
        for (u8 k = 0; k < m.abilityCount; ++k) {
            m.abilities[k] = {abilities[i][k], 0};
            if (k < 4) m.shortcuts = static_cast<u16>((m.shortcuts & ~(15u << (4 * k))) | (k << (4 * k)));
        }
        m.hp = m.maxHp = 100000000;
        m.ap = m.maxAp = 60000;
        // A party all paralysed has lost: these shake their ailments off.
        m.traits |= TRAIT_AILMENT_IMMUNE;
    }
}

u8 RunningAbility(const Actor* actor) {
    // The null test keeps an actor without a routine from matching an empty table entry.
    if (!(actor->actionFlags & ACTION_STARTED) || !actor->actionRoutine) return NONE_U8;
    // The routine's address identifies the ability, so if two ids shared a routine the lower one
    // would be reported.
    for (u8 id = 0; id < ABILITY_COUNT; ++id)
        if (actionDispatch.abilities[id] == actor->actionRoutine) return id;
    return NONE_U8;
}

} // namespace test_support
