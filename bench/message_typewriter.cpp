// The typewriter redraws its whole page every frame; this measures that
// logic alone (markup, grid, reveal) on a canvas that draws nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/message_window.h"
#include "graphics/screen.h"
#include "platform/encoding.h"

namespace {

class NullCanvas : public MessageCanvas {
  public:
    void BeginText() override {}
    void EndText() override {}
    void SetTextColor(u32 argb) override { benchmark::DoNotOptimize(argb); }
    void ChangeFace(const char* face) override { benchmark::DoNotOptimize(face); }
    void DrawPiece(const char* text, i32 x, i32 y) override {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(x + y);
    }
    void DrawCursor(f32 x, f32 y, f32 u) override { benchmark::DoNotOptimize(x + y + u); }
};

void SetRect(Screen* s) {
    s->textLeft = 18;
    s->textTop = 410;
    s->textRight = 604;
    s->textBottom = 444;
}

// A full page of 114 double-byte characters, waiting for the page key.
void BM_FullPageRedraw(benchmark::State& state) {
    std::string utf8;
    for (int i = 0; i < 120; ++i)
        utf8 += "あ";
    std::string text = platform::Utf8ToCp932(utf8);
    Screen s;
    SetRect(&s);
    NullCanvas canvas;
    u16 reveal = 0;
    while (s.messageState != MESSAGE_WAIT_PAGE)
        s.TypeMessage(canvas, text.c_str(), &reveal, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.TypeMessage(canvas, text.c_str(), &reveal, 0));
}
BENCHMARK(BM_FullPageRedraw);

// A page dense with markup: colours, single-byte text and variables.
void BM_MarkupPageRedraw(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += platform::Utf8ToCp932("c\"ffd040\"金s\"12\"\\\"0\"c円");
    u32 purse = 123456;
    Screen s;
    SetRect(&s);
    s.SetVariableTable(&purse);
    NullCanvas canvas;
    u16 reveal = 0;
    while (s.messageState != MESSAGE_FINISHED)
        s.TypeMessage(canvas, text.c_str(), &reveal, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.TypeMessage(canvas, text.c_str(), &reveal, 0));
}
BENCHMARK(BM_MarkupPageRedraw);

} // namespace
