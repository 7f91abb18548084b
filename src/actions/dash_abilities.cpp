/*
 * Runs enemy and party moves that close in and strike while travelling along x. For the combos, a
 * constant row feeds shared steps: the start checks the motion bytes, the approach walks until a
 * target is in the row's box, and the strike step looks up the current key frame to decide whether
 * to push, hit or test for the end. The charge has four steps instead, warming, flying and
 * recovering by changing the actor's phase. All state lives in the actor (phase, hit mask, step,
 * scratch word 0), so rows stay read-only and can serve several actors at once.
 */
#include "actions/dash_abilities.h"

#include <algorithm>

#include "battle/arena_movement.h"
#include "battle/battle_drawing.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"

namespace {

// Sounds.
constexpr u16 SOUND_BLADE = 2;
constexpr u16 SOUND_FLAME = 10;
constexpr u16 SOUND_FIST = 18;
constexpr u16 SOUND_HEAVY_FIST = 24;

// The field b depends on the kind: here it is a length counted on from a, while in Span it is the
// second edge. Ahead(6, 12, ...) therefore ends 18 units out, but Span(6, 19, ...) ends at 19.
constexpr BoxShape Ahead(f32 ahead, f32 length, f32 yLow, f32 yHigh) {
    return {.kind = BOX_AHEAD, .a = ahead, .b = length, .yLow = yLow, .yHigh = yHigh};
}
constexpr BoxShape Span(f32 x0, f32 x1, f32 z0, f32 z1, f32 yLow, f32 yHigh) {
    return {.kind = BOX_SPAN, .a = x0, .b = x1, .yLow = yLow, .yHigh = yHigh, .zFrom = z0, .zTo = z1};
}

constexpr AilmentDesc TRAITS{.rule = AILMENTS_TRAITS};

// A landed blow frees the member from a bind.
void FreesLandedFromBind(Actor*, Actor* target, u8 hitKind) {
    // The complement is computed as an int, so it is cast back to the byte's width. Only the bind
    // bit is cleared, and other ailments stay.
    if (hitKind != HIT_MISS) target->ailments &= static_cast<u8>(~AILMENT_BIND);
}

// Rows keep only a pointer to this table, so it has to outlive them, as it does at namespace
// scope.
constexpr i8 FLAME_PROFILE[ELEMENT_COUNT] = {100, 0, 0, 0, 0, 0, 0, 0, 0};

// The fist combo's second variant.
constexpr DashCombo FIST_COMBO_B{
    .hitCount = 6,
    .hits = {{.key = 1, .box = Ahead(6, 12, 21, 25), .factor = 1.0f, .knockBack = 0.3f, .stagger = 1.2f},
             {.key = 2, .box = Ahead(6, 12, 20, 24), .factor = 0.9f, .knockBack = 0.3f, .stagger = 1.2f},
             {.key = 4, .box = Ahead(6, 15, 19, 29), .factor = 1.6f, .knockBack = 0.4f, .stagger = 1.5f},
             {.key = 6, .box = Ahead(6, 7, 21, 25), .factor = 1.2f, .knockBack = 0.3f, .stagger = 1.6f},
             {.key = 7, .box = Ahead(6, 15, 17, 27), .factor = 1.8f, .knockBack = 2.0f, .stagger = 2.0f},
             {.key = 8, .box = Ahead(6, 16, 18, 26), .factor = 1.6f, .knockBack = 1.8f, .stagger = 1.8f}},
    .pushCount = 3,
    .pushes = {{.key = 4, .amount = 5, .endTest = true},
               {.key = 5, .amount = 5, .endTest = true},
               {.key = 6, .amount = 5, .endTest = true}},
    .hitMaskRule = HITS_CLEARED_ON_HIT_KEYS_BELOW,
    .clearBelow = 8,
    .sound = SOUND_FIST,
    .lateSound = SOUND_HEAVY_FIST,
    .lateFrom = 7};

// Within a combo no two hits share a key and no two pushes do, because the lookups return the
// first match and a second entry with the same key would go unused. A key may stand in both lists,
// though: the actor is then pushed first and strikes from its new place.
constexpr DashRow DASH_ROWS[] = {
    {.id = 10,
     .motion = 10,
     .approach = {7, 13, 9, 43},
     .ailments = TRAITS,
     .combo =
         {.hitCount = 5,
          .hits =
              {{.key = 1, .box = Ahead(7, 15, 9, 43), .factor = 1.0f, .knockBack = 1.0f, .stagger = 1.0f},
               {.key = 3, .box = Ahead(3, 16, 11, 21), .factor = 0.9f, .knockBack = 1.4f, .stagger = 0.8f},
               {.key = 5, .box = Ahead(5, 11, 13, 32), .factor = 1.3f, .knockBack = 1.0f, .stagger = 1.2f},
               {.key = 7, .box = Ahead(5, 11, 13, 32), .factor = 1.3f, .knockBack = 1.0f, .stagger = 1.2f},
               {.key = 9, .box = Ahead(7, 18, 12, 16), .factor = 0.8f, .knockBack = 0.5f, .stagger = 1.8f}},
          .pushCount = 3,
          .pushes = {{.key = 3, .amount = 2}, {.key = 5, .amount = 2}, {.key = 7, .amount = 2}},
          .hitMaskRule = HITS_CLEARED_EACH_KEY,
          .sound = SOUND_BLADE,
          .lateSound = SOUND_BLADE}},
    // Its fourth key frame reaches across the front corner; its fifth only
    // pushes.
    {.id = 20,
     .motion = 10,
     .approach = {8, 11, 10, 35},
     .ailments = TRAITS,
     .combo =
         {.hitCount = 3,
          .hits =
              {{.key = 1, .box = Ahead(13, 11, 10, 35), .factor = 0, .knockBack = 0.5f, .stagger = 1.0f},
               {.key = 4,
                .box =
                    Span(6, 19, -14, BOX_HD, 13, 28),
                .factor = 0,
                .knockBack = 0.5f,
                .stagger = 1.0f},
               {.key = 6, .box = Ahead(13, 11, 10, 35), .factor = 0, .knockBack = 0.5f, .stagger = 1.0f}},
          .pushCount = 1,
          .pushes = {{.key = 5, .amount = 2}},
          .hitMaskRule = HITS_CLEARED_EACH_KEY,
          .sound = SOUND_BLADE,
          .lateSound = SOUND_BLADE}},
    // Its boxes run from its front edge to x +- 16 at heights from its
    // motion bytes; it passes on nothing, and frees whom it lands on.
    {.id = 41,
     .motion = MOTION_FROM_TABLE,
     .approach = {},
     .heightsFromTable = true,
     .profile = FLAME_PROFILE,
     .pushAlongXOnly = true,
     .afterEach = FreesLandedFromBind,
     .combo = {.hitCount = 3,
               .hits = {{.key = 1, .box = {}, .factor = 1.3f, .knockBack = 1.0f, .stagger = 1.0f},
                        {.key = 3, .box = {}, .factor = 1.3f, .knockBack = 1.0f, .stagger = 1.0f},
                        {.key = 4, .box = {}, .factor = 1.3f, .knockBack = 1.0f, .stagger = 1.0f}},
               .pushCount = 2,
               .pushes = {{.key = 2, .amount = 4, .endTest = true}, {.key = 3, .amount = 4, .endTest = true}},
               .hitMaskRule = HITS_CLEARED_ON_HIT_KEYS_BELOW,
               .clearBelow = 0xFF,
               .sound = SOUND_FLAME,
               .lateSound = SOUND_FLAME}},
    // Two six-blow combos: the monster's first motion byte picks one.
    {.id = 56,
     .motion = 8,
     .approach = {6, 7, 18, 22},
     .pushAlongXOnly = true,
     .ailments = TRAITS,
     .combo =
         {.hitCount = 6,
          .hits =
              {{.key = 1, .box = Ahead(6, 11, 18, 22), .factor = 0.8f, .knockBack = 0.9f, .stagger = 1.0f},
               {.key = 2, .box = Ahead(6, 8, 17, 21), .factor = 0.8f, .knockBack = 0.9f, .stagger = 1.0f},
               {.key = 5, .box = Ahead(6, 19, 7, 22), .factor = 1.2f, .knockBack = 0.7f, .stagger = 1.2f},
               {.key = 7, .box = Ahead(6, 6, 15, 21), .factor = 0.9f, .knockBack = 1.1f, .stagger = 1.3f},
               {.key = 8, .box = Ahead(6, 14, 13, 23), .factor = 1.5f, .knockBack = 1.5f, .stagger = 1.7f},
               {.key = 9, .box = Ahead(6, 14, 15, 21), .factor = 1.3f, .knockBack = 1.3f, .stagger = 1.4f}},
          .pushCount = 3,
          .pushes = {{.key = 4, .amount = 3, .endTest = true},
                     {.key = 5, .amount = 3, .endTest = true},
                     {.key = 7, .amount = 3, .endTest = true}},
          .hitMaskRule = HITS_CLEARED_ON_HIT_KEYS_BELOW,
          .clearBelow = 9,
          .sound = SOUND_FIST,
          .lateSound = SOUND_HEAVY_FIST,
          .lateFrom = 8},
     .otherCombo = &FIST_COMBO_B},
    // Boxes that straddle the actor, each member struck once and pushed
    // away from it; it spends a shot although it is no weapon technique.
    {.id = 57,
     .motion = 5,
     .approach = {5, 20, 11, 26},
     .spendsAmmo = true,
     .direction = PUSH_AWAY_XZ,
     .ailments = TRAITS,
     .combo = {.hitCount = 2,
               .hits = {{.key = 2,
                         .box = Span(-25, 30, -20, 0, 11, 26),
                         .factor = 0.8f,
                         .knockBack = 0.8f,
                         .stagger = 1.0f},
                        {.key = 3,
                         .box = Span(-32, 30, 0, 20, 11, 26),
                         .factor = 0.8f,
                         .knockBack = 0.8f,
                         .stagger = 1.0f}},
               .pushCount = 1,
               .pushes = {{.key = 3, .amount = 4}},
               .hitMaskRule = HITS_KEPT,
               .sound = SOUND_BLADE,
               .lateSound = SOUND_BLADE}},
};

// The motion bytes the row reads: 41's seven, 56's variant byte.
u8 MotionBytesOf(const DashRow& row) {
    // Byte 0, then the three boxes' low edges in bytes 1 to 3 and their heights in bytes 4 to 6. A
    // fourth hit in such a row would need another layout, since its low edge would fall on byte 4.
    if (row.heightsFromTable) return 7;
    return row.otherCombo || row.motion == MOTION_FROM_TABLE ? 1 : 0;
}

// The motion byte is read only when the row has a second combo, so rows that need no motion bytes
// can pass through here. The result refers to constant data and is not a copy.
const DashCombo& ComboOf(const Actor* actor, const DashRow& row) {
    return row.otherCombo && MotionByte(actor, 0) != 0 ? *row.otherCombo : row.combo;
}

// The box of hit i of row: from the front edge to x +- 16 at the motion
// bytes' heights, or the row's own shape.
HitBox DashBox(const Actor* actor, const DashRow& row, u8 i, const BoxShape& shape, f32 zHalf) {
    f32 sign = SideSign(actor->facingX);
    if (!row.heightsFromTable) return MeleeBox(actor, shape, sign, zHalf);
    // The length is what remains up to 16 units from the centre: with a half width of 6 the box
    // starts 6 out and is 10 long. The second byte is a height added to the low edge, not a top
    // edge, so bytes 10 and 8 give 10 to 18.
    f32 hw = actor->halfWidth;
    f32 yLow = MotionByte(actor, static_cast<u8>(1 + i));
    return AheadBox(actor, sign, hw, 16 - hw, yLow, yLow + MotionByte(actor, static_cast<u8>(4 + i)), zHalf);
}

// Returning 0 before StartAction leaves the actor untouched when its motion bytes are lacking. The
// later steps rely on this check and read the bytes without testing again.
u8 DashStart(Actor* actor, const DashRow& row, ActionRoutine self) {
    u8 needed = MotionBytesOf(row);
    if (needed && !HasMotionBytes(actor, needed)) return 0;
    return StartAction(actor, self, SideOfAbility(row.id), row.profile);
}

void DashApproach(Actor* actor, const DashRow& row) {
    u8 side = SideOfAbility(row.id);
    u8 flags = COMMIT_ABILITY | (row.spendsAmmo ? COMMIT_AMMO : 0);
    ApproachStep(actor, side, APPROACH_WALK, CommitDesc{flags, CastingMotion(actor, row.motion), row.id},
                 [&] {
                     // The target is looked up anew at each test, and with none the box test fails
                     // rather than touching a null pointer.
                     const Actor* t = TargetOnSide(actor, side);
                     if (!t) return false;
                     if (!row.heightsFromTable) return TargetInAheadBox(actor, row.approach, side);
                     // Toward the target, as the ordinary approach box is taken.
                     f32 facing = actor->facingX;
                     // DashBox takes its side from facingX, so the facing is turned only while the
                     // box is built and put back before the test. Index 0 makes this the box of
                     // the first hit, from bytes 1 and 4.
                     actor->facingX = t->x - actor->x;
                     HitBox box = DashBox(actor, row, 0, {}, ApproachHalfDepth(actor));
                     actor->facingX = facing;
                     return TargetInBox(actor, &box, side);
                 });
}

// The index is written only on a match. DashBox needs it to pick the motion bytes that belong to
// this hit. The second bound keeps the search inside the array whatever hitCount says.
const DashHit* HitOn(const DashCombo& c, u8 key, u8* index) {
    for (u8 i = 0; i < c.hitCount && i < DASH_HITS; ++i)
        if (c.hits[i].key == key) {
            *index = i;
            return &c.hits[i];
        }
    return nullptr;
}

const DashPush* PushOn(const DashCombo& c, u8 key) {
    for (u8 i = 0; i < c.pushCount && i < DASH_PUSHES; ++i)
        if (c.pushes[i].key == key) return &c.pushes[i];
    return nullptr;
}

// The order matters: the hit mask is cleared first so that members marked by an earlier blow can
// be struck again, then the push moves the actor, and only then is the box built.
void DashStrike(Actor* actor, const DashRow& row) {
    const DashCombo& combo = ComboOf(actor, row);
    KeyFrame f = ReadKeyFrame(actor);
    u8 index = 0;
    const DashHit* hit = HitOn(combo, f.key, &index);
    if (ClearsHits(combo.hitMaskRule, f, hit != nullptr, combo.clearBelow)) actor->hitMask = 0;
    const DashPush* push = PushOn(combo, f.key);
    if (push) {
        // Amounts are stored without a side and signed here: 5 becomes -5 for an actor facing
        // left. Nothing limits the push to once, so each call that reads this key frame pushes
        // again.
        actor->step[0] = actor->facingX > 0 ? push->amount : -push->amount;
        if (row.pushAlongXOnly) actor->step[1] = actor->step[2] = 0;
        MoveHorizontal(actor);
    }
    if (hit) {
        // The box follows the actor the push has moved.
        HitBox box = DashBox(actor, row, index, hit->box, StrikeHalfDepth(actor));
        StrikeDesc blow{.factor = hit->factor,
                        .knockBack = hit->knockBack,
                        .stagger = hit->stagger,
                        .direction = row.direction,
                        .ailments = row.ailments,
                        .afterEach = row.afterEach};
        // A lateFrom of 0 means there is no late sound; without that test every key would count as
        // late. With lateFrom 7, key 6 plays the ordinary sound and key 7 the late one.
        u16 sound = f.key >= combo.lateFrom && combo.lateFrom != 0 ? combo.lateSound : combo.sound;
        StrikeBox(actor, box, SideOfAbility(row.id), blow, {SOUND_FIRST_FIND, sound});
        // A key frame with a blow leaves before the end test, so the motion needs a later key
        // frame without one in order to finish. This also means endTest has no effect on a push
        // that shares its key with a hit.
        return;
    }
    // In row 20, key 5 pushes without endTest and stops here, while in the second fist combo key 5
    // goes on to the end test.
    if (push && !push->endTest) return;
    RunEndTest(actor, f);
}

// The steps are listed in phase order: phase 0 approaches and phase 1 strikes.
constexpr Routine<DashRow> DASH_ROUTINE{DashStart, nullptr, {DashApproach, DashStrike}};

// ---- The charge ----

constexpr f32 CHARGE_SPEED = 32;
// How far past its front edge the actor looks for somebody or for the wall. It equals the speed,
// so whatever lies beyond it is still ahead after one step; a speed above the reach could carry
// the actor past something unnoticed.
constexpr f32 CHARGE_REACH = 32;
constexpr u32 CHARGE_RECOVERY = 12;
// PUSH_GIVEN makes the blow use the direction vector handed to StrikeTargets, which ChargeFly
// fills from the facing.
constexpr StrikeDesc CHARGE_BLOW{.factor = 1.8f, .knockBack = 2.2f, .stagger = 1.1f, .direction = PUSH_GIVEN};

// Phase 1, the warm-up, is entered by the approach's commit (CommitMove).
constexpr i32 CHARGE_FLIGHT = 2;
constexpr i32 CHARGE_RECOVERING = 3;

// The billboard of the actor's sheet, which the battle leaves as this
// routine colours it while it runs; every actor of that sheet shares it.
void TintSprite(const Actor* actor, u8 red, u8 green, u8 blue) {
    // The first argument is the alpha, kept at 255 so that only the colour changes.
    graphicsDevice.SetWorldQuadColor(255, red, green, blue, SpriteQuadOf(actor));
}

// Scratch word 0 of the charge: the frames it has warmed.
u32& ChargeWarmthWord(Actor* actor) {
    // It must be 0 when the warm-up begins, since a leftover count would shorten the warm-up or
    // skip it.
    return actor->actionScratch[0];
}

// Bytes 2 and 4 are read by the approach, so five bytes are needed for the highest index. The null
// profile leaves the actor's own attack elements in force.
u8 ChargeStart(Actor* actor, const IdRow&, ActionRoutine self) {
    // Its motion, reach height and reach come from its motion bytes.
    if (!HasMotionBytes(actor, 5)) return 0;
    return StartAction(actor, self, SIDE_PARTY, nullptr);
}

void ChargeApproach(Actor* actor, const IdRow& row) {
    ApproachStep(
        actor, SIDE_PARTY, APPROACH_ALONG_X, AbilityCommit(row.id, CastingMotion(actor, MOTION_FROM_TABLE)),
        [&] {
            // The member need only stand in the lane at a height the punch
            // reaches.
            f32 zHalf = ApproachHalfDepth(actor);
            // Byte 2 sets the bottom, one unit lowered, and byte 4 the height above it: at y 0,
            // bytes 10 and 6 give a band from 9 to 15. HitBox takes its top before its bottom. In
            // x the lane covers the arena from 0 to its far side, so distance does not matter.
            f32 yLow = actor->y + MotionByte(actor, 2) - 1;
            HitBox lane{
                actor->z - zHalf, actor->z + zHalf, 0, ARENA_FAR_X, yLow + MotionByte(actor, 4), yLow};
            return TargetInBox(actor, &lane, SIDE_PARTY);
        },
        LOST_TARGET_STANDS);
}

// Sixteen frames held on the first step, warming from white toward orange.
void ChargeWarm(Actor* actor, const IdRow&) {
    u32& n = ChargeWarmthWord(actor);
    if (n < CHARGE_FRAMES) {
        ++n;
        ShowStep(actor, 0);
        // On the first frame green is 253 and blue 239; on the sixteenth green is 223 and blue
        // would be -1. The signed cast and the lower bound hold it at 0, where a plain cast to a
        // byte would wrap to 255.
        TintSprite(actor, 255, static_cast<u8>(255 - 2 * n),
                   static_cast<u8>(std::max<i32>(0, 255 - 16 * static_cast<i32>(n))));
        return;
    }
    // The seventeenth call gets here. White is restored before the flight so that the tint does
    // not stay on the shared billboard.
    actor->actionPhase = CHARGE_FLIGHT;
    TintSprite(actor, 255, 255, 255);
    ShowStep(actor, 1);
}

// The nearest combatant the swept band meets: the members in the battle
// first, then the other enemies whatever their presence; the actor is
// placed against each new nearest at once.
Actor* SweepBand(Actor* actor) {
    bool right = actor->facingX > 0;
    f32 hw = actor->halfWidth, hd = actor->halfDepth;
    f32 best = 5000;
    Actor* found = nullptr;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        Actor* c = CombatantOfSlot(slot);
        if (c == actor || (slot < PARTY_SIZE && !IsActingMember(slot))) continue;
        // Depths must truly overlap, as edges that only touch do not count: with half depths of 5,
        // combatants at z 100 and z 110 pass each other.
        if (!(actor->z - hd < c->z + c->halfDepth && c->z - c->halfDepth < actor->z + hd)) continue;
        // The distance from the tip of the reach to the other's near edge; above 0 it is out of
        // reach. Facing right at x 100 with half width 6, the tip is at 138, so a near edge at 145
        // gives 7 and is not met. One step later the tip is at 170 and the gap is -25.
        f32 gap = right ? (c->x - c->halfWidth) - (actor->x + hw + CHARGE_REACH)
                        : (actor->x - hw - CHARGE_REACH) - (c->x + c->halfWidth);
        // Leaves out anyone lying wholly behind the actor's back edge, whose gap would otherwise
        // be negative too.
        bool reaches = right ? c->x + c->halfWidth > actor->x - hw : c->x - c->halfWidth < actor->x + hw;
        if (gap > 0 || !reaches || !(gap < best)) continue;
        best = gap;
        found = c;
        actor->x = right ? c->x - c->halfWidth - hw : c->x + c->halfWidth + hw;
    }
    return found;
}

void ChargeFly(Actor* actor, const IdRow&) {
    // Key frame 3 sends the motion back to step 1, so the flight can last as long as the way is
    // clear.
    if (ReadKeyFrame(actor).key == 3) ShowStep(actor, 1);
    bool right = actor->facingX > 0;
    f32 hw = actor->halfWidth;
    // The sweep comes before the move, and on a meeting it has already set the actor's x, so the
    // code below must not advance it again.
    Actor* met = SweepBand(actor);
    if (!met) {
        // Against the arena's wall it stops.
        if (right) {
            // The wall is tested before the step is taken. With half width 6, an actor 38 units or
            // less from the wall is set against it, and one at 39 flies on to 7.
            if (ARENA_MAX - CHARGE_REACH - actor->x <= hw) {
                actor->x = ARENA_MAX - hw;
                actor->actionPhase = CHARGE_RECOVERING;
            } else {
                actor->x += CHARGE_SPEED;
            }
        } else if (actor->x - (ARENA_MIN + CHARGE_REACH) <= hw) {
            actor->x = ARENA_MIN + hw;
            actor->actionPhase = CHARGE_RECOVERING;
        } else {
            actor->x -= CHARGE_SPEED;
        }
        return;
    }
    // Set for ally and member alike, so the flight ends at the first meeting and the blow falls
    // once.
    actor->actionPhase = CHARGE_RECOVERING;
    // An ally stops the flight unhurt.
    if (met->slot >= PARTY_SIZE) return;
    const f32 along[3] = {right ? 1.0f : -1.0f, 0, 0};
    // The mask has one bit for each party slot, so slot 2 gives 4. The return above keeps enemy
    // slots out of it.
    StrikeTargets(actor, static_cast<u8>(1u << met->slot), SIDE_PARTY, CHARGE_BLOW, along);
    PlayActionSound(SOUND_HEAVY_FIST);
}

void ChargeRecover(Actor* actor, const IdRow&) {
    RecoverHolding(actor, actor->lastKeyFrame, CHARGE_RECOVERY, 3);
}

// The positions must match the phase numbers: ChargeFly is at index 2 for CHARGE_FLIGHT and
// ChargeRecover at 3 for CHARGE_RECOVERING.
constexpr Routine<IdRow> CHARGE_ROUTINE{
    ChargeStart, nullptr, {ChargeApproach, ChargeWarm, ChargeFly, ChargeRecover}};

// The charge has no row in DASH_ROWS, so its id, 55, is given here and must stay distinct from the
// rows' ids.
constexpr auto ROUTINES =
    JoinRoutines(RoutineList<DASH_ROWS, DASH_ROUTINE>(), SoleRoutine<55, CHARGE_ROUTINE>());

} // namespace

// The span views a constant array that lasts as long as the program, so callers may keep it.
std::span<const RoutineEntry> DashAbilityRoutines() {
    return ROUTINES;
}

std::span<const DashRow> DashAbilityRows() {
    return DASH_ROWS;
}
