/*
 * Runs a battle as a chain of scene routines, one call per frame, each handing over by writing
 * gameLoop.currentScene. The transition installs the start, the intro sweep installs the main
 * frame, and the main frame installs defeat, victory, escape or a menu. battleState and partyBlock
 * carry everything between calls. Within a main frame the members step first, then the enemies,
 * then camera and drawing, and the next scene is chosen last from counts taken on the way.
 */
#include "battle/battle_flow.h"

#include <cmath>

#include "audio/menu_sound.h"
#include "audio/music_player.h"
#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_camera.h"
#include "battle/battle_drawing.h"
#include "battle/battle_results.h"
#include "battle/battle_scenes.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/enemy_behaviour.h"
#include "battle/hit_rules.h"
#include "battle/party_control.h"
#include "battle/screen_attack.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "platform/crt.h"

namespace {

constexpr u16 FRAME_INTERVAL = 40;
constexpr u16 SLOW_FRAME_INTERVAL = 100;
// The intro tests for a counter above this value, so a sweep from 0 in steps of 16 shows 49
// positions, 0 to 768, and the call that finds 784 hands over.
constexpr u16 INTRO_END = 768;

bool HeldInPlace(const Actor& a) {
    return (a.ailments & (AILMENT_PARALYSIS | AILMENT_BIND)) != 0;
}

// The locked class alone does not cost a member the control; paralysis or bind must be set as
// well.
bool LosesControl(const Actor& a, u8 cls) {
    return cls == ACTOR_DOWN || (cls == ACTOR_LOCKED && HeldInPlace(a));
}

// Step 3 of the non-acting branch: the physics, and a running action that
// goes on only when it is detached from its actor.
void StepOutOfAction(Actor* a) {
    StepActorPhysics(a);
    // An action that is set but not started is neither run nor cancelled here.
    if (a->actionFlags & ACTION_STARTED) {
        if (a->actionFlags & ACTION_DETACHED)
            RunActionRoutine(a);
        else
            CancelAction(a);
    }
}

// Reads controlledMember at the moment of the call: if PassControlOn has just moved control to a
// later member of the loop, the player steers that one in the same frame, an earlier one from the
// next.
void ControlStep(u8 m) {
    if (m == battleState.controlledMember)
        ControlPlayerMember();
    else
        AutoControlPartyMember(m);
}

// The enemy's rewards and drops, then its slot is free.
void RemoveDeadEnemy(u8 i) {
    EnemyActor& e = battleState.enemies[i];
    battleState.expTotal = battleState.expTotal + e.expReward;
    if (battleState.expTotal > BATTLE_REWARD_LIMIT) battleState.expTotal = BATTLE_REWARD_LIMIT;
    battleState.moneyTotal = battleState.moneyTotal + e.moneyReward;
    // Compared as signed, because against an unsigned limit a negative total would count as huge
    // and be cut to the limit.
    if (battleState.moneyTotal > static_cast<i32>(BATTLE_REWARD_LIMIT))
        battleState.moneyTotal = static_cast<i32>(BATTLE_REWARD_LIMIT);
    u16 object = static_cast<u16>(FIRST_ENEMY_SLOT + i);
    // The sheet tells the kind of monster, so it has to be read before the object is removed
    // below; 0xFFFF stands in when there is no layer.
    u16 sheet = battleState.objectLayer ? battleState.objectLayer->GetObjectSheet(object) : 0xFFFF;
    u32 kind = static_cast<u32>(sheet) - BATTLE_MONSTER_SHEETS;
    if (sheet != 0xFFFF && sheet >= BATTLE_MONSTER_SHEETS && kind < battleDropTables.Count()) {
        DropTable& d = battleDropTables[kind];
        for (u8 j = 0; j < d.Count(); ++j) {
            // r runs from 0 to 99, so a chance of 0 drops nothing and 100 passes every roll. An
            // entry already at 15 gains no more.
            i32 r = platform::Random() % 100;
            // An enemy with fewer chances than its kind has entries drops
            // nothing of the rest.
            u8 chance = j < e.dropCount ? e.dropRates[j] : 0;
            if (r < chance && d.obtained[j] < 15) ++d.obtained[j];
        }
    }
    // Comes after the rewards and drop rates have been read from the slot.
    ResetEnemyActor(&e);
    if (battleState.objectLayer) battleState.objectLayer->RemoveObject(object);
}

} // namespace

// c refers to controlledMember itself, so control moves during the search. From member 2 the tries
// are 3, 0, 1 and 2 again, which is why a failed search ends where it began.
void PassControlOn() {
    u8& c = battleState.controlledMember;
    for (u8 tries = 0; tries < PARTY_SIZE; ++tries) {
        c = static_cast<u8>((c + 1) & 3);
        const PartyMember& m = partyBlock.members[c];
        if (m.hp > 0 && !HeldInPlace(m)) return;
    }
}

// Example: enemies averaging level 12 against members averaging 10 give d = 12 and a threshold of
// 12 * 7.5 + 25 = 115. Enemies ten or more levels below the party give 25, and the upper clamp
// gives 500. Members count whatever their HP.
i32 ComputeEscapeThreshold() {
    f32 partySum = 0, enemySum = 0;
    u32 members = 0, enemies = 0;
    for (u8 m = 0; m < PARTY_SIZE; ++m)
        if (IsActingMember(m)) {
            partySum += partyBlock.members[m].level;
            ++members;
        }
    for (const EnemyActor& e : battleState.enemies)
        if (e.presence > 0) {
            enemySum += e.level;
            ++enemies;
        }
    // With no enemy there is no mean to compare: the shortest flight.
    if (enemies == 0 || members == 0) return 25;
    f32 d = enemySum / static_cast<f32>(enemies) - partySum / static_cast<f32>(members) + 10;
    if (d <= 0) d = 0;
    if (d >= 63.4f) d = 63.4f;
    return static_cast<i32>(d * 7.5f + 25);
}

// The transition keeps its place in these three gameGlobals fields, so nothing else may write them
// while it runs.
void EncounterTransitionFrame() {
    if (PlayEncounterTransition(&gameGlobals.sceneCounter, &gameGlobals.sceneState, &gameGlobals.sceneFlag))
        gameLoop.currentScene = BattleStartFrame;
}

void RegisterEncounterScene() {
    fieldScenes.encounter = EncounterTransitionFrame;
}

void BattleStartFrame() {
    char group[ENCOUNTER_NAME_SIZE];
    char background[ENCOUNTER_NAME_SIZE];
    u8 minLevel = 0, maxLevel = 0;
    fieldObjectLayer.GetEncounterInfo(group, background, &minLevel, &maxLevel, 0);
    if (!StartBattle(group, background, minLevel, maxLevel, BATTLE_MUSIC)) {
        // Nothing was given up for a battle that cannot be read: the walk
        // goes on with its music where the encounter stopped it.
        PlayMusicTrack(gameGlobals.savedMusic, gameGlobals.savedMusicPosition);
        gameLoop.currentScene = FieldFrame;
        return;
    }
    // Follows a successful start because the mean needs the enemies in their slots.
    battleState.escapeThreshold = ComputeEscapeThreshold();
}

void BattleIntroFrame() {
    if (battleState.introCounter == 0) {
        // Runs on the first call. Motions are settled for the whole party here before the
        // animations below are updated from them, and control leaves a member who could not use
        // it.
        for (u8 m = 0; m < PARTY_SIZE; ++m) {
            if (!IsActingMember(m)) continue;
            PartyMember& p = partyBlock.members[m];
            u8 cls = GetActorStateClass(&p);
            if (partyBlock.partyUnited == 1 && m == battleState.controlledMember && LosesControl(p, cls))
                PassControlOn();
            if (cls == ACTOR_DOWN)
                p.motion = MOTION_DOWN;
            else if (cls == ACTOR_LOCKED)
                p.motion = MOTION_HURT;
        }
        for (u8 m = 0; m < PARTY_SIZE; ++m)
            if (IsActingMember(m)) UpdateMemberAnimation(&partyBlock.members[m]);
        for (const EnemyActor& e : battleState.enemies)
            if (e.presence > 0) UpdateEnemyAnimation(&e);
        battleState.cameraTarget[0] = 1024;
        battleState.cameraTarget[1] = 0;
        battleState.cameraTarget[2] = 1024;
    }
    // This last call leaves the camera where the sweep ended and still draws a frame; the new
    // target and map values are set for the main frame to work with.
    if (battleState.introCounter > INTRO_END) {
        battleState.cameraTarget[0] = 640;
        battleState.cameraTarget[1] = 0;
        battleState.cameraTarget[2] = 640;
        if (battleState.battleMap) {
            battleState.battleMap->cameraValues[1] = 250;
            battleState.battleMap->cameraValues[2] = 640;
        }
        gameLoop.currentScene = BattleMainFrame;
    } else {
        // Counter 0 gives 45 degrees and 768 gives 135, turned into radians. The direction is
        // passed as signed bytes, cosine and sine times 100, so it goes from (70, 70) to (-70, 70)
        // while the third coordinate falls from 1024 to 256.
        f32 angle = (static_cast<f32>(battleState.introCounter) / 8.533334f + 45.0f) * 0.017453292f;
        MoveBattleCamera(80, 180, static_cast<f32>(1024 - battleState.introCounter), 0, 1024,
                         static_cast<i8>(std::cos(angle) * 100), static_cast<i8>(std::sin(angle) * 100));
        battleState.introCounter = static_cast<u16>(battleState.introCounter + 16);
    }
    graphicsDevice.BeginScene();
    DrawBattleScene(1, 0, 0);
    graphicsDevice.BeginText();
    DrawBattleHud(0, 0);
    graphicsDevice.EndText();
    graphicsDevice.EndScene();
}

void BattleMainFrame() {
    ++battleState.frameCounter;
    if (battleState.itemCooldown > 0) --battleState.itemCooldown;
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);

    // A dying enemy is down but not yet gone; a paralysed one counts as both, so paralysing all
    // that remain wins. An empty slot counts as down through its HP, so clearing a slot must leave
    // 0 there.
    u8 enemiesDown = 0, enemiesGone = 0, membersDown = 0;
    for (const EnemyActor& e : battleState.enemies) {
        bool paralysed = (e.ailments & AILMENT_PARALYSIS) != 0;
        if (e.hp == 0 || paralysed) ++enemiesDown;
        if (e.presence == 0 || paralysed) ++enemiesGone;
    }

    for (u8 m = 0; m < PARTY_SIZE; ++m) {
        if (!IsActingMember(m)) continue;
        PartyMember& p = partyBlock.members[m];
        // Taken once, before TickStatus, so a change the tick makes to the class shows in the next
        // frame. The ailment tests further down read the flags after the tick.
        u8 cls = GetActorStateClass(&p);
        TickStatus(&p);
        if (cls != ACTOR_ACTING) {
            StepOutOfAction(&p);
            if (cls != ACTOR_IDLE) {
                // Whoever is neither acting nor idle forgets target and plans, and decides afresh
                // on recovering.
                p.target = NONE_U8;
                p.aiWork = AiWork{};
            }
        }
        // Only while united: a split party has nobody else in the battle.
        if (partyBlock.partyUnited == 1 && m == battleState.controlledMember && LosesControl(p, cls))
            PassControlOn();
        // Flight progress slips back while the controlled member is kept from acting freely. The
        // index is compared after PassControlOn, so a member who has just lost control costs
        // nothing. The test for more than 0 keeps the counter from wrapping.
        if (cls != ACTOR_IDLE && battleState.escapeCounter > 0 && m == battleState.controlledMember &&
            !(p.actionFlags & ACTION_DETACHED))
            --battleState.escapeCounter;
        if (cls == ACTOR_DOWN || (p.ailments & AILMENT_PARALYSIS)) ++membersDown;
        switch (cls) {
        case ACTOR_DOWN:
            p.motion = MOTION_DOWN;
            break;
        case ACTOR_LOCKED:
            p.motion = MOTION_HURT;
            break;
        case ACTOR_REELING:
            TickHitStun(&p);
            break;
        case ACTOR_ACTING:
            // A detached action leaves its member free to be steered while it runs. Steering stops
            // once all enemies are down, but the action itself plays on.
            if (enemiesDown < ENEMY_SLOTS && (p.actionFlags & ACTION_DETACHED)) ControlStep(m);
            RunActionRoutine(&p);
            break;
        default:
            if (enemiesDown < ENEMY_SLOTS) ControlStep(m);
            break;
        }
        UpdateMemberAnimation(&p);
    }

    // membersDown is complete by now, so enemies start no behaviour against a party that is
    // entirely down.
    u8 acting = ActingMemberCount();
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        EnemyActor& e = battleState.enemies[i];
        if (e.presence == 0) continue;
        u8 cls = GetActorStateClass(&e);
        TickStatus(&e);
        if (cls != ACTOR_ACTING) {
            e.ailments &= static_cast<u8>(~AILMENT_HIDDEN);
            StepOutOfAction(&e);
            if (cls != ACTOR_IDLE) {
                e.aiWork = AiWork{};
                e.target = NONE_U8;
            }
        }
        switch (cls) {
        case ACTOR_DOWN:
            // Presence doubles as the countdown of the dying: 3 goes to 2, then 1, and the next
            // frame pays the rewards and frees the slot.
            if (e.presence > 1)
                --e.presence;
            else
                RemoveDeadEnemy(i);
            break;
        case ACTOR_LOCKED:
            e.motion = MOTION_HURT;
            break;
        case ACTOR_REELING:
            TickHitStun(&e);
            break;
        case ACTOR_ACTING:
            if (membersDown < acting && (e.actionFlags & ACTION_DETACHED)) RunEnemyBehaviour(i);
            RunActionRoutine(&e);
            break;
        default:
            if (membersDown < acting) RunEnemyBehaviour(i);
            break;
        }
        // Tested again because RemoveDeadEnemy may have emptied the slot in this pass.
        if (e.presence > 0) UpdateEnemyAnimation(&e);
    }

    if (enemiesDown < ENEMY_SLOTS) {
        UpdateBattleCamera();
    } else {
        const PartyMember& s = partyBlock.members[battleState.spotlightMember & 3];
        MoveBattleCamera(60, 100, s.x, s.y + 16, s.z, 0, 1);
    }

    u8 show = enemiesDown < ENEMY_SLOTS ? 1 : 0;
    graphicsDevice.BeginScene();
    DrawBattleScene(1, show, show);
    graphicsDevice.BeginText();
    DrawBattleHud(show, show);
    graphicsDevice.EndText();
    graphicsDevice.EndScene();

    // A scene a rule installed during this frame (a falling boss's
    // transformation) is not taken back by the hand-over.
    if (gameLoop.currentScene != BattleMainFrame) return;
    if (membersDown == acting || enemiesDown == ENEMY_SLOTS) {
        // The frame decided the battle: screen-wide attacks registered in
        // it never play (left standing, they would freeze the sprites).
        ClearScreenAttacks();
    }
    // Defeat is tested first, so it wins when both sides fall together. The interval is set back
    // here and for victory because slow motion may have lengthened it.
    if (membersDown == acting) {
        gameLoop.frameInterval = FRAME_INTERVAL;
        gameLoop.currentScene = BattleDefeatFrame;
    } else if (enemiesGone == ENEMY_SLOTS) {
        gameLoop.frameInterval = FRAME_INTERVAL;
        gameLoop.currentScene = BattleVictoryFrame;
    } else if (enemiesDown == ENEMY_SLOTS) {
        // The last enemies finish dying in slow motion; no input is taken.
        gameLoop.frameInterval = SLOW_FRAME_INTERVAL;
    } else if (battleState.screenAttackCount > 0 && battleScenes.screenAttack) {
        StartScreenAttacks();
    } else if (battleState.escapeThreshold >= 0 &&
               battleState.escapeCounter == static_cast<u32>(battleState.escapeThreshold)) {
        // A negative threshold rules flight out, and is tested before the cast would turn it into
        // a large unsigned number.
        gameLoop.currentScene = BattleEscapeFrame;
    } else if ((pressed & PAD_MENU) && battleScenes.commandMenu) {
        menu_sound::Play(menu_sound::CONFIRM);
        gameLoop.currentScene = battleScenes.commandMenu;
    } else if ((pressed & PAD_CANCEL) && battleScenes.memberSelect) {
        menu_sound::Play(menu_sound::CONFIRM);
        battleState.memberCursor = battleState.controlledMember;
        gameLoop.currentScene = battleScenes.memberSelect;
    }
}
