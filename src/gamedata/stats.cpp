/*
 * Turns character, item and monster files into the stats that actors carry, and applies later
 * changes to experience, gauges, ailments and money. For the party the work has two stages that
 * share partyBlock: base stats grow with the level from the character file, then equipment is laid
 * over them. A change of level therefore needs both stages, in that order, and a change of
 * equipment only the second. Enemies are built in one pass from a single record, without
 * equipment. A missing or short file does not stop the work: the party functions go on with the
 * rest and return false at the end.
 */
#include "gamedata/stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/string_util.h"
#include "gamedata/game_data_loader.h"

namespace {

// The parameter bytes and words of equipment items.
constexpr u32 WEAPON_STRENGTH_PERCENT = 9;
constexpr u32 WEAPON_PSYCHIC_SHARE = 10; // percent of psychic power added to strength
constexpr u32 WEAPON_WEIGHT = 11;
constexpr u32 WEAPON_KIND_AND_TRAITS = 12;
constexpr u32 WEAPON_AMMO_KIND = 13;
constexpr u32 WEAPON_WORD_STRENGTH = 0;
constexpr u32 WEAPON_WORD_ACCURACY = 1;
// The attack kind and the trait bits share one byte: 0x05 is attack kind 1 with double strike.
constexpr u8 WEAPON_ATTACK_KIND_MASK = 0x03;
constexpr u8 WEAPON_DOUBLE_STRIKE = 0x04;
constexpr u8 WEAPON_PARALYSIS_BLOWS = 0x08;
constexpr u32 SHIELD_PSYCHIC_SHARE = 9; // percent of psychic power added to defence
constexpr u32 SHIELD_WEIGHT = 10;
constexpr u32 SHIELD_TRAITS = 11;
constexpr u32 SHIELD_WORD_DEFENCE = 0;
constexpr u8 SHIELD_GUARD_REPELS = 0x04;
constexpr u8 SHIELD_HALF_DAMAGE = 0x08;
// Percent bonuses of accessories, then their effect bits.
constexpr u32 ACCESSORY_STRENGTH_BONUS = 9;
constexpr u32 ACCESSORY_DEFENCE_BONUS = 10;
constexpr u32 ACCESSORY_SPEED_BONUS = 11;
constexpr u32 ACCESSORY_PSYCHIC_BONUS = 12;
constexpr u32 ACCESSORY_ACCURACY_BONUS = 13;
constexpr u32 ACCESSORY_EVASION_BONUS = 14;
constexpr u32 ACCESSORY_EFFECTS = 15;

// Table 0 of a party character file: bytes.
constexpr u32 CHARACTER_HP_GROWTH = 0;
constexpr u32 CHARACTER_AP_BASE = 1;
constexpr u32 CHARACTER_AP_GROWTH = 2;
constexpr u32 CHARACTER_STRENGTH_BASE = 3;
constexpr u32 CHARACTER_STRENGTH_GROWTH = 4;
constexpr u32 CHARACTER_DEFENCE_BASE = 5;
constexpr u32 CHARACTER_DEFENCE_GROWTH = 6;
constexpr u32 CHARACTER_SPEED_GROWTH = 7;
constexpr u32 CHARACTER_PSYCHIC_BASE = 8;
constexpr u32 CHARACTER_PSYCHIC_GROWTH = 9;
constexpr u32 CHARACTER_ACCURACY_GROWTH = 10;
constexpr u32 CHARACTER_EVASION_GROWTH = 11;
constexpr u32 CHARACTER_WEIGHT = 12;
constexpr u32 CHARACTER_BLOW_HIT_KEY_FRAME = 13; // for blows (attack kind 0)
constexpr u32 CHARACTER_BLOW_REACH = 14;         // the third reach of a blow
constexpr u32 CHARACTER_SHOT_REACHES = 15;       // four reaches for attack kind 1
// And words.
constexpr u32 CHARACTER_HP_BASE = 0;
constexpr u32 CHARACTER_SPEED_BASE = 1;
constexpr u32 CHARACTER_ACCURACY_BASE = 2;
constexpr u32 CHARACTER_EVASION_BASE = 3;
// Byte list 0: pairs {ability id, learn level}.
constexpr u32 CHARACTER_ABILITY_LIST = 0;

// Table values past the end of what a file holds read as 0, so a short file
// can never make a rule read outside its arrays.
struct TableView {
    // Not owned: the view is valid only while the record it was taken from lives and keeps its
    // tables.
    const DataTable* table = nullptr;
    u32 B(u32 i) const { return table ? table->bytes.ValueAt(i) : 0; }
    u32 W(u32 i) const { return table ? table->words.ValueAt(i) : 0; }
    u32 D(u32 i) const { return table ? table->dwords.ValueAt(i) : 0; }
    u32 ByteListLength(u32 list) const {
        return table && list < table->byteLists.Count() ? table->byteLists[list].Count() : 0;
    }
    // Null for a missing or empty list, so callers compare their index with ByteListLength before
    // they read through the pointer.
    const u8* ByteList(u32 list) const {
        return ByteListLength(list) ? table->byteLists[list].Data() : nullptr;
    }
};

TableView FirstTable(const MonsterFileRecord& record) {
    TableView view;
    if (!record.tables.Empty()) view.table = &record.tables[0];
    return view;
}

// Takes 64 bits so that a large sum reaches the comparison whole instead of wrapping below the
// limit first.
u32 CapU32(u64 value, u32 limit) {
    return value > limit ? limit : static_cast<u32>(value);
}

// Derived stats are worked out in floating point; the cap comes before the
// truncation toward zero.
u16 CapStat(f64 value) {
    // The negated test also catches a value that is not a number, which has no defined conversion
    // to an integer.
    if (!(value > 0)) return 0;
    if (value >= STAT_LIMIT) return STAT_LIMIT;
    return static_cast<u16>(value);
}

// A file that is there but lacks what the rules read leaves the record
// empty, as a missing one does: the rules then read zeros.
bool LoadCharacterFile(u8 index, MonsterFileRecord* out) {
    char name[16];
    FormatPath(name, sizeof name, "p_%u", index);
    if (gameDataLoader.LoadMonsterFile(name, out) && IsUsableCharacter(*out)) return true;
    *out = {};
    return false;
}

// The item in an equipment slot; a missing or short item file counts as an
// empty slot, so the rules always read full parameter lists. *present says
// whether the slot holds a real item.
ItemFileRecord LoadEquipment(u8 category, u8 id, bool* ok, bool* present = nullptr) {
    ItemFileRecord item = LoadItemRecord(category, id);
    bool real = id != NO_ITEM;
    // An empty slot leaves *ok alone, so going without a shield is no error. The flag is only ever
    // lowered here, which lets one variable gather the outcome of several slots.
    if (real && !ItemHasParameters(item, category)) {
        item = MakeEmptyEquipmentRecord(category);
        *ok = false;
        real = false;
    }
    if (present) *present = real;
    return item;
}

// Translates the item file's bits one by one into the EFFECT_ flags: 0x12 gives HP and AP
// regeneration. Bits from 0x20 up are ignored.
u8 AccessoryEffectBits(u8 b) {
    u8 f = 0;
    if (b & 0x02) f |= EFFECT_HP_REGEN;
    if (b & 0x10) f |= EFFECT_AP_REGEN;
    if (b & 0x01) f |= EFFECT_EN_REGEN;
    if (b & 0x04) f |= EFFECT_REVIVE;
    if (b & 0x08) f |= EFFECT_FULL_REVIVE;
    return f;
}

// The value v is a command as well as an amount: 0 empties the gauge, GAUGE_FILL fills it, and
// anything else is added and held within 0..maximum. With 250 of 255, +10 gives 255; with 30, -40
// gives 0. The 64-bit arithmetic lets even the lowest i32 be negated without overflow.
void AdjustGauge32(u32& current, u32 maximum, i32 v) {
    i64 c = current;
    if (v == 0) {
        current = 0;
    } else if (v == GAUGE_FILL) {
        current = maximum;
    } else if (v > 0) {
        current = v < static_cast<i64>(maximum) - c ? static_cast<u32>(c + v) : maximum;
    } else {
        current = -static_cast<i64>(v) < c ? static_cast<u32>(c + v) : 0;
    }
}

// Narrower gauges go through a 32-bit copy, since they cannot bind to the u32 reference. The
// maximum must fit in T, or the cast back would cut the result.
template <class T> void AdjustGauge(T& current, u32 maximum, i32 v) {
    u32 c = current;
    AdjustGauge32(c, maximum, v);
    current = static_cast<T>(c);
}

} // namespace

// Gives the member in control only when the party's state matches the argument, otherwise member
// 0. The result is not checked against PARTY_SIZE.
u8 ControlledMemberIf(u8 united) {
    return partyBlock.partyUnited == united ? partyBlock.currentMember : 0;
}

// A united party pays from purse 0, a divided one from the purse of the member in control. The
// range check matters because the result indexes partyBlock.money directly.
u8 PurseInUse() {
    u8 slot = ControlledMemberIf(0);
    return slot < PARTY_SIZE ? slot : 0;
}

bool InitPartyStats() {
    for (PartyMember& m : partyBlock.members)
        ResetActor(&m);
    // Base stats come first because the derived ones read them. Both results are stored before
    // they are combined, so a failure in the first stage does not skip the second.
    bool base = ComputeBaseStats();
    bool derived = ComputePartyDerivedStats();
    return base && derived;
}

// Reads each member's level, so the level must be set before the call. A member whose file fails
// keeps the base stats it had, and the others are still computed.
bool ComputeBaseStats() {
    bool ok = true;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        MonsterFileRecord record;
        if (!LoadCharacterFile(i, &record)) {
            ok = false;
            continue;
        }
        TableView t = FirstTable(record);
        u64 level = m.level;
        // Linear growth: base 100 with growth 20 gives 300 at level 10. The level is held in 64
        // bits so the product cannot wrap before the cap.
        auto grown = [&](u32 base, u32 growth, u32 limit) { return CapU32(base + growth * level, limit); };
        m.maxHp = grown(t.W(CHARACTER_HP_BASE), t.B(CHARACTER_HP_GROWTH), PARTY_GAUGE_LIMIT);
        m.maxAp =
            static_cast<u16>(grown(t.B(CHARACTER_AP_BASE), t.B(CHARACTER_AP_GROWTH), PARTY_GAUGE_LIMIT));
        m.baseStrength =
            static_cast<u16>(grown(t.B(CHARACTER_STRENGTH_BASE), t.B(CHARACTER_STRENGTH_GROWTH), STAT_LIMIT));
        m.baseDefence =
            static_cast<u16>(grown(t.B(CHARACTER_DEFENCE_BASE), t.B(CHARACTER_DEFENCE_GROWTH), STAT_LIMIT));
        m.baseSpeed =
            static_cast<u16>(grown(t.W(CHARACTER_SPEED_BASE), t.B(CHARACTER_SPEED_GROWTH), STAT_LIMIT));
        m.basePsychicPower =
            static_cast<u16>(grown(t.B(CHARACTER_PSYCHIC_BASE), t.B(CHARACTER_PSYCHIC_GROWTH), STAT_LIMIT));
        m.baseAccuracy =
            static_cast<u16>(grown(t.W(CHARACTER_ACCURACY_BASE), t.B(CHARACTER_ACCURACY_GROWTH), STAT_LIMIT));
        m.baseEvasion =
            static_cast<u16>(grown(t.W(CHARACTER_EVASION_BASE), t.B(CHARACTER_EVASION_GROWTH), STAT_LIMIT));
        // The base weight is the one value taken here that does not grow with the level.
        m.baseWeight = static_cast<u8>(t.B(CHARACTER_WEIGHT));
        // The member takes the name over; the record gives it up.
        m.name = std::move(record.names[0]);
    }
    return ok;
}

bool ComputePartyDerivedStats() {
    // The call stands before "&& ok" in the loop, so a failed member does not keep later ones from
    // being computed.
    bool ok = true;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        ok = ComputeDerivedStats(&partyBlock.members[i], i) && ok;
    return ok;
}

// Rebuilds everything from the base stats, the level and the four equipment slots, never from
// earlier derived values, so repeated calls do not pile bonuses up. If the character file fails,
// the table reads as zeros and the function still runs through.
bool ComputeDerivedStats(PartyMember* member, u8 index) {
    if (!member) return false;
    PartyMember& m = *member;
    bool ok = true;
    MonsterFileRecord character;
    if (!LoadCharacterFile(index, &character)) ok = false;
    TableView t = FirstTable(character);

    bool armed = false;
    ItemFileRecord weapon = LoadEquipment(ITEM_WEAPON, m.equipment[0], &ok, &armed);
    ItemFileRecord shield = LoadEquipment(ITEM_SHIELD, m.equipment[1], &ok);
    ItemFileRecord acc1 = LoadEquipment(ITEM_ACCESSORY, m.equipment[2], &ok);
    ItemFileRecord acc2 = LoadEquipment(ITEM_ACCESSORY, m.equipment[3], &ok);
    // LoadEquipment gives full parameter lists for every slot.
    const u8* W = weapon.bytes.Data();
    const u8* S = shield.bytes.Data();
    const u8* A1 = acc1.bytes.Data();
    const u8* A2 = acc2.bytes.Data();
    const u16* WW = weapon.words.Data();
    const u16* SW = shield.words.Data();

    // Unarmed blows are purely of element 8, whatever was wielded before:
    // the profile must not depend on the member's history.
    for (u32 e = 0; e < ELEMENT_COUNT; ++e) {
        m.attackAttributes[e] = armed ? static_cast<i8>(W[e]) : (e == 8 ? 100 : 0);
        // Zero means that a piece says nothing about the element, so it never beats a negative
        // value. Shield -20 with accessories 0 and -50 gives -20; an accessory of 30 would give
        // 30.
        i8 best = 0;
        for (i8 r : {static_cast<i8>(S[e]), static_cast<i8>(A1[e]), static_cast<i8>(A2[e])})
            if (r != 0 && (best == 0 || r > best)) best = r;
        m.resistances[e] = best;
    }

    // The percentages of both accessories are added, not multiplied: 10 and 20 give 130 percent.
    auto bonus = [&](u32 i) { return static_cast<f64>(A1[i]) + A2[i] + 100; };
    // Must come before strength and defence, which both add a share of the finished psychic power.
    m.psychicPower = CapStat(m.basePsychicPower * bonus(ACCESSORY_PSYCHIC_BONUS) / 100);
    // Accessories raise the weapon-scaled base but neither the psychic share nor the weapon's flat
    // strength. Base 50, weapon 120 percent, accessory bonus 10, psychic power 40 at 25 percent
    // and flat 30: (6600 + 1000) / 100 + 30 = 106.
    m.strength = CapStat(((static_cast<f64>(m.baseStrength) * W[WEAPON_STRENGTH_PERCENT]) *
                              bonus(ACCESSORY_STRENGTH_BONUS) / 100 +
                          static_cast<f64>(m.psychicPower) * W[WEAPON_PSYCHIC_SHARE]) /
                             100 +
                         WW[WEAPON_WORD_STRENGTH]);
    // The psychic share is divided as an integer, so its fraction is lost before the sum: power 45
    // at 30 percent adds 13, not 13.5.
    m.defence =
        CapStat(m.baseDefence * bonus(ACCESSORY_DEFENCE_BONUS) / 100 +
                static_cast<f64>(m.psychicPower * S[SHIELD_PSYCHIC_SHARE] / 100) + SW[SHIELD_WORD_DEFENCE]);
    m.accuracy = CapStat(m.baseAccuracy * bonus(ACCESSORY_ACCURACY_BONUS) / 100 + WW[WEAPON_WORD_ACCURACY]);
    m.evasion = CapStat(m.baseEvasion * bonus(ACCESSORY_EVASION_BONUS) / 100);

    // Three bytes can add up to more than a byte holds, so the sum is made in 32 bits and limited
    // before the cast.
    m.weight = static_cast<u8>(
        std::min<u32>(WEIGHT_LIMIT, static_cast<u32>(m.baseWeight) + W[WEAPON_WEIGHT] + S[SHIELD_WEIGHT]));
    m.ammoKind = W[WEAPON_AMMO_KIND];
    m.traits = 0;
    if (W[WEAPON_KIND_AND_TRAITS] & WEAPON_DOUBLE_STRIKE) m.traits |= TRAIT_DOUBLE_STRIKE;
    if (W[WEAPON_KIND_AND_TRAITS] & WEAPON_PARALYSIS_BLOWS) m.traits |= TRAIT_PARALYSIS_BLOWS;
    if (S[SHIELD_TRAITS] & SHIELD_GUARD_REPELS) m.traits |= TRAIT_GUARD_REPELS;
    if (S[SHIELD_TRAITS] & SHIELD_HALF_DAMAGE) m.traits |= TRAIT_HALF_DAMAGE;
    // The first accessory's effects fill the low byte and the second's the high byte, so the same
    // effect on both stays visible twice.
    m.accessoryEffects = static_cast<u16>(AccessoryEffectBits(A1[ACCESSORY_EFFECTS]) +
                                          AccessoryEffectBits(A2[ACCESSORY_EFFECTS]) * 256);

    // The mask leaves 0..3, so the default branch below is kind 3.
    m.attackKind = W[WEAPON_KIND_AND_TRAITS] & WEAPON_ATTACK_KIND_MASK;
    switch (m.attackKind) {
    case 0:
        m.basicHitKeyFrame = static_cast<u8>(t.B(CHARACTER_BLOW_HIT_KEY_FRAME));
        m.reach[0] = 6;
        m.reach[1] = 17;
        m.reach[2] = static_cast<u8>(t.B(CHARACTER_BLOW_REACH));
        m.reach[3] = 4;
        break;
    case 1:
        m.basicHitKeyFrame = 1;
        for (u32 k = 0; k < 4; ++k)
            m.reach[k] = static_cast<u8>(t.B(CHARACTER_SHOT_REACHES + k));
        break;
    case 2:
        m.basicHitKeyFrame = 1;
        m.reach[0] = 17;
        m.reach[1] = 20;
        break;
    default:
        m.basicHitKeyFrame = 1;
        m.reach[0] = 13;
        m.reach[1] = 14;
        break;
    }

    m.abilities = {};
    m.motionTable = {};
    m.motionTableLength = 0;
    const u8* pairs = t.ByteList(CHARACTER_ABILITY_LIST);
    // Counting stops at the first pair above the member's level, so the file must list abilities
    // by rising learn level. With learn levels 1, 4 and 10, a member of level 6 gets two. Halving
    // the length drops an odd last byte.
    u32 learned = 0;
    while (learned < t.ByteListLength(CHARACTER_ABILITY_LIST) / 2 && pairs[learned * 2 + 1] <= m.level)
        ++learned;
    m.abilityCount = static_cast<u8>(learned);
    m.abilities = OwnedArray<AbilityEntry>(learned);
    for (u32 k = 0; k < learned; ++k)
        m.abilities[k] = {pairs[k * 2], 0};

    // Not stored on the member: this speed only feeds the walking speed below.
    f64 speed = std::min<f64>(STAT_LIMIT, m.baseSpeed * bonus(ACCESSORY_SPEED_BONUS) / 100);
    // A weight of 0 counts as 1 (it can only be 0 when the base weight is).
    f64 weightDivisor = m.weight ? m.weight : 1;
    // Carried weight slows the walk: gear that doubles the base weight halves the first term. The
    // constant keeps a slow member moving: a term of 0 gives about 2.8, and one of 65535 gives 14,
    // since 65535 + 16385 = 81920.
    m.walkSpeed = static_cast<f32>((m.baseWeight * speed / weightDivisor + 16385) / 81920 * 14);
    m.halfWidth = 7;
    m.height = 32;
    m.halfDepth = 7;
    m.slot = index;
    return ok;
}

// Returns the level held before, so the caller can tell whether it rose. Stats are not recomputed
// here. The member must not be null.
u8 AddExperience(PartyMember* member, u32 amount) {
    u8 before = member->level;
    member->experience = CapU32(static_cast<u64>(member->experience) + amount, EXPERIENCE_LIMIT);
    // Level n begins at 50 * (n - 1) * (n - 1) experience. 199 / 50 is 3, whose root floors to 1,
    // giving level 2; 200 / 50 is 4, giving level 3. ExperienceToNextLevel and
    // ExperienceSpanOfLevel use the same curve and must change with it.
    f64 root = std::floor(std::sqrt(static_cast<f64>(member->experience / 50)));
    member->level = static_cast<u8>(std::min<f64>(LEVEL_LIMIT, root + 1));
    return before;
}

// At level 2 with 150 experience the next level starts at 200, so 50 is returned. The result is 0
// at the level limit and when the experience is already past the threshold.
u32 ExperienceToNextLevel(PartyMember* member) {
    if (member->level >= LEVEL_LIMIT) return 0;
    u32 next = 50u * member->level * member->level;
    return next > member->experience ? next - member->experience : 0;
}

// The whole width of the current level, whatever has been earned of it: level 3 runs from 200 to
// 450, so 250.
u32 ExperienceSpanOfLevel(PartyMember* member) {
    u32 level = member->level;
    if (level >= LEVEL_LIMIT) return 0;
    // Without this return the unsigned subtraction would wrap to a huge span.
    if (level == 0) return 0;
    return 50u * (level * level - (level - 1) * (level - 1));
}

// A null monster or one without tables gives an actor whose table-based stats are zero. The record
// itself is only read, so it can serve for another build.
EnemyActor BuildEnemyActor(MonsterFileRecord* monster, u8 level) {
    EnemyActor e{};
    // A named local, because the view keeps a pointer into the record it is given and must not
    // outlive it.
    MonsterFileRecord empty{};
    TableView t = FirstTable(monster ? *monster : empty);
    u32 L = level;
    e.presence = 25;
    e.behaviourType = static_cast<u8>(t.B(MONSTER_BEHAVIOUR));
    e.level = level;
    // Two bytes multiplied reach at most 65025, which fits in 16 bits.
    e.expReward = static_cast<u16>(t.B(MONSTER_EXP_PER_LEVEL) * L);
    e.moneyReward = static_cast<u8>(t.B(MONSTER_MONEY));

    const u8* drops = t.ByteList(MONSTER_DROP_LIST);
    // Drops are stored in threes, and only the third byte, the rate, is copied to the actor. An
    // incomplete last group is ignored: 7 bytes make 2 drops.
    e.dropCount = static_cast<u8>(t.ByteListLength(MONSTER_DROP_LIST) / 3);
    e.dropRates = OwnedArray<u8>(e.dropCount);
    for (u32 k = 0; k < e.dropCount; ++k)
        e.dropRates[k] = drops[k * 3 + 2];

    e.maxHp = static_cast<u32>(t.D(MONSTER_HP_BASE) + L * t.W(MONSTER_HP_GROWTH));
    // Each stat is a pair of words: its base, then its growth per level.
    auto grown = [&](u32 base) {
        return static_cast<u16>(CapU32(t.W(base) + L * t.W(base + 1), STAT_LIMIT));
    };
    e.maxAp = grown(MONSTER_AP);
    e.baseStrength = grown(MONSTER_STRENGTH);
    e.baseDefence = grown(MONSTER_DEFENCE);
    e.baseSpeed = grown(MONSTER_SPEED);
    e.basePsychicPower = grown(MONSTER_PSYCHIC);
    e.baseAccuracy = grown(MONSTER_ACCURACY);
    e.baseEvasion = grown(MONSTER_EVASION);
    e.baseWeight = static_cast<u8>(t.B(MONSTER_WEIGHT));

    // Copied, not moved as for party members, so the monster record keeps its name.
    if (monster && !monster->names.Empty()) e.name = OwnedText::CopyOf(monster->names[0].Get());
    for (u32 k = 0; k < ELEMENT_COUNT; ++k) {
        e.attackAttributes[k] = static_cast<i8>(t.B(MONSTER_ATTACK_ATTRIBUTES + k));
        e.resistances[k] = static_cast<i8>(t.B(MONSTER_RESISTANCES + k));
    }

    // With no equipment to add, the current values start equal to the maximums and base stats.
    e.hp = e.maxHp;
    e.ap = e.maxAp;
    e.strength = e.baseStrength;
    e.defence = e.baseDefence;
    e.psychicPower = e.basePsychicPower;
    e.accuracy = e.baseAccuracy;
    e.evasion = e.baseEvasion;
    e.weight = e.baseWeight;

    u8 ammo = static_cast<u8>(t.B(MONSTER_AMMO_KIND));
    // When bit 7 is set, bit 6 is set with it: 0x81 becomes 0xC1, while 0x01 stays as it is.
    e.ammoKind = (ammo & 0x80) ? static_cast<u8>(ammo | 0x40) : ammo;
    // Bits 0-2 the accessory effects, 3-5 the first three traits, 6 immunity
    // to ailments, 7 poisoning blows.
    u8 traits = static_cast<u8>(t.B(MONSTER_TRAITS));
    // Bits 3-5 land in the lowest three bits, so 0x58 gives 3 here and then gains ailment immunity
    // from bit 6. This plain assignment has to come before the two that add flags.
    e.traits = static_cast<u8>((traits >> 3) & 7);
    if (traits & 0x40) e.traits |= TRAIT_AILMENT_IMMUNE;
    if (traits & 0x80) e.traits |= TRAIT_POISON_BLOWS;
    e.accessoryEffects = traits & 7;
    e.attackKind = static_cast<u8>(t.B(MONSTER_ATTACK_KIND));
    e.basicHitKeyFrame = static_cast<u8>(t.B(MONSTER_HIT_KEY_FRAME));
    for (u32 k = 0; k < 4; ++k)
        e.reach[k] = static_cast<u8>(t.B(MONSTER_REACHES + k));
    e.gb = static_cast<u8>(t.B(MONSTER_GB));
    e.en = static_cast<u8>(t.B(MONSTER_EN));

    const u8* triples = t.ByteList(MONSTER_ABILITY_LIST);
    // Same rule as for the party, but in threes with the learn level in the middle: the list must
    // be ordered by that level, because counting stops at the first one too high.
    u32 learned = 0;
    while (learned < t.ByteListLength(MONSTER_ABILITY_LIST) / 3 && triples[learned * 3 + 1] <= level)
        ++learned;
    e.abilityCount = static_cast<u8>(learned);
    e.abilities = OwnedArray<AbilityEntry>(learned);
    for (u32 k = 0; k < learned; ++k)
        e.abilities[k] = {triples[k * 3], triples[k * 3 + 2]};
    if (u32 n = t.ByteListLength(MONSTER_MOTION_LIST)) {
        e.motionTable = OwnedArray<u8>::CopyOf(t.ByteList(MONSTER_MOTION_LIST), n);
        e.motionTableLength = static_cast<u8>(n);
    }
    return e;
}

// The values are packed, one for each set mask bit from the lowest up, not indexed by bit. Mask
// 0x05 with {-20, 0} applies -20 to the gauge of bit 0 and empties that of bit 2. A set bit that
// names no gauge still uses up its value, and when the values run out the remaining gauges stay
// unchanged.
void AdjustGaugeValues(Actor* actor, u8 mask, const i32* values, u32 valueCount) {
    if (!actor) return;
    u32 next = 0;
    bool hpChanged = false;
    for (u32 bit = 0; bit < 8; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (next >= valueCount) break;
        i32 v = values[next++];
        switch (1u << bit) {
        case GAUGE_HP:
            AdjustGauge32(actor->hp, actor->maxHp, v);
            hpChanged = true;
            break;
        case GAUGE_AP:
            AdjustGauge(actor->ap, actor->maxAp, v);
            break;
        case GAUGE_EN:
            AdjustGauge(actor->en, 255, v);
            break;
        case GAUGE_GB:
            AdjustGauge(actor->gb, 255, v);
            break;
        case GAUGE_RB:
            AdjustGauge(actor->rb, 255, v);
            break;
        default:
            break;
        }
    }
    // Waits until all gauges are done, and acts only if HP was among them: an actor left at 0 HP
    // loses the ailments of the four low bits.
    if (hpChanged && actor->hp == 0) SetStatusFlags(actor, 0x0F, 0, 0, 0, 0);
}

// Takes its values packed in mask order, as AdjustGaugeValues does.
void SetStatusFlagValues(Actor* actor, u8 mask, const i32* values, u32 valueCount) {
    if (!actor) return;
    // An immune actor loses every ailment, even those outside the mask, and the values are not
    // looked at.
    if (actor->traits & TRAIT_AILMENT_IMMUNE) {
        actor->ailments = 0;
        return;
    }
    u32 next = 0;
    for (u32 bit = 0; bit < 8; ++bit) {
        u8 b = static_cast<u8>(1u << bit);
        if (!(mask & b)) continue;
        if (next >= valueCount) break;
        // Only the low byte decides: 1 sets the flag, while 0 and 0x100 both clear it.
        if (values[next++] & 0xFF)
            actor->ailments |= b;
        else
            actor->ailments &= static_cast<u8>(~b);
    }
}

// Works on the purse in use and holds it within 0..MONEY_LIMIT. A cost above the balance is not
// refused: 50 with -80 leaves 0, so callers that must not undercharge check the balance first.
void AddMoney(i32 delta) {
    u32& purse = partyBlock.money[PurseInUse()];
    i64 p = purse;
    if (delta > 0) {
        // Comparing with the room left decides the cap before anything is added; a purse already
        // at the limit stays there.
        purse = delta >= static_cast<i64>(MONEY_LIMIT) - p ? MONEY_LIMIT : static_cast<u32>(p + delta);
    } else if (delta < 0) {
        purse = -static_cast<i64>(delta) >= p ? 0 : static_cast<u32>(p + delta);
    }
}
