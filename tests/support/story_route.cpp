#include "support/story_route.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "battle/battle_state.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "input/controller.h"
#include "mkdemo/field_world.h"
#include "platform/input.h"
#include "platform/window.h"
#include "screens/camp_menu.h"
#include "screens/ending.h"
#include "screens/save_session.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace test_support {

namespace {

// ---- The demo's story ---------------------------------------------------------

constexpr u8 MIRA = 3;
using mkdemo::FLAG_CELLAR_AMBUSH;
using mkdemo::FLAG_MEADOW_AMBUSH;
using mkdemo::FLAG_PARTY_MET;
using mkdemo::FLAG_PLAIN_AMBUSH;
using mkdemo::FLAG_WARDEN_BEATEN;
constexpr u8 NO_FLAG = 255;
// The people spoken to, by the names the demo's table of people gives them.
constexpr const char* ELDER = "elder";
constexpr const char* STORE_KEEPER = "storekeeper";
constexpr const char* QUARTERMASTER = "quartermaster";
constexpr const char* TRAVELLER = "Perrin";
constexpr const char* PRIEST = "priest";

constexpr const char* TOWN = "dm_10_7";
constexpr const char* MEADOW = "dm_01_0";
constexpr const char* CELLAR = "dm_15";
constexpr const char* SHRINE = "dm_21";
constexpr const char* PLAIN = "fm_1";
// The title's step that waits for the ring and chooses nothing.
constexpr u8 ANY_ENTRY = 255;

using A = RouteAct;

// The whole path, in the order a player takes it.
const std::vector<RouteStep> WHOLE_PATH = {
    {.act = A::Title, .value = TITLE_NEW_GAME, .chapter = "town"},
    // Aldermere, Alden alone: the elder's tale, the store (a hunting knife),
    // the supply station (energy cells), the waystone's save, a couple of
    // battles in the tall grass of the south-east corner, the north gate.
    {.act = A::Talk, .map = TOWN, .person = ELDER},
    {.act = A::Talk, .map = TOWN, .person = STORE_KEEPER},
    {.act = A::Shop, .keys = "Space Space Down Down Down Right Space Space"},
    {.act = A::Talk, .map = TOWN, .person = QUARTERMASTER},
    {.act = A::Supply, .keys = "Space Right Space Space Space"},
    {.act = A::Touch, .map = TOWN, .x = 12, .z = 11},
    {.act = A::Save},
    {.act = A::Roam, .map = TOWN, .x = 12, .z = 14, .x2 = 14, .z2 = 14, .value = 2},
    {.act = A::Touch, .map = TOWN, .x = 6, .z = 0},
    // The meadow: the bats and the beetle that lie in wait north of the
    // gate, its grass's battles until Alden is at level 3, the traveller,
    // the way east.
    {.act = A::Touch, .map = MEADOW, .x = 10, .z = 20, .flag = FLAG_MEADOW_AMBUSH, .chapter = "meadow"},
    {.act = A::Roam, .map = MEADOW, .x = 13, .z = 17, .x2 = 16, .z2 = 17, .value = 1, .level = 3},
    {.act = A::Talk, .map = MEADOW, .person = TRAVELLER},
    {.act = A::Touch, .map = MEADOW, .x = 20, .z = 11},
    // The shrine: the priest's blessing, the altar still cold, on east to
    // the plain.
    {.act = A::Talk, .map = SHRINE, .person = PRIEST, .chapter = "shrine"},
    {.act = A::Touch, .map = SHRINE, .x = 4, .z = 1},
    {.act = A::Touch, .map = SHRINE, .x = 13, .z = 5},
    // The split: on the plain the camp's travel takes the player to Mira in
    // the shrine, who walks out to the ring of stones.
    {.act = A::Travel, .value = MIRA, .chapter = "split"},
    {.act = A::Touch, .map = SHRINE, .x = 13, .z = 5},
    {.act = A::Touch, .map = PLAIN, .x = 5, .z = 3, .flag = FLAG_PARTY_MET, .chapter = "reunion"},
    // The four fight together on the plain until Alden is at level 4, then
    // go back to the shrine, where the priest rests them, and on (its
    // waystone's save: the half-way one) through the meadow to the cellar.
    {.act = A::Touch, .map = PLAIN, .x = 3, .z = 5, .flag = FLAG_PLAIN_AMBUSH},
    {.act = A::Roam, .map = PLAIN, .x = 2, .z = 5, .x2 = 8, .z2 = 5, .value = 1, .level = 4},
    {.act = A::Touch, .map = PLAIN, .x = 0, .z = 5},
    {.act = A::Talk, .map = SHRINE, .person = PRIEST},
    {.act = A::Walk, .map = SHRINE, .x = 3, .z = 5},
    {.act = A::Save},
    {.act = A::Touch, .map = SHRINE, .x = 0, .z = 5},
    {.act = A::Touch, .map = MEADOW, .x = 3, .z = 2},
    // The warden in the cellar's far corner, fought until beaten.
    {.act = A::Touch, .map = CELLAR, .x = 2, .z = 6, .flag = FLAG_CELLAR_AMBUSH},
    {.act = A::Touch, .map = CELLAR, .x = 14, .z = 2, .flag = FLAG_WARDEN_BEATEN, .chapter = "boss"},
    {.act = A::Touch, .map = CELLAR, .x = 2, .z = 11},
    {.act = A::Touch, .map = MEADOW, .x = 20, .z = 11},
    // The shrine's altar ends the journey.
    {.act = A::Touch, .map = SHRINE, .x = 4, .z = 1, .chapter = "ending"},
    {.act = A::Ending},
    {.act = A::Title, .value = ANY_ENTRY, .chapter = "title"},
};

// The half-way save is the second Save of the path.
size_t FindHalfWay(const std::vector<RouteStep>& route) {
    u32 saves = 0;
    for (size_t i = 0; i < route.size(); ++i)
        if (route[i].act == RouteAct::Save && ++saves == 2) return i + 1;
    return route.size();
}

// ---- Reading the game ---------------------------------------------------------

ReplayInput Key(u8 dik) {
    ReplayInput input;
    input.keys.set(dik);
    return input;
}

// The keys of a step, one press each, as a script reads their names.
std::vector<ReplayInput> KeySequence(const std::string& names) {
    // A pad's buttons and hat parse only in a script with a pad.
    std::string text = "pad keys\n1 ";
    for (char c : names)
        text += c == ' ' ? std::string("\n+1 ") : std::string(1, c);
    ReplayScript script;
    std::string error;
    std::vector<ReplayInput> keys;
    if (names.empty() || !ParseReplayScript(text + "\n", &script, &error)) return keys;
    for (const ReplayChange& c : script.changes)
        keys.push_back(c.input);
    return keys;
}

bool OnMap(const char* map) {
    return !*map || std::strcmp(MapHere(), map) == 0;
}

f32 CellSize() {
    return static_cast<f32>(32u << fieldMap.cellShift);
}

bool IsFloor(i32 x, i32 z) {
    if (x < 0 || z < 0 || x >= fieldMap.sizeX || z >= fieldMap.sizeZ || fieldMap.cells.Empty()) return false;
    return fieldMap.cells[x][z].shapes.Count() > 0;
}

// Whether stepping on the cell would run a script now: an ambush already
// fought, or one not yet awake, is walked over as any floor.
bool HasEvent(i32 x, i32 z) {
    const MapCell& cell = fieldMap.cells[x][z];
    for (u32 e = 0; e < cell.EventEntryCount(); ++e)
        if (cell.eventIndices[e] >= fieldMap.events.Count() ||
            eventInterpreter.ChooseScript(fieldMap.events[cell.eventIndices[e]], 0, nullptr) != 255)
            return true;
    return false;
}

bool Is(const std::string& scene, const char* name) {
    return scene == name;
}

bool IsBattleScene(const std::string& s) {
    return s.rfind("Battle", 0) == 0 || s == "EncounterTransitionFrame" || s == "ScreenAttackFrame" ||
           s == "BossTransformFrame";
}

bool IsEventScene(const std::string& s) {
    return s == "FieldEventFrame" || s == "MapEntryEventFrame";
}

// The people's cells: a wanderer may stand anywhere, and nobody walks
// through a person.
bool PersonAt(i32 x, i32 z) {
    f32 size = CellSize();
    for (u8 n = 0; n < fieldMap.npcs.Count(); ++n) {
        u16 object = static_cast<u16>(FIELD_MAP_OBJECTS + n);
        if (!fieldObjectLayer.IsObjectReady(object)) continue;
        f32 px = 0, py = 0, pz = 0;
        fieldObjectLayer.GetPosition(&px, &py, &pz, object);
        if (static_cast<i32>(px / size) == x && static_cast<i32>(pz / size) == z) return true;
    }
    return false;
}

struct Cell {
    i32 x, z;
};

// The first cell after from on a shortest way over floor cells to one of
// goals, stepping onto no other event cell and through no person; from
// itself when it is a goal, {-1, -1} when none can be reached.
Cell NextCellToward(Cell from, const std::vector<Cell>& goals) {
    const i32 w = fieldMap.sizeX, h = fieldMap.sizeZ;
    auto goal = [&](i32 x, i32 z) {
        for (const Cell& g : goals)
            if (g.x == x && g.z == z) return true;
        return false;
    };
    if (goal(from.x, from.z)) return from;
    std::vector<i32> came(static_cast<size_t>(w * h), -1);
    std::deque<Cell> todo = {from};
    came[from.x * h + from.z] = from.x * h + from.z;
    const i32 steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!todo.empty()) {
        Cell c = todo.front();
        todo.pop_front();
        for (const auto& s : steps) {
            i32 nx = c.x + s[0], nz = c.z + s[1];
            if (!IsFloor(nx, nz) || came[nx * h + nz] >= 0) continue;
            bool isGoal = goal(nx, nz);
            if (!isGoal && (HasEvent(nx, nz) || PersonAt(nx, nz))) continue;
            came[nx * h + nz] = c.x * h + c.z;
            if (isGoal) {
                i32 at = nx * h + nz;
                while (came[at] != from.x * h + from.z)
                    at = came[at];
                return {at / h, at % h};
            }
            todo.push_back({nx, nz});
        }
    }
    return {-1, -1};
}

// The arrow that walks most nearly along (wx, wz) on the field, as the
// field turns the pad by its camera's view.
ReplayInput ArrowToward(f32 wx, f32 wz) {
    struct Arrow {
        u8 key;
        i32 dx, dz;
    };
    const Arrow arrows[4] = {{platform::DIK_UP, 0, 10},
                             {platform::DIK_DOWN, 0, -10},
                             {platform::DIK_LEFT, -10, 0},
                             {platform::DIK_RIGHT, 10, 0}};
    const PadVector& v = controller.viewDirection;
    f32 best = -1e9f;
    u8 key = arrows[0].key;
    for (const Arrow& a : arrows) {
        f32 sx = static_cast<f32>(a.dx * v.z - a.dz * v.x);
        f32 sz = -static_cast<f32>(a.dz * v.z + a.dx * v.x);
        f32 dot = sx * wx + sz * wz;
        if (dot > best) {
            best = dot;
            key = a.key;
        }
    }
    return Key(key);
}

Cell PlayerCell() {
    f32 size = CellSize();
    return {static_cast<i32>(gameGlobals.playerPosition.x / size),
            static_cast<i32>(gameGlobals.playerPosition.z / size)};
}

bool AtCellCentre(Cell c, f32 tolerance) {
    f32 size = CellSize();
    f32 cx = (static_cast<f32>(c.x) + 0.5f) * size, cz = (static_cast<f32>(c.z) + 0.5f) * size;
    return std::fabs(gameGlobals.playerPosition.x - cx) <= tolerance &&
           std::fabs(gameGlobals.playerPosition.z - cz) <= tolerance;
}

// Half a walking step: close enough to a cell's centre. stride is the
// longest step seen walking: a faster walk than the field's own needs a
// wider reach, or no step would ever land near the centre.
f32 ToleranceFor(f32 stride) {
    return std::max(fieldMap.cellShift ? 2.0f : 4.0f, stride / 2.0f);
}

// VOSTRELANE_ROUTE_LOG=1: each step's start and each battle's end on the
// terminal, to see where a route that no longer fits the story stops.
bool Logging() {
    static const bool on = [] {
        const char* log = std::getenv("VOSTRELANE_ROUTE_LOG");
        return log && std::string(log) == "1";
    }();
    return on;
}

// Where the ending stands: its phase, with the roll's page or the save
// list's state and question; a change is a new screen.
u32 EndingScreen() {
    const EndingState& e = endingState;
    u32 screen = static_cast<u32>(e.Phase()) << 16;
    if (e.Phase() == ENDING_ROLL) screen |= e.rollPage;
    if (e.Phase() == ENDING_SAVE_LIST) screen |= static_cast<u32>(saveLoadState.subState) << 8;
    return screen;
}

bool IsDirection(const ReplayInput& input) {
    return input.hat != 0 || input.stickX != 0 || input.stickY != 0 || input.keys.test(platform::DIK_UP) ||
           input.keys.test(platform::DIK_DOWN) || input.keys.test(platform::DIK_LEFT) ||
           input.keys.test(platform::DIK_RIGHT);
}

// Whether the ending reads key this tick: a page of the roll's credits a
// button (it skips the rest; a direction means nothing there, so the roll
// runs on to the prompt the direction is for), a prompt with no fade
// running, the save list's rows, questions and panels while it neither
// fades nor writes.
bool EndingTakesKey(const ReplayInput& key) {
    const EndingState& e = endingState;
    switch (e.Phase()) {
    case ENDING_ROLL:
        return e.rollPage >= ROLL_HINT && e.rollPage <= ROLL_NOTICE && !IsDirection(key);
    case ENDING_SAVE_PROMPT:
    case ENDING_TITLE_PROMPT:
        return e.fadePhase == 0;
    case ENDING_SAVE_LIST:
        return saveLoadState.fadePhase == 0 && saveLoadState.subState != SAVE_PROCESSING;
    default:
        return false;
    }
}

// A press of one tick every other tick: messages, results, prompts.
ReplayInput Tap(u32 tick, u8 dik, u32 every = 2) {
    return tick % every == 0 ? Key(dik) : ReplayInput{};
}

} // namespace

const char* MapHere() {
    u8 slot = partyBlock.partyUnited ? 0 : partyBlock.currentMember & 3;
    return DataNameOrEmpty(partyBlock.mapName[slot].Get());
}

// A new game walks to the meadow's grass, to and fro until a battle; the
// battle fought from the command menu (a strategy changed, the member
// selection confirmed, a salve once hurt), then blow by blow, with the keys
// or with a pad's buttons and hat.
std::vector<RouteStep> MeadowMenuBattle(bool pad) {
    const char* strategy = pad ? "B1 HatRight B2 B2 HatRight HatDown HatRight HatUp B2 B3 B3 B3 B2"
                               : "Return Right Space Space Right Down Right Up Space Back Back Back Space";
    const char* salve = pad ? "B1 HatLeft B2 HatRight B2 B2" : "Return Left Space Right Space Space";
    return {
        {.act = A::Title, .value = TITLE_NEW_GAME},
        {.act = A::Touch, .map = TOWN, .x = 6, .z = 0},
        {.act = A::Meet, .map = MEADOW, .x = 13, .z = 17, .x2 = 16, .z2 = 17},
        // The battle stands a while.
        {.act = A::Wait, .value = 30, .scene = "BattleMainFrame"},
        // The menu, the strategy written, back to the fight; the member
        // selection confirmed.
        {.act = A::Keys, .x = 8, .keys = strategy, .digests = "-9 1 83 98"},
        // Stood still until hit.
        {.act = A::Hurt},
        {.act = A::Wait, .value = 6, .scene = "BattleMainFrame"},
        // The salve, on the controlled member.
        {.act = A::Keys, .x = 8, .keys = salve, .digests = "1 42"},
        // Blows to victory, its messages read, the meadow again.
        {.act = A::Blows,
         .keys = pad ? "B2" : "Space",
         .digests = "-60 0",
         .digestsFrom = "BattleVictoryFrame"},
        {.act = A::Wait, .value = 10, .scene = "FieldFrame", .digests = "5", .digestsFrom = "FieldFrame"}};
}

// The shrine's save continued from the title, onto the altar, its word
// read and the journey ended there (the event's last tick, the ending's
// first, the field faded, the roll set up and its first frame); then answers, the
// ending's keys, and the title (its setting up and first frames).
std::vector<RouteStep> AltarEnding(const std::vector<RouteStep>& answers) {
    std::vector<RouteStep> route = {{.act = A::Title, .value = TITLE_CONTINUE},
                                    {.act = A::Load},
                                    {.act = A::Touch,
                                     .map = SHRINE,
                                     .x = 4,
                                     .z = 1,
                                     .digests = "-1 0 16 17 18",
                                     .digestsFrom = "EndingFrame"}};
    route.insert(route.end(), answers.begin(), answers.end());
    route.push_back({.act = A::Wait,
                     .value = 15,
                     .scene = "TitleFrame",
                     .digests = "0 1 2",
                     .digestsFrom = "SetupTitleScene"});
    return route;
}

// The title's continue and its load list's first row, as a player loads
// it: the row confirmed and its question answered yes as the list takes
// keys, the success panel closed once the file's blocks are read (one a
// frame), then the resumed game until its field has stood fieldTicks. The
// digests of list count from the list's first tick, of loaded from the
// yes, of resumed from the resume's tick.
std::vector<RouteStep> ContinueFromTheTitle(const char* list, const char* loaded, const char* resumed,
                                            u8 fieldTicks) {
    return {{.act = A::Title, .value = TITLE_CONTINUE},
            {.act = A::Keys,
             .x = 3,
             .value = 3,
             .keys = "Space Space",
             .scene = "LoadFromTitleFrame",
             .digests = list,
             .digestsFrom = "LoadFromTitleFrame"},
            {.act = A::Keys, .value = 16, .keys = "Space", .scene = "LoadFromTitleFrame", .digests = loaded},
            {.act = A::Wait,
             .value = fieldTicks,
             .scene = "FieldFrame",
             .digests = resumed,
             .digestsFrom = "ResumeLoadedGame"}};
}

// A game continued on the open plain by the fourth character, the four
// apart: the camp's travel, its cursor across the panels and back to the
// first character's, who is taken to the town and walks on; there the
// camp's travel is grey and its confirm only sounds.
std::vector<RouteStep> TravelFromThePlain() {
    std::vector<RouteStep> route = ContinueFromTheTitle("", "", "1", 0);
    route.insert(
        route.end(),
        {{.act = A::Camp, .value = CAMP_MAIN_MENU},
         // Up twice from the first entry to travel.
         {.act = A::Keys, .keys = "Up Up Space", .scene = "CampMenuFrame", .digests = "0"},
         // The panels: across to the second and back, the first confirmed.
         {.act = A::Camp, .value = CAMP_TRAVEL},
         {.act = A::Keys, .keys = "Right Left Space", .scene = "CampMenuFrame", .digests = "0 6"},
         // The town's start, setting its light, as the first character comes.
         {.act = A::Wait, .scene = "FieldFrame", .digests = "0", .digestsFrom = "MapEntryEventFrame"},
         {.act = A::Walk, .map = TOWN, .x = 7, .z = 4},
         // The camp again: travel is grey here, its confirm only sounds.
         {.act = A::Camp, .value = CAMP_MAIN_MENU, .digests = "0"},
         {.act = A::Keys, .keys = "Up Up Space X", .scene = "CampMenuFrame", .digests = "0 12"},
         {.act = A::Wait, .value = 5, .scene = "FieldFrame", .digests = "0", .digestsFrom = "FieldFrame"}});
    return route;
}

const std::vector<RouteReplay>& RouteReplays() {
    static const std::vector<RouteReplay> replays = {
        {"whole_path", "WholePathReplay.TheStoryPlaysFromTheTitleThroughEveryChapterToTheTitle"},
        {"whole_path_from_save", "WholePathReplay.TheHalfWaySaveContinuesFromTheTitleToTheEnd"},
        {"whole_path_boss", "WholePathReplay.TheWardensFightIsDrawnFrameByFrameAsItWasRecorded"},
        {"new_game_walk",
         "FieldReplay.NewGameWalksTheTownTalksAndReachesTheGate",
         {{.act = A::Title, .value = TITLE_NEW_GAME},
          // The town entered hidden, the first field frame.
          {.act = A::Wait, .scene = "FieldFrame", .digests = "-1 0 1 11", .digestsFrom = "FieldFrame"},
          // Her message, read.
          {.act = A::Talk,
           .map = TOWN,
           .person = "Wenna",
           .digests = "0 1",
           .digestsFrom = "FieldEventFrame"},
          // Up to the north gate, short of its transfer.
          {.act = A::Walk, .map = TOWN, .x = 6, .z = 1, .digests = "0"},
          {.act = A::Wait, .value = 5, .digests = "0"}}},
        {"demo_menu_battle", "BattleReplay.AMeadowBattleIsFoughtFromTheMenuWithTheKeyboardToVictory",
         MeadowMenuBattle(false)},
        {"demo_pad_battle", "BattleReplay.TheSameBattleIsFoughtWithAGamepad", MeadowMenuBattle(true)},
        {"demo_defeat",
         "BattleReplay.ABattleLostWithoutAnEventGoesToTheTitle",
         {{.act = A::Title, .value = TITLE_NEW_GAME},
          {.act = A::Touch, .map = TOWN, .x = 6, .z = 0},
          // To and fro in the meadow's grass until a battle comes.
          {.act = A::Meet, .map = MEADOW, .x = 13, .z = 17, .x2 = 16, .z2 = 17},
          // Never struck back: worn down, the battle lost.
          {.act = A::Wait,
           .scene = "BattleDefeatFrame",
           .digests = "-10 0",
           .digestsFrom = "BattleDefeatFrame"},
          // Its message read; the title with no field music.
          {.act = A::Keys, .value = 50, .keys = "Space", .scene = "BattleDefeatFrame"},
          {.act = A::Wait, .value = 20, .scene = "TitleFrame", .digests = "0", .digestsFrom = "TitleFrame"}}},
        {"town_lamplighter",
         "FieldReplay.TheLamplighterAsksDimsTheTownToDuskAndTheGateLeadsToTheMeadows",
         {{.act = A::Title, .value = TITLE_NEW_GAME},
          // His question, yes, the dusk, his second word.
          {.act = A::Talk,
           .map = TOWN,
           .person = "lamplighter",
           .digests = "0 10 24",
           .digestsFrom = "FieldEventFrame"},
          // His second word's last tick; the town at dusk with its lamps lit.
          {.act = A::Wait, .value = 1, .digests = "-1 0"},
          // The north gate's transfer to the meadows.
          {.act = A::Touch, .map = TOWN, .x = 6, .z = 0, .digests = "0 8", .digestsFrom = "FieldEventFrame"},
          {.act = A::Wait, .value = 15, .scene = "FieldFrame"}}},
        {"town_shops",
         "ShopReplay.TheTownsStoreAndSupplyStationBuySellAndRefill",
         {{.act = A::Title, .value = TITLE_NEW_GAME},
          {.act = A::Talk, .map = TOWN, .person = STORE_KEEPER},
          // The store: the keeper's word over the faded field, a salve into
          // the basket, two clear waters sold, and settled.
          {.act = A::Keys,
           .value = 12,
           .keys = "Space Left Space Right X X Right Space Space Right Right Space Space",
           .scene = "ShopFrame",
           .digests = "6 23 43 61",
           .digestsFrom = "ShopFrame"},
          // The keeper's thanks, read; the walk again.
          {.act = A::Keys,
           .value = 12,
           .keys = "Space",
           .scene = "FieldEventFrame",
           .digests = "1",
           .digestsFrom = "FieldEventFrame"},
          {.act = A::Wait, .value = 1, .scene = "FieldFrame", .digests = "1", .digestsFrom = "FieldFrame"},
          {.act = A::Talk, .map = TOWN, .person = QUARTERMASTER},
          // The station: EN and GB past the purse, the warning, the GB
          // dropped and the EN paid for.
          {.act = A::Keys,
           .value = 12,
           .keys = "Space Right Down Right Space Space Space Space Down Left Space Space",
           .scene = "SupplyFrame",
           .digests = "9 34 38 57",
           .digestsFrom = "SupplyFrame"},
          // The quartermaster's farewell, read; back to the walk.
          {.act = A::Keys, .value = 12, .keys = "Space", .scene = "FieldEventFrame"},
          {.act = A::Wait, .value = 15, .scene = "FieldFrame", .digests = "1", .digestsFrom = "FieldFrame"}}},
        {"shop_equip",
         "ShopReplay.AWeaponBoughtAtTheStoreIsEquippedInTheCamp",
         {{.act = A::Title, .value = TITLE_NEW_GAME},
          {.act = A::Talk, .map = TOWN, .person = STORE_KEEPER},
          // The store: its weapons, the fourth of them (the hunting knife),
          // one unit, and settled.
          {.act = A::Keys,
           .value = 12,
           .keys = "Space Space Down Down Down Right Space Space",
           .scene = "ShopFrame",
           .digests = "6",
           .digestsFrom = "ShopFrame"},
          // The keeper's thanks, read; the walk again.
          {.act = A::Keys, .value = 12, .keys = "Space", .scene = "FieldEventFrame"},
          {.act = A::Wait, .value = 1, .scene = "FieldFrame", .digests = "1", .digestsFrom = "FieldFrame"},
          // The camp: its equipment entry, for the member in control.
          {.act = A::Keys, .value = 4, .keys = "Return", .scene = "FieldFrame"},
          {.act = A::Keys, .value = 4, .keys = "Down Space Space", .scene = "CampMenuFrame"},
          // The equipment screen, its fade over: the weapon slot, the knife's
          // row under the cursor, and worn.
          {.act = A::Keys, .value = 4, .keys = "Space Down", .scene = "CampMenuFrame"},
          {.act = A::Keys, .value = 3, .keys = "Space", .scene = "CampMenuFrame", .digests = "0"},
          // Back at the slots; to the main menu, and to the walk.
          {.act = A::Keys, .value = 2, .keys = "X", .scene = "CampMenuFrame", .digests = "0"},
          {.act = A::Keys, .value = 4, .keys = "X", .scene = "CampMenuFrame"},
          {.act = A::Wait, .value = 15, .scene = "FieldFrame"}}},
        {"camp_save",
         "CampReplay.AWaystoneSaveFromTheCampWritesTheFileAndTheWalkGoesOn",
         {{.act = A::Title, .value = TITLE_NEW_GAME},
          // Onto the waystone, its word read.
          {.act = A::Touch, .map = TOWN, .x = 12, .z = 11},
          // The camp, its system entry, the save on the new-file row, the
          // success panel, and back to the field.
          {.act = A::Save, .digests = "0 30 53 76", .digestsFrom = "CampMenuFrame"},
          {.act = A::Wait, .value = 5, .digests = "1"}}},
        {"ending_unskipped", "EndingReplay.TheRollRunsItsCourseAndTheFinishedGameIsSavedOnANewFile",
         AltarEnding({
             // The roll run out; on the save prompt タイトルへ, on the title
             // prompt 保存したい, back on the save prompt セーブする.
             {.act = A::Ending,
              .x = 3,
              .keys = "Right Space Space Space",
              .digests = "-3 -2 -1 0 3 6 9 12",
              .digestsFrom = ROUTE_FIRST_PRESS},
             // The list: down to its new-file row, saved there.
             {.act = A::Ending,
              .x = 3,
              .keys = "Down Space Space",
              .digests = "-2 -1 0 3 6",
              .digestsFrom = ROUTE_FIRST_PRESS},
             // The success panel read and closed.
             {.act = A::Ending,
              .value = 12,
              .keys = "Space",
              .digests = "-1 0 1",
              .digestsFrom = ROUTE_FIRST_PRESS},
             // Back on the save prompt on タイトルへ; タイトルに戻る.
             {.act = A::Ending,
              .x = 3,
              .keys = "Space Space",
              .digests = "-1 0 3 4",
              .digestsFrom = ROUTE_FIRST_PRESS},
         })},
        {"ending_skipped", "EndingReplay.ASkippedRollGoesStraightToItsLastFadeAndTheTitleNeedsNoSave",
         AltarEnding({
             // The roll skipped on its first page.
             {.act = A::Ending,
              .value = 20,
              .keys = "Space",
              .digests = "-1 0 1",
              .digestsFrom = ROUTE_FIRST_PRESS},
             // Its last fade run out; セーブする.
             {.act = A::Ending, .keys = "Space", .digests = "-3 -2 -1 0 1", .digestsFrom = ROUTE_FIRST_PRESS},
             // The list left with Backspace.
             {.act = A::Ending, .keys = "Back", .digests = "-2 -1 0 1", .digestsFrom = ROUTE_FIRST_PRESS},
             // タイトルへ, then on the title prompt Left to タイトルに戻る.
             {.act = A::Ending,
              .x = 3,
              .keys = "Right Space Left Space",
              .digests = "-1 0 3 6 9 10",
              .digestsFrom = ROUTE_FIRST_PRESS},
         })},
        {"continue_from_ending",
         "EndingReplay.TheGameSavedAtTheEndingContinuesInTheGardenWhereItWasSaved",
         {{.act = A::Title, .value = TITLE_CONTINUE},
          // The ending's save loaded: the game resumed, the garden's entry.
          {.act = A::Load, .digests = "0 1", .digestsFrom = "ResumeLoadedGame"},
          {.act = A::Wait, .value = 14, .scene = "FieldFrame"}}},
        {"continue_from_title", "SaveReplay.ContinueFromTheTitleLandsWhereTheWalkWasSaved",
         ContinueFromTheTitle("0 1 5 7", "12", "0 1", 5)},
        {"camp_travel", "CampReplay.TravelFromThePlainTakesTheFirstCharacterWhereItWasLeft",
         TravelFromThePlain()},
        {"title_opening",
         "TitleReplay.OpeningPagesLeftAloneUntilTheRingShows",
         // Nothing pressed: the notice's first ticks, its last and the
         // address's first, the address's last and the menu's first, the
         // ring shown and still.
         {{.act = A::Page, .value = TITLE_PAGE_ADDRESS, .digests = "0 1"},
          {.act = A::Page, .value = TITLE_PAGE_MENU, .digests = "-2 -1"},
          {.act = A::Title, .value = ANY_ENTRY, .digests = "-2 -1"},
          {.act = A::Wait, .value = 4, .digests = "-2"}}},
        {"title_ring",
         "TitleReplay.RingTurnsBothWaysWithTheMenuRepeat",
         // Right held long enough for the menu repeat to turn the ring on,
         // let go, then Left the same.
         {{.act = A::Title, .value = ANY_ENTRY},
          {.act = A::Hold, .x = 60, .keys = "Right", .digests = "1 2 8 19 61"},
          {.act = A::Wait, .value = 9},
          {.act = A::Hold, .x = 60, .keys = "Left", .digests = "1 61"},
          {.act = A::Wait, .value = 31}}},
        {"title_quit",
         "TitleReplay.QuitChosenClosesTheGame",
         // The ring turned once to the left (new game to quit), the confirm,
         // the fade out, and the game closes itself.
         {{.act = A::Title, .value = ANY_ENTRY},
          {.act = A::Keys, .x = 20, .keys = "Left Space", .digests = "21"},
          {.act = A::Closed, .digests = "-1"}}},
        {"music_room",
         "TitleRoomsReplay.TheMusicRoomPlaysPausesAndStepsOverTheHeardTracks",
         {{.act = A::Title, .value = TITLE_MUSIC_ROOM},
          // Play, pause, play on, the next heard tracks played, stop.
          {.act = A::Keys,
           .value = 2,
           .keys = "Space",
           .scene = "MusicRoomFrame",
           .digests = "0 4",
           .digestsFrom = "MusicRoomFrame"},
          {.act = A::Keys, .value = 39, .keys = "Space", .digests = "38 40"},
          {.act = A::Keys, .value = 19, .keys = "Space", .digests = "18 20"},
          {.act = A::Keys, .x = 3, .value = 9, .keys = "Right Right Right"},
          {.act = A::Keys, .value = 3, .keys = "Space", .digests = "4"},
          // Next again, over the meadow's track, never heard.
          {.act = A::Keys, .value = 9, .keys = "Space", .digests = "10"},
          {.act = A::Keys, .x = 3, .value = 9, .keys = "Left Left"},
          {.act = A::Keys, .value = 6, .keys = "Space", .digests = "7"},
          // Backspace: the fade, then the title.
          {.act = A::Keys, .value = 19, .keys = "Back", .digests = "20"},
          {.act = A::Wait,
           .value = 14,
           .scene = "TitleFrame",
           .digests = "-1 0",
           .digestsFrom = "SetupTitleScene"}}},
        {"pad_config",
         "TitleRoomsReplay.TheControllerScreensChoicesReachThePadWhenTaken",
         {{.act = A::Title, .value = TITLE_CONTROLLER},
          // The pad chosen from the list; the X row given the Y axis, the
          // confirm row button 6; Backspace and yes.
          {.act = A::Keys,
           .x = 3,
           .value = 2,
           .keys = "Space Right Space",
           .scene = "PadConfigFrame",
           .digests = "0 4 7 10",
           .digestsFrom = "PadConfigFrame"},
          {.act = A::Keys,
           .x = 3,
           .value = 3,
           .keys = "Down Space Right Space Down Down Down Space Down Space Back Space",
           .digests = "7 13 25 28 31 34 37"},
          {.act = A::Wait,
           .value = 11,
           .scene = "TitleFrame",
           .digests = "-1 0",
           .digestsFrom = "SetupTitleScene"}}},
    };
    return replays;
}

bool RecordRoute(const std::string& folder, const std::string& name, const ReplayScript& start,
                 std::vector<RouteStep> route, const ReplayEnd& expect, const std::string& about,
                 std::string* message) {
    RoutePlayer player(std::move(route));
    ReplayOptions options;
    options.scriptFolder = (std::filesystem::path(VOSTRELANE_TEST_SOURCE_DIR) / folder / "replays").string();
    options.liveInput = [&player](u32 tick) { return player.Next(tick); };
    options.stop = player.StopFlag();
    ReplayScript from = start;
    from.changes.clear();
    from.digestTicks.clear();
    from.end = 0;
    from.file.clear();
    from.expect = expect;
    ReplayResult r = PlayReplay(from, options);
    if (!r.ok) {
        *message = name + ": " + r.error;
        return false;
    }
    if (!player.Finished()) {
        *message = name + ": " + player.Failure();
        return false;
    }
    ReplayScript played = r.played;
    played.expect = expect;
    std::string marks;
    for (const RoutePlayer::Mark& m : player.Chapters()) {
        played.digestTicks.push_back(m.tick);
        marks += " " + m.chapter + " " + std::to_string(m.tick);
    }
    played.digestTicks.insert(played.digestTicks.end(), player.DigestTicks().begin(),
                              player.DigestTicks().end());
    std::sort(played.digestTicks.begin(), played.digestTicks.end());
    played.digestTicks.erase(std::unique(played.digestTicks.begin(), played.digestTicks.end()),
                             played.digestTicks.end());
    // Where the route ended is where the replay is to end; a route that
    // did not get there fails here instead of writing a run gone astray.
    if (!r.offRecord.empty()) {
        *message = name + ": the route finished, but " + r.offRecord;
        return false;
    }
    std::string text = about + "# Recorded by the route player" +
                       (marks.empty() ? std::string(".") : "; chapters at" + marks + ".") + "\n" +
                       FormatReplayScript(played);
    return MatchesStoredFixture(folder, name + ".replay", text, &r, message);
}

const char* RouteWritesNote() {
    const char* note = std::getenv("VOSTRELANE_ROUTE_WRITES");
    return note && *note ? note : nullptr;
}

void NoteRouteWrite(const std::string& name) {
    if (const char* note = RouteWritesNote()) {
        std::FILE* f = std::fopen(note, "a");
        if (!f) return;
        std::fprintf(f, "%s\n", name.c_str());
        std::fclose(f);
    }
}

const RouteReplay* RouteReplayAt(const std::string& file) {
    const std::filesystem::path at = std::filesystem::path(file).lexically_normal();
    const std::filesystem::path stored =
        std::filesystem::path(VOSTRELANE_TEST_SOURCE_DIR) / "replay" / "replays";
    for (const RouteReplay& r : RouteReplays())
        if (at == (stored / (std::string(r.name) + ".replay")).lexically_normal()) return &r;
    return nullptr;
}

const std::vector<RouteStep>& WholePathRoute() {
    return WHOLE_PATH;
}

std::vector<RouteStep> FromHalfWayRoute() {
    const std::vector<RouteStep>& whole = WholePathRoute();
    std::vector<RouteStep> route = {{.act = A::Title, .value = TITLE_CONTINUE, .chapter = "continue"},
                                    {.act = A::Load}};
    route.insert(route.end(), whole.begin() + static_cast<std::ptrdiff_t>(FindHalfWay(whole)), whole.end());
    return route;
}

// ---- The player ---------------------------------------------------------------

RoutePlayer::RoutePlayer(std::vector<RouteStep> steps) : steps_(std::move(steps)) {}

void RoutePlayer::Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    stop_ = true;
}

void RoutePlayer::Advance(u32 tick) {
    ++step_;
    stepTick_ = tick;
    sawEvent_ = sawScreen_ = false;
    keyIndex_ = 0;
    nextKeyTick_ = 0;
    phase_ = 0;
    stillTicks_ = sidestep_ = sidesteps_ = 0;
    roamBack_ = false;
    wonAtStepStart_ = won_;
    if (step_ >= steps_.size()) {
        stop_ = true;
        return;
    }
    if (Logging())
        std::fprintf(stderr, "step %zu at %u (%s at %.0f %.0f)\n", step_, tick, MapHere(),
                     static_cast<double>(gameGlobals.playerPosition.x),
                     static_cast<double>(gameGlobals.playerPosition.z));
    Begin(tick);
}

void RoutePlayer::Begin(u32 tick) {
    const RouteStep& s = steps_[step_];
    if (s.chapter) chapters_.push_back({s.chapter, tick});
    // A close is seen only once it has happened: its digests wait for it.
    anchorPending_ = *s.digestsFrom != 0 || s.act == RouteAct::Closed;
    if (!anchorPending_) DigestsFrom(tick);
}

void RoutePlayer::DigestsFrom(u32 tick) {
    std::string offsets = steps_[step_].digests;
    size_t at = 0;
    while (at < offsets.size()) {
        size_t used = 0;
        const long offset = std::stol(offsets.substr(at), &used);
        digestTicks_.push_back(static_cast<u32>(static_cast<long>(tick) + offset));
        at += used;
        while (at < offsets.size() && offsets[at] == ' ')
            ++at;
    }
}

ReplayInput RoutePlayer::Next(u32 tick) {
    if (stop_) return {};
    if (!begun_) {
        begun_ = true;
        if (!steps_.empty()) Begin(tick);
    }
    if (Finished()) {
        stop_ = true;
        return {};
    }
    const std::string scene = CurrentSceneName();
    if (scene != lastScene_) {
        // A battle is over when its scenes give way to another.
        if (inBattle_ && !IsBattleScene(scene)) {
            if (lastScene_ == "BattleVictoryFrame") ++won_;
            inBattle_ = false;
            if (Logging())
                std::fprintf(stderr, "battle over at %u: %s hp %u/%u level %u\n", tick, lastScene_.c_str(),
                             partyBlock.members[partyBlock.currentMember & 3].hp,
                             partyBlock.members[partyBlock.currentMember & 3].maxHp,
                             partyBlock.members[partyBlock.currentMember & 3].level);
        }
        lastScene_ = scene;
        sceneSince_ = tick;
    }
    const bool campListens = Is(scene, "CampMenuFrame") && gameGlobals.sceneFlag == CAMP_INPUT;
    if (campListens && !campListened_) campListensSince_ = tick;
    campListened_ = campListens;
    // The state the scene first shows in is the tick before's.
    if (anchorPending_ && !Finished() && scene == steps_[step_].digestsFrom) {
        anchorPending_ = false;
        DigestsFrom(tick - 1);
    }
    // The game runs 25 ticks a second.
    constexpr u32 STEP_LIMIT = 25 * 60 * 8;
    if (tick - stepTick_ > STEP_LIMIT) {
        Fail("step " + std::to_string(step_) + " has not ended in eight minutes of play (scene " + scene +
             ", map " + MapHere() + ")");
        return {};
    }
    const RouteStep& s = steps_[step_];
    if (s.act == RouteAct::Meet && IsBattleScene(scene)) {
        Advance(tick);
        return {};
    }
    if (IsBattleScene(scene) && s.act != RouteAct::Keys && s.act != RouteAct::Hold &&
        s.act != RouteAct::Wait && s.act != RouteAct::Blows && s.act != RouteAct::Hurt) {
        inBattle_ = true;
        if (Is(scene, "BattleMainFrame")) return Fight(tick);
        if (Is(scene, "BattleVictoryFrame") || Is(scene, "BattleDefeatFrame"))
            return Tap(tick, platform::DIK_SPACE, 4);
        return {};
    }
    return PlayStep(tick, s);
}

ReplayInput RoutePlayer::Fight(u32 tick) {
    PartyMember& m = partyBlock.members[battleState.controlledMember % PARTY_SIZE];
    const EnemyActor* nearest = nullptr;
    f32 best = 1e9f;
    for (const EnemyActor& e : battleState.enemies) {
        if (e.presence == 0 || e.hp == 0) continue;
        f32 d = std::fabs(e.x - m.x) + std::fabs(e.z - m.z);
        if (d < best) {
            best = d;
            nearest = &e;
        }
    }
    if (!nearest) return {};
    if (m.actionFlags != 0 || m.hp == 0) return {};
    // Stand beside it on the side the member is on, unless that side is
    // against the arena's edge.
    f32 reach = static_cast<f32>(nearest->halfWidth + m.halfWidth) + 10.0f;
    f32 side = m.x < nearest->x ? -1.0f : 1.0f;
    f32 wantX = nearest->x + side * reach;
    if (wantX < 300.0f || wantX > 980.0f) wantX = nearest->x - side * reach;
    f32 dx = wantX - m.x, dz = nearest->z - m.z;
    bool moved = std::fabs(m.x - fightX_) + std::fabs(m.z - fightZ_) > 0.5f;
    fightX_ = m.x;
    fightZ_ = m.z;
    if (battleStill_ > 0 && battleStill_ < 12) {
        // Held up by another body: round it, along z.
        ++battleStill_;
        return Key(m.z > 640.0f ? platform::DIK_UP : platform::DIK_DOWN);
    }
    if (std::fabs(dx) > 12.0f || std::fabs(dz) > 10.0f) {
        stillTicks_ = moved ? 0 : stillTicks_ + 1;
        if (stillTicks_ > 16) {
            stillTicks_ = 0;
            battleStill_ = 1;
        } else if (battleStill_ >= 12) {
            battleStill_ = 0;
        }
        ReplayInput input;
        if (dx > 12.0f) input.keys.set(platform::DIK_RIGHT);
        if (dx < -12.0f) input.keys.set(platform::DIK_LEFT);
        // The stick's up walks toward -z.
        if (dz > 10.0f) input.keys.set(platform::DIK_DOWN);
        if (dz < -10.0f) input.keys.set(platform::DIK_UP);
        return input;
    }
    battleStill_ = 0;
    // Face it, then the basic attack.
    bool facing = (nearest->x - m.x) * m.facingX > 0;
    if (!facing) return Key(nearest->x > m.x ? platform::DIK_RIGHT : platform::DIK_LEFT);
    if (tick - attackTick_ < 6) return {};
    attackTick_ = tick;
    return Key(platform::DIK_SPACE);
}

f32 RoutePlayer::Tolerance() const {
    return ToleranceFor(stride_);
}

ReplayInput RoutePlayer::Steer(u8 cellX, u8 cellZ) {
    const f32 size = CellSize();
    const platform::Vec3 p = gameGlobals.playerPosition;
    bool moved = std::fabs(p.x - lastX_) + std::fabs(p.z - lastZ_) > 0.1f;
    // One step's length (not a map's change of place).
    const f32 step = std::max(std::fabs(p.x - lastX_), std::fabs(p.z - lastZ_));
    if (step < CellSize() / 2) stride_ = std::max(stride_, step);
    lastX_ = p.x;
    lastZ_ = p.z;
    stillTicks_ = moved ? 0 : stillTicks_ + 1;
    Cell here = PlayerCell();
    Cell next = NextCellToward(here, {{cellX, cellZ}});
    if (next.x < 0) {
        // Someone stands in the way: wait for them to move on.
        return {};
    }
    f32 cx = (static_cast<f32>(here.x) + 0.5f) * size, cz = (static_cast<f32>(here.z) + 0.5f) * size;
    f32 tx = (static_cast<f32>(next.x) + 0.5f) * size, tz = (static_cast<f32>(next.z) + 0.5f) * size;
    // Held against something (a person passing): a few steps aside.
    if (sidestep_ > 0) {
        --sidestep_;
        f32 ax = tz - cz, az = cx - tx;
        if (sidesteps_ % 2) ax = -ax, az = -az;
        if (ax == 0 && az == 0) ax = 1;
        return ArrowToward(ax, az);
    }
    if (stillTicks_ > 8) {
        stillTicks_ = 0;
        sidestep_ = 6;
        ++sidesteps_;
    }
    const f32 tolerance = Tolerance();
    if (next.x == here.x && next.z == here.z) {
        f32 dx = cx - p.x, dz = cz - p.z;
        if (std::fabs(dx) <= tolerance && std::fabs(dz) <= tolerance) return {};
        return std::fabs(dx) > std::fabs(dz) ? ArrowToward(dx > 0 ? 1.0f : -1.0f, 0)
                                             : ArrowToward(0, dz > 0 ? 1.0f : -1.0f);
    }
    // Along the way's axis, centred across it first.
    if (next.x != here.x) {
        f32 across = cz - p.z;
        if (std::fabs(across) > tolerance) return ArrowToward(0, across > 0 ? 1.0f : -1.0f);
        return ArrowToward(tx > p.x ? 1.0f : -1.0f, 0);
    }
    f32 across = cx - p.x;
    if (std::fabs(across) > tolerance) return ArrowToward(across > 0 ? 1.0f : -1.0f, 0);
    return ArrowToward(0, tz > p.z ? 1.0f : -1.0f);
}

ReplayInput RoutePlayer::Press(u32 tick, const std::vector<ReplayInput>& keys) {
    if (keyIndex_ == 0 && anchorPending_ && std::strcmp(steps_[step_].digestsFrom, ROUTE_FIRST_PRESS) == 0) {
        anchorPending_ = false;
        DigestsFrom(tick);
    }
    return keys[keyIndex_++];
}

ReplayInput RoutePlayer::CampTo(u32 tick, u8 entry) {
    if (gameGlobals.sceneFlag != CAMP_INPUT || tick - sceneSince_ < 4) return {};
    if (campState.mainCursor != entry) return Tap(tick, platform::DIK_UP, 4);
    return Tap(tick, platform::DIK_SPACE, 4);
}

ReplayInput RoutePlayer::PlayStep(u32 tick, const RouteStep& s) {
    const std::string scene = lastScene_;
    const bool field = Is(scene, "FieldFrame");
    switch (s.act) {
    case RouteAct::Title: {
        if (!Is(scene, "TitleFrame")) {
            if (sawScreen_) Advance(tick);
            return {};
        }
        sawScreen_ = true;
        if (titleState.OpeningPage() != TITLE_PAGE_MENU) return Tap(tick, platform::DIK_SPACE, 10);
        // The ring takes keys once its fade-in is over and it stands still.
        if (titleState.frameCounter != TITLE_MENU_LIVE || titleState.RotationStep() != 0) return {};
        if (s.value == ANY_ENTRY) {
            Advance(tick);
            return {};
        }
        if (titleState.RingEntry() != s.value) return Tap(tick, platform::DIK_RIGHT, 4);
        return Tap(tick, platform::DIK_SPACE, 4);
    }
    case RouteAct::Load:
        if (field) {
            Advance(tick);
            return {};
        }
        if (Is(scene, "LoadFromTitleFrame") && tick - sceneSince_ > 20)
            return Tap(tick, platform::DIK_SPACE, 16);
        return {};
    case RouteAct::Walk:
    case RouteAct::Touch:
    case RouteAct::Meet:
    case RouteAct::Roam: {
        if (IsEventScene(scene)) {
            sawEvent_ = true;
            return Tap(tick, platform::DIK_SPACE);
        }
        if (Is(scene, "EndingFrame")) {
            Advance(tick);
            return {};
        }
        if (!field) return {};
        if (phase_ == 0) {
            // Where the step began.
            phase_ = 1;
            if (!OnMap(s.map)) {
                Fail(std::string("step ") + std::to_string(step_) + " is to be played on " + s.map +
                     ", the party is on " + MapHere());
                return {};
            }
        }
        if (!OnMap(s.map)) {
            Advance(tick);
            return {};
        }
        Cell here = PlayerCell();
        if (s.act == RouteAct::Roam || s.act == RouteAct::Meet) {
            const PartyMember& member = partyBlock.members[partyBlock.currentMember & 3];
            if (s.act == RouteAct::Roam && won_ - wonAtStepStart_ >= s.value && member.level >= s.level) {
                Advance(tick);
                return {};
            }
            u8 x = roamBack_ ? s.x2 : s.x, z = roamBack_ ? s.z2 : s.z;
            if (here.x == x && here.z == z && AtCellCentre(here, Tolerance())) roamBack_ = !roamBack_;
            return Steer(x, z);
        }
        bool there = here.x == s.x && here.z == s.z;
        if (there && (s.act == RouteAct::Touch || AtCellCentre(here, Tolerance()))) {
            if (s.flag == NO_FLAG || eventInterpreter.TestFlag(s.flag)) {
                Advance(tick);
                return {};
            }
            // Not yet: off the cell and onto it again.
            f32 size = CellSize();
            for (const Cell& c : {Cell{here.x - 1, here.z}, Cell{here.x, here.z - 1},
                                  Cell{here.x + 1, here.z}, Cell{here.x, here.z + 1}})
                if (IsFloor(c.x, c.z) && !HasEvent(c.x, c.z))
                    return ArrowToward((static_cast<f32>(c.x) + 0.5f) * size - gameGlobals.playerPosition.x,
                                       (static_cast<f32>(c.z) + 0.5f) * size - gameGlobals.playerPosition.z);
            return {};
        }
        return Steer(s.x, s.z);
    }
    case RouteAct::Talk: {
        if (IsEventScene(scene)) {
            // Only the talk this step began: not a map's start script.
            if (sawScreen_) sawEvent_ = true;
            return Tap(tick, platform::DIK_SPACE);
        }
        if (scene.find("Shop") != std::string::npos || scene.find("Supply") != std::string::npos) {
            Advance(tick);
            return {};
        }
        if (!field) return {};
        if (sawEvent_) {
            Advance(tick);
            return {};
        }
        if (!OnMap(s.map)) {
            Fail(std::string("step ") + std::to_string(step_) + ": the person to talk to is on " + s.map +
                 ", the party is on " + MapHere());
            return {};
        }
        const u8 number = mkdemo::PersonNumber(s.map, s.person ? s.person : "");
        if (number == mkdemo::NO_PERSON || number >= fieldMap.npcs.Count()) {
            Fail(std::string("step ") + std::to_string(step_) + ": nobody called " +
                 (s.person ? s.person : "") + " stands on " + s.map);
            return {};
        }
        u16 object = static_cast<u16>(FIELD_MAP_OBJECTS + number);
        f32 px = 0, py = 0, pz = 0;
        fieldObjectLayer.GetPosition(&px, &py, &pz, object);
        const f32 size = CellSize();
        Cell person{static_cast<i32>(px / size), static_cast<i32>(pz / size)};
        std::vector<Cell> beside;
        for (const Cell& c : {Cell{person.x, person.z - 1}, Cell{person.x - 1, person.z},
                              Cell{person.x + 1, person.z}, Cell{person.x, person.z + 1}})
            if (IsFloor(c.x, c.z) && !HasEvent(c.x, c.z)) beside.push_back(c);
        Cell here = PlayerCell();
        Cell next = NextCellToward(here, beside);
        // Once facing begins, the step toward the person may leave the
        // cell's centre: it is still beside them.
        f32 ax = std::fabs(px - gameGlobals.playerPosition.x),
            az = std::fabs(pz - gameGlobals.playerPosition.z);
        bool near = std::max(ax, az) <= size + 8.0f && std::min(ax, az) <= size / 2;
        bool besideNow = next.x == here.x && next.z == here.z;
        if ((besideNow && AtCellCentre(here, Tolerance())) || (phase_ > 0 && near)) {
            // Face the person for two ticks, let go, speak, and wait a little
            // before trying again (a wanderer may have walked on).
            phase_ = phase_ >= 10 ? 1 : phase_ + 1;
            if (phase_ <= 2)
                return ArrowToward(px - gameGlobals.playerPosition.x, pz - gameGlobals.playerPosition.z);
            if (phase_ == 4) {
                sawScreen_ = true;
                return Key(platform::DIK_SPACE);
            }
            return {};
        }
        if (next.x < 0) return {};
        Cell target = beside.empty() ? here : beside[0];
        for (const Cell& c : beside)
            if (NextCellToward(here, {c}).x >= 0) {
                target = c;
                break;
            }
        return Steer(static_cast<u8>(target.x), static_cast<u8>(target.z));
    }
    case RouteAct::Shop:
    case RouteAct::Supply: {
        const char* screen = s.act == RouteAct::Shop ? "ShopFrame" : "SupplyFrame";
        if (IsEventScene(scene)) {
            if (sawScreen_) return Tap(tick, platform::DIK_SPACE);
            return {};
        }
        if (field && sawScreen_) {
            Advance(tick);
            return {};
        }
        if (!Is(scene, screen)) return {};
        sawScreen_ = true;
        if (tick - sceneSince_ < 12) return {};
        std::vector<ReplayInput> keys = KeySequence(s.keys);
        if (keyIndex_ >= keys.size()) return {};
        if (tick < nextKeyTick_) return {};
        nextKeyTick_ = tick + 4;
        return keys[keyIndex_++];
    }
    case RouteAct::Save: {
        if (field && phase_ == 0) {
            phase_ = 1;
            return Key(platform::DIK_RETURN);
        }
        if (field && phase_ >= 3) {
            Advance(tick);
            return {};
        }
        if (!Is(scene, "CampMenuFrame")) return {};
        if (gameGlobals.sceneState == CAMP_MAIN_MENU) {
            if (phase_ == 2) phase_ = 3;
            if (phase_ >= 3)
                return gameGlobals.sceneFlag == CAMP_INPUT ? Tap(tick, platform::DIK_X, 8) : ReplayInput{};
            return CampTo(tick, CAMP_ENTRY_SYSTEM);
        }
        if (gameGlobals.sceneState == CAMP_SYSTEM_MENU) {
            if (gameGlobals.sceneFlag != CAMP_INPUT || campState.subCursor != 0) return {};
            return Tap(tick, platform::DIK_SPACE, 6);
        }
        if (gameGlobals.sceneState == CAMP_SAVE) {
            phase_ = 2;
            // Yes to saving here, and to saving over the file there.
            const SaveLoadState& list = saveLoadState;
            if ((list.subState == SAVE_CONFIRM || list.subState == SAVE_OVERWRITE) && list.yesNo != 0)
                return Tap(tick, platform::DIK_LEFT, 8);
            return Tap(tick, platform::DIK_SPACE, 8);
        }
        return {};
    }
    case RouteAct::Travel: {
        // A word the map has for the one who just came (the open plain's
        // on the first arrival) is read before the camp is opened.
        if (IsEventScene(scene)) return Tap(tick, platform::DIK_SPACE);
        if (field && phase_ == 0) {
            phase_ = 1;
            return Key(platform::DIK_RETURN);
        }
        if (field && phase_ >= 1 && tick - stepTick_ > 8) {
            if (partyBlock.currentMember == s.value) {
                Advance(tick);
                return {};
            }
            phase_ = 0;
            return {};
        }
        if (!Is(scene, "CampMenuFrame")) return {};
        if (gameGlobals.sceneState == CAMP_MAIN_MENU) return CampTo(tick, CAMP_ENTRY_TRAVEL);
        if (gameGlobals.sceneState == CAMP_TRAVEL) {
            if (gameGlobals.sceneFlag != CAMP_INPUT || tick - sceneSince_ < 4) return {};
            u8 left = partyBlock.currentMember & 3;
            u8 panel = s.value < left ? s.value : static_cast<u8>(s.value - 1);
            // Across a row the cursor goes to 0 or 1, down a column to 0 or 2.
            u16 cursor = campState.screenWords[0];
            if (cursor != panel)
                return Tap(tick, panel == 2 || cursor == 2 ? platform::DIK_DOWN : platform::DIK_RIGHT, 4);
            return Tap(tick, platform::DIK_SPACE, 4);
        }
        return {};
    }
    case RouteAct::Camp:
        if (Is(scene, "CampMenuFrame")) {
            if (gameGlobals.sceneState == s.value && gameGlobals.sceneFlag == CAMP_INPUT) Advance(tick);
            return {};
        }
        // A press the field does not take yet (its fade-in) is made again.
        if (!field || tick < nextKeyTick_) return {};
        nextKeyTick_ = tick + 8;
        return Key(platform::DIK_RETURN);
    case RouteAct::Keys: {
        std::vector<ReplayInput> keys = KeySequence(s.keys);
        // The last press may close the scene it was pressed in.
        if (keyIndex_ > 0 && keyIndex_ >= keys.size()) {
            Advance(tick);
            return {};
        }
        if (*s.scene && !Is(scene, s.scene)) return {};
        // A key pressed while the camp fades is lost.
        u32 since = std::max(sceneSince_, stepTick_);
        if (Is(scene, "CampMenuFrame")) {
            if (!campListened_) return {};
            since = std::max(since, campListensSince_);
        }
        if (tick - since < s.value) return {};
        if (keyIndex_ >= keys.size()) {
            Advance(tick);
            return {};
        }
        if (tick < nextKeyTick_) return {};
        nextKeyTick_ = tick + (s.x ? s.x : 4);
        return Press(tick, keys);
    }
    case RouteAct::Hold: {
        std::vector<ReplayInput> keys = KeySequence(s.keys);
        if (phase_ == 0) {
            if (*s.scene && !Is(scene, s.scene)) return {};
            if (tick - std::max(sceneSince_, stepTick_) < s.value) return {};
            phase_ = 1;
            nextKeyTick_ = tick; // the first key's first tick
        }
        const u32 held = s.x ? s.x : 1;
        const u32 index = (tick - nextKeyTick_) / held;
        if (index >= keys.size()) {
            Advance(tick);
            return {};
        }
        return keys[index];
    }
    case RouteAct::Page:
        if (Is(scene, "TitleFrame") && titleState.OpeningPage() == s.value) Advance(tick);
        return {};
    case RouteAct::Closed:
        // The state seen is the tick before's: the window went in that tick.
        if (platform::IsWindow(mainWindow)) return {};
        if (anchorPending_) {
            anchorPending_ = false;
            DigestsFrom(tick - 1);
        }
        Advance(tick);
        return {};
    case RouteAct::Hurt: {
        const PartyMember& m = partyBlock.members[battleState.controlledMember % PARTY_SIZE];
        if (Is(scene, "BattleMainFrame") && m.hp < m.maxHp) Advance(tick);
        return {};
    }
    case RouteAct::Blows: {
        if (field && sawScreen_) {
            Advance(tick);
            return {};
        }
        if (!IsBattleScene(scene)) return {};
        sawScreen_ = true;
        std::vector<ReplayInput> keys = KeySequence(s.keys);
        if (keys.empty() || tick < nextKeyTick_) return {};
        nextKeyTick_ = tick + (s.x ? s.x : 8);
        return keys[0];
    }
    case RouteAct::Wait:
        if ((*s.scene ? Is(scene, s.scene) && tick - sceneSince_ >= s.value : tick - stepTick_ >= s.value))
            Advance(tick);
        return {};
    case RouteAct::Ending: {
        if (*s.keys) {
            std::vector<ReplayInput> keys = KeySequence(s.keys);
            // The last press may end the ending (the title's fade begins).
            if (keyIndex_ >= keys.size()) {
                Advance(tick);
                return {};
            }
            if (!Is(scene, "EndingFrame")) return {};
            const u32 screen = EndingScreen();
            if (screen != endingScreen_) {
                endingScreen_ = screen;
                endingSince_ = tick;
            }
            if (!EndingTakesKey(keys[keyIndex_]) || tick - std::max(endingSince_, stepTick_) < s.value ||
                tick < nextKeyTick_)
                return {};
            nextKeyTick_ = tick + (s.x ? s.x : 4);
            return Press(tick, keys);
        }
        if (Is(scene, "TitleFrame") || Is(scene, "SetupTitleScene")) {
            Advance(tick);
            return {};
        }
        if (!Is(scene, "EndingFrame")) return {};
        u8 phase = endingState.Phase();
        if (phase == ENDING_SAVE_PROMPT)
            return endingState.Cursor() == ENDING_LEFT ? Tap(tick, platform::DIK_RIGHT, 6)
                                                       : Tap(tick, platform::DIK_SPACE, 6);
        if (phase == ENDING_TITLE_PROMPT)
            return endingState.Cursor() == ENDING_RIGHT ? Tap(tick, platform::DIK_LEFT, 6)
                                                        : Tap(tick, platform::DIK_SPACE, 6);
        return {};
    }
    }
    return {};
}

} // namespace test_support
