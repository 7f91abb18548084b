/*
 * Decides what one enemy does in a frame: RunEnemyBehaviour looks up the routine for the behaviour
 * type, runs it, and turns the enemy to its target or clears the target, depending on whether an
 * action started. The default routine puts four moods in a random order weighted by level and goes
 * down it until one settles the frame. Its attack mood picks a member first and an action second,
 * because the actions work on the target already stored in the enemy. The helpers in the behaviour
 * namespace serve the typed routines too, and what must last between frames is held in the enemy's
 * aiWork.
 */
#include "battle/enemy_behaviour.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/enemy_behaviour_blocks.h"
#include "battle/enemy_behaviour_types.h"
#include "battle/party_control.h"
#include "platform/crt.h"

namespace behaviour {

Candidates GatherCandidates() {
    Candidates c;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember* m = &partyBlock.members[i];
        if (IsActingMember(i) && m->hp > 0 && !(m->ailments & AILMENT_PARALYSIS)) c.members[c.count++] = m;
    }
    return c;
}

Nearest FindNearest(const Actor* self, const Candidates& c, f32 radius, f32 innerRadius) {
    Nearest n;
    for (u8 i = 0; i < c.count; ++i) {
        f32 d = DistanceBetween(self, c.members[i]);
        // Members at 5000 or farther are never found. The step counts below depend on slot order:
        // with a radius of 50, distances 40 then 30 count two steps, but 30 then 40 count one,
        // since the second never becomes the nearest.
        if (d >= n.distance) continue;
        n.member = c.members[i];
        n.distance = d;
        if (d < radius) ++n.closeSteps;
        if (d < innerRadius) ++n.closeStepsInner;
    }
    return n;
}

Lane FindLane(const Actor* self, const Candidates& c) {
    Lane l;
    for (u8 i = 0; i < c.count; ++i) {
        PartyMember* m = c.members[i];
        f32 dz = std::fabs(self->z - m->z);
        if (dz >= l.dz) continue;
        l.member = m;
        l.dz = dz;
        // linedUp can differ from member: one at dz 30, dx 50 followed by one at dz 10, dx 300
        // leaves the first as linedUp and the second as member.
        if (dz < 60 && std::fabs(self->x - m->x) < 120) l.linedUp = m;
    }
    return l;
}

// Counts each candidate inside the radius whatever the slot order, unlike the close steps of
// FindNearest.
u8 CountWithin(const Actor* self, const Candidates& c, f32 radius) {
    u8 n = 0;
    for (u8 i = 0; i < c.count; ++i)
        if (DistanceBetween(self, c.members[i]) < radius) ++n;
    return n;
}

PartyMember* WoundedDraw(const Candidates& c) {
    // Members' HP stays at or below 9999, so no weight is negative.
    auto weight = [](const PartyMember* m) { return m->hp < 10000 ? 10000 - m->hp : 0; };
    u32 total = 0;
    for (u8 i = 0; i < c.count; ++i)
        total += weight(c.members[i]);
    // Covers an empty candidate list as well, and keeps the modulo below from dividing by 0.
    if (total == 0) return nullptr;
    // r runs from 1 to total, so a weight of 0 is never drawn. HP 9000 and 9900 weigh 1000 and
    // 100: r up to 1000 picks the first, 1001 to 1100 the second.
    u32 r = static_cast<u32>(platform::Random()) % total + 1;
    u32 sum = 0;
    for (u8 i = 0; i < c.count; ++i) {
        sum += weight(c.members[i]);
        if (sum >= r) return c.members[i];
    }
    return nullptr;
}

bool WanderStep(EnemyActor* e) {
    AiWork& w = e->aiWork;
    // An idle enemy sets off in one of eight draws. A walk under way skips this test and keeps its
    // direction until the timer reaches 0, and the timer runs down even in frames where the step
    // moves nothing.
    if (w.wanderTimer == 0 && (platform::Random() & 7) != 0) return false;
    if (w.wanderTimer == 0) {
        w.wanderTimer = (platform::Random() & 15) + 16;
        w.wanderX = platform::Random() % 21 - 10;
        w.wanderZ = platform::Random() % 21 - 10;
    }
    --w.wanderTimer;
    return WalkStick(e, w.wanderX, w.wanderZ);
}

bool WalkToward(EnemyActor* e, const Actor* p, f32 length) {
    // The stick's z runs against the arena's z, hence the swapped subtraction. An x offset of 30
    // and a z offset of 40 give length 50 and a stick of 6 and -8; fractions are cut toward 0.
    f32 dx = p->x - e->x, dz = e->z - p->z;
    if (length == 0) length = std::sqrt(dx * dx + dz * dz);
    // Standing on the spot itself leaves no way to go.
    if (length == 0) return WalkStick(e, 0, 0);
    return WalkStick(e, static_cast<i32>(dx / length * 10), static_cast<i32>(dz / length * 10));
}

bool WalkStick(EnemyActor* e, i32 x, i32 z) {
    PadVector stick;
    stick.x = static_cast<i16>(x);
    stick.z = static_cast<i16>(z);
    return MoveStep(e, stick);
}

bool KeepAway(EnemyActor* e) {
    return KeepAwayFromAttackers(e);
}

bool Half() {
    return (platform::Random() & 1) != 0;
}

// q must not be 0. Chance(4) holds for three of four remainders, while Chance(1) is always false.
bool Chance(i32 q) {
    return platform::Random() % q != 0;
}

void SetTarget(EnemyActor* e, const Actor* a) {
    e->target = a ? a->slot : NONE_U8;
}

bool IsActing(const Actor* a) {
    return (a->actionFlags & ACTION_STARTED) != 0;
}

// An offset of exactly 0 turns the enemy toward minus x.
void TurnToward(EnemyActor* e, f32 dx) {
    e->facingX = dx > 0 ? 1.0f : -1.0f;
    e->facingZ = 0;
}

bool UseAbility(EnemyActor* e, u8 k) {
    if (k >= e->abilityCount || e->abilities.Empty()) return false;
    // The slot is stored before the action is tried and stays stored if the action is refused.
    e->abilitySlot = k;
    return PerformAction(e, e->abilities[k].id) != 0;
}

bool UseBasicAttack(EnemyActor* e) {
    return PerformAction(e, static_cast<u8>(e->attackKind | ACTION_BASIC_ATTACK)) != 0;
}

} // namespace behaviour

using namespace behaviour;

namespace {

// Options of a weighted draw: 0 the basic attack, k >= 1 ability k - 1.
constexpr u8 WEIGHTED_OPTIONS = 6;

// Takes at most WEIGHTED_OPTIONS weights; those left out stay 0. An option that fails to start
// loses its weight and the rest are drawn again, so the loop ends after a start or once no weight
// is left.
bool TryWeighted(EnemyActor* e, std::initializer_list<u16> weights) {
    u16 w[WEIGHTED_OPTIONS] = {};
    u8 n = 0;
    u32 total = 0;
    for (u16 v : weights) {
        w[n++] = v;
        total += v;
    }
    while (total != 0) {
        // Counting from 1 keeps options of weight 0 out of the draw. For {0, 15, 25, 7} the total
        // is 47, and r = 16 passes 0 and 15 and stops at 40, which is option 2, or ability 1.
        u32 r = static_cast<u32>(platform::Random()) % total + 1;
        u8 option = 0;
        for (u32 sum = w[0]; sum < r;)
            sum += w[++option];
        bool started = option == 0 ? UseBasicAttack(e) : UseAbility(e, static_cast<u8>(option - 1));
        if (started) return true;
        total -= w[option];
        w[option] = 0;
    }
    return false;
}

// The shuffled options of the default attack mood: 0 the basic attack, k
// ability k - 1. Usually the basic attack stays first; the higher the level,
// the likelier any option may lead.
bool TryShuffledActions(EnemyActor* e, u32 level) {
    u8 count = e->abilities.Empty() ? 0 : e->abilityCount;
    // Room for the basic attack and up to 255 abilities, the most a u8 count can hold.
    u8 options[256];
    for (u32 i = 0; i <= count; ++i)
        options[i] = static_cast<u8>(i);
    // At level 100 only remainders 101 to 149 keep the basic attack first, 49 of 150; at level 1
    // it is 148 of 150. Without abilities the first loop does not run, so its modulo by count is
    // never reached.
    if (static_cast<u32>(platform::Random() % 150) > level) {
        for (u32 i = 1; i <= count; ++i)
            std::swap(options[i], options[platform::Random() % count + 1]);
    } else {
        for (u32 i = 0; i <= count; ++i)
            std::swap(options[i], options[platform::Random() % (count + 1)]);
    }
    for (u32 i = 0; i <= count; ++i) {
        u8 o = options[i];
        if (o == 0 ? UseBasicAttack(e) : UseAbility(e, static_cast<u8>(o - 1))) return true;
    }
    return false;
}

// The member within reach of the enemy's walk with the lowest HP. A member
// competes once anyone scanned so far, itself included, was within the
// range, so a far member may win after a near one opened the way.
PartyMember* WeakestInRange(const EnemyActor* e, const Candidates& c) {
    f32 nearest = SEARCH_LIMIT;
    f32 range = 25 * e->walkSpeed;
    PartyMember* weakest = nullptr;
    for (u8 i = 0; i < c.count; ++i) {
        PartyMember* m = c.members[i];
        nearest = std::min(nearest, DistanceBetween(e, m));
        // With a walk speed of 4 the range is 100. A member at 30 with 500 HP followed by one at
        // 900 with 100 HP yields the second; in the reverse order the far one is passed over and
        // the near one wins.
        if (nearest < range && (!weakest || m->hp < weakest->hp)) weakest = m;
    }
    return weakest;
}

bool TryAttackMood(EnemyActor* e, u32 level) {
    AiWork& w = e->aiWork;
    w.keepAwayTimer = MOOD_ATTACK;
    // This word is the mood timer of RunDefaultBehaviour. At 0 the attack mood does not carry
    // over, so the next frame draws its moods afresh.
    w.keepAwayX = 0;
    e->target = NONE_U8;
    Candidates c = GatherCandidates();
    // Weights for a random, the nearest and the weakest member. They need a level of at most 100,
    // or the subtractions wrap. At level 100 the first two are 0 and the weakest is always sought;
    // at level 0 the third is 0. Their sum is never below 100, so the modulo is valid.
    u32 ways[3] = {
        static_cast<u32>(platform::Random()) % (201 - 2 * level) + 70 - std::min(level, 70u),
        static_cast<u32>(platform::Random()) % (201 - 2 * level) + 100 - level,
        static_cast<u32>(platform::Random()) % (2 * level + 1) + level,
    };
    u32 r = static_cast<u32>(platform::Random()) % (ways[0] + ways[1] + ways[2]);
    u8 way = 0;
    while (way < 2 && ways[way] <= r)
        r -= ways[way++];
    PartyMember* target = nullptr;
    if (way == 0) {
        // The last member may have fallen earlier in this frame, after the
        // battle decided that the enemies act: nobody to draw from then.
        if (c.count > 0) target = c.members[platform::Random() % c.count];
    } else if (way == 1) {
        target = FindNearest(e, c).member;
    } else {
        target = WeakestInRange(e, c);
        if (!target) target = FindNearest(e, c).member;
    }
    if (!target || target->slot >= PARTY_SIZE) return false;
    e->target = target->slot;
    return TryShuffledActions(e, level);
}

} // namespace

bool UseActionSlot(EnemyActor* enemy, u8 slot) {
    if (enemy->target == NONE_U8) return false;
    bool hasEntry = slot < enemy->abilityCount && !enemy->abilities.Empty();
    u8 id = hasEntry ? enemy->abilities[slot].id : 0;
    // Written before the action is tried, so a refused action also replaces the old step, and an
    // entry outside the combo resets it to 0. Ability 54 gives step 2.
    enemy->aiWork.comboStep =
        hasEntry && id >= COMBO_FIRST_ABILITY && id <= COMBO_LAST_ABILITY ? id - COMBO_FIRST_ABILITY + 1 : 0;
    if (slot == ACTION_SLOT_BASIC) return UseBasicAttack(enemy);
    return hasEntry && UseAbility(enemy, slot);
}

bool UseFirstAbilityOnRandomMember(EnemyActor* enemy) {
    if (enemy->abilityCount == 0) return false;
    PartyMember* open[PARTY_SIZE];
    u8 n = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember* m = &partyBlock.members[i];
        // Stricter than GatherCandidates, which lets bound members through.
        if (IsActingMember(i) && m->hp > 0 && !(m->ailments & (AILMENT_PARALYSIS | AILMENT_BIND)))
            open[n++] = m;
    }
    if (n == 0) return false;
    i32 r = platform::Random() % n + 1;
    // The target stays on the drawn member if the ability fails, so a basic attack tried next by
    // the caller goes to that member.
    SetTarget(enemy, open[r - 1]);
    return UseAbility(enemy, 0);
}

// Returns an index into the party. It asks only whom a member targets, not whether its action has
// begun, and paralysed members count too.
i32 PickAttackerOf(u8 slot) {
    u8 attackers[PARTY_SIZE];
    u8 n = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const PartyMember& m = partyBlock.members[i];
        if (IsActingMember(i) && m.hp > 0 && m.target == slot) attackers[n++] = i;
    }
    if (n == 0) return -1;
    return attackers[platform::Random() % n];
}

bool TryWeightedActionType17(EnemyActor* enemy, u8 set) {
    // Set 0 gives the basic attack no weight, so it can only end in an ability or in nothing.
    if (set == 0) return TryWeighted(enemy, {0, 15, 25, 7});
    return TryWeighted(enemy, {25, 20, 17, 3});
}

bool TryWeightedActionType18(EnemyActor* enemy, u8 set) {
    if (set == 0) return TryWeighted(enemy, {0, 0, 0, 1});
    u16 level = enemy->level;
    // The level moves weight from ability 1 to ability 0 while the total stays 377: at level 20
    // they weigh 280 and 25. This holds for levels up to 300.
    return TryWeighted(enemy, {45, static_cast<u16>(level + 5), static_cast<u16>(300 - level), 27});
}

bool TryWeightedActionType19(EnemyActor* enemy, u8 a, u8 b) {
    // b overrides a. RunTwoSetDraw passes it for the fallback draw, where ability 3 holds 1000 of
    // 1305; the draw with nobody near favours the basic attack with 500 of 570.
    if (b != 0) return TryWeighted(enemy, {5, 0, 50, 0, 1000, 250});
    if (a == 0) return TryWeighted(enemy, {500, 0, 35, 35, 0, 0});
    return TryWeighted(enemy, {110, 260, 230, 57, 0, 360});
}

bool TryWeightedActionType20(EnemyActor* enemy, u8 a, u8 b) {
    if (b != 0) return TryWeighted(enemy, {20, 7, 0, 0, 0});
    if (a == 0) return TryWeighted(enemy, {35, 0, 22, 13, 45});
    return TryWeighted(enemy, {67, 23, 0, 7, 0});
}

bool RunDefaultBehaviour(EnemyActor* enemy) {
    // The four words of the keep-away and wander work hold the mood here.
    AiWork& w = enemy->aiWork;
    i32& mood = w.keepAwayTimer;
    i32& moodTimer = w.keepAwayX;
    i32& moodX = w.keepAwayZ;
    i32& moodZ = w.wanderTimer;

    // The cap keeps the unsigned subtractions here and in the timers from wrapping. Level 1 weighs
    // the moods 101, 106, 21 and 16, level 100 weighs them 2, 7, 70 and 214.
    u32 level = std::min<u32>(enemy->level, 100);
    u32 weights[4] = {102 - level, 107 - level, std::min(level, 50u) + 20, 2 * level + 14};
    i32 order[4];
    u8 n = 0;
    i32 continuing = -1;
    // A running mood goes first and gives up its weight, so it cannot enter the order twice. The
    // range test matters because mood indexes weights.
    if (moodTimer != 0 && mood >= MOOD_STAND && mood <= MOOD_ATTACK) {
        continuing = mood;
        order[n++] = mood;
        weights[mood] = 0;
        --moodTimer;
    }
    for (u32 total = weights[0] + weights[1] + weights[2] + weights[3]; total != 0;) {
        u32 r = static_cast<u32>(platform::Random()) % total;
        i32 m = 0;
        // At level 50 the weights are 52, 57, 70 and 114. r = 60 passes 52, leaving 8, which is
        // below 57, so wandering is next in the order.
        while (weights[m] <= r)
            r -= weights[m++];
        order[n++] = m;
        total -= weights[m];
        weights[m] = 0;
    }

    // Standing and wandering always end the frame, so moods behind them are not reached. Only
    // facing without an attacker or a failed attack moves on to the next.
    for (u8 i = 0; i < n; ++i) {
        bool fresh = order[i] != continuing;
        switch (order[i]) {
        case MOOD_STAND:
            if (fresh) {
                mood = MOOD_STAND;
                // The divisor stays at 1 or more: level 100 gives 14 frames, level 1 gives 14 to
                // 38.
                moodTimer = static_cast<i32>(platform::Random() % ((104 - level) >> 2) + 14);
                enemy->motion = MOTION_STAND;
            }
            return false;
        case MOOD_WANDER:
            if (fresh) {
                f32 a = static_cast<i8>(platform::Random() % 201 - 100);
                f32 b = static_cast<i8>(platform::Random() % 201 - 100);
                f32 length = std::sqrt(a * a + b * b);
                moodX = length == 0 ? 0 : static_cast<i32>(a / length * 10);
                moodZ = length == 0 ? 0 : static_cast<i32>(b / length * 10);
                mood = MOOD_WANDER;
                moodTimer = static_cast<i32>(platform::Random() % ((220 - 2 * level) >> 2) + 15);
            }
            WalkStick(enemy, moodX, moodZ);
            // False although the enemy may have walked, because true is kept for a started action.
            return false;
        case MOOD_FACE: {
            if (fresh) {
                moodX = PickAttackerOf(enemy->slot);
                if (moodX >= 0) {
                    mood = MOOD_FACE;
                    moodTimer = static_cast<i32>(platform::Random() % ((120 - level) >> 2) + 12);
                }
            }
            if (moodX < 0 || moodX >= PARTY_SIZE) break;
            const PartyMember* m = &partyBlock.members[moodX];
            // The attacker chosen in an earlier frame may have fallen or turned to another target,
            // so a new one is drawn; with none left, the next mood gets its turn.
            if (m->hp == 0 || m->target != enemy->slot) moodX = PickAttackerOf(enemy->slot);
            if (moodX < 0) break;
            enemy->motion = MOTION_GUARD;
            enemy->facingX = partyBlock.members[moodX].x > enemy->x ? 1.0f : -1.0f;
            enemy->facingZ = 0;
            return false;
        }
        case MOOD_ATTACK:
            if (TryAttackMood(enemy, level)) return true;
            break;
        }
    }
    return false;
}

BehaviourRoutine BehaviourOfType(u8 type) {
    if (type >= 1 && type <= BEHAVIOUR_TYPE_COUNT) return TYPED_BEHAVIOURS[type - 1];
    return RunDefaultBehaviour;
}

void RunEnemyBehaviour(u8 enemy) {
    if (enemy >= ENEMY_SLOTS) return;
    EnemyActor* e = &battleState.enemies[enemy];
    // A routine may leave a target behind without starting anything; clearing it here keeps that
    // choice from reaching the next frame.
    if (BehaviourOfType(e->behaviourType)(e))
        FaceTarget(e);
    else
        e->target = NONE_U8;
}
