/*
 * Turns the global state of a running game into text, a named line per record, and compares two
 * such texts. GameDigest runs the fixed tables of writers, puts the battle's lines between them
 * and may add a line for the screen that is open; BattleMoves writes just the combatants whose
 * gauges changed since the caller's last call. The writers read the globals directly, so a digest
 * shows the moment it is taken. FirstDifference takes longer texts, in which lines starting with
 * "@ " head the digests, and reports the first line that differs together with what else differs
 * in that digest.
 */
#include "support/game_digest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_menu.h"
#include "battle/battle_results.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "field/field_state.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "gamedata/stats.h"
#include "input/input_devices.h"
#include "platform/crt.h"
#include "platform/encoding.h"
#include "platform/midi.h"
#include "screens/camp_menu.h"
#include "screens/ending.h"
#include "screens/music_room.h"
#include "screens/new_game.h"
#include "screens/pad_config.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/shop_screen.h"
#include "screens/supply_station.h"
#include "screens/title.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"

namespace test_support {

namespace {

// Ties a routine's address to its printed name; CurrentSceneName compares the address with the
// running scene's.
struct SceneName {
    SceneRoutine routine;
    const char* name;
};

// Every scene routine the game has; a new scene adds its line here.
const SceneName SCENE_NAMES[] = {
    {SetupTitleScene, "SetupTitleScene"},
    {TitleFrame, "TitleFrame"},
    {StartNewGame, "StartNewGame"},
    {ResumeLoadedGame, "ResumeLoadedGame"},
    {SetupLoadFromTitle, "SetupLoadFromTitle"},
    {LoadFromTitleFrame, "LoadFromTitleFrame"},
    {FieldFrame, "FieldFrame"},
    {FieldEventFrame, "FieldEventFrame"},
    {MapEntryEventFrame, "MapEntryEventFrame"},
    {EncounterTransitionFrame, "EncounterTransitionFrame"},
    {BattleStartFrame, "BattleStartFrame"},
    {BattleIntroFrame, "BattleIntroFrame"},
    {BattleMainFrame, "BattleMainFrame"},
    {BattleVictoryFrame, "BattleVictoryFrame"},
    {BattleDefeatFrame, "BattleDefeatFrame"},
    {BattleEscapeFrame, "BattleEscapeFrame"},
    {BattleCommandMenuFrame, "BattleCommandMenuFrame"},
    {BattleMemberSelectFrame, "BattleMemberSelectFrame"},
    {ScreenAttackFrame, "ScreenAttackFrame"},
    {BossTransformFrame, "BossTransformFrame"},
    {CampEntryFrame, "CampEntryFrame"},
    {CampMenuFrame, "CampMenuFrame"},
    {ShopEntryFrame, "ShopEntryFrame"},
    {ShopFrame, "ShopFrame"},
    {SupplyEntryFrame, "SupplyEntryFrame"},
    {SupplyFrame, "SupplyFrame"},
    {SetupMusicRoom, "SetupMusicRoom"},
    {MusicRoomFrame, "MusicRoomFrame"},
    {SetupPadConfig, "SetupPadConfig"},
    {PadConfigFrame, "PadConfigFrame"},
    {EndingFrame, "EndingFrame"},
};

// Floats as their exact bits after a readable value: a digest must tell
// apart values that print alike.
std::string Float(f32 v) {
    u32 bits = 0;
    // Copying the bytes reads the float's pattern without a conversion: 1.0 prints as
    // 1.000(3f800000), and 0.0 and -0.0 come out with different bits although they compare equal.
    std::memcpy(&bits, &v, sizeof bits);
    char text[48];
    std::snprintf(text, sizeof text, "%.3f(%08x)", static_cast<double>(v), bits);
    return text;
}

// The game's texts are CP932; a digest is read and compared as UTF-8.
std::string Text(const char* s) {
    // A null text prints as a bare -, which keeps it apart from an empty one, printed as two
    // quotes.
    return s ? "\"" + platform::Cp932ToUtf8(s) + "\"" : std::string("-");
}

void Scene(std::ostream& out) {
    out << CurrentSceneName();
}

void Title(std::ostream& out) {
    const TitleState& t = titleState;
    // The int casts here and in the other writers make the stream print a number where a
    // byte-sized field would come out as a character.
    out << "page " << int(t.OpeningPage()) << " entry " << int(t.RingEntry()) << " target "
        << int(t.TargetEntry()) << " step " << int(t.RotationStep()) << " counter " << int(t.frameCounter)
        << " saves " << int(t.saveFileCount) << " pad " << (t.ControllerPresent() ? 1 : 0);
}

void Field(std::ostream& out) {
    const platform::Vec3& p = gameGlobals.playerPosition;
    // The map's name is taken from the slot PurseInUse gives, while size, position and event come
    // from globals that hold a single value for the field.
    u8 slot = PurseInUse();
    out << "map " << Text(partyBlock.mapName[slot].Get()) << " size " << int(fieldMap.sizeX) << "x"
        << int(fieldMap.sizeZ) << " position " << Float(p.x) << " " << Float(p.y) << " " << Float(p.z)
        << " event " << int(gameGlobals.currentEvent);
}

void Party(std::ostream& out) {
    out << "united " << int(partyBlock.partyUnited) << " current " << int(partyBlock.currentMember)
        << " steps " << partyBlock.encounterSteps << " poison " << int(partyBlock.poisonSteps);
}

void Member(std::ostream& out, u8 i) {
    const PartyMember& m = partyBlock.members[i];
    out << Text(m.name.Get()) << " level " << int(m.level) << " hp " << m.hp << "/" << m.maxHp << " ap "
        << m.ap << "/" << m.maxAp << " exp " << m.experience << " equip " << int(m.equipment[0]) << " "
        << int(m.equipment[1]) << " " << int(m.equipment[2]) << " " << int(m.equipment[3]) << " ailments "
        << int(m.ailments) << " map " << Text(partyBlock.mapName[i].Get()) << " at "
        << Float(partyBlock.mapX[i]) << " " << Float(partyBlock.mapZ[i]) << " floor "
        << int(partyBlock.mapFloor[i]);
}

// Items follow in list order as category:id and quantity, such as " 2:5x3", so the same items in
// another order make another digest. An empty list leaves the line ending at "items".
void Purse(std::ostream& out, u8 i) {
    out << "money " << partyBlock.money[i] << " items";
    const InventoryList& list = partyBlock.inventories[i];
    for (u8 n = 0; n < list.entries.Count(); ++n) {
        const InventoryEntry& e = list.entries[n];
        out << " " << int(e.category) << ":" << int(e.id) << "x" << int(e.quantity);
    }
}

void Time(std::ostream& out) {
    out << "play " << gameGlobals.playTimeFrames << " tick " << gameGlobals.frameTick;
}

void Pad(std::ostream& out) {
    const PadVector& d = gameGlobals.padDirection;
    out << "direction " << d.x << " " << d.z << " buttons " << gameGlobals.padButtons << " repeat "
        << int(gameGlobals.menuRepeatCounters[0]) << " " << int(gameGlobals.menuRepeatCounters[1]) << " "
        << int(gameGlobals.menuRepeatCounters[2]) << " " << int(gameGlobals.menuRepeatCounters[3]);
}

void Music(std::ostream& out) {
    out << "current " << int(gameGlobals.currentMusicTrack) << " map " << int(gameGlobals.mapMusic)
        << " heard " << gameGlobals.heardMusicMask;
}

void Events(std::ostream& out) {
    char hex[4];
    out << "flags ";
    const u8* flags = eventInterpreter.GetFlagBytes();
    // The flags are packed eight to a byte and printed as two hex digits a byte with no gaps, so
    // byte k is found at digits 2k and 2k + 1 of the run.
    for (u16 i = 0; i < EVENT_FLAG_COUNT / 8; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", flags[i]);
        out << hex;
    }
    out << " variables";
    const u32* variables = eventInterpreter.GetVariables();
    // Variables at 0 are left out to keep the line short; one that is not listed is therefore 0,
    // and one that drops to 0 shows up as a missing entry.
    for (u16 i = 0; i < EVENT_VARIABLE_COUNT; ++i)
        if (variables[i]) out << " " << i << "=" << variables[i];
    out << " npc " << int(eventInterpreter.GetCurrentNpc());
}

void Walk(std::ostream& out) {
    const FieldState& f = fieldState;
    out << "facing " << Float(f.playerFacingX) << " " << Float(f.playerFacingZ) << " floor "
        << int(f.playerFloor) << " sweep " << f.cameraSweep << " moved " << int(f.walkFlags);
}

// Where the controlled character's object stands and faces, and whether it
// is shown.
void Player(std::ostream& out) {
    f32 x = 0, y = 0, z = 0, fx = 0, fz = 0;
    fieldObjectLayer.GetPosition(&x, &y, &z, 0);
    // Object 0 has a facing to ask for only when the layer holds objects; otherwise the zeros set
    // above are printed.
    if (fieldObjectLayer.objectCount) fieldObjectLayer.GetFacing(&fx, &fz, 0);
    out << (fieldObjectLayer.IsObjectReady(0) ? "shown" : "hidden") << " at " << Float(x) << " " << Float(y)
        << " " << Float(z) << " facing " << Float(fx) << " " << Float(fz);
}

void Rand(std::ostream& out) {
    char text[16];
    // The width of eight with leading zeros keeps the states the same length, so two digests line
    // up when read side by side.
    std::snprintf(text, sizeof text, "%08x", platform::RandomState());
    out << text;
    // The wanderers' own generator.
    std::snprintf(text, sizeof text, "%08x", npcRandomState.words[0]);
    out << " npc " << text;
    std::snprintf(text, sizeof text, "%08x", npcRandomState.words[1]);
    out << " " << text;
}

// While the shop or the supply station is open, its own state: where its
// cursors stand and what its basket or amounts hold.
void Shop(std::ostream& out) {
    const ShopState& s = shopState;
    out << "level " << int(s.level) << " overlay " << int(s.overlay) << " cursors " << int(s.topCursor) << " "
        << int(s.categoryCursor) << " " << int(s.rowCursor) << " " << int(s.scrollTop) << " "
        << int(s.settleCursor) << " fade " << int(s.fadePhase) << " basket";
    // Both lists are walked in full, purchases first, and entries with no quantity are skipped, so
    // a basket nobody has touched prints nothing after the word.
    for (u8 list : {SHOP_BUY, SHOP_SELL}) {
        u8 count = 0;
        const ShopListEntry* entries = ShopList(list, &count);
        for (u8 i = 0; i < count; ++i)
            if (entries[i].quantity)
                out << (list == SHOP_BUY ? " buy " : " sell ") << int(entries[i].category) << ":"
                    << int(entries[i].id) << "x" << int(entries[i].quantity);
    }
}

void Supply(std::ostream& out) {
    const SupplyState& s = supplyState;
    out << "mode " << int(s.mode) << " selection " << int(s.selection) << " kind " << int(s.refillKind)
        << " checkout " << int(s.checkoutCursor) << " accelerator " << s.accelerator << " fade "
        << int(s.fadePhase) << " amounts";
    // One group of three amounts a member, joined by slashes; zeros are printed here, so the
    // position in the line tells which amount it is.
    for (u8 m = 0; m < 4; ++m)
        out << " " << int(s.amounts[m][0]) << "/" << int(s.amounts[m][1]) << "/" << int(s.amounts[m][2]);
}

void MusicRoom(std::ostream& out) {
    const MusicRoomState& s = musicRoomState;
    out << "track " << int(s.track) << " button " << int(s.button) << " playing " << int(s.playing)
        << " fade " << int(s.fadePhase) << " loaded " << (musicPlayer.IsLoaded() ? 1 : 0) << " position "
        << musicPlayer.GetPosition() << " title " << Text(musicPlayer.GetName());
}

void PadConfigRecord(std::ostream& out) {
    const PadConfigState& s = padConfig;
    out << "mode " << int(s.mode) << " row " << s.row << " choice " << s.choice << " fade " << int(s.fade)
        << " device " << Text(s.deviceName) << " axes " << int(s.config.axisForX) << "/"
        << int(s.config.axisForZ) << " hat " << int(s.config.hatIndex) << " buttons";
    char hex[8];
    for (u16 bits : s.config.buttonMap) {
        // A space, four digits and the terminator take six of the eight characters, enough for the
        // highest 16-bit mask.
        std::snprintf(hex, sizeof hex, " %04x", bits);
        out << hex;
    }
    // The pointer is reduced to 1 or 0, because its address could differ from run to run and make
    // equal states look different.
    out << " open " << (inputDevices.joystick ? 1 : 0);
}

// While the camp runs: its state, fade and cursors and the screen's words.
void Camp(std::ostream& out) {
    const GameGlobals& g = gameGlobals;
    out << "state " << int(g.sceneState) << " flag " << int(g.sceneFlag) << " fade " << int(g.sceneCounter)
        << " main " << int(campState.mainCursor) << " sub " << int(campState.subCursor) << " member "
        << int(campState.member) << " words";
    for (u16 w : campState.screenWords)
        out << " " << w;
}

// While the ending runs: its phase, the prompts' cursor, whether it saved,
// and where the staff roll is.
void Ending(std::ostream& out) {
    const EndingState& e = endingState;
    out << "phase " << int(e.Phase()) << " cursor " << int(e.Cursor()) << " saved " << int(e.Saved())
        << " fade " << int(e.fadePhase) << " page " << int(e.rollPage) << " counter " << int(e.rollCounter)
        << " volume " << platform::midi::GetMasterVolume();
}

// One combatant slot of a running battle: what the battle line's hash is
// made of (place, HP, motion, ailments, action flags, an enemy's presence),
// and the gauges beside it.
void Combatant(std::ostream& out, u8 slot) {
    // The result is used without a check, so this may be called only for slots below
    // COMBATANT_SLOTS and while a battle is running; both callers test objectLayer first.
    const Actor* a = CombatantOfSlot(slot);
    out << Text(a->name.Get()) << " hp " << a->hp << "/" << a->maxHp << " ap " << a->ap << "/" << a->maxAp
        << " at " << Float(a->x) << " " << Float(a->y) << " " << Float(a->z) << " motion " << int(a->motion)
        << " ailments " << int(a->ailments) << " flags " << int(a->actionFlags);
    // Enemies follow the party in the slot numbers, so subtracting FIRST_ENEMY_SLOT gives the
    // index in enemies: the first enemy slot reads enemies[0]. Party slots have no presence to
    // print.
    if (slot >= FIRST_ENEMY_SLOT)
        out << " presence " << int(battleState.enemies[slot - FIRST_ENEMY_SLOT].presence);
}

// While the battle's command menu is open: its level, the command chosen,
// its cursors and the value being set, and the effect of the item under the
// cursor.
void BattleMenu(std::ostream& out) {
    const BattleMenuState& m = battleState.menu;
    out << "depth " << int(m.depth) << " choice " << m.topChoice << " cursor " << m.cursor << " sub "
        << m.subCursor << " value " << m.value << " item " << int(m.itemEffects) << "/" << int(m.itemPercent);
}

// While the member chooser is open: the member its cursor is on.
void MemberChooser(std::ostream& out) {
    out << "cursor " << int(battleState.memberCursor);
}

// The record of the battle's pause that is open, "" while none is.
std::string PauseRecord() {
    // GameDigest and BattleMoves share this, so a menu's line reads the same in both. The line
    // brings its own name and line break, which lets an empty result be appended without leaving a
    // trace.
    std::ostringstream out;
    if (gameLoop.currentScene == BattleCommandMenuFrame) {
        out << "battlemenu: ";
        BattleMenu(out);
        out << "\n";
    } else if (gameLoop.currentScene == BattleMemberSelectFrame) {
        out << "memberselect: ";
        MemberChooser(out);
        out << "\n";
    }
    return out.str();
}

// The writer is a plain function pointer, so a lambda in the tables must capture nothing; that is
// why each member and purse line has its own lambda with the index written in.
struct Record {
    const char* name;
    void (*write)(std::ostream& out);
};

// One line per record in the digest, in this order.
const Record RECORDS[] = {
    {"scene", Scene},
    {"title", Title},
    {"field", Field},
    {"walk", Walk},
    {"events", Events},
    {"party", Party},
    {"member0", [](std::ostream& out) { Member(out, 0); }},
    {"member1", [](std::ostream& out) { Member(out, 1); }},
    {"member2", [](std::ostream& out) { Member(out, 2); }},
    {"member3", [](std::ostream& out) { Member(out, 3); }},
    {"purse0", [](std::ostream& out) { Purse(out, 0); }},
    {"purse1", [](std::ostream& out) { Purse(out, 1); }},
    {"purse2", [](std::ostream& out) { Purse(out, 2); }},
    {"purse3", [](std::ostream& out) { Purse(out, 3); }},
    {"time", Time},
    {"pad", Pad},
    {"music", Music},
};

// After the battle's records, so that a digest that differs names a
// combatant's HP or place before the random state it moved.
const Record LAST_RECORDS[] = {
    {"rand", Rand},
    {"player", Player},
};

} // namespace

// A linear search by address. "none" means that no scene is set, "unknown" that the running
// routine is absent from SCENE_NAMES.
const char* CurrentSceneName() {
    if (!gameLoop.currentScene) return "none";
    for (const SceneName& s : SCENE_NAMES)
        if (s.routine == gameLoop.currentScene) return s.name;
    return "unknown";
}

std::string GameDigest() {
    std::ostringstream out;
    for (const Record& r : RECORDS) {
        out << r.name << ": ";
        r.write(out);
        out << "\n";
    }
    // Empty outside a battle, so the other digests carry no battle lines at all.
    out << BattleRecords();
    for (const Record& r : LAST_RECORDS) {
        out << r.name << ": ";
        r.write(out);
        out << "\n";
    }
    // Only while one is open, so no other scene's digest changes.
    SceneRoutine scene = gameLoop.currentScene;
    // The entry routines count as open for the shop and the supply station, so their lines already
    // appear while the screen is coming in.
    if (scene == ShopEntryFrame || scene == ShopFrame) {
        out << "shop: ";
        Shop(out);
        out << "\n";
    } else if (scene == SupplyEntryFrame || scene == SupplyFrame) {
        out << "supply: ";
        Supply(out);
        out << "\n";
    } else if (scene == MusicRoomFrame) {
        out << "musicroom: ";
        MusicRoom(out);
        out << "\n";
    } else if (scene == PadConfigFrame) {
        out << "padconfig: ";
        PadConfigRecord(out);
        out << "\n";
    } else if (scene == CampMenuFrame) {
        out << "camp: ";
        Camp(out);
        out << "\n";
    } else if (scene == EndingFrame) {
        out << "ending: ";
        Ending(out);
        out << "\n";
    } else {
        // The battle's two pauses are scenes too, so they can be looked for only when none of the
        // screens above is running.
        out << PauseRecord();
    }
    return out.str();
}

std::string BattleRecords() {
    // The object layer stands for a running battle: without it there are no combatants to read and
    // the result is empty.
    if (!battleState.objectLayer) return "";
    std::ostringstream out;
    out << "battle: " << BattleDigest() << "\n";
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        out << "combatant" << int(slot) << ": ";
        Combatant(out, slot);
        out << "\n";
    }
    return out.str();
}

// Reports changes between calls, so the caller keeps one gauges object for the whole run and
// passes it each time. The first call in a battle lists every slot. Later ones list a slot only
// when its HP, AP or a maximum changed; moving or changing motion alone prints nothing, though the
// line, once written, shows those too.
std::string BattleMoves(BattleGauges* gauges) {
    // Clearing the gauges here makes the next battle start with a full list again instead of being
    // compared with the end of the last one.
    if (!battleState.objectLayer) {
        *gauges = {};
        return "";
    }
    // Has to be read before running is set, or no call would count as the first.
    const bool first = !gauges->running;
    gauges->running = true;
    gauges->hpAp.resize(COMBATANT_SLOTS);
    std::ostringstream out;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        const Actor* a = CombatantOfSlot(slot);
        // Each pair of gauge and maximum is packed into one number, the gauge in the upper half:
        // HP 90 of 120 becomes 90 * 2^32 + 120. Widening to 64 bits comes before the shift, as
        // shifting a 32-bit value by 32 is undefined.
        std::pair<u64, u64> now{(u64{a->hp} << 32) | a->maxHp, (u64{a->ap} << 32) | a->maxAp};
        if (!first && now == gauges->hpAp[slot]) continue;
        gauges->hpAp[slot] = now;
        out << "combatant" << int(slot) << ": ";
        Combatant(out, slot);
        out << "\n";
    }
    // A menu's cursor moves without a combatant moving: each step is a mark
    // of its own, so keys that leave it stuck differ at the tick they failed.
    std::string pause = PauseRecord();
    // Closing the menu makes the record empty, which prints nothing but is still stored. Opening
    // it again with the cursor in the same place therefore counts as a change and is written.
    if (pause != gauges->pause) {
        out << pause;
        gauges->pause = std::move(pause);
    }
    return out.str();
}

namespace {

// The line breaks are dropped and a final one adds no empty line, so texts that differ only in the
// last line break give the same list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsDigest(const std::string& line) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the line.
    return line.rfind("@ ", 0) == 0;
}

// The records of one digest, from line `from` to the next "@ " line, by
// record name (the text before ": ").
std::vector<std::pair<std::string, std::string>> DigestRecords(const std::vector<std::string>& lines,
                                                               size_t from) {
    std::vector<std::pair<std::string, std::string>> records;
    for (size_t i = from; i < lines.size() && !StartsDigest(lines[i]); ++i)
        records.push_back({lines[i].substr(0, lines[i].find(": ")), lines[i]});
    return records;
}

// The records after the first difference at line `from` that differ too, in
// the expected order, then those only the actual digest has.
std::string OtherDifferences(const std::vector<std::string>& a, const std::vector<std::string>& b,
                             size_t from) {
    // One of the texts has ended here, so there is no second digest to compare with.
    if (from >= a.size() || from >= b.size()) return "";
    if (StartsDigest(a[from]) && StartsDigest(b[from])) {
        // Two digests of other ticks: what each holds says what moved.
        auto held = [](const std::vector<std::string>& lines, size_t at) {
            std::string out;
            for (const auto& record : DigestRecords(lines, at + 1))
                out += "\n  " + record.second;
            return out;
        };
        return "\n the expected digest holds:" + held(a, from) + "\n the actual one:" + held(b, from);
    }
    // Only one side starts a new digest, so the rest of the two would belong to different digests
    // and pairing them by name would mislead.
    if (StartsDigest(a[from]) || StartsDigest(b[from])) return "";
    // Starts one past the line FirstDifference has already reported, and stops at the next digest
    // on either side.
    auto expected = DigestRecords(a, from + 1), actual = DigestRecords(b, from + 1);
    auto find = [](const std::vector<std::pair<std::string, std::string>>& records, const std::string& name) {
        // Pairs records by name instead of by line number, so one extra line on one side does not
        // make all those after it look different.
        for (const auto& r : records)
            if (r.first == name) return r.second;
        return std::string("(nothing)");
    };
    std::string out;
    // This pass catches changed records and those the actual digest lacks, which show as
    // (nothing); the next adds the names that only the actual one has.
    for (const auto& [name, line] : expected) {
        std::string other = find(actual, name);
        if (other != line) out += "\n  expected " + line + "\n  actual   " + other;
    }
    for (const auto& [name, line] : actual)
        if (find(expected, name) == "(nothing)") out += "\n  expected (nothing)\n  actual   " + line;
    return out.empty() ? "" : "\n and further in the same digest:" + out;
}

} // namespace

// Gives "" when the texts match line by line, so a test can expect an empty string and print the
// result when it is not.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = Lines(expected), b = Lines(actual);
    const std::string nothing = "(nothing)";
    std::string digest; // the "@ " line of the digest the lines are in
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter text is padded with "(nothing)", so a missing tail is reported as a
        // difference. Both choices are const strings, so the reference binds to one of them
        // without a copy.
        const std::string& la = i < a.size() ? a[i] : nothing;
        const std::string& lb = i < b.size() ? b[i] : nothing;
        if (la == lb) {
            // Remembers a heading only when both sides agree on it. If the heading itself differs,
            // the message still names the digest before it.
            if (StartsDigest(la)) digest = la;
            continue;
        }
        return "line " + std::to_string(i + 1) + (digest.empty() ? "" : " (" + digest + ")") +
               ":\n  expected " + la + "\n  actual   " + lb + OtherDifferences(a, b, i);
    }
    return "";
}

// The first place where the name and ": " occur is taken, wherever it stands in the text, so
// record should be a complete record name. The result is the value alone, or "" when the record is
// absent.
std::string DigestLine(const std::string& digest, const std::string& record) {
    size_t at = digest.find(record + ": ");
    if (at == std::string::npos) return "";
    // Skips the name and the two characters after it: for "time: play 5 tick 7", at goes from 0 to
    // 6 and "play 5 tick 7" is returned. Without a line break at the end, the length is larger
    // than the text and substr stops at its end.
    at += record.size() + 2;
    return digest.substr(at, digest.find('\n', at) - at);
}

} // namespace test_support
