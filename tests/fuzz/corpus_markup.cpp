// Seeds for the message-markup target: plain text, every code with and
// without its closing quote, variables, pages and faces.
#include <string>
#include <vector>

#include "corpus.h"
#include "platform/encoding.h"

namespace {
void Seed(const char* name, const char* utf8, const char* rawTail = "") {
    std::string bytes = platform::Utf8ToCp932(utf8) + rawTail;
    fuzz_corpus::WriteSeed(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}
} // namespace

FUZZ_CORPUS(markup) {
    Seed("plain", "旅の者よ、よくぞ参った。");
    Seed("lines", "一行目r二行目r三行目r四行目");
    Seed("colour", "c\"ffd040\"北の洞窟c には魔物が棲む");
    Seed("colour_alpha", "c\"80ff0000\"赤c\"\"白");
    Seed("variable", "所持金\\\"1\"円です。\\円");
    Seed("waits", "あ-い.\"3\"う*\"2\"え^お");
    Seed("single_byte", "s\"ABC 123\"ですs");
    Seed("face", "f\"ＭＳ ゴシック\"顔が変わる");
    Seed("unclosed", "c\"ffd040北の");
    Seed("lead_byte_end", "あいう", "\x82");
}
