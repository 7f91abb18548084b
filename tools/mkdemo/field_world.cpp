#include "mkdemo/field_world.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "battle/event_battle.h"
#include "datakit/sound_writer.h"
#include "field/event_commands.h"
#include "field/event_interpreter.h"
#include "gamedata/data_records.h"
#include "gamedata/inventory.h"
#include "mkdemo/balance.h"
#include "mkdemo/monster_groups.h"
#include "mkdemo/music.h"
#include "mkdemo/party_data.h"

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

constexpr u8 CMD_MESSAGE = EVCMD_MESSAGE, CMD_FLAGS = EVCMD_FLAGS, CMD_VARIABLE = EVCMD_VARIABLE,
             CMD_TRANSFER = EVCMD_TRANSFER;

} // namespace

// A message in the window along the bottom of the screen. Texts are single
// bytes (s"...") with r between lines.
CommandDesc Say(const std::string& text) {
    return {Code(CMD_MESSAGE, MESSAGE_SHOW), EventBlock({text}, {}, {16, 320, 608, 144})};
}
CommandDesc SetFlag(u8 n) {
    return {Code(CMD_FLAGS, FLAGS_SET), EventBlock({}, {n, n})};
}
CommandDesc ClearFlag(u8 n) {
    return {Code(CMD_FLAGS, FLAGS_CLEAR), EventBlock({}, {n, n})};
}
CommandDesc SetVariable(u8 n, u32 value) {
    return {Code(CMD_VARIABLE, VARIABLE_SET), EventBlock({}, {n}, {}, {value})};
}
CommandDesc AddToVariable(u8 n, u32 value) {
    return {Code(CMD_VARIABLE, VARIABLE_ADD), EventBlock({}, {n}, {}, {value})};
}
CommandDesc IfFlag(u8 flag, u8 yes, u8 no) {
    return {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {flag, flag, 0, yes, no})};
}
// To another map, black fade, floor 0, facing as a placement facing.
CommandDesc Travel(const char* map, u16 x, u16 z, u8 facing) {
    return {Code(CMD_TRANSFER, TRANSFER_TO_MAP), EventBlock({map}, {0, 0, facing}, {x, z})};
}
namespace {

// Within the map, through a white flash.
CommandDesc Flash(u16 x, u16 z, u8 facing) {
    return {Code(CMD_TRANSFER, TRANSFER_WITHIN_MAP), EventBlock({}, {1, 0, facing}, {x, z})};
}
// The lines of s0, one choice each, in a window at the right; labels by
// choice.
CommandDesc Ask(const std::string& lines, const std::vector<u8>& labels) {
    u16 height = static_cast<u16>(16 * labels.size() + 40);
    return {Code(EVCMD_BRANCH, BRANCH_CHOICE), EventBlock({lines}, labels, {400, 224, 208, height})};
}
// Pairs of (weight, label).
CommandDesc Draw(const std::vector<u8>& weightsAndLabels) {
    return {Code(EVCMD_BRANCH, BRANCH_RANDOM), EventBlock({}, weightsAndLabels)};
}
// An empty flag range always holds: a plain jump.
CommandDesc Goto(u8 label) {
    return {Code(EVCMD_BRANCH, BRANCH_FLAGS), EventBlock({}, {1, 0, 0, label, label})};
}
CommandDesc IfVariableAtLeast(u8 n, u32 value, u8 yes, u8 no) {
    return {Code(EVCMD_BRANCH, BRANCH_VARIABLES),
            EventBlock({}, {n, n, 0, COMPARE_AT_LEAST, 0, yes, no}, {}, {value})};
}
CommandDesc IfFewerItems(u8 category, u8 id, u8 count, u8 fewer, u8 enough) {
    return {Code(EVCMD_BRANCH, BRANCH_ITEM_COUNT),
            EventBlock({}, {category, id, COMPARE_BELOW, count, fewer, enough})};
}
// Jumps when the price is more than the purse.
CommandDesc IfCannotPay(u16 price, u8 label) {
    return {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_PRICE, label}, {price})};
}
CommandDesc IfAllSixShields(u8 label) {
    return {Code(EVCMD_BRANCH, BRANCH_MONEY_OR_SHIELDS), EventBlock({}, {BRANCH_ON_SHIELDS, label})};
}
CommandDesc GiveItem(u8 category, u8 id, i8 count) {
    return {Code(EVCMD_ITEM, SUB_CODE_NONE),
            EventBlock({}, {category, id}, {static_cast<u16>(static_cast<u8>(count))})};
}
CommandDesc GiveMoney(i32 amount) {
    return {Code(EVCMD_MONEY, SUB_CODE_NONE), EventBlock({}, {}, {}, {static_cast<u32>(amount)})};
}
} // namespace

CommandDesc ShowWholeParty() {
    return {Code(EVCMD_PARTY, PARTY_SHOW_WHOLE), EventBlock({})};
}
CommandDesc ShowLeaderOnly() {
    return {Code(EVCMD_PARTY, PARTY_LEADER_ONLY), EventBlock({})};
}

namespace {
// What: a gauge or a status (PARTY_GAUGE_HP ...).
CommandDesc ChangeGauge(u8 what, u32 value) {
    return {Code(EVCMD_PARTY, PARTY_GAUGE), EventBlock({}, {what}, {}, {value})};
}
// Entries (object, sheet, facing, mode); facings of the actor table.
CommandDesc PlaceParty(const std::vector<u8>& entries) {
    return {Code(EVCMD_PARTY, PARTY_PLACE), EventBlock({}, entries)};
}
CommandDesc ShowPerson(u8 person, u8 sheet, u8 facing) {
    return {Code(EVCMD_ACTOR, ACTOR_SHOW), EventBlock({}, {0, 0, 0, 0, person, sheet, facing})};
}
// Takes a person off the field at once: shown again with a sheet the map
// does not have, nothing is placed. (The page its flags choose is shown
// only once the script has ended, after its last word.)
CommandDesc HidePerson(u8 person) {
    return ShowPerson(person, 255, 8);
}
CommandDesc HandOverTo(u8 person, u8 page) {
    return {Code(EVCMD_ACTOR, ACTOR_RUN_PAGE), EventBlock({}, {1, 0, 0, 0, person, page})};
}
CommandDesc TurnPerson(u8 person, u8 facing) {
    return {Code(EVCMD_ACTOR, ACTOR_TURN), EventBlock({}, {0, 0, 0, 0, person, facing})};
}
CommandDesc SetCamera(u8 type, const std::vector<u16>& values) {
    return {Code(EVCMD_CAMERA, SUB_CODE_NONE), EventBlock({}, {type}, values)};
}
CommandDesc Wait(u16 frames) {
    return {Code(EVCMD_WAIT, SUB_CODE_NONE), EventBlock({}, {}, {frames})};
}
} // namespace

CommandDesc Walk(const std::vector<WalkTo>& walks) {
    std::vector<u8> bytes;
    std::vector<u16> words;
    for (const WalkTo& w : walks) {
        bytes.insert(bytes.end(), {w.kind, w.number, w.flags, 0});
        words.insert(words.end(), {w.x, w.z});
    }
    return {Code(EVCMD_WALK, SUB_CODE_NONE), EventBlock({}, bytes, words)};
}

namespace {
CommandDesc Music(u8 track) {
    return {Code(EVCMD_MUSIC, SUB_CODE_NONE), EventBlock({}, {track})};
}
CommandDesc Sound(u16 effect) {
    return {Code(EVCMD_SOUND, SUB_CODE_NONE), EventBlock({}, {}, {effect})};
}
CommandDesc Tint(u8 a, u8 r, u8 g, u8 b) {
    return {Code(EVCMD_SCREEN, SCREEN_TINT), EventBlock({}, {a, r, g, b})};
}
// Ambient (r, g, b), the light's colour (r, g, b) and direction (x, y, z).
CommandDesc Light(const std::vector<u8>& nine) {
    return {Code(EVCMD_SCREEN, SCREEN_LIGHT), EventBlock({}, nine)};
}
CommandDesc Ground(u8 variant) {
    return {Code(EVCMD_SCREEN, SCREEN_GROUND), EventBlock({}, {variant})};
}
CommandDesc Encounters(u8 minSteps, u8 maxSteps, u8 chance) {
    return {Code(EVCMD_ENCOUNTER, ENCOUNTER_OVERRIDE), EventBlock({}, {minSteps, maxSteps, chance})};
}
// The scripted battle of placement "p_%03u" at level, with the battle
// music; a lost one goes on at label instead of ending the game.
CommandDesc Battle(u8 placement, u8 level, u8 lostAt) {
    return {Code(EVCMD_BATTLE, SUB_CODE_NONE), EventBlock({}, {1, lostAt, placement, level, 0, 16})};
}
// The same, lost as a battle of the grass is: the game ends.
CommandDesc BattleToTheEnd(u8 placement, u8 level) {
    return {Code(EVCMD_BATTLE, SUB_CODE_NONE), EventBlock({}, {0, 0, placement, level, 0, 16})};
}
CommandDesc NoEncounterOverride() {
    return {Code(EVCMD_ENCOUNTER, ENCOUNTER_OF_MAP), EventBlock({})};
}
CommandDesc FuseShields() {
    return {Code(EVCMD_SPECIAL, SUB_CODE_NONE), EventBlock({}, {SPECIAL_FUSE_SHIELDS})};
}

// A script whose jumps name labels: built twice, the second time with the
// labels the first found.
class ScriptBuilder {
  public:
    void Add(const CommandDesc& c) { commands.push_back(c); }
    void Label(const std::string& name) { found[name] = static_cast<u8>(commands.size()); }
    // 255, past every script's end, until the label is found.
    u8 At(const std::string& name) const {
        auto it = known.find(name);
        return it == known.end() ? 255 : it->second;
    }
    std::vector<CommandDesc> commands;
    std::map<std::string, u8> found, known;
};

constexpr u8 END = 255;

// A last word: the message, then the script's end.
void SayAndEnd(ScriptBuilder& s, const std::string& text) {
    s.Add(Say(text));
    s.Add(Goto(END));
}

template <class Build> ScriptDesc Labelled(Build&& build) {
    ScriptBuilder first;
    build(first);
    ScriptBuilder second;
    second.known = first.found;
    build(second);
    return {.commands = second.commands};
}
// The same, with the number the map's pages know it by.
template <u8 number, class Build> NumberedScript Labelled(Build&& build) {
    return {number, Labelled(build)};
}

// Set while the lamplighter's lamps burn.
constexpr u8 DUSK = 22;
constexpr u8 TOWN_LAMPS[] = {PersonNumber(TOWN_MAP, "lamp 1"), PersonNumber(TOWN_MAP, "lamp 2"),
                             PersonNumber(TOWN_MAP, "lamp 3"), PersonNumber(TOWN_MAP, "lamp 4")};
// Sheets as the event commands count them, from 0: npc_00, Wenna's figure;
// lamp_00 dark, lamp_01 lit.
constexpr u8 WENNAS_FIGURE = 0, LAMP_DARK = 3, LAMP_LIT = 4;
// Facings as the person commands take them (the actor table, unlike a
// placement's): 0 down the screen (+z), 2 right, 4 up, 6 left; a facing past
// the table (KEEP_FACING) leaves the one shown its own.
constexpr u8 TURN_RIGHT = 2, TURN_UP = 4, KEEP_FACING = 8;
// Sound effects by number (sounds.cpp's list): the sword's whoosh and the
// heavy slash's ring.
constexpr u16 SOUND_SWORD_SWING = 2, SOUND_HEAVY_SLASH = 3;

// The town's scripts, 1-based as its pages name them: the story's first
// start; Wenna's morning greeting; the elder's first words and gift, and
// his salves after; the child's games; the gate north to the meadow; the
// lamplighter; the start of the town at dusk; Wenna's evening greeting.
constexpr u8 TOWN_STORY_BEGINS = 1, WENNA_MORNING = 2, ELDER_FIRST_WORDS = 3, ELDER_SELLS_SALVES = 4,
             CHILD_AT_PLAY = 5, TOWN_GATE_TO_MEADOW = 6, LAMPLIGHTER_ASKS = 7, TOWN_DUSK_STARTS = 8,
             WENNA_EVENING = 9;

// The town at dusk: a half veil of evening blue over a warm lamplight, light
// enough that the lit lamps and the houses they light still stand out. The
// tint fades in by a mix of bits, so only an alpha of leading bits (0x80)
// deepens without flickering on its way.
std::vector<CommandDesc> DuskFalls() {
    return {Tint(128, 16, 12, 48), Light({112, 100, 128, 255, 196, 120, 64, 0x90, 64}), Ground(0)};
}

} // namespace

// ---- Cells ----------------------------------------------------------------------

// Every map lists the same textures and models, so a cell kind means the
// same everywhere. Textures (1-based): cobbles, light brick, grass, path,
// cellar floor, cellar wall, planks, roof, foliage, bark, tall grass, the
// cellar's stairs and its frosted flags, the meadow's steps down into the
// cellar (the upper flight and the lower one going on into the dark), the
// waystones' carved slab.
// Models: tile, wall, house, pillar, low wall, a tree's trunk and its crown.
const std::vector<std::string> TEXTURES = {"tex_00", "tex_01", "tex_02", "tex_03", "tex_04", "tex_05",
                                           "tex_06", "tex_07", "tex_08", "tex_09", "tex_10", "tex_11",
                                           "tex_12", "tex_13", "tex_14", "tex_15"};
const std::vector<std::string> MODELS = {"mdl_00", "mdl_01", "mdl_02", "mdl_03",
                                         "mdl_04", "mdl_08", "mdl_09"};

namespace {

using namespace world_texture;
using namespace world_model;

// One of a cell's layers: a model drawn with a texture, raised by a height
// and turned by quarter turns.
struct Layer {
    u8 model = TILE, height = 0, texture = 0, turns = 0;
};

} // namespace

CellDesc Floor(u8 texture) {
    CellDesc c;
    c.layers = {{TILE, 0, texture, 0}};
    c.shapes = {{.type = 0, .params = {0, 0, 0, 0}}};
    return c;
}

// No shape: nothing walks into it.
CellDesc Solid(std::initializer_list<Layer> layers) {
    CellDesc c;
    for (const Layer& l : layers)
        c.layers.push_back({l.model, l.height, l.texture, l.turns});
    return c;
}

// A floor where the map's zone 0 sends battles of monsters of the levels
// given, fought on the map's ground variant `background` (1-based).
CellDesc EncounterGround(u8 texture, u8 background, LevelRange levels) {
    CellDesc c = Floor(texture);
    c.noEncounter = 0;
    c.zone = 0;
    c.background = background;
    c.minLevel = levels.min;
    c.maxLevel = levels.max;
    return c;
}

CellDesc CellOf(char kind) {
    switch (kind) {
    case '.':
        return Floor(COBBLES);
    case ',':
        return Floor(GRASS);
    // The town's tall grass: the meadow's battles on the town's third
    // ground variant.
    case ':':
        return EncounterGround(TALL_GRASS, THIRD_GROUND, TOWN_GRASS_LEVELS);
    case ';':
        return EncounterGround(TALL_GRASS, FIRST_GROUND, MEADOW_GRASS_LEVELS);
    // The cellar's haunted floor, fought on its second ground variant.
    case 'k':
        return EncounterGround(CELLAR_FLOOR, SECOND_GROUND, CELLAR_FLOOR_LEVELS);
    // The open plain's and the far plain's grass.
    case 'g':
        return EncounterGround(TALL_GRASS, FIRST_GROUND, OPEN_PLAIN_LEVELS);
    case 'f':
        return EncounterGround(TALL_GRASS, FIRST_GROUND, FAR_PLAIN_LEVELS);
    case '=':
        return Floor(PATH);
    case 'd':
        return Floor(CELLAR_FLOOR);
    case 'p':
        return Floor(PLANKS);
    case '#':
        return Solid({{.model = WALL, .texture = LIGHT_BRICK}});
    case 'H':
        return Solid({{.model = HOUSE, .texture = LIGHT_BRICK}, {.height = 49, .texture = ROOF}});
    // A tree: a bark trunk under a leafy crown, on grass.
    case 'T':
        return Solid(
            {{.texture = GRASS}, {.model = TRUNK, .texture = BARK}, {.model = CROWN, .texture = FOLIAGE}});
    case 'W':
        return Solid({{.model = WALL, .texture = CELLAR_WALL}});
    // The cellar's blocks between its corridors (two cells wide, so nobody
    // catches on a corner): low, or the block on the near side of a
    // corridor would hide whoever walks in it.
    case 'V':
        return Solid({{.model = LOW_WALL, .texture = CELLAR_WALL}});
    // The near edges are low: the camera stands behind and above the player,
    // and a full wall there would hide whoever walks along it.
    case 'n':
        return Solid({{.texture = LIGHT_BRICK}});
    case 't':
        return Solid({{.texture = FOLIAGE}});
    // The low stone kerb round the meadow's steps down into the cellar, and
    // the steps going on down past its way in, into the dark under the
    // trees.
    case 'r':
        return Solid({{.model = LOW_WALL, .texture = COBBLES}});
    case 'o':
        return Solid({{.texture = CELLAR_STEPS_INTO_THE_DARK}});
    case 'w':
        return Solid({{.texture = CELLAR_WALL}});
    case 'P':
        return Solid({{.texture = PLANKS}, {.model = PILLAR, .texture = LIGHT_BRICK}});
    // The shrine's west door seen from the meadow, never walked: standing
    // open in its wall, its planks under the roof.
    case 'J':
        return Solid({{.texture = PLANKS}, {.height = 49, .texture = ROOF}});
    // The ground beyond a map's near edge, seen and never walked: the eye
    // stands above that edge, and a figure close to it would be seen from
    // straight above, a billboard squashed flat. Lawn, a path going on past
    // its exit, the cellar's floor under its wall.
    case 'v':
        return Solid({{.texture = GRASS}});
    case 'q':
        return Solid({{.texture = PATH}});
    case 'x':
        return Solid({{.texture = CELLAR_FLOOR}});
    // A field of tall grass beyond a wall, seen and never walked.
    case 'y':
        return Solid({{.texture = TALL_GRASS}});
    // The cellar's stairs going on up past its way out.
    case 's':
        return Solid({{.texture = CELLAR_STAIRS}});
    // The stairs a player climbs out by.
    case 'S':
        return Floor(CELLAR_STAIRS);
    default:
        return Solid({});
    }
}

// Rows from the far edge (z 0, north, the top of the screen) to the near
// one, as they are seen: row r is z = r. A digit is a floor cell of the kind
// given with a touch entry for that event.
bool LayCells(datakit::MapDesc* m, const std::vector<std::string>& rows, char exitFloor) {
    m->sizeZ = static_cast<u8>(rows.size());
    m->sizeX = static_cast<u8>(rows.empty() ? 0 : rows[0].size());
    m->cells.clear();
    for (const std::string& r : rows)
        if (r.size() != m->sizeX) return false;
    for (u32 x = 0; x < m->sizeX; ++x) {
        for (u32 z = 0; z < m->sizeZ; ++z) {
            char kind = rows[z][x];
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

// Ground beyond a walled map's east wall, seen and never walked: the
// camera follows a player along the wall and shows as far again past it,
// where the sky box's wall would stand, all sky. Columns laid east of the
// map's last one, each row as LayCells reads it.
bool LayCellsBeyondTheEast(datakit::MapDesc* m, const std::vector<std::string>& rows) {
    if (rows.size() != m->sizeZ || rows.empty()) return false;
    const size_t columns = rows[0].size();
    for (const std::string& r : rows)
        if (r.size() != columns) return false;
    for (size_t x = 0; x < columns; ++x)
        for (u32 z = 0; z < m->sizeZ; ++z)
            m->cells.push_back(CellOf(rows[z][x]));
    m->sizeX = static_cast<u8>(m->sizeX + columns);
    return true;
}

std::string TuneFile(u8 tune) {
    char number[8];
    std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(tune));
    return number;
}

datakit::MapDesc BaseMap(u8 tune, const char* ground) {
    datakit::MapDesc m;
    m.startEvent = 255;
    m.cameraType = 2;
    // Above and 150 behind the player (south of it, at larger z), looking
    // down at 50 degrees: a map's z is drawn as the world's -z, so from
    // there east (+x) is on the screen's right and north (-z) up, as a map
    // is read. The point looked at stays 150 from the near and far edges,
    // so the eye never leaves the map's sky box and the hills close every
    // view, even from the corners, and a player walking along the near side
    // stays in view.
    m.cameraValues = {0, 180, 150, 0, 0, 150};
    m.musicNumber = TuneFile(tune);
    m.groundTexture = ground;
    m.textures = TEXTURES;
    m.models = MODELS;
    return m;
}

namespace {

// A person's ways on the field: standing (0, a placement's own), or
// wandering about an area.
constexpr u8 WANDERS = 3;
// The area a wandering person keeps to: from (x, z), width across and depth
// down.
struct WanderArea {
    u16 x = 0, z = 0, width = 0, depth = 0;
};
// A wandering person's words: the first says which follow (bits 1 to 4: the
// area's x, z, width and depth).
std::vector<u16> Within(const WanderArea& a) {
    return {0x1E, a.x, a.z, a.width, a.depth};
}

} // namespace

// A person: one page with its script and sheet (1-based), facing down.
std::vector<PageDesc> Person(u8 script, u8 sheet, u8 facing = FACE_DOWN) {
    return {{.script = script, .sheet = sheet, .facing = facing}};
}
std::vector<PageDesc> Touch(u8 script) {
    return {{.script = script}};
}

EventCondition WhenFlagSet(u8 flag) {
    return {.type = CONDITION_FLAGS_SET, .params = {flag, flag, 0, 0}};
}

std::vector<u8> ZoneGroups(datakit::MapDesc* m, const std::vector<u8>& groups) {
    std::vector<u8> places;
    for (u8 g : groups) {
        const std::string file = GroupFile(g);
        size_t k = 0;
        while (k < m->encounterGroups.size() && m->encounterGroups[k] != file)
            ++k;
        if (k == m->encounterGroups.size()) m->encounterGroups.push_back(file);
        places.push_back(static_cast<u8>(k + 1));
    }
    return places;
}

u16 At(u32 cell) {
    return static_cast<u16>(cell * 32 + 16);
}

void SetScripts(DemoMap* d, const std::vector<NumberedScript>& scripts) {
    d->scripts.clear();
    for (const NumberedScript& s : scripts) {
        if (s.number != d->scripts.size() + 1)
            d->fault = d->name + ": script " + std::to_string(s.number) + " stands at " +
                       std::to_string(d->scripts.size() + 1);
        d->scripts.push_back(s.script);
    }
}

void AddPerson(DemoMap* d, const NumberedPerson& person) {
    if (person.number != d->map.npcs.size())
        d->fault = d->name + ": person " + std::to_string(person.number) + " stands at " +
                   std::to_string(d->map.npcs.size());
    d->map.npcs.push_back(person.person);
}

void SetPeople(DemoMap* d, const std::vector<NumberedPerson>& people) {
    d->map.npcs.clear();
    for (const NumberedPerson& p : people)
        AddPerson(d, p);
}

void NameScripts(DemoMap* d, const char* prefix) {
    d->map.eventFiles.clear();
    for (size_t i = 0; i < d->scripts.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%02u", prefix, static_cast<unsigned>(i));
        d->map.eventFiles.push_back(name);
    }
}

void QuietUntilThePartyMeets(DemoMap* d, u8 event) {
    d->map.startEvent = event;
    if (d->map.events.size() <= event) d->map.events.resize(event + 1u);
    d->scripts.push_back({.commands = {DayLight(), Encounters(255, 255, 0)}});
    EventCondition met = WhenFlagSet(FLAG_PARTY_MET);
    d->map.events[event] = {{.script = static_cast<u8>(d->scripts.size())}, {.conditions = {met}}};
}

CommandDesc DayLight() {
    // Ambient 0x80, the sun 0x80 along (1, -3, 2): the wall facing south
    // (the map's z is the world's -z) takes 0.77 of its colour, west 0.64,
    // east and north the ambient's 0.5, a floor 0.9.
    return Light({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 1, static_cast<u8>(-3), 2});
}

void LightEveryStart(DemoMap* d) {
    datakit::MapDesc& m = d->map;
    auto lightAlone = [&] {
        d->scripts.push_back({.commands = {DayLight()}});
        return static_cast<u8>(d->scripts.size());
    };
    if (m.startEvent == 255) {
        m.startEvent = static_cast<u8>(m.events.size());
        m.events.push_back({{.script = lightAlone()}});
        return;
    }
    std::vector<PageDesc>& pages = m.events[m.startEvent];
    u8 alone = 0;
    for (PageDesc& p : pages)
        if (p.script == 0) p.script = alone ? alone : (alone = lightAlone());
    bool fallback = false;
    for (const PageDesc& p : pages)
        fallback = fallback || p.conditions.empty();
    if (!fallback) pages.insert(pages.begin(), PageDesc{.script = alone ? alone : lightAlone()});
}

std::vector<StoreGood> TownStoreGoods() {
    return {
        {.category = ITEM_WEAPON, .id = IRON_SWORD},      {.category = ITEM_WEAPON, .id = HANDGUN},
        {.category = ITEM_WEAPON, .id = STEEL_LONGSWORD}, {.category = ITEM_WEAPON, .id = HUNTING_KNIFE},
        {.category = ITEM_WEAPON, .id = IRON_KNUCKLES},   {.category = ITEM_SHIELD, .id = TRAVELLING_CLOTHES},
        {.category = ITEM_SHIELD, .id = LEATHER_ARMOUR},  {.category = ITEM_ACCESSORY, .id = GALE_CHARM},
        {.category = ITEM_ACCESSORY, .id = MENDING_RING}, {.category = ITEM_USABLE, .id = SALVE},
        {.category = ITEM_USABLE, .id = STRONG_SALVE},    {.category = ITEM_USABLE, .id = TONIC},
        {.category = ITEM_USABLE, .id = CLEAR_WATER},
    };
}

namespace {

// The flag the waystones raise on the first visit to any of them.
constexpr u8 FLAG_WAYSTONE_SEEN = 30;

// A waystone: a save point at cell (x, z), the carved slab's floor. Its
// touch says, the first time only, that the camp can save the game here.
void AddWaystone(DemoMap* d, u8 x, u8 z) {
    datakit::CellDesc& cell = d->map.cells[x * d->map.sizeZ + z];
    cell = Floor(WAYSTONE_SLAB);
    u8 event = static_cast<u8>(d->map.events.size());
    cell.eventEntries = {{event, 0, 255}};
    u8 first = static_cast<u8>(d->scripts.size() + 1);
    EventCondition seen = WhenFlagSet(FLAG_WAYSTONE_SEEN);
    d->map.events.push_back(
        {{.script = first}, {.script = static_cast<u8>(first + 1), .conditions = {seen}}});
    d->scripts.push_back(
        {.flags = SCRIPT_SAVE_POINT,
         .commands = {Say("s\"A waystone hums under your feet.\"rs\"Open the camp with the menu button "
                          "to save here.\""),
                      SetFlag(FLAG_WAYSTONE_SEEN)}});
    d->scripts.push_back({.flags = SCRIPT_SAVE_POINT, .commands = {SetFlag(FLAG_WAYSTONE_SEEN)}});
}

} // namespace

// A band of cells (each (x, z)) across the way the story goes, where the
// group of placement p_<placement> lies in wait at the level given, on the
// map's ground variant `background`: the first one to step on the band
// fights it, once the flag `after` is set (255: from the start); won, the
// way is clear for good (flag `done`).
void AddAmbush(DemoMap* d, const std::vector<std::pair<u8, u8>>& band, u8 background, u8 placement, u8 level,
               u8 after, u8 done, const std::string& words) {
    u8 event = static_cast<u8>(d->map.events.size());
    for (auto [x, z] : band) {
        datakit::CellDesc& cell = d->map.cells[x * d->map.sizeZ + z];
        cell.eventEntries = {{event, 0, 255}};
        cell.background = background;
    }
    u8 script = static_cast<u8>(d->scripts.size() + 1);
    EventCondition cleared = WhenFlagSet(done);
    std::vector<PageDesc> pages;
    if (after == 255) {
        pages.push_back({.script = script});
    } else {
        EventCondition ready = WhenFlagSet(after);
        pages.push_back(PageDesc{});
        pages.push_back({.script = script, .conditions = {ready}});
    }
    pages.push_back({.conditions = {cleared}});
    d->map.events.push_back(pages);
    d->scripts.push_back({.commands = {Say(words), BattleToTheEnd(placement, level), SetFlag(done)}});
}

std::vector<std::pair<u8, u8>> FloorIn(const DemoMap& d, u8 x0, u8 z0, u8 x1, u8 z1) {
    std::vector<std::pair<u8, u8>> band;
    for (u8 x = x0; x <= x1; ++x)
        for (u8 z = z0; z <= z1; ++z)
            if (!d.map.cells[x * d.map.sizeZ + z].shapes.empty()) band.push_back({x, z});
    return band;
}

namespace {

// The altar at cell (x, z) where the demo's story ends: cold while the
// cellar's warden wakes; once it is beaten, stepped on, it asks whether to
// end the journey, and the ending begins.
void AddEndingAltar(DemoMap* d, u8 x, u8 z) {
    datakit::CellDesc& cell = d->map.cells[x * d->map.sizeZ + z];
    cell = Floor(LIGHT_BRICK);
    u8 event = static_cast<u8>(d->map.events.size());
    cell.eventEntries = {{event, 0, 255}};
    d->map.events.push_back(Touch(static_cast<u8>(d->scripts.size() + 1)));
    d->scripts.push_back(Labelled([x, z](ScriptBuilder& s) {
        s.Add(IfFlag(FLAG_WARDEN_BEATEN, s.At("glows"), s.At("cold")));
        s.Label("cold");
        SayAndEnd(s,
                  "s\"The old altar is cold and dark.\"rs\"Below the old cellar its warden still wakes.\"");
        s.Label("glows");
        // The three come to stand beside the one on the altar's step, all
        // four in a row along the wall: one in front would stand over the
        // one behind, as the eye looks down from the south.
        s.Add(ShowWholeParty());
        s.Add(Walk({{.number = 1, .x = At(x - 1), .z = At(z)},
                    {.number = 2, .x = At(x + 1), .z = At(z)},
                    {.number = 3, .x = At(x + 2), .z = At(z)}}));
        s.Add(Say("s\"The old altar glows; the four stand together.\"rs\"Alden: The road parted us, "
                  "and brought us back.\"rs\"Here the road of this tale comes to its end.\""));
        s.Add(Ask("End the journey\nNot yet", {s.At("end"), s.At("later")}));
        s.Label("later");
        s.Add(PlaceParty({1, 0, 0, PLACE_KEEP_SHEET, 2, 0, 0, PLACE_KEEP_SHEET, 3, 0, 0, PLACE_KEEP_SHEET}));
        s.Add(ShowLeaderOnly());
        s.Add(Goto(END));
        s.Label("end");
        s.Add({Code(EVCMD_ENDING, SUB_CODE_NONE), EventBlock({})});
    }));
}

// The town's store and its supply station: their keepers stand in the
// street, the storekeeper below the north-west house and the quartermaster
// by the square's north-east corner (the elder stands below the north-east
// house). Each opens when spoken to. The
// store sells something of every kind and has its word for a visit that
// bought nothing.
void AddShops(DemoMap* d) {
    u8 event = static_cast<u8>(d->map.events.size());
    u8 script = static_cast<u8>(d->scripts.size() + 1);
    d->map.events.push_back(Person(script, 1));
    d->map.events.push_back(Person(static_cast<u8>(script + 1), 3));
    d->scripts.push_back(Labelled([](ScriptBuilder& s) {
        s.Add(Say("s\"Welcome to the Aldermere store! I'm Tamsin.\"rs\"Blades, guns, clothes, charms and "
                  "salves.\""));
        std::vector<u8> list = {1, s.At("nothing")};
        for (auto [category, id] : TownStoreGoods()) {
            list.push_back(category);
            list.push_back(id);
        }
        s.Add({Code(EVCMD_SHOP, SHOP_GOODS), EventBlock({}, list)});
        SayAndEnd(s, "s\"Thank you kindly! Mind how you go.\"");
        s.Label("nothing");
        s.Add(Say("s\"Nothing caught your eye? Come again.\""));
    }));
    d->scripts.push_back(
        {.commands = {Say("s\"Brannock, quartermaster. Energy cells, bullets\"rs\"and rifle rounds, "
                          "sold by the unit.\"rs\"How many will you take?\""),
                      {Code(EVCMD_SHOP, SHOP_SUPPLY_STATION), EventBlock({}, {0})},
                      Say("s\"Safe travels. Come back when you run low.\"")}});
    AddPerson(d, {STORE_KEEPER, {.x = At(2), .z = At(4), .event = event}});
    AddPerson(d, {QUARTERMASTER, {.x = At(12), .z = At(5), .event = static_cast<u8>(event + 1)}});
}

DemoMap Town() {
    DemoMap d;
    d.name = TOWN_MAP;
    d.map = BaseMap(TUNE_MORNING, "gnd_00");
    // Behind each house (north of it, where the camera would see a player
    // only through its roof) lies a bed of shrubs nobody walks in.
    // clang-format off
    LayCells(&d.map, {
        "######4444######",
        "#,ttt.....ttt.,#",
        "#,HHH.....HHH.,#",
        "#,HHH.....HHH..#",
        "#.............,#",
        "#..,,......,,..#",
        "#.....,,,,.....#",
        "#.....,..,.....#",
        "#.....,,,,.....#",
        "#.ttt......ttt.#",
        "#.HHH......HHH.#",
        "#.HHH..........#",
        "#..............#",
        "#::..........::#",
        "#:::........:::#",
        "nnnnnnnnnnnnnnnn",
        "vvvvvvvvvvvvvvvv",
        "vvvvvvvvvvvvvvvv",
        "vvvvvvvvvvvvvvvv",
    }, '=');
    // Fields, trees and the roofs of farms beyond the east wall.
    LayCellsBeyondTheEast(&d.map, {
        "vTTvyyyyTTT",
        "vTTvyyyyTTT",
        "vvvvyyyyvTT",
        "vHHvvvvvvTT",
        "vHHvTTvHHvv",
        "vvvvTTvHHvv",
        "vyyyvvvvvTT",
        "vyyyvTTvTTT",
        "vyyyvTTvTTT",
        "vvvvvvvvvvv",
        "vTTvHHvyyyy",
        "vTTvHHvyyyy",
        "vvvvvvvyyyy",
        "vyyyvTTvvvv",
        "vyyyvTTvHHv",
        "vyyyvvvvHHv",
        "vvvvvTTvvvv",
        "vTTvvTTvyyy",
        "vTTvvvvvyyy",
    });
    // clang-format on
    d.map.sheets = {"npc_00", "npc_01", "npc_02", "lamp_00", "lamp_01"};
    // The ground boxes the scenery switches between, then the arena's
    // backdrop of the tall grass in the southern corners, that the elder
    // warns of.
    d.map.groundVariants = {"gnd_01", "gnd_00", "bg_00"};
    d.map.encounterGroups = {GroupFile(GROUP_TWO_SLIMES), GroupFile(GROUP_SLIME_AND_BAT)};
    // At a walk of 8 a frame the walked distance passes 224 to 255 about
    // every 1.2 seconds, and about one check in seventeen starts a battle: one
    // every 20 seconds or so of walking in the grass.
    d.map.zones = {{.groups = ZoneGroups(&d.map, {GROUP_TWO_SLIMES, GROUP_TWO_SLIMES, GROUP_SLIME_AND_BAT}),
                    .minSteps = ENCOUNTER_WALK_MIN,
                    .maxSteps = ENCOUNTER_WALK_MAX,
                    .chance = GRASS_ENCOUNTER_CHANCE}};
    d.map.startEvent = 0;
    EventCondition firstVisit{.type = CONDITION_VARIABLE_RANGE, .params = {VAR_STORY_BEGUN, 0, 0, 0}};
    EventCondition metElder = WhenFlagSet(FLAG_ELDER_MET);
    EventCondition dusk = WhenFlagSet(DUSK);
    d.map.events = {
        // The map's start on a new game: the story begins, and the player
        // is shown where the game put it. Once the lamps are lit, every
        // start of the town (after a battle, on coming back) brings the
        // dusk back, as entering a map gives it daylight.
        {{.script = TOWN_STORY_BEGINS, .conditions = {firstVisit}},
         {.script = TOWN_DUSK_STARTS, .conditions = {dusk}}},
        // Wenna greets the day, or the evening once the lamps burn.
        {{.script = WENNA_MORNING, .sheet = 1, .facing = FACE_DOWN},
         {.script = WENNA_EVENING, .sheet = 1, .facing = FACE_DOWN, .conditions = {dusk}}},
        {{.script = ELDER_FIRST_WORDS, .sheet = 2, .facing = FACE_DOWN},
         {.script = ELDER_SELLS_SALVES, .sheet = 2, .facing = FACE_DOWN, .conditions = {metElder}}},
        Person(CHILD_AT_PLAY, 3),
        Touch(TOWN_GATE_TO_MEADOW),
        Person(LAMPLIGHTER_ASKS, 2),
        // The lamps: dark by day, lit at dusk; nothing to say.
        {{.sheet = 4, .facing = FACE_DOWN}, {.sheet = 5, .facing = FACE_DOWN, .conditions = {dusk}}},
    };
    const std::vector<NumberedScript> scripts = {
        {TOWN_STORY_BEGINS, {.commands = {DayLight(), SetVariable(VAR_STORY_BEGUN, 1)}}},
        Labelled<WENNA_MORNING>([](ScriptBuilder& s) {
            s.Add(IfFlag(FLAG_ELDER_MET, s.At("met"), s.At("new")));
            s.Label("new");
            s.Add(Say("s\"Good morning! I'm Wenna, of Aldermere.\"rs\"Elder Hale is by the north-east "
                      "house.\""));
            s.Add(SetFlag(FLAG_WENNA_GREETED));
            s.Add(Goto(END));
            s.Label("met");
            s.Add(Say("s\"You met the elder? The road north crosses the\"rs\"meadow to the shrine. He means "
                      "well.\""));
            s.Add(SetFlag(FLAG_WENNA_GREETED));
        }),
        Labelled<ELDER_FIRST_WORDS>([](ScriptBuilder& s) {
            s.Add(Say("s\"I am Hale, the elder of Aldermere.\"rs\"So the road parted the four of you. "
                      "The others\"rs\"wait out there, each alone.\""));
            s.Add(
                Say("s\"Meet again at the ring of old stones,\"rs\"on the open plain east of the shrine.\""));
            s.Add(Say(
                "s\"The cold in the old cellar is its warden's doing.\"rs\"Face it together, not alone.\""));
            s.Add(SetFlag(FLAG_ELDER_MET));
            // A new game holds four: the gift comes while there is room for all of it.
            s.Add(IfFewerItems(ITEM_USABLE, SALVE, ITEM_QUANTITY_LIMIT + 1 - ELDER_GIFT_SALVES, s.At("give"),
                               END));
            s.Label("give");
            s.Add(GiveItem(ITEM_USABLE, SALVE, ELDER_GIFT_SALVES));
            s.Add(GiveMoney(ELDER_GIFT_MONEY));
            s.Add(Sound(SOUND_SWORD_SWING));
            s.Add(Say("s\"Here, two more salves and a few coins for the road.\""));
        }),
        Labelled<ELDER_SELLS_SALVES>([](ScriptBuilder& s) {
            s.Add(AddToVariable(VAR_ELDER_VISITS, 1));
            s.Add(IfVariableAtLeast(VAR_ELDER_VISITS, 3, s.At("often"), s.At("once")));
            s.Label("often");
            s.Add(Say("s\"You again? Fine, fine. Salves are still " + std::to_string(ELDER_SALVE_PRICE) +
                      " coins.\""));
            s.Add(Goto(s.At("shop")));
            s.Label("once");
            s.Add(Say("s\"Back already? Salves are " + std::to_string(ELDER_SALVE_PRICE) +
                      " coins apiece,\"rs\"if you need more.\""));
            s.Label("shop");
            s.Add(Ask("Buy a salve\nNo, thank you", {s.At("buy"), s.At("bye")}));
            s.Label("buy");
            s.Add(IfCannotPay(ELDER_SALVE_PRICE, s.At("poor")));
            s.Add(GiveMoney(-ELDER_SALVE_PRICE));
            s.Add(GiveItem(ITEM_USABLE, SALVE, 1));
            SayAndEnd(s, "s\"Here you are. Use it well.\"");
            s.Label("poor");
            SayAndEnd(s, "s\"Not enough coins, I'm afraid.\"");
            s.Label("bye");
            s.Add(Say("s\"Then go and ask my neighbour what she knows.\""));
            // Her first page's script, as though she were spoken to.
            s.Add(HandOverTo(WENNA, 0));
        }),
        Labelled<CHILD_AT_PLAY>([](ScriptBuilder& s) {
            s.Add(Draw({1, s.At("race"), 1, s.At("lamps"), 1, s.At("shawl")}));
            s.Label("race");
            s.Add(Say("s\"Race you to the fountain! ...You are too slow!\""));
            s.Add(Walk({{.kind = WALK_PERSON, .number = CHILD, .flags = WALK_FAST, .x = At(5), .z = At(6)}}));
            s.Add(TurnPerson(CHILD, TURN_RIGHT));
            s.Add(Goto(END));
            s.Label("lamps");
            s.Add(Say("s\"Did you see the lamplighter? He talks to his lamps!\""));
            s.Add(TurnPerson(CHILD, TURN_UP));
            s.Add(Goto(END));
            s.Label("shawl");
            // In the shawl, still turned to the one she speaks to: a facing
            // past the table keeps the one the talk gave her.
            s.Add(ShowPerson(CHILD, WENNAS_FIGURE, KEEP_FACING));
            s.Add(Wait(12));
            s.Add(Say("s\"Fooled you? I'm wearing my sister's shawl!\""));
        }),
        {TOWN_GATE_TO_MEADOW, {.commands = {Travel(MEADOW_MAP, At(10), At(23), FACE_UP)}}},
        Labelled<LAMPLIGHTER_ASKS>([](ScriptBuilder& s) {
            s.Add(IfFlag(DUSK, s.At("lit"), s.At("day")));
            s.Label("day");
            s.Add(Say("s\"Evening comes early in Aldermere.\"rs\"Shall I light the lamps?\""));
            s.Add(Ask("Yes, please\nNot yet", {s.At("yes"), s.At("no")}));
            s.Label("yes");
            s.Add(Sound(SOUND_HEAVY_SLASH));
            s.Add(SetFlag(DUSK));
            for (const CommandDesc& c : DuskFalls())
                s.Add(c);
            // The lamps' lit page is only chosen once the talk ends: shown
            // lit now, they burn while he says so.
            for (u8 lamp : TOWN_LAMPS)
                s.Add(ShowPerson(lamp, LAMP_LIT, KEEP_FACING));
            SayAndEnd(s, "s\"There. The lamps are lit.\"rs\"They will burn all night.\"");
            s.Label("no");
            SayAndEnd(s, "s\"As you like. Come back when the sun is low.\"");
            s.Label("lit");
            s.Add(Say("s\"A fine evening, isn't it?\"rs\"Shall I put the lamps out?\""));
            s.Add(Ask("Yes, please\nNo, leave them", {s.At("out"), s.At("keep")}));
            s.Label("out");
            s.Add(ClearFlag(DUSK));
            s.Add(Tint(0, 16, 12, 48));
            s.Add(DayLight());
            s.Add(Ground(1));
            for (u8 lamp : TOWN_LAMPS)
                s.Add(ShowPerson(lamp, LAMP_DARK, KEEP_FACING));
            SayAndEnd(s, "s\"Out they go. Good morning!\"");
            s.Label("keep");
            s.Add(Say("s\"They will burn till you say so.\""));
        }),
        // The town's start once the lamps are lit.
        {TOWN_DUSK_STARTS, {.commands = DuskFalls()}},
        Labelled<WENNA_EVENING>([](ScriptBuilder& s) {
            s.Add(IfFlag(FLAG_ELDER_MET, s.At("met"), s.At("new")));
            s.Label("new");
            s.Add(Say("s\"Good evening! I'm Wenna, of Aldermere.\"rs\"Elder Hale is by the north-east "
                      "house.\""));
            s.Add(SetFlag(FLAG_WENNA_GREETED));
            s.Add(Goto(END));
            s.Label("met");
            s.Add(Say("s\"The lamps are lit. The road north crosses the\"rs\"meadow to the shrine; mind it "
                      "after dark.\""));
            s.Add(SetFlag(FLAG_WENNA_GREETED));
        }),
    };
    SetScripts(&d, scripts);
    // The villager in the square, the elder by the houses, a child running
    // about between them, the lamplighter below the square.
    // Four lamps stand about the square.
    const std::vector<NumberedPerson> people = {
        {WENNA, {.x = At(7), .z = At(8), .event = 1}},
        {ELDER, {.x = At(10), .z = At(4), .event = 2}},
        {CHILD,
         {.x = At(5),
          .z = At(3),
          .moveMode = WANDERS,
          .params = Within({.x = 64, .z = 96, .width = 224, .depth = 96}),
          .event = 3}},
        {LAMPLIGHTER, {.x = At(9), .z = At(9), .event = 5}},
        {TOWN_LAMPS[0], {.x = At(4), .z = At(8), .event = 6}},
        {TOWN_LAMPS[1], {.x = At(11), .z = At(8), .event = 6}},
        {TOWN_LAMPS[2], {.x = At(4), .z = At(5), .event = 6}},
        {TOWN_LAMPS[3], {.x = At(11), .z = At(5), .event = 6}},
    };
    SetPeople(&d, people);
    d.entrances = {{9, 4}, {7, 1}};
    // In the south-east of the town, off the ways to the square and the
    // gate.
    AddWaystone(&d, 12, 11);
    AddShops(&d);
    LightEveryStart(&d);
    NameScripts(&d, "e_town");
    return d;
}

// The meadow's scripts, 1-based as its pages name them: Perrin's word, and
// the ways out south to the town, down into the cellar and east to the
// shrine.
constexpr u8 PERRIN_TALKS = 1, MEADOW_TO_TOWN = 2, MEADOW_TO_CELLAR = 3, MEADOW_TO_SHRINE = 4;

DemoMap Meadow() {
    DemoMap d;
    d.name = MEADOW_MAP;
    d.map = BaseMap(TUNE_MEADOWS, "gnd_00");
    // From the grass where Sera waits (cell (18, 19)) the meadow runs five
    // rows on south to the town's gate, more than the camera's margin: she
    // is seen in the middle of the view, not lying at its bottom edge. The
    // east path's way out has grass either side, not a tree or a hedge: a
    // walker along the path's edge has a corner past it, and would stop
    // there a step short of the way out.
    // clang-format off
    LayCells(&d.map, {
        "TTrooTTTTTTTTTTTTTTTT",
        "T;r66r;;;;;;;;;;;;;;T",
        "T;r66r;;;TT;;;;;;;;;T",
        "T;;==;;;;TT;;;;;TT;;T",
        "T;;==;;;;;;;;;;;TT;;T",
        "T;;=====;;;;;;;;;;;;T",
        "TT;;;;;=;;;;TT;;;;;;T",
        "TT;;;;;=;;;;TT;;;;;;T",
        "T;;;;;;=;;;;;;;;;;;;T",
        "TTT;;;;=;;;;;;;;;;;;T",
        "TTT;;;;=;;;;;;;;;;;;;",
        "T;;;;;;=============7",
        "T;;;;;;=============7",
        "T;;;;;;;;;==;;;;;;;;;",
        "T;;;;;;;;;==;;;;TT;;T",
        "T;;;;;;;;;==;;;;TT;;T",
        "T;;;TT;;;;==;;;;;;;;T",
        "T;;;TT;;;;==;;;;;;;;T",
        "T;;;;;;;;;==;;;;;;;;T",
        "T;;;;;;;;;==;;;;;;;;T",
        "T;;;;;;;;;==;;;;;;;;T",
        "T;;;;;;;;;==;;;;;;;;T",
        "T;;;;;;;;;==;;;;;;;;T",
        "T;;;;;;;;;==;;;;;;;;T",
        "ttttttttt5555tttttttt",
        "vvvvvvvvvqqqqvvvvvvvv",
        "vvvvvvvvvqqqqvvvvvvvv",
        "vvvvvvvvvqqqqvvvvvvvv",
    }, '=');
    // Past the way out at the path's east end, the path goes on between
    // two pillars to the shrine's open west door.
    LayCellsBeyondTheEast(&d.map, {
        "TTTTvvvvTT",
        "vvvvvvvvvv",
        "vTTvvvvvvv",
        "vTTvvvvTTv",
        "vvvvvvvTTv",
        "vvvvvvvvvv",
        "TTvvvvvvvv",
        "vHHHHHHHvv",
        "vHHHHHHHvv",
        "vHHHHHHHvv",
        "PHHHHHHHvv",
        "qJHHHHHHvv",
        "qJHHHHHHvv",
        "PHHHHHHHvv",
        "vHHHHHHHvv",
        "vHHHHHHHvv",
        "vHHHHHHHvv",
        "vvvvvvvTTv",
        "vTTvvvvTTv",
        "vTTvvvvvvv",
        "vvvvTTvvvv",
        "vvvvTTvvvv",
        "vvvvvvvvvv",
        "vvvvvvvvvv",
        "tttttttttt",
        "vvvvvvvvvv",
        "vvvvvvvvvv",
        "vvvvvvvvvv",
    });
    // clang-format on
    // The way down into the cellar: the path leads up to a flight of steps
    // between low kerbs, all of it a way in, that goes on down into the
    // dark under the trees.
    for (datakit::CellDesc& c : d.map.cells)
        if (!c.eventEntries.empty() && c.eventEntries[0][0] == 6) c.layers[0][2] = CELLAR_STEPS;
    d.map.sheets = {"npc_00"};
    d.map.encounterGroups = {GroupFile(GROUP_TWO_SLIMES), GroupFile(GROUP_SLIME_AND_BAT),
                             GroupFile(GROUP_BEETLE_AND_BATS), GroupFile(GROUP_GREY_WOLF),
                             GroupFile(GROUP_TWIN_SLIME)};
    d.map.groundVariants = {"bg_00"};
    // As often as in the town's grass; the paths are safe.
    d.map.zones = {{.groups = ZoneGroups(&d.map, {GROUP_TWO_SLIMES, GROUP_TWO_SLIMES, GROUP_SLIME_AND_BAT,
                                                  GROUP_BEETLE_AND_BATS, GROUP_GREY_WOLF, GROUP_TWIN_SLIME}),
                    .minSteps = ENCOUNTER_WALK_MIN,
                    .maxSteps = ENCOUNTER_WALK_MAX,
                    .chance = GRASS_ENCOUNTER_CHANCE}};
    d.map.events = {Person(PERRIN_TALKS, 1), {}, {}, {}, {}, Touch(MEADOW_TO_TOWN), Touch(MEADOW_TO_CELLAR),
                    Touch(MEADOW_TO_SHRINE)};
    const std::vector<NumberedScript> scripts = {
        {PERRIN_TALKS,
         {.commands =
              {Say("s\"Lovely day for a walk. I'm Perrin, just passing\"rs\"through. The shrine lies east, "
                   "along the path,\"rs\"and the old cellar is up in the north-west.\""),
               Say("s\"Slimes and bats hide in the grass, and a beetle or two.\"rs\"I have beaten the grass "
                   "about here: they will lie low\"rs\"while you are on the meadow.\""),
               Encounters(255, 255, PERRIN_ENCOUNTER_CHANCE)}}},
        {MEADOW_TO_TOWN, {.commands = {Travel(TOWN_MAP, At(7), At(1), FACE_DOWN)}}},
        {MEADOW_TO_CELLAR, {.commands = {Travel(CELLAR_MAP, At(2), At(10), FACE_UP)}}},
        {MEADOW_TO_SHRINE,
         {.commands = {ClearFlag(FLAG_SHRINE_FROM_PLAIN), Travel(SHRINE_MAP, At(1), At(4), FACE_RIGHT)}}},
    };
    SetScripts(&d, scripts);
    // A traveller wandering the crossing of the paths.
    SetPeople(&d, {{PERRIN,
                    {.x = At(12),
                     .z = At(10),
                     .moveMode = WANDERS,
                     .params = Within({.x = 288, .z = 256, .width = 256, .depth = 160}),
                     .event = 0}}});
    d.entrances = {{18, 19}, {10, 23}, {3, 3}, {19, 11}};
    // Across the whole meadow, a few steps north of the town's gate: once
    // the elder has spoken, whoever comes up from the south meets its
    // grass's worst once, on the way.
    AddAmbush(&d, FloorIn(d, 1, 20, 19, 20), FIRST_GROUND, GROUP_BEETLE_AND_BATS, MEADOW_AMBUSH_LEVEL,
              FLAG_ELDER_MET, FLAG_MEADOW_AMBUSH,
              "s\"Bats burst out of the tall grass,\"rs\"and a beetle scuttles after them!\"");
    LightEveryStart(&d);
    NameScripts(&d, "e_mead");
    return d;
}

// The cellar's scripts, 1-based as its pages name them: the lost man found, the
// stairs up to the meadow, the warden's corner.
constexpr u8 LOST_MAN_FOUND = 1, CELLAR_STAIRS_UP = 2, WARDEN_STIRS = 3;

// HP and AP full, cured: as the priest's rest leaves the party.
void MakeWhole(ScriptBuilder& s) {
    s.Add(ChangeGauge(PARTY_GAUGE_HP, 0x7FFFFFFF));
    s.Add(ChangeGauge(PARTY_GAUGE_AP, 0x7FFFFFFF));
    s.Add(ChangeGauge(PARTY_GAUGE_POISON, 1));
    s.Add(ChangeGauge(PARTY_GAUGE_PARALYSIS, 1));
}

// The far corner of the cellar: the warden and its wisps, too strong for a
// character alone; once the four have met they may face it, once beaten it
// is gone for good, from the moment the fight is over; a lost fight wakes
// the party at the foot of the stairs, whole. The four face it whole, too:
// the cellar's band lies in wait on the way to this corner, and what it
// cost a party new to battle would decide the last fight before it began.
ScriptDesc CellarWarden() {
    return Labelled([](ScriptBuilder& s) {
        s.Add(IfFlag(FLAG_WARDEN_BEATEN, END, s.At("stirs")));
        s.Label("stirs");
        s.Add(IfFlag(FLAG_PARTY_MET, s.At("four"), s.At("alone")));
        s.Label("alone");
        SayAndEnd(s, "s\"Frost bites at you here. The warden's cold\"rs\"is too strong to face alone.\"");
        s.Label("four");
        s.Add(Say(
            "s\"Frost creeps over the stones. The warden of the\"rs\"cellar turns its cold eyes on you.\""));
        s.Add(Ask("Face it\nStep back", {s.At("fight"), END}));
        s.Label("fight");
        MakeWhole(s);
        s.Add(Say("s\"You close ranks against the frost and\"rs\"catch your breath, whole and ready.\""));
        s.Add(Battle(GROUP_CELLAR_WARDEN, WARDEN_LEVEL, s.At("lost")));
        s.Add(SetFlag(FLAG_WARDEN_BEATEN));
        s.Add(HidePerson(WARDEN));
        s.Add(Encounters(255, 255, 0));
        SayAndEnd(s, "s\"The cold drains out of the cellar. It is quiet again.\"");
        // Woken as the priest's rest leaves the party.
        s.Label("lost");
        MakeWhole(s);
        // Said before the transfer: the transfer ends the script.
        s.Add(Say(
            "s\"The cold closes over you. You wake at the foot of\"rs\"the stairs, chilled but whole.\""));
        s.Add(Travel(CELLAR_MAP, At(2), At(10), FACE_UP));
    });
}

DemoMap Cellar() {
    DemoMap d;
    d.name = CELLAR_MAP;
    d.map = BaseMap(TUNE_CELLAR, "gnd_01");
    // Steeper than outside: the corridors run between walls, and from lower
    // down the wall on the near side would hide whoever walks behind it.
    d.map.cameraValues = {0, 208, 124, 0, 0, 124};
    // clang-format off
    LayCells(&d.map, {
        "WWWWWWWWWWWWWWWW",
        "Wkkkkkkkkkkkk99W",
        "Wkkkkkkkkkkkk99W",
        "WkkVVkkVVkkVVkkW",
        "WkkVVkkVVkkVVkkW",
        "WkkkkkkkkkkkkkkW",
        "WkkkkkkkkkkkkkkW",
        "WkkVVkkVVkkVVkkW",
        "WkkVVkkVVkkVVkkW",
        "WddkkkkkkkkkkkkW",
        "WddddkkkkkkkkkkW",
        "w88wwwwwwwwwwwww",
        "xssxxxxxxxxxxxxx",
        "xssxxxxxxxxxxxxx",
        "xssxxxxxxxxxxxxx",
    }, 'S');
    // clang-format on
    d.map.sheets = {"npc_00", "wd_00"};
    // The warden's corner asks when it is stepped on, and again at each
    // press of the button while the player stands there.
    EventCondition pressed{.type = CONDITION_ACTION_BUTTON};
    const std::vector<PageDesc> corner = {{.script = WARDEN_STIRS},
                                          {.script = WARDEN_STIRS, .conditions = {pressed}}};
    d.map.events = {Person(LOST_MAN_FOUND, 1), {}, {}, {}, {}, {}, {}, {}, Touch(CELLAR_STAIRS_UP), corner};
    // The far corner's battle and the haunted floor's are fought in the
    // cellar's own arena. The floor's monsters come in threes, a
    // pair or three; as often as in the meadow's grass. Walking the floor
    // at the foot of the stairs, by the way out, and at the warden's
    // corner meets nothing.
    d.map.groundVariants = {"bg_00", "bg_15"};
    d.map.encounterGroups = {GroupFile(GROUP_CRAB_AND_IMPS), GroupFile(GROUP_CRAB_AND_GHOST),
                             GroupFile(GROUP_GHOST_AND_IMPS)};
    d.map.zones = {
        {.groups = ZoneGroups(&d.map, {GROUP_CRAB_AND_IMPS, GROUP_CRAB_AND_GHOST, GROUP_GHOST_AND_IMPS}),
         .minSteps = ENCOUNTER_WALK_MIN,
         .maxSteps = ENCOUNTER_WALK_MAX,
         .chance = GRASS_ENCOUNTER_CHANCE}};
    // The warden's corner is frosted over, and every frosted stone asks:
    // whichever a player steps on first, from whichever side, wakes it.
    for (datakit::CellDesc& c : d.map.cells)
        if (!c.eventEntries.empty() && c.eventEntries[0][0] == 9) {
            c.background = SECOND_GROUND;
            c.layers[0][2] = FROSTED_FLAGS;
        }
    // A battle takes its arena from the cell the party stands on: the
    // warden is spoken to from the frosted cells beside it too, and every
    // battle down here is fought in the cellar's own arena.
    for (datakit::CellDesc& c : d.map.cells)
        if (c.background == 0) c.background = SECOND_GROUND;
    // Found, the lost man hands over his lantern and goes: along the foot
    // of the cellar to its stairs and up them, out of everyone's way.
    const std::vector<NumberedScript> scripts = {
        {LOST_MAN_FOUND,
         {.commands =
              {Say("s\"I came down for the old lantern and lost my way.\"rs\"Is the way out behind you?\""),
               SetCamera(2, {0, 144, 88, 0, 0, 88}),
               Say("s\"Here, take the lantern and hold it close.\"rs\"There, now you can see.\""),
               Say("s\"The cold comes from the far corner. I would not\"rs\"go there alone. "
                   "I am going home.\""),
               Walk({{.kind = WALK_PERSON, .number = LOST_MAN, .flags = WALK_FAST, .x = At(5), .z = At(10)}}),
               Walk({{.kind = WALK_PERSON, .number = LOST_MAN, .flags = WALK_FAST, .x = At(2), .z = At(10)}}),
               Walk({{.kind = WALK_PERSON, .number = LOST_MAN, .flags = WALK_FAST, .x = At(2), .z = At(11)}}),
               HidePerson(LOST_MAN), SetFlag(FLAG_LOST_MAN_GONE)}}},
        {CELLAR_STAIRS_UP, {.commands = {Travel(MEADOW_MAP, At(3), At(3), FACE_DOWN)}}},
        {WARDEN_STIRS, CellarWarden()},
    };
    SetScripts(&d, scripts);
    SetPeople(&d, {{LOST_MAN, {.x = At(6), .z = At(9), .event = 0}}});
    EventCondition gone = WhenFlagSet(FLAG_LOST_MAN_GONE);
    d.map.events[0].push_back({.conditions = {gone}});
    // No random battles down here until the four have met, nor once the
    // warden is beaten: the cold has drained out of the cellar.
    QuietUntilThePartyMeets(&d, 1);
    EventCondition beaten = WhenFlagSet(FLAG_WARDEN_BEATEN);
    d.map.events[1].push_back({.script = d.map.events[1][0].script, .conditions = {beaten}});
    d.entrances = {{13, 7}, {2, 10}};
    // Across the open middle of the cellar, between the stairs and the
    // warden's corner: once the four have met, the cold sends its own.
    AddAmbush(&d, FloorIn(d, 1, 6, 14, 6), SECOND_GROUND, GROUP_GHOST_AND_IMPS, CELLAR_AMBUSH_LEVEL,
              FLAG_PARTY_MET, FLAG_CELLAR_AMBUSH,
              "s\"A candle ghost drifts out of the dark,\"rs\"imps at its heels!\"");
    // The warden itself stands in its corner, on the corner's far cell,
    // until it is beaten: spoken to, it asks as the corner does.
    d.map.events.push_back(
        {{.script = WARDEN_STIRS, .sheet = 2, .facing = FACE_DOWN}, {.conditions = {beaten}}});
    AddPerson(&d, {WARDEN, {.x = At(14), .z = At(1), .event = static_cast<u8>(d.map.events.size() - 1)}});
    LightEveryStart(&d);
    NameScripts(&d, "e_cell");
    return d;
}

// The shrine's scripts, 1-based as its pages name them: the priest's
// blessing, the west door to the meadow, the east door to the open plain.
constexpr u8 PRIEST_BLESSES = 1, SHRINE_WEST_DOOR = 2, SHRINE_EAST_DOOR = 3;

DemoMap Shrine() {
    DemoMap d;
    d.name = SHRINE_MAP;
    d.map = BaseMap(TUNE_MORNING, "gnd_00");
    // Each door (west to the meadow, east to the plain) fills its wall from
    // one pillar to the other: the field moves by whole steps of the walk,
    // and walking straight at the wall anywhere between them goes out.
    // clang-format off
    LayCells(&d.map, {
        "##############",
        "#pppppppppppp#",
        "#pPppppppppPp#",
        "9pppppppppppp8",
        "9pppppppppppp8",
        "9pppppppppppp8",
        "9pppppppppppp8",
        "npPppppppppPpn",
        "#pppppppppppp#",
        "nnnnnnnnnnnnnn",
        "vvvvvvvvvvvvvv",
        "vvvvvvvvvvvvvv",
        "vvvvvvvvvvvvvv",
    }, '=');
    // clang-format on
    d.map.sheets = {"npc_03", "glow_00"};
    d.map.events = {Person(PRIEST_BLESSES, 1), {}, {}, {}, {}, {}, {}, {}, Touch(SHRINE_EAST_DOOR),
                    Touch(SHRINE_WEST_DOOR)};
    const std::vector<NumberedScript> scripts = {
        Labelled<PRIEST_BLESSES>([](ScriptBuilder& s) {
            s.Add(Say("s\"Peace be with you. I am Ysolde, priest of this\"rs\"shrine. Rest here a while.\""));
            s.Add(NoEncounterOverride());
            // The rest plays the slow "The Cellar"; the shrine's own tune
            // comes back after it.
            s.Add(Music(TUNE_CELLAR));
            // The rest is a quiet scene that no key shortens: said first, so
            // it is not taken for a game that has stopped.
            s.Add(Say("s\"Ysolde prays over you in silence.\"rs\"Rest a moment...\""));
            // The companions come to rest beside the one who leads only once
            // the four have met; a member travelling alone rests alone.
            s.Add(IfFlag(FLAG_PARTY_MET, s.At("gather"), s.At("rest")));
            s.Label("gather");
            s.Add(ShowWholeParty());
            s.Add(Walk({{.number = 1, .x = At(6), .z = At(3)},
                        {.number = 2, .x = At(8), .z = At(3)},
                        {.number = 3, .x = At(7), .z = At(4)}}));
            s.Label("rest");
            MakeWhole(s);
            // A quiet moment in the shrine's own view: the camera's sweep
            // would pass under the floor and show the party from below.
            s.Add(Wait(90));
            s.Add(Say("s\"Rested and whole again.\""));
            s.Add(IfFlag(FLAG_PARTY_MET, s.At("part"), s.At("blessed")));
            s.Label("part");
            s.Add(PlaceParty(
                {1, 0, 0, PLACE_KEEP_SHEET, 2, 0, 0, PLACE_KEEP_SHEET, 3, 0, 0, PLACE_KEEP_SHEET}));
            s.Add(ShowLeaderOnly());
            s.Label("blessed");
            s.Add(Music(TUNE_MORNING));
            s.Add(IfAllSixShields(s.At("fuse")));
            // Back to the door the party came in by.
            s.Add(IfFlag(FLAG_SHRINE_FROM_PLAIN, s.At("east"), s.At("west")));
            s.Label("east");
            s.Add(Say("s\"The east door opens on the plain. Go in peace;\"rs\"let the light take you to the "
                      "door.\""));
            s.Add(Flash(At(12), At(4), FACE_RIGHT));
            s.Label("west");
            s.Add(Say("s\"The west door leads back to the meadow. Go in peace;\"rs\"let the light take you "
                      "to the door.\""));
            s.Add(Flash(At(1), At(4), FACE_LEFT));
            s.Label("fuse");
            s.Add(Say("s\"The six shields you carry... they become one!\""));
            s.Add(FuseShields());
        }),
        {SHRINE_WEST_DOOR, {.commands = {Travel(MEADOW_MAP, At(19), At(11), FACE_LEFT)}}},
        // East, out onto the open plain.
        {SHRINE_EAST_DOOR, {.commands = {Travel(PLAIN, PlainAt(1), PlainAt(5), FACE_RIGHT)}}},
    };
    SetScripts(&d, scripts);
    SetPeople(&d, {{PRIEST, {.x = At(7), .z = At(1), .event = 0}}});
    d.entrances = {{11, 5}, {1, 4}, {12, 4}};
    // Beside the priest, before the road back.
    AddWaystone(&d, 3, 5);
    AddEndingAltar(&d, 4, 1);
    // Once the warden is beaten, a glow rises from the altar's stone.
    EventCondition beaten = WhenFlagSet(FLAG_WARDEN_BEATEN);
    d.map.events.push_back({PageDesc{}, {.sheet = 2, .facing = FACE_DOWN, .conditions = {beaten}}});
    AddPerson(&d, {ALTAR_GLOW, {.x = At(4), .z = At(1), .event = static_cast<u8>(d.map.events.size() - 1)}});
    LightEveryStart(&d);
    NameScripts(&d, "e_shri");
    return d;
}

// Where the game resumes after a save made at the ending, and where the far
// plain's travel leads: the garden behind the shrine, its priest's word
// (for a party come either way, the journey ended or not), and the road
// west to the meadow.
// The garden's scripts, 1-based as its pages name them: the road west to
// the meadow, the priest's word.
constexpr u8 GARDEN_ROAD_WEST = 1, PRIEST_FAREWELL = 2;

DemoMap EndingGarden() {
    DemoMap d;
    d.name = GARDEN_MAP;
    d.map = BaseMap(TUNE_FIRST_LIGHT, "gnd_00");
    // clang-format off
    LayCells(&d.map, {
        "############",
        "#,,,,,,,,,,#",
        "#,T,,,,,,T,#",
        "#,,,,,,,,,,#",
        "#,,,,,,,,,,#",
        "#,,,,,,,,,,#",
        "0,,,,,,,,,,#",
        "0,,,,,,,,,,#",
        "n,T,,,,,,T,#",
        "nnnnnnnnnnnn",
        "vvvvvvvvvvvv",
        "vvvvvvvvvvvv",
        "vvvvvvvvvvvv",
    }, '=');
    // clang-format on
    d.map.sheets = {"npc_03"};
    d.map.events = {Touch(GARDEN_ROAD_WEST), Person(PRIEST_FAREWELL, 1)};
    const std::vector<NumberedScript> scripts = {
        {GARDEN_ROAD_WEST, {.commands = {Travel(MEADOW_MAP, At(19), At(11), FACE_LEFT)}}},
        {PRIEST_FAREWELL,
         {.commands = {Say("s\"The road has brought you round to the garden,\"rs\"and still it calls you. "
                           "It runs west, to the meadow.\""),
                       Say("s\"Thank you for walking this far with us.\"")}}},
    };
    SetScripts(&d, scripts);
    SetPeople(&d, {{GARDEN_PRIEST, {.x = At(6), .z = At(4), .event = 1}}});
    d.entrances = {{4, 3}};
    LightEveryStart(&d);
    NameScripts(&d, "e_end");
    return d;
}

// ---- Music --------------------------------------------------------------------------

// A map's tune: its title and tempo, the General MIDI programs of its lead,
// its pad and its bass, and their notes.
struct Tune {
    const char* title = "";
    u32 microsPerQuarter = 500000;
    u8 lead = 0, pad = 0, bass = 0;
    const char* melody = "";   // sixteenths, four bars of 16 a line
    const char* chords[8]{};   // one per bar: three keys
    const char* bassLine = ""; // one note per bar
};

// In the order of their numbers, from TUNE_MORNING.
constexpr u32 TUNE_COUNT = TUNE_FIRST_LIGHT + 1 - TUNE_MORNING;

const Tune TUNES[TUNE_COUNT] = {
    {.title = "Morning in Aldermere",
     .microsPerQuarter = 500000,
     .lead = 71,
     .pad = 48,
     .bass = 32,
     .melody = "G5:4 A5:2 B5:2 D6:4 B5:4  A5:4 G5:2 E5:2 D5:8  E5:4 G5:2 A5:2 B5:4 A5:4  G5:12 r:4 "
               "B5:4 C6:2 D6:2 E6:4 D6:4  C6:4 B5:2 A5:2 G5:8  A5:4 B5:2 A5:2 G5:4 E5:4  D5:12 r:4",
     .chords = {"G3 B3 D4", "C4 E4 G4", "E3 G3 B3", "D4 F#4 A4", "G3 B3 D4", "A3 C4 E4", "C4 E4 G4",
                "D4 F#4 A4"},
     .bassLine = "G2 C3 E2 D3 G2 A2 C3 D3"},
    {.title = "Over the Meadows",
     .microsPerQuarter = 450000,
     .lead = 73,
     .pad = 49,
     .bass = 33,
     .melody = "D5:6 E5:2 F#5:4 A5:4  B5:8 A5:8  G5:4 F#5:4 E5:4 D5:4  E5:12 r:4 "
               "F#5:6 G5:2 A5:4 D6:4  B5:8 A5:8  G5:4 E5:4 F#5:4 E5:4  D5:12 r:4",
     .chords = {"D4 F#4 A4", "G3 B3 D4", "E3 G3 B3", "A3 C#4 E4", "D4 F#4 A4", "G3 B3 D4", "A3 C#4 E4",
                "D4 F#4 A4"},
     .bassLine = "D3 G2 E2 A2 D3 G2 A2 D3"},
    {.title = "The Cellar",
     .microsPerQuarter = 700000,
     .lead = 89,
     .pad = 52,
     .bass = 39,
     .melody = "A4:8 C5:4 B4:4  E4:16  F4:8 E4:4 D4:4  E4:16 "
               "A4:8 B4:4 C5:4  D5:8 C5:8  B4:4 A4:4 G#4:8  A4:16",
     .chords = {"A3 C4 E4", "E3 G#3 B3", "D3 F3 A3", "E3 G#3 B3", "A3 C4 E4", "D3 F3 A3", "E3 G#3 B3",
                "A3 C4 E4"},
     .bassLine = "A2 E2 D2 E2 A2 D2 E2 A2"},
    {.title = "First Light",
     .microsPerQuarter = 600000,
     .lead = 75,
     .pad = 89,
     .bass = 32,
     .melody = "C5:4 F5:4 A5:4 G5:4  F5:8 C5:8  D5:4 F5:4 A5:4 C6:4  A5:12 r:4 "
               "A#5:4 A5:4 G5:4 F5:4  G5:8 C5:8  D5:4 E5:4 G5:4 E5:4  F5:12 r:4",
     .chords = {"F3 A3 C4", "A#3 D4 F4", "D3 F3 A3", "F3 A3 C4", "A#3 D4 F4", "C4 E4 G4", "G3 A#3 D4",
                "F3 A3 C4"},
     .bassLine = "F2 A#2 D2 F2 A#2 C3 G2 F2"},
};

constexpr u32 DIVISION = 768;
constexpr u32 BAR = DIVISION * 4;

} // namespace

std::vector<u8> ComposeMapMidi(u32 tune) {
    const Tune& t = TUNES[tune % TUNE_COUNT];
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
    std::vector<DemoMap> world = {Town(), Meadow(), Cellar(), Shrine(), EndingGarden()};
    for (DemoMap& d : BuildTravelWorld())
        world.push_back(std::move(d));
    for (DemoMap& d : world)
        if (d.fault.empty() && d.map.npcs.size() != PeopleOn(d.name))
            d.fault = d.name + ": " + std::to_string(d.map.npcs.size()) + " people, and " +
                      std::to_string(PeopleOn(d.name)) + " named in DEMO_PEOPLE";
    return world;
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
    bool ok = WriteTravelModels(gameDir);
    for (const DemoMap& d : BuildDemoWorld()) {
        std::string problem;
        if (!EntrancesReachEverything(d, &problem)) {
            std::fprintf(stderr, "mkdemo: %s\n", problem.c_str());
            ok = false;
        }
        if (!d.fault.empty()) {
            std::fprintf(stderr, "mkdemo: %s\n", d.fault.c_str());
            ok = false;
        }
        ok = datakit::WriteMap(gameDir + "map/" + d.name + ".rmd", d.map) && ok;
        for (size_t i = 0; i < d.scripts.size(); ++i)
            ok = datakit::WriteScript(gameDir + "event/" + d.map.eventFiles[i] + ".red", d.scripts[i]) && ok;
    }
    for (u32 tune = 0; tune < TUNE_COUNT; ++tune) {
        const std::string path = "music/" + TuneFile(static_cast<u8>(TUNE_MORNING + tune)) + ".kmp";
        std::vector<u8> smf = ComposeMapMidi(tune);
        datakit::KmpLoop loop{1, 0};
        ok = !smf.empty() && datakit::WriteKmpFile(gameDir + path, smf, TUNES[tune].title, loop) && ok;
    }
    return ok;
}

} // namespace mkdemo
