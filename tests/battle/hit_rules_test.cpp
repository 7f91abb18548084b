// The damage formula, the hit roll and what a hit, a miss, direct damage
// and a knock-out do, with the random draws scripted.
#include <limits>
#include <string>
#include <vector>

#include "battle/hit_rules.h"
#include "battle_fixture.h"

namespace battle_test {
namespace {

struct DamageCase {
    const char* name;
    u16 attack, defence;
    i8 attribute, resistance; // of element 0; the others are 0
    i32 factorDraw;           // rand () % 41
    i32 expected;
};

class DamageTest : public BattleTest {};

// A term is (attack + 1) / (defence + 1) x ((attack + 1) / 32 + 64), scaled by attribute / 100 and
// (100 - resistance) / 100, then truncated. The draw makes a factor of 80 to 120 percent: 132
// gives 105, 132 and 158 at draws 0, 20 and 40. With resistance -50 the term is 199 and the result
// 159; with 127 it is -35 and the result -28.
TEST_F(DamageTest, FormulaAtBothEndsOfTheRandomFactor) {
    const DamageCase cases[] = {
        // 101 / 51 x (101 / 32 + 64) = 132.996, a term of 132.
        {"lowest factor", 100, 50, 100, 0, 0, 105},
        {"highest factor", 100, 50, 100, 0, 40, 158},
        {"middle factor", 100, 50, 100, 0, 20, 132},
        {"a resistance below 0 adds damage", 100, 50, 100, -50, 0, 159},
        {"resistance 150 turns negative", 100, 50, 100, 127, 0, -28},
        {"no attribute, no damage", 100, 50, 0, 0, 40, 0},
        {"half attribute", 100, 50, 50, 0, 20, 66},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        i8 attributes[ELEMENT_COUNT] = {c.attribute};
        i8 resistances[ELEMENT_COUNT] = {c.resistance};
        ScriptDraws({{41, c.factorDraw}});
        // Read after the script is set, so that the difference counts the draws of ComputeDamage
        // alone. It has to be one even where the damage is 0.
        u32 before = platform::RandomState();
        EXPECT_EQ(ComputeDamage(c.attack, c.defence, attributes, resistances), c.expected);
        EXPECT_EQ(DrawsBetween(before, platform::RandomState()), 1);
    }
}

// The exact terms are 132.996, 66.498 and 66.498, which add up to 265.99. Truncating each one
// first gives 264, so the expected value tells the two orders apart. Element 8 is the last, which
// shows that the sum reaches the end of the arrays.
TEST_F(DamageTest, SumOverAllElements) {
    i8 attributes[ELEMENT_COUNT] = {100, 100, 0, 0, 0, 0, 0, 0, 50};
    i8 resistances[ELEMENT_COUNT] = {0, 50, 0, 0, 0, 0, 0, 0, 0};
    ScriptDraws({{41, 20}});
    // Terms 132 + 66 + 66, each truncated before the sum.
    EXPECT_EQ(ComputeDamage(100, 50, attributes, resistances), 264);
}

// Each term is 65536 x 2112 x 1.27 x 2.28, about 400 million, and nine of them pass the i32 range.
// A wrapped sum could turn negative and so heal the target; the result stays at the largest i32
// instead.
TEST_F(DamageTest, OverflowSaturatesInsteadOfHealing) {
    i8 attributes[ELEMENT_COUNT];
    i8 resistances[ELEMENT_COUNT];
    for (u8 e = 0; e < ELEMENT_COUNT; ++e) {
        attributes[e] = 127;
        resistances[e] = -128;
    }
    ScriptDraws({{41, 40}});
    EXPECT_EQ(ComputeDamage(65535, 0, attributes, resistances), std::numeric_limits<i32>::max());
    for (i8& r : resistances)
        r = 127;
    ScriptDraws({{41, 40}});
    // Against resistance 127 each term is -47461485. Nine make -427153365, and the top factor of
    // 1.2 gives this value, which still fits an i32 and so isn't clamped.
    EXPECT_EQ(ComputeDamage(65535, 0, attributes, resistances), -512584038);
}

// 1.3f is slightly below 1.3, so in double 70 x 1.3f is 90.999997 and truncates to 90, and 100 x
// 1.3f gives 129. A float product would round to 91 and 130. Results outside i32 and NaN need
// handling before the conversion, which C++ leaves undefined for them.
TEST(ApplyFactor, TruncatesTheDoubleProductAndSaturates) {
    struct Case {
        i32 value;
        f32 factor;
        i32 expected;
    } cases[] = {
        {70, 1.3f, 90},
        {100, 1.3f, 129},
        {-70, 1.3f, -90}, // toward zero
        {100, 0.8f, 80},
        {9, 2.0f, 18},
        {std::numeric_limits<i32>::max(), 2.0f, std::numeric_limits<i32>::max()},
        {std::numeric_limits<i32>::min(), 2.0f, std::numeric_limits<i32>::min()},
        {5, std::numeric_limits<f32>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyFactor(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
}

struct RollCase {
    const char* name;
    u16 accuracy, evasion;
    i32 accuracyDraw, evasionDraw;
    f32 attackerFacing, targetFacing;
    u8 targetAilments, targetMotion;
    u8 expected;
};

// Draws of 20 and 10 give 80 against 80, which is not above 8 e; 21 gives 84 and is critical.
// Draws of 0 and 50 would miss by far, so the rows with them that expect a hit show a target that
// can't dodge: struck from behind, stunned, bound or hurt.
TEST_F(DamageTest, HitRollAtTheAccuracyAndEvasionEdges) {
    const RollCase cases[] = {
        // a = draw x 4, e = draw; critical needs a > 8 e, a hit a > e.
        {"a = 8e is a hit, not a critical", 100, 100, 20, 10, 1, -1, 0, MOTION_STAND, HIT_NORMAL},
        {"a just above 8e is critical", 100, 100, 21, 10, 1, -1, 0, MOTION_STAND, HIT_CRITICAL},
        {"a = e face to face misses", 100, 100, 5, 20, 1, -1, 0, MOTION_STAND, HIT_MISS},
        {"a just above e hits", 100, 100, 6, 23, 1, -1, 0, MOTION_STAND, HIT_NORMAL},
        {"from behind, both facing right", 100, 100, 0, 50, 1, 1, 0, MOTION_STAND, HIT_NORMAL},
        {"target facing 0 counts as right", 100, 100, 0, 50, 1, 0, 0, MOTION_STAND, HIT_NORMAL},
        {"from behind, both facing left", 100, 100, 0, 50, -1, -1, 0, MOTION_STAND, HIT_NORMAL},
        {"left onto facing 0 is face to face", 100, 100, 0, 50, -1, 0, 0, MOTION_STAND, HIT_MISS},
        {"stunned target", 100, 100, 0, 50, 1, -1, AILMENT_STUN, MOTION_STAND, HIT_NORMAL},
        {"bound target", 100, 100, 0, 50, 1, -1, AILMENT_BIND, MOTION_STAND, HIT_NORMAL},
        {"poisoned target is not locked", 100, 100, 0, 50, 1, -1, AILMENT_POISON, MOTION_STAND, HIT_MISS},
        {"hurt target", 100, 100, 0, 50, 1, -1, 0, MOTION_HURT, HIT_NORMAL},
        {"accuracy and evasion 0 count as 1", 0, 0, 0, 0, 1, -1, 0, MOTION_STAND, HIT_MISS},
        {"evasion 0 never dodges a draw above 0", 5, 0, 1, 0, 1, -1, 0, MOTION_STAND, HIT_CRITICAL},
    };
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* attacker = Member(0, 500, 500);
        Actor* target = Enemy(0, 520, 500);
        attacker->accuracy = c.accuracy;
        target->evasion = c.evasion;
        // Front and back are told from the two facings alone. The target stands to the right in
        // each row, and yet two actors that both face left count as an attack from behind.
        attacker->facingX = c.attackerFacing;
        target->facingX = c.targetFacing;
        target->ailments = c.targetAilments;
        target->motion = c.targetMotion;
        ScriptDraws(
            {{c.accuracy ? c.accuracy : 1, c.accuracyDraw}, {c.evasion ? c.evasion : 1, c.evasionDraw}});
        u32 before = platform::RandomState();
        EXPECT_EQ(RollHit(attacker, target), c.expected);
        EXPECT_EQ(DrawsBetween(before, platform::RandomState()), 2);
    }
}

// ApplyHit from member 0 on enemy 1 (slot 5), pushing toward +x.
struct HitCase {
    const char* name;
    i32 damage;
    f32 knockback, stagger;
    u8 kind;
    f32 targetFacing;
    u8 targetMotion, targetTraits, targetHitStun;
    u32 targetHp;
    i32 staggerDraw; // -1: no draw expected
    // expected
    u8 landed;
    u32 hp;
    u8 motion, hitStun, hitMask, ailments;
    f32 targetPush, attackerPush;
};

class ApplyHitTest : public BattleTest {};

// Plain hit: 40 x 1.5 / 5 is 12, less the weight of 5 leaves 7; doubled to 80 it gives 24 - 5 =
// 19. At 19 damage, 5.7 truncates to 5 and no push is left. For stagger, 100 of 1000 HP at power 1
// is a chance of 10, so a draw of 9 stuns and 10 doesn't; power 2.5 raises it to 25.
TEST_F(ApplyHitTest, HitsMissesGuardsAndKnockBack) {
    const HitCase cases[] = {
        // Both weigh 5: K = trunc(min(damage x knock-back x 1.5 / 5, 255)) - 5, clamped to 0..20.
        {"plain hit", 40, 1, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, 399, 1, 960, MOTION_HURT, 10, 0x02,
         0, 7, 0},
        {"critical doubles", 40, 1, 1, HIT_CRITICAL, -1, MOTION_STAND, 0, 0, 1000, 399, 1, 920, MOTION_HURT,
         10, 0x02, 0, 19, 0},
        // 100 -> 200 -> 100 -> 50, and a held guard neither reels nor rolls.
        {"critical, half damage, guard facing the hit", 100, 1, 1, HIT_CRITICAL, -1, MOTION_GUARD,
         TRAIT_HALF_DAMAGE, 0, 1000, -1, 1, 950, MOTION_GUARD, 0, 0x02, 0, 10, 0},
        {"guard from behind breaks", 100, 1, 1, HIT_NORMAL, 1, MOTION_GUARD, 0, 0, 1000, 399, 1, 900,
         MOTION_HURT, 10, 0x02, 0, 20, 0},
        {"a guard facing 0 holds a blow toward +x", 100, 1, 1, HIT_NORMAL, 0, MOTION_GUARD, 0, 0, 1000, -1, 1,
         950, MOTION_GUARD, 0, 0x02, 0, 10, 0},
        {"miss from behind lands", 40, 1, 1, HIT_MISS, 1, MOTION_STAND, 0, 0, 1000, 399, 1, 960, MOTION_HURT,
         10, 0x02, 0, 7, 0},
        {"miss on facing 0 is a dodge", 40, 1, 1, HIT_MISS, 0, MOTION_STAND, 0, 0, 1000, -1, 0, 1000,
         MOTION_GUARD, 6, 0x02, 0, 7, 0},
        {"dodge pushed by the undoubled damage", 100, 1, 1, HIT_MISS, -1, MOTION_STAND, 0, 0, 1000, -1, 0,
         1000, MOTION_GUARD, 6, 0x02, 0, 20, 0},
        {"missed hurt target keeps its motion and stun, no mark", 40, 1, 1, HIT_MISS, -1, MOTION_HURT, 0, 7,
         1000, -1, 0, 1000, MOTION_HURT, 7, 0, 0, 7, 0},
        {"dodge with a repelling guard pushes the attacker", 40, 1, 1, HIT_MISS, -1, MOTION_STAND,
         TRAIT_GUARD_REPELS, 0, 1000, -1, 0, 1000, MOTION_GUARD, 6, 0x02, 0, 0, -7},
        {"heal is never critical", -100, 1, 1, HIT_CRITICAL, -1, MOTION_STAND, 0, 0, 500, -1, 1, 600,
         MOTION_STAND, 0, 0x02, 0, 0, 0},
        {"knock-out: hurt, no push", 1000, 1, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, -1, 1, 0,
         MOTION_HURT, 10, 0x02, 0, 0, 0},
        // The stagger chance is damage / max HP x power x 100 against rand () % 400.
        {"stagger just inside the chance", 100, 0, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, 9, 1, 900,
         MOTION_HURT, 10, 0x02, AILMENT_STUN, 0, 0},
        {"stagger at the chance fails", 100, 0, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, 10, 1, 900,
         MOTION_HURT, 10, 0x02, 0, 0, 0},
        {"stagger power scales the chance", 100, 0, 2.5f, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, 24, 1,
         900, MOTION_HURT, 10, 0x02, AILMENT_STUN, 0, 0},
        {"push at the weight is none", 19, 1, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, 399, 1, 981,
         MOTION_HURT, 10, 0x02, 0, 0, 0},
        {"push just above the weight", 20, 1, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 1000, 399, 1, 980,
         MOTION_HURT, 10, 0x02, 0, 1, 0},
        {"push caps at 20", 1000, 1, 1, HIT_NORMAL, -1, MOTION_STAND, 0, 0, 5000, 399, 1, 4000, MOTION_HURT,
         10, 0x02, 0, 20, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Knock-back adds to what an actor already has and the hit mask collects bits, so without
        // a reset each row would carry over the one before.
        ResetBattle();
        PartyMember* attacker = Member(0, 500, 500);
        EnemyActor* target = Enemy(1, 520, 500);
        attacker->facingX = 1;
        target->facingX = c.targetFacing;
        target->motion = c.targetMotion;
        target->traits = c.targetTraits;
        target->hitStun = c.targetHitStun;
        target->maxHp = 1000;
        target->hp = c.targetHp;
        attacker->weight = target->weight = 5;
        battleState.spotlightMember = 3;
        // Rows with -1 script nothing and must leave the random state untouched: a dodge, a held
        // guard, a recovery and a knock-out make no stagger roll.
        if (c.staggerDraw >= 0) ScriptDraws({{400, c.staggerDraw}});
        u32 before = platform::RandomState();
        const f32 direction[3] = {1, 0, 0};
        EXPECT_EQ(ApplyHit(c.damage, c.knockback, c.stagger, c.kind, direction, attacker, target), c.landed);
        EXPECT_EQ(target->hp, c.hp);
        EXPECT_EQ(target->motion, c.motion);
        EXPECT_EQ(target->hitStun, c.hitStun);
        EXPECT_EQ(attacker->hitMask, c.hitMask);
        EXPECT_EQ(target->ailments, c.ailments);
        EXPECT_EQ(target->knockback[0], c.targetPush);
        EXPECT_EQ(attacker->knockback[0], c.attackerPush);
        EXPECT_EQ(battleState.spotlightMember, c.landed ? 0 : 3);
        EXPECT_EQ(DrawsBetween(before, platform::RandomState()), c.staggerDraw >= 0 ? 1 : 0);
    }
}

TEST_F(ApplyHitTest, KnockBackFollowsTheNormalisedDirectionAndWeight) {
    PartyMember* attacker = Member(0, 500, 500);
    EnemyActor* target = Enemy(0, 520, 500);
    target->weight = 0; // counts as 1: K = min(4 x 1.5, 255) - 1 = 5
    // The direction has length 5, so with K = 5 its parts are 3, 4 and 0. The 18 already there
    // shows that pushes add up and that each axis is clamped by itself: x stops at 20, y takes its
    // full 4.
    target->knockback[0] = 18;
    const f32 direction[3] = {3, 4, 0};
    ScriptDraws({{400, 399}});
    ApplyHit(4, 1, 1, HIT_NORMAL, direction, attacker, target);
    EXPECT_FLOAT_EQ(target->knockback[0], 20); // 18 + 3, clamped
    EXPECT_FLOAT_EQ(target->knockback[1], 4);
    EXPECT_FLOAT_EQ(target->knockback[2], 0);

    // A direction of length 0 can't be normalised; dividing by it would put NaN in the knock-back.
    // Such a hit gives no push.
    const f32 none[3] = {0, 0, 0};
    target->knockback[0] = target->knockback[1] = 0;
    ScriptDraws({{400, 399}});
    ApplyHit(4, 1, 1, HIT_NORMAL, none, attacker, target);
    EXPECT_EQ(target->knockback[0], 0);
    EXPECT_EQ(target->knockback[1], 0);
}

// Member 3 sets bit 3, 0x08. In the table above enemy 1 sets 0x02 and not the bit of its slot 5,
// so the mask counts within the opposing side.
TEST_F(ApplyHitTest, HitMaskBitsAreSideIndices) {
    EnemyActor* attacker = Enemy(2, 500, 500);
    PartyMember* target = Member(3, 520, 500);
    battleState.spotlightMember = 1;
    const f32 direction[3] = {1, 0, 0};
    ScriptDraws({{400, 399}});
    ApplyHit(10, 0, 0, HIT_NORMAL, direction, attacker, target);
    EXPECT_EQ(attacker->hitMask, 0x08);
    // Only a member attacker takes the spotlight.
    EXPECT_EQ(battleState.spotlightMember, 1);
}

void FakeTransformScene() {}

class ChangeHpTest : public BattleTest {};

// Positive amounts take HP, negative ones give it. HP is unsigned, so a loss larger than it must
// be caught before the subtraction or it would wrap to a huge value. The lowest i32 has no
// positive counterpart in i32, and yet the row expects it to fill the HP.
TEST_F(ChangeHpTest, DamageRecoveryAndKnockOut) {
    struct Case {
        const char* name;
        u32 hp;
        i32 amount;
        u32 expected;
        u8 ailments;
    } cases[] = {
        {"damage", 500, 120, 380, AILMENT_POISON},
        {"damage equal to HP knocks out, clearing ailments", 500, 500, 0, 0},
        {"more than HP", 500, 2147483647, 0, 0},
        {"heal caps at max", 900, -300, 1000, AILMENT_POISON},
        {"heal at max changes nothing", 1000, -5, 1000, AILMENT_POISON},
        {"zero is a recovery of nothing", 500, 0, 500, AILMENT_POISON},
        {"heal revives from 0", 0, -10, 10, AILMENT_POISON},
        {"the lowest amount heals", 10, std::numeric_limits<i32>::min(), 1000, AILMENT_POISON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBattle();
        EnemyActor* e = Enemy(3, 400, 400);
        e->hp = c.hp;
        e->ailments = AILMENT_POISON;
        e->height = 31;
        ChangeHp(c.amount, e);
        EXPECT_EQ(e->hp, c.expected);
        EXPECT_EQ(e->ailments, c.ailments);
        const DamagePopup& p = battleState.popups[0];
        EXPECT_EQ(p.kind, POPUP_HP);
        // The popup carries the amount asked for, not the change made: a heal of 300 at 900 HP
        // gives -300 though only 100 fits.
        EXPECT_EQ(p.value, c.amount);
        EXPECT_EQ(p.y, 15);
        EXPECT_EQ(p.x, 400);
    }
}

// In the rows 0x0008 and 0x0800 revive with half the HP, and with 0x0010 or 0x1000 beside them
// with all of it. Used bits are cleared: 0x0808 becomes 0x0800, so the second charm is kept. A
// charm comes before the boss rules, and a boss whose fall begins is left with 1 HP, not 0.
TEST_F(ChangeHpTest, ReviveCharmsAndBossFalls) {
    struct Case {
        const char* name;
        u8 enemyIndex;
        u16 effects;
        u8 behaviour;
        u8 otherBehaviour; // of enemy 5, at 0 HP but still present
        u32 hp;
        u16 effectsAfter;
        u8 ailments;
        bool transforms;
        u8 fallMode;
    } cases[] = {
        {"half revive", 2, 0x0108, 0, 0, 500, 0x0100, 0, false, 9},
        {"full revive", 2, 0x0118, 0, 0, 1000, 0x0100, 0, false, 9},
        {"second accessory", 2, 0x1802, 0, 0, 1000, 0x0002, 0, false, 9},
        {"first accessory first", 2, 0x0808, 0, 0, 500, 0x0800, 0, false, 9},
        {"boss 7 falls", 0, 0, 7, 0, 1, 0, 0x0A, true, 0},
        {"boss 15 falls", 0, 0, 15, 0, 1, 0, 0x0A, true, 0},
        {"boss 10 is no single boss", 0, 0, 10, 0, 1, 0, 0x0A, true, 2},
        {"a boss type in slot 1 does not transform", 1, 0, 7, 0, 0, 0, 0, false, 9},
        {"a charm beats the transformation", 0, 0x0008, 7, 0, 500, 0, 0, false, 9},
        {"the trio falls with the last of them", 3, 0, 0, 11, 1, 0, 0x0A, true, 2},
        {"no trio, no fall", 3, 0, 0, 6, 0, 0, 0, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBattle();
        battleScenes.bossTransform = FakeTransformScene;
        // Markers that no fall writes: a fall sets the mode to 0 or 2 and the frame to 0, so 9 and
        // 44 afterwards mean that none began.
        battleState.bossFallMode = 9;
        battleState.bossFallFrame = 44;
        EnemyActor* e = Enemy(c.enemyIndex, 400, 400);
        EnemyActor* other = Enemy(5, 600, 400);
        // Enemy 5 is already down, so it doesn't hold up the trio's fall, but its type still
        // counts. That is how enemy 3, itself of type 0, sets off mode 2.
        other->hp = 0;
        other->behaviourType = c.otherBehaviour;
        e->accessoryEffects = c.effects;
        e->behaviourType = c.behaviour;
        e->ailments = AILMENT_STUN;
        ChangeHp(5000, e);
        EXPECT_EQ(e->hp, c.hp);
        EXPECT_EQ(e->accessoryEffects, c.effectsAfter);
        EXPECT_EQ(e->ailments, c.ailments);
        EXPECT_EQ(gameLoop.currentScene == battleScenes.bossTransform, c.transforms);
        EXPECT_EQ(battleState.bossFallMode, c.fallMode);
        EXPECT_EQ(battleState.bossFallFrame, c.transforms ? 0 : 44);
    }
}

TEST_F(ChangeHpTest, TheTrioFallsOnlyWhenNoEnemyHasHpLeft) {
    EnemyActor* last = Enemy(0, 400, 400);
    last->behaviourType = 12;
    // One enemy with 1 HP is enough to prevent the fall. The HP check below carries the proof: a
    // fall would have left 1 HP, while mode 0 is also what a single boss gets.
    Enemy(6, 700, 700)->hp = 1;
    ChangeHp(5000, last);
    EXPECT_EQ(last->hp, 0);
    EXPECT_EQ(battleState.bossFallMode, 0);
}

TEST_F(ChangeHpTest, AMemberUsesUpTheAccessoryWithItsCharm) {
    PartyMember* m = Member(1, 400, 400);
    m->equipment[2] = 7;
    m->equipment[3] = 9;
    m->accessoryEffects = 0x0800;
    ChangeHp(5000, m);
    EXPECT_EQ(m->hp, 500);
    EXPECT_EQ(m->equipment[2], 7);
    EXPECT_EQ(m->equipment[3], NONE_U8);
}

// Damage that takes all HP clears the ailments, makes a popup and may start the transformation;
// KnockOut does none of these. Revival charms work in both: 0x0018 brings the member back with
// full HP and uses up equipment[2].
TEST_F(ChangeHpTest, KnockOutMakesNoPopupKeepsAilmentsAndNeverTransforms) {
    battleScenes.bossTransform = FakeTransformScene;
    EnemyActor* boss = Enemy(0, 400, 400);
    boss->behaviourType = 7;
    boss->ailments = AILMENT_POISON;
    KnockOut(boss);
    EXPECT_EQ(boss->hp, 0);
    EXPECT_EQ(boss->motion, MOTION_HURT);
    EXPECT_EQ(boss->ailments, AILMENT_POISON);
    EXPECT_EQ(battleState.popups[0].kind, POPUP_FREE);
    EXPECT_EQ(gameLoop.currentScene, nullptr);

    PartyMember* m = Member(2, 400, 400);
    m->accessoryEffects = 0x0018;
    KnockOut(m);
    EXPECT_EQ(m->hp, 1000);
    EXPECT_EQ(m->equipment[2], NONE_U8);
    EXPECT_EQ(battleState.spotlightMember, 2);
}

TEST_F(ChangeHpTest, DirectDamageHalvesStaggersAndSpotlights) {
    PartyMember* m = Member(3, 400, 400);
    m->traits = TRAIT_HALF_DAMAGE;
    // 100 >> 1 = 50 of 1000: a chance of 5 with power 1.
    ScriptDraws({{400, 4}});
    ApplyDirectDamage(100, m);
    EXPECT_EQ(m->hp, 950);
    EXPECT_EQ(m->motion, MOTION_HURT);
    EXPECT_EQ(m->hitStun, 10);
    EXPECT_EQ(m->ailments, AILMENT_STUN);
    EXPECT_EQ(battleState.spotlightMember, 3);

    m->ailments = 0;
    // The chance is still 5, as it is taken from the maximum of 1000 and not from the 950 HP left,
    // and a draw equal to it fails.
    ScriptDraws({{400, 5}});
    ApplyDirectDamage(100, m);
    EXPECT_EQ(m->ailments, 0);

    // Nothing drawn for a recovery or for a knock-out.
    u32 before = platform::RandomState();
    m->hitStun = 0;
    ApplyDirectDamage(-40, m);
    EXPECT_EQ(m->hitStun, 0);
    ApplyDirectDamage(5000, m);
    EXPECT_EQ(m->hp, 0);
    EXPECT_EQ(DrawsBetween(before, platform::RandomState()), 0);
}

// TickHitStun doesn't wear down the knock-back itself: the stun falls from 3 to 1 and stays there
// as long as the push lasts, here along z alone. Only when the test clears the push does the next
// tick end the stun and put the actor back to MOTION_STAND.
TEST_F(ChangeHpTest, HitStunCountsDownThenWaitsForTheKnockBack) {
    EnemyActor* e = Enemy(0, 400, 400);
    e->motion = MOTION_HURT;
    e->hitStun = 3;
    e->knockback[2] = 2;
    std::vector<u8> stun;
    for (int i = 0; i < 4; ++i) {
        TickHitStun(e);
        stun.push_back(e->hitStun);
    }
    EXPECT_EQ(stun, (std::vector<u8>{2, 1, 1, 1}));
    EXPECT_EQ(e->motion, MOTION_HURT);
    e->knockback[2] = 0;
    TickHitStun(e);
    EXPECT_EQ(e->hitStun, 0);
    EXPECT_EQ(e->motion, MOTION_STAND);
}

// The cursor is the index of the last entry written, 63 after 64 popups. A full ring drops the new
// popup rather than overwrite one still in use. With entry 10 freed, the search from 63 goes round
// the end and takes it.
TEST_F(ChangeHpTest, PopupRingDropsWhenFull) {
    Actor* a = Enemy(0, 300, 300);
    for (int i = 0; i < DAMAGE_POPUP_COUNT; ++i)
        AddDamagePopup(POPUP_HP, i, a);
    EXPECT_EQ(battleState.popupCursor, 63);
    AddDamagePopup(POPUP_EN, 999, a);
    for (const DamagePopup& p : battleState.popups)
        EXPECT_NE(p.value, 999);
    EXPECT_EQ(battleState.popupCursor, 63);
    battleState.popups[10].kind = POPUP_FREE;
    AddDamagePopup(POPUP_AP, 777, a);
    EXPECT_EQ(battleState.popups[10].value, 777);
    EXPECT_EQ(battleState.popups[10].kind, POPUP_AP);
    EXPECT_EQ(battleState.popupCursor, 10);
}

} // namespace
} // namespace battle_test
