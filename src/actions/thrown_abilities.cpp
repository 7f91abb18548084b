/*
 * Drives thrown objects from a table of rows through a single step function. The thrower walks
 * until its target is in its lane, plays the casting motion and releases the object, whose state,
 * place and direction live in actionScratch; the object then flies and strikes on its own while
 * the thrower finishes the motion and is detached. The state word is 0 before the release, a
 * flying value after it and THROWN_SPENT after a hit that uses the object up. Once the thrower is
 * detached, the row's sequel decides whether the action ends, throws again or turns back.
 */
#include "actions/thrown_abilities.h"

#include <cstring>

#include "base/numeric.h"
#include "battle/area_tests.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"

namespace {

// Sounds.
constexpr u16 SOUND_STAR = 17;
constexpr u16 SOUND_SCROLL = 18;

constexpr u16 MESH_BLOB = 2;
constexpr u16 MESH_STAR = 4;
constexpr u16 MESH_SCROLL = 5;

constexpr f32 DEGREE = 0.017453292f;
constexpr f32 QUARTER_TURN = 3.14159265358979f / 2;
// The state word doubles as the spin in degrees. From 1 it climbs in steps of 10 or 15 to 91 and
// goes back to 1, a quarter turn, and so never becomes 0, which would mean not thrown.
constexpr u32 SPIN_TOP = 91;
constexpr u32 SIX_THROWS = 5;   // the throw count of the sixth star
constexpr i32 SEVEN_PASSES = 7; // the pass count that ends at a wall
constexpr u32 TURN_NEAR_X = 128;
constexpr u32 TURN_FAR_X = 1152;
constexpr u32 WALL_NEAR_X = 0;
constexpr u32 WALL_FAR_X = 1280;

// The attack value is left out because it depends on the thrower's strength; Fly fills it in at
// the hit.
constexpr StrikeDesc Throw(f32 factor, f32 knockBack, f32 stagger) {
    return {.attack = ATTACK_FIXED,
            .factor = factor,
            .knockBack = knockBack,
            .stagger = stagger,
            .direction = PUSH_GIVEN};
}
constexpr StrikeDesc STAR = Throw(0, 0.1f, 1.0f);

constexpr i8 THROWN_PROFILE[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 100};

// In each row boxBack is speed plus boxFront, as in 10 + 3 = 13, so the box covers the whole step
// just flown. Raising a speed without boxBack would let the object jump over a target.
constexpr ThrownRow THROWN_ROWS[] = {
    {.id = 25,
     .motion = 11,
     .approachZ = 2,
     .approachYLow = -0.5f,
     .approachYHigh = 0.5f,
     .releaseKey = 1,
     .releaseAhead = 7,
     .releaseHeight = 14,
     .spinStep = 10,
     .speed = 10,
     .boxBack = 13,
     .boxFront = 3,
     .boxYHalf = 0.3f,
     .boxZHalf = 3,
     .attackShift = 2,
     .strike = STAR,
     .sound = SOUND_STAR,
     .nearX = 253,
     .farX = 1027,
     .mesh = MESH_STAR},
    {.id = 26,
     .motion = 12,
     .approachZ = 2,
     .approachYLow = -0.5f,
     .approachYHigh = 0.5f,
     .releaseKey = 1,
     .releaseAhead = 7,
     .releaseHeight = 14,
     .speed = 14,
     .boxBack = 17,
     .boxFront = 3,
     .boxYHalf = 0.3f,
     .boxZHalf = 3,
     .attackShift = 1,
     .strike = Throw(1.3f, 1.4f, 1.5f),
     .sound = SOUND_SCROLL,
     .nearX = 200,
     .farX = 1080,
     .mesh = MESH_SCROLL,
     .lies = true,
     .image = EffectImageQuad(8)},
    // Six stars, one after another, only the first paid.
    {.id = 31,
     .motion = 11,
     .approachZ = 2,
     .approachYLow = -0.5f,
     .approachYHigh = 0.5f,
     .releaseKey = 1,
     .releaseAhead = 7,
     .releaseHeight = 14,
     .spinStep = 10,
     .speed = 20,
     .boxBack = 23,
     .boxFront = 3,
     .boxYHalf = 0.3f,
     .boxZHalf = 3,
     .attackShift = 2,
     .strike = STAR,
     .sound = SOUND_STAR,
     .nearX = 253,
     .farX = 1027,
     .sequel = SEQUEL_THROWS_ON,
     .mesh = MESH_STAR},
    // A giant star held to the arena, striking on each crossing; it never
    // vanishes on a hit.
    {.id = 34,
     .motion = 11,
     .approachZ = 23,
     .approachYLow = -0.5f,
     .approachYHigh = 0.5f,
     .releaseKey = 1,
     .releaseAhead = 7,
     .releaseHeight = 14,
     .spinStep = 15,
     .speed = 64,
     .boxBack = 88,
     .boxFront = 24,
     .boxYHalf = 2.4f,
     .boxZHalf = 24,
     .attackShift = 2,
     .strike = STAR,
     .spentOnHit = false,
     .sound = SOUND_STAR,
     .nearX = 0,
     .farX = 0,
     .sequel = SEQUEL_TURNS,
     .mesh = MESH_STAR,
     .scale = 8},
    // The enemies' poison: no damage, and a critical poisons.
    {.id = 40,
     .motion = MOTION_FROM_TABLE,
     .approachZ = 1.5f,
     .approachYLow = -3,
     .approachYHigh = 7,
     .releaseKey = RELEASE_AT_ONCE,
     .releaseAhead = 15,
     .releaseHeight = 6,
     .speed = 12,
     .boxBack = 14,
     .boxFront = 2,
     .boxYHalf = 2,
     .boxZHalf = 2,
     .attackShift = 0,
     .poisonsOnly = true,
     .nearX = 64,
     .farX = 1216,
     .mesh = MESH_BLOB,
     .scale = 4,
     .image = EffectImageQuad(7)},
};

// A turning star is not stopped by the spent value; it flies until its action ends.
bool InFlight(u32 state, const ThrownRow& row) {
    return state != 0 && (row.sequel == SEQUEL_TURNS || state != THROWN_SPENT);
}

// Goes through i32 so that an x that has wrapped below 0 reads as a small negative: 0xFFFFFFFE
// gives -2.
f32 Whole(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

u32 LaunchWord(f32 v) {
    return static_cast<u16>(TruncateToInt(v));
}

u8 SideOfThrow(const ThrownRow& row) {
    return SideOfAbility(row.id);
}

// Whether the target's height meets the lane's. Walking along z never
// changes it: a target standing on another combatant, above the lane, would
// hold the thrower walking to and fro in its lane for the whole approach.
bool AtLaneHeight(const Actor* actor, const ThrownRow& row) {
    const Actor* t = TargetOnSide(actor, SideOfThrow(row));
    return t && t->y < actor->y + row.approachYHigh &&
           t->y + static_cast<f32>(t->height) > actor->y + row.approachYLow;
}

// Returns 0 when the throw cannot start. A thrower with no target yet skips the height test here;
// the approach makes it on each frame once there is a target.
u8 ThrownStart(Actor* actor, const ThrownRow& row, ActionRoutine self) {
    if (row.motion == MOTION_FROM_TABLE && !HasMotionBytes(actor, 1)) return 0;
    if (actor->target != NONE_U8 && !AtLaneHeight(actor, row)) return 0;
    if (!row.poisonsOnly) return StartAction(actor, self, SideOfThrow(row), THROWN_PROFILE);
    // The blob deals no damage: its elements are left as they are.
    i8 kept[ELEMENT_COUNT];
    std::memcpy(kept, actor->actionAttributes, sizeof kept);
    return StartAction(actor, self, SideOfThrow(row), kept);
}

// The first enemy in slot order that is still standing becomes the target.
void ChooseFirstLivingEnemy(Actor* actor) {
    for (u8 i = 0; i < ENEMY_SLOTS; ++i)
        if (battleState.enemies[i].hp != 0) {
            // When no enemy has hp left the loop never gets here, and the target stays as it was.
            actor->target = static_cast<u8>(FIRST_ENEMY_SLOT + i);
            return;
        }
}

// The lane spans the arena in x, so the throw goes off at any distance once depth and height
// agree.
bool InLane(Actor* actor, const ThrownRow& row) {
    HitBox lane{actor->z - row.approachZ,     actor->z + row.approachZ,   0, ARENA_FAR_X,
                actor->y + row.approachYHigh, actor->y + row.approachYLow};
    return TargetInBox(actor, &lane, SideOfThrow(row));
}

// The stage a six-star throw is in: 0 walking into line, 1 throwing. The
// others keep it in actionPhase (0 approaching, then throwing).
bool Approaching(const Actor* actor, const ThrownRow& row) {
    // The six-star throw needs a word of its own because its actionPhase counts the stars already
    // thrown and is still 0 while the first is in the air.
    return row.sequel == SEQUEL_THROWS_ON ? actor->actionStage == 0 : actor->actionPhase == 0;
}

void ThrownApproach(Actor* actor, const ThrownRow& row) {
    bool repeat = row.sequel == SEQUEL_THROWS_ON;
    // The six-star throw's count of approach frames runs over all six.
    if (actor->actionFrames >= APPROACH_FRAME_LIMIT) {
        actor->actionFlags = 0;
        return;
    }
    // Done before the height test, so that a newly chosen target is tested on this same frame.
    if (repeat && actor->target == NONE_U8) ChooseFirstLivingEnemy(actor);
    if (actor->target != NONE_U8 && !AtLaneHeight(actor, row)) {
        EndAction(actor);
        return;
    }
    ++actor->actionFrames;
    if (!InLane(actor, row)) {
        StepTowardTarget(actor, APPROACH_ALONG_X);
        return;
    }
    u8 motion = CastingMotion(actor, row.motion);
    // A single throw commits here, cost included. The six-star throw sets its stage and motion by
    // hand below, leaving actionPhase to its count of stars.
    if (!repeat) {
        CommitMove(actor, AbilityCommit(row.id, motion));
        return;
    }
    // Only the first star is paid for.
    if (actor->actionPhase == 0) AnnounceAbilityOf(actor, row.id);
    actor->actionStage = 1;
    actor->motion = motion;
}

// Must run only while the state is 0. The object starts ahead of the thrower on the side it faces:
// at x 300 with 7 ahead, 307 facing right and 293 facing left. State 1 marks it as flying and is
// also the first spin angle.
void Release(Actor* actor, const ThrownRow& row, ThrownWords w) {
    bool right = actor->facingX > 0;
    u32 x = LaunchWord(actor->x);
    u32 ahead = static_cast<u32>(row.releaseAhead);
    w.state = 1;
    w.x = right ? x + ahead : x - ahead;
    w.leftward = right ? 0 : 1;
    w.y = LaunchWord(actor->y) + static_cast<u32>(row.releaseHeight);
    w.z = LaunchWord(actor->z);
}

// One frame of flight: spin, move, then test the box at the new place, so a hit is judged where
// the object will be drawn.
void Fly(Actor* actor, const ThrownRow& row, ThrownWords w) {
    if (row.spinStep) w.state = w.state < SPIN_TOP ? w.state + row.spinStep : 1;
    // The limits are compared before the step is taken because x is unsigned: at 40 with a speed
    // of 64 a plain subtraction would wrap, whereas here it becomes 0.
    if (row.sequel == SEQUEL_TURNS) {
        // Held to the arena at its walls.
        if (w.leftward)
            w.x = w.x <= row.speed ? WALL_NEAR_X : w.x - row.speed;
        else
            w.x = w.x >= WALL_FAR_X - row.speed ? WALL_FAR_X : w.x + row.speed;
    } else {
        w.x = w.leftward ? w.x - row.speed : w.x + row.speed;
    }
    i8 d = w.leftward ? -1 : 1;
    f32 x = Whole(w.x), y = Whole(w.y), z = Whole(w.z);
    HitBox box{z - row.boxZHalf, z + row.boxZHalf, 0, 0, y + row.boxYHalf, y - row.boxYHalf};
    // The long part of the box trails behind. With back 13 and front 3 at x 300, it runs from 287
    // to 303 flying right and from 297 to 313 flying left.
    box.xMin = d > 0 ? x - row.boxBack : x - row.boxFront;
    box.xMax = d > 0 ? x + row.boxFront : x + row.boxBack;
    u8 side = SideOfThrow(row);
    u8 mask = FindNearestInBox(&box, d, side, actor);
    if (!mask) return;
    if (row.poisonsOnly) {
        for (u8 bit = 0; bit < PARTY_SIZE; ++bit)
            if (mask & (1u << bit)) {
                Actor* m = CombatantOfSideBit(side, bit);
                // Only a critical roll poisons; any other result leaves the member untouched.
                if (m && RollHit(actor, m) == HIT_CRITICAL) SetStatusFlags(m, AILMENT_POISON, 1);
            }
    } else {
        // Works on a copy because the rows are constant. The shift divides the strength: 100 gives
        // 25 with a shift of 2 and 50 with a shift of 1.
        StrikeDesc blow = row.strike;
        blow.fixedAttack = static_cast<u16>(actor->baseStrength >> row.attackShift);
        // The push follows the flight along x, whichever side of the object the target is on.
        const f32 along[3] = {static_cast<f32>(d), 0, 0};
        StrikeTargets(actor, mask, side, blow, along);
    }
    if (row.sound) PlayActionSound(row.sound);
    // The state is not put back to 0, since that would let ThrownStep release a second object
    // during the same motion.
    if (row.spentOnHit) w.state = THROWN_SPENT;
}

// The six-star throw's next star: back to walking into line, not detached.
void NextThrow(Actor* actor) {
    // Counts the stars thrown so far. actionFrames is left alone, so the approach limit covers the
    // whole series.
    ++actor->actionPhase;
    actor->lastKeyFrame = 0;
    // The whole object is cleared, so a motion that never shows its release
    // frame cannot leave the last star's place behind.
    std::memset(actor->actionScratch, 0, sizeof actor->actionScratch);
    actor->actionFlags &= static_cast<u8>(~ACTION_DETACHED);
    // Lets the next star strike an enemy that the last one struck.
    actor->hitMask = 0;
    actor->actionStage = 0;
    actor->motion = MOTION_STAND;
    if (battleState.objectLayer) battleState.objectLayer->SetAnimation(0, actor->slot);
}

bool AnyEnemyStanding() {
    for (const EnemyActor& e : battleState.enemies)
        if (e.presence != 0 && e.hp != 0) return true;
    return false;
}

// Once the thrower is free: true when the call is over.
bool AfterTheThrow(Actor* actor, const ThrownRow& row, ThrownWords w) {
    if (row.sequel == SEQUEL_TURNS) {
        // A star that never left the hand has no crossing to end by.
        if (w.state == 0) {
            actor->actionFlags = 0;
            return true;
        }
        // The direction is part of the test so that a star which has just turned, still close to
        // the wall, does not turn again at once. At x 1216 flying right it turns; at 1216 flying
        // left it flies on.
        bool atWall = (w.x < TURN_NEAR_X && w.leftward) || (w.x > TURN_FAR_X && !w.leftward);
        if (!atWall) return false;
        if (actor->actionPhase >= SEVEN_PASSES) {
            actor->actionFlags = 0;
            return true;
        }
        // With the mask cleared, each crossing can strike the same enemies again.
        actor->hitMask = 0;
        ++actor->actionPhase;
        w.leftward ^= 1;
        return false;
    }
    // x is unsigned, so an object that flies below 0 wraps to a huge value and is caught by the
    // farX test.
    bool done = w.x < row.nearX || w.x > row.farX || w.state == THROWN_SPENT;
    if (!done) return false;
    // actionPhase is 0 for the first star and 5 for the sixth, which therefore ends the series. It
    // also ends early when no enemy is left standing.
    if (row.sequel == SEQUEL_THROWS_ON && actor->actionPhase < static_cast<i32>(SIX_THROWS) &&
        AnyEnemyStanding())
        NextThrow(actor);
    else
        actor->actionFlags = 0;
    return true;
}

// The flight comes before the end tests so that they see this frame's place and hit. The release
// comes last, so a new object first moves on the next call.
void ThrownStep(Actor* actor, const ThrownRow& row) {
    if (Approaching(actor, row)) {
        ThrownApproach(actor, row);
        return;
    }
    ThrownWords w = ThrownWordsOf(actor);
    if (InFlight(w.state, row)) Fly(actor, row, w);
    if ((actor->actionFlags & ACTION_DETACHED) && AfterTheThrow(actor, row, w)) return;
    // A detached thrower no longer plays the throw, so its key frames must not be read for a
    // release.
    if (actor->actionFlags & ACTION_DETACHED) return;
    KeyFrame f = ReadKeyFrame(actor);
    if (row.releaseKey == RELEASE_AT_ONCE) {
        // The first call after the approach releases; later calls only wait for the motion to end
        // and free the thrower.
        if (w.state == 0)
            Release(actor, row, w);
        else
            RunEndTest(actor, f, END_DETACHES);
        return;
    }
    if (f.key == row.releaseKey) {
        // The key frame can last several calls; the state test keeps it to one object.
        if (w.state == 0) Release(actor, row, w);
        return;
    }
    // The end of the motion frees the thrower while the object flies on. This is also how a motion
    // without the release frame comes to an end.
    RunEndTest(actor, f, END_DETACHES);
}

void ThrownDraw(const Actor* actor, const ThrownRow& row) {
    const u32* s = actor->actionScratch;
    if (!InFlight(s[0], row)) return;
    // Rows without a spin step keep state 1 in flight, which must not be taken for an angle.
    f32 spin = row.spinStep ? static_cast<f32>(s[0]) * DEGREE : 0;
    DrawEffectMesh(row.mesh,
                   {Whole(s[1]), Whole(s[2]), Whole(s[3]), 0, spin, row.lies ? QUARTER_TURN : 0, row.scale,
                    row.scale, row.scale},
                   DRAW_MODE_3D_LIT, row.image);
}

constexpr Routine<ThrownRow> THROWN_ROUTINE{ThrownStart, ThrownDraw, {ThrownStep}};
constexpr auto THROWN_ROUTINES = RoutineList<THROWN_ROWS, THROWN_ROUTINE>();

} // namespace

// References into actionScratch: writes through them reach the actor. ThrownDraw reads the same
// words by index, so the order must stay the same in both.
ThrownWords ThrownWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3], s[4]};
}

std::span<const RoutineEntry> ThrownAbilityRoutines() {
    return THROWN_ROUTINES;
}

std::span<const ThrownRow> ThrownAbilityRows() {
    return THROWN_ROWS;
}
