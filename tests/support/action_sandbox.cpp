#include "support/action_sandbox.h"

#include "actions/action_routines.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "base/file_stream.h"
#include "base/shell_globals.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_flow.h"
#include "battle/battle_scenes.h"
#include "battle/hit_rules.h"
#include "battle/screen_attack.h"
#include "datakit/sprite_sheet_writer.h"
#include "platform/audio.h"
#include "platform/crt.h"

namespace test_support {
namespace {

// Member sheets show motions 0 and 1 in four facings and the rest in two;
// enemy sheets show every motion in two.
u32 AnimationCount(u8 slot) {
    return slot < PARTY_SIZE ? 4 + 2 * SANDBOX_MOTIONS : 2 * SANDBOX_MOTIONS;
}
u8 MotionOfAnimation(u8 slot, u8 animation) {
    return slot < PARTY_SIZE ? MemberMotionOfAnimation(animation) : EnemyMotionOfAnimation(animation);
}

// Source n of the sound device is n + 1 frames long, so a voice's length
// says which effect it plays.
bool CatcherInPlace() {
    if (!soundDevice.IsInitialized() || soundEffectPool.soundDevice != &soundDevice ||
        soundEffectPool.voiceCount == 0)
        return false;
    for (u16 n = 0; n < SOUND_EFFECT_BANK_SIZE; ++n)
        if (soundDevice.GetSourceLength(n) != 2u * (n + 1)) return false;
    return true;
}

// The voice the sounds were last caught up to.
u8 seenVoice = 0;

// Set up again whenever it is not in place: a whole-game test in the same
// process closes the device and resets the pool when it stops.
bool StartSoundCatcher() {
    if (CatcherInPlace()) return true;
    platform::audio::SetPulledMode(true);
    if (!soundDevice.IsInitialized() && !soundDevice.Init()) return false;
    soundDevice.CreateSources(SOUND_EFFECT_BANK_SIZE);
    for (u16 n = 0; n < SOUND_EFFECT_BANK_SIZE; ++n) {
        std::vector<u8> pcm(2u * (n + 1), 0);
        if (!soundDevice.LoadSourceFromPcm(platform::audio::OUTPUT_RATE, 16, static_cast<u32>(pcm.size()),
                                           pcm.data(), n))
            return false;
    }
    soundEffectPool = SoundEffectPool{};
    soundEffectPool.SetSoundDevice(&soundDevice);
    soundEffectPool.CreateChannels(SOUND_EFFECT_VOICE_COUNT);
    seenVoice = soundEffectPool.nextVoice;
    return CatcherInPlace();
}

void LetVoicesEnd() {
    std::vector<i16> out(2 * 64);
    platform::audio::Render(out.data(), 64);
}

void Place(Actor* a, u8 slot, f32 x, f32 z) {
    a->slot = slot;
    a->hp = a->maxHp = 1000;
    a->ap = a->maxAp = 1000;
    a->x = x;
    a->y = 0;
    a->z = z;
    a->halfWidth = 8;
    a->height = 32;
    a->halfDepth = 8;
    a->facingX = 1;
    a->target = NONE_U8;
    a->accuracy = a->evasion = 100;
    a->weight = 50;
    a->walkSpeed = 6;
    a->strength = a->defence = 100;
    a->attackAttributes[0] = 100;
}

// The combatants placed, by slot bit.
u16 placed = 0;

// The members placed, and every enemy present: one a routine brought into
// the battle too.
bool Takes(u8 slot) {
    if (slot < PARTY_SIZE) return (placed & (1u << slot)) && IsActingMember(slot);
    return battleState.enemies[slot - FIRST_ENEMY_SLOT].presence != 0;
}

template <class Fn> void ForEachCombatant(Fn fn) {
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot)
        if (Takes(slot)) fn(CombatantOfSlot(slot));
}

} // namespace

ActionSandbox::ActionSandbox(u32 seed) {
    ClearBattleState();
    partyBlock = PartyBlock{};
    partyBlock.partyUnited = 1;
    actionDispatch = ActionDispatch{};
    InstallActionRoutines();
    InstallBattleScenes();
    gameLoop.currentScene = BattleMainFrame;
    placed = 0;
    // The scene of the screen-wide attacks walks every record of the battle:
    // each shows its own object even when the test placed nobody there.
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot)
        CombatantOfSlot(slot)->slot = slot;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot)
        for (u8 m = 0; m < SANDBOX_MOTIONS; ++m)
            motions[slot][m] = Steps({1, 1, 1, 1});
    layer.AllocSheets(COMBATANT_SLOTS);
    layer.AllocObjects(COMBATANT_SLOTS);
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        BuildSheet(slot);
        layer.PlaceObject(slot, slot);
    }
    battleState.objectLayer = &layer;
    battleState.battleMap = &arena;
    StartSoundCatcher();
    TakeSounds();
    platform::SeedRandom(seed);
}

ActionSandbox::~ActionSandbox() {
    battleState.objectLayer = nullptr;
    battleState.battleMap = nullptr;
    // The actors' lists, those given here and those of an enemy a routine
    // brought in, go with the battle record and the party block.
    layer.FreeAllObjects();
    layer.FreeAllSheets();
    ClearBattleState();
    partyBlock = PartyBlock{};
    actionDispatch = ActionDispatch{};
    battleScenes = BattleScenes{};
    gameLoop.currentScene = nullptr;
    soundEffectPool.StopAllLoops();
}

std::vector<AnimationStep> ActionSandbox::Steps(std::initializer_list<u8> durations) {
    std::vector<AnimationStep> steps;
    for (u8 d : durations)
        steps.push_back({0, d});
    return steps;
}

void ActionSandbox::BuildSheet(u8 slot) {
    datakit::SpriteSheetDesc desc;
    desc.frames.push_back({0, 0, 16, 32});
    for (u32 a = 0; a < AnimationCount(slot); ++a) {
        u8 motion = MotionOfAnimation(slot, static_cast<u8>(a));
        datakit::SpriteAnimationDesc anim;
        if (motion < SANDBOX_MOTIONS) {
            anim.steps = motions[slot][motion];
            anim.loopStep = loops[slot][motion];
        }
        desc.animations.push_back(anim);
    }
    std::vector<u8> bytes = datakit::SpriteSheetBytes(desc);
    SpriteSheet& sheet = layer.sheets[slot];
    SpriteSheetReader::Free(&sheet.data);
    FileStream stream;
    u32 imageLength = 0;
    std::unique_ptr<u8[]> image;
    if (stream.OpenMemory(bytes.data(), static_cast<u32>(bytes.size())))
        SpriteSheetReader::Parse(stream, &sheet.data, &imageLength, &image);
    sheet.flags |= SHEET_LOADED;
}

void ActionSandbox::SetMotion(u8 slot, u8 motion, const std::vector<AnimationStep>& steps, u8 loopStep) {
    if (slot >= COMBATANT_SLOTS || motion >= SANDBOX_MOTIONS) return;
    motions[slot][motion] = steps;
    loops[slot][motion] = loopStep;
    BuildSheet(slot);
}

PartyMember* ActionSandbox::Member(u8 i, f32 x, f32 z) {
    PartyMember* m = &partyBlock.members[i];
    Place(m, i, x, z);
    placed |= static_cast<u16>(1u << i);
    return m;
}

EnemyActor* ActionSandbox::Enemy(u8 i, f32 x, f32 z) {
    EnemyActor* e = &battleState.enemies[i];
    Place(e, static_cast<u8>(FIRST_ENEMY_SLOT + i), x, z);
    e->presence = 25;
    placed |= static_cast<u16>(1u << e->slot);
    return e;
}

void ActionSandbox::GiveAbility(Actor* actor, u8 id, std::initializer_list<u8> bytes) {
    GiveAbility(actor, id, std::vector<u8>(bytes), 0);
}

void ActionSandbox::GiveAbility(Actor* actor, u8 id, const std::vector<u8>& bytes, u8 motionIndex) {
    u8 slot = actor->slot;
    if (slot >= COMBATANT_SLOTS) return;
    actor->abilities = OwnedArray<AbilityEntry>::Of({{id, motionIndex}});
    actor->abilityCount = 1;
    actor->abilitySlot = 0;
    actor->motionTable = OwnedArray<u8>::CopyOf(bytes.data(), static_cast<u32>(bytes.size()));
    actor->motionTableLength = static_cast<u8>(bytes.size());
}

u8 ActionSandbox::Perform(Actor* actor, u8 action) {
    return PerformAction(actor, action);
}

void ActionSandbox::Frame() {
    if (InScreenAttacks()) {
        // The battle stands still for the attackers' turns.
        ++frames;
        ScreenAttackFrame();
        CatchSounds();
        return;
    }
    LogicPass();
    DrawPass();
    DrawSprites();
}

void ActionSandbox::LogicPass() {
    ++frames;
    ++battleState.frameCounter;
    // Logic: a hit, a lock or a fall ends an action that still needs its
    // actor; the others run on.
    ForEachCombatant([](Actor* a) {
        u8 state = GetActorStateClass(a);
        bool held = state == ACTOR_DOWN || state == ACTOR_REELING || state == ACTOR_LOCKED;
        if (Running(a) && held && !(a->actionFlags & ACTION_DETACHED))
            CancelAction(a);
        else
            RunActionRoutine(a);
        if (state != ACTOR_ACTING) StepActorPhysics(a);
        if (state == ACTOR_REELING) TickHitStun(a);
    });
    ForEachCombatant([](Actor* a) {
        if (a->slot < PARTY_SIZE)
            UpdateMemberAnimation(a);
        else
            UpdateEnemyAnimation(a);
    });
}

void ActionSandbox::DrawPass() {
    battleState.drawPass = 1;
    ForEachCombatant([](Actor* a) {
        if (Running(a) && a->actionRoutine) a->actionRoutine(a);
    });
    battleState.drawPass = 0;
}

void ActionSandbox::DrawSprites() {
    ForEachCombatant([this](Actor* a) { layer.DrawObject(a->slot); });
    CatchSounds();
    // The hand-over: screen-wide attacks registered in this frame play from
    // the next.
    if (battleState.screenAttackCount > 0) StartScreenAttacks();
}

bool ActionSandbox::InScreenAttacks() const {
    return gameLoop.currentScene == ScreenAttackFrame;
}

u32 ActionSandbox::RunAction(const Actor* actor, u32 limit) {
    for (u32 n = 1; n <= limit; ++n) {
        Frame();
        if (!Running(actor)) return n;
    }
    return limit + 1;
}

void ActionSandbox::CatchSounds() {
    if (!HearsSounds() || seenVoice == soundEffectPool.nextVoice) return;
    for (u8 v = seenVoice; v != soundEffectPool.nextVoice;
         v = static_cast<u8>((v + 1) % SOUND_EFFECT_VOICE_COUNT))
        sounds.push_back(static_cast<u16>(soundDevice.GetVoiceLength(v) / 2 - 1));
    seenVoice = soundEffectPool.nextVoice;
    LetVoicesEnd();
}

std::vector<u16> ActionSandbox::TakeSounds() {
    CatchSounds();
    std::vector<u16> taken;
    taken.swap(sounds);
    return taken;
}

bool ActionSandbox::HearsSounds() {
    return StartSoundCatcher();
}

u8 ActionSandbox::AnimationStepOf(u8 slot) const {
    u8 step = 0;
    layer.GetAnimationState(nullptr, &step, nullptr, slot);
    return step;
}

} // namespace test_support
