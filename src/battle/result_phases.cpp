/*
 * Steps the closing scenes of a battle through phases kept in battleState. Both phase runners
 * return at once while resultShown is set, so each message holds its scene until that flag is
 * cleared. A victory lets the members settle, then composes headline, rewards, level-ups and drops
 * in turn; a defeat settles the enemies and composes one message; an escape skips settling and
 * cancels everything at once. resultCounter is shared: it is the member index of the level-up walk
 * and later the fade level, so EnterPhase zeroes it between the two.
 */
#include "battle/result_phases.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/music_player.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"
#include "gamedata/data_records.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/text_markup.h"
#include "platform/crt.h"
#include "platform/encoding.h"

namespace {

using platform::Sjis;

constexpr u8 LOCKED_IN_PLACE = AILMENT_PARALYSIS | AILMENT_BIND;

// The ten lines of each table, in the order of the draw's values. The
// longest are split over two literals.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const char* const JOKE_TEXTS[4][JOKE_LINES] = {
    {"r逃げるが勝ちさ！", "rなに逃げてんだよぉ！", "rふはははははははは！！",
     "r隊長っ！^なんだっ？^逃げられましたっ！^なんだとっ！！r貴様っ！rそんなことが許されると思っているの"
     "かっ！！^まぁ、今回はいいか",
     "rこの戦いは、伝説になるであろう・・・", "^あいつらなんで逃げたんだ？^トイレじゃない？", "^さぁ、帰ろう",
     "rえー！rここは逃げ時じゃないだろ！",
     "^やべぇ！r俺も早く帰らなきゃ！^どうした？^早く帰らないとアニメ「Ｖｏｓｔｒｅｌａｎｅ」が始まってしま"
     "う！^なにっ！rそれは急いで帰らねば！",
     "^俺達も急いで店に行くぞ！^そうだなっ！r早く行かないとゲーム「Ｖｏｓｔｒｅｌａｎｅ」が売切れてしまう！^"
     "なんだ？rお前達、予約しなかったのか？"},
    {"rやぁったじゃ～ん！", "r奇跡だ！！rこんなことはありえない！！", "rまぁ、そんなこともあるさ・・・",
     "r.\"25\"・・・で、いいのか？", "r.\"25\"くっそ～rいいかげんなメッセージを表示しやがってっ！！",
     "r.\"25\"生き物を殺すなんて・・・r.\"25\"ひどいっ！！", "rなぜ人は戦いをやめられないんだろう？",
     "rやることがひどいっ！！", "r.\"25\"こんな文章で大丈夫でしょうか？r.\"25\"だめだな・・・",
     "rKvKvKvKvKvKvKvKv"},
    {"rむ・・・無念・・・", "rよっわー！", "rまっ、所詮君もこの程度だったということだ",
     "r.\"50\"もう一度君にチャンスを与えよう！^やっぱり無理だ！", "rこれが悪夢だったらいいのに・・・",
     "rはぁっ！？", "r普段から敵をいじめている罰さ", "rちっ・・・ちがうっ！r敵が強すぎるんだ！",
     "rロード画面へレッツゴー！！",
     "rコノショウブ、ワタシノカチダ・・・^フフッ・・・^フハハハハ・・・^ハーハッハッハッハッ！！！^"
     "ハァ～ア・・・"},
    {"あ～あ・・・", "s\"(｀дs\">\"´s\")\"σ", "いらねぇよっ！", "×××は××であり××××なのだ！",
     "Ｖｏｓｔｒｅｌａｎｅって、すばらしいね！", "これを見た君は、.\"25\"運がいい・・・",
     "^黄金のおにぎりをs\"1\"個手に入れた^そんなもんあるかいっ！！", "マジ的にかぁ！？",
     "c\"0000ff\"Ｋc\"ffff00\"ｖc", "Ｖｏｓｔｒｅｌａｎｅを漫画化するとどうなるんだろぅ？"},
};
// NOLINTEND(bugprone-suspicious-missing-comma)

char* Text() {
    return battleState.resultText;
}
constexpr u32 TEXT_SIZE = sizeof(BattleState::resultText);
// A name in a result message, in the window's single-byte codes: room for
// a name of 255 single bytes, and short enough that any one line with it
// fits the message.
constexpr u32 NAME_SHOWN_SIZE = TEXT_SIZE - 64 < 320 ? TEXT_SIZE - 64 : 320;

void Show() {
    battleState.resultShown = 1;
}

// Zeroing the counter here matters for VICTORY_LEVEL_UPS, which starts its walk at that index, and
// for the fades, which count up from it.
void EnterPhase(u8 phase) {
    battleState.resultPhase = phase;
    battleState.resultCounter = 0;
}

bool StandsUnlocked(const Actor* a) {
    return a->hp > 0 && !(a->ailments & LOCKED_IN_PLACE);
}

// Zero HP is tested first, so a fallen actor that is also paralysed or bound lies down instead of
// taking the hurt pose.
u8 StillPose(const Actor* a, u8 standing) {
    if (a->hp == 0) return MOTION_DOWN;
    if (a->ailments & LOCKED_IN_PLACE) return MOTION_HURT;
    return standing;
}

// Settling waits for these actions only; detached ones are cancelled by StopLooseAction instead.
bool RunsAttachedAction(const Actor* a) {
    return (a->actionFlags & ACTION_STARTED) && !(a->actionFlags & ACTION_DETACHED);
}

// Stops a detached action and clears what a finished one left behind; an
// attached action goes on until it ends by itself.
void StopLooseAction(Actor* a) {
    if ((a->actionFlags & ACTION_DETACHED) || !(a->actionFlags & ACTION_STARTED)) CancelAction(a);
}

// A level-up message that ran out of room goes on with the remaining
// abilities in a message of its own.
struct LearnWork {
    bool pending;
    u8 member;
    // Index of a pair in the character's ability list, not an ability id.
    u8 nextAbility;
};
LearnWork learnWork;

// Appends the learned abilities of the character file's list from index
// from on; false when some did not fit (learnWork says where to go on).
bool AppendLearnedAbilities(const MonsterFileRecord& file, const PartyMember& m, u8 member, u32 from,
                            bool continued) {
    // Cleared up front, so after the call it is set only if this very run ran out of room.
    learnWork.pending = false;
    if (file.tables.Empty()) return true;
    const DataTable& t = file.tables[0];
    if (t.byteLists.Empty()) return true;
    const OwnedArray<u8>& list = t.byteLists[0];
    // The list holds pairs of ability id and required level: pair k lies at bytes 2k and 2k + 1.
    // The division drops an odd last byte, so 7 bytes give 3 pairs.
    u32 pairs = list.Count() / 2u;
    for (u32 k = from; k < pairs; ++k) {
        // Skips instead of stopping, so the pairs need not be sorted by level.
        if (list[k * 2 + 1] > m.level) continue;
        AbilityStatus status;
        AbilityStatusOf(&status, list[k * 2]);
        // Only a continued message can start empty here; its first line goes without the leading
        // "r" that sets later lines apart from the text before them.
        bool first = continued && !Text()[0];
        char shown[NAME_SHOWN_SIZE];
        QuoteNameForMessage(status.name, shown, sizeof shown);
        if (!AppendText(Text(), TEXT_SIZE, first ? "%s" : "r%s", shown) ||
            !AppendText(Text(), TEXT_SIZE, "%s", Sjis("を思いついた！"))) {
            // An empty message always takes one line: no name is that long.
            learnWork = {true, member, static_cast<u8>(k)};
            return false;
        }
    }
    return true;
}

// The record is emptied before loading, so nothing of an earlier character remains in it. The
// longest name, "p_255", takes 6 of the 8 bytes with its NUL.
bool LoadCharacter(u8 member, MonsterFileRecord* file) {
    char name[8];
    std::snprintf(name, sizeof name, "p_%d", member);
    *file = {};
    return gameDataLoader.LoadMonsterFile(name, file);
}

// The rest of a level-up message that did not fit.
bool ComposeLearnContinuation() {
    // The load result can be ignored: a record without tables appends nothing, the text stays
    // empty, and the false return lets the level-up walk go on.
    MonsterFileRecord file;
    LoadCharacter(learnWork.member, &file);
    Text()[0] = 0;
    AppendLearnedAbilities(file, partyBlock.members[learnWork.member], learnWork.member,
                           learnWork.nextAbility, true);
    return Text()[0] != 0;
}

// The walk over the acting members from resultCounter on: every one who can
// take experience gets it, and the first who gains a level stops the walk
// with its message.
bool ComposeNextLevelUp() {
    // The rest of the previous member's abilities comes before the walk resumes, as resultCounter
    // already points past that member.
    if (learnWork.pending && ComposeLearnContinuation()) return true;
    learnWork.pending = false;
    for (u8 i = battleState.resultCounter; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        if (!IsActingMember(i) || !StandsUnlocked(&m)) continue;
        // The returned value is used as the level before the gain. Members who stay on their level
        // have their experience by now, and the walk moves on without a message.
        u8 old = AddExperience(&m, battleState.expTotal);
        u32 gained = m.level > old ? static_cast<u32>(m.level - old) : 0;
        if (!gained) continue;
        // Saved before the message is shown, so the next call cannot give this member the
        // experience again. If member 1 gains a level, the walk resumes at 2.
        battleState.resultCounter = static_cast<u8>(i + 1);
        MonsterFileRecord file;
        bool loaded = LoadCharacter(i, &file);
        const char* name = loaded && !file.names.Empty() ? DataNameOrEmpty(file.names[0].Get())
                                                         : DataNameOrEmpty(m.name.Get());
        // A name too long for the message is cut, so the line always fits.
        char shown[NAME_SHOWN_SIZE];
        QuoteNameForMessage(name, shown, sizeof shown);
        Text()[0] = 0;
        AppendText(Text(), TEXT_SIZE, Sjis("%sはs\"%u\"レベル上がった！"), shown, gained);
        // The ability count serves as the first pair index, so pairs before it are not announced.
        // When the text fills up, learnWork keeps the place and the next call continues there.
        AppendLearnedAbilities(file, m, i, m.abilityCount, false);
        return true;
    }
    battleState.resultCounter = PARTY_SIZE;
    return false;
}

// Clears the pair in every table, because GatherDrops merges equal pairs from all of them; one
// entry left over would be handed out again with the next message.
void ForgetDrop(u8 category, u8 id) {
    for (DropTable& t : battleDropTables) {
        for (u32 j = 0; j < t.Count(); ++j)
            if (t.categories[j] == category && t.ids[j] == id) t.obtained[j] = 0;
    }
}

// Hands out the drops that fit in one message; each is forgotten by the
// tables once given, so the next message goes on with the rest.
bool ComposeDropMessage() {
    // Gathered afresh for each message: pairs already given have a zero count and drop out, which
    // is also how the phase finds its end.
    std::vector<DropPair> drops = GatherDrops();
    if (drops.empty()) return false;
    Text()[0] = 0;
    for (const DropPair& d : drops) {
        ItemFileRecord item = LoadItemRecord(d.category, d.id);
        char name[NAME_SHOWN_SIZE];
        QuoteNameForMessage(DataNameOrEmpty(item.name.Get()), name, sizeof name);
        bool first = !Text()[0];
        const char* format = first ? Sjis("%sをs\"%u\"個手に入れた") : Sjis("r%sをs\"%u\"個手に入れた");
        // Item names hold at most 255 bytes, so the first line always fits.
        bool fits = AppendText(Text(), TEXT_SIZE, format, name, static_cast<u32>(d.count));
        // The test stands before the item is given, so a drop without a line keeps its count in
        // the tables and opens the next message.
        if (!fits) break;
        ChangeItemCount(d.category, d.id, static_cast<i8>(d.count));
        ForgetDrop(d.category, d.id);
    }
    return true;
}

// The headline is itself the format string, so it must contain exactly one %s for the joke line
// and no other conversion.
void ComposeWithJoke(const char* headline, u8 table) {
    std::snprintf(Text(), TEXT_SIZE, Sjis(headline), DrawJokeLine(table));
}

void SettleVictoryMembers(bool* settled) {
    *settled = true;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        if (!IsActingMember(i)) continue;
        PartyMember& m = partyBlock.members[i];
        StopLooseAction(&m);
        // Stun goes before the state class is read, so the class below is decided without it.
        m.ailments &= static_cast<u8>(~AILMENT_STUN);
        u8 cls = GetActorStateClass(&m);
        if (cls == ACTOR_DOWN)
            m.motion = MOTION_DOWN;
        else if (cls == ACTOR_LOCKED)
            m.motion = MOTION_HURT;
        else if (cls == ACTOR_REELING)
            TickHitStun(&m);
        // The class is read again because TickHitStun may just have ended the reeling. Attached
        // actions are only waited for here; PoseVictoryMembers is what runs their routine during
        // this phase.
        if (GetActorStateClass(&m) == ACTOR_REELING || RunsAttachedAction(&m)) *settled = false;
    }
}

// Returns true when the frame's work is done, with a message up or a wait needed, and false when
// the next phase should run at once in the same call.
bool RunVictoryPhase() {
    switch (battleState.resultPhase) {
    case VICTORY_SETTLE: {
        battleState.screenAttackCount = 0;
        // Drops a continuation left from an earlier battle, which ComposeNextLevelUp would
        // otherwise show first.
        learnWork = {};
        bool settled;
        SettleVictoryMembers(&settled);
        if (!settled) return true;
        EnterPhase(VICTORY_HEADLINE);
        return false;
    }
    case VICTORY_HEADLINE:
        PlayMusic(VICTORY_MUSIC);
        for (u8 i = 0; i < PARTY_SIZE; ++i)
            if (IsActingMember(i) && StandsUnlocked(&partyBlock.members[i]))
                partyBlock.members[i].motion = MOTION_VICTORY;
        ComposeWithJoke("敵をやっつけた！！%s", JOKE_VICTORY);
        Show();
        // The phase moves on before the message is read, so the first call after resultShown is
        // cleared starts with the rewards.
        EnterPhase(VICTORY_REWARDS);
        return true;
    case VICTORY_REWARDS: {
        // A victory without experience or money still goes on to its drops.
        EnterPhase(VICTORY_LEVEL_UPS);
        if (!battleState.expTotal && !battleState.moneyTotal) return false;
        AddMoney(battleState.moneyTotal);
        char exp[64] = "", money[64] = "";
        // A zero amount leaves its part empty: with 0 experience and 50 money, only the money line
        // precedes the joke.
        if (battleState.expTotal)
            std::snprintf(exp, sizeof exp, Sjis("経験値s\"%u\"ゲット！r"), battleState.expTotal);
        if (battleState.moneyTotal)
            std::snprintf(money, sizeof money, Sjis("お金をs\"%d\"両ゲット！r"), battleState.moneyTotal);
        std::snprintf(Text(), TEXT_SIZE, "%s%s%s", exp, money, DrawJokeLine(JOKE_REWARD));
        Show();
        return true;
    }
    case VICTORY_LEVEL_UPS:
        // The phase stays put while there is something to tell, one message per call, and is left
        // only once the walk reaches the end of the party.
        if (ComposeNextLevelUp()) {
            Show();
            return true;
        }
        EnterPhase(VICTORY_DROPS);
        return false;
    case VICTORY_DROPS:
        if (ComposeDropMessage()) {
            Show();
            return true;
        }
        EnterPhase(VICTORY_DONE);
        return false;
    case VICTORY_DONE:
        // Returning true ends the loop for this call; from VICTORY_FADE on, the default case does
        // nothing but end it too.
        EnterPhase(VICTORY_FADE);
        return true;
    default:
        return true;
    }
}

// Countdown of a fallen enemy in a lost battle: it fades and goes, and
// gives nothing.
void CountDownWithoutRewards(u8 i) {
    EnemyActor& e = battleState.enemies[i];
    // With presence at 3, two calls lower it to 1 and the third resets the actor and removes its
    // object.
    if (e.presence > 1) {
        --e.presence;
        return;
    }
    ResetEnemyActor(&e);
    if (battleState.objectLayer) battleState.objectLayer->RemoveObject(FIRST_ENEMY_SLOT + i);
}

} // namespace

const char* JokeLine(u8 table, i32 value) {
    if (table > JOKE_REWARD || value < 0 || value >= JOKE_LINES) return "";
    return Sjis(JOKE_TEXTS[table][value]);
}

const char* DrawJokeLine(u8 table) {
    return JokeLine(table, platform::Random() % JOKE_ODDS);
}

// Formats twice: a first pass into no buffer measures the length, and the second writes only if
// text and NUL both fit. With size 10 and 4 bytes used, 5 more are accepted and 6 refused.
bool AppendText(char* buffer, u32 size, const char* format, ...) {
    u32 used = static_cast<u32>(std::strlen(buffer));
    if (used >= size) return false;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0 || used + static_cast<u32>(n) >= size) return false;
    // The measuring pass has used up the argument list, so it must be started again before the
    // second one.
    va_start(args, format);
    std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
    return true;
}

std::vector<DropPair> GatherDrops() {
    std::vector<DropPair> list;
    for (const DropTable& t : battleDropTables) {
        for (u32 j = 0; j < t.Count(); ++j) {
            u8 count = t.obtained[j];
            if (!count || t.categories[j] >= ITEM_CATEGORY_COUNT || t.ids[j] == NO_ITEM) continue;
            // Looked up anew for each entry, since push_back may move the elements and leave an
            // older pointer dangling.
            DropPair* found = nullptr;
            for (DropPair& p : list)
                if (p.category == t.categories[j] && p.id == t.ids[j]) found = &p;
            if (!found) {
                list.push_back({t.categories[j], t.ids[j], 0});
                found = &list.back();
            }
            // Summed in 32 bits before the cap, so the byte cannot wrap: 10 and 9 make 19, stored
            // as 15.
            u32 sum = found->count + count;
            found->count = static_cast<u8>(sum > ITEM_QUANTITY_LIMIT ? ITEM_QUANTITY_LIMIT : sum);
        }
    }
    return list;
}

void BeginEscape() {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        if (!IsActingMember(i)) continue;
        PartyMember& m = partyBlock.members[i];
        m.motion = StillPose(&m, MOTION_WALK);
        // Unlike the settling phases, an escape cancels attached actions too, so there is nothing
        // to wait for and the message is composed in the same call.
        CancelAction(&m);
        UpdateMemberAnimation(&m);
    }
    for (EnemyActor& e : battleState.enemies) {
        if (!e.presence) continue;
        e.motion = e.hp == 0 || (e.ailments & LOCKED_IN_PLACE) ? MOTION_HURT : MOTION_STAND;
        CancelAction(&e);
        UpdateEnemyAnimation(&e);
    }
    ComposeWithJoke("逃げ出した・・・%s", JOKE_ESCAPE);
    Show();
    battleState.resultPhase = ESCAPE_MESSAGE;
}

void PoseVictoryMembers() {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        if (!IsActingMember(i)) continue;
        PartyMember& m = partyBlock.members[i];
        StepActorPhysics(&m);
        // While settling, acting members have their action routine run here and the others take a
        // still pose; from the headline on, everyone who is neither down nor locked holds the
        // victory pose.
        if (battleState.resultPhase == VICTORY_SETTLE) {
            if (GetActorStateClass(&m) == ACTOR_ACTING)
                RunActionRoutine(&m);
            else
                m.motion = StillPose(&m, MOTION_STAND);
        } else {
            m.motion = StillPose(&m, MOTION_VICTORY);
        }
    }
}

void RunVictoryPhases() {
    if (battleState.resultShown) return;
    while (!RunVictoryPhase()) {
    }
    battleState.resultReveal = 0;
}

void PoseDefeatEnemies() {
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (IsActingMember(i)) StepActorPhysics(&partyBlock.members[i]);
    for (EnemyActor& e : battleState.enemies) {
        if (!e.presence) continue;
        StepActorPhysics(&e);
        // Acting enemies are left out, so the pose does not overwrite the motion of an action that
        // is still running in DEFEAT_SETTLE.
        if (GetActorStateClass(&e) != ACTOR_ACTING)
            e.motion = (e.ailments & LOCKED_IN_PLACE) ? MOTION_HURT : MOTION_STAND;
    }
}

void RunDefeatPhases() {
    if (battleState.resultShown) return;
    switch (battleState.resultPhase) {
    case DEFEAT_SETTLE: {
        bool settled = true;
        for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
            EnemyActor& e = battleState.enemies[i];
            if (!e.presence) continue;
            StopLooseAction(&e);
            u8 cls = GetActorStateClass(&e);
            if (cls == ACTOR_DOWN) {
                CountDownWithoutRewards(i);
                // Presence is read again after the countdown: a fallen enemy holds up the message
                // until it is gone.
                if (e.presence) settled = false;
                continue;
            }
            if (cls == ACTOR_ACTING)
                RunActionRoutine(&e);
            else if (cls == ACTOR_REELING)
                TickHitStun(&e);
            else if (cls == ACTOR_LOCKED)
                e.motion = MOTION_HURT;
            UpdateEnemyAnimation(&e);
            if (GetActorStateClass(&e) == ACTOR_REELING || RunsAttachedAction(&e)) settled = false;
        }
        if (!settled) break;
        EnterPhase(DEFEAT_MESSAGE);
        [[fallthrough]];
    }
    case DEFEAT_MESSAGE:
        ComposeWithJoke("全滅した・・・%s", JOKE_DEFEAT);
        Show();
        // This in-between phase is reached only after the message is dismissed; it then enters the
        // fade through EnterPhase, which sets the counter to 0.
        battleState.resultPhase = DEFEAT_MESSAGE + 1;
        break;
    case DEFEAT_MESSAGE + 1:
        EnterPhase(DEFEAT_FADE);
        break;
    default:
        break;
    }
    battleState.resultReveal = 0;
}

bool StepResultFade() {
    if (battleState.resultCounter >= 255) return true;
    // Added in 32 bits and then clamped, so a level near the top cannot wrap. From 0, 17 calls of
    // 15 reach 255, and the call after that returns true.
    u32 level = battleState.resultCounter + RESULT_FADE_STEP;
    battleState.resultCounter = static_cast<u8>(level > 255 ? 255 : level);
    return false;
}
