// The open plain east of the shrine, where the camp travels: while the four
// are apart, to any other character where it was left; at the ring of old
// stones the four meet and go on together, and then the camp takes the
// party on to the far plain, and from there further.
#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "datakit/gamedata_writer.h"
#include "datakit/model_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "mkdemo/balance.h"
#include "mkdemo/field_art.h"
#include "mkdemo/field_world.h"
#include "mkdemo/monster_groups.h"

namespace mkdemo {

namespace {

// The far plain, where the party's trip from the open plain arrives.
constexpr const char* FAR_PLAIN = "fm_01";

// Plains are wrapping maps of cells of 64 units (a cell shift of 1).
constexpr u8 PLAIN_CELL_SHIFT = 1;

// The plains' own models, after the world's: a tile
// the size of a plain's cell, a tree's trunk, a standing stone and the
// tree's crown, the tree and the stone as large as the cell: a cell is
// walked into whole or not at all, and a thin stone in the middle of one
// would stop a walker a third of a cell short of it, on open lawn.
constexpr const char* PLAIN_TILE = "mdl_05";
constexpr const char* PLAIN_TRUNK = "mdl_06";
constexpr const char* PLAIN_STONE = "mdl_07";
constexpr const char* PLAIN_CROWN = "mdl_10";
constexpr u8 WORLD_TILE = world_model::TILE, WORLD_TRUNK = world_model::TRUNK,
             WORLD_CROWN = world_model::CROWN;
constexpr u8 PLAIN_TILE_MODEL = world_model::WORLD_MODEL_COUNT + 1, PLAIN_TRUNK_MODEL = PLAIN_TILE_MODEL + 1,
             PLAIN_STONE_MODEL = PLAIN_TILE_MODEL + 2, PLAIN_CROWN_MODEL = PLAIN_TILE_MODEL + 3;
// The world's textures: grass, and the town's grey wall stone.
constexpr u8 GRASS_TEXTURE = world_texture::GRASS, WALL_STONE_TEXTURE = world_texture::LIGHT_BRICK;

// Laid as any map (the road back and the ring of stones on a path), then
// drawn with the plain's own tile and tree, which fill its larger cells.
void MakePlain(datakit::MapDesc* m) {
    m->cellShift = PLAIN_CELL_SHIFT;
    // The camera follows the player everywhere: the plain repeats round the
    // eye, so there is no edge to keep it from. Kept a margin from an edge,
    // it would stop while the player walked on under the eye, seen from
    // straight above and drawn flat, and jump when the walk wrapped.
    m->cameraValues[3] = 0;
    m->cameraValues[5] = 0;
    m->models.push_back(PLAIN_TILE);
    m->models.push_back(PLAIN_TRUNK);
    m->models.push_back(PLAIN_STONE);
    m->models.push_back(PLAIN_CROWN);
    for (datakit::CellDesc& c : m->cells)
        for (std::array<u8, 4>& layer : c.layers) {
            if (layer[0] == WORLD_TILE) layer[0] = PLAIN_TILE_MODEL;
            if (layer[0] == WORLD_TRUNK) layer[0] = PLAIN_TRUNK_MODEL;
            if (layer[0] == WORLD_CROWN) layer[0] = PLAIN_CROWN_MODEL;
        }
}

// Four standing stones on the corners round the ring's middle cell (x, z),
// where the roads come in between them.
void StandStones(datakit::MapDesc* m, u32 x, u32 z) {
    for (u32 dx : {x - 1, x + 1})
        for (u32 dz : {z - 1, z + 1}) {
            datakit::CellDesc& c = m->cells[dx * m->sizeZ + dz];
            c = datakit::CellDesc{};
            c.layers = {{PLAIN_TILE_MODEL, 0, GRASS_TEXTURE, 0},
                        {PLAIN_STONE_MODEL, 0, WALL_STONE_TEXTURE, 0}};
        }
}

datakit::CommandDesc ReuniteParty() {
    return {static_cast<u16>(EVCMD_PARTY << 8 | PARTY_REUNITE), datakit::EventBlock({})};
}

// The open plain's scripts, 1-based as its pages name them: the road back
// west to the shrine, the four meeting at the ring of stones, and the
// stones once they have met.
constexpr u8 PLAIN_ROAD_TO_SHRINE = 1, THE_FOUR_MEET = 2, STONES_STAND_QUIET = 3;

DemoMap OpenPlain() {
    DemoMap d;
    d.name = PLAIN;
    d.map = BaseMap(TUNE_MEADOWS, "gnd_00");
    // clang-format off
    // Nothing tall stands just south of the road or the ring: the eye looks
    // from the south, and a tree there would hide whoever walks behind it.
    LayCells(&d.map, {
        "ggggggTggggg",
        "gTggggggggTg",
        "gggg,,,ggggg",
        "gggg,2,ggggg",
        "1,,g,,,ggggg",
        "1,,g,,,gggTg",
        "1,,ggggggggg",
        "gggggggggggg",
        "gTgggTgggTgg",
        "gggggggggggg",
    }, '=');
    // clang-format on
    MakePlain(&d.map);
    StandStones(&d.map, 5, 3);
    // The grass sends the plain's battles about as often as the meadow's:
    // a walk on a plain's larger cells passes the checks half as often, so
    // each starts a battle twice as likely. The ground by the road back
    // and round the ring of stones is safe.
    d.map.groundVariants = {"bg_00"};
    d.map.encounterGroups = {GroupFile(GROUP_GUNNER_AND_HAWKS), GroupFile(GROUP_RAM_AND_HAWK),
                             GroupFile(GROUP_BRAWLER_AND_GUNNER)};
    d.map.zones = {
        {.groups = ZoneGroups(&d.map, {GROUP_GUNNER_AND_HAWKS, GROUP_RAM_AND_HAWK, GROUP_BRAWLER_AND_GUNNER}),
         .minSteps = ENCOUNTER_WALK_MIN,
         .maxSteps = ENCOUNTER_WALK_MAX,
         .chance = PLAIN_ENCOUNTER_CHANCE}};
    EventCondition met = WhenFlagSet(FLAG_PARTY_MET);
    d.map.events = {{},
                    Touch(PLAIN_ROAD_TO_SHRINE),
                    {{.script = THE_FOUR_MEET}, {.script = STONES_STAND_QUIET, .conditions = {met}}}};
    const std::vector<NumberedScript> scripts = {
        {PLAIN_ROAD_TO_SHRINE,
         {.commands = {SetFlag(FLAG_SHRINE_FROM_PLAIN), Travel(SHRINE_MAP, At(12), At(4), FACE_LEFT)}}},
        {THE_FOUR_MEET,
         {.commands =
              {// The one who walked in steps to the ring's middle first: the
               // three appear where that one stands and walk straight out from
               // it, and from a spot off the middle, near a stone, a straight
               // walk to the side would catch on the stone's corner and never
               // arrive.
               Walk({{.number = 0, .x = PlainAt(5), .z = PlainAt(3)}}),
               Say("s\"A ring of old stones, where the four roads meet.\"rs\"Your companions come down the "
                   "roads.\""),
               ReuniteParty(), SetFlag(FLAG_PARTY_MET), ShowWholeParty(),
               // The three come in round the ring's stones to the one who
               // walked here, none of them on its near side, which the message
               // window covers.
               Walk({{.number = 1, .x = PlainAt(4), .z = PlainAt(3)},
                     {.number = 2, .x = PlainAt(6), .z = PlainAt(3)},
                     {.number = 3, .x = PlainAt(5), .z = PlainAt(2)}}),
               Say("s\"Alden: There you are! The road took us every\"rs\"which way, but here we all are.\""),
               Say("s\"Sera: I cut through half the meadow's grass\"rs\"looking for you.\""),
               Say("s\"Rowan: And I found the cellar's cold. Its warden\"rs\"will not face the four of us "
                   "gladly.\""),
               Say("s\"Mira: Then let us face it together, as the\"rs\"elder said.\""), ShowLeaderOnly(),
               Say("s\"The four of you travel together now.\"rs\"The camp's travel takes you "
                   "across the plain.\""),
               Travel(PLAIN, PlainAt(5), PlainAt(4), FACE_DOWN)}}},
        {STONES_STAND_QUIET,
         {.commands = {Say(
              "s\"The old stones stand quiet.\"rs\"The camp's travel takes you across the plain.\"")}}},
    };
    SetScripts(&d, scripts);
    // While the four are apart: no random battles.
    QuietUntilThePartyMeets(&d, 0);
    // On the first arrival apart, the word that the camp's travel reaches
    // the others from here: the touch of the cell the shrine's east door
    // lands on, which fires as the plain is first shown; a start script
    // would speak over the black before the map is drawn.
    const u8 hint = static_cast<u8>(d.map.events.size());
    d.map.cells[1 * d.map.sizeZ + 5].eventEntries = {{hint, 0, 255}};
    d.scripts.push_back(
        {.commands = {Say("s\"The open plain. From here the camp's travel\"rs\"reaches each of "
                          "your companions where they wait.\""),
                      SetFlag(FLAG_PLAIN_HINT)}});
    d.map.events.push_back({{.script = static_cast<u8>(d.scripts.size())},
                            {.conditions = {WhenFlagSet(FLAG_PLAIN_HINT)}},
                            {.conditions = {met}}});
    d.entrances = {{1, 5}, {5, 4}};
    // Round the ring of stones, west and east of it (the plain wraps): once
    // the four have met, the plain's bandits wait on whichever way they go,
    // at a level the three who never fought before live through: the
    // README's way brings Alden here at level 2.
    std::vector<std::pair<u8, u8>> band = FloorIn(d, 3, 0, 3, 9), east = FloorIn(d, 8, 0, 8, 9);
    band.insert(band.end(), east.begin(), east.end());
    AddAmbush(&d, band, FIRST_GROUND, GROUP_GUNNER_AND_HAWKS, PLAIN_AMBUSH_LEVEL, FLAG_PARTY_MET,
              FLAG_PLAIN_AMBUSH,
              "s\"A bandit gunner steps out of the grass,\"rs\"and hawks wheel overhead!\"");
    LightEveryStart(&d);
    NameScripts(&d, "e_plain");
    return d;
}

// The far plain's one script: the road back to the open plain.
constexpr u8 FAR_PLAIN_ROAD_BACK = 1;

DemoMap FarPlain() {
    DemoMap d;
    d.name = FAR_PLAIN;
    d.map = BaseMap(TUNE_MEADOWS, "gnd_00");
    // clang-format off
    LayCells(&d.map, {
        "ffffTfffffffffTfffff",
        "1,,fffffffffffffffff",
        "1,,ffffffTfffffff,,,",
        "1,,ffffffffffffff,,,",
        "ffffffffffffffTff,,,",
        "ffTfffffffffffffffff",
    }, '=');
    // clang-format on
    MakePlain(&d.map);
    // The strongest battles of the demo, as often as the open plain's,
    // away from the road back and the camp's arrival.
    d.map.groundVariants = {"bg_00"};
    d.map.encounterGroups = {GroupFile(GROUP_SENTINEL_AND_SERAPH), GroupFile(GROUP_DRAKE_AND_KNIGHT),
                             GroupFile(GROUP_KNIGHT_AND_SERAPHS), GroupFile(GROUP_DRAKE_AND_SERAPH)};
    d.map.zones = {{.groups = ZoneGroups(&d.map, {GROUP_SENTINEL_AND_SERAPH, GROUP_DRAKE_AND_KNIGHT,
                                                  GROUP_KNIGHT_AND_SERAPHS, GROUP_DRAKE_AND_SERAPH}),
                    .minSteps = ENCOUNTER_WALK_MIN,
                    .maxSteps = ENCOUNTER_WALK_MAX,
                    .chance = PLAIN_ENCOUNTER_CHANCE}};
    d.map.events = {{}, Touch(FAR_PLAIN_ROAD_BACK)};
    SetScripts(&d, {{FAR_PLAIN_ROAD_BACK, {.commands = {Travel(PLAIN, PlainAt(6), PlainAt(7), FACE_DOWN)}}}});
    QuietUntilThePartyMeets(&d, 0);
    // Where the camp's trip from the open plain arrives, (1152, 144).
    d.entrances = {{18, 2}};
    LightEveryStart(&d);
    NameScripts(&d, "e_far");
    return d;
}

} // namespace

bool WriteTravelModels(const std::string& gameDir) {
    datakit::ModelMaterialDesc white;
    const f32 cell = static_cast<f32>(32u << PLAIN_CELL_SHIFT);
    std::error_code error;
    std::filesystem::create_directories(gameDir + "polygon", error);
    return datakit::WriteModel(gameDir + "polygon/" + PLAIN_TILE + ".kpf",
                               datakit::FlatTileModel(cell, white)) &&
           datakit::WriteModel(gameDir + "polygon/" + PLAIN_TRUNK + ".kpf",
                               datakit::BlockModel(cell * 0.2f, 44.0f, cell * 0.2f, white)) &&
           datakit::WriteModel(gameDir + "polygon/" + PLAIN_CROWN + ".kpf",
                               TreeCrownModel(cell * 0.42f, 30.0f, 100.0f)) &&
           datakit::WriteModel(gameDir + "polygon/" + PLAIN_STONE + ".kpf",
                               datakit::BlockModel(cell * 0.9f, 56.0f, cell * 0.9f, white));
}

u16 PlainAt(u32 cell) {
    return static_cast<u16>(cell * 64 + 32);
}

std::vector<DemoMap> BuildTravelWorld() {
    return {OpenPlain(), FarPlain()};
}

} // namespace mkdemo
