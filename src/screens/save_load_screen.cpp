#include "screens/save_load_screen.h"

#include <cstdio>

#include "audio/music_player.h"
#include "audio/sound_effect_pool.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/save_files.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "screens/new_game.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"
#include "shell/game_loop.h"

namespace {

constexpr u8 SOUND_CONFIRM = 0;
constexpr u8 SOUND_CURSOR = 1;
constexpr u8 SOUND_CANCEL = 5;
constexpr u8 VISIBLE_ROWS = 4;
constexpr f32 ROW_HEIGHT = 120.0f;

void Sound(u8 effect) {
    soundEffectPool.Play(0, effect);
}

void StartFade(u8* alpha) {
    *alpha = StepPulse(&saveLoadState.fadePhase);
}

// Rows the list shows: in save mode with fifteen files the new-file row
// has no number left and is neither drawn nor reached.
u8 ShownRows() {
    const SaveLoadState& s = saveLoadState;
    if (s.LoadMode()) return s.rowCount;
    return s.rowCount < SAVE_FILE_LIMIT ? s.rowCount : SAVE_FILE_LIMIT;
}

void MoveCursor(i16 z) {
    SaveLoadState& s = saveLoadState;
    u8 rows = ShownRows();
    if (rows == 0) return;
    u8 last = static_cast<u8>(rows - 1);
    Sound(SOUND_CURSOR);
    if (z > 0)
        s.selectedRow = s.selectedRow == 0 ? last : static_cast<u8>(s.selectedRow - 1);
    else
        s.selectedRow = s.selectedRow >= last ? 0 : static_cast<u8>(s.selectedRow + 1);
    if (s.selectedRow < s.firstVisibleRow)
        s.firstVisibleRow = s.selectedRow;
    else if (s.selectedRow > s.firstVisibleRow + 3)
        s.firstVisibleRow = static_cast<u8>(s.selectedRow - 3);
}

void SaveListInput(const PadVector& direction, u16 pressed, u8* alpha) {
    SaveLoadState& s = saveLoadState;
    if (pressed & PAD_CANCEL) {
        Sound(SOUND_CANCEL);
        s.exitResult = SAVE_EXIT_CANCELLED;
        StartFade(alpha);
    } else if (pressed & PAD_CONFIRM) {
        // A list that emptied after the title counted its files offers
        // nothing to confirm.
        if (s.selectedRow >= ShownRows()) return;
        Sound(SOUND_CONFIRM);
        s.yesNo = 0;
        s.subState = SAVE_CONFIRM;
    } else if (direction.z != 0) {
        MoveCursor(direction.z);
    }
}

void StartProcessing() {
    saveLoadState.saveStep = 0;
    saveLoadState.subState = SAVE_PROCESSING;
}

void SaveConfirmInput(const PadVector& direction, u16 pressed) {
    SaveLoadState& s = saveLoadState;
    if (pressed & PAD_CANCEL) {
        Sound(SOUND_CANCEL);
        s.subState = SAVE_LIST;
    } else if (pressed & PAD_CONFIRM) {
        Sound(SOUND_CONFIRM);
        if (s.yesNo != 0)
            s.subState = SAVE_LIST;
        else if (!s.LoadMode() && s.selectedRow + 1 < s.rowCount) {
            s.yesNo = 1;
            s.subState = SAVE_OVERWRITE;
        } else {
            StartProcessing();
        }
    } else if (direction.x != 0) {
        Sound(SOUND_CURSOR);
        s.yesNo ^= 1;
    }
}

void SaveOverwriteInput(const PadVector& direction, u16 pressed) {
    SaveLoadState& s = saveLoadState;
    if (pressed & PAD_CANCEL) {
        Sound(SOUND_CANCEL);
        s.subState = SAVE_LIST;
    } else if (pressed & PAD_CONFIRM) {
        Sound(SOUND_CONFIRM);
        if (s.yesNo == 0)
            StartProcessing();
        else
            s.subState = SAVE_LIST;
    } else if (direction.x != 0) {
        Sound(SOUND_CURSOR);
        s.yesNo ^= 1;
    }
}

void SaveFailureInput(u16 pressed) {
    if (pressed & PAD_CANCEL) {
        Sound(SOUND_CANCEL);
        saveLoadState.subState = SAVE_LIST;
    } else if (pressed & PAD_CONFIRM) {
        Sound(SOUND_CONFIRM);
        saveLoadState.subState = SAVE_LIST;
    }
}

void SaveSuccessInput(u16 pressed, u8* alpha) {
    SaveLoadState& s = saveLoadState;
    if (!(pressed & (PAD_CANCEL | PAD_CONFIRM))) return;
    Sound(pressed & PAD_CANCEL ? SOUND_CANCEL : SOUND_CONFIRM);
    s.subState = SAVE_LIST;
    s.exitResult = s.LoadMode() ? SAVE_EXIT_LOADED : SAVE_EXIT_SAVED;
    StartFade(alpha);
}

void Text(const char* text, i32 left, i32 top, i32 right, i32 bottom, u32 format) {
    Rect rect{left, top, right, bottom};
    graphicsDevice.DrawString(text, &rect, format, saveLoadState.fontSlot);
}

void DrawHighlight(f32 x, f32 y, f32 width, f32 height) {
    u16 t = saveLoadState.highlightTarget;
    graphicsDevice.PlaceTargetQuad(x, y, width, height, 0.0f, t);
    graphicsDevice.SetTargetQuadColor(96, 255, 255, 255, t);
    graphicsDevice.UploadTargetQuad(t);
    graphicsDevice.DrawTargetQuad(t);
}

void DrawSaveHighlight(u8 r) {
    DrawHighlight(320.0f, ROW_HEIGHT * r + 60.0f, 624.0f, 104.0f);
}

void DrawPortrait(f32 x, f32 y, u8 member, f32 v) {
    u16 q = static_cast<u16>(saveLoadState.firstPortraitQuad + member);
    graphicsDevice.PlaceQuad(x, y, 64.0f, 64.0f, 0.0f, q);
    graphicsDevice.SetQuadUV(0.375f, v, 0.0625f, 0.25f, q);
    graphicsDevice.SetQuadColor(255, 255, 255, 255, q);
    graphicsDevice.UploadQuad(q);
    graphicsDevice.DrawQuad(q);
}

void DrawSaveSlotRow(u8 r, const SaveSlotHeader& h, bool selected) {
    const SaveLoadState& s = saveLoadState;
    u16 top = static_cast<u16>(120 * r);
    screen.DrawWindowFrame(0, top, 640, 120);
    if (selected) DrawSaveHighlight(r);
    f32 v = PortraitRow(s.blinkCounter);
    f32 y = ROW_HEIGHT * r + 48.0f;
    if (h.portrait & SAVE_PORTRAIT_UNITED) {
        for (u8 i = 0; i < 4; ++i)
            DrawPortrait(256.0f + 64.0f * i, y, i, v);
    } else if (h.portrait < 4) {
        // Another value names no member; it draws nothing rather than some
        // other image of the screen.
        DrawPortrait(256.0f, y, h.portrait, v);
    }
    DrawProgressMarkIcons(256.0f, ROW_HEIGHT * r + 96.0f, h.progressMarks, s.markQuad);
}

void DrawSaveSlotText(u8 r, const SaveSlotHeader& h) {
    i32 top = 120 * r;
    char text[128];
    std::snprintf(text, sizeof text, "FileNo :%3u", static_cast<unsigned>(h.fileNumber + 1));
    Text(text, 12, top + 44, 188, top + 60, TEXT_CENTER);
    u16 hours = 0, minutes = 0, seconds = 0;
    SplitPlayTime(h.playFrames, &hours, &minutes, &seconds);
    std::snprintf(text, sizeof text, platform::Sjis("所持金%14u両\nプレイ時間%6u:%02u:%02u"),
                  static_cast<unsigned>(h.money), static_cast<unsigned>(hours),
                  static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    Text(text, 12, top + 76, 188, top + 108, TEXT_LEFT);
}

bool RowShown(u8 b, u8* r) {
    const SaveLoadState& s = saveLoadState;
    if (b < s.firstVisibleRow || b >= s.firstVisibleRow + VISIBLE_ROWS) return false;
    *r = static_cast<u8>(b - s.firstVisibleRow);
    return true;
}

// In save mode the last row stands for a new file.
bool IsFileRow(u8 b) {
    const SaveLoadState& s = saveLoadState;
    return s.LoadMode() ? b < s.rowCount : b + 1 < s.rowCount;
}

void DrawSaveList() {
    const SaveLoadState& s = saveLoadState;
    u8 rows = ShownRows();
    u8 r = 0;
    for (u8 b = 0; b < rows; ++b) {
        if (!RowShown(b, &r)) continue;
        bool selected = b == s.selectedRow;
        if (IsFileRow(b) && s.headers) {
            DrawSaveSlotRow(r, s.headers[b], selected);
        } else {
            screen.DrawWindowFrame(0, static_cast<u16>(120 * r), 640, 120);
            if (selected) DrawSaveHighlight(r);
        }
    }
    graphicsDevice.BeginText();
    for (u8 b = 0; b < rows; ++b) {
        if (!RowShown(b, &r)) continue;
        if (IsFileRow(b) && s.headers)
            DrawSaveSlotText(r, s.headers[b]);
        else
            Text(platform::Sjis("データがありません"), 12, 120 * r + 52, 628, 120 * r + 68, TEXT_CENTER);
    }
    graphicsDevice.EndText();
}

void BeginPanel() {
    DrawFadeQuad(160, saveLoadState.fadeTarget);
    screen.DrawWindowFrame(0, 204, 640, 72);
}

void DrawSaveConfirm() {
    const SaveLoadState& s = saveLoadState;
    BeginPanel();
    DrawHighlight(s.yesNo * 320.0f + 160.0f, 252.0f, 128.0f, 24.0f);
    const char* question;
    const char* yes;
    const char* no;
    if (s.LoadMode()) {
        question = platform::Sjis("このデータをロードしますか？");
        yes = platform::Sjis("ロードしたい");
        no = platform::Sjis("それはダメ");
    } else if (s.subState == SAVE_CONFIRM) {
        question = platform::Sjis("ここに保存しますか？");
        yes = platform::Sjis("当たり前さぁ");
        no = platform::Sjis("ここはヤダ");
    } else {
        question = platform::Sjis("上書きされますが保存しますか？");
        yes = platform::Sjis("問題ないさぁ");
        no = platform::Sjis("そりゃ困る");
    }
    graphicsDevice.BeginText();
    Text(question, 12, 220, 628, 236, TEXT_CENTER);
    Text(yes, 12, 244, 308, 260, TEXT_CENTER);
    Text(no, 332, 244, 628, 260, TEXT_CENTER);
    graphicsDevice.EndText();
}

void DrawSaveProgress() {
    const SaveLoadState& s = saveLoadState;
    BeginPanel();
    DrawProgressGauge(64.0f, 252.0f, 512.0f, 8.0f, s.saveStep, SAVE_STEP_COUNT, s.gaugeQuad);
    graphicsDevice.BeginText();
    Text(s.LoadMode() ? platform::Sjis("読み込んでます") : platform::Sjis("書き込んでます"), 12, 220, 628,
         236, TEXT_CENTER);
    graphicsDevice.EndText();
}

void DrawPanelMessage(const char* text) {
    BeginPanel();
    graphicsDevice.BeginText();
    Text(text, 12, 232, 628, 248, TEXT_CENTER);
    graphicsDevice.EndText();
}

void DrawSaveFailure() {
    DrawPanelMessage(saveLoadState.LoadMode() ? platform::Sjis("読み込みに失敗しました")
                                              : platform::Sjis("書き込みに失敗しました"));
}

void DrawSaveSuccess() {
    DrawPanelMessage(saveLoadState.LoadMode() ? platform::Sjis("読み込みました")
                                              : platform::Sjis("書き込みました"));
}

u8 EndScreen() {
    u8 result = saveLoadState.exitResult;
    if (result == SAVE_EXIT_SAVED) {
        ReleaseSaveSession();
        return SAVE_EXIT_SAVED;
    }
    if (result == SAVE_EXIT_LOADED) {
        PlayMusic(255);
        ReleaseSaveSession();
        gameLoop.currentScene = ResumeLoadedGame;
        return SAVE_EXIT_LOADED;
    }
    ReleaseSaveSession();
    return SAVE_EXIT_CANCELLED;
}

} // namespace

f32 PortraitRow(u8 k) {
    if (k >= 4 && k <= 11) return 0.25f;
    if (k >= 16) return 0.5f;
    return 0.0f;
}

u8 SaveLoadScreenFrame(const PadVector& direction, u16 pressed) {
    SaveLoadState& s = saveLoadState;
    u8 alpha = 0;
    if (s.fadePhase != 0) {
        alpha = StepPulse(&s.fadePhase);
        if (s.fadePhase == 0) return EndScreen();
    } else {
        switch (s.subState) {
        case SAVE_LIST:
            SaveListInput(direction, pressed, &alpha);
            break;
        case SAVE_CONFIRM:
            SaveConfirmInput(direction, pressed);
            break;
        case SAVE_OVERWRITE:
            SaveOverwriteInput(direction, pressed);
            break;
        case SAVE_PROCESSING:
            RunSaveFileStep();
            break;
        case SAVE_FAILED:
            SaveFailureInput(pressed);
            break;
        case SAVE_DONE:
            SaveSuccessInput(pressed, &alpha);
            break;
        default:
            s.subState = SAVE_LIST;
            break;
        }
    }

    DrawSaveList();
    switch (s.subState) {
    case SAVE_CONFIRM:
    case SAVE_OVERWRITE:
        DrawSaveConfirm();
        break;
    case SAVE_PROCESSING:
        DrawSaveProgress();
        break;
    case SAVE_FAILED:
        DrawSaveFailure();
        break;
    case SAVE_DONE:
        DrawSaveSuccess();
        break;
    default:
        DrawFadeQuad(alpha, s.fadeTarget);
        break;
    }
    s.blinkCounter = s.blinkCounter >= 24 ? 0 : static_cast<u8>(s.blinkCounter + 1);
    return 0;
}

void SetupLoadFromTitle() {
    LeaveMap();

    graphicsDevice.AllocFontSlots(1);
    graphicsDevice.ResetFontSettings();
    graphicsDevice.SetFontSize(8, 16, 25);
    graphicsDevice.CreateFontSlotWithColor(255, 255, 255, 255, 0);

    graphicsDevice.AllocQuads(7);
    fieldObjectLayer.SetTextureQuadBase(3);
    fieldObjectLayer.AllocSheets(4);
    fieldObjectLayer.LoadSheet("pc_0.krc", 0);
    fieldObjectLayer.LoadSheet("pc_1.krc", 1);
    fieldObjectLayer.LoadSheet("pc_2.krc", 2);
    fieldObjectLayer.LoadSheet("pc_3.krc", 3);

    screen.SetWindowSkinQuad(0);
    screen.LoadWindowSkin("mt_01.kgf");
    LoadKgfToQuad("mt_06", 1);
    LoadKgfToQuad("mt_07", 2);

    graphicsDevice.AllocTargetQuads(2);
    graphicsDevice.CreateTargetQuad(1, 1, 0);
    graphicsDevice.CreateTargetQuad(1, 1, 1);
    graphicsDevice.PlaceTargetQuad(320.0f, 240.0f, 640.0f, 480.0f, 0.0f, 1);
    graphicsDevice.UploadTargetQuad(1);

    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    ReleaseSaveSession();
    SaveLoadState& s = saveLoadState;
    s.markQuad = 1;
    s.firstPortraitQuad = 3;
    s.gaugeQuad = 2;
    s.highlightTarget = 0;
    s.fadeTarget = 1;
    s.fontSlot = 0;
    // The title counted the files when it opened; they may have gone since.
    if (!BeginSaveLoad(true)) {
        ReleaseSaveSession();
        gameLoop.currentScene = SetupTitleScene;
        return;
    }
    gameLoop.currentScene = LoadFromTitleFrame;
}

void LoadFromTitleFrame() {
    PadVector direction;
    u16 pressed = 0;
    ReadDirectionRepeat(&direction, &pressed);
    graphicsDevice.BeginScene();
    u8 result = SaveLoadScreenFrame(direction, pressed);
    graphicsDevice.EndScene();
    if (result & SAVE_EXIT_CANCELLED) gameLoop.currentScene = SetupTitleScene;
}
