// The demo's world: the town where a new game begins, the meadow with its
// encounters, the cellar under the hills and the shrine, with their people,
// their event scripts and their music.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"

namespace mkdemo {

struct DemoMap {
    std::string name;
    datakit::MapDesc map;
    // Scripts in the order of the map's event-file list.
    std::vector<datakit::ScriptDesc> scripts;
    // Cells (x, z) the player is put on: start places and arrivals.
    std::vector<std::pair<u8, u8>> entrances;
    // What was found wrong while the map was built; empty when nothing was.
    std::string fault;
};

std::vector<DemoMap> BuildDemoWorld();

// The maps' files: the town where a new game begins, the meadow north of
// it, the cellar under the meadow's hills, the shrine east of the meadow,
// the garden behind the shrine where a save made at the ending resumes;
// the open plain and the far plain are PLAIN and travel_world.cpp's.
constexpr const char* TOWN_MAP = "dm_10_7";
constexpr const char* MEADOW_MAP = "dm_01_0";
constexpr const char* CELLAR_MAP = "dm_15";
constexpr const char* SHRINE_MAP = "dm_21";
constexpr const char* GARDEN_MAP = "dm_27_1";

// A store's good: an item by category (ITEM_WEAPON ...) and number.
struct StoreGood {
    u8 category = 0, id = 0;
};
// What the town's store sells, in its order: blades, guns and the fist's
// knuckles, clothes, charms and salves.
std::vector<StoreGood> TownStoreGoods();

// The people of each map, in the order its list numbers them from 0 (as its
// commands and events count them), each by a name a test or a route finds it
// by. The maps' builders take their numbers from here, and a map whose list
// holds other people than its rows here is the map's fault, so a person
// added or moved is added or moved here, and whatever finds people by name
// follows.
struct PersonName {
    const char* map;
    const char* name;
};
inline constexpr PersonName DEMO_PEOPLE[] = {
    {TOWN_MAP, "Wenna"},         {TOWN_MAP, "elder"},    {TOWN_MAP, "child"},
    {TOWN_MAP, "lamplighter"},   {TOWN_MAP, "lamp 1"},   {TOWN_MAP, "lamp 2"},
    {TOWN_MAP, "lamp 3"},        {TOWN_MAP, "lamp 4"},   {TOWN_MAP, "storekeeper"},
    {TOWN_MAP, "quartermaster"}, {MEADOW_MAP, "Perrin"}, {CELLAR_MAP, "lost man"},
    {CELLAR_MAP, "warden"},      {SHRINE_MAP, "priest"}, {SHRINE_MAP, "altar glow"},
    {GARDEN_MAP, "priest"},
};
constexpr u8 NO_PERSON = 255;
// The number of the person called name in map's list; NO_PERSON when the
// map has nobody of that name.
constexpr u8 PersonNumber(std::string_view map, std::string_view name) {
    u8 number = 0;
    for (const PersonName& p : DEMO_PEOPLE) {
        if (map != p.map) continue;
        if (name == p.name) return number;
        ++number;
    }
    return NO_PERSON;
}
// How many people map's list holds.
constexpr u8 PeopleOn(std::string_view map) {
    u8 count = 0;
    for (const PersonName& p : DEMO_PEOPLE)
        count = static_cast<u8>(count + (map == p.map));
    return count;
}

// ---- Pieces the maps are built from -------------------------------------------

// Placement facings as the demo's cameras show them: the eye stands south of
// the player (at larger z), so facing 4 (+z) is down the screen, 0 (-z) up,
// 2 (-x) left and 6 (+x) right.
constexpr u8 FACE_DOWN = 4, FACE_LEFT = 2, FACE_UP = 0, FACE_RIGHT = 6;

// A script with the number the map's pages know it by (1-based), and a
// person with the number the commands and the map's list know it by (from
// 0), each named by a constant of its map.
struct NumberedScript {
    u8 number = 0;
    datakit::ScriptDesc script;
};
struct NumberedPerson {
    u8 number = 0;
    datakit::NpcDesc person;
};
// The map's scripts, or its people, each at its number's place: given in
// that order, an entry out of its place is the map's fault. Scripts added
// afterwards (a waystone's, an ambush's, ...) follow them.
void SetScripts(DemoMap* d, const std::vector<NumberedScript>& scripts);
void SetPeople(DemoMap* d, const std::vector<NumberedPerson>& people);
// One more person, the next of the map's list.
void AddPerson(DemoMap* d, const NumberedPerson& person);

// The people the maps' builders and the tests name, by their rows above.
// The town: Wenna in the square, the elder by the houses, a child running
// about between them, the lamplighter below the square, four lamp posts,
// then the store keeper and the quartermaster of the town's shops.
constexpr u8 WENNA = PersonNumber(TOWN_MAP, "Wenna"), ELDER = PersonNumber(TOWN_MAP, "elder"),
             CHILD = PersonNumber(TOWN_MAP, "child"), LAMPLIGHTER = PersonNumber(TOWN_MAP, "lamplighter"),
             STORE_KEEPER = PersonNumber(TOWN_MAP, "storekeeper"),
             QUARTERMASTER = PersonNumber(TOWN_MAP, "quartermaster");
// The meadow: Perrin the traveller, wandering the crossing of its paths.
constexpr u8 PERRIN = PersonNumber(MEADOW_MAP, "Perrin");
// The cellar: the man lost down there, and the warden in its corner.
constexpr u8 LOST_MAN = PersonNumber(CELLAR_MAP, "lost man"), WARDEN = PersonNumber(CELLAR_MAP, "warden");
// The shrine: the priest, and the glow that rises from the altar.
constexpr u8 PRIEST = PersonNumber(SHRINE_MAP, "priest"), ALTAR_GLOW = PersonNumber(SHRINE_MAP, "altar glow");
// The garden behind the shrine: its priest.
constexpr u8 GARDEN_PRIEST = PersonNumber(GARDEN_MAP, "priest");

// The story's variables: 0 while a new game's story has not begun (the
// town's first start sets it), and how often the elder has been spoken to
// after his first words.
constexpr u8 VAR_STORY_BEGUN = 0, VAR_ELDER_VISITS = 1;

// A message in the window along the bottom of the screen: single-byte
// texts (s"...") with r between lines.
datakit::CommandDesc Say(const std::string& text);
datakit::CommandDesc SetFlag(u8 n);
// Jumps to command yes when the flag is set, else to no (255: the end).
datakit::CommandDesc IfFlag(u8 flag, u8 yes, u8 no);
// To another map, black fade, floor 0, facing as a placement facing.
datakit::CommandDesc Travel(const char* map, u16 x, u16 z, u8 facing);
// The whole party shown on the field beside the leader, and the leader
// alone again.
datakit::CommandDesc ShowWholeParty();
datakit::CommandDesc ShowLeaderOnly();
// Walks to (x, z): kind WALK_PARTY a party object (number 0 the leader, 1
// to 3 the members beside it), WALK_PERSON a person of the map; flags
// WALK_FAST at 8 a frame in place of 4, WALK_KEEP_FACING not turning to the
// way it walks (the engine's, field/event_commands.h).
struct WalkTo {
    u8 kind = WALK_PARTY, number = 0, flags = 0;
    u16 x = 0, z = 0; // taken as signed
};
datakit::CommandDesc Walk(const std::vector<WalkTo>& walks);
// A cell of a kind: '.' cobbles, ',' grass, '=' path, 'T' a tree, ... (the
// legend is CellOf's).
datakit::CellDesc CellOf(char kind);
// Rows from the far edge (highest z) to the near one; a digit is a floor
// cell of the kind exitFloor with a touch entry for that event.
bool LayCells(datakit::MapDesc* m, const std::vector<std::string>& rows, char exitFloor);
// The maps' tunes by their files' numbers (music/<two digits>.kmp):
// "Morning in Aldermere" of the town and the shrine, "Over the Meadows" of
// the meadow and the plains, "The Cellar" of the cellar (and of the priest's
// rest), "First Light" of the garden.
constexpr u8 TUNE_MORNING = 1, TUNE_MEADOWS = 2, TUNE_CELLAR = 3, TUNE_FIRST_LIGHT = 4;
// A tune's number as a map names its music: "03".
std::string TuneFile(u8 tune);
// The world's textures and models (every map's, in the order of its lists)
// by name, 1-based as the cells name them.
namespace world_texture {
constexpr u8 COBBLES = 1, LIGHT_BRICK = 2, GRASS = 3, PATH = 4, CELLAR_FLOOR = 5, CELLAR_WALL = 6, PLANKS = 7,
             ROOF = 8, FOLIAGE = 9, BARK = 10, TALL_GRASS = 11, CELLAR_STAIRS = 12, FROSTED_FLAGS = 13,
             CELLAR_STEPS = 14, CELLAR_STEPS_INTO_THE_DARK = 15;
// The waystones' floor: a round carved slab with a glowing rune, unlike any
// door, mat or floor of the maps.
constexpr u8 WAYSTONE_SLAB = 16;
} // namespace world_texture
namespace world_model {
constexpr u8 TILE = 1, WALL = 2, HOUSE = 3, PILLAR = 4, LOW_WALL = 5, TRUNK = 6, CROWN = 7;
// A map's own models follow the world's.
constexpr u8 WORLD_MODEL_COUNT = CROWN;
} // namespace world_model
// A map with the world's textures and models, its tune and ground.
datakit::MapDesc BaseMap(u8 tune, const char* ground);
// An event touched by stepping on its cell: one page with its script.
std::vector<datakit::PageDesc> Touch(u8 script);
// A page's condition: the story's flag is set.
EventCondition WhenFlagSet(u8 flag);
// The centre of a cell of 32 units, as a coordinate.
u16 At(u32 cell);
// The event files of the map's scripts, prefix_00, prefix_01, ...
void NameScripts(DemoMap* d, const char* prefix);

// A zone's groups by name: the places (1-based) of the groups of
// monsters given (GROUP_...) in the map's encounterGroups, in their order,
// a group given twice drawn twice as often. A group the list lacks joins
// it at its end.
std::vector<u8> ZoneGroups(datakit::MapDesc* m, const std::vector<u8>& groups);

// A map's ground variants (its groundVariants, 1-based), as a cell or an
// ambush names the arena its battles are fought in.
constexpr u8 FIRST_GROUND = 1, SECOND_GROUND = 2, THIRD_GROUND = 3;

// The story's flags: Wenna's greeting heard, the elder of Aldermere spoken to
// (his gift given; the meadow's ambush waits for it).
constexpr u8 FLAG_WENNA_GREETED = 20, FLAG_ELDER_MET = 21;
// The cellar's warden beaten, the plain's word on the
// camp's travel given, the four met at the ring of stones (the flag the
// game waits for before it offers the united party the world map's travel).
constexpr u8 FLAG_WARDEN_BEATEN = 23, FLAG_PLAIN_HINT = 24, FLAG_PARTY_MET = STORY_FLAG_PARTY_MET;
// The ambushes on the way: the meadow's, the open plain's, the cellar's.
constexpr u8 FLAG_MEADOW_AMBUSH = 25, FLAG_PLAIN_AMBUSH = 26, FLAG_CELLAR_AMBUSH = 27;
// Set while the shrine was last entered by its east door, from the open
// plain: the priest's light takes the party back to the door it came in by.
constexpr u8 FLAG_SHRINE_FROM_PLAIN = 28;
// Set once the man lost in the cellar has been found and gone home.
constexpr u8 FLAG_LOST_MAN_GONE = 29;

// A band of cells (each (x, z)) across the way the story goes, where the
// group of placement p_<placement> lies in wait at the level given, fought on
// the map's ground variant `background` (1-based): the first one to step on
// the band fights it, once the flag `after` is set (255: from the start);
// won, the way is clear for good (flag `done`); lost, the game ends.
void AddAmbush(DemoMap* d, const std::vector<std::pair<u8, u8>>& band, u8 background, u8 placement, u8 level,
               u8 after, u8 done, const std::string& words);
// The floor cells of the rectangle from (x0, z0) to (x1, z1), both included.
std::vector<std::pair<u8, u8>> FloorIn(const DemoMap& d, u8 x0, u8 z0, u8 x1, u8 z1);

// Makes event the map's start: while the four are apart it lights the map
// and keeps it free of random battles; once they have met the map starts
// lit alone and its zones send battles.
void QuietUntilThePartyMeets(DemoMap* d, u8 event);

// The light of the demo's days, inside and out. The field's own daylight
// leaves every wall turned from the sun in its faint ambient alone, all
// but black; this one comes from high over the south-west and a fuller
// ambient keeps every face of a wall readable.
datakit::CommandDesc DayLight();
// Every start of the map sets its light: a map without a start event gets
// one, a page of it with no script gets the day's light alone, and so does
// a start whose pages all wait on a condition (a fallback page first, as
// the last page that holds is the one taken). Call before NameScripts.
void LightEveryStart(DemoMap* d);

// The open plain east of the shrine and the far plain beyond it, where the
// camp travels from (travel_world.cpp).
std::vector<DemoMap> BuildTravelWorld();
// The plains' tile and tree models. gameDir ends with '/'.
bool WriteTravelModels(const std::string& gameDir);
// The plain's name, and the centre of its cells of 64 units.
constexpr const char* PLAIN = "fm_1";
u16 PlainAt(u32 cell);
// Whether every entrance of the map reaches every cell with a touch entry
// and every person standing on the floor (walking from floor cell to floor
// cell).
bool EntrancesReachEverything(const DemoMap& map, std::string* problem);

// Writes the maps, scripts and the maps' music. gameDir ends with '/'.
bool WriteFieldWorld(const std::string& gameDir);
std::vector<u8> ComposeMapMidi(u32 tune);

} // namespace mkdemo
