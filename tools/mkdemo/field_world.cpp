#include "mkdemo/field_world.h"

#include <cstdio>
#include <map>

#include "datakit/sound_writer.h"
#include "field/event_interpreter.h"
#include "mkdemo/music.h"

namespace mkdemo {

namespace {

using datakit::CellDesc;
using datakit::CommandDesc;
using datakit::EventBlock;
using datakit::PageDesc;
using datakit::ScriptDesc;

u16 Code(u8 id, u8 sub) {
    return static_cast<u16>(id << 8 | sub);
}

// ---- Commands ---------------------------------------------------------------

constexpr u8 CMD_MESSAGE = 0, CMD_FLAGS = 1, CMD_VARIABLE = 2, CMD_TRANSFER = 4;

// A message in the window along the bottom of the screen. Texts are single
// bytes (s"...") with r between lines.
CommandDesc Say(const std::string& text) {
    return {Code(CMD_MESSAGE, 0), EventBlock({text}, {}, {16, 320, 608, 144})};
}
CommandDesc SetFlag(u8 n) {
    return {Code(CMD_FLAGS, 0), EventBlock({}, {n, n})};
}
CommandDesc SetVariable(u8 n, u32 value) {
    return {Code(CMD_VARIABLE, 0), EventBlock({}, {n}, {}, {value})};
}
// To another map, black fade, floor 0, facing as a placement facing.
CommandDesc Travel(const char* map, u16 x, u16 z, u8 facing) {
    return {Code(CMD_TRANSFER, 1), EventBlock({map}, {0, 0, facing}, {x, z})};
}

// Placement facings: 0 down the screen, 2 left, 4 up, 6 right.
constexpr u8 FACE_DOWN = 0, FACE_LEFT = 2, FACE_UP = 4, FACE_RIGHT = 6;

// ---- Cells ----------------------------------------------------------------------

// Every map lists the same textures and models, so a cell kind means the
// same everywhere. Textures (1-based): cobbles, light brick, grass, path,
// cellar floor, cellar wall, planks, roof, foliage. Models: tile, wall,
// house, pillar.
const std::vector<std::string> TEXTURES = {"tex_00", "tex_01", "tex_02", "tex_03", "tex_04",
                                           "tex_05", "tex_06", "tex_07", "tex_08"};
const std::vector<std::string> MODELS = {"mdl_00", "mdl_01", "mdl_02", "mdl_03"};

CellDesc Floor(u8 texture) {
    CellDesc c;
    c.layers = {{1, 0, texture, 0}};
    c.shapes = {{0, {0, 0, 0, 0}}};
    return c;
}

// No shape: nothing walks into it.
CellDesc Solid(std::vector<std::array<u8, 4>> layers) {
    CellDesc c;
    c.layers = std::move(layers);
    return c;
}

CellDesc CellOf(char kind) {
    switch (kind) {
    case '.':
        return Floor(1);
    case ',':
        return Floor(3);
    case ';': {
        CellDesc c = Floor(3);
        c.noEncounter = 0;
        c.zone = 0;
        c.background = 1;
        c.minLevel = 1;
        c.maxLevel = 3;
        return c;
    }
    case '=':
        return Floor(4);
    case 'd':
        return Floor(5);
    case 'p':
        return Floor(7);
    case '#':
        return Solid({{2, 0, 2, 0}});
    case 'H':
        return Solid({{3, 0, 2, 0}, {1, 49, 8, 0}});
    case 'T':
        return Solid({{1, 0, 3, 0}, {4, 0, 9, 0}});
    case 'W':
        return Solid({{2, 0, 6, 0}});
    case 'P':
        return Solid({{1, 0, 7, 0}, {4, 0, 2, 0}});
    default:
        return Solid({});
    }
}

// Rows from the far edge (highest z) to the near one; a digit is a floor
// cell of the kind given with a touch entry for that event.
bool LayCells(datakit::MapDesc* m, const std::vector<std::string>& rows, char exitFloor) {
    m->sizeZ = static_cast<u8>(rows.size());
    m->sizeX = static_cast<u8>(rows.empty() ? 0 : rows[0].size());
    m->cells.clear();
    for (const std::string& r : rows)
        if (r.size() != m->sizeX) return false;
    for (u32 x = 0; x < m->sizeX; ++x) {
        for (u32 z = 0; z < m->sizeZ; ++z) {
            char kind = rows[m->sizeZ - 1 - z][x];
            if (kind >= '0' && kind <= '9') {
                CellDesc c = CellOf(exitFloor);
                c.eventEntries = {{static_cast<u8>(kind - '0'), 0, 255}};
                m->cells.push_back(c);
            } else {
                m->cells.push_back(CellOf(kind));
            }
        }
    }
    return true;
}

datakit::MapDesc BaseMap(const char* music, const char* ground) {
    datakit::MapDesc m;
    m.startEvent = 255;
    m.cameraType = 2;
    m.cameraValues = {0, 160, 0xFF38, 0, 0, 0}; // behind and above the player
    m.musicNumber = music;
    m.groundTexture = ground;
    m.textures = TEXTURES;
    m.models = MODELS;
    return m;
}

// A person: one page with its script and sheet (1-based), facing down.
std::vector<PageDesc> Person(u8 script, u8 sheet, u8 facing = FACE_DOWN) {
    return {{script, sheet, facing, {}}};
}
std::vector<PageDesc> Touch(u8 script) {
    return {{script, 0, 0, {}}};
}

u16 At(u32 cell) {
    return static_cast<u16>(cell * 32 + 16);
}

void NameScripts(DemoMap* d, const char* prefix) {
    d->map.eventFiles.clear();
    for (size_t i = 0; i < d->scripts.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%02u", prefix, static_cast<unsigned>(i));
        d->map.eventFiles.push_back(name);
    }
}

DemoMap Town() {
    DemoMap d;
    d.name = "dm_10_7";
    d.map = BaseMap("01", "gnd_00");
    // clang-format off
    LayCells(&d.map, {
        "######44########",
        "#,,,..........,#",
        "#,HHH.....HHH.,#",
        "#,HHH.....HHH..#",
        "#.............,#",
        "#..,,......,,..#",
        "#.....,,,,.....#",
        "#.....,..,.....#",
        "#.....,,,,.....#",
        "#..............#",
        "#.HHH......HHH.#",
        "#.HHH..........#",
        "#..............#",
        "#,,..........,,#",
        "#,,,........,,,#",
        "################",
    }, '.');
    // clang-format on
    d.map.sheets = {"npc_00", "npc_01", "npc_02"};
    d.map.startEvent = 0;
    EventCondition firstVisit{CONDITION_VARIABLE_RANGE, {0, 0, 0, 0}};
    EventCondition metElder{CONDITION_FLAGS_SET, {21, 21, 0, 0}};
    d.map.events = {
        // The map's start on a new game: the story begins, and the player
        // is shown where the game put it.
        {{1, 0, 0, {firstVisit}}},
        Person(2, 1),
        {{3, 2, FACE_DOWN, {}}, {4, 2, FACE_DOWN, {metElder}}},
        Person(5, 3),
        Touch(6),
    };
    d.scripts = {
        {0, {SetVariable(0, 1)}},
        {0,
         {Say("s\"Good morning! Welcome to Aldermere.\"rs\"The old well in the square has been dry since "
              "spring.\""),
          SetFlag(20)}},
        {0,
         {Say("s\"Ah, a new face. The road north leads to the meadows.\"rs\"Mind the wolves in the tall "
              "grass.\""),
          SetFlag(21)}},
        {0,
         {Say("s\"The cellar under the hills? Only the brave go there.\"rs\"Come back and tell me what you "
              "find.\"")}},
        {0, {Say("s\"Race you to the gate! ...You are too slow!\"")}},
        {0, {Travel("dm_01_0", At(10), At(1), FACE_UP)}},
    };
    // The villager in the square, the elder by the houses, a child running
    // about between them.
    d.map.npcs = {
        {At(7), 0, At(7), 0, {}, 1},
        {At(12), 0, At(10), 0, {}, 2},
        {At(5), 0, At(12), 3, {0x1E, 64, 320, 224, 96}, 3},
    };
    d.entrances = {{9, 4}, {7, 14}};
    NameScripts(&d, "e_town");
    return d;
}

DemoMap Meadow() {
    DemoMap d;
    d.name = "dm_01_0";
    d.map = BaseMap("02", "gnd_00");
    // clang-format off
    LayCells(&d.map, {
        "TTTTTTTTTTTTTTTTTTTTT",
        "T;;6;;;;;;;;;;;;;;;;T",
        "T;;=;;;;;TT;;;;;;;;;T",
        "T;;=;;;;;TT;;;;;TT;;T",
        "T;;=;;;;;;;;;;;;TT;;T",
        "T;;=====;;;;;;;;;;;;T",
        "TT;;;;;=;;;;TT;;;;;;T",
        "TT;;;;;=;;;;TT;;;;;;T",
        "T;;;;;;=;;;;;;;;;;;;T",
        "T;;;;;;=;;;;;;;;;;;;T",
        "T;;;;;;=============7",
        "T;;TT;;;;;=;;;;;;;;;T",
        "T;;TT;;;;;=;;;;;;;;;T",
        "T;;;;;;;;;=;;;;;TT;;T",
        "T;;;;;;;;;=;;;;;TT;;T",
        "T;;;;;;;;;=;;;;;;;;;T",
        "T;;;TT;;;;=;;;;;;;;;T",
        "T;;;TT;;;;=;;;;;;;;;T",
        "T;;;;;;;;;=;;;;;;;;;T",
        "T;;;;;;;;;=;;;;;;;;;T",
        "TTTTTTTTT555TTTTTTTTT",
    }, '=');
    // clang-format on
    d.map.sheets = {"npc_00"};
    d.map.encounterGroups = {"p_000", "p_001", "p_002"};
    d.map.groundVariants = {"bg_00"};
    d.map.zones = {{{1, 1, 2, 3}, 60, 120, 50}};
    d.map.events = {Person(1, 1), {}, {}, {}, {}, Touch(2), Touch(3), Touch(4)};
    d.scripts = {
        {0,
         {Say("s\"Lovely day for a walk. The shrine lies east,\"rs\"and the old cellar is up in the "
              "north-west.\"")}},
        {0, {Travel("dm_10_7", At(7), At(14), FACE_DOWN)}},
        {0, {Travel("dm_15", At(2), At(1), FACE_UP)}},
        {0, {Travel("dm_21", At(1), At(5), FACE_RIGHT)}},
    };
    // A traveller wandering the crossing of the paths.
    d.map.npcs = {{At(12), 0, At(10), 3, {0x1E, 288, 256, 256, 160}, 0}};
    d.entrances = {{18, 19}, {10, 1}, {3, 18}, {19, 10}};
    NameScripts(&d, "e_mead");
    return d;
}

DemoMap Cellar() {
    DemoMap d;
    d.name = "dm_15";
    d.map = BaseMap("03", "gnd_01");
    // clang-format off
    LayCells(&d.map, {
        "WWWWWWWWWWWWWWWW",
        "WddddddddddddddW",
        "WdWWdddWWdddWWdW",
        "WdWWdddWWdddWWdW",
        "WddddddddddddddW",
        "WWWWddWWWWddWWWW",
        "WddddddddddddddW",
        "WdWWdddWWdddWWdW",
        "WdWWdddWWdddWWdW",
        "WddddddddddddddW",
        "WddddddddddddddW",
        "W88WWWWWWWWWWWWW",
    }, 'd');
    // clang-format on
    d.map.sheets = {"npc_00"};
    d.map.events = {Person(1, 1), {}, {}, {}, {}, {}, {}, {}, Touch(2)};
    d.scripts = {
        {0, {Say("s\"I came down for the old lantern and lost my way.\"rs\"Is the way out behind you?\"")}},
        {0, {Travel("dm_01_0", At(3), At(18), FACE_DOWN)}},
    };
    d.map.npcs = {{At(7), 0, At(7), 0, {}, 0}};
    d.entrances = {{13, 7}, {2, 1}};
    NameScripts(&d, "e_cell");
    return d;
}

DemoMap Shrine() {
    DemoMap d;
    d.name = "dm_21";
    d.map = BaseMap("01", "gnd_00");
    // clang-format off
    LayCells(&d.map, {
        "##############",
        "#pppppppppppp#",
        "#pPppppppppPp#",
        "#pppppppppppp#",
        "9pppppppppppp#",
        "#pppppppppppp#",
        "#pPppppppppPp#",
        "#pppppppppppp#",
        "#pppppppppppp#",
        "##############",
    }, 'p');
    // clang-format on
    d.map.sheets = {"npc_01"};
    d.map.events = {Person(1, 1), {}, {}, {}, {}, {}, {}, {}, {}, Touch(2)};
    d.scripts = {
        {0, {Say("s\"Peace be with you. Rest here as long as you like.\"")}},
        {0, {Travel("dm_01_0", At(19), At(10), FACE_LEFT)}},
    };
    d.map.npcs = {{At(7), 0, At(8), 0, {}, 0}};
    d.entrances = {{11, 5}, {1, 5}};
    NameScripts(&d, "e_shri");
    return d;
}

// ---- Music --------------------------------------------------------------------------

struct Tune {
    const char* title;
    u32 microsPerQuarter;
    u8 lead, pad, bass;
    const char* melody;    // sixteenths, four bars of 16 a line
    const char* chords[8]; // one per bar: three keys
    const char* bassLine;  // one note per bar
};

const Tune TUNES[3] = {
    {"Morning in Aldermere",
     500000,
     71,
     48,
     32,
     "G5:4 A5:2 B5:2 D6:4 B5:4  A5:4 G5:2 E5:2 D5:8  E5:4 G5:2 A5:2 B5:4 A5:4  G5:12 r:4 "
     "B5:4 C6:2 D6:2 E6:4 D6:4  C6:4 B5:2 A5:2 G5:8  A5:4 B5:2 A5:2 G5:4 E5:4  D5:12 r:4",
     {"G3 B3 D4", "C4 E4 G4", "E3 G3 B3", "D4 F#4 A4", "G3 B3 D4", "A3 C4 E4", "C4 E4 G4", "D4 F#4 A4"},
     "G2 C3 E2 D3 G2 A2 C3 D3"},
    {"Over the Meadows",
     450000,
     73,
     49,
     33,
     "D5:6 E5:2 F#5:4 A5:4  B5:8 A5:8  G5:4 F#5:4 E5:4 D5:4  E5:12 r:4 "
     "F#5:6 G5:2 A5:4 D6:4  B5:8 A5:8  G5:4 E5:4 F#5:4 E5:4  D5:12 r:4",
     {"D4 F#4 A4", "G3 B3 D4", "E3 G3 B3", "A3 C#4 E4", "D4 F#4 A4", "G3 B3 D4", "A3 C#4 E4", "D4 F#4 A4"},
     "D3 G2 E2 A2 D3 G2 A2 D3"},
    {"The Cellar",
     700000,
     89,
     52,
     39,
     "A4:8 C5:4 B4:4  E4:16  F4:8 E4:4 D4:4  E4:16 "
     "A4:8 B4:4 C5:4  D5:8 C5:8  B4:4 A4:4 G#4:8  A4:16",
     {"A3 C4 E4", "E3 G#3 B3", "D3 F3 A3", "E3 G#3 B3", "A3 C4 E4", "D3 F3 A3", "E3 G#3 B3", "A3 C4 E4"},
     "A2 E2 D2 E2 A2 D2 E2 A2"},
};

constexpr u32 DIVISION = 768;
constexpr u32 BAR = DIVISION * 4;

} // namespace

std::vector<u8> ComposeMapMidi(u32 tune) {
    const Tune& t = TUNES[tune % 3];
    datakit::MidiBuilder midi(DIVISION);
    u32 conductor = midi.AddTrack();
    midi.Name(conductor, t.title);
    midi.Tempo(conductor, 0, t.microsPerQuarter);
    u32 lead = midi.AddTrack(), pad = midi.AddTrack(), bass = midi.AddTrack();
    SetUpChannel(midi, lead, 0, t.lead, 100, 60, 60);
    SetUpChannel(midi, pad, 1, t.pad, 70, 68, 90);
    SetUpChannel(midi, bass, 2, t.bass, 90, 64, 40);
    NoteLine(midi, lead, 0, 0, t.melody, 96);
    const char* b = t.bassLine;
    for (u32 bar = 0; bar < 8; ++bar) {
        std::string chord = t.chords[bar];
        std::string line;
        for (size_t at = 0; at < chord.size();) {
            size_t end = chord.find(' ', at);
            if (end == std::string::npos) end = chord.size();
            NoteLine(midi, pad, 1, bar * BAR, (chord.substr(at, end - at) + ":16").c_str(), 64);
            at = end + 1;
        }
        while (*b == ' ')
            ++b;
        const char* end = b;
        while (*end && *end != ' ')
            ++end;
        std::string note(b, end);
        b = end;
        NoteLine(midi, bass, 2, bar * BAR, (note + ":6 " + note + ":2 " + note + ":8").c_str(), 88);
    }
    for (u32 track = 0; track <= bass; ++track)
        midi.EndAt(track, BAR * 8);
    return midi.Build(1);
}

std::vector<DemoMap> BuildDemoWorld() {
    return {Town(), Meadow(), Cellar(), Shrine()};
}

bool EntrancesReachEverything(const DemoMap& d, std::string* problem) {
    const datakit::MapDesc& m = d.map;
    auto cell = [&](u32 x, u32 z) -> const CellDesc& { return m.cells[x * m.sizeZ + z]; };
    for (auto [ex, ez] : d.entrances) {
        std::vector<u8> seen(static_cast<size_t>(m.sizeX) * m.sizeZ, 0);
        std::vector<std::pair<u32, u32>> todo;
        if (ex >= m.sizeX || ez >= m.sizeZ || cell(ex, ez).shapes.empty()) {
            *problem = d.name + ": an entrance stands on no floor";
            return false;
        }
        todo.push_back({ex, ez});
        seen[ex * m.sizeZ + ez] = 1;
        while (!todo.empty()) {
            auto [x, z] = todo.back();
            todo.pop_back();
            const i32 steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                i32 nx = static_cast<i32>(x) + s[0], nz = static_cast<i32>(z) + s[1];
                if (nx < 0 || nz < 0 || nx >= m.sizeX || nz >= m.sizeZ) continue;
                if (seen[nx * m.sizeZ + nz] || cell(nx, nz).shapes.empty()) continue;
                seen[nx * m.sizeZ + nz] = 1;
                todo.push_back({static_cast<u32>(nx), static_cast<u32>(nz)});
            }
        }
        for (u32 x = 0; x < m.sizeX; ++x)
            for (u32 z = 0; z < m.sizeZ; ++z)
                if (!cell(x, z).eventEntries.empty() && !seen[x * m.sizeZ + z]) {
                    *problem = d.name + ": a touch cell cannot be reached";
                    return false;
                }
        for (const datakit::NpcDesc& n : m.npcs)
            if (!seen[(n.x / 32) * m.sizeZ + n.z / 32]) {
                *problem = d.name + ": a person cannot be reached";
                return false;
            }
    }
    return true;
}

bool WriteFieldWorld(const std::string& gameDir) {
    bool ok = true;
    for (const DemoMap& d : BuildDemoWorld()) {
        std::string problem;
        if (!EntrancesReachEverything(d, &problem)) {
            std::fprintf(stderr, "mkdemo: %s\n", problem.c_str());
            ok = false;
        }
        ok = datakit::WriteMap(gameDir + "map/" + d.name + ".rmd", d.map) && ok;
        for (size_t i = 0; i < d.scripts.size(); ++i)
            ok = datakit::WriteScript(gameDir + "event/" + d.map.eventFiles[i] + ".red", d.scripts[i]) && ok;
    }
    for (u32 tune = 0; tune < 3; ++tune) {
        char path[64];
        std::snprintf(path, sizeof path, "music/%02u.kmp", tune + 1);
        std::vector<u8> smf = ComposeMapMidi(tune);
        datakit::KmpLoop loop{1, 0};
        ok = !smf.empty() && datakit::WriteKmpFile(gameDir + path, smf, TUNES[tune].title, loop) && ok;
    }
    return ok;
}

} // namespace mkdemo
