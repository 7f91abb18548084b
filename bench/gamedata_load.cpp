// Loading what a map entry and a battle start read from disk: a field map of
// 40 x 40 cells with its eight event scripts, and a battle's placement with
// its monster files and the item files its drops name.
#include <benchmark/benchmark.h>

#include <string>

#include "datakit/gamedata_writer.h"
#include "gamedata/game_data_loader.h"
#include "support/temp_dir.h"

namespace {

using namespace datakit;

// Builds the 40 x 40 map that the constructor of GameFolder writes as "field". Cells are appended
// with x outside and z inside, so cell (x, z) stands at x * 40 + z, and the loops' order must stay
// as it is.
MapDesc FieldMap() {
    MapDesc m;
    m.sizeX = 40;
    m.sizeZ = 40;
    m.cameraValues = {1, 200, 300, 400, 500, 600};
    m.musicNumber = "4";
    m.groundTexture = "gr_field";
    for (u32 i = 0; i < 8; ++i)
        m.eventFiles.push_back("ev_" + std::to_string(i));
    m.models = {"tree", "rock", "house", "well"};
    m.textures = {"grass", "dirt", "wall", "roof"};
    m.encounterGroups = {"grp_a", "grp_b"};
    m.groundVariants = {"bg_grass", "bg_dirt"};
    m.sheets = {"npc_0", "npc_1"};
    for (u32 x = 0; x < m.sizeX; ++x) {
        for (u32 z = 0; z < m.sizeZ; ++z) {
            CellDesc c;
            c.layers = {{static_cast<u8>(x % 4), 0, static_cast<u8>(z % 4), static_cast<u8>((x + z) % 4)}};
            // Every third diagonal gets a second layer, for example cells (0, 0), (1, 2) and (2,
            // 1), so the cells' lists differ in length.
            if ((x + z) % 3 == 0) c.layers.push_back({1, 16, 2, 1});
            c.shapes = {{0, {0, 0, 0, 0}}};
            if (x % 5 == 0) c.shapes.push_back({3, {0, 16, 32, 0}});
            // x % 8 keeps the number within the eight events made below: cell (9, 9) names event
            // 1, and the 40 diagonal cells name each event five times.
            if (x == z) c.eventEntries = {{static_cast<u8>(x % 8), 0, 32}};
            c.noEncounter = (x < 4 || z < 4) ? 1 : 0;
            // Alternates between 0 and 1, matching the two zones added at the end.
            c.zone = (x + z) % 2;
            c.background = 1 + x % 2;
            c.minLevel = 3;
            c.maxLevel = 8;
            m.cells.push_back(c);
        }
    }
    // Each event has two pages whose first values run in opposite directions from 1 to 8: event 0
    // holds 1 and 8, event 7 holds 8 and 1.
    for (u32 e = 0; e < 8; ++e)
        m.events.push_back(
            {PageDesc{static_cast<u8>(e + 1), 0, 0, {}},
             PageDesc{static_cast<u8>(8 - e), 1, 2, {{0, {e, e + 3, 0, 0}}, {8, {0, 0, 0, 0}}}}});
    for (u32 n = 0; n < 12; ++n)
        m.npcs.push_back({static_cast<u16>(64 + n * 32),
                          0,
                          static_cast<u16>(96 + n * 16),
                          1,
                          {3, 4, 5},
                          static_cast<u8>(n % 8)});
    m.zones = {{{1, 2}, 30, 90, 40}, {{2}, 20, 60, 25}};
    return m;
}

// Gives thirty commands, ten of each of three kinds, taken in turn by k % 3.
ScriptDesc EventScriptOf(u32 n) {
    ScriptDesc s;
    for (u32 k = 0; k < 30; ++k) {
        // The text's number is n * 100 + k, and k stays below 100, so no two messages are alike:
        // script 3 at k = 6 ends in 306. The space after the last hex escape also ends that
        // escape; a hex digit there would be read into it.
        if (k % 3 == 0)
            s.commands.push_back({0x0000, EventBlock({"\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD message " +
                                                      std::to_string(n * 100 + k)})});
        else if (k % 3 == 1)
            s.commands.push_back({0x0100, EventBlock({}, {static_cast<u8>(k), static_cast<u8>(k + 1)})});
        else
            s.commands.push_back({0x0203, EventBlock({}, {1, 2}, {}, {k * 1000})});
    }
    return s;
}

MonsterDesc MonsterOf(const std::string& name) {
    TableDesc t;
    for (u32 i = 0; i < 33; ++i)
        t.bytes.push_back(static_cast<u8>(i));
    for (u32 i = 0; i < 15; ++i)
        t.words.push_back(static_cast<u16>(10 + i));
    t.dwords = {500};
    // BM_LoadBattleData reads the third list in threes and passes the first two numbers of each to
    // LoadItemRecord. A changed pair therefore needs a matching item file from GameFolder.
    t.byteLists = {{40, 1, 6, 41, 5, 7, 42, 9, 8}, {6, 0, 12, 3, 7, 0, 14, 2}, {3, 0, 50, 3, 1, 10, 0, 2, 5}};
    return MonsterDesc{{name}, {t}};
}

class GameFolder {
  public:
    GameFolder() {
        const std::string& root = dir.path();
        UseGameDataFolder(root);
        WriteMapInto(root, "field", FieldMap());
        for (u32 i = 0; i < 8; ++i)
            WriteScriptInto(root, "ev_" + std::to_string(i), EventScriptOf(i));
        for (const char* name : {"wolf", "bat", "golem"})
            WriteMonsterInto(root, name, MonsterOf(name));
        PlacementDesc p{1, 1, {"wolf", "bat", "golem"}, {}};
        // Eight entries over three names: k = 5 gives 2, 1, 2. The remainder keeps the first value
        // within the names' list.
        for (u8 k = 0; k < 8; ++k)
            p.entries.push_back(
                {static_cast<u8>(k % 3), static_cast<u8>(k / 3), static_cast<u8>(k % 3), 10, 0, 20});
        WritePlacementInto(root, "grp_a", p);
        for (u8 id : {0, 1, 2})
            WriteItemInto(root, ITEM_USABLE, id,
                          ItemDesc{"potion", "potion", "heals", 3, {1, 30}, {}, {100, 50}});
        // Serves the monsters' last drop, the triple 0, 2, 5.
        WriteItemInto(root, ITEM_WEAPON, 2,
                      ItemDesc{"blade", "blade", "", 0, std::vector<u8>(14, 1), {5, 5}, {300, 150}});
    }
    // Initialised before the constructor's body runs, although it is declared below it, so the
    // path is ready there.
    test_support::TempDir dir{"vostrelane-bench"};
};

// The files are written once, on the first call, and kept for both benchmarks. The folder is
// selected again on each call, so a benchmark doesn't depend on what was selected before it.
GameFolder& Folder() {
    static GameFolder folder;
    UseGameDataFolder(folder.dir.path());
    return folder;
}

void BM_LoadMapWithScripts(benchmark::State& state) {
    // Called before the loop so that writing the files isn't timed.
    Folder();
    for (auto _ : state) {
        MapRecord map{};
        bool ok = gameDataLoader.LoadMapFile("field", &map);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the map did not load");
        // Emptying the record falls inside the iteration, so its cost is measured with the load.
        map = {};
    }
}
BENCHMARK(BM_LoadMapWithScripts)->Unit(benchmark::kMicrosecond);

// The placement with its three monster files, then each drop's item file.
void BM_LoadBattleData(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        PlacementRecord placement;
        OwnedArray<MonsterFileRecord> monsters;
        bool ok = gameDataLoader.LoadPlacementFile("grp_a", &placement, &monsters);
        if (!ok) state.SkipWithError("the placement did not load");
        for (const MonsterFileRecord& monster : monsters) {
            const OwnedArray<u8>& drops = monster.tables[0].byteLists[2];
            // Comparing k + 2 with the count drops an incomplete last triple and, unlike
            // subtracting from the count, can't wrap on an empty list. Nine bytes give k = 0, 3
            // and 6.
            for (u32 k = 0; k + 2 < drops.Count(); k += 3) {
                ItemFileRecord item = LoadItemRecord(drops[k], drops[k + 1]);
                benchmark::DoNotOptimize(item.name.Get());
            }
        }
    }
}
BENCHMARK(BM_LoadBattleData)->Unit(benchmark::kMicrosecond);

} // namespace
