/*
 * Answers what an ability is called, what it costs and how it is aimed, from a table fixed when
 * the program is built. The rows are constexpr and sit at the index equal to their id, so a
 * look-up is a bounds check and one array access, and the compiler refuses a table whose order has
 * slipped. GetAbilityStatus copies a whole row into a status the caller owns, turning its texts
 * from UTF-8 into CP932 on the way. AbilityNameOf goes through it for the name alone, while
 * AbilityCostOf reads the numbers straight from the row. An id past the end takes one path from
 * all three: an error log, a beep and the closing of the main window, after which the caller still
 * gets a blank answer.
 */
#include "actions/ability_table.h"

#include <cstdio>

#include "base/file_stream.h"
#include "base/string_util.h"
#include "gamedata/ability_ids.h"
#include "platform/encoding.h"
#include "platform/window.h"

namespace {

// The texts are written here as UTF-8 and handed out as CP932.
struct AbilityRow {
    u8 id; // the row's own place, by the name the demo gives it too
    // Set in every row. GetAbilityStatus passes it to the conversion without a null test, so a new
    // row needs a name.
    const char* name;
    // Null from ABILITY_CLEAVE to the end of the table; the rows before that all have a text. Line
    // breaks inside a text are a plain \n.
    const char* description;
    // The values are single bits, or two together: ABILITY_SHADOW_SNIPE has 0x0C, which is 0x04
    // and 0x08. It is 0x00 in every row without a description, and also in a few described ones
    // such as ABILITY_TELEPORT.
    u8 usableBy;
    // A small number from 0x00 to 0x03 rather than a set of bits. It is handed out twice, in the
    // full status and beside the cost in AbilityCostOf, and both read it from here.
    u8 targetKind;
    // Needs sixteen bits: ABILITY_CALAMITY costs 1450, far over the 255 a u8 could hold.
    u16 apCost;
    // Bits that can be combined: 0x10C is 0x100, 0x08 and 0x04 together. The ninth bit is in use,
    // so the mask does not fit a u8. Every row without a description has 0x000.
    u16 elementMask;
};

// One row per id, in order; each row names its id, and the check below
// holds every name to its place.
// clang-format off
constexpr AbilityRow ABILITY_ROWS[ABILITY_COUNT] = {
    {.id = ABILITY_KI_FIST, .name = "気功拳", .description = "気功を使った技。\n通常のパンチより強力！", .usableBy = 0x01, .targetKind = 0x00, .apCost = 5, .elementMask = 0x001},
    {.id = ABILITY_FULL_SWING, .name = "振り切り斬", .description = "気合で刀を振り切る。\n腕力に左右される。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 9, .elementMask = 0x000},
    {.id = ABILITY_CHARGING_CUT, .name = "特攻斬", .description = "相手に一気に接近し、斬りつける。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 12, .elementMask = 0x000},
    {.id = ABILITY_FLURRY_FIST, .name = "乱舞拳", .description = "連続で拳を叩き込む技。", .usableBy = 0x01, .targetKind = 0x00, .apCost = 20, .elementMask = 0x001},
    {.id = ABILITY_WAVE_SLASH, .name = "波動斬", .description = "刀に気を送り込み振り下ろすことで波動を放つ技。\n離れた敵を狙うことができる。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 35, .elementMask = 0x004},
    {.id = ABILITY_DEATH_BLADE, .name = "滅殺刀", .description = "急所を狙い、一撃で相手を倒す技。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 50, .elementMask = 0x000},
    {.id = ABILITY_WAVE_CHAIN_SLASH, .name = "波動連斬", .description = "波動斬の強化版。\n敵に当たっても波動が消えない！", .usableBy = 0x02, .targetKind = 0x02, .apCost = 175, .elementMask = 0x004},
    {.id = ABILITY_BURST_SHOT, .name = "爆裂弾", .description = "銃を使った技。\n敵に当たった瞬間爆発する。", .usableBy = 0x04, .targetKind = 0x02, .apCost = 60, .elementMask = 0x10C},
    {.id = ABILITY_FALLING_SLASH, .name = "落断斬", .description = "上空から斬りつける技。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 7, .elementMask = 0x000},
    {.id = ABILITY_SPIN_SLASH, .name = "回転斬り", .description = "回転しながら斬りつけ、周りの敵を一掃する技。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 9, .elementMask = 0x000},
    {.id = ABILITY_FRENZY_SLASH, .name = "乱激斬", .description = "斬って斬って斬りまくる！", .usableBy = 0x02, .targetKind = 0x02, .apCost = 23, .elementMask = 0x000},
    {.id = ABILITY_BLAST_BLADE, .name = "爆雷刀", .description = "前方の敵を爆風により消し去る技。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 150, .elementMask = 0x14C},
    {.id = ABILITY_WHITE_SHOT, .name = "白輝弾", .description = "白く輝く弾丸を撃つ技。", .usableBy = 0x04, .targetKind = 0x02, .apCost = 62, .elementMask = 0x009},
    {.id = ABILITY_RIFT_BLADE, .name = "破界刀", .description = "空間を切り裂くほどの波動を放つ。\nその威力は念動力に左右される。", .usableBy = 0x02, .targetKind = 0x03, .apCost = 295, .elementMask = 0x002},
    {.id = ABILITY_DEMON_CLEAVER, .name = "断魔剣", .description = "悪しき者を断ち切る刃。\nこれぞ、正義の技！", .usableBy = 0x02, .targetKind = 0x02, .apCost = 193, .elementMask = 0x008},
    {.id = ABILITY_HOLY_SHOT, .name = "聖光弾", .description = "聖なる光を放つ弾丸を撃ちだす。", .usableBy = 0x04, .targetKind = 0x02, .apCost = 100, .elementMask = 0x10C},
    {.id = ABILITY_RADIANT_SLASH, .name = "光輝斬", .description = "強力な光の波動により敵を切り裂く。", .usableBy = 0x02, .targetKind = 0x03, .apCost = 500, .elementMask = 0x008},
    {.id = ABILITY_PEERLESS_FIST, .name = "天下の拳", .description = "天下一品の拳。\n「すばらしい・・・」", .usableBy = 0x01, .targetKind = 0x00, .apCost = 4, .elementMask = 0x001},
    {.id = ABILITY_PEERLESS_GLAIVE, .name = "天下の長刀", .description = "天下一品の長刀技。\n「美しい・・・」", .usableBy = 0x02, .targetKind = 0x02, .apCost = 7, .elementMask = 0x000},
    {.id = ABILITY_CURSE, .name = "呪", .description = "執念により相手を祟る。\n「おぞましい・・・」", .usableBy = 0x10, .targetKind = 0x01, .apCost = 45, .elementMask = 0x002},
    {.id = ABILITY_GLAIVE_DANCE, .name = "長刀の舞", .description = "長刀による舞。\n「神々（こうごう）しい・・・」", .usableBy = 0x02, .targetKind = 0x02, .apCost = 26, .elementMask = 0x000},
    {.id = ABILITY_PEERLESS_BULLET, .name = "天下の弾丸", .description = "天下一品の弾丸。\n「新しい・・・」（？）", .usableBy = 0x04, .targetKind = 0x02, .apCost = 44, .elementMask = 0x10D},
    {.id = ABILITY_CALAMITY, .name = "天災", .description = "天下の災い。\n「恐ろしい・・・」", .usableBy = 0x10, .targetKind = 0x01, .apCost = 1450, .elementMask = 0x1D8},
    {.id = ABILITY_TARGO_ATTACK, .name = "タルゴの攻撃", .description = "タルゴによる攻撃。\n「勇ましい・・・」", .usableBy = 0x10, .targetKind = 0x01, .apCost = 420, .elementMask = 0x001},
    {.id = ABILITY_MUSKET_SQUAD, .name = "足軽鉄砲隊", .description = "足軽鉄砲隊による攻撃。\n「なつかしい・・・」", .usableBy = 0x10, .targetKind = 0x01, .apCost = 600, .elementMask = 0x001},
    {.id = ABILITY_LEGENDARY_SHURIKEN, .name = "伝説の手裏剣", .description = "伝説になっている手裏剣技。", .usableBy = 0x01, .targetKind = 0x00, .apCost = 6, .elementMask = 0x009},
    {.id = ABILITY_RISKY_SCROLL, .name = "危ない巻物", .description = "なにやら怪しい巻物。", .usableBy = 0x01, .targetKind = 0x00, .apCost = 12, .elementMask = 0x10D},
    {.id = ABILITY_TELEPORT, .name = "空間転移", .description = "ロックしている敵のそばに移動する。", .usableBy = 0x00, .targetKind = 0x00, .apCost = 26, .elementMask = 0x000},
    {.id = ABILITY_CLONE_SWORD, .name = "分身剣", .description = "分身して敵を切り裂く。\n「分身なんてしてる？」\n「どう見てもしてないよねぇ・・・」", .usableBy = 0x02, .targetKind = 0x02, .apCost = 37, .elementMask = 0x000},
    {.id = ABILITY_DETONATION, .name = "爆破", .description = "何かが爆発する…", .usableBy = 0x00, .targetKind = 0x00, .apCost = 75, .elementMask = 0x104},
    {.id = ABILITY_SHADOW_SNIPE, .name = "影撃ち", .description = "どこからともなく狙撃する。", .usableBy = 0x0C, .targetKind = 0x02, .apCost = 75, .elementMask = 0x000},
    {.id = ABILITY_SHURIKEN_BARRAGE, .name = "手裏剣乱れ投げ", .description = "手裏剣をとにかく投げる。\n説明も投げやり・・・", .usableBy = 0x01, .targetKind = 0x00, .apCost = 133, .elementMask = 0x001},
    {.id = ABILITY_LIGHT_KUNAI, .name = "光のくない", .description = "光っているくないによる攻撃。", .usableBy = 0x02, .targetKind = 0x02, .apCost = 39, .elementMask = 0x008},
    {.id = ABILITY_GREAT_SCROLL, .name = "大きな巻物", .description = "それはそれは、大きな、大きな、巻物でした。", .usableBy = 0x10, .targetKind = 0x01, .apCost = 466, .elementMask = 0x001},
    {.id = ABILITY_ODD_SHURIKEN, .name = "珍種の手裏剣", .description = "へんてこな手裏剣。\n説明もへんてこ。", .usableBy = 0x01, .targetKind = 0x00, .apCost = 425, .elementMask = 0x001},
    {.id = ABILITY_CLEAVE, .name = "一刀両断", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 6, .elementMask = 0x000},
    {.id = ABILITY_BITE, .name = "噛付き", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 4, .elementMask = 0x000},
    {.id = ABILITY_HOWL, .name = "遠吠え", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 37, .elementMask = 0x000},
    {.id = ABILITY_TRIPLE_THRUST, .name = "三連突き", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 24, .elementMask = 0x000},
    {.id = ABILITY_ICE_FANG, .name = "氷牙", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 33, .elementMask = 0x000},
    {.id = ABILITY_VENOM, .name = "毒液", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 8, .elementMask = 0x000},
    {.id = ABILITY_FIRE_CHAIN, .name = "連火", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 7, .elementMask = 0x000},
    {.id = ABILITY_LIGHTNING_DROP, .name = "稲妻落とし", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 14, .elementMask = 0x000},
    {.id = ABILITY_SUPER_FIST, .name = "超拳", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 5, .elementMask = 0x000},
    {.id = ABILITY_FIST_WAVE, .name = "拳波", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 160, .elementMask = 0x000},
    {.id = ABILITY_VULCAN, .name = "バルカン", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 17, .elementMask = 0x000},
    {.id = ABILITY_CANNON, .name = "大砲", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 25, .elementMask = 0x000},
    {.id = ABILITY_LASER_GUN, .name = "レーザーガン", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 152, .elementMask = 0x000},
    {.id = ABILITY_BEAM_CANNON, .name = "ビームキャノン", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 185, .elementMask = 0x000},
    {.id = ABILITY_SUPER_GRAVITY, .name = "超重力", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 267, .elementMask = 0x000},
    {.id = ABILITY_HEADWIND, .name = "逆風", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 84, .elementMask = 0x000},
    {.id = ABILITY_WIND_GOD, .name = "風神", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 273, .elementMask = 0x000},
    {.id = ABILITY_HOLY_SUN, .name = "聖なる太陽", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 453, .elementMask = 0x000},
    {.id = ABILITY_BUSTER_UPPER, .name = "バスターアッパー", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 2, .elementMask = 0x000},
    {.id = ABILITY_FALLING_KNUCKLE, .name = "フォーリングナックル", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 6, .elementMask = 0x000},
    {.id = ABILITY_BLASTER_KNUCKLE, .name = "ブラスターナックル", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 22, .elementMask = 0x000},
    {.id = ABILITY_WAVE_CRUSHER_FIST, .name = "連波破砕拳", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 20, .elementMask = 0x000},
    {.id = ABILITY_WIND_SLASH, .name = "ウィンドスラッシュ", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 5, .elementMask = 0x000},
    {.id = ABILITY_THROUGH_SHOT, .name = "スルーショット", .description = nullptr, .usableBy = 0x00, .targetKind = 0x02, .apCost = 7, .elementMask = 0x000},
    {.id = ABILITY_SUNDERING_CUT, .name = "破断斬", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 15, .elementMask = 0x000},
    {.id = ABILITY_PHANTOM_RUSH, .name = "ファントムラッシュ", .description = nullptr, .usableBy = 0x00, .targetKind = 0x02, .apCost = 8, .elementMask = 0x000},
    {.id = ABILITY_BEAM_BLADE, .name = "ビームブレード", .description = nullptr, .usableBy = 0x00, .targetKind = 0x02, .apCost = 5, .elementMask = 0x000},
    {.id = ABILITY_SHADOW_BLIZZARD, .name = "シャドウブリザード", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 245, .elementMask = 0x000},
    {.id = ABILITY_FLAME_CLUSTER, .name = "フレイムクラスター", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 67, .elementMask = 0x000},
    {.id = ABILITY_PHOTON_CANNON, .name = "フォトンキャノン", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 20, .elementMask = 0x000},
    {.id = ABILITY_LIGHTNING, .name = "ライトニング", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 250, .elementMask = 0x000},
    {.id = ABILITY_MISSILE, .name = "ミサイル", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 45, .elementMask = 0x000},
    {.id = ABILITY_PLASMA_FIELD, .name = "プラズマフィールド", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 33, .elementMask = 0x000},
    {.id = ABILITY_PULSAR, .name = "パルサー", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 275, .elementMask = 0x000},
    {.id = ABILITY_PLUS, .name = "＋", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 27, .elementMask = 0x000},
    {.id = ABILITY_EARTHQUAKE, .name = "アースクエイク", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 186, .elementMask = 0x000},
    {.id = ABILITY_DEAD_TANK, .name = "デッドタンク", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 216, .elementMask = 0x000},
    {.id = ABILITY_FLARE_TORNADO, .name = "フレアトルネード", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 95, .elementMask = 0x000},
    {.id = ABILITY_LIGHT_PILLAR, .name = "光柱", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 64, .elementMask = 0x000},
    {.id = ABILITY_LIGHT_WAVE, .name = "ライトウェーブ", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 47, .elementMask = 0x000},
    {.id = ABILITY_DARK_BLASTER, .name = "ダークブラスター", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 85, .elementMask = 0x000},
    {.id = ABILITY_MASTER_SCISSORS, .name = "マスターシザース", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 3, .elementMask = 0x000},
    {.id = ABILITY_GLYPHS_F, .name = "Ｆ→＋０", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 35, .elementMask = 0x000},
    {.id = ABILITY_GLYPHS_MARS, .name = "♂×＠∝", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 67, .elementMask = 0x000},
    {.id = ABILITY_GLYPHS_STAR, .name = "☆□ａＡ▽", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 150, .elementMask = 0x000},
    {.id = ABILITY_GLYPHS_FIVE, .name = "５％∞○×△", .description = nullptr, .usableBy = 0x00, .targetKind = 0x00, .apCost = 132, .elementMask = 0x000},
};
// clang-format on

constexpr bool EveryRowInItsPlace() {
    // The counter is a u8 like the ids themselves, so the loop can end only while ABILITY_COUNT is
    // at most 255; at 256 the counter would wrap to 0 before reaching it.
    for (u8 id = 0; id < ABILITY_COUNT; ++id)
        if (ABILITY_ROWS[id].id != id) return false;
    // Reached only when each index held its own id. Were the rows of ABILITY_KI_FIST and
    // ABILITY_FULL_SWING swapped, index 0 would already have returned false.
    return true;
}
// Look-ups index the table by id and never search it, so a shifted row would give one ability
// another's name and cost without any sign at run time; this stops the build instead. It catches a
// forgotten last row too: the array is sized by ABILITY_COUNT, a row left out is filled with
// zeros, and its id 0 does not match its index.
static_assert(EveryRowInItsPlace(), "an ability row out of its place: its named id is not its index");
// An ability added at the end therefore needs its id, its row and ABILITY_COUNT changed together,
// and this line moved on to the new last name.
static_assert(ABILITY_GLYPHS_FIVE + 1 == ABILITY_COUNT, "the named abilities and the table end together");

// The common end of every look-up with an id outside the table. It returns normally after asking
// for the window to close, so callers must still have something valid to hand back.
void ReportUnknownAbility(u8 id) {
    FileStream log;
    // A log that cannot be created is not reported; the game closes anyway.
    if (OpenErrorLog("err_ablt_getst", &log)) {
        // Three digits and the terminator, enough for the largest u8, 255.
        char number[4];
        // The cast gives %u the unsigned int it expects, as a u8 passed through the variable
        // arguments would be promoted to int.
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(id));
        // The log is written in CP932 with its line ends spelled out as \r\n. The heading is
        // followed by an empty line.
        log.WriteString(platform::Sjis("アビリティステータス取得のエラー\r\n\r\n"));
        // Digits have the same bytes in ASCII and CP932, so the number needs no conversion. It
        // comes before the next text because that text continues the sentence from it.
        log.WriteString(number);
        log.WriteString(platform::Sjis("を取得しようとしたが、発見できなかった\r\n"));
        // Inside the branch, so only a log that was opened is closed.
        log.CloseWrite();
    }
    // Outside the branch, so the beep and the closing happen whether or not the log could be
    // written.
    platform::MessageBeep(platform::MB_ICONHAND);
    SystemHelper().CloseMainWindow();
}

} // namespace

// Overwrites the whole of out, which must not be null, and returns the same pointer so that a call
// can be read from directly, as AbilityNameOf does. For ABILITY_WAVE_SLASH it gives a cost of 35,
// target kind 0x02 and element mask 0x004.
AbilityStatus* GetAbilityStatus(AbilityStatus* out, u8 id) {
    *out = AbilityStatus{};
    // Set before the id is checked, so that an unknown id leaves an empty name and not a null one,
    // and callers can use the name as text without a test.
    out->name = "";
    // Must come before the table is touched, since the id is used as an index as it stands. The id
    // is unsigned, so the upper bound is the only one to check.
    if (id >= ABILITY_COUNT) {
        ReportUnknownAbility(id);
        return out;
    }
    // A reference into the constant table, so nothing is copied until the fields are taken one by
    // one below.
    const AbilityRow& row = ABILITY_ROWS[id];
    out->name = platform::Sjis(row.name);
    // A missing description stays null and is not turned into an empty text, so callers have to
    // test it before reading it, unlike the name.
    out->description = row.description ? platform::Sjis(row.description) : nullptr;
    out->usableBy = row.usableBy;
    out->targetKind = row.targetKind;
    out->apCost = row.apCost;
    out->elementMask = row.elementMask;
    return out;
}

// The status is local, but the pointer returned is not into it: it is the converted text or, for
// an unknown id, the empty literal. The unknown id is reported on the way as in any look-up.
const char* AbilityNameOf(u8 id) {
    AbilityStatus status;
    return GetAbilityStatus(&status, id)->name;
}

// Takes the two numbers directly from the row, which spares converting the name and description
// when only the cost and the aim are wanted.
AbilityCost AbilityCostOf(u8 id) {
    if (id >= ABILITY_COUNT) {
        // Broken data: the same report and close as any other look-up.
        AbilityStatus unknown;
        GetAbilityStatus(&unknown, id);
        // Reached once the report has been made; the status filled above is dropped, and the
        // caller gets a default AbilityCost.
        return {};
    }
    // Filled by position, the cost first and the target kind second, so the order has to follow
    // the fields of AbilityCost. ABILITY_RIFT_BLADE gives 295 and 0x03.
    return {ABILITY_ROWS[id].apCost, ABILITY_ROWS[id].targetKind};
}
