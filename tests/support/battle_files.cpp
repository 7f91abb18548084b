/*
 * Builds the data a small battle needs from plain shapes and fixed numbers, starts a game on it
 * and condenses the running battle into a line of text. The writers take a root folder and report
 * success as a bool; small helpers make the pixels, sheets, tables and meshes they store. The
 * pieces refer to one another by name: the field map names a placement, the placement names its
 * monsters, and a monster table holds the number of its sheet. So the files have to exist, and the
 * game's folders have to point at them, before the field is entered.
 */
#include "support/battle_files.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/game_globals.h"
#include "battle/battle_state.h"
#include "datakit/gamedata_writer.h"
#include "datakit/image_writer.h"
#include "datakit/model_writer.h"
#include "datakit/packed_files.h"
#include "datakit/sprite_sheet_writer.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/data_records.h"
#include "gamedata/stats.h"
#include "platform/files.h"
#include "shell/game_loop.h"
#include "support/hash.h"

namespace test_support {
namespace {

using datakit::MonsterDesc;
using datakit::TableDesc;

// Colours are packed with red in the top byte and alpha in the lowest, so 0x303040FF gives the
// bytes 30 30 40 FF. The size is widened before multiplying, so the product is not computed in 32
// bits.
std::vector<u8> Solid(u32 w, u32 h, u32 rgba) {
    std::vector<u8> p(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = static_cast<u8>(rgba >> 24);
        p[i + 1] = static_cast<u8>(rgba >> 16);
        p[i + 2] = static_cast<u8>(rgba >> 8);
        p[i + 3] = static_cast<u8>(rgba);
    }
    return p;
}

bool WriteImage(const std::string& path, u32 w, u32 h, const std::vector<u8>& rgba) {
    return datakit::WritePackedFile(path, datakit::BmpBytes(w, h, rgba.data(), 32));
}

// The background's 3 x 2 faces, each its own shade, with a grid on the
// floor face so movement shows.
std::vector<u8> Background(u32 w, u32 h) {
    std::vector<u8> p = Solid(w, h, 0x303040FF);
    const u32 shades[6] = {0x506070FF, 0x605040FF, 0x405060FF, 0x3A6A3AFF, 0x705050FF, 0x505070FF};
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            // Integer division picks the face: rows count in threes, columns add 0 to 2. In a 192
            // x 128 picture the pixel (70, 64) gives 1 * 3 + 1 = face 4, and face 3, the floor, is
            // x 0..63, y 64..127.
            u32 face = (y * 2 / h) * 3 + x * 3 / w;
            u32 c = shades[face];
            if (face == 3 && (x % 16 == 0 || y % 16 == 0)) c = 0x2A4A2AFF;
            u8* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<u8>(c >> 24);
            q[1] = static_cast<u8>(c >> 16);
            q[2] = static_cast<u8>(c >> 8);
            q[3] = 0xFF;
        }
    return p;
}

// One colour per frame so a frame trace sees every change of animation.
datakit::SpritePicture Figure(u8 w, u8 h, u32 body, u32 mark) {
    datakit::SpritePicture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba = Solid(w, h, 0x00000000);
    // Leaves a clear border of two pixels at the top, left and right, but none at the bottom, so
    // the figure reaches the lower edge. At height 32 the mark fills rows 2..9 and the body rows
    // 10..31.
    for (u32 y = 2; y < h; ++y)
        for (u32 x = 2; x + 2 < w; ++x) {
            u32 c = y < h / 3 ? mark : body;
            u8* q = &pic.rgba[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<u8>(c >> 24);
            q[1] = static_cast<u8>(c >> 16);
            q[2] = static_cast<u8>(c >> 8);
            q[3] = 0xFF;
        }
    return pic;
}

// Every animation of `count`: four steps of three frames, each step its own
// frame. The attack and ability motions need their key frames.
bool WriteSheet(const std::string& path, u8 w, u8 h, u8 count, u32 body) {
    // The four pictures are stored once and shared by every animation, so only the mark's colour
    // tells the steps apart. A failed Build short-circuits the return and nothing is written.
    datakit::SpriteSheetBuilder b(w, h);
    const u32 marks[4] = {0xFFFFFFFF, 0xFFE040FF, 0xFF6040FF, 0x40E0FFFF};
    u8 frames[4];
    for (u8 i = 0; i < 4; ++i)
        frames[i] = b.AddFrame(Figure(w, h, body, marks[i]));
    for (u8 a = 0; a < count; ++a)
        b.SetAnimation(a, {{frames[0], 2}, {frames[1], 2}, {frames[2], 2}, {frames[3], 2}});
    datakit::SpriteSheetDesc desc;
    return b.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

MonsterDesc Character(u8 i) {
    TableDesc t;
    // Sized to 19 first because the entries below are set by index; the loop at the end fills the
    // last four, 15 to 18.
    t.bytes.assign(19, 0);
    t.bytes[0] = 12; // HP per level
    t.bytes[1] = 20; // AP
    t.bytes[2] = 2;
    t.bytes[3] = 40; // strength
    t.bytes[4] = 4;
    t.bytes[5] = 12; // defence
    t.bytes[6] = 2;
    t.bytes[7] = 10;
    t.bytes[8] = 5;
    t.bytes[9] = 1;
    t.bytes[10] = 2;
    t.bytes[11] = 1;
    t.bytes[12] = 40; // weight
    t.bytes[13] = 2;  // the bare hands' key frame
    t.bytes[14] = 14; // their reach
    for (u8 k = 15; k < 19; ++k)
        t.bytes[k] = 16;
    t.words = {120, 30000, 70, 30};
    t.byteLists = {{}};
    const char* names[4] = {"Aldo", "Bexa", "Cyro", "Dela"};
    // The mask keeps the index within the four names whatever i is.
    MonsterDesc m;
    m.names = {names[i & 3]};
    m.tables = {t};
    return m;
}

bool WriteArenaMap(const std::string& root) {
    datakit::MapDesc d;
    d.sizeX = d.sizeZ = 40;
    d.cameraType = 3;
    d.cameraValues = {0, 250, 640, 0, 0, 0};
    // One cell for each of the 40 x 40 squares; a change of sizeX or sizeZ has to change this
    // count too. Every cell gets the same single shape with all values zero.
    d.cells.resize(1600);
    for (datakit::CellDesc& c : d.cells)
        c.shapes = {CellShape{0, {0, 0, 0, 0}}};
    return datakit::WriteMapInto(root, "btl_base", d);
}

bool WriteBurstModel(const std::string& path) {
    datakit::ModelDesc m;
    // A small diamond: enough for the draw pass to have a mesh.
    m.corners = {{0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {-0.5f, 0, 0}, {0, 0, -0.5f}, {0, -0.5f, 0}};
    m.uvs = {{0.5f, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {0.5f, 1}, {0.5f, 1}};
    // Corner 0 is the top, 5 the bottom and 1 to 4 the ring between them. The lower faces name
    // their ring corners in the reverse order of the upper ones, {0, 1, 2} against {5, 2, 1},
    // which keeps the winding consistent around the whole solid.
    m.faces = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {5, 2, 1}, {5, 3, 2}, {5, 4, 3}, {5, 1, 4}};
    return datakit::WriteModel(path, m);
}

} // namespace

// Starts from zeroed tables of the full size and sets only the entries a test fight depends on, so
// everything not named here is 0. Both lists are taken by value and moved into the table.
MonsterDesc FixtureMonster(const char* name, u8 sheet, std::vector<u8> drops, u8 behaviour,
                           std::vector<u8> abilities) {
    TableDesc t;
    t.bytes.assign(MONSTER_TABLE_BYTES, 0);
    t.bytes[MONSTER_WEIGHT] = 30;
    t.bytes[MONSTER_EXP_PER_LEVEL] = 4;
    t.bytes[MONSTER_MONEY] = 7;
    t.bytes[MONSTER_ATTACK_ATTRIBUTES] = 100;
    t.bytes[MONSTER_ATTACK_KIND] = 5;
    t.bytes[MONSTER_HIT_KEY_FRAME] = 2;
    t.bytes[MONSTER_REACHES] = 12;
    t.bytes[MONSTER_REACHES + 1] = 20;
    t.bytes[MONSTER_BEHAVIOUR] = behaviour;
    t.bytes[MONSTER_SHEET] = sheet;
    t.words.assign(MONSTER_TABLE_WORDS, 0);
    t.words[MONSTER_HP_GROWTH] = 10;
    t.words[MONSTER_STRENGTH] = 8;
    t.words[MONSTER_DEFENCE] = 30;
    t.words[MONSTER_SPEED] = 12000;
    t.words[MONSTER_ACCURACY] = 60;
    t.words[MONSTER_EVASION] = 20;
    t.dwords = {190}; // base HP
    // The position in this list gives each one its meaning: abilities first, drops third. The
    // empty one in the middle has to stay, or the drops would move to another index.
    t.byteLists = {std::move(abilities), {}, std::move(drops)};
    MonsterDesc m;
    m.names = {name};
    m.tables = {t};
    return m;
}

bool WriteBattleFiles(const std::string& root) {
    for (const char* sub :
         {"grp", "polygon", "chara", "monster", "mon_pos", "map", "item", "event", "music"}) {
        // The error_code overload does not throw, and a folder that already exists is no error, so
        // the same root can be written again.
        std::error_code e;
        std::filesystem::create_directories(root + sub, e);
    }
    bool ok = datakit::UseGameDataFolder(root);
    // The call stands before "&& ok" so that it runs even after an earlier failure. One failed
    // file makes the result false but does not stop the rest from being written; with the operands
    // swapped it would.
    ok = WriteArenaMap(root) && ok;
    ok = datakit::WriteMonsterInto(root, "m_t0", FixtureMonster("Slug", 0, {ITEM_USABLE, 0, 100})) && ok;
    ok = datakit::WriteMonsterInto(root, "m_t1", FixtureMonster("Moth", 1, {})) && ok;
    for (u8 i = 0; i < 4; ++i) {
        char name[8] = {'p', '_', static_cast<char>('0' + i), 0};
        ok = datakit::WriteMonsterInto(root, name, Character(i)) && ok;
    }
    datakit::PlacementDesc one;
    one.partyCellZ = 1;
    one.partyCellX = 1;
    one.monsterNames = {"m_t0"};
    one.entries = {{0, 1, 0, 128, 0, 128}};
    ok = datakit::WritePlacementInto(root, "t_001", one) && ok;
    // Copied from the first placement to keep the party's cell; only the names and entries are
    // replaced. The first value of an entry is the index into monsterNames, so 1 needs the second
    // name.
    datakit::PlacementDesc three = one;
    three.monsterNames = {"m_t0", "m_t1"};
    three.entries = {{0, 0, 0, 64, 0, 64}, {1, 1, 0, 64, 0, 128}, {0, 2, 0, 64, 0, 64}};
    ok = datakit::WritePlacementInto(root, "t_003", three) && ok;
    datakit::PlacementDesc eight = three;
    eight.entries.clear();
    // Alternates the two monsters, with i / 2 putting them in pairs. For i = 5 the entry is {1, 2,
    // 1, 96, 0, 128}: an m_t1 in the third pair.
    for (u8 i = 0; i < 8; ++i)
        eight.entries.push_back({static_cast<u8>(i & 1), static_cast<u8>(i / 2), static_cast<u8>(i & 1),
                                 static_cast<u8>(64 + 32 * (i & 1)), 0, 128});
    ok = datakit::WritePlacementInto(root, "t_008", eight) && ok;

    const u32 members[4] = {0x3060D0FF, 0x30A040FF, 0x8040A0FF, 0xD07020FF};
    // Sixteen sheets, four kinds for each member. The kind changes only the file name; the colour
    // follows the member.
    for (u8 m = 0; m < 4; ++m)
        for (u8 kind = 0; kind < 4; ++kind) {
            char name[32];
            std::snprintf(name, sizeof name, "chara/pb_%u%u.krc", m, kind);
            ok = WriteSheet(root + name, 16, 32, 20, members[m]) && ok;
        }
    ok = WriteSheet(root + "chara/b_00.krc", 24, 24, 12, 0xC03030FF) && ok;
    ok = WriteSheet(root + "chara/b_01.krc", 20, 28, 12, 0xC0C030FF) && ok;

    ok = WriteImage(root + "grp/bg_t.kgf", 192, 128, Background(192, 128)) && ok;
    ok = WriteImage(root + "grp/mt_07.kgf", 64, 64, Solid(64, 64, 0xE0E0E0FF)) && ok;
    ok = WriteImage(root + "grp/mt_00.kgf", 16, 16, Solid(16, 16, 0x00000080)) && ok;
    ok = WriteImage(root + "grp/mt_01.kgf", 32, 32, Solid(32, 32, 0x202060E0)) && ok;
    ok = WriteImage(root + "grp/mt_04.kgf", 16, 16, Solid(16, 16, 0xFFFFFFFF)) && ok;
    // The upper bound is included, which makes 21 pictures, 00 to 20; the models below run from 00
    // to 09 in the same way.
    for (u32 i = 0; i <= 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "grp/ablt_%02u.kgf", i);
        ok = WriteImage(root + name, 16, 16, Solid(16, 16, 0xFFC040FF)) && ok;
    }
    for (u32 i = 0; i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "polygon/ablt_%02u.kpf", i);
        ok = WriteBurstModel(root + name) && ok;
    }
    return ok;
}

bool WriteBehaviourBattle(const std::string& root, const std::string& name, const std::string& placement,
                          u8 behaviourType) {
    // Sheet 0 is the b_00 that WriteBattleFiles makes, so that has to be written to the same root
    // for this monster to be drawn. The nine ability bytes are three equal triples.
    MonsterDesc imp = FixtureMonster("Imp", 0, {}, behaviourType, {0, 1, 0, 0, 1, 0, 0, 1, 0});
    imp.tables[0].words[1] = 30; // AP for six of the abilities
    bool ok = datakit::WriteMonsterInto(root, name, imp);
    datakit::PlacementDesc two;
    two.partyCellZ = 1;
    two.partyCellX = 1;
    two.monsterNames = {name};
    two.entries = {{0, 0, 0, 64, 0, 64}, {0, 2, 0, 64, 0, 64}};
    return datakit::WritePlacementInto(root, placement, two) && ok;
}

std::string BattleDigest() {
    // The object layer serves as the sign that a battle is running; without it no combatant is
    // read.
    if (!battleState.objectLayer) return "none";
    u64 h = Fnv1a(nullptr, 0);
    // Each call continues from the hash so far, so the order of the fields counts. They are hashed
    // one by one rather than as whole records, which keeps padding and pointers, different from
    // run to run, out of the digest. Positions go in as raw bytes, so even a change in the last
    // bit of a float shows.
    auto mix = [&h](const void* p, size_t n) { h = Fnv1a(p, n, h); };
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        const Actor* a = CombatantOfSlot(slot);
        mix(&a->x, sizeof a->x);
        mix(&a->y, sizeof a->y);
        mix(&a->z, sizeof a->z);
        mix(&a->hp, sizeof a->hp);
        mix(&a->motion, 1);
        mix(&a->ailments, 1);
        mix(&a->actionFlags, 1);
    }
    for (const EnemyActor& e : battleState.enemies)
        mix(&e.presence, 1);
    char text[160];
    std::snprintf(text, sizeof text, "combatants %s exp %u money %d controlled %u frame %u escape %u/%d",
                  HashText(h).c_str(), battleState.expTotal, battleState.moneyTotal,
                  battleState.controlledMember, battleState.frameCounter, battleState.escapeCounter,
                  battleState.escapeThreshold);
    return text;
}

bool WriteEncounterField(const std::string& root) {
    datakit::MapDesc d;
    d.sizeX = d.sizeZ = 6;
    d.musicNumber = "";
    d.encounterGroups = {"t_001"};
    d.groundVariants = {"bg_t"};
    d.zones = {{{1}, 10, 20, 100}};
    // Must equal sizeX * sizeZ, here 6 x 6. The loop gives every cell the same settings, and equal
    // minLevel and maxLevel leave no spread in the level.
    d.cells.resize(36);
    for (u32 i = 0; i < 36; ++i) {
        datakit::CellDesc& c = d.cells[i];
        c.shapes = {CellShape{0, {0, 0, 0, 0}}};
        c.noEncounter = 0;
        c.zone = 0;
        c.background = 1;
        c.minLevel = c.maxLevel = 1;
    }
    return datakit::WriteMapInto(root, "f_t", d);
}

// Needs the files of WriteBattleFiles and WriteEncounterField in place and the game's folders
// pointed at them, since EnterMap asks for "f_t" by name. The party is made ready before the map
// is entered.
void EnterEncounterField(bool united) {
    ResetParty();
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        AddExperience(&m, 0);
        for (u8& e : m.equipment)
            e = NO_ITEM;
        m.strategy = 0x34;
        m.formationX = 128;
        const f32 rows[PARTY_SIZE] = {128, 64, 192, 256};
        m.formationZ = rows[i];
    }
    InitPartyStats();
    // Filled after InitPartyStats, so that the gauges follow the maximums worked out for
    // bare-handed members.
    for (PartyMember& m : partyBlock.members)
        AdjustGauges(&m, GAUGE_HP | GAUGE_AP, GAUGE_FILL, GAUGE_FILL);
    partyBlock.partyUnited = united ? 1 : 0;
    partyBlock.currentMember = 0;
    EnterMap("f_t");
    SelectMember(0);
    fieldObjectLayer.SetPositionOnFloor(96, 96, 0, 0);
    // The same spot as the object placed on the line above, in x, y, z order; the two have to be
    // changed together.
    gameGlobals.playerPosition = {96, 0, 96};
    StartMapMode();
}

void UseBattleFolder(const std::string& root) {
    datakit::UseGameDataFolder(root);
    platform::SetExeDirectory(root.c_str());
}

} // namespace test_support
