// Message texts from event scripts, typed out frame by frame: the markup
// reader must stay inside the text whatever its quotes, codes and
// double-byte characters, and every piece it hands on must be terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/message_window.h"
#include "graphics/screen.h"

namespace {

class CheckingCanvas : public MessageCanvas {
  public:
    void BeginText() override {}
    void EndText() override {}
    void SetTextColor(u32) override {}
    void ChangeFace(const char* face) override {
        if (!face) std::abort();
        sink = sink + static_cast<u32>(std::strlen(face));
    }
    void DrawPiece(const char* text, i32, i32) override {
        if (!text) std::abort();
        sink = sink + static_cast<u32>(std::strlen(text));
    }
    void DrawCursor(f32, f32, f32) override {}
    volatile u32 sink = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // The text as the script holds it: its bytes and a terminator, nothing
    // readable after it.
    std::string text(reinterpret_cast<const char*>(data), size);
    u32 variables[3] = {7, 4000000000u, 0};
    screen.SetVariableTable(variables, 3);
    screen.SetTextRect(16, 400, 608, 64);
    CheckingCanvas canvas;
    u16 reveal = 0;
    for (u32 frame = 0; frame < 400; ++frame) {
        u16 pressed = (frame % 5 == 4) ? MESSAGE_CONFIRM_BUTTON : 0;
        if (screen.TypeMessage(canvas, text.c_str(), &reveal, pressed)) break;
    }
    return 0;
}
