// The teleport, the split blade, the howl and the split in the sandbox
// battle: when each pays, what it plays, where its actor ends, what joins
// the battle, how long it lingers; and each in an arena or an enemy side
// with no room left.
#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/teleport_abilities.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// Seeds rand so that its next draw passes want.
template <class Want> void SeedSoTheNextDraw(Want want) {
    for (u32 seed = 1;; ++seed) {
        platform::SeedRandom(seed);
        if (want(platform::Random())) {
            platform::SeedRandom(seed);
            return;
        }
    }
}

// Steers the draw of the howl (one in two) or the split (three in four)
// so that its monster comes; called before each frame.
void DrawTheSummon(const Actor* caster, u8 id) {
    if (id == 37 && caster->actionPhase == HOWL_FRAMES) SeedSoTheNextDraw([](i32 v) { return (v & 1) != 0; });
    if (id == 69 && caster->actionPhase == 1) SeedSoTheNextDraw([](i32 v) { return (v & 3) != 0; });
}

u32 EnemiesPresent() {
    u32 n = 0;
    for (const EnemyActor& e : battleState.enemies)
        n += e.presence != 0;
    return n;
}

bool InsideArena(const Actor* a) {
    return a->x >= ARENA_MIN + a->halfWidth && a->x <= ARENA_MAX - a->halfWidth &&
           a->z >= ARENA_MIN + a->halfDepth && a->z <= ARENA_MAX - a->halfDepth;
}

bool OverlapsAnybody(const Actor* a) {
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        const Actor* o = CombatantOfSlot(slot);
        if (o != a && ActorsOverlap(a, o)) return true;
    }
    return false;
}

// Four enemies covering the whole floor but for a seam two units wide:
// no spot is free for anybody on the ground.
constexpr u8 ARENA_WALLS = 4;
void FillTheArena(ActionSandbox& s, u8 firstEnemy) {
    u8 i = firstEnemy;
    for (f32 x : {384.0f, 896.0f})
        for (f32 z : {384.0f, 896.0f}) {
            EnemyActor* wall = s.Enemy(i++, x, z);
            wall->halfWidth = wall->halfDepth = wall->height = 255;
        }
}

// An action that holds its actor where it is.
u8 StandStill(Actor*) {
    return 1;
}

// What one run shows, frames counted from the Perform call.
struct RunSeen {
    u32 paidAt = 0, detachedAt = 0, endedAt = 0;
    std::vector<u16> sounds;
    u32 hits = 0;
};

// Runs the action to its end (at most limit frames); before each frame
// beforeFrame may steer the draws.
template <class Before>
RunSeen RunToEnd(ActionSandbox& s, Actor* caster, const Actor* target, u32 limit, Before beforeFrame) {
    RunSeen r;
    u16 ap = caster->ap;
    s.TakeSounds();
    while (ActionSandbox::Running(caster) && s.frames < limit) {
        u32 hp = target ? target->hp : 0;
        beforeFrame();
        s.Frame();
        if (!r.paidAt && caster->ap < ap) r.paidAt = s.frames;
        if (!r.detachedAt && (caster->actionFlags & ACTION_DETACHED)) r.detachedAt = s.frames;
        if (target && target->hp < hp) ++r.hits;
    }
    r.endedAt = ActionSandbox::Running(caster) ? 0 : s.frames;
    r.sounds = s.TakeSounds();
    return r;
}

TEST(TeleportAbilities, EachPaysPlaysMovesSummonsLingersAndEndsAsItsRowSays) {
    struct Case {
        u8 id;
        bool enemyCaster;
        u32 paidAt, detachedAt, endedAt;
        std::vector<u16> sounds;
        u32 hits;
        f32 endX, endZ; // where the caster stands at the end
        u32 joined;     // enemies that joined
    };
    // Every motion is four key frames of two frames each. The teleport
    // lands on the near side of its target, 8 + 8 + 0.5 short of it; the
    // split blade strikes nine times from behind its target, ending where
    // it last reappeared; the howl pays on its first frame, stands after
    // 100 and is over 150 later; the split copies on key frame 2 and its
    // caster is free at once and over 126 frames later.
    const Case cases[] = {
        {27, false, 1, 0, 9, {}, 0, 583.5f, 500, 0},
        {28, false, 1, 0, 0, std::vector<u16>(9, 2), 9, 403.5f, 500, 0},
        {37, true, 1, 101, 251, {24}, 0, 500, 500, 1},
        {69, true, 1, 5, 131, {}, 0, 500, 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        ActionSandbox s;
        Actor* caster = c.enemyCaster ? static_cast<Actor*>(s.Enemy(0, 500, 500)) : s.Member(0, 400, 500);
        Actor* target = c.enemyCaster ? nullptr : s.Enemy(1, c.id == 28 ? 420 : 600, 500);
        if (target) {
            caster->target = target->slot;
            target->hp = target->maxHp = 100000;
            target->weight = 255;
            // Facing away: the blows from behind always land.
            target->facingX = 1;
            caster->accuracy = 1;
        }
        s.GiveAbility(caster, c.id, {5 + 5});
        ASSERT_EQ(s.Perform(caster, c.id), 1);
        RunSeen r = RunToEnd(s, caster, target, 600, [&] { DrawTheSummon(caster, c.id); });
        EXPECT_EQ(r.paidAt, c.paidAt);
        EXPECT_EQ(caster->ap, 1000 - AbilityCostOf(c.id).apCost);
        EXPECT_EQ(r.detachedAt, c.detachedAt);
        if (c.endedAt) {
            EXPECT_EQ(r.endedAt, c.endedAt);
        } else {
            EXPECT_NE(r.endedAt, 0u);
        }
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(r.sounds, c.sounds);
        }
        EXPECT_EQ(r.hits, c.hits);
        EXPECT_FLOAT_EQ(caster->x, c.endX);
        EXPECT_FLOAT_EQ(caster->z, c.endZ);
        EXPECT_EQ(caster->motion, MOTION_STAND);
        EXPECT_EQ(EnemiesPresent(), 1u + c.joined);
        if (c.id == 27) {
            EXPECT_FLOAT_EQ(caster->facingX, 1) << "it keeps its start's facing";
        }
        if (c.id == 28) {
            EXPECT_FLOAT_EQ(caster->facingX, 1) << "it faces the target it reappears behind";
            EXPECT_EQ(SplitBladeReappearances(caster), SPLIT_BLADE_REAPPEARANCES);
        }
        if (c.joined) {
            const EnemyActor& copy = battleState.enemies[1];
            EXPECT_EQ(copy.hp, copy.maxHp);
            EXPECT_EQ(copy.maxHp, 1000u);
            EXPECT_TRUE(InsideArena(&copy));
            EXPECT_FALSE(OverlapsAnybody(&copy));
        }
    }
}

// Member 0 at (400, 500) with the teleport, its target enemy 0 at (600,
// 500).
struct Teleport {
    ActionSandbox s;
    PartyMember* m;
    EnemyActor* t;
    Teleport(f32 tx = 600, f32 tz = 500) {
        m = s.Member(0, 400, 500);
        t = s.Enemy(0, tx, tz);
        m->target = t->slot;
    }
    u32 Run() {
        EXPECT_EQ(s.Perform(m, 27), 1);
        return s.RunAction(m, 100);
    }
};

TEST(TeleportAbilities, TheTeleportTriesTheNearSideThenTheFarSideThenBesideInDepth) {
    struct Case {
        const char* what;
        f32 casterX;
        bool blockNear, blockFar, downTarget;
        f32 x, z; // 0: anywhere free
        f32 facing;
    };
    const Case cases[] = {
        {"from the left, the near side", 400, false, false, false, 583.5f, 500, 1},
        {"from the right, the near side", 800, false, false, false, 616.5f, 500, -1},
        {"the near side blocked: behind it, facing away", 400, true, false, false, 616.5f, 500, 1},
        {"both blocked: on its -z side", 400, true, true, false, 600, 483.5f, 1},
        {"the target down: anywhere free", 400, false, false, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Teleport tp;
        tp.m->x = c.casterX;
        if (c.blockNear) tp.s.Enemy(1, 600 - 16, 500);
        if (c.blockFar) tp.s.Enemy(2, 600 + 16, 500);
        ASSERT_EQ(tp.s.Perform(tp.m, 27), 1);
        if (c.downTarget) tp.t->hp = 0;
        EXPECT_LT(tp.s.RunAction(tp.m, 100), 100u);
        if (c.x != 0) {
            EXPECT_FLOAT_EQ(tp.m->x, c.x);
            EXPECT_FLOAT_EQ(tp.m->z, c.z);
        }
        EXPECT_FLOAT_EQ(tp.m->facingX, c.facing);
        EXPECT_TRUE(InsideArena(tp.m));
        EXPECT_FALSE(OverlapsAnybody(tp.m));
        EXPECT_EQ(tp.m->ap, 1000 - AbilityCostOf(27).apCost);
    }
}

TEST(TeleportAbilities, ATeleportNeverLeavesItsCasterOutsideTheArena) {
    // Both x sides blocked against the -z wall: the spot on its -z side
    // lies beyond the wall.
    for (f32 tz : {ARENA_MIN + 8, ARENA_MIN + 12, ARENA_MIN + 20}) {
        SCOPED_TRACE(tz);
        Teleport tp(600, tz);
        tp.s.Enemy(1, 600 - 16, tz);
        tp.s.Enemy(2, 600 + 16, tz);
        EXPECT_LT(tp.Run(), 100u);
        EXPECT_TRUE(InsideArena(tp.m)) << tp.m->x << ", " << tp.m->z;
        EXPECT_FALSE(OverlapsAnybody(tp.m));
    }
    // A target at the +x wall whose free side is the wall's.
    Teleport tp(ARENA_MAX - 8, 500);
    tp.m->x = ARENA_MAX - 200;
    tp.s.Enemy(1, ARENA_MAX - 24, 500);
    EXPECT_LT(tp.Run(), 100u);
    EXPECT_TRUE(InsideArena(tp.m)) << tp.m->x << ", " << tp.m->z;
}

TEST(TeleportAbilities, AnEnemysTeleportGoesToTheMemberItLockedAndNoOtherSide) {
    ActionSandbox s;
    EnemyActor* e = s.Enemy(0, 400, 500);
    PartyMember* m = s.Member(2, 600, 500);
    EnemyActor* ally = s.Enemy(1, 700, 700);
    e->target = m->slot;
    ASSERT_EQ(s.Perform(e, 27), 1);
    EXPECT_LT(s.RunAction(e, 100), 100u);
    EXPECT_FLOAT_EQ(e->x, 583.5f);
    EXPECT_FLOAT_EQ(e->z, 500);
    // A target of its own side, or a member locking a member, is no target.
    e->target = ally->slot;
    EXPECT_EQ(s.Perform(e, 27), 0);
    PartyMember* other = s.Member(0, 300, 300);
    other->target = m->slot;
    EXPECT_EQ(s.Perform(other, 27), 0);
    EXPECT_EQ(e->ap, 1000 - AbilityCostOf(27).apCost);
    EXPECT_EQ(other->ap, 1000);
}

TEST(TeleportAbilities, TheSplitBladeStopsWhenItsTargetFallsOrHasNoRoom) {
    struct Case {
        const char* what;
        bool boxedIn;
        u32 fallsAfter; // hits
        u32 hits;
    };
    const Case cases[] = {
        {"its target falls after the third strike", false, 3, 3},
        {"no side of its target is free: it reappears where it vanished", true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionSandbox s;
        PartyMember* m = s.Member(0, 400, 500);
        EnemyActor* t = s.Enemy(0, 420, 500);
        t->hp = t->maxHp = 100000;
        t->weight = 255;
        t->facingX = 1;
        m->accuracy = 1;
        m->target = t->slot;
        if (c.boxedIn) {
            // A neighbour on each side, too close for the blade to land
            // beside the target and out of its reach.
            s.Enemy(1, 420 - 39, 500)->weight = 255;
            s.Enemy(2, 420 + 39, 500)->weight = 255;
        }
        ASSERT_EQ(s.Perform(m, 28), 1);
        u32 hits = 0;
        while (ActionSandbox::Running(m) && s.frames < 300) {
            u32 hp = t->hp;
            s.Frame();
            if (t->hp < hp && ++hits == c.fallsAfter) t->hp = 0;
        }
        EXPECT_FALSE(ActionSandbox::Running(m));
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(m->motion, MOTION_STAND);
    }
}

TEST(TeleportAbilities, InAFullArenaEachEndsCleanlyAndTheTeleportGivesItsCostBack) {
    struct Case {
        u8 id;
        bool enemyCaster;
        bool refunded;
    };
    // Only the teleport is paid for nothing when it cannot land: the blade
    // has struck, and the howl and the split pay as they do when no monster
    // joins.
    for (const Case& c :
         {Case{27, false, true}, Case{28, false, false}, Case{37, true, false}, Case{69, true, false}}) {
        SCOPED_TRACE(int(c.id));
        ActionSandbox s;
        // The caster and its target stand on a ledge above the walls.
        Actor* caster = c.enemyCaster ? static_cast<Actor*>(s.Enemy(0, 300, 300)) : s.Member(0, 300, 300);
        EnemyActor* t = s.Enemy(1, 320, 300);
        caster->y = t->y = 300;
        t->weight = 255;
        t->facingX = 1;
        t->hp = t->maxHp = 100000;
        t->actionFlags = ACTION_STARTED | ACTION_DETACHED;
        t->actionRoutine = StandStill;
        if (!c.enemyCaster) caster->target = t->slot;
        FillTheArena(s, 2);
        s.GiveAbility(caster, c.id, {5 + 5});
        ASSERT_EQ(s.Perform(caster, c.id), 1);
        // The summons are drawn to come.
        RunSeen r = RunToEnd(s, caster, nullptr, 600, [&] { DrawTheSummon(caster, c.id); });
        EXPECT_NE(r.endedAt, 0u) << "it ends";
        EXPECT_EQ(EnemiesPresent(), (c.enemyCaster ? 2u : 1u) + ARENA_WALLS) << "nobody joined";
        EXPECT_EQ(caster->ap, c.refunded ? 1000 : 1000 - AbilityCostOf(c.id).apCost);
        EXPECT_FLOAT_EQ(caster->x, 300) << "it stays where it stood";
        EXPECT_FLOAT_EQ(caster->y, 300);
        EXPECT_FLOAT_EQ(caster->z, 300);
    }
}

TEST(TeleportAbilities, WithEveryEnemySlotTakenTheHowlLingersAndTheSplitHoldsItsOwnPose) {
    for (u8 id : {u8{37}, u8{69}}) {
        SCOPED_TRACE(int(id));
        ActionSandbox s;
        for (u8 i = 0; i < ENEMY_SLOTS; ++i)
            s.Enemy(i, 300 + 40 * i, 300);
        EnemyActor* caster = &battleState.enemies[0];
        s.GiveAbility(caster, id, {5 + 5});
        ASSERT_EQ(s.Perform(caster, id), 1);
        std::vector<u8> held;
        RunSeen r = RunToEnd(s, caster, nullptr, 600, [&] {
            DrawTheSummon(caster, id);
            if (id == 69 && caster->actionPhase == 2 && !(caster->actionFlags & ACTION_DETACHED))
                held.push_back(s.AnimationStepOf(caster->slot));
        });
        EXPECT_EQ(r.endedAt, id == 37 ? 251u : 131u);
        EXPECT_EQ(EnemiesPresent(), u32{ENEMY_SLOTS});
        if (id == 69) {
            EXPECT_EQ(r.detachedAt, 56u) << "no copy: it holds 50 frames before it is free";
            EXPECT_EQ(held, std::vector<u8>(51, 2))
                << "on step 2 of its own pose: the split's frame and 50 more";
        }
    }
}

TEST(TeleportAbilities, TheCopyStandsFrozenOnStep3ThenJoinsTheFight) {
    ActionSandbox s;
    EnemyActor* caster = s.Enemy(0, 500, 500);
    s.GiveAbility(caster, 69, {5 + 5});
    ASSERT_EQ(s.Perform(caster, 69), 1);
    while (caster->actionPhase != 2 && s.frames < 100) {
        DrawTheSummon(caster, 69);
        s.Frame();
    }
    EnemyActor& copy = battleState.enemies[1];
    ASSERT_NE(copy.presence, 0);
    EXPECT_EQ(copy.actionRoutine, caster->actionRoutine);
    EXPECT_EQ(copy.motion, 5) << "the caster's casting pose";
    EXPECT_TRUE(caster->actionFlags & ACTION_DETACHED) << "the caster is free at once";
    EXPECT_EQ(caster->motion, MOTION_STAND);
    u32 frozen = 0;
    while (!(copy.actionFlags & ACTION_DETACHED) && s.frames < 200) {
        s.Frame();
        if (!(copy.actionFlags & ACTION_DETACHED)) {
            ++frozen;
            EXPECT_EQ(s.AnimationStepOf(copy.slot), 3);
        }
    }
    EXPECT_EQ(frozen, 49u) << "50 frames held, the first in the frame of the split";
    EXPECT_EQ(copy.motion, MOTION_STAND);
    EXPECT_LT(s.RunAction(&copy, 200), 200u);
    EXPECT_EQ(copy.motion, MOTION_STAND);
    EXPECT_EQ(copy.ap, copy.maxAp) << "the copy paid nothing";
}

TEST(TeleportAbilities, TheSplitWithoutItsMotionByteIsNotStarted) {
    ActionSandbox s;
    EnemyActor* e = s.Enemy(0, 500, 500);
    s.GiveAbility(e, 69, {});
    EXPECT_EQ(s.Perform(e, 69), 0);
    // The entry points past the end of its table.
    s.GiveAbility(e, 69, {10});
    e->abilities = OwnedArray<AbilityEntry>::Of({{69, 1}});
    EXPECT_EQ(s.Perform(e, 69), 0);
    EXPECT_EQ(e->ap, 1000);
    EXPECT_FALSE(ActionSandbox::Running(e));
}

TEST(TeleportAbilities, ASplitWhoseCastingMotionLacksKeyFrame2EndsAndGivesItsCostBack) {
    ActionSandbox s;
    EnemyActor* e = s.Enemy(0, 500, 500);
    s.GiveAbility(e, 69, {5 + 5});
    s.SetMotion(e->slot, 5, ActionSandbox::Steps({1, 1}));
    ASSERT_EQ(s.Perform(e, 69), 1);
    EXPECT_LT(s.RunAction(e, 100), 100u);
    EXPECT_EQ(e->ap, 1000);
    EXPECT_EQ(EnemiesPresent(), 1u);
}

// A monster's copy casts every ability its template carries, each started
// and run to its end: the copy reads its own whole motion table.
TEST(TeleportAbilities, ASummonedCopyCastsEveryAbilityItsTemplateHas) {
    ActionSandbox s;
    EnemyActor* templ = s.Enemy(0, 300, 800);
    std::vector<AbilityEntry> entries;
    for (u8 id = 27; id < ABILITY_COUNT; ++id)
        if ((id == 27 || id >= FIRST_ENEMY_ABILITY) && actionDispatch.abilities[id])
            entries.push_back({id, static_cast<u8>(7 * (entries.size() % 4))});
    // The motion bytes of the routines test, four times over: a motion of
    // 5, a reach 5 ahead, 12 long, at height 14 for 8.
    std::vector<u8> table;
    for (u32 k = 0; k < 4; ++k)
        table.insert(table.end(), {10, 5, 14, 12, 8, 8, 8});
    templ->abilities = OwnedArray<AbilityEntry>::CopyOf(entries.data(), static_cast<u32>(entries.size()));
    templ->abilityCount = static_cast<u8>(entries.size());
    templ->motionTable = OwnedArray<u8>::CopyOf(table.data(), static_cast<u32>(table.size()));
    templ->motionTableLength = static_cast<u8>(table.size());
    templ->halfWidth = 4;
    templ->reach[0] = 5;
    templ->reach[1] = 14;
    // A gun's shots: the copy starts without them and is given its own.
    templ->ammoKind = 0x40;
    templ->gb = 50;
    // Seven key frames to every motion, as the rising cut needs.
    for (u8 motion = 0; motion < test_support::SANDBOX_MOTIONS; ++motion)
        s.SetMotion(templ->slot, motion, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1}));
    EnemyActor* copy = SummonMonster(templ);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->abilityCount, entries.size());
    EXPECT_EQ(copy->gb, 0);
    copy->gb = 50;
    PartyMember* m = s.Member(0, 516, 500);
    for (u8 k = 0; k < copy->abilityCount; ++k) {
        u8 id = copy->abilities[k].id;
        SCOPED_TRACE(int(id));
        // Face to face, as fresh as at the battle's start.
        copy->x = 500;
        copy->z = 500;
        copy->y = 0;
        copy->hp = copy->maxHp;
        copy->ap = copy->maxAp;
        copy->facingX = 1;
        copy->knockback[0] = copy->knockback[1] = copy->knockback[2] = 0;
        copy->hitStun = 0;
        m->x = 516;
        m->z = 500;
        m->y = 0;
        m->hp = m->maxHp;
        m->halfWidth = 4;
        m->ailments = 0;
        m->knockback[0] = m->knockback[1] = m->knockback[2] = 0;
        m->hitStun = 0;
        copy->target = m->slot;
        copy->abilitySlot = k;
        ASSERT_EQ(s.Perform(copy, id), 1);
        EXPECT_LE(s.RunAction(copy, 1500), 1500u) << "it ends";
    }
}

} // namespace
