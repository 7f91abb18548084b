#include "actions/beam_abilities.h"

#include "actions/ability_table.h"
#include "battle/hit_rules.h"
#include "graphics/graphics_device.h"

namespace {

// Sounds.
constexpr u16 SOUND_BLAST = 7;
constexpr u16 SOUND_FIST_WAVE = 12;
constexpr u16 SOUND_BEAM = 22;

// The images the rods and the flare show.
constexpr u16 EFFECT_IMAGE_DARK_ROD = EffectImageQuad(10);
constexpr u16 EFFECT_IMAGE_FLARE = EffectImageQuad(15);
constexpr u16 EFFECT_IMAGE_SPIN_ROD = EffectImageQuad(20);

constexpr f32 QUARTER_TURN = 3.14159265358979f / 2;
constexpr f32 SPIN_PER_FRAME = 32 * 3.14159265358979f / 180;
constexpr f32 FLARE_GROWTH = 8;

// The phase that runs the beam of the routines that wait to fire.
constexpr i32 PHASE_BEAM_AFTER_WAIT = 2;

constexpr StrikeDesc FixedRay(u16 attack) {
    return {.attack = ATTACK_FIXED,
            .fixedAttack = attack,
            .stagger = 1.5f,
            .ailments = {.rule = AILMENTS_MASK, .mask = AILMENT_PARALYSIS}};
}

constexpr BeamAbilityRow BEAM_ROWS[] = {
    // A fixed 11500 against the member's defence: the caster's own stats do
    // not count.
    {.id = 47,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .fires = FIRES_AT_COMMIT,
     .motion = MOTION_FROM_TABLE,
     .muzzle = MUZZLE_MOTION_BYTE_1,
     .approachHalf = 4,
     .beam = {.thickness = 1, .strike = FixedRay(11500)},
     .sound = SOUND_BEAM,
     .endsAfter = 80},
    // Four times as thick; the caster stands through it. Its muzzle height
    // is the motion byte from which the laser takes its motion.
    {.id = 48,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .fires = FIRES_AT_COMMIT,
     .motion = MOTION_STAND,
     .muzzle = MUZZLE_MOTION_BYTE_0,
     .approachHalf = 18,
     .beam = {.thickness = 4, .strike = FixedRay(21000)},
     .sound = SOUND_BEAM,
     .endsAfter = 150},
    // Charged through a motion; never dodged, and it throws members back.
    {.id = 75,
     .profile = {0, 0, 0, 0, 0, 0, 0, 100, 0},
     .fires = FIRES_AFTER_MOTION,
     .motion = MOTION_FROM_TABLE,
     .muzzle = MUZZLE_HALF_HEIGHT,
     .approachHalf = 4,
     .beam = {.thickness = 1,
              .strike = {.attack = ATTACK_PSYCHIC,
                         .defence = DEFENCE_PSYCHIC,
                         .knockBack = 5.0f,
                         .stagger = 1.5f,
                         .direction = PUSH_GIVEN,
                         .roll = ROLL_PLAIN}},
     .sound = SOUND_BLAST,
     .endsAfter = 207,
     .look = ROD_WITH_FLARE,
     .rodImage = EFFECT_IMAGE_DARK_ROD},
    // Never dodged; it binds whom it strikes.
    {.id = 78,
     .profile = {0, 0, 0, 100, 0, 0, 0, 0, 0},
     .fires = FIRES_ON_KEY_FRAME_1,
     .motion = MOTION_ATTACK,
     .muzzle = MUZZLE_HALF_HEIGHT,
     .approachHalf = 32,
     .beam = {.thickness = 8,
              .strike = {.attack = ATTACK_PSYCHIC,
                         .defence = DEFENCE_PSYCHIC,
                         .knockBack = 1.5f,
                         .stagger = 1.0f,
                         .direction = PUSH_GIVEN,
                         .roll = ROLL_PLAIN,
                         .ailments = {.rule = AILMENTS_MASK, .mask = AILMENT_BIND}}},
     .sound = SOUND_FIST_WAVE,
     .endsAfter = 185,
     .look = ROD_SPINNING,
     .rodImage = EFFECT_IMAGE_SPIN_ROD},
};

// The motion bytes a row reads: its motion, and its muzzle height.
u8 MotionBytesNeeded(const BeamAbilityRow& row) {
    if (row.muzzle == MUZZLE_MOTION_BYTE_1) return 2;
    return row.motion == MOTION_FROM_TABLE || row.muzzle == MUZZLE_MOTION_BYTE_0 ? 1 : 0;
}

u8 MuzzleHeightOf(const Actor* actor, const BeamAbilityRow& row) {
    switch (row.muzzle) {
    case MUZZLE_MOTION_BYTE_0:
        return MotionByte(actor, 0);
    case MUZZLE_MOTION_BYTE_1:
        return MotionByte(actor, 1);
    default:
        return actor->height >> 1;
    }
}

bool FacesRight(const Actor* actor) {
    return actor->facingX > 0;
}

// The muzzle on the caster's front face, on the side given.
void SetMuzzle(Actor* actor, const BeamAbilityRow& row, bool right) {
    f32 front = right ? actor->x + actor->halfWidth : actor->x - actor->halfWidth;
    SetBeamMuzzle(BeamAbilityWordsOf(actor).beam, front, actor->y + MuzzleHeightOf(actor, row), actor->z);
}

// The beams that fire at once take their side from the caster's facing on
// each frame, the others from its facing when it committed.
bool BeamGoesRight(const Actor* actor, const BeamAbilityRow& row) {
    return row.fires == FIRES_AT_COMMIT ? FacesRight(actor) : BeamAbilityWordsOf(actor).leftward == 0;
}

u8 BeamStart(Actor* actor, const BeamAbilityRow& row, ActionRoutine self) {
    u8 needed = MotionBytesNeeded(row);
    if (needed && !HasMotionBytes(actor, needed)) return 0;
    return StartAction(actor, self, SIDE_PARTY, row.profile);
}

void BeamApproach(Actor* actor, const BeamAbilityRow& row) {
    bool announces = row.fires == FIRES_AT_COMMIT;
    CommitDesc commit{static_cast<u8>(announces ? COMMIT_ABILITY : 0), CastingMotion(actor, row.motion),
                      row.id};
    ApproachStep(
        actor, SIDE_PARTY, APPROACH_ALONG_X, commit,
        [&] {
            f32 h = row.approachHalf;
            f32 y = actor->y + MuzzleHeightOf(actor, row);
            HitBox line{actor->z - h, actor->z + h, 0, ARENA_FAR_X, y + h, y - h};
            return TargetInBox(actor, &line, SIDE_PARTY);
        },
        LOST_TARGET_STANDS);
    if (actor->actionPhase != 1) return;
    // The frame that committed.
    if (announces)
        SetMuzzle(actor, row, FacesRight(actor));
    else if (!FacesRight(actor))
        BeamAbilityWordsOf(actor).leftward = 1;
}

// Ten beam frames, then the count after the beam to the row's end.
void RunBeam(Actor* actor, const BeamAbilityRow& row) {
    BeamAbilityWords w = BeamAbilityWordsOf(actor);
    if (w.after != 0) {
        LingerStep(actor, w.after, row.endsAfter);
        return;
    }
    if (row.fires == FIRES_AT_COMMIT && w.beam.frame == 0) PlayActionSound(row.sound);
    if (BeamStep(actor, w.beam, BeamGoesRight(actor, row), SIDE_PARTY, row.beam)) return;
    w.after = 1;
    if (row.fires == FIRES_AT_COMMIT) Detach(actor, DETACH_STANDS);
}

void Fire(Actor* actor, const BeamAbilityRow& row) {
    AnnounceAbilityOf(actor, row.id);
    SetMuzzle(actor, row, BeamAbilityWordsOf(actor).leftward == 0);
    PlayActionSound(row.sound);
    actor->actionPhase = PHASE_BEAM_AFTER_WAIT;
    Detach(actor, DETACH_STANDS);
}

// Waiting to fire. A motion that never shows key frame 1 would hold the
// caster for good: when it comes round without it the action ends, nothing
// paid.
void WaitToFire(Actor* actor, const BeamAbilityRow& row) {
    if (row.fires == FIRES_AT_COMMIT) {
        RunBeam(actor, row);
        return;
    }
    KeyFrame f = ReadKeyFrame(actor);
    if (row.fires == FIRES_ON_KEY_FRAME_1 && f.key == 1) {
        Fire(actor, row);
        return;
    }
    // The approach no longer needs its frame count: it keeps the last key
    // frame seen while the caster charges.
    if (!MotionRanOnce(&actor->actionFrames, f)) return;
    if (row.fires == FIRES_AFTER_MOTION)
        Fire(actor, row);
    else
        EndAction(actor);
}

// ---- Drawing ----

void DrawFlare(BeamReadWords w) {
    f32 size = FLARE_GROWTH * static_cast<f32>(w.frame);
    auto word = [](u32 v) { return static_cast<f32>(static_cast<i32>(v)); };
    DrawEffectQuad(EFFECT_WORLD_QUAD, EFFECT_IMAGE_FLARE,
                   {word(w.x), word(w.y), word(w.z), 0, QUARTER_TURN, 0, size, size, 1}, {0, 0, 1, 1},
                   DRAW_MODE_3D);
}

void BeamDraw(const Actor* actor, const BeamAbilityRow& row) {
    auto words = BeamAbilityWordsOf(actor);
    BeamReadWords w = words.beam;
    if (words.after != 0 || w.frame == 0) return;
    bool right = BeamGoesRight(actor, row);
    GraphicsDevice& g = graphicsDevice;
    switch (row.look) {
    case ROD_PLAIN:
        DrawBeamRod(w, right, row.beam.thickness,
                    {QUARTER_TURN, QUARTER_TURN, 0, DRAW_MODE_3D_LIT, NO_STAGE_TEXTURE});
        break;
    case ROD_WITH_FLARE:
        DrawBeamRod(w, right, row.beam.thickness,
                    {QUARTER_TURN, QUARTER_TURN, 0, DRAW_MODE_3D_LIT, row.rodImage});
        DrawFlare(w);
        break;
    case ROD_SPINNING:
        g.SetCulling(false);
        DrawBeamRod(
            w, right, row.beam.thickness,
            {SPIN_PER_FRAME * static_cast<f32>(w.frame), 0, QUARTER_TURN, DRAW_MODE_3D_LIT, row.rodImage});
        g.SetCulling(true);
        break;
    }
}

constexpr Routine<BeamAbilityRow> BEAM_ROUTINE{BeamStart, BeamDraw, {BeamApproach, WaitToFire, RunBeam}};
constexpr auto BEAM_ROUTINES = RoutineList<BEAM_ROWS, BEAM_ROUTINE>();

} // namespace

BeamAbilityWords BeamAbilityWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {{actor->lastKeyFrame, s[1], s[2], s[3]}, s[0], s[4]};
}

BeamAbilityView<const u32> BeamAbilityWordsOf(const Actor* actor) {
    const u32* s = actor->actionScratch;
    return {{actor->lastKeyFrame, s[1], s[2], s[3]}, s[0], s[4]};
}

std::span<const RoutineEntry> BeamAbilityRoutines() {
    return BEAM_ROUTINES;
}

std::span<const BeamAbilityRow> BeamAbilityRows() {
    return BEAM_ROWS;
}
