#include "actions/party_wide_abilities.h"

#include <algorithm>

#include "base/numeric.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"

namespace {

// Sounds.
constexpr u16 SOUND_THUNDER = 9;
constexpr u16 SOUND_GALE = 12;
constexpr u16 SOUND_GRAVITY = 26;

constexpr u16 MESH_BOLT = 6;
constexpr f32 BOLT_HEIGHT = 250;
constexpr f32 BOLT_LENGTH = 500;
constexpr f32 BOLT_GROWTH = 8;

constexpr f32 GRAVITY_PUSH = 15;
constexpr f32 GALE_PUSH = 35;
constexpr f32 GALE_MAX_SPEED = 20;

constexpr u8 LIGHTNING_MOTION = 5;

i32 PsychicDamage(const Actor* caster, const Actor* member) {
    return ComputeDamage(caster->psychicPower, member->psychicPower, caster->actionAttributes,
                         member->resistances);
}

// Presses every member down.
void Gravity(Actor* caster, Actor* member) {
    ApplyDirectDamage(PsychicDamage(caster, member), member);
    member->knockback[1] -= GRAVITY_PUSH;
}

// A contest of psychic power, the caster's draw first: the loser is slowed.
void HeadWind(Actor* caster, Actor* member) {
    u32 own = platform::Random() % (caster->psychicPower + 1u);
    u32 theirs = platform::Random() % (member->psychicPower + 1u);
    if (theirs < own) SetStatusFlags(member, AILMENT_SLOW, 1);
}

// Throws every member toward its back.
void Gale(Actor* caster, Actor* member) {
    ApplyDirectDamage(PsychicDamage(caster, member), member);
    f32 push = member->facingX > 0 ? -GALE_PUSH : GALE_PUSH;
    member->knockback[0] = std::clamp(member->knockback[0] + push, -GALE_MAX_SPEED, GALE_MAX_SPEED);
}

// The casts' words: scratch word 0 counts the linger after the bolts, and
// word 1 + m keeps the place of member m's bolt, its whole x and z in 16
// bits each.
u32& BoltLingerWord(Actor* caster) {
    return caster->actionScratch[0];
}
u32& BoltWord(Actor* caster, u8 member) {
    return caster->actionScratch[1 + member];
}

void Lightning(Actor* caster, Actor* member) {
    i32 damage = PsychicDamage(caster, member);
    ApplyDirectDamage(damage, member);
    InflictAilments(damage, HIT_NORMAL, member, AILMENT_PARALYSIS);
    u32 x = static_cast<u16>(TruncateToInt(member->x));
    u32 z = static_cast<u16>(TruncateToInt(member->z));
    BoltWord(caster, member->slot) = x << 16 | z;
}

constexpr PartyWideRow PARTY_WIDE_ROWS[] = {
    {.id = 49,
     .motion = MOTION_FROM_TABLE,
     .profile = {0, 0, 0, 0, 100, 0, 0, 0, 0},
     .sound = SOUND_GRAVITY,
     .act = Gravity,
     .linger = 250},
    // No damage: the profile is set but never used.
    {.id = 50,
     .motion = MOTION_FROM_TABLE,
     .profile = {0, 0, 0, 0, 100, 0, 0, 0, 0},
     .sound = SOUND_GALE,
     .act = HeadWind,
     .linger = 250},
    {.id = 51,
     .motion = MOTION_FROM_TABLE,
     .profile = {0, 0, 0, 0, 0, 0, 100, 0, 0},
     .sound = SOUND_GALE,
     .act = Gale,
     .linger = 176},
    // The lightning strikes the members already down too (a popup, no
    // paralysis).
    {.id = 65,
     .motion = LIGHTNING_MOTION,
     .profile = {0, 0, 100, 0, 0, 0, 0, 0, 0},
     .sound = SOUND_THUNDER,
     .actsOnTheDown = true,
     .act = Lightning,
     .linger = 284,
     .boltsOnMembers = true},
};

constexpr i32 PHASE_CASTING = 1;
constexpr i32 PHASE_BOLTS = 2;
constexpr i32 PHASE_LINGER = 3;

u8 PartyWideStart(Actor* actor, const PartyWideRow& row, ActionRoutine self) {
    if (row.motion == MOTION_FROM_TABLE && !HasMotionBytes(actor, 1)) return 0;
    if (row.boltsOnMembers) {
        // The lightning needs a target high enough for its reach.
        const Actor* t = TargetOnSide(actor, SIDE_PARTY);
        if (!t || t->height < actor->reach[1]) return 0;
    }
    return BeginAction(actor, self, row.profile);
}

void PartyWideRaise(Actor* actor, const PartyWideRow& row) {
    actor->actionPhase = PHASE_CASTING;
    actor->motion = CastingMotion(actor, row.motion);
}

// Every member in the battle: while the party is split the others are not
// there to be struck.
void ActOnParty(Actor* actor, const PartyWideRow& row) {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        if (!IsActingMember(i) || (m.hp == 0 && !row.actsOnTheDown)) continue;
        row.act(actor, &m);
    }
}

void PartyWideCast(Actor* actor, const PartyWideRow& row) {
    if (actor->actionFlags & ACTION_DETACHED) {
        LingerStep(actor, actor->lastKeyFrame, row.linger);
        return;
    }
    // The approach is not needed: its frame count keeps the last key frame.
    if (!MotionRanOnce(&actor->actionFrames, ReadKeyFrame(actor))) return;
    AnnounceAbilityOf(actor, row.id);
    if (row.boltsOnMembers) actor->actionPhase = PHASE_BOLTS;
    PlayActionSound(row.sound);
    ActOnParty(actor, row);
    Detach(actor, DETACH_STANDS);
}

void Bolts(Actor* actor, const PartyWideRow&) {
    u32& shown = actor->lastKeyFrame;
    if (shown < BOLT_FRAMES)
        ++shown;
    else
        actor->actionPhase = PHASE_LINGER;
}

void LingerAfterBolts(Actor* actor, const PartyWideRow& row) {
    LingerStep(actor, BoltLingerWord(actor), row.linger);
}

void PartyWideDraw(const Actor* actor, const PartyWideRow& row) {
    u32 shown = actor->lastKeyFrame;
    if (!row.boltsOnMembers || actor->actionPhase != PHASE_BOLTS || shown == 0) return;
    f32 w = BOLT_GROWTH * static_cast<f32>(shown);
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        if (!IsActingMember(i)) continue;
        BoltPlace bolt = BoltPlaceOf(actor, i);
        DrawEffectMesh(
            MESH_BOLT,
            {static_cast<f32>(bolt.x), BOLT_HEIGHT, static_cast<f32>(bolt.z), 0, 0, 0, w, BOLT_LENGTH, w},
            DRAW_MODE_3D_LIT);
    }
}

constexpr Routine<PartyWideRow> PARTY_WIDE_ROUTINE{
    PartyWideStart, PartyWideDraw, {PartyWideRaise, PartyWideCast, Bolts, LingerAfterBolts}};
constexpr auto PARTY_WIDE_ROUTINES = RoutineList<PARTY_WIDE_ROWS, PARTY_WIDE_ROUTINE>();

} // namespace

BoltPlace BoltPlaceOf(const Actor* caster, u8 member) {
    u32 word = caster->actionScratch[1 + member];
    return {word >> 16, word & 0xFFFF};
}

std::span<const RoutineEntry> PartyWideAbilityRoutines() {
    return PARTY_WIDE_ROUTINES;
}

std::span<const PartyWideRow> PartyWideAbilityRows() {
    return PARTY_WIDE_ROWS;
}
