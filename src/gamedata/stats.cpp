#include "gamedata/stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gamedata/game_data_loader.h"
#include "shell/string_util.h"

namespace {

// Table values past the end of what a file holds read as 0, so a short file
// can never make a rule read outside its arrays.
struct TableView {
    const DataTable* table = nullptr;
    u32 B(u32 i) const { return table && i < table->byteCount ? table->bytes[i] : 0; }
    u32 W(u32 i) const { return table && i < table->wordCount ? table->words[i] : 0; }
    u32 D(u32 i) const { return table && i < table->dwordCount ? table->dwords[i] : 0; }
    u32 ByteListLength(u32 list) const {
        return table && list < table->byteListCount ? table->byteListLengths[list] : 0;
    }
    const u8* ByteList(u32 list) const { return ByteListLength(list) ? table->byteLists[list] : nullptr; }
};

TableView FirstTable(const MonsterFileRecord& record) {
    TableView view;
    if (record.tableCount) view.table = &record.tables[0];
    return view;
}

u32 CapU32(u64 value, u32 limit) {
    return value > limit ? limit : static_cast<u32>(value);
}

// Derived stats are worked out in floating point; the cap comes before the
// truncation toward zero.
u16 CapStat(f64 value) {
    if (!(value > 0)) return 0;
    if (value >= STAT_LIMIT) return STAT_LIMIT;
    return static_cast<u16>(value);
}

bool LoadCharacterFile(u8 index, MonsterFileRecord* out) {
    char name[16];
    FormatPath(name, sizeof name, "p_%u", index);
    return gameDataLoader.LoadMonsterFile(name, out) && IsUsableCharacter(*out);
}

// The item in an equipment slot; a missing or short item file counts as an
// empty slot, so the rules always read full parameter lists. *present says
// whether the slot holds a real item.
ItemFileRecord LoadEquipment(u8 category, u8 id, bool* ok, bool* present = nullptr) {
    ItemFileRecord item = LoadItemRecord(category, id);
    bool real = id != NO_ITEM;
    if (real && !ItemHasParameters(item, category)) {
        gameDataLoader.FreeItemRecord(&item);
        item = MakeEmptyEquipmentRecord(category);
        *ok = false;
        real = false;
    }
    if (present) *present = real;
    return item;
}

u8 AccessoryEffectBits(u8 b) {
    u8 f = 0;
    if (b & 0x02) f |= EFFECT_HP_REGEN;
    if (b & 0x10) f |= EFFECT_AP_REGEN;
    if (b & 0x01) f |= EFFECT_EN_REGEN;
    if (b & 0x04) f |= EFFECT_REVIVE;
    if (b & 0x08) f |= EFFECT_FULL_REVIVE;
    return f;
}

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

template <class T> void AdjustGauge(T& current, u32 maximum, i32 v) {
    u32 c = current;
    AdjustGauge32(c, maximum, v);
    current = static_cast<T>(c);
}

} // namespace

u8 ControlledMemberIf(u8 united) {
    return partyBlock.partyUnited == united ? partyBlock.currentMember : 0;
}

u8 PurseInUse() {
    u8 slot = ControlledMemberIf(0);
    return slot < PARTY_SIZE ? slot : 0;
}

bool InitPartyStats() {
    for (PartyMember& m : partyBlock.members)
        ResetActor(&m);
    bool base = ComputeBaseStats();
    bool derived = ComputePartyDerivedStats();
    return base && derived;
}

bool ComputeBaseStats() {
    bool ok = true;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        MonsterFileRecord record{};
        if (!LoadCharacterFile(i, &record)) {
            gameDataLoader.FreeMonsterRecord(&record);
            ok = false;
            continue;
        }
        TableView t = FirstTable(record);
        u32 level = m.level;
        m.maxHp = CapU32(t.W(0) + static_cast<u64>(t.B(0)) * level, PARTY_GAUGE_LIMIT);
        m.maxAp = static_cast<u16>(CapU32(t.B(1) + static_cast<u64>(t.B(2)) * level, PARTY_GAUGE_LIMIT));
        m.baseStrength = static_cast<u16>(CapU32(t.B(3) + static_cast<u64>(t.B(4)) * level, STAT_LIMIT));
        m.baseDefence = static_cast<u16>(CapU32(t.B(5) + static_cast<u64>(t.B(6)) * level, STAT_LIMIT));
        m.baseSpeed = static_cast<u16>(CapU32(t.W(1) + static_cast<u64>(t.B(7)) * level, STAT_LIMIT));
        m.basePsychicPower = static_cast<u16>(CapU32(t.B(8) + static_cast<u64>(t.B(9)) * level, STAT_LIMIT));
        m.baseAccuracy = static_cast<u16>(CapU32(t.W(2) + static_cast<u64>(t.B(10)) * level, STAT_LIMIT));
        m.baseEvasion = static_cast<u16>(CapU32(t.W(3) + static_cast<u64>(t.B(11)) * level, STAT_LIMIT));
        m.baseWeight = static_cast<u8>(t.B(12));
        // The member takes the name over; the record gives it up.
        delete[] m.name;
        m.name = record.names[0];
        record.names[0] = nullptr;
        gameDataLoader.FreeMonsterRecord(&record);
    }
    return ok;
}

bool ComputePartyDerivedStats() {
    bool ok = true;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        ok = ComputeDerivedStats(&partyBlock.members[i], i) && ok;
    return ok;
}

bool ComputeDerivedStats(PartyMember* member, u8 index) {
    if (!member) return false;
    PartyMember& m = *member;
    bool ok = true;
    MonsterFileRecord character{};
    if (!LoadCharacterFile(index, &character)) {
        gameDataLoader.FreeMonsterRecord(&character);
        ok = false;
    }
    TableView t = FirstTable(character);

    bool armed = false;
    ItemFileRecord weapon = LoadEquipment(ITEM_WEAPON, m.equipment[0], &ok, &armed);
    ItemFileRecord shield = LoadEquipment(ITEM_SHIELD, m.equipment[1], &ok);
    ItemFileRecord acc1 = LoadEquipment(ITEM_ACCESSORY, m.equipment[2], &ok);
    ItemFileRecord acc2 = LoadEquipment(ITEM_ACCESSORY, m.equipment[3], &ok);
    const u8* W = weapon.bytes;
    const u8* S = shield.bytes;
    const u8* A1 = acc1.bytes;
    const u8* A2 = acc2.bytes;
    const u16* WW = weapon.words;
    const u16* SW = shield.words;

    // Unarmed blows are purely of element 8, whatever was wielded before:
    // the profile must not depend on the member's history.
    for (u32 e = 0; e < ELEMENT_COUNT; ++e) {
        m.attackAttributes[e] = armed ? static_cast<i8>(W[e]) : (e == 8 ? 100 : 0);
        i8 best = 0;
        for (i8 r : {static_cast<i8>(S[e]), static_cast<i8>(A1[e]), static_cast<i8>(A2[e])})
            if (r != 0 && (best == 0 || r > best)) best = r;
        m.resistances[e] = best;
    }

    auto bonus = [&](u32 i) { return static_cast<f64>(A1[i]) + A2[i] + 100; };
    m.psychicPower = CapStat(m.basePsychicPower * bonus(12) / 100);
    m.strength = CapStat(((static_cast<f64>(m.baseStrength) * W[9]) * bonus(9) / 100 +
                          static_cast<f64>(m.psychicPower) * W[10]) /
                             100 +
                         WW[0]);
    m.defence =
        CapStat(m.baseDefence * bonus(10) / 100 + static_cast<f64>(m.psychicPower * S[9] / 100) + SW[0]);
    m.accuracy = CapStat(m.baseAccuracy * bonus(13) / 100 + WW[1]);
    m.evasion = CapStat(m.baseEvasion * bonus(14) / 100);

    m.weight = static_cast<u8>(std::min<u32>(WEIGHT_LIMIT, static_cast<u32>(m.baseWeight) + W[11] + S[10]));
    m.ammoKind = W[13];
    m.traits = 0;
    if (W[12] & 0x04) m.traits |= TRAIT_DOUBLE_STRIKE;
    if (W[12] & 0x08) m.traits |= TRAIT_PARALYSIS_BLOWS;
    if (S[11] & 0x04) m.traits |= TRAIT_GUARD_REPELS;
    if (S[11] & 0x08) m.traits |= TRAIT_HALF_DAMAGE;
    m.accessoryEffects = static_cast<u16>(AccessoryEffectBits(A1[15]) + AccessoryEffectBits(A2[15]) * 256);

    m.attackKind = W[12] & 3;
    switch (m.attackKind) {
    case 0:
        m.basicHitKeyFrame = static_cast<u8>(t.B(13));
        m.reach[0] = 6;
        m.reach[1] = 17;
        m.reach[2] = static_cast<u8>(t.B(14));
        m.reach[3] = 4;
        break;
    case 1:
        m.basicHitKeyFrame = 1;
        for (u32 k = 0; k < 4; ++k)
            m.reach[k] = static_cast<u8>(t.B(15 + k));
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

    delete[] m.abilities;
    delete[] m.motionTable;
    m.abilities = nullptr;
    m.motionTable = nullptr;
    m.motionTableLength = 0;
    const u8* pairs = t.ByteList(0);
    u32 learned = 0;
    while (learned < t.ByteListLength(0) / 2 && pairs[learned * 2 + 1] <= m.level)
        ++learned;
    m.abilityCount = static_cast<u8>(learned);
    if (learned) {
        m.abilities = new AbilityEntry[learned];
        for (u32 k = 0; k < learned; ++k)
            m.abilities[k] = {pairs[k * 2], 0};
    }

    f64 speed = std::min<f64>(STAT_LIMIT, m.baseSpeed * bonus(11) / 100);
    // A weight of 0 counts as 1 (it can only be 0 when the base weight is).
    f64 weightDivisor = m.weight ? m.weight : 1;
    m.walkSpeed = static_cast<f32>((m.baseWeight * speed / weightDivisor + 16385) / 81920 * 14);
    m.halfWidth = 7;
    m.height = 32;
    m.halfDepth = 7;
    m.slot = index;

    gameDataLoader.FreeMonsterRecord(&character);
    for (ItemFileRecord* item : {&weapon, &shield, &acc1, &acc2})
        gameDataLoader.FreeItemRecord(item);
    return ok;
}

u8 AddExperience(PartyMember* member, u32 amount) {
    u8 before = member->level;
    member->experience = CapU32(static_cast<u64>(member->experience) + amount, EXPERIENCE_LIMIT);
    f64 root = std::floor(std::sqrt(static_cast<f64>(member->experience / 50)));
    member->level = static_cast<u8>(std::min<f64>(LEVEL_LIMIT, root + 1));
    return before;
}

u32 ExperienceToNextLevel(PartyMember* member) {
    if (member->level >= LEVEL_LIMIT) return 0;
    u32 next = 50u * member->level * member->level;
    return next > member->experience ? next - member->experience : 0;
}

u32 ExperienceSpanOfLevel(PartyMember* member) {
    u32 level = member->level;
    if (level >= LEVEL_LIMIT) return 0;
    if (level == 0) return 0;
    return 50u * (level * level - (level - 1) * (level - 1));
}

EnemyActor BuildEnemyActor(MonsterFileRecord* monster, u8 level) {
    EnemyActor e{};
    MonsterFileRecord empty{};
    TableView t = FirstTable(monster ? *monster : empty);
    u32 L = level;
    e.presence = 25;
    e.behaviourType = static_cast<u8>(t.B(29));
    e.level = level;
    e.expReward = static_cast<u16>(t.B(1) * L);
    e.moneyReward = static_cast<u8>(t.B(2));

    const u8* drops = t.ByteList(2);
    e.dropCount = static_cast<u8>(t.ByteListLength(2) / 3);
    if (e.dropCount) {
        e.dropRates = new u8[e.dropCount];
        for (u32 k = 0; k < e.dropCount; ++k)
            e.dropRates[k] = drops[k * 3 + 2];
    }

    e.maxHp = static_cast<u32>(t.D(0) + L * t.W(0));
    auto grown = [&](u32 base, u32 growth) {
        return static_cast<u16>(CapU32(t.W(base) + L * t.W(growth), STAT_LIMIT));
    };
    e.maxAp = grown(1, 2);
    e.baseStrength = grown(3, 4);
    e.baseDefence = grown(5, 6);
    e.baseSpeed = grown(7, 8);
    e.basePsychicPower = grown(9, 10);
    e.baseAccuracy = grown(11, 12);
    e.baseEvasion = grown(13, 14);
    e.baseWeight = static_cast<u8>(t.B(0));

    e.name = monster && monster->nameCount ? StringUtil::CopyText(monster->names[0]) : nullptr;
    for (u32 k = 0; k < ELEMENT_COUNT; ++k) {
        e.attackAttributes[k] = static_cast<i8>(t.B(4 + k));
        e.resistances[k] = static_cast<i8>(t.B(13 + k));
    }

    e.hp = e.maxHp;
    e.ap = e.maxAp;
    e.strength = e.baseStrength;
    e.defence = e.baseDefence;
    e.psychicPower = e.basePsychicPower;
    e.accuracy = e.baseAccuracy;
    e.evasion = e.baseEvasion;
    e.weight = e.baseWeight;

    u8 ammo = static_cast<u8>(t.B(30));
    e.ammoKind = (ammo & 0x80) ? static_cast<u8>(ammo | 0x40) : ammo;
    u8 b3 = static_cast<u8>(t.B(3));
    e.traits = static_cast<u8>((b3 >> 3) & 7);
    if (b3 & 0x40) e.traits |= TRAIT_AILMENT_IMMUNE;
    if (b3 & 0x80) e.traits |= TRAIT_POISON_BLOWS;
    e.accessoryEffects = b3 & 7;
    e.attackKind = static_cast<u8>(t.B(23));
    e.basicHitKeyFrame = static_cast<u8>(t.B(24));
    for (u32 k = 0; k < 4; ++k)
        e.reach[k] = static_cast<u8>(t.B(25 + k));
    e.gb = static_cast<u8>(t.B(31));
    e.en = static_cast<u8>(t.B(22));

    const u8* triples = t.ByteList(0);
    u32 learned = 0;
    while (learned < t.ByteListLength(0) / 3 && triples[learned * 3 + 1] <= level)
        ++learned;
    e.abilityCount = static_cast<u8>(learned);
    if (learned) {
        e.abilities = new AbilityEntry[learned];
        for (u32 k = 0; k < learned; ++k)
            e.abilities[k] = {triples[k * 3], triples[k * 3 + 2]};
    }
    if (u32 n = t.ByteListLength(1)) {
        e.motionTable = new u8[n];
        std::memcpy(e.motionTable, t.ByteList(1), n);
        e.motionTableLength = static_cast<u8>(n);
    }
    return e;
}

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
    if (hpChanged && actor->hp == 0) SetStatusFlags(actor, 0x0F, 0, 0, 0, 0);
}

void SetStatusFlagValues(Actor* actor, u8 mask, const i32* values, u32 valueCount) {
    if (!actor) return;
    if (actor->traits & TRAIT_AILMENT_IMMUNE) {
        actor->ailments = 0;
        return;
    }
    u32 next = 0;
    for (u32 bit = 0; bit < 8; ++bit) {
        u8 b = static_cast<u8>(1u << bit);
        if (!(mask & b)) continue;
        if (next >= valueCount) break;
        if (values[next++] & 0xFF)
            actor->ailments |= b;
        else
            actor->ailments &= static_cast<u8>(~b);
    }
}

void AddMoney(i32 delta) {
    u32& purse = partyBlock.money[PurseInUse()];
    i64 p = purse;
    if (delta > 0) {
        purse = delta >= static_cast<i64>(MONEY_LIMIT) - p ? MONEY_LIMIT : static_cast<u32>(p + delta);
    } else if (delta < 0) {
        purse = -static_cast<i64>(delta) >= p ? 0 : static_cast<u32>(p + delta);
    }
}
