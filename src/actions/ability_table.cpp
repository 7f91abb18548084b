#include "actions/ability_table.h"

#include <cstdio>

#include "base/file_stream.h"
#include "base/string_util.h"
#include "platform/encoding.h"
#include "platform/window.h"

namespace {

// The texts are written here as UTF-8 and handed out as CP932.
struct AbilityRow {
    const char* name;
    const char* description;
    u8 usableBy;
    u8 targetKind;
    u16 apCost;
    u16 elementMask;
};

// One row per id, in order: name, description, usable by, target kind, AP
// cost, element mask.
// clang-format off
constexpr AbilityRow ABILITY_ROWS[ABILITY_COUNT] = {
    {"気功拳", "気功を使った技。\n通常のパンチより強力！", 0x01, 0x00, 5, 0x001}, // 0
    {"振り切り斬", "気合で刀を振り切る。\n腕力に左右される。", 0x02, 0x02, 9, 0x000}, // 1
    {"特攻斬", "相手に一気に接近し、斬りつける。", 0x02, 0x02, 12, 0x000}, // 2
    {"乱舞拳", "連続で拳を叩き込む技。", 0x01, 0x00, 20, 0x001}, // 3
    {"波動斬", "刀に気を送り込み振り下ろすことで波動を放つ技。\n離れた敵を狙うことができる。", 0x02, 0x02, 35, 0x004}, // 4
    {"滅殺刀", "急所を狙い、一撃で相手を倒す技。", 0x02, 0x02, 50, 0x000}, // 5
    {"波動連斬", "波動斬の強化版。\n敵に当たっても波動が消えない！", 0x02, 0x02, 175, 0x004}, // 6
    {"爆裂弾", "銃を使った技。\n敵に当たった瞬間爆発する。", 0x04, 0x02, 60, 0x10C}, // 7
    {"落断斬", "上空から斬りつける技。", 0x02, 0x02, 7, 0x000}, // 8
    {"回転斬り", "回転しながら斬りつけ、周りの敵を一掃する技。", 0x02, 0x02, 9, 0x000}, // 9
    {"乱激斬", "斬って斬って斬りまくる！", 0x02, 0x02, 23, 0x000}, // 10
    {"爆雷刀", "前方の敵を爆風により消し去る技。", 0x02, 0x02, 150, 0x14C}, // 11
    {"白輝弾", "白く輝く弾丸を撃つ技。", 0x04, 0x02, 62, 0x009}, // 12
    {"破界刀", "空間を切り裂くほどの波動を放つ。\nその威力は念動力に左右される。", 0x02, 0x03, 295, 0x002}, // 13
    {"断魔剣", "悪しき者を断ち切る刃。\nこれぞ、正義の技！", 0x02, 0x02, 193, 0x008}, // 14
    {"聖光弾", "聖なる光を放つ弾丸を撃ちだす。", 0x04, 0x02, 100, 0x10C}, // 15
    {"光輝斬", "強力な光の波動により敵を切り裂く。", 0x02, 0x03, 500, 0x008}, // 16
    {"天下の拳", "天下一品の拳。\n「すばらしい・・・」", 0x01, 0x00, 4, 0x001}, // 17
    {"天下の長刀", "天下一品の長刀技。\n「美しい・・・」", 0x02, 0x02, 7, 0x000}, // 18
    {"呪", "執念により相手を祟る。\n「おぞましい・・・」", 0x10, 0x01, 45, 0x002}, // 19
    {"長刀の舞", "長刀による舞。\n「神々（こうごう）しい・・・」", 0x02, 0x02, 26, 0x000}, // 20
    {"天下の弾丸", "天下一品の弾丸。\n「新しい・・・」（？）", 0x04, 0x02, 44, 0x10D}, // 21
    {"天災", "天下の災い。\n「恐ろしい・・・」", 0x10, 0x01, 1450, 0x1D8}, // 22
    {"タルゴの攻撃", "タルゴによる攻撃。\n「勇ましい・・・」", 0x10, 0x01, 420, 0x001}, // 23
    {"足軽鉄砲隊", "足軽鉄砲隊による攻撃。\n「なつかしい・・・」", 0x10, 0x01, 600, 0x001}, // 24
    {"伝説の手裏剣", "伝説になっている手裏剣技。", 0x01, 0x00, 6, 0x009}, // 25
    {"危ない巻物", "なにやら怪しい巻物。", 0x01, 0x00, 12, 0x10D}, // 26
    {"空間転移", "ロックしている敵のそばに移動する。", 0x00, 0x00, 26, 0x000}, // 27
    {"分身剣", "分身して敵を切り裂く。\n「分身なんてしてる？」\n「どう見てもしてないよねぇ・・・」", 0x02, 0x02, 37, 0x000}, // 28
    {"爆破", "何かが爆発する…", 0x00, 0x00, 75, 0x104}, // 29
    {"影撃ち", "どこからともなく狙撃する。", 0x0C, 0x02, 75, 0x000}, // 30
    {"手裏剣乱れ投げ", "手裏剣をとにかく投げる。\n説明も投げやり・・・", 0x01, 0x00, 133, 0x001}, // 31
    {"光のくない", "光っているくないによる攻撃。", 0x02, 0x02, 39, 0x008}, // 32
    {"大きな巻物", "それはそれは、大きな、大きな、巻物でした。", 0x10, 0x01, 466, 0x001}, // 33
    {"珍種の手裏剣", "へんてこな手裏剣。\n説明もへんてこ。", 0x01, 0x00, 425, 0x001}, // 34
    {"一刀両断", nullptr, 0x00, 0x00, 6, 0x000}, // 35
    {"噛付き", nullptr, 0x00, 0x00, 4, 0x000}, // 36
    {"遠吠え", nullptr, 0x00, 0x00, 37, 0x000}, // 37
    {"三連突き", nullptr, 0x00, 0x00, 24, 0x000}, // 38
    {"氷牙", nullptr, 0x00, 0x00, 33, 0x000}, // 39
    {"毒液", nullptr, 0x00, 0x00, 8, 0x000}, // 40
    {"連火", nullptr, 0x00, 0x00, 7, 0x000}, // 41
    {"稲妻落とし", nullptr, 0x00, 0x00, 14, 0x000}, // 42
    {"超拳", nullptr, 0x00, 0x00, 5, 0x000}, // 43
    {"拳波", nullptr, 0x00, 0x00, 160, 0x000}, // 44
    {"バルカン", nullptr, 0x00, 0x00, 17, 0x000}, // 45
    {"大砲", nullptr, 0x00, 0x00, 25, 0x000}, // 46
    {"レーザーガン", nullptr, 0x00, 0x00, 152, 0x000}, // 47
    {"ビームキャノン", nullptr, 0x00, 0x00, 185, 0x000}, // 48
    {"超重力", nullptr, 0x00, 0x00, 267, 0x000}, // 49
    {"逆風", nullptr, 0x00, 0x00, 84, 0x000}, // 50
    {"風神", nullptr, 0x00, 0x00, 273, 0x000}, // 51
    {"聖なる太陽", nullptr, 0x00, 0x00, 453, 0x000}, // 52
    {"バスターアッパー", nullptr, 0x00, 0x00, 2, 0x000}, // 53
    {"フォーリングナックル", nullptr, 0x00, 0x00, 6, 0x000}, // 54
    {"ブラスターナックル", nullptr, 0x00, 0x00, 22, 0x000}, // 55
    {"連波破砕拳", nullptr, 0x00, 0x00, 20, 0x000}, // 56
    {"ウィンドスラッシュ", nullptr, 0x00, 0x00, 5, 0x000}, // 57
    {"スルーショット", nullptr, 0x00, 0x02, 7, 0x000}, // 58
    {"破断斬", nullptr, 0x00, 0x00, 15, 0x000}, // 59
    {"ファントムラッシュ", nullptr, 0x00, 0x02, 8, 0x000}, // 60
    {"ビームブレード", nullptr, 0x00, 0x02, 5, 0x000}, // 61
    {"シャドウブリザード", nullptr, 0x00, 0x00, 245, 0x000}, // 62
    {"フレイムクラスター", nullptr, 0x00, 0x00, 67, 0x000}, // 63
    {"フォトンキャノン", nullptr, 0x00, 0x00, 20, 0x000}, // 64
    {"ライトニング", nullptr, 0x00, 0x00, 250, 0x000}, // 65
    {"ミサイル", nullptr, 0x00, 0x00, 45, 0x000}, // 66
    {"プラズマフィールド", nullptr, 0x00, 0x00, 33, 0x000}, // 67
    {"パルサー", nullptr, 0x00, 0x00, 275, 0x000}, // 68
    {"＋", nullptr, 0x00, 0x00, 27, 0x000}, // 69
    {"アースクエイク", nullptr, 0x00, 0x00, 186, 0x000}, // 70
    {"デッドタンク", nullptr, 0x00, 0x00, 216, 0x000}, // 71
    {"フレアトルネード", nullptr, 0x00, 0x00, 95, 0x000}, // 72
    {"光柱", nullptr, 0x00, 0x00, 64, 0x000}, // 73
    {"ライトウェーブ", nullptr, 0x00, 0x00, 47, 0x000}, // 74
    {"ダークブラスター", nullptr, 0x00, 0x00, 85, 0x000}, // 75
    {"マスターシザース", nullptr, 0x00, 0x00, 3, 0x000}, // 76
    {"Ｆ→＋０", nullptr, 0x00, 0x00, 35, 0x000}, // 77
    {"♂×＠∝", nullptr, 0x00, 0x00, 67, 0x000}, // 78
    {"☆□ａＡ▽", nullptr, 0x00, 0x00, 150, 0x000}, // 79
    {"５％∞○×△", nullptr, 0x00, 0x00, 132, 0x000}, // 80
};
// clang-format on

void ReportUnknownAbility(u8 id) {
    FileStream log;
    // A log that cannot be created is not reported; the game closes anyway.
    if (OpenErrorLog("err_ablt_getst", &log)) {
        char number[4];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(id));
        log.WriteString(platform::Sjis("アビリティステータス取得のエラー\r\n\r\n"));
        log.WriteString(number);
        log.WriteString(platform::Sjis("を取得しようとしたが、発見できなかった\r\n"));
        log.CloseWrite();
    }
    platform::MessageBeep(platform::MB_ICONHAND);
    SystemHelper().CloseMainWindow();
}

} // namespace

AbilityStatus* GetAbilityStatus(AbilityStatus* out, u8 id) {
    *out = AbilityStatus{};
    out->name = "";
    if (id >= ABILITY_COUNT) {
        ReportUnknownAbility(id);
        return out;
    }
    const AbilityRow& row = ABILITY_ROWS[id];
    out->name = platform::Sjis(row.name);
    out->description = row.description ? platform::Sjis(row.description) : nullptr;
    out->usableBy = row.usableBy;
    out->targetKind = row.targetKind;
    out->apCost = row.apCost;
    out->elementMask = row.elementMask;
    return out;
}

const char* AbilityNameOf(u8 id) {
    AbilityStatus status;
    return GetAbilityStatus(&status, id)->name;
}

AbilityCost AbilityCostOf(u8 id) {
    if (id >= ABILITY_COUNT) {
        // Broken data: the same report and close as any other look-up.
        AbilityStatus unknown;
        GetAbilityStatus(&unknown, id);
        return {};
    }
    return {ABILITY_ROWS[id].apCost, ABILITY_ROWS[id].targetKind};
}
