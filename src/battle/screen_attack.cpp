#include "battle/screen_attack.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/shell_globals.h"
#include "battle/action_dispatch.h"
#include "battle/arena_movement.h"
#include "battle/battle_camera.h"
#include "battle/battle_drawing.h"
#include "battle/battle_flow.h"
#include "battle/battle_menu.h"
#include "battle/battle_scenes.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"

namespace {

constexpr u8 LAST_SLOT = COMBATANT_SLOTS - 1;
constexpr u8 BOSS_FIRST_STAGE_DONE = 0x01;
constexpr u8 BOSS_TRIO = 0x02;
constexpr u16 MESH_BURST = 2;
constexpr u16 QUAD_BOSS_BURST = 16;
constexpr u16 BOSS_SHEET = BATTLE_MONSTER_SHEETS;

u16 SlotBit(u8 slot) {
    return static_cast<u16>(1u << slot);
}

// A registered combatant whose action has ended or was cancelled since
// (it was hit before the scene came, or it is gone) has no turn to play:
// waiting for it to detach would never end the scene.
bool RunsNoAction(u8 slot) {
    const Actor* a = CombatantOfSlot(slot);
    return !a || !(a->actionFlags & ACTION_STARTED);
}

void EndScreenAttacks() {
    battleState.screenAttackCount = 0;
    battleState.screenAttackers = 0;
    gameLoop.currentScene = BattleMainFrame;
    for (u8 s = 0; s <= LAST_SLOT; ++s)
        if (battleState.screenAttackTargets & SlotBit(s))
            ApplyDirectDamage(battleState.screenAttackDamage[s], CombatantOfSlot(s));
}

// Walks to the next slot that has a turn to play; false once the walk has
// passed the last slot and the attacks have ended.
bool FindTurn() {
    u8& turn = battleState.screenAttackTurn;
    u16& attackers = battleState.screenAttackers;
    for (;;) {
        if (attackers & SlotBit(turn)) {
            if (!RunsNoAction(turn)) return true;
            attackers &= static_cast<u16>(~SlotBit(turn));
        }
        ++turn;
        if (turn > LAST_SLOT) {
            EndScreenAttacks();
            return false;
        }
        // An attacker knocked into its hurt pose before its turn loses it.
        if (CombatantOfSlot(turn)->motion == MOTION_HURT) attackers &= static_cast<u16>(~SlotBit(turn));
    }
}

void AnimateEveryone() {
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (IsActingMember(i)) UpdateMemberAnimation(&partyBlock.members[i]);
    for (EnemyActor& e : battleState.enemies)
        if (e.presence) UpdateEnemyAnimation(&e);
}

// The new form lives on the boss's sheet, so that sheet's kind now drops
// what the new form drops; what the first form's kind had already dropped
// moves to a table of its own and is still handed out at the victory.
void GiveBossSheetItsDrops(const MonsterFileRecord& form) {
    u32 count = battleDropTables.Count();
    if (count >= 255) return;
    OwnedArray<DropTable> grown(count + 1);
    for (u32 k = 0; k < count; ++k)
        grown[k] = std::move(battleDropTables[k]);
    if (count) grown[count] = std::move(grown[0]);
    grown[0] = DropTableOf(form);
    battleDropTables = std::move(grown);
}

// Builds the form into enemy 0 on the boss's sheet; false when its monster
// file is missing or lacks what an enemy is built from.
bool BuildBossForm(const char* name, u8 level, f32 x, f32 y, f32 z, f32 facingX, f32 facingZ, bool place) {
    MonsterFileRecord form;
    if (!gameDataLoader.LoadMonsterFile(name, &form) || !IsUsableMonster(form)) return false;
    EnemyActor& boss = battleState.enemies[0];
    ResetEnemyActor(&boss);
    boss = BuildEnemyActor(&form, level);
    if (FieldObjectLayer* layer = battleState.objectLayer) {
        char sheet[16];
        std::snprintf(sheet, sizeof sheet, "b_%02u.krc", static_cast<unsigned>(MonsterSheetNumber(form)));
        layer->FreeSheet(BOSS_SHEET);
        layer->LoadSheet(sheet, BOSS_SHEET);
        if (place) layer->PlaceObject(BOSS_SHEET, FIRST_ENEMY_SLOT);
    }
    GiveBossSheetItsDrops(form);
    SetEnemyPosition(x, y, z, 0);
    SetEnemySizeAndSpeed(&boss, 0);
    boss.facingX = facingX;
    boss.facingZ = facingZ;
    boss.slot = FIRST_ENEMY_SLOT;
    boss.target = NONE_U8;
    return true;
}

void RebuildSingleBoss() {
    EnemyActor& boss = battleState.enemies[0];
    u8 level = 0;
    const char* name = NextBossForm(boss.behaviourType, &level);
    if (!BuildBossForm(name, level, boss.x, boss.y, boss.z, boss.facingX, boss.facingZ, false)) {
        // Without a next form the boss simply falls, with its rewards.
        boss.hp = 0;
        boss.ailments = 0;
    }
}

void DrawBurst(const EnemyActor& boss, f32 size) {
    graphicsDevice.SetDrawMode(DRAW_MODE_3D_LIT);
    graphicsDevice.SetTranslation(boss.x, boss.y + boss.height / 2.0f, -boss.z);
    graphicsDevice.SetScaling(size, size, size);
    graphicsDevice.SetRotation(0, 0, 0);
    graphicsDevice.UpdateMeshMatrix(MESH_BURST);
    graphicsDevice.SetMeshStageTexture(0, QUAD_BOSS_BURST, MESH_BURST);
    graphicsDevice.DrawMeshWithStageTexture(MESH_BURST);
}

void SingleBossFrame() {
    EnemyActor& boss = battleState.enemies[0];
    if (MoveBattleCamera(80, 150, boss.x, boss.y + (boss.height >> 1), boss.z, 0, 1))
        battleState.bossFallMode |= BOSS_FIRST_STAGE_DONE;
    UpdateEnemyAnimation(&boss);
    graphicsDevice.BeginScene();
    DrawBattleScene(0, 0, 0);
    if (battleState.bossFallMode & BOSS_FIRST_STAGE_DONE) {
        u8& frame = battleState.bossFallFrame;
        f32 size = 4.0f * (frame < BOSS_REBUILD_FRAME ? frame : 2 * BOSS_REBUILD_FRAME - frame);
        if (frame == BOSS_REBUILD_FRAME) RebuildSingleBoss();
        if (frame >= 2 * BOSS_REBUILD_FRAME) gameLoop.currentScene = BattleMainFrame;
        ++frame;
        DrawBurst(boss, size);
    }
    graphicsDevice.EndScene();
}

void TrioFrame() {
    if (!(battleState.bossFallMode & BOSS_FIRST_STAGE_DONE)) {
        bool empty = true;
        for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
            EnemyActor& e = battleState.enemies[i];
            e.hp = 0;
            if (e.presence > 1) {
                e.motion = MOTION_HURT;
                UpdateEnemyAnimation(&e);
                --e.presence;
            } else if (e.presence == 1) {
                // The trio vanishes without experience, money or drops.
                ResetEnemyActor(&e);
                if (battleState.objectLayer) battleState.objectLayer->RemoveObject(FIRST_ENEMY_SLOT + i);
            }
            if (e.presence) empty = false;
        }
        if (empty) battleState.bossFallMode |= BOSS_FIRST_STAGE_DONE;
    } else {
        // From above the arena's centre gravity brings the final form down.
        BuildBossForm(BOSS_TRIO_FORM, BOSS_TRIO_LEVEL, 640, 320, 640, 1, 0, true);
        gameLoop.currentScene = BattleMainFrame;
    }
    graphicsDevice.BeginScene();
    DrawBattleScene(0, 0, 0);
    graphicsDevice.EndScene();
}

} // namespace

void BeginScreenAttack(const Actor* actor) {
    ++battleState.screenAttackCount;
    if (actor->slot <= LAST_SLOT) battleState.screenAttackers |= SlotBit(actor->slot);
}

void AddScreenAttack(i32 damage, u8 attackerSlot, u8 targetSlot) {
    // While the party is split the members away from the battle are out of
    // every attack's reach, and out of the camera's.
    if (targetSlot > LAST_SLOT || (targetSlot < PARTY_SIZE && !IsActingMember(targetSlot))) return;
    battleState.screenAttackDamage[targetSlot] += damage;
    battleState.screenAttackTargets |= SlotBit(targetSlot);
    if (attackerSlot < PARTY_SIZE && IsActingMember(attackerSlot)) battleState.spotlightMember = attackerSlot;
}

void StartScreenAttacks() {
    battleState.screenAttackTurn = 0;
    battleState.screenAttackTargets = 0;
    std::memset(battleState.screenAttackDamage, 0, sizeof battleState.screenAttackDamage);
    gameLoop.currentScene = battleScenes.screenAttack;
}

void ClearScreenAttacks() {
    battleState.screenAttackCount = 0;
    battleState.screenAttackers = 0;
}

void ScreenAttackFrame() {
    if (FindTurn()) {
        Actor* attacker = CombatantOfSlot(battleState.screenAttackTurn);
        RunActionRoutine(attacker);
        // The turn is over once the routine detaches (it goes on in the
        // battle frame), or when it ended its action instead.
        if ((attacker->actionFlags & ACTION_DETACHED) || !(attacker->actionFlags & ACTION_STARTED))
            battleState.screenAttackers &= static_cast<u16>(~SlotBit(battleState.screenAttackTurn));
    }
    AnimateEveryone();
    graphicsDevice.BeginScene();
    DrawBattleScene(0, 0, 0);
    graphicsDevice.BeginText();
    DrawBattleHud(0, 0);
    graphicsDevice.EndText();
    graphicsDevice.EndScene();
}

void BossTransformFrame() {
    if (battleState.bossFallMode & BOSS_TRIO)
        TrioFrame();
    else
        SingleBossFrame();
}

const char* NextBossForm(u8 behaviourType, u8* level) {
    *level = 80;
    switch (behaviourType) {
    case 7:
        *level = 75;
        return "m_17";
    case 8:
        *level = 75;
        return "m_18";
    case 9:
        *level = 75;
        return "m_19";
    case 13:
        return "m_24";
    case 14:
        return "m_25";
    default:
        return "m_26";
    }
}

void InstallBattleScenes() {
    battleScenes.bossTransform = BossTransformFrame;
    battleScenes.commandMenu = BattleCommandMenuFrame;
    battleScenes.memberSelect = BattleMemberSelectFrame;
    battleScenes.screenAttack = ScreenAttackFrame;
}
