// Seeds for the item, monster, placement, map and event-script targets,
// written by datakit's writers.
#include <string>

#include "corpus.h"
#include "datakit/gamedata_writer.h"

namespace {

using namespace datakit;

// Returns a path, not bytes, because the datakit writers used below create the file themselves.
std::string Seed(const char* name) {
    return fuzz_corpus::SeedFolder() + name;
}

// The byte values run from 0 to 32 * 7 = 224, so none wraps in a u8, and the words run from 100 to
// 142. Neighbouring values differ, which makes a read at the wrong offset show.
TableDesc MonsterTable() {
    TableDesc t;
    for (u32 i = 0; i < 33; ++i)
        t.bytes.push_back(static_cast<u8>(i * 7));
    for (u32 i = 0; i < 15; ++i)
        t.words.push_back(static_cast<u16>(100 + i * 3));
    t.dwords = {4000};
    t.byteLists = {{40, 1, 6, 41, 5, 7}, {6, 0, 12, 3}, {3, 2, 50, 0, 1, 5}};
    t.wordLists = {{1, 2}};
    t.dwordLists = {{7}};
    return t;
}

// Each list that describes the map gets at least one entry, so its seed takes a reader through the
// loops that the tiny map leaves out.
MapDesc TownMap() {
    MapDesc m;
    m.sizeX = 2;
    m.sizeZ = 2;
    m.startEvent = 0;
    m.cameraValues = {1, 200, 300, 400, 500, 600};
    m.musicNumber = "3";
    m.groundTexture = "gr_00";
    m.eventFiles = {"ev_a", "ev_b"};
    m.models = {"house"};
    m.textures = {"wall"};
    m.encounterGroups = {"grp_1"};
    m.groundVariants = {"bg_1"};
    m.sheets = {"npc_0"};
    CellDesc field;
    field.layers = {{1, 2, 0, 1}};
    field.shapes = {{0, {0, 0, 0, 0}}, {3, {1, 2, 3, 4}}};
    field.eventEntries = {{0, 0, 32}};
    field.noEncounter = 0;
    field.background = 1;
    field.minLevel = 2;
    field.maxLevel = 4;
    CellDesc quiet;
    quiet.shapes = {{0, {0, 0, 0, 0}}};
    // One entry for each cell: sizeX * sizeZ = 2 * 2 = 4. Change the sizes and this list together.
    m.cells = {field, quiet, quiet, field};
    // One event with two pages: the first page's list is empty, the second's holds two entries.
    m.events = {{PageDesc{1, 0, 0, {}}, PageDesc{2, 1, 2, {{0, {1, 2, 0, 0}}, {8, {0, 0, 0, 0}}}}}};
    m.npcs = {{48, 0, 16, 1, {3, 4}, 0}};
    m.zones = {{{1}, 10, 30, 40}};
    return m;
}

} // namespace

FUZZ_CORPUS(kri) {
    // The name is spelled as escaped bytes, all above 0x7F, so it does not depend on this source
    // file's encoding.
    ItemDesc potion{"\x89\xF1\x95\x9C\x96\xF2", "kaifuku", "heals", 3, {0x81, 30}, {}, {100, 50}};
    WriteItem(Seed("usable.kri"), potion);
    // Fills the 14-value list and the pair after it, where the potion has two values and an empty
    // list.
    ItemDesc sword{"sword", "sword",   "", 0, {0, 0, 0, 0, 0, 0, 0, 0, 100, 120, 0, 4, 1, 0},
                   {10, 2}, {300, 150}};
    WriteItem(Seed("weapon.kri"), sword);
    WriteItem(Seed("empty.kri"), ItemDesc{});
}

FUZZ_CORPUS(krm) {
    // Two names and two tables, the second table empty, so a full table is followed directly by
    // one without entries.
    MonsterDesc monster{{"slime", "alt"}, {MonsterTable(), TableDesc{}}};
    WriteMonster(Seed("monster.krm"), monster);
    MonsterDesc character{{"hero"},
                          {TableDesc{{10, 20, 2, 30, 3, 25, 2, 5, 40, 4, 1, 2, 50, 3, 22, 11, 12, 13, 14},
                                     {9000, 500, 60, 70},
                                     {},
                                     {{0, 1, 5, 3}},
                                     {},
                                     {}}}};
    WriteMonster(Seed("character.krm"), character);
    WriteMonster(Seed("empty.krm"), MonsterDesc{});
}

FUZZ_CORPUS(krp) {
    PlacementDesc p{1, 2, {"slime", "bat"}, {{0, 1, 1, 10, 0, 20}, {1, 0, 2, 30, 0, 40}}};
    WritePlacement(Seed("group.krp"), p);
    WritePlacement(Seed("empty.krp"), PlacementDesc{});
}

FUZZ_CORPUS(rmd) {
    WriteMap(Seed("town.rmd"), TownMap());
    // Only the sizes are set; the other fields keep their defaults and no cell is supplied.
    MapDesc tiny;
    tiny.sizeX = tiny.sizeZ = 1;
    WriteMap(Seed("tiny.rmd"), tiny);
}

FUZZ_CORPUS(red) {
    ScriptDesc s;
    s.flags = 1;
    // The first command fills all four parameter kinds with values that need their width: 300 does
    // not fit a byte and 70000 does not fit 16 bits. The last command has an empty block.
    s.commands = {{0x0000, EventBlock({"\x82\xA0\x82\xA2", "hello"}, {1, 2}, {300}, {70000})},
                  {0x0100, EventBlock({}, {4, 9})},
                  {0x0301, EventBlock({}, {1}, {}, {5, 6})},
                  {0x0C00, {}}};
    WriteScript(Seed("script.red"), s);
    WriteScript(Seed("empty.red"), ScriptDesc{});
}

#include "datakit/save_file_writer.h"

namespace {

// Saves of a party apart and of a party united, with items and story state.
FUZZ_CORPUS(save) {
    using namespace datakit;
    SaveFileDesc apart;
    apart.currentMember = 2;
    apart.playFrames = 90061;
    apart.position = {304.0f, 8.0f, 144.0f};
    for (u8 i = 0; i < 4; ++i) {
        // The 30u keeps the sum unsigned, since a u8 promotes to int and braces reject that
        // narrowing. The third value steps through 8, 24, 40 and 56, and group 1 alone has an
        // empty text.
        apart.groups[i] = {30u + i, i == 1 ? "" : "dm_10_7", 16.0f * i + 8.0f, 32.0f,
                           i,       {{ITEM_USABLE, 0, 4, 0}}};
        apart.members[i].experience = 100u * i;
        apart.members[i].hp = 50;
        apart.members[i].ap = 10;
    }
    // Must follow the loop, which assigns each group whole and would drop this item; group 3 ends
    // with two.
    apart.groups[3].items.push_back({ITEM_WEAPON, 2, 1, 1});
    apart.flagsOn = {0, 7, 200};
    // The second value is the largest a u32 holds.
    apart.variables = {{0, 1}, {20, 0xFFFFFFFFu}};
    WriteSaveFile(Seed("apart"), FillSaveHeader(apart));
    SaveFileDesc united;
    united.united = true;
    // Only group 0 is filled here; the other three keep their defaults.
    united.groups[0] = {9999999, "dm_21", 368.0f,
                        176.0f,  0,       {{ITEM_USABLE, 8, 15, 0}, {ITEM_SHIELD, 0, 1, 2}}};
    WriteSaveFile(Seed("united"), FillSaveHeader(united));
}

} // namespace
