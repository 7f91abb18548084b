/*
 * Decides what party members do in battle, by pad or by strategy. ControlPlayerMember turns the
 * pad into one action and counts progress toward fleeing; AutoControlPartyMember tries recovery,
 * support and attack in that order and keeps away from attackers when none of them acts. The steps
 * share partyBlock and battleState: a target set by one step is read by the next and by other
 * members' support, and the item cooldown holds for the whole party. The last functions edit the
 * packed strategy byte and name its levels.
 */
#include "battle/party_control.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/game_globals.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "gamedata/inventory.h"
#include "input/controller.h"
#include "platform/crt.h"
#include "platform/encoding.h"

namespace {

// The edges of the arena a member must push against to flee.
constexpr f32 FLIGHT_EDGE_LOW = 265;
constexpr f32 FLIGHT_EDGE_HIGH = 1015;

// Floor distances within which an attacker is walked away from.
constexpr f32 MEMBER_KEEP_AWAY_RADIUS = 300;
constexpr f32 ENEMY_KEEP_AWAY_RADIUS = 450;

// Indexed by level - 1, since level 0 switches recovery off before the table is read.
constexpr u8 RECOVERY_THRESHOLDS[STRATEGY_LEVEL_MAX] = {20, 50, 70};

AiWork* AiWorkOf(Actor* actor) {
    if (PartyMember* m = AsPartyMember(actor)) return &m->aiWork;
    if (EnemyActor* e = AsEnemy(actor)) return &e->aiWork;
    return nullptr;
}

// HP in percent of the maximum, truncated to 8 bits as the game keeps it. A
// member without a maximum counts as unhurt.
u8 HpPercent(const Actor* a) {
    if (a->maxHp == 0) return 100;
    // Widened to 64 bits so that a large HP times 100 does not overflow. The result rounds down,
    // so 1 of 200 HP is 0 percent yet alive.
    return static_cast<u8>(static_cast<u64>(a->hp) * 100 / a->maxHp);
}

bool IsEnemySlot(u8 slot) {
    return slot >= FIRST_ENEMY_SLOT && slot < COMBATANT_SLOTS;
}

u8 BasicAttackOf(const Actor* a) {
    return static_cast<u8>(a->attackKind | ACTION_BASIC_ATTACK);
}

// Shortcut k (1..4) of a member: an ability of its list, started only when
// it is meant for the member's weapon.
bool TryShortcut(PartyMember* m, u8 k) {
    // Four bits for each shortcut, the first in the lowest: in 0x4321, k = 2 gives 2, which is an
    // index into the member's ability list, not an ability id.
    u8 slot = (m->shortcuts >> (4 * (k - 1))) & 0x0F;
    if (slot == SHORTCUT_EMPTY || slot >= m->abilityCount || m->abilities.Empty()) return false;
    u8 id = m->abilities[slot].id;
    AbilityStatus status;
    if (!IsAbilityForWeaponKind(m, AbilityStatusOf(&status, id))) return false;
    return PerformAction(m, id) != 0;
}

// The basic attack and the four shortcuts in a shuffled order, until one
// starts.
bool TryShuffledOptions(PartyMember* m) {
    u8 order[5] = {0, 1, 2, 3, 4};
    for (u8 i = 0; i < 5; ++i)
        std::swap(order[i], order[platform::Random() % 5]);
    for (u8 option : order) {
        bool started = option == 0 ? PerformAction(m, BasicAttackOf(m)) != 0 : TryShortcut(m, option);
        if (started) return true;
    }
    return false;
}

bool PushesOutward(const Actor* m, PadVector stick) {
    // Standing beyond the edge is not enough; the stick must point outward too. The z tests run
    // opposite to the x tests because a positive stick z walks toward -z.
    return (stick.x > 0 && m->x > FLIGHT_EDGE_HIGH) || (stick.x < 0 && m->x < FLIGHT_EDGE_LOW) ||
           (stick.z > 0 && m->z < FLIGHT_EDGE_LOW) || (stick.z < 0 && m->z > FLIGHT_EDGE_HIGH);
}

// Stick ways: +x 0x08, -x 0x04; stick z > 0 walks toward -z (0x01).
u8 WayOfX(f32 fx) {
    return fx > 0 ? SIDE_PLUS_X : fx < 0 ? SIDE_MINUS_X : 0;
}
u8 WayOfZ(f32 fz) {
    return fz > 0 ? SIDE_MINUS_Z : fz < 0 ? SIDE_PLUS_Z : 0;
}
bool WayClosed(u8 way, u8 open) {
    return way != 0 && !(open & way);
}

// A unit step along an axis whose both ways may be shut: a coin when both
// are open, the open one otherwise.
f32 TurnOnAxis(u8 open, u8 negativeWay, u8 positiveWay) {
    bool neg = open & negativeWay, pos = open & positiveWay;
    // Random() & 2 is 0 or 2, which makes the step -1 or 1.
    if (neg && pos) return static_cast<f32>((platform::Random() & 2) - 1);
    if (neg) return -1;
    if (pos) return 1;
    return 0;
}

// The flight offset from one attacker, bent round the ways that are shut:
// passing the attacker on its other side while it is close on the blocked
// axis, else turning onto the other axis.
void BendAroundWalls(f32* fx, f32* fz, f32 limX, f32 limZ, u8 open) {
    if (WayClosed(WayOfX(*fx), open)) {
        // With limX and limZ 60, +x shut and -x open, an offset of x 20, z 80 becomes x -1: the
        // attacker is far enough off in z to be passed. At z 40 there is no room, so x drops to 0
        // and z takes over.
        if (*fx > 0 && (open & SIDE_MINUS_X) && *fx < limX && std::fabs(*fz) > limZ) {
            *fx = -1;
        } else if (*fx < 0 && (open & SIDE_PLUS_X) && *fx > -limX && std::fabs(*fz) > limZ) {
            *fx = 1;
        } else {
            *fx = 0;
            if (*fz < 0 && !(open & SIDE_PLUS_Z))
                *fz = 1;
            else if (*fz > 0 && !(open & SIDE_MINUS_Z))
                *fz = -1;
            else if (*fz == 0)
                *fz = TurnOnAxis(open, SIDE_PLUS_Z, SIDE_MINUS_Z);
        }
    }
    // The z pass sees x as the first pass left it, so the two blocks cannot trade places without
    // changing the result.
    if (WayClosed(WayOfZ(*fz), open)) {
        if (*fz < 0 && (open & SIDE_MINUS_Z) && *fz > -limZ && std::fabs(*fx) > limX) {
            *fz = 1;
        } else if (*fz > 0 && (open & SIDE_PLUS_Z) && *fz < limZ && std::fabs(*fx) > limX) {
            *fz = -1;
        } else {
            *fz = 0;
            if (*fx < 0 && !(open & SIDE_MINUS_X))
                *fx = 1;
            else if (*fx > 0 && !(open & SIDE_PLUS_X))
                *fx = -1;
            else if (*fx == 0)
                *fx = TurnOnAxis(open, SIDE_MINUS_X, SIDE_PLUS_X);
        }
    }
}

template <class F> void ForEachAttacker(const Actor* actor, F&& visit) {
    if (actor->slot < PARTY_SIZE) {
        for (EnemyActor& e : battleState.enemies)
            if (e.hp > 0 && e.target == actor->slot &&
                FloorDistanceBetween(actor, &e) < MEMBER_KEEP_AWAY_RADIUS)
                visit(static_cast<const Actor*>(&e));
    } else {
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            const PartyMember* m = &partyBlock.members[i];
            if (IsActingMember(i) && m->hp > 0 && m->target == actor->slot &&
                FloorDistanceBetween(actor, m) < ENEMY_KEEP_AWAY_RADIUS)
                visit(static_cast<const Actor*>(m));
        }
    }
}

} // namespace

void ControlPlayerMember() {
    PartyMember* m = &partyBlock.members[battleState.controlledMember % PARTY_SIZE];
    // Drops a flight direction and timer left from automatic control, so they do not take effect
    // when the member is handed back.
    if (m->aiWork.inUse) m->aiWork = AiWork{};
    ChooseTarget(m);
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    bool pushed = false;
    // The first match wins: attack beats shortcut, shortcut beats guard, and a member that acts or
    // guards neither walks nor gains on fleeing.
    if (pressed & PAD_CONFIRM) {
        PerformAction(m, BasicAttackOf(m));
    } else if (pressed & 0xF0) {
        u8 k = (pressed & PAD_ABILITY4)     ? 4
               : (pressed & PAD_TURN_LEFT)  ? 3
               : (pressed & PAD_TURN_RIGHT) ? 2
                                            : 1;
        TryShortcut(m, k);
    } else if (gameGlobals.padButtons & PAD_GUARD) {
        m->motion = MOTION_GUARD;
    } else {
        PadVector stick = gameGlobals.padDirection;
        pushed = battleState.escapeThreshold != -1 && PushesOutward(m, stick);
        MoveStep(m, stick);
    }
    // The counter climbs by one for each pushing call up to the threshold and otherwise sinks by
    // one: under a threshold of 60, 40 calls of pushing and 10 without leave 30. A threshold of -1
    // rules fleeing out, and in an event battle the counter can only sink here.
    if (pushed && !(battleState.battleFlags & BATTLE_EVENT)) {
        if (battleState.escapeCounter < static_cast<u32>(battleState.escapeThreshold))
            ++battleState.escapeCounter;
    } else if (battleState.escapeCounter > 0) {
        --battleState.escapeCounter;
    }
}

void AutoControlPartyMember(u8 member) {
    if (member >= PARTY_SIZE) return;
    PartyMember* m = &partyBlock.members[member];
    m->aiWork.inUse = 1;
    // Each strategy is skipped at level 0, and the first that acts ends the turn. Using an item
    // also clears the target, so this member does not count as being on an enemy when AssistAlly
    // looks.
    if (u8 level = GetStrategyField(m->strategy, STRATEGY_RECOVERY)) {
        if (RunRecoveryStrategy(RECOVERY_THRESHOLDS[level - 1])) {
            m->target = NONE_U8;
            return;
        }
    }
    if (u8 level = GetStrategyField(m->strategy, STRATEGY_SUPPORT)) {
        if (AssistAlly(level, member)) {
            FaceTarget(m);
            return;
        }
    }
    if (u8 level = GetStrategyField(m->strategy, STRATEGY_ATTACK)) {
        if (AttackNearestEnemy(level, member)) {
            FaceTarget(m);
            return;
        }
    }
    m->target = NONE_U8;
    KeepAwayFromAttackers(m);
}

bool RunRecoveryStrategy(u8 thresholdPercent) {
    // One cooldown serves the whole party: an item used by one member keeps the others from using
    // one until it is 0 again.
    if (battleState.itemCooldown != 0) return false;
    u8 need = 0, worst = 0;
    u8 lowMask = 0, downMask = 0, poisonMask = 0, paralysisMask = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        const PartyMember& m = partyBlock.members[i];
        u8 bit = static_cast<u8>(1u << i);
        if (m.hp > 0) {
            u8 pct = HpPercent(&m);
            if (pct <= thresholdPercent) {
                need |= NEED_LOW_HP;
                u8 deficit = static_cast<u8>(100 - pct);
                // A larger deficit starts the set anew, yet later members at
                // or below the threshold join it whatever their deficit:
                // the heal goes to one of them, drawn evenly.
                if (deficit > worst) {
                    lowMask = bit;
                    worst = deficit;
                } else {
                    lowMask |= bit;
                }
            }
        } else {
            need |= NEED_REVIVE;
            downMask |= bit;
        }
        if (m.ailments & AILMENT_POISON) {
            need |= NEED_POISON;
            poisonMask |= bit;
        }
        if (m.ailments & AILMENT_PARALYSIS) {
            need |= NEED_PARALYSIS;
            paralysisMask |= bit;
        }
    }
    if (need == 0) return false;
    u8 position = 0;
    u8 index = ChooseRecoveryItem(need, worst, &position);
    if (index == NONE_U8) return false;
    u8 id = partyBlock.inventories[0].entries[index].id;
    // The chosen item, not the first need found, decides who may receive it. An id outside these
    // groups yields an empty mask, and no item is used.
    u8 mask = id < RECOVERY_HEAL_IDS                              ? lowMask
              : id == ITEM_ID_ANTIDOTE                            ? poisonMask
              : id == ITEM_ID_PARALYSIS_CURE                      ? paralysisMask
              : id == ITEM_ID_REVIVE || id == ITEM_ID_FULL_REVIVE ? downMask
                                                                  : 0;
    u8 receiver = PickMemberFromMask(mask);
    if (receiver == NONE_U8 || !UseRecoveryItem(receiver, position)) return false;
    battleState.itemCooldown = ITEM_COOLDOWN_FRAMES;
    return true;
}

// Returns an index into the whole inventory list and, through position, the place among usable
// items alone; RunRecoveryStrategy passes the latter to UseRecoveryItem. A paralysis cure is
// preferred to a heal, a heal to a revive, and a revive to an antidote. With nothing suitable it
// returns NONE_U8 and leaves position as it was.
u8 ChooseRecoveryItem(u8 needFlags, u8 worstDeficit, u8* position) {
    struct Choice {
        u8 index = NONE_U8;
        u8 position = 0;
    };
    Choice heal, revive, antidote;
    u8 healStrength = 0;
    bool healSufficient = false;
    const InventoryList& list = partyBlock.inventories[0];
    u8 usable = 0;
    for (u8 i = 0; i < list.entries.Count(); ++i) {
        const InventoryEntry& e = list.entries[i];
        if (e.category != ITEM_USABLE) continue;
        Choice here{i, usable++};
        if ((needFlags & NEED_PARALYSIS) && e.id == ITEM_ID_PARALYSIS_CURE) {
            if (position) *position = here.position;
            return here.index;
        }
        if ((needFlags & NEED_LOW_HP) && e.id < RECOVERY_HEAL_IDS) {
            // Strength is compared in percent of HP, so id 2 counts as 50. For a deficit of 45 a
            // strength of 50 is chosen over 60; a deficit of exactly 50 needs the 60, as the test
            // is strict.
            u8 strength = static_cast<u8>(30 + 10 * e.id);
            // The weakest heal that covers the worst deficit; failing that,
            // the strongest there is.
            if (strength > worstDeficit) {
                if (!healSufficient || strength < healStrength) {
                    heal = here;
                    healStrength = strength;
                    healSufficient = true;
                }
            } else if (!healSufficient && strength > healStrength) {
                heal = here;
                healStrength = strength;
            }
        }
        if (needFlags & NEED_REVIVE) {
            // A full revive replaces a plain one found earlier; a plain one is taken only while no
            // revive is held.
            if (e.id == ITEM_ID_FULL_REVIVE || (e.id == ITEM_ID_REVIVE && revive.index == NONE_U8))
                revive = here;
        }
        if ((needFlags & NEED_POISON) && e.id == ITEM_ID_ANTIDOTE) antidote = here;
    }
    const Choice& chosen = heal.index != NONE_U8 ? heal : revive.index != NONE_U8 ? revive : antidote;
    if (chosen.index != NONE_U8 && position) *position = chosen.position;
    return chosen.index;
}

u8 PickMemberFromMask(u8 mask) {
    u8 n = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (mask & (1u << i)) ++n;
    if (n == 0) return NONE_U8;
    i32 r = platform::Random() % n;
    // r drops only at set bits, because the mask test comes first: with members 0 and 1 set and r
    // = 1, member 0 lowers it to 0 and member 1 is returned.
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if ((mask & (1u << i)) && r-- == 0) return i;
    return NONE_U8;
}

u8 PickRandomLivingMember() {
    u8 mask = 0;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (partyBlock.members[i].hp > 0) mask |= static_cast<u8>(1u << i);
    return PickMemberFromMask(mask);
}

// Supports by attacking the ally's target, with the basic attack or a shortcut. The ally may turn
// out to be the member itself, since neither the random pick nor the search for the lowest HP
// leaves it out.
bool AssistAlly(u8 supportLevel, u8 member) {
    if (member >= PARTY_SIZE) return false;
    PartyMember* m = &partyBlock.members[member];
    u8 ally = NONE_U8;
    if (supportLevel == 1) {
        // Only once every enemy has somebody on it.
        bool allTaken = true;
        for (u8 j = 0; j < ENEMY_SLOTS && allTaken; ++j) {
            if (battleState.enemies[j].hp == 0) continue;
            bool targeted = false;
            for (const PartyMember& p : partyBlock.members)
                if (p.target == FIRST_ENEMY_SLOT + j) targeted = true;
            allTaken = targeted;
        }
        if (allTaken) ally = PickRandomLivingMember();
    } else if (supportLevel == 2) {
        // Starting at 30 makes it the limit as well: an ally at 30 percent is not helped, one at
        // 29 is.
        u8 lowest = 30;
        for (u8 i = 0; i < PARTY_SIZE; ++i) {
            const PartyMember& p = partyBlock.members[i];
            if (p.hp == 0) continue;
            u8 pct = HpPercent(&p);
            if (pct < lowest) {
                lowest = pct;
                ally = i;
            }
        }
    } else if (supportLevel == 3) {
        ally = PickRandomLivingMember();
    }
    if (ally == NONE_U8 || partyBlock.members[ally].target == NONE_U8) return false;
    // The new target stays even if no option starts, and AttackNearestEnemy then keeps it if it is
    // alive and reachable.
    m->target = partyBlock.members[ally].target;
    return TryShuffledOptions(m);
}

bool AttackNearestEnemy(u8 attackLevel, u8 member) {
    if (member >= PARTY_SIZE) return false;
    PartyMember* m = &partyBlock.members[member];
    // Only the two x sides count, +x 0x08 and -x 0x04; a target free only in z is treated as
    // blocked.
    auto reachable = [&](const Actor* e) { return (FindFreeSidesOfTarget(m, e) & 0x0C) != 0; };
    Actor* target = IsEnemySlot(m->target) ? CombatantOfSlot(m->target) : nullptr;
    if (!target || target->hp == 0 || !reachable(target)) {
        m->target = NONE_U8;
        target = nullptr;
        f32 best = 5000;
        bool reachableSeen = false;
        for (EnemyActor& e : battleState.enemies) {
            if (e.hp == 0) continue;
            f32 d = DistanceBetween(m, &e);
            // A blocked enemy at distance 100 gives way to a free one at 400, which a free one at
            // 300 then replaces; no blocked enemy is taken after that.
            bool free = reachable(&e);
            // Any enemy that can be reached beats every one that cannot.
            if ((free && (!reachableSeen || d < best)) || (!free && !reachableSeen && d < best)) {
                target = &e;
                best = d;
                reachableSeen = reachableSeen || free;
            }
        }
        if (!target) return false;
        m->target = target->slot;
    }
    bool free = reachable(target);
    if (attackLevel == 1) {
        // Without a free side it only turns to the target.
        return free ? PerformAction(m, BasicAttackOf(m)) != 0 : true;
    }
    if (attackLevel == 2 && free) {
        i32 damage = ComputeDamage(m->strength, target->defence, m->attackAttributes, target->resistances);
        // A blow that does nothing is no reason to spare the abilities.
        if (damage != 0) {
            // Each basic attack is reckoned as 256 of the AP left below 9999. At 8000 AP that is 7
            // blows; a target of 300 HP at 50 damage needs 6, so the basic attack is used. At 9000
            // AP only 3 remain, and the shuffled options follow.
            i64 blowsAffordable = (9999 - static_cast<i32>(m->ap)) >> 8;
            if (blowsAffordable > static_cast<i64>(target->hp) / damage)
                return PerformAction(m, BasicAttackOf(m)) != 0;
        }
    }
    return TryShuffledOptions(m);
}

bool KeepAwayFromAttackers(Actor* actor) {
    AiWork* work = AiWorkOf(actor);
    if (!work) return false;
    bool enemy = actor->slot >= FIRST_ENEMY_SLOT;
    u8 open = FindOpenDirections(actor);
    // An enemy shut in on all four ways reports failure, while a party member goes on to MoveStep.
    if (enemy && (open & 0x0F) == 0) return false;
    PadVector stick;
    // A flight direction is kept until its timer runs out or a way it uses closes; then the block
    // below chooses anew in the same call. Without this the actor would turn with each small
    // change of position.
    if (work->keepAwayTimer != 0 && --work->keepAwayTimer != 0) {
        if (WayClosed(WayOfX(static_cast<f32>(work->keepAwayX)), open) ||
            WayClosed(WayOfZ(static_cast<f32>(work->keepAwayZ)), open)) {
            work->keepAwayTimer = 0;
        } else {
            stick.x = static_cast<i16>(work->keepAwayX);
            stick.z = static_cast<i16>(work->keepAwayZ);
        }
    }
    if (work->keepAwayTimer == 0) {
        f32 sumX = 0, sumZ = 0;
        ForEachAttacker(actor, [&](const Actor* o) {
            // z is subtracted the other way round from x, as a positive stick z walks toward -z.
            f32 fx = actor->x - o->x, fz = o->z - actor->z;
            f32 limX = static_cast<f32>(o->halfWidth + actor->halfWidth + 10);
            f32 limZ = static_cast<f32>(o->halfDepth + actor->halfDepth + 10);
            BendAroundWalls(&fx, &fz, limX, limZ, open);
            sumX += fx;
            sumZ += fz;
        });
        // Raw offsets are summed before scaling, so farther attackers pull
        // harder.
        f32 length = std::sqrt(sumX * sumX + sumZ * sumZ);
        if (length != 0) {
            // Scaled to length 10 and truncated: offsets 300 and 400 have length 500 and give 6
            // and 8.
            stick.x = static_cast<i16>(sumX / length * 10);
            stick.z = static_cast<i16>(sumZ / length * 10);
            // The direction is held for 25 to 99 calls, this one included, unless a wall ends it
            // sooner.
            work->keepAwayTimer = platform::Random() % 75 + 25;
            work->keepAwayX = stick.x;
            work->keepAwayZ = stick.z;
        }
    }
    MoveStep(actor, stick);
    return true;
}

u8 StepStrategyField(u8 strategy, u8 field, u8 up) {
    if (field > STRATEGY_RECOVERY) return strategy;
    u8 level = GetStrategyField(strategy, field);
    // Fields are two bits wide with field 0 highest, so the steps are 16, 4 and 1. The level
    // limits matter: a step past them would carry into or borrow from a neighbouring field.
    u8 unit = static_cast<u8>(1u << (4 - 2 * field));
    if (up) {
        if (GetStrategyPointsLeft(strategy) != 0 && level < STRATEGY_LEVEL_MAX)
            return static_cast<u8>(strategy + unit);
    } else if (level > 0) {
        return static_cast<u8>(strategy - unit);
    }
    return strategy;
}

// Rows follow the field number and columns the level from 0 to 3; a pair outside the table gives
// null instead of reading past it.
const char* GetStrategyName(u8 field, u8 level) {
    // clang-format off
    static constexpr const char* NAMES[3][4] = {
        {"攻撃しない", "アビリティを使わず攻撃", "ほどほどに攻撃", "全力で攻撃"},
        {"援護しない", "敵がいなければ援護", "ピンチなら援護", "とにかく援護"},
        {"回復しない", "ピンチになれば回復", "余裕を持って回復", "回復に徹する"},
    };
    // clang-format on
    if (field > STRATEGY_RECOVERY || level > STRATEGY_LEVEL_MAX) return nullptr;
    return platform::Sjis(NAMES[field][level]);
}
