#include "actions/enemy_screen_wide_abilities.h"

#include "actions/screen_wide_steps.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_camera.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "battle/screen_attack.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"

namespace {

constexpr f32 DEGREE = 0.017453292f;
constexpr f32 HALF_TURN = 3.14159265f;

// Sounds.
constexpr u16 SOUND_SUN = 22;
constexpr u16 SOUND_BLIZZARD = 12;
constexpr u16 SOUND_QUAKE = 21;
constexpr u16 SOUND_ROCKS = 13;

constexpr u16 MESH_PULSAR = 2;
constexpr u16 MESH_PILLAR = 6;
constexpr u16 MESH_ROCK = 9;
constexpr u16 EFFECT_IMAGE_FLAKE = EffectImageQuad(14);
constexpr u16 EFFECT_IMAGE_WAVE = EffectImageQuad(17);
constexpr u16 EFFECT_IMAGE_ROCK = EffectImageQuad(18);

// The arena's centre, where the camera looks from high and far.
constexpr f32 CENTRE = ARENA_MIDDLE;
constexpr u32 BEAT = 8;

} // namespace

// The scratch words of the course.
EnemyScreenWords EnemyScreenWordsOf(Actor* actor) {
    return {actor->actionScratch[0], actor->actionScratch[1], actor->actionScratch[2]};
}

namespace {
u32 EffectFrameOf(const Actor* actor) {
    return actor->actionScratch[0];
}

// ---- What sets each apart ----

void FogIn(Actor*) {
    graphicsDevice.EnableFog(true);
    graphicsDevice.SetFogRange(1500, 3000);
    graphicsDevice.SetFogColor(224, 224, 255);
}

// The fog closes in to -1500 at frame 48 and opens out again to 1500 at 96.
void FogMoves(Actor*, u32 n) {
    f32 start = n < 48 ? (24.0f - static_cast<f32>(n)) * 62.5f : (static_cast<f32>(n) - 72.0f) * 62.5f;
    graphicsDevice.SetFogRange(start, start + 1500);
}

void FogOut(Actor*) {
    graphicsDevice.EnableFog(false);
}

// The look-at point wanders round the centre and never settles.
void Quake(Actor*, u32 n) {
    double t = n;
    MoveBattleCamera(100, 640, static_cast<f32>(std::sin(t) * 100 + CENTRE),
                     static_cast<f32>(std::sin(1.2 * t + 0.8) * 30 + 80),
                     static_cast<f32>(std::cos(0.76 * t + 1.2) * 100 + CENTRE), 0, 1);
}

// A member high in the air is out of the tank's reach.
bool BelowTheSurface(const Actor* member) {
    return member->y + static_cast<f32>(member->height) < DEAD_TANK_REACH;
}

// One roll in twelve may knock the member out at once, the likelier the
// larger a share of its HP the damage is. A member that absorbs the element
// (a damage of 0 or less) is healed by it instead, and a member immune to
// ailments takes the damage.
bool KnocksOut(Actor*, Actor* member, i32 damage) {
    if (platform::Random() % 12 != 0) return false;
    i64 share = member->maxHp != 0 ? static_cast<i64>(damage) * 10000 / member->maxHp : 0;
    i64 roll = platform::Random() % 10000;
    if (damage <= 0 || roll > share || (member->traits & TRAIT_AILMENT_IMMUNE)) return false;
    KnockOut(member);
    return true;
}

// The pieces of the effects: a new one each frame, living `life` frames,
// at most `count` in all.
struct Pieces {
    u32 first, end;
};
Pieces LivingPieces(u32 n, u32 life, u32 count) {
    return {n > life ? n - life : 0, std::min(n, count)};
}

// Pillars of light, each widening and narrowing over eight frames.
void DrawSun(const Actor*, u32 n) {
    Pieces p = LivingPieces(n, 8, 32);
    for (u32 k = p.first; k < p.end; ++k) {
        u32 age = n - k;
        f32 w = 16.0f * static_cast<f32>(age < 4 ? age : 8 - age);
        f32 x = static_cast<f32>((543 * k) % 768 + 256), z = static_cast<f32>((128 * k) % 768 + 256);
        DrawEffectMesh(MESH_PILLAR, {x, 250, z, 0, 0, 0, w, 500, w}, DRAW_MODE_3D_LIT);
    }
}

// 480 spinning flakes drifting toward x 0 and falling.
void DrawBlizzard(const Actor*, u32 n) {
    GraphicsDevice& g = graphicsDevice;
    i32 t = static_cast<i32>(2 * n);
    g.SetDrawMode(DRAW_MODE_3D);
    g.SetCulling(false);
    g.SetRotationX(0);
    g.SetRotationY(0);
    g.SetScaling(1, 1, 1);
    g.SetWorldQuadRect(0, 0, 16, 16, EFFECT_WORLD_QUAD);
    g.SetWorldQuadUV(0, 0, 1, 1, EFFECT_WORLD_QUAD);
    g.UploadWorldQuad(EFFECT_WORLD_QUAD);
    g.SetWorldQuadTexture(EFFECT_IMAGE_FLAKE, EFFECT_WORLD_QUAD);
    for (i32 k = 0; k < 480; ++k) {
        g.SetTranslation(static_cast<f32>(((337 * k) & 2047) - 4 * t),
                         static_cast<f32>(((503 * k) & 511) - t),
                         -static_cast<f32>(((927 * k) & 1023) + 128));
        g.SetRotationZ(static_cast<f32>(32 * t + 4 * k) * DEGREE);
        g.UpdateWorldQuadMatrix(EFFECT_WORLD_QUAD);
        g.DrawWorldQuad(EFFECT_WORLD_QUAD);
    }
    g.SetCulling(true);
}

// A shrinking star at the centre and waves growing out of it at their own
// tilts.
void DrawPulsar(const Actor*, u32 n) {
    if (n < 65) {
        f32 s = static_cast<f32>((65 - n) * 4);
        DrawEffectMesh(MESH_PULSAR, {CENTRE, 64, CENTRE, 0, 0, 0, s, s, s}, DRAW_MODE_3D_LIT);
    }
    Pieces p = LivingPieces(n, 16, 59);
    for (u32 k = p.first; k < p.end; ++k) {
        f32 size = static_cast<f32>((n - k) * 64);
        f32 rx = static_cast<f32>((47 * k) % 180) * DEGREE, ry = static_cast<f32>((107 * k) % 180) * DEGREE;
        DrawEffectQuad(EFFECT_WORLD_QUAD, EFFECT_IMAGE_WAVE, {CENTRE, 64, CENTRE, rx, ry, 0, size, size, 1},
                       {0, 0, 1, 1}, DRAW_MODE_3D);
    }
}

// Rocks rising out of the ground for eight frames and sinking back in eight.
void DrawQuake(const Actor*, u32 n) {
    Pieces p = LivingPieces(n, 16, 59);
    for (u32 k = p.first; k < p.end; ++k) {
        u32 sy = ((53 * k) & 255) + 50, age = n - k;
        f32 h = static_cast<f32>((sy >> 3) * (age < 8 ? age : 16 - age));
        f32 x = static_cast<f32>(((151 * k) & 511) + 384), z = static_cast<f32>(((557 * k) & 511) + 384);
        f32 rx = static_cast<f32>((7 * k + 2) & 15) * DEGREE,
            rz = static_cast<f32>((13 * k + 6) & 15) * DEGREE;
        DrawEffectMesh(MESH_ROCK,
                       {x, h, z, rx, 0, rz, static_cast<f32>(((67 * k) & 255) + 50), static_cast<f32>(sy),
                        static_cast<f32>(((127 * k) & 255) + 50)},
                       DRAW_MODE_3D_LIT, EFFECT_IMAGE_ROCK);
    }
}

// A translucent blue plane over the whole arena rising to 100 and sinking.
void DrawTank(const Actor*, u32 n) {
    GraphicsDevice& g = graphicsDevice;
    g.SetDrawMode(DRAW_MODE_3D);
    g.SetCulling(false);
    g.SetTranslation(CENTRE, static_cast<f32>(n < 50 ? 2 * n : 2 * (100 - n)), -CENTRE);
    g.SetRotation(HALF_TURN / 2, 0, 0);
    g.SetScaling(1, 1, 1);
    g.UpdateWorldQuadMatrix(EFFECT_WORLD_QUAD);
    g.SetWorldQuadRect(0, 0, 1280, 1280, EFFECT_WORLD_QUAD);
    g.SetWorldQuadColor(160, 0, 64, 255, EFFECT_WORLD_QUAD);
    g.UploadWorldQuad(EFFECT_WORLD_QUAD);
    g.ClearWorldQuadTexture(EFFECT_WORLD_QUAD);
    g.DrawWorldQuad(EFFECT_WORLD_QUAD);
    g.SetCulling(true);
    // Opaque white again, for the next effect that borrows the quad.
    g.SetWorldQuadColor(255, 255, 255, 255, EFFECT_WORLD_QUAD);
}

// Rocks flying up out of the ground.
void DrawRocks(const Actor*, u32 n) {
    Pieces p = LivingPieces(n, 16, 59);
    for (u32 k = p.first; k < p.end; ++k) {
        f32 x = static_cast<f32>(((151 * k) & 511) + 384), z = static_cast<f32>(((487 * k) & 511) + 384);
        f32 y = static_cast<f32>(static_cast<i32>((n - k) * 32) - 64);
        DrawEffectMesh(MESH_ROCK, {x, y, z, 0, 0, 0, 100, 100, 100}, DRAW_MODE_3D_LIT, EFFECT_IMAGE_ROCK);
    }
}

constexpr EnemyScreenAttackRow ROWS[] = {
    {.id = 52,
     .motion = MOTION_FROM_TABLE,
     .profile = {50, 0, 0, 0, 0, 100, 0, 0, 0},
     .centreHeight = 128,
     .arrivalSound = SOUND_SUN,
     .length = 40,
     .beatSound = SOUND_SUN,
     .linger = 234,
     .draw = DrawSun},
    {.id = 62,
     .motion = MOTION_FROM_TABLE,
     .profile = {0, 0, 0, 70, 0, 0, 10, 20, 0},
     .centreHeight = 128,
     .arrivalSound = SOUND_BLIZZARD,
     .length = 96,
     .linger = 277,
     .ailments = {.rule = AILMENTS_MASK_HALF_CHANCE, .mask = AILMENT_BIND},
     .onArrival = FogIn,
     .afterEffectFrame = FogMoves,
     .beforeStrike = FogOut,
     .draw = DrawBlizzard},
    {.id = 68,
     .motion = 5,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .centreHeight = 128,
     .arrivalSound = SOUND_SUN,
     .length = 75,
     .factor = 1.3f,
     .linger = 186,
     .draw = DrawPulsar},
    {.id = 70,
     .motion = MOTION_FROM_TABLE,
     .profile = {0, 0, 0, 0, 100, 0, 0, 0, 0},
     .centreHeight = 80,
     .arrivalSound = SOUND_QUAKE,
     .arrivalSoundLoops = true,
     .length = 75,
     .linger = 215,
     .afterEffectFrame = Quake,
     .draw = DrawQuake},
    {.id = 71,
     .motion = 5,
     .profile = {0, 100, 0, 0, 0, 0, 0, 0, 0},
     .centreHeight = 80,
     .length = 100,
     .holdsCamera = true,
     .attackShift = 2,
     .linger = 215,
     .reaches = BelowTheSurface,
     .takesOver = KnocksOut,
     .draw = DrawTank},
    {.id = 79,
     .motion = 2,
     .profile = {0, 0, 0, 0, 100, 0, 0, 0, 0},
     .centreHeight = 80,
     .length = 75,
     .beatSound = SOUND_ROCKS,
     .holdsCamera = true,
     .linger = 215,
     .draw = DrawRocks},
};

// ---- The course ----

u8 Start(Actor* actor, const EnemyScreenAttackRow& row, ActionRoutine self) {
    if (row.motion == MOTION_FROM_TABLE && !HasMotionBytes(actor, 1)) return 0;
    return StartAction(actor, self, SIDE_PARTY, row.profile);
}

void Register(Actor* actor, const EnemyScreenAttackRow& row) {
    RegisterScreenAttack(actor, SCREEN_ATTACK_REGISTERED);
    EnemyScreenWordsOf(actor).voice = NO_VOICE;
    actor->motion = CastingMotion(actor, row.motion);
}

void Arrive(Actor* actor, const EnemyScreenAttackRow& row) {
    if (row.arrivalSoundLoops)
        EnemyScreenWordsOf(actor).voice = StartLoopingSound(actor, row.arrivalSound);
    else if (row.arrivalSound != NO_ATTACK_SOUND)
        PlayActionSound(row.arrivalSound);
    if (row.onArrival) row.onArrival(actor);
}

void EffectFrame(Actor* actor, const EnemyScreenAttackRow& row) {
    u32& n = EnemyScreenWordsOf(actor).frame;
    if (row.holdsCamera) CameraOverArena(100, 640, row.centreHeight);
    if (row.beatSound != NO_ATTACK_SOUND && n % BEAT == 0) PlayActionSound(row.beatSound);
    ++n;
    if (row.afterEffectFrame) row.afterEffectFrame(actor, n);
}

// Every member standing in the battle that the attack reaches.
void Strike(Actor* actor, const EnemyScreenAttackRow& row) {
    if (row.beforeStrike) row.beforeStrike(actor);
    StopLoopingSound(EnemyScreenWordsOf(actor).voice);
    u8 victims = StandingVictims(SIDE_PARTY);
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (row.reaches && !row.reaches(&partyBlock.members[i])) victims &= static_cast<u8>(~(1u << i));
    StrikeDesc desc{.attack = ATTACK_FIXED,
                    .defence = DEFENCE_PSYCHIC,
                    .fixedAttack = static_cast<u16>(actor->psychicPower >> row.attackShift),
                    .factor = row.factor,
                    .ailments = row.ailments};
    AddScreenStrike(actor, victims, SIDE_PARTY, desc, row.takesOver);
    EndScreenTurn(actor);
}

// One call of the turn: as far as the phase allows.
void Turn(Actor* actor, const EnemyScreenAttackRow& row) {
    if (actor->actionFlags & ACTION_DETACHED) {
        LingerStep(actor, actor->actionFrames, row.linger);
        return;
    }
    KeyFrame frame = ReadKeyFrame(actor);
    OpenScreenTurn(actor, row.id, SCREEN_ATTACK_REGISTERED);
    if (actor->actionPhase == SCREEN_ATTACK_CASTING) {
        // The casting motion waits on its first key frame until the camera
        // is close, and runs once.
        bool close = CameraOnActor(actor);
        if (!close) ShowStep(actor, 0);
        if (!close || !MotionRanOnce(&actor->lastKeyFrame, frame)) {
            WaitGivesUp(actor, row.id, EnemyScreenWordsOf(actor).waited, WAIT_PAID);
            return;
        }
        actor->actionPhase = SCREEN_ATTACK_CAMERA_OUT;
        actor->motion = MOTION_STAND;
    }
    if (actor->actionPhase == SCREEN_ATTACK_CAMERA_OUT) {
        if (!CameraOverArena(100, 640, row.centreHeight)) return;
        Arrive(actor, row);
        actor->actionPhase = SCREEN_ATTACK_EFFECT;
    }
    if (EnemyScreenWordsOf(actor).frame < row.length)
        EffectFrame(actor, row);
    else
        Strike(actor, row);
}

void Draw(const Actor* actor, const EnemyScreenAttackRow& row) {
    if (actor->actionPhase != SCREEN_ATTACK_EFFECT || (actor->actionFlags & ACTION_DETACHED)) return;
    row.draw(actor, EffectFrameOf(actor));
}

constexpr Routine<EnemyScreenAttackRow> ROUTINE{Start, Draw, {Register, Turn}};
constexpr auto ROUTINES = RoutineList<ROWS, ROUTINE>();

} // namespace

std::span<const RoutineEntry> EnemyScreenAttackRoutines() {
    return ROUTINES;
}

std::span<const EnemyScreenAttackRow> EnemyScreenAttackRows() {
    return ROWS;
}
