/*
 * Builds a battle out of a placement file and takes it apart again. StartBattle reads its files,
 * releases the field's graphics, sets up the arena and the object layer, then places the members
 * and enemies and installs the intro scene. The arena and the layer are owned here, while
 * battleState only borrows pointers to them, so both must outlive every use through battleState.
 * ReleaseBattle undoes the set-up, and EndBattle adds the return of the field and its music.
 * SummonMonster adds an enemy in mid-battle by copying one that is already set up.
 */
#include "battle/battle_setup.h"

#include <cstring>
#include <memory>
#include <utility>

#include "audio/music_player.h"
#include "audio/sound_effect_pool.h"
#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/data_records.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/crt.h"

void BattleIntroFrame();

namespace {

// The running battle's arena and object layer: battleState.battleMap and
// battleState.objectLayer point at them while a battle runs.
MapRecord battleArena;
std::unique_ptr<FieldObjectLayer> battleLayer;

constexpr f32 PI = 3.1415927f;

// One wall of the arena box: its size, the part of the background sheet it shows as a corner and
// an extent, its place in the world and its rotation in radians.
struct ArenaFace {
    f32 width, height;
    f32 u, v, du, dv;
    f32 x, y, z;
    f32 rx, ry, rz;
};

// The arena box: floor, ceiling and four walls, all cut from the 3 x 2
// background sheet. The fractions are kept as written, not 1/3 and 2/3:
// the seams between the faces fall where the sheets were painted for.
const ArenaFace ARENA_FACES[6] = {
    {1280, 1280, 0.0f, 0.0f, 0.33333f, 0.5f, 640, 256, -640, -PI / 2, 0, 0},
    {1280, 256, 0.33333f, 0.0f, 0.33333f, 0.5f, 640, 128, -1280, 0, PI, 0},
    {1280, 256, 0.66667f, 0.0f, 0.33333f, 0.5f, 1280, 128, -640, 0, PI / 2, 0},
    {1280, 1280, 0.0f, 0.5f, 0.33333f, 0.5f, 640, 0, -640, PI / 2, 0, 0},
    {1280, 256, 0.33333f, 0.5f, 0.33333f, 0.5f, 640, 128, 0, 0, 0, 0},
    {1280, 256, 0.66667f, 0.5f, 0.33333f, 0.5f, 0, 128, -640, 0, -PI / 2, 0},
};

// The tables keep the order of the monster kinds, so table k belongs to the kind whose sheet is
// BATTLE_MONSTER_SHEETS + k. They hold copies, because the file records are gone when StartBattle
// returns.
void BuildDropTables(const OwnedArray<MonsterFileRecord>& monsters) {
    battleDropTables = OwnedArray<DropTable>(monsters.Count());
    for (u32 k = 0; k < monsters.Count(); ++k)
        battleDropTables[k] = DropTableOf(monsters[k]);
}

void BuildArenaBox() {
    graphicsDevice.SetScaling(1, 1, 1);
    for (u16 q = 0; q < 6; ++q) {
        const ArenaFace& f = ARENA_FACES[q];
        graphicsDevice.CreateWorldQuad(q);
        graphicsDevice.SetWorldQuadRect(0, 0, f.width, f.height, q);
        graphicsDevice.SetWorldQuadUV(f.u, f.v, f.du, f.dv, q);
        graphicsDevice.UploadWorldQuad(q);
        // Translation and rotation are device settings that the matrix update below picks up, so
        // they have to be set anew for each quad before it.
        graphicsDevice.SetTranslation(f.x, f.y, f.z);
        graphicsDevice.SetRotation(f.rx, f.ry, f.rz);
        graphicsDevice.UpdateWorldQuadMatrix(q);
    }
    for (u16 q = 0; q < 6; ++q)
        graphicsDevice.SetWorldQuadTexture(BATTLE_QUAD_BACKGROUND, q);
}

// A font slot is created from the size set just before it, so each SetFontSize must stay directly
// ahead of its CreateFontSlot. The count of 3 covers slots 0 to 2.
void CreateBattleFonts() {
    graphicsDevice.AllocFontSlots(3);
    graphicsDevice.ResetFontSettings();
    graphicsDevice.SetFontSize(8, 8, 25);
    graphicsDevice.CreateFontSlot(BATTLE_FONT_FIGURES);
    graphicsDevice.SetFontSize(8, 16, 25);
    graphicsDevice.CreateFontSlot(BATTLE_FONT_NAMES);
    graphicsDevice.SetFontSize(4, 8, 25);
    graphicsDevice.CreateFontSlot(BATTLE_FONT_MEMBERS);
    screen.SetFontSlot(BATTLE_FONT_NAMES);
}

void LoadEffectGraphics() {
    char name[16];
    // The 21 images ablt_00 to ablt_20 fill quads 5 to 25, which ends right below
    // BATTLE_QUAD_SHEETS at 26. More images would run into the sprite sheets unless the later
    // slots move too.
    for (u16 i = 0; i < BATTLE_EFFECT_IMAGES; ++i) {
        FormatPath(name, sizeof name, "ablt_%02u", i);
        LoadKgfToQuad(name, static_cast<u16>(BATTLE_QUAD_EFFECTS + i));
    }
    graphicsDevice.CreateWorldQuad(BATTLE_WORLD_QUAD_EFFECT);
    for (u16 i = 0; i < BATTLE_MESH_COUNT; ++i) {
        FormatPath(name, sizeof name, "ablt_%02u", i);
        LoadKpfToMesh(name, i);
    }
}

// A member's battle fields as a battle starts them.
void PlaceMember(u8 m, const PlacementRecord& placement) {
    PartyMember& p = partyBlock.members[m];
    FieldObjectLayer& layer = *battleState.objectLayer;
    char sheet[16];
    // The name joins the member number and the attack kind: member 1 with attack kind 2 loads
    // pb_12.krc. The member number also serves as sheet and object number.
    FormatPath(sheet, sizeof sheet, "pb_%u%u.krc", m, p.attackKind);
    layer.LoadSheet(sheet, m);
    layer.PlaceObject(m, m);
    // Cells are 256 units wide and shifted by one cell, so party cell 2 with a formation offset of
    // 0 gives 2 * 256 + 0 + 256 = 768.
    p.x = static_cast<f32>(placement.partyCellX * 256) + p.formationX + 256;
    p.y = 0;
    p.z = static_cast<f32>(placement.partyCellZ * 256) + p.formationZ + 256;
    p.facingX = -1;
    p.facingZ = 0;
    p.aiWork = AiWork{};
    std::memset(p.step, 0, sizeof p.step);
    std::memset(p.knockback, 0, sizeof p.knockback);
    p.motion = MOTION_STAND;
    p.target = NONE_U8;
    p.hitStun = 0;
}

// Everything from actionFlags to abilitySlot.
void ClearActionFields(Actor* a) {
    // Runs both when a battle starts and when it is released. Clearing actionRoutine matters most,
    // since a routine left set would be called again by the next battle.
    a->actionFlags = 0;
    a->actionPhase = 0;
    a->actionFrames = 0;
    a->lastKeyFrame = 0;
    std::memset(a->actionScratch, 0, sizeof a->actionScratch);
    std::memset(a->actionAttributes, 0, sizeof a->actionAttributes);
    a->actionStage = 0;
    a->hitMask = 0;
    a->actionRoutine = nullptr;
    a->abilitySlot = 0;
}

} // namespace

DropTable DropTableOf(const MonsterFileRecord& monster) {
    DropTable d{};
    if (monster.tables.Empty()) return d;
    const DataTable& t = monster.tables[0];
    // The drop list is flat, three bytes to an entry, and a partial entry at the end is dropped: 7
    // bytes give 2 entries. A list that is absent or shorter than 3 bytes yields an empty table.
    u32 n = t.byteLists.Count() > MONSTER_DROP_LIST ? t.byteLists[MONSTER_DROP_LIST].Count() / 3u : 0;
    if (!n) return d;
    const OwnedArray<u8>& drops = t.byteLists[MONSTER_DROP_LIST];
    d.categories = OwnedArray<u8>(n);
    d.ids = OwnedArray<u8>(n);
    d.obtained = OwnedArray<u8>(n);
    for (u32 j = 0; j < n; ++j) {
        // Entry j starts at byte 3 * j, so entry 1 takes its category from byte 3 and its id from
        // byte 4. The third byte is not copied into the table.
        d.categories[j] = drops[3 * j];
        d.ids[j] = drops[3 * j + 1];
    }
    return d;
}

u8 MonsterSheetNumber(const MonsterFileRecord& monster) {
    return monster.tables.Empty() ? 0 : monster.tables[0].bytes.ValueAt(MONSTER_SHEET);
}

bool StartBattle(const char* placementName, const char* background, u8 minLevel, u8 maxLevel, u8 music) {
    // Everything that can fail is read before the field lets go of anything.
    MapRecord loaded;
    PlacementRecord placement;
    OwnedArray<MonsterFileRecord> monsters;
    if (!placementName || !gameDataLoader.LoadMapFile(BATTLE_ARENA_MAP, &loaded) ||
        !gameDataLoader.LoadPlacementFile(placementName, &placement, &monsters))
        return false;
    // The order matters for the level draw below: with minLevel no greater than maxLevel, the
    // divisor there is at least 1.
    if (minLevel > maxLevel) {
        u8 t = minLevel;
        minLevel = maxLevel;
        maxLevel = t;
    }

    graphicsDevice.ReleaseFontSlots();
    graphicsDevice.ReleaseQuads();
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.ReleaseMeshSlots();
    fieldObjectLayer.FreeAllSheets();
    screen.SetWindowSkinQuad(BATTLE_QUAD_WINDOW_SKIN);

    battleState.followFrames = 255;
    battleState.escapeThreshold = -1;

    // The record is moved into battleArena before its address is handed out, because loaded ends
    // with this function while battleState, the layer and the screen keep the pointer.
    battleArena = std::move(loaded);
    MapRecord* arena = &battleArena;
    battleState.battleMap = arena;
    battleLayer = std::make_unique<FieldObjectLayer>();
    FieldObjectLayer* layer = battleLayer.get();
    battleState.objectLayer = layer;
    layer->SetGraphicsDevice(&graphicsDevice);
    layer->SetMap(arena);
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    char path[PATH_BUFFER_SIZE];
    if (FormatPath(path, sizeof path, "%s\\chara", directory)) layer->SetCharaDirectory(path);
    layer->SetTextureQuadBase(BATTLE_QUAD_SHEETS);
    layer->SetBillboardQuadBase(BATTLE_WORLD_QUAD_SHEETS);
    layer->SetShadowSlots(BATTLE_QUAD_SHADOW, BATTLE_WORLD_QUAD_SHADOW);

    // Must be set before IsActingMember is asked below: in a split party that test compares with
    // controlledMember, and a stale value would place the wrong member.
    battleState.controlledMember = partyBlock.currentMember & 3;
    screen.SetMapRecord(arena);

    u8 enemyCount =
        static_cast<u8>(placement.entries.Count() < ENEMY_SLOTS ? placement.entries.Count() : ENEMY_SLOTS);
    for (u8 i = 0; i < enemyCount; ++i) {
        // Both ends of the range can come up: for levels 3 to 5 the remainder is taken by 3,
        // giving 0 to 2 and so a level of 3, 4 or 5.
        u8 level = static_cast<u8>(minLevel + platform::Random() % (maxLevel - minLevel + 1));
        battleState.enemies[i] = BuildEnemyActor(&monsters[placement.entries[i].kind], level);
    }
    BuildDropTables(monsters);

    // The slots are allocated with the battle's own counts before anything is loaded into them;
    // the field's slots were released above.
    graphicsDevice.AllocQuads(BATTLE_QUAD_COUNT);
    graphicsDevice.AllocWorldQuads(BATTLE_WORLD_QUAD_COUNT);
    graphicsDevice.AllocMeshSlots(BATTLE_MESH_COUNT);
    LoadKgfToQuad(background ? background : "", BATTLE_QUAD_BACKGROUND);
    LoadKgfToQuad("mt_07", BATTLE_QUAD_STATUS);
    screen.LoadWindowSkin("mt_01.kgf");
    screen.LoadCursor("mt_04.kgf");
    if (FormatPath(path, sizeof path, "%s\\grp\\mt_00.kgf", directory)) layer->LoadShadowImage(path);
    LoadEffectGraphics();
    BuildArenaBox();
    CreateBattleFonts();

    // Four sheets for the members and one for each monster kind, so two enemies of one kind share
    // a sheet. Objects, in contrast, are one to each combatant slot.
    layer->AllocSheets(static_cast<u16>(monsters.Count() + BATTLE_MONSTER_SHEETS));
    layer->AllocObjects(COMBATANT_SLOTS);
    // A member who sits this battle out keeps no action of an earlier one:
    // its routine would otherwise still be called in the draw pass.
    for (PartyMember& m : partyBlock.members)
        ClearActionFields(&m);
    for (u8 m = 0; m < PARTY_SIZE; ++m)
        if (IsActingMember(m)) PlaceMember(m, placement);

    char sheet[16];
    for (u8 k = 0; k < monsters.Count(); ++k) {
        FormatPath(sheet, sizeof sheet, "b_%02u.krc", MonsterSheetNumber(monsters[k]));
        layer->LoadSheet(sheet, static_cast<u16>(k + BATTLE_MONSTER_SHEETS));
    }
    // The second pass over the enemies needs the sheets loaded above. Enemy 2 of kind 1 becomes
    // object 6 showing sheet 5.
    for (u8 i = 0; i < enemyCount; ++i) {
        const PlacementEntry& e = placement.entries[i];
        EnemyActor& enemy = battleState.enemies[i];
        layer->PlaceObject(static_cast<u16>(e.kind + BATTLE_MONSTER_SHEETS),
                           static_cast<u16>(i + FIRST_ENEMY_SLOT));
        // The same cell arithmetic as for the members, with the entry's own offset: cell 1 and
        // offset 20 give 256 + 256 + 20 = 532.
        SetEnemyPosition(static_cast<f32>(256 + e.cellX * 256 + e.offsetX), 0,
                         static_cast<f32>(256 + e.cellZ * 256 + e.offsetZ), i);
        // Reads the size of the object placed just above, so it cannot move ahead of PlaceObject.
        SetEnemySizeAndSpeed(&enemy, i);
        // Unnormalised on purpose: only the signs are read, and they face
        // the party's cell.
        enemy.facingX = static_cast<f32>(placement.partyCellX - e.cellX);
        enemy.facingZ = static_cast<f32>(placement.partyCellZ - e.cellZ);
        enemy.slot = static_cast<u8>(i + FIRST_ENEMY_SLOT);
        enemy.target = NONE_U8;
    }
    for (u8 m = 0; m < PARTY_SIZE; ++m)
        partyBlock.members[m].slot = m;

    PlayMusic(music);

    // Only while the party is united: a split party's other members were
    // never set up and take no part.
    if (partyBlock.partyUnited == 1) {
        // Passes control on from a member with no HP: if 2 and 3 are down, it goes from 2 over 3
        // to 0. The count of tries ends the search when all four are down, and four steps lead
        // back to the member it began with.
        for (u8 tries = 0; tries < PARTY_SIZE && partyBlock.members[battleState.controlledMember].hp == 0;
             ++tries)
            battleState.controlledMember = static_cast<u8>((battleState.controlledMember + 1) & 3);
    }
    gameLoop.currentScene = BattleIntroFrame;
    return true;
}

void ReleaseBattle() {
    // No sound an attack set looping outlives its battle.
    soundEffectPool.StopAllLoops();
    // The screen frees the record it shows at exit: it must not be left
    // showing the arena freed here.
    screen.SetMapRecord(&fieldMap);
    battleArena = {};
    // The borrowed pointer is cleared before the layer is destroyed, so code that tests
    // objectLayer for null never meets a freed layer.
    battleState.objectLayer = nullptr;
    battleLayer.reset();
    for (u8 m = 0; m < PARTY_SIZE; ++m) {
        // The same question IsActingMember answers, asked with currentMember, from which
        // StartBattle took the controlled member. Members who sat the battle out keep their
        // ailments untouched.
        bool acting = partyBlock.partyUnited == 1 || m == (partyBlock.currentMember & 3);
        // Poison and paralysis outlast the battle.
        if (acting) partyBlock.members[m].ailments &= AILMENTS_LASTING;
        ClearActionFields(&partyBlock.members[m]);
    }
    for (EnemyActor& e : battleState.enemies)
        ResetEnemyActor(&e);
    battleDropTables = {};
    // Also wipes battleFlags, defeatLabel and the result phase, so callers that still need them
    // take them before the release.
    ClearBattleState();
    partyBlock.encounterSteps = 0;
}

// The battle's layer and arena go before the field layers are rebuilt. The track comes from
// savedMusic, so a caller that wants other music on the way out changes that first, as the lost
// battle does with 255.
void EndBattle() {
    ReleaseBattle();
    RebuildFieldLayers();
    PlayMusicTrack(gameGlobals.savedMusic, gameGlobals.savedMusicPosition);
}

void SetEnemyPosition(f32 x, f32 y, f32 z, u16 enemy) {
    // The index counts enemies from 0 to 7 and is not a combatant slot; anything higher is
    // ignored.
    if (enemy >= ENEMY_SLOTS) return;
    battleState.enemies[enemy].x = x;
    battleState.enemies[enemy].y = y;
    battleState.enemies[enemy].z = z;
}

void SetEnemySizeAndSpeed(EnemyActor* enemy, u16 i) {
    if (!enemy || !battleState.objectLayer) return;
    u8 w = 0, h = 0;
    battleState.objectLayer->GetObjectSize(&w, &h, static_cast<u16>(i + FIRST_ENEMY_SLOT));
    enemy->height = h;
    // Speed grows with the sprite's width as well as with baseSpeed: a baseSpeed of 95 and a width
    // of 64 give 16480 / 81920 * 64 = 12.875 before rounding to f32.
    enemy->walkSpeed = static_cast<f32>((enemy->baseSpeed + 16385) / 81920.0 * w);
    // The box is square on the ground: width and depth both come from the sprite's width, and an
    // odd width rounds down, 65 giving 32.
    enemy->halfWidth = static_cast<u8>(w / 2);
    enemy->halfDepth = static_cast<u8>(w / 2);
}

EnemyActor* SummonMonster(EnemyActor* caster) {
    if (!caster || !battleState.objectLayer) return nullptr;
    u8 i = 0;
    // Presence 0 marks a free slot, so the nonzero value given to the copy below is what reserves
    // it.
    while (i < ENEMY_SLOTS && battleState.enemies[i].presence != 0)
        ++i;
    if (i == ENEMY_SLOTS) return nullptr;
    EnemyActor& e = battleState.enemies[i];
    // Assigning an empty record frees lists a former enemy left in this slot and zeroes the fields
    // that are not copied.
    e = EnemyActor{};
    e.presence = 25;
    e.behaviourType = caster->behaviourType;
    e.level = caster->level;
    e.expReward = caster->expReward;
    e.moneyReward = caster->moneyReward;
    e.dropCount = caster->dropCount;
    // The copy's lists are its own: the two are freed one at a time.
    e.dropRates = OwnedArray<u8>::CopyOf(caster->dropRates.Data(), caster->dropCount);
    // The count must never exceed the list it describes, so a caster without rates gives a copy
    // without drops. The abilities and the motion table below keep the same rule.
    if (e.dropRates.Empty()) e.dropCount = 0;

    e.maxHp = caster->maxHp;
    e.maxAp = caster->maxAp;
    e.baseStrength = caster->baseStrength;
    e.baseDefence = caster->baseDefence;
    e.baseSpeed = caster->baseSpeed;
    e.basePsychicPower = caster->basePsychicPower;
    e.baseAccuracy = caster->baseAccuracy;
    e.baseEvasion = caster->baseEvasion;
    e.baseWeight = caster->baseWeight;
    e.name = OwnedText::CopyOf(caster->name.Get());
    std::memcpy(e.attackAttributes, caster->attackAttributes, sizeof e.attackAttributes);
    std::memcpy(e.resistances, caster->resistances, sizeof e.resistances);
    // The copy enters with full HP and AP, however worn the caster is, while the current strength,
    // defence and other values are taken as they stand now, along with the ailments.
    e.hp = caster->maxHp;
    e.ap = caster->maxAp;
    e.strength = caster->strength;
    e.defence = caster->defence;
    e.psychicPower = caster->psychicPower;
    e.accuracy = caster->accuracy;
    e.evasion = caster->evasion;
    e.weight = caster->weight;
    e.ammoKind = caster->ammoKind;
    e.traits = caster->traits;
    e.accessoryEffects = caster->accessoryEffects;
    e.ailments = caster->ailments;
    e.attackKind = caster->attackKind;
    e.basicHitKeyFrame = caster->basicHitKeyFrame;
    std::memcpy(e.reach, caster->reach, sizeof e.reach);
    // Its GB, RB and EN start empty: the copy fights with what needs no shots.
    e.abilityCount = caster->abilities.Empty() ? 0 : caster->abilityCount;
    e.abilities = OwnedArray<AbilityEntry>::CopyOf(caster->abilities.Data(), e.abilityCount);
    // The whole table, whatever the first ability: the copy's abilities
    // keep their motion indices, and a cut table would be read past.
    e.motionTableLength = caster->motionTable.Empty() ? 0 : caster->motionTableLength;
    e.motionTable = OwnedArray<u8>::CopyOf(caster->motionTable.Data(), e.motionTableLength);

    // Copied, not measured through SetEnemySizeAndSpeed: the copy uses the caster's sheet, and its
    // object is placed only further down.
    e.walkSpeed = caster->walkSpeed;
    e.halfWidth = caster->halfWidth;
    e.height = caster->height;
    e.halfDepth = caster->halfDepth;
    e.y = 0;
    e.facingX = (platform::Random() & 2) ? 1.0f : -1.0f;
    e.facingZ = 0;
    e.slot = static_cast<u8>(i + FIRST_ENEMY_SLOT);
    e.target = NONE_U8;

    FieldObjectLayer& layer = *battleState.objectLayer;
    u16 object = static_cast<u16>(i + FIRST_ENEMY_SLOT);
    // An object left behind in the free slot would keep another sheet.
    layer.RemoveObject(object);
    // Sharing the caster's sheet needs no loading, and it keeps the copy on the same drop table,
    // as those go by sheet.
    layer.PlaceObject(layer.GetObjectSheet(caster->slot), object);
    if (PlaceRandomly(0, 0, &e)) return &e;
    // No room left in the arena: nobody joins.
    ResetEnemyActor(&e);
    layer.RemoveObject(object);
    return nullptr;
}
