/*
 * Runs the list of save files for both saving and loading, as a small state machine over
 * saveLoadState. Each frame SaveLoadScreenFrame handles input for the current sub-state, draws the
 * list and lays that state's panel or the fade over it. Confirming leads through one or two
 * questions to the stepwise file work, then to a panel for success or failure. An exit result is
 * stored before the closing fade starts and is returned once the fade ends. The slots and the save
 * session must be set up before the first frame, as SetupLoadFromTitle does for the title.
 */
#include "screens/save_load_screen.h"

#include <cstdio>

#include "audio/music_player.h"
#include "base/shell_globals.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "screens/menu_kit.h"
#include "screens/new_game.h"
#include "screens/save_session.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"

namespace {

// The same 120 is written out in the frame and text positions below, so all of them must change
// together.
constexpr f32 ROW_HEIGHT = 120.0f;
// The list, the questions and the panels all test cancel before confirm.
constexpr u8 LISTEN_LIST = LISTEN_CANCEL_FIRST | LISTEN_COLUMN;
constexpr u8 LISTEN_QUESTION = LISTEN_CANCEL_FIRST | LISTEN_ROW;
constexpr u8 LISTEN_PANEL = LISTEN_CANCEL_FIRST | LISTEN_BUTTONS;

// Takes the first step of the closing fade. exitResult must be set by the time the fade ends, for
// EndScreen acts on it.
void StartFade(u8& alpha) {
    alpha = StepPulse(&saveLoadState.fadePhase);
}

// Rows the list shows: in save mode with fifteen files the new-file row
// has no number left and is neither drawn nor reached.
u8 ShownRows() {
    const SaveLoadState& s = saveLoadState;
    if (s.LoadMode()) return s.rowCount;
    // The count in save mode includes the new-file row: three files give four rows, while fifteen
    // files give sixteen, cut to fifteen here.
    return s.rowCount < SAVE_FILE_LIMIT ? s.rowCount : SAVE_FILE_LIMIT;
}

void SaveListInput(const PadVector& direction, u16 pressed, u8& alpha) {
    SaveLoadState& s = saveLoadState;
    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_LIST);
    switch (key) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        s.exitResult = SAVE_EXIT_CANCELLED;
        StartFade(alpha);
        break;
    case MenuKey::CONFIRM:
        // A list that emptied after the title counted its files offers
        // nothing to confirm.
        if (s.selectedRow >= ShownRows()) return;
        // A damaged file holds no game to load; saving over it is offered.
        if (s.LoadMode() && s.selectedRow < s.headers.Count() && s.headers[s.selectedRow].damaged) {
            menu_sound::Play(menu_sound::CANCEL);
            return;
        }
        menu_sound::Play(menu_sound::CONFIRM);
        // Answer 0 is yes, so this question opens on yes.
        s.yesNo = 0;
        s.subState = SAVE_CONFIRM;
        break;
    case MenuKey::UP:
    case MenuKey::DOWN:
        if (ShownRows() == 0) return;
        menu_sound::Play(menu_sound::CURSOR);
        // The selection wraps round the ends of the list, and the window of visible rows is then
        // moved to contain it.
        StepWrapped(s.selectedRow, MenuStep(key), ShownRows());
        KeepInWindow(s.selectedRow, s.firstVisibleRow, SAVE_ROWS_SHOWN);
        break;
    default:
        break;
    }
}

// The steps start from 0, which is also where the progress gauge starts.
void StartProcessing() {
    saveLoadState.saveStep = 0;
    saveLoadState.subState = SAVE_PROCESSING;
}

// "Save here?" in save mode, which asks again before a file is overwritten.
void AnswerYesToSave() {
    SaveLoadState& s = saveLoadState;
    // In save mode the last row is the new file. With three files and four rows, row 2 asks again
    // (3 < 4) while row 3 goes straight to the writing. Loading overwrites nothing and needs no
    // second question.
    if (!s.LoadMode() && s.selectedRow + 1 < s.rowCount) {
        // Opens on no, so that pressing confirm twice in a row does not overwrite a file.
        s.yesNo = 1;
        s.subState = SAVE_OVERWRITE;
    } else {
        StartProcessing();
    }
}

// The yes/no questions: yes (0) goes on, no and cancel go back to the list.
void QuestionInput(const PadVector& direction, u16 pressed, void (*onYes)()) {
    // onYes must set the next sub-state itself; the other answers are handled here.
    SaveLoadState& s = saveLoadState;
    switch (ReadMenuKey(direction, pressed, LISTEN_QUESTION)) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        s.subState = SAVE_LIST;
        break;
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        if (s.yesNo != 0)
            s.subState = SAVE_LIST;
        else
            onYes();
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        // With two answers, left and right both come to the same switch.
        s.yesNo ^= 1;
        break;
    default:
        break;
    }
}

void SaveFailureInput(u16 pressed) {
    // An empty direction is passed, as the panel listens to buttons alone; either one closes it
    // and returns to the list for another try.
    MenuKey key = ReadMenuKey(PadVector{}, pressed, LISTEN_PANEL);
    if (key == MenuKey::NONE) return;
    menu_sound::Play(key == MenuKey::CANCEL ? menu_sound::CANCEL : menu_sound::CONFIRM);
    saveLoadState.subState = SAVE_LIST;
}

void SaveSuccessInput(u16 pressed, u8& alpha) {
    SaveLoadState& s = saveLoadState;
    MenuKey key = ReadMenuKey(PadVector{}, pressed, LISTEN_PANEL);
    if (key == MenuKey::NONE) return;
    menu_sound::Play(key == MenuKey::CANCEL ? menu_sound::CANCEL : menu_sound::CONFIRM);
    // The fade is drawn in the list state and not over a panel, so the success panel has to go
    // before the fade starts.
    s.subState = SAVE_LIST;
    s.exitResult = s.LoadMode() ? SAVE_EXIT_LOADED : SAVE_EXIT_SAVED;
    StartFade(alpha);
}

// The font slot comes from the state, since the scene that hosts the screen decides where its font
// is.
void Text(const char* text, Rect rect, u32 format) {
    DrawTextIn(text, rect, format, saveLoadState.fontSlot);
}

void DrawSaveHighlight(u8 r) {
    DrawHighlightBar(320.0f, ROW_HEIGHT * r + 60.0f, 624.0f, 104.0f, saveLoadState.highlightTarget);
}

void DrawPortrait(f32 x, f32 y, u8 member, f32 v) {
    // The members' sheets lie in consecutive quads, in member order. The cell's column is fixed,
    // and v picks the row of the animation.
    u16 q = static_cast<u16>(saveLoadState.firstPortraitQuad + member);
    DrawQuadCell(q, x, y, 64.0f, 64.0f, {0.375f, v, 0.0625f, 0.25f}, QUAD_PLAIN);
}

void DrawSaveSlotRow(u8 r, const SaveSlotHeader& h, bool selected) {
    const SaveLoadState& s = saveLoadState;
    u16 top = static_cast<u16>(120 * r);
    screen.DrawWindowFrame(0, top, 640, 120);
    if (selected) DrawSaveHighlight(r);
    // The header of a damaged file is not used for pictures; DrawSaveSlotText puts a message in
    // the row instead.
    if (h.damaged) return;
    f32 v = PortraitRow(s.blinkCounter);
    f32 y = ROW_HEIGHT * r + 48.0f;
    // The flag is tested before the value is taken as a member number, and it shows all four side
    // by side.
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
    // File numbers are stored from 0 and shown from 1.
    std::snprintf(text, sizeof text, "FileNo :%3u", static_cast<unsigned>(h.fileNumber + 1));
    Text(text, {12, top + 44, 188, top + 60}, TEXT_CENTER);
    if (h.damaged) {
        Text(platform::Sjis("データが壊れています"), {12, top + 52, 628, top + 68}, TEXT_CENTER);
        return;
    }
    u16 hours = 0, minutes = 0, seconds = 0;
    SplitPlayTime(h.playFrames, &hours, &minutes, &seconds);
    std::snprintf(text, sizeof text, platform::Sjis("所持金%14u両\nプレイ時間%6u:%02u:%02u"),
                  static_cast<unsigned>(h.money), static_cast<unsigned>(hours),
                  static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    // The box is 32 high for the two lines that the newline in the format makes.
    Text(text, {12, top + 76, 188, top + 108}, TEXT_LEFT);
}

bool RowShown(u8 b, u8* r) {
    const SaveLoadState& s = saveLoadState;
    // Turns a list row into its place on the screen: with row 2 first in the window, row 3 stands
    // at place 1. r is left untouched when the row is out of view.
    if (b < s.firstVisibleRow || b >= s.firstVisibleRow + SAVE_ROWS_SHOWN) return false;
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
        // The header count is checked as well, so a row without a header is drawn as empty instead
        // of reading past the headers.
        if (IsFileRow(b) && b < s.headers.Count()) {
            DrawSaveSlotRow(r, s.headers[b], selected);
        } else {
            screen.DrawWindowFrame(0, static_cast<u16>(120 * r), 640, 120);
            if (selected) DrawSaveHighlight(r);
        }
    }
    // A second pass over the same rows, so that the text goes into one batch on top of all the
    // frames and bars.
    graphicsDevice.BeginText();
    for (u8 b = 0; b < rows; ++b) {
        if (!RowShown(b, &r)) continue;
        if (IsFileRow(b) && b < s.headers.Count())
            DrawSaveSlotText(r, s.headers[b]);
        else
            Text(platform::Sjis("データがありません"), {12, 120 * r + 52, 628, 120 * r + 68}, TEXT_CENTER);
    }
    graphicsDevice.EndText();
}

// Dims the list and opens the window shared by the questions, the progress and the messages. Call
// it before BeginText, as it draws quads.
void BeginPanel() {
    DrawFadeQuad(160, saveLoadState.fadeTarget);
    screen.DrawWindowFrame(0, 204, 640, 72);
}

void DrawSaveConfirm() {
    const SaveLoadState& s = saveLoadState;
    BeginPanel();
    // The answer boxes are centred at 160 and 480, so yesNo moves the bar by 320.
    DrawHighlightBar(s.yesNo * 320.0f + 160.0f, 252.0f, 128.0f, 24.0f, s.highlightTarget);
    const char* question;
    const char* yes;
    const char* no;
    // Load mode has this one question; in save mode the sub-state tells the first question from
    // the overwrite warning.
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
    Text(question, {12, 220, 628, 236}, TEXT_CENTER);
    Text(yes, {12, 244, 308, 260}, TEXT_CENTER);
    Text(no, {332, 244, 628, 260}, TEXT_CENTER);
    graphicsDevice.EndText();
}

void DrawSaveProgress() {
    const SaveLoadState& s = saveLoadState;
    BeginPanel();
    DrawProgressGauge(64.0f, 252.0f, 512.0f, 8.0f, s.saveStep, SAVE_STEP_COUNT, s.gaugeQuad);
    graphicsDevice.BeginText();
    Text(s.LoadMode() ? platform::Sjis("読み込んでます") : platform::Sjis("書き込んでます"),
         {12, 220, 628, 236}, TEXT_CENTER);
    graphicsDevice.EndText();
}

void DrawPanelMessage(const char* text) {
    BeginPanel();
    graphicsDevice.BeginText();
    Text(text, {12, 232, 628, 248}, TEXT_CENTER);
    graphicsDevice.EndText();
}

void DrawSaveFailure() {
    DrawPanelMessage(SaveFailureText());
}

void DrawSaveSuccess() {
    DrawPanelMessage(saveLoadState.LoadMode() ? platform::Sjis("読み込みました")
                                              : platform::Sjis("書き込みました"));
}

u8 EndScreen() {
    // Copied first, so that the result does not depend on what releasing the session does to the
    // state.
    u8 result = saveLoadState.exitResult;
    if (result == SAVE_EXIT_SAVED) {
        ReleaseSaveSession();
        return SAVE_EXIT_SAVED;
    }
    if (result == SAVE_EXIT_LOADED) {
        PlayMusic(255);
        ReleaseSaveSession();
        // A load picks the next scene here. After a save or a cancel the caller has to decide
        // where to go.
        gameLoop.currentScene = ResumeLoadedGame;
        return SAVE_EXIT_LOADED;
    }
    ReleaseSaveSession();
    return SAVE_EXIT_CANCELLED;
}

} // namespace

const char* SaveFailureText() {
    const SaveLoadState& s = saveLoadState;
    if (s.LoadMode()) return platform::Sjis("読み込みに失敗しました");
    // Every number's name is taken by a file, a folder or a link the list
    // does not show: saving again cannot help, so the panel says why.
    if (s.failure == SAVE_FAILURE_NO_NUMBER) return platform::Sjis("書き込めるファイル番号がありません");
    return platform::Sjis("書き込みに失敗しました");
}

// One cycle of the counter runs from 0 to 24: the first row for 4 frames, the second for 8, the
// first again for 4 and the third for 9.
f32 PortraitRow(u8 k) {
    if (k >= 4 && k <= 11) return 0.25f;
    if (k >= 16) return 0.5f;
    return 0.0f;
}

// Returns 0 while the screen is open and the exit result in the frame the fade ends; nothing is
// drawn in that frame. The caller must have begun the scene.
u8 SaveLoadScreenFrame(const PadVector& direction, u16 pressed) {
    SaveLoadState& s = saveLoadState;
    u8 alpha = 0;
    if (s.fadePhase != 0) {
        if (StepClosingFade(s.fadePhase, alpha)) return EndScreen();
    } else {
        switch (s.subState) {
        case SAVE_LIST:
            SaveListInput(direction, pressed, alpha);
            break;
        case SAVE_CONFIRM:
            QuestionInput(direction, pressed, AnswerYesToSave);
            break;
        case SAVE_OVERWRITE:
            QuestionInput(direction, pressed, StartProcessing);
            break;
        case SAVE_PROCESSING:
            RunSaveFileStep();
            break;
        case SAVE_FAILED:
            SaveFailureInput(pressed);
            break;
        case SAVE_DONE:
            SaveSuccessInput(pressed, alpha);
            break;
        default:
            // An unknown sub-state falls back to the list.
            s.subState = SAVE_LIST;
            break;
        }
    }

    DrawSaveList();
    // Read again after the input, so a panel that was just opened or closed shows in the same
    // frame.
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
        // With no fade running alpha is 0.
        DrawFadeQuad(alpha, s.fadeTarget);
        break;
    }
    s.blinkCounter = s.blinkCounter >= 24 ? 0 : static_cast<u8>(s.blinkCounter + 1);
    return 0;
}

// Lets each scene that hosts the screen keep its own numbering of quads, targets and fonts. Every
// slot must be loaded before the first frame draws with it.
void UseSaveScreenSlots(const SaveScreenSlots& slots) {
    SaveLoadState& s = saveLoadState;
    s.markQuad = slots.markQuad;
    s.firstPortraitQuad = slots.firstPortraitQuad;
    s.gaugeQuad = slots.gaugeQuad;
    s.highlightTarget = slots.highlightTarget;
    s.fadeTarget = slots.fadeTarget;
    s.fontSlot = slots.fontSlot;
}

void LoadSaveListGraphics() {
    using namespace title_load_slot;
    CreateTitleSceneFont(FONT_COUNT, FONT_TEXT);

    // The quads are allocated before the sheets, the skin and the icons are loaded into them, and
    // the targets likewise below.
    graphicsDevice.AllocQuads(QUAD_COUNT);
    LoadMemberSheets(QUAD_SHEETS, SHEET_COUNT);

    LoadWindowSkinInto(QUAD_SKIN);
    LoadKgfToQuad("mt_06", QUAD_MARKS);
    LoadKgfToQuad("mt_07", QUAD_GAUGES);

    graphicsDevice.AllocTargetQuads(TARGET_COUNT);
    graphicsDevice.CreateTargetQuad(1, 1, TARGET_BAR);
    CreateFadeTarget(TARGET_FADE);
}

void SetupLoadFromTitle() {
    using namespace title_load_slot;
    LeaveMap();
    LoadSaveListGraphics();

    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    // Ends any session left from before, ahead of storing the slots and beginning a new one.
    ReleaseSaveSession();
    UseSaveScreenSlots(SAVE_SCREEN);
    // The title counted the files when it opened; they may have gone since.
    if (!BeginSaveLoad(true)) {
        // A failed start is released as well, and the title comes back without a frame of the
        // list.
        ReleaseSaveSession();
        gameLoop.currentScene = SetupTitleScene;
        return;
    }
    gameLoop.currentScene = LoadFromTitleFrame;
}

// For a scene that shows nothing but this screen: it reads the input and wraps the frame in its
// own scene. EndScene also runs in the closing frame, since the result is passed on after it.
u8 SaveLoadScreenScene() {
    PadVector direction;
    u16 pressed = 0;
    ReadDirectionRepeat(&direction, &pressed);
    graphicsDevice.BeginScene();
    u8 result = SaveLoadScreenFrame(direction, pressed);
    graphicsDevice.EndScene();
    return result;
}

void LoadFromTitleFrame() {
    // A finished load has already set its scene in EndScreen, so a cancel is the one result acted
    // on here.
    if (SaveLoadScreenScene() & SAVE_EXIT_CANCELLED) gameLoop.currentScene = SetupTitleScene;
}
