/*
 * Gives the game polled keyboard and controller state, taken from SDL or, while injection is on,
 * from states set by code. EnumJoysticks packs each device's source and id into a
 * JoystickInstance, OpenJoystick turns that back into an open Joystick, PollJoystick refreshes SDL
 * and ReadJoystick then scales what was fetched. Both device kinds share one acquire scheme: a
 * read or poll that finds the focus or the device gone drops the acquired flag and reports LOST,
 * and the caller must acquire again before reads succeed. StartInput must come before controllers
 * are listed or opened, and its calls are counted against StopInput.
 */
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/leak_checker.h"
#include "platform/window_internal.h"

namespace platform {

struct Keyboard {
    HWND window = nullptr;
    // Set by AcquireKeyboard alone; cleared by UnacquireKeyboard, or by a read that finds the
    // window without focus.
    bool acquired = false;
};

namespace {

// These tags go into byte 0 of a JoystickInstance. Neither is 0, so OpenJoystick refuses a
// zero-filled instance.
constexpr u8 SOURCE_SYSTEM = 1;
constexpr u8 SOURCE_FAKE = 2;

// The defaults match the raw span of an SDL axis, so an axis with no range set comes through
// nearly unscaled.
struct AxisRange {
    i32 minimum = -32768;
    i32 maximum = 32767;
};

struct FakeJoystick {
    // Stays the same through unplug and replug, while instanceId changes; an open Joystick finds
    // its fake by this handle and notices the replug by the id.
    u32 handle = 0;
    std::string name; // CP932
    u8 axisCount = 0;
    FakeJoystickInput input;
    bool attached = false;
    u32 instanceId = 0; // new on every plug, as a real device gets
};

} // namespace

struct Joystick {
    u8 source = 0;
    // The SDL instance id or the fake's instanceId, by source. Reacquiring after a replug
    // overwrites it with the new one.
    u32 instanceId = 0;
    // Owned here and closed through CloseSdl; null for a fake and after StopInput.
    SDL_Joystick* sdl = nullptr;
    SDL_JoystickGUID product{};
    std::string name; // CP932, to find the same controller again after a replug
    u32 fakeHandle = 0;
    u8 axisCount = 0;
    bool acquired = false;
    AxisRange ranges[JOYSTICK_AXES];
    // Dead zone and saturation are in hundredths of a percent of the axis travel from its centre,
    // so 10000 is full deflection.
    u32 deadZone = 0;
    u32 saturation = 10000;
};

namespace {

// ReadJoystick hands SDL's hat bits to HatToPov untranslated, and SetSystemTestJoystickInput
// passes ours to SDL the same way, so the two sets of bits must stay equal.
static_assert(HAT_UP == SDL_HAT_UP && HAT_RIGHT == SDL_HAT_RIGHT && HAT_DOWN == SDL_HAT_DOWN &&
              HAT_LEFT == SDL_HAT_LEFT);

u32 inputStarts = 0;
// True while SDL's joystick subsystem is up through StartInput. SDL joystick handles are used only
// while it is true, since they do not outlive the subsystem.
bool sdlJoysticks = false;
// The lists are never destroyed: the game's device objects are globals too,
// and their destructors may run after this unit's would have.
std::vector<Joystick*>& openJoysticks = *new std::vector<Joystick*>;

// Chooses one source for everything: when on, system controllers are neither listed nor opened and
// the real keyboard is ignored. InjectKeyState and AttachFakeJoystick switch it on by themselves.
bool injection = false;
u8 injectedKeys[KEYBOARD_STATE_SIZE];
std::vector<FakeJoystick>& fakes = *new std::vector<FakeJoystick>;
// Neither counter is reset when the fakes are cleared, so a handle or id from before cannot match
// a fake attached later.
u32 nextFakeHandle = 1;
u32 nextFakeInstance = 1;
void (*enumHook)(u32, void*) = nullptr;
void* enumHookContext = nullptr;
u32 enumCalls = 0;

struct SystemTestJoystick {
    u32 handle;
    SDL_Joystick* control; // our own hold on it, to set its state
    // Kept because SDL device indices shift as controllers come and go; detaching looks up the
    // current index by this id.
    SDL_JoystickID id;
};
std::vector<SystemTestJoystick>& systemTestJoysticks = *new std::vector<SystemTestJoystick>;
u32 nextSystemTestHandle = 1;

// Scan-code positions of the keys by their key number (the PC keyboard's
// set-1 scan codes, with 0x80 added for the extended keys).
struct KeyMapping {
    SDL_Scancode scancode;
    // Index into the state array that ReadKeyboard fills. For example, left Ctrl is 0x1D and right
    // Ctrl is 0x1D + 0x80 = 0x9D.
    u8 key;
};
// A key missing from this table never appears in system keyboard reads and cannot be sent by
// PushSystemKeyEvent.
constexpr KeyMapping KEY_MAP[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
};

// The pointer leads into the fakes vector, so it must not be kept across an attach or a clear.
// Unplugged fakes are found too; callers check attached themselves.
FakeJoystick* FindFake(u32 handle) {
    for (auto& f : fakes)
        if (f.handle == handle) return &f;
    return nullptr;
}

// Copies a CP932 name into a fixed field without splitting a double-byte
// character at the cut.
void CopyName(char* out, const std::string& name) {
    // One byte of the field is held back for the terminator.
    size_t n = SjisFittingLength(name.c_str(), JOYSTICK_NAME_SIZE - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// Layout: byte 0 is the source, bytes 4 to 7 the id with its low byte first, and bytes 8 to 15 a
// piece of the product GUID, left zero for fakes. Id 0x0102 is stored as 02 01 00 00.
// ParseInstance must mirror this; it reads only the source and the id.
JoystickInstance MakeInstance(u8 source, u32 id, const SDL_JoystickGUID* product) {
    JoystickInstance instance{};
    instance.bytes[0] = source;
    for (int i = 0; i < 4; ++i)
        instance.bytes[4 + i] = static_cast<u8>(id >> (8 * i));
    if (product) std::memcpy(instance.bytes + 8, product->data + 4, 8); // vendor, product, version
    return instance;
}

void ParseInstance(const JoystickInstance& instance, u8* source, u32* id) {
    *source = instance.bytes[0];
    *id = 0;
    for (int i = 0; i < 4; ++i)
        *id |= static_cast<u32>(instance.bytes[4 + i]) << (8 * i);
}

// Turns hat bits into a direction in hundredths of a degree, clockwise from up. Opposite bits
// cancel: left with right gives HAT_CENTRED, while up with right gives dx 1 and dy 1, so 4500.
u32 HatToPov(u8 bits) {
    i32 dx = ((bits & HAT_RIGHT) ? 1 : 0) - ((bits & HAT_LEFT) ? 1 : 0);
    i32 dy = ((bits & HAT_UP) ? 1 : 0) - ((bits & HAT_DOWN) ? 1 : 0);
    if (dx == 0 && dy == 0) return HAT_CENTRED;
    if (dx == 0) return dy > 0 ? 0 : 18000;
    if (dy == 0) return dx > 0 ? 9000 : 27000;
    if (dy > 0) return dx > 0 ? 4500 : 31500;
    return dx > 0 ? 13500 : 22500;
}

// Maps a raw axis value into the caller's range, with travel inside the dead zone read as centre
// and travel past saturation as the end. With the default range, dead zone 1000 and saturation
// 9000, raw 16384 has magnitude 5000, so the offset is 32767 * 4000 / 8000 = 16383.
i32 ScaleAxis(i32 raw, const AxisRange& range, u32 deadZone, u32 saturation) {
    // The cap makes raw -32768 count as 32767, so both directions top out at exactly 10000.
    i64 magnitude = std::min<i64>(raw < 0 ? -static_cast<i64>(raw) : raw, 32767) * 10000 / 32767;
    i64 dz = std::min<u32>(deadZone, 10000);
    // Saturation is raised to at least the dead zone. When the two are equal, the first two
    // branches below take every magnitude and the division by sat - dz is never reached.
    i64 sat = std::clamp<i64>(saturation, dz, 10000);
    // Summed in 64 bits because two large 32-bit limits could overflow.
    i64 centre = (static_cast<i64>(range.minimum) + range.maximum) / 2;
    // Each side has its own length because the centre is rounded. For 0 to 255 the centre is 127,
    // with 127 below and 128 above, so both ends are still reached exactly.
    i64 half = raw < 0 ? centre - range.minimum : range.maximum - centre;
    i64 offset;
    if (magnitude <= dz)
        offset = 0;
    else if (magnitude >= sat)
        offset = half;
    else
        offset = half * (magnitude - dz) / (sat - dz);
    return static_cast<i32>(raw < 0 ? centre - offset : centre + offset);
}

// Only takes the pointer off the list; the object itself is left for CloseJoystick to delete.
void Forget(Joystick* joystick) {
    openJoysticks.erase(std::remove(openJoysticks.begin(), openJoysticks.end(), joystick),
                        openJoysticks.end());
}

void CloseSdl(Joystick* joystick) {
    // Once the subsystem is down the handle is just dropped, so a Joystick can still be closed
    // after StopInput.
    if (joystick->sdl && sdlJoysticks) SDL_JoystickClose(joystick->sdl);
    joystick->sdl = nullptr;
}

// Keeps ReopenSystem from giving one Joystick a controller that another already holds, which
// matters with two pads of the same model and name.
bool HeldByUs(SDL_JoystickID id) {
    for (const Joystick* j : openJoysticks)
        if (j->source == SOURCE_SYSTEM && j->sdl && j->instanceId == static_cast<u32>(id)) return true;
    return false;
}

// An attached system controller that is the same model under the same name
// and not open yet: the one that was unplugged, plugged in again.
bool ReopenSystem(Joystick* joystick) {
    if (!sdlJoysticks || injection) return false;
    // Brings SDL's device list up to date; without it a controller just plugged in might not be
    // listed yet.
    SDL_JoystickUpdate();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (HeldByUs(id)) continue;
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        const char* name = SDL_JoystickNameForIndex(i);
        if (std::memcmp(guid.data, joystick->product.data, sizeof guid.data) != 0) continue;
        // The stored name is CP932, so SDL's UTF-8 name is converted before comparing.
        if (Utf8ToCp932(name ? name : "") != joystick->name) continue;
        SDL_Joystick* sdl = SDL_JoystickOpen(i);
        if (!sdl) continue;
        // The old handle is closed only after the new one has opened, so a failed open leaves the
        // Joystick as it was.
        CloseSdl(joystick);
        joystick->sdl = sdl;
        joystick->instanceId = static_cast<u32>(id);
        return true;
    }
    return false;
}

bool Attached(Joystick* joystick) {
    if (joystick->source == SOURCE_FAKE) {
        FakeJoystick* fake = FindFake(joystick->fakeHandle);
        // The id check makes a fake that was unplugged and replugged between two reads count as
        // gone. If it was opened with id 1 and replugged as id 2, the next check reports LOST, and
        // AcquireJoystick then takes over id 2.
        return fake && fake->attached && fake->instanceId == joystick->instanceId;
    }
    return joystick->sdl && sdlJoysticks && SDL_JoystickGetAttached(joystick->sdl);
}

// LOST is reported once per loss: the flag is cleared with it, so later calls give NOT_ACQUIRED
// until AcquireJoystick succeeds.
InputStatus CheckJoystick(Joystick* joystick) {
    if (!joystick) return InputStatus::FAILED;
    if (!joystick->acquired) return InputStatus::NOT_ACQUIRED;
    if (Attached(joystick)) return InputStatus::OK;
    joystick->acquired = false;
    return InputStatus::LOST;
}

} // namespace

// ---- start and stop

bool StartInput() {
    // Only the first of nested starts touches SDL. The hints are set before the subsystem starts
    // so that they are in force when it does.
    if (inputStarts++ == 0) {
        // The controller keeps reporting while the window is in the background.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A failure here is not passed on: StartInput still returns true, the keyboard works, and
        // EnumJoysticks simply lists no system controllers.
        sdlJoysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // Devices are updated by the polls themselves, not by the window's
        // event pump, so a read sees exactly what the poll before it fetched.
        if (sdlJoysticks) SDL_JoystickEventState(SDL_IGNORE);
    }
    return true;
}

void StopInput() {
    // Stops beyond the number of starts are ignored, and only the one matching the first start
    // shuts down.
    if (inputStarts == 0 || --inputStarts > 0) return;
    systemTestJoysticks.clear();
    // The Joystick objects stay allocated, since their holders still have to call CloseJoystick.
    // With the SDL handle gone they count as detached. This must run before sdlJoysticks is
    // cleared, or CloseSdl would skip the real close.
    for (Joystick* j : openJoysticks)
        CloseSdl(j);
    KeepLibrariesLoadedForTheLeakChecker();
    if (sdlJoysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    sdlJoysticks = false;
}

// ---- keyboard

Keyboard* CreateKeyboard(HWND window) {
    // The new keyboard starts unacquired, unlike a controller from OpenJoystick, so
    // AcquireKeyboard is needed before the first read.
    if (!IsWindow(window)) return nullptr;
    auto* keyboard = new Keyboard;
    keyboard->window = window;
    return keyboard;
}

void ReleaseKeyboard(Keyboard* keyboard) {
    delete keyboard;
}

bool AcquireKeyboard(Keyboard* keyboard) {
    // Fails while the window lacks focus, so after a LOST the caller has to keep trying until
    // focus returns.
    if (!keyboard || !IsWindow(keyboard->window) || !HasFocus(keyboard->window)) return false;
    keyboard->acquired = true;
    return true;
}

void UnacquireKeyboard(Keyboard* keyboard) {
    if (keyboard) keyboard->acquired = false;
}

namespace {

// Keys pressed through the event queue since the last keyboard read. The
// system's key state alone misses a key pressed and let go between two
// reads (a short tap while a frame is worked, a key sent by a tool).
bool latchedKeys[SDL_NUM_SCANCODES] = {};

void ClearLatchedKeys() {
    std::memset(latchedKeys, 0, sizeof latchedKeys);
}

} // namespace

void LatchKeyDown(int scancode) {
    // Scan code 0 is SDL's unknown key; the bounds also keep the index inside latchedKeys.
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES) latchedKeys[scancode] = true;
}

// Fills state only when it returns OK; on the other results the caller's buffer is left untouched.
InputStatus ReadKeyboard(Keyboard* keyboard, u8* state) {
    if (!keyboard || !state || !IsWindow(keyboard->window)) return InputStatus::FAILED;
    if (!keyboard->acquired) return InputStatus::NOT_ACQUIRED;
    if (!HasFocus(keyboard->window)) {
        keyboard->acquired = false;
        // Presses latched before the focus was lost are dropped, so they do not show up as fresh
        // presses after reacquiring.
        ClearLatchedKeys();
        return InputStatus::LOST;
    }
    if (injection) {
        // Injected states are the whole input; what the system queued
        // meanwhile counts for nothing.
        ClearLatchedKeys();
        std::memcpy(state, injectedKeys, KEYBOARD_STATE_SIZE);
        return InputStatus::OK;
    }
    std::memset(state, 0, KEYBOARD_STATE_SIZE);
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // A key is down if it is held now or was latched since the last read. A tap of X pressed and
    // released between two reads therefore gives KEY_DOWN in the next read and 0 in the one after.
    for (const KeyMapping& m : KEY_MAP)
        if ((keys && m.scancode < count && keys[m.scancode]) || latchedKeys[m.scancode])
            state[m.key] = KEY_DOWN;
    // Clearing after use makes each latched press count for one read only.
    ClearLatchedKeys();
    return InputStatus::OK;
}

// ---- game controllers

bool EnumJoysticks(JoystickEnumCallback callback, void* context) {
    if (inputStarts == 0 || !callback) return false;
    // Runs before the list is gathered, so fakes the hook attaches or unplugs already show in this
    // enumeration. It receives the number of enumerations before this one, starting at 0 once the
    // hook is set.
    if (enumHook) enumHook(enumCalls, enumHookContext);
    ++enumCalls;
    JoystickDescription device{};
    if (injection) {
        // Copied first: the callback may attach or unplug fakes.
        std::vector<FakeJoystick> listed;
        for (const auto& f : fakes)
            if (f.attached) listed.push_back(f);
        for (const auto& f : listed) {
            // Started afresh for each device so that nothing from the previous one, or written by
            // the callback, carries over.
            device = JoystickDescription{};
            device.instance = MakeInstance(SOURCE_FAKE, f.instanceId, nullptr);
            CopyName(device.productName, f.name);
            // A false return ends the listing early, yet the enumeration as a whole still counts
            // as a success.
            if (!callback(device, context)) break;
        }
        return true;
    }
    if (!sdlJoysticks) return true;
    SDL_JoystickUpdate();
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // SDL gives a negative id for an index that is no longer valid, as when a device left
        // after the count was taken.
        if (id < 0) continue;
        const char* name = SDL_JoystickNameForIndex(i);
        device = JoystickDescription{};
        device.instance = MakeInstance(SOURCE_SYSTEM, static_cast<u32>(id), &guid);
        CopyName(device.productName, Utf8ToCp932(name ? name : ""));
        if (!callback(device, context)) break;
    }
    return true;
}

Joystick* OpenJoystick(const JoystickInstance& instance) {
    // Returns null when input is not started, the device is gone, or its source does not fit the
    // current injection mode. Otherwise the caller owns the result and must give it to
    // CloseJoystick.
    if (inputStarts == 0) return nullptr;
    u8 source;
    u32 id;
    ParseInstance(instance, &source, &id);
    auto* joystick = new Joystick;
    joystick->source = source;
    joystick->instanceId = id;
    if (source == SOURCE_FAKE && injection) {
        FakeJoystick* found = nullptr;
        // Matched by instance id, not handle, so an instance listed before a replug no longer
        // opens.
        for (auto& f : fakes)
            if (f.attached && f.instanceId == id) found = &f;
        if (!found) {
            delete joystick;
            return nullptr;
        }
        joystick->fakeHandle = found->handle;
        joystick->name = found->name;
        joystick->axisCount = found->axisCount;
    } else if (source == SOURCE_SYSTEM && sdlJoysticks && !injection) {
        SDL_JoystickUpdate();
        // Ends as soon as a handle is open. The check after it covers both an id that is not
        // listed and an open that failed.
        for (int i = 0; i < SDL_NumJoysticks() && !joystick->sdl; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) != static_cast<SDL_JoystickID>(id)) continue;
            joystick->product = SDL_JoystickGetDeviceGUID(i);
            const char* name = SDL_JoystickNameForIndex(i);
            joystick->name = Utf8ToCp932(name ? name : "");
            joystick->sdl = SDL_JoystickOpen(i);
        }
        if (!joystick->sdl) {
            delete joystick;
            return nullptr;
        }
        // SDL reports an error as a negative axis count, which is taken as no axes.
        joystick->axisCount = static_cast<u8>(std::clamp(SDL_JoystickNumAxes(joystick->sdl), 0, 8));
    } else {
        delete joystick;
        return nullptr;
    }
    // A new controller is readable at once, without a call to AcquireJoystick. Listing it lets
    // StopInput close its handle and HeldByUs see it.
    joystick->acquired = true;
    openJoysticks.push_back(joystick);
    return joystick;
}

void CloseJoystick(Joystick* joystick) {
    if (!joystick) return;
    CloseSdl(joystick);
    Forget(joystick);
    delete joystick;
}

u8 JoystickAxisCount(Joystick* joystick) {
    return joystick ? joystick->axisCount : 0;
}

bool SetJoystickAxisRange(Joystick* joystick, u8 axis, i32 minimum, i32 maximum) {
    // An empty or reversed range is refused, so ScaleAxis can rely on minimum being below maximum.
    if (!joystick || axis >= JOYSTICK_AXES || minimum >= maximum) return false;
    joystick->ranges[axis] = {minimum, maximum};
    return true;
}

bool SetJoystickDeadZone(Joystick* joystick, u32 hundredthsOfPercent) {
    if (!joystick || hundredthsOfPercent > 10000) return false;
    joystick->deadZone = hundredthsOfPercent;
    return true;
}

bool SetJoystickSaturation(Joystick* joystick, u32 hundredthsOfPercent) {
    // A value below the dead zone is accepted here and raised in ScaleAxis. With dead zone 3000
    // and saturation 2000, the axis jumps from centre straight to its end once the magnitude
    // passes 3000.
    if (!joystick || hundredthsOfPercent > 10000) return false;
    joystick->saturation = hundredthsOfPercent;
    return true;
}

bool AcquireJoystick(Joystick* joystick) {
    if (!joystick) return false;
    // A held and attached controller is left alone, so repeated calls are cheap.
    if (joystick->acquired && Attached(joystick)) return true;
    if (joystick->source == SOURCE_FAKE) {
        FakeJoystick* fake = FindFake(joystick->fakeHandle);
        if (!fake || !fake->attached || !injection) return false;
        // Taking the new id is what makes a replugged fake count as attached again.
        joystick->instanceId = fake->instanceId;
    } else if (!Attached(joystick) && !ReopenSystem(joystick)) {
        return false;
    }
    joystick->acquired = true;
    return true;
}

InputStatus PollJoystick(Joystick* joystick) {
    // The one step that fetches new controller data for reading. Fakes need none, as their input
    // is read directly from the list.
    if (joystick && joystick->source == SOURCE_SYSTEM && joystick->sdl && sdlJoysticks) SDL_JoystickUpdate();
    return CheckJoystick(joystick);
}

// Does not update SDL itself, so without a PollJoystick in between it reports the same data again.
// A null state is allowed and just returns the status.
InputStatus ReadJoystick(Joystick* joystick, JoystickState* state) {
    InputStatus status = CheckJoystick(joystick);
    if (status != InputStatus::OK || !state) return status;
    i32 raw[JOYSTICK_AXES] = {};
    u8 hats[JOYSTICK_HATS] = {};
    u32 buttons = 0;
    if (joystick->source == SOURCE_FAKE) {
        // Cannot be null here: CheckJoystick returned OK, and for a fake that means Attached has
        // just found it.
        const FakeJoystick* fake = FindFake(joystick->fakeHandle);
        for (u32 i = 0; i < JOYSTICK_AXES; ++i)
            raw[i] = i < fake->axisCount ? fake->input.axes[i] : 0;
        std::memcpy(hats, fake->input.hats, sizeof hats);
        buttons = fake->input.buttons;
    } else {
        SDL_Joystick* sdl = joystick->sdl;
        for (int i = 0; i < std::min(SDL_JoystickNumAxes(sdl), static_cast<int>(JOYSTICK_AXES)); ++i)
            raw[i] = SDL_JoystickGetAxis(sdl, i);
        for (int i = 0; i < std::min(SDL_JoystickNumHats(sdl), static_cast<int>(JOYSTICK_HATS)); ++i)
            hats[i] = SDL_JoystickGetHat(sdl, i);
        // Buttons are packed one to a bit, so JOYSTICK_BUTTONS must not exceed 32.
        for (int i = 0; i < std::min(SDL_JoystickNumButtons(sdl), static_cast<int>(JOYSTICK_BUTTONS)); ++i)
            if (SDL_JoystickGetButton(sdl, i)) buttons |= 1u << i;
    }
    // Axes the controller does not have read 0, as an absent axis does.
    for (u32 i = 0; i < JOYSTICK_AXES; ++i)
        state->axes[i] = i < joystick->axisCount ? ScaleAxis(raw[i], joystick->ranges[i], joystick->deadZone,
                                                             joystick->saturation)
                                                 : 0;
    // Hats the controller lacks kept their 0 from above and so read as HAT_CENTRED.
    for (u32 i = 0; i < JOYSTICK_HATS; ++i)
        state->hats[i] = HatToPov(hats[i]);
    for (u32 i = 0; i < JOYSTICK_BUTTONS; ++i)
        state->buttons[i] = (buttons >> i) & 1 ? KEY_DOWN : 0;
    return InputStatus::OK;
}

// ---- injected input

void SetInputInjection(bool on) {
    // Switching off keeps the injected keys and fakes for a later switch on; ClearInjectedInput is
    // what discards them.
    injection = on;
}
bool IsInputInjected() {
    return injection;
}

void InjectKeyState(u8 key, bool down) {
    injection = true;
    // The key stays down over any number of reads until it is injected as up or everything is
    // cleared.
    injectedKeys[key] = down ? KEY_DOWN : 0;
}

void ClearInjectedInput() {
    std::memset(injectedKeys, 0, sizeof injectedKeys);
    // A Joystick still open on one of these fakes stays valid to use and close; its next check
    // finds no fake and reports LOST.
    fakes.clear();
    injection = false;
    enumHook = nullptr;
    enumHookContext = nullptr;
}

u32 AttachFakeJoystick(const char* nameUtf8, u8 axisCount) {
    injection = true;
    FakeJoystick fake;
    fake.handle = nextFakeHandle++;
    fake.name = Utf8ToCp932(nameUtf8 ? nameUtf8 : "");
    // Capped so that ReadJoystick never indexes past the axes arrays.
    fake.axisCount = std::min<u8>(axisCount, JOYSTICK_AXES);
    fake.attached = true;
    fake.instanceId = nextFakeInstance++;
    fakes.push_back(fake);
    return fake.handle;
}

void SetFakeJoystickInput(u32 handle, const FakeJoystickInput& input) {
    if (FakeJoystick* fake = FindFake(handle)) fake->input = input;
}

void UnplugFakeJoystick(u32 handle) {
    // The entry stays in the list with its handle and name, ready for ReplugFakeJoystick.
    if (FakeJoystick* fake = FindFake(handle)) fake->attached = false;
}

void ReplugFakeJoystick(u32 handle) {
    FakeJoystick* fake = FindFake(handle);
    // Replugging an attached fake does nothing; a new id here would make its holders lose it.
    if (!fake || fake->attached) return;
    fake->attached = true;
    fake->instanceId = nextFakeInstance++;
}

void SetJoystickEnumHook(void (*hook)(u32 callsBefore, void* context), void* context) {
    enumHook = hook;
    enumHookContext = context;
    // The count restarts so that the hook sees 0 on its first call.
    enumCalls = 0;
}

// Queues a key event as if it came from the system. SDL_PushEvent does not change what
// SDL_GetKeyboardState reports, so ReadKeyboard can see such a key only if the event's handling
// calls LatchKeyDown. False for a key outside KEY_MAP or an event SDL did not queue.
bool PushSystemKeyEvent(u8 key, bool down) {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    for (const KeyMapping& m : KEY_MAP)
        if (m.key == key) scancode = m.scancode;
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Window* window = SdlWindowOf(PrimaryWindow());
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window ? SDL_GetWindowID(window) : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return SDL_PushEvent(&e) == 1;
}

// Adds a virtual controller to SDL itself, so that it passes through the same listing, opening and
// polling as real hardware. Returns 0 on failure; real handles start at 1.
u32 AttachSystemTestJoystick(const char* nameUtf8) {
    if (!sdlJoysticks) return 0;
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = JOYSTICK_AXES;
    desc.nbuttons = JOYSTICK_BUTTONS;
    desc.nhats = JOYSTICK_HATS;
    desc.name = nameUtf8;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return 0;
    SDL_Joystick* control = SDL_JoystickOpen(index);
    if (!control) {
        // Without a handle the device could not be driven, so it is taken out again instead of
        // staying in SDL's list.
        SDL_JoystickDetachVirtual(index);
        return 0;
    }
    systemTestJoysticks.push_back({nextSystemTestHandle, control, SDL_JoystickInstanceID(control)});
    return nextSystemTestHandle++;
}

void SetSystemTestJoystickInput(u32 handle, const FakeJoystickInput& input) {
    if (!sdlJoysticks) return;
    for (const auto& t : systemTestJoysticks) {
        if (t.handle != handle) continue;
        // SDL holds these values back until its next joystick update, so a reader sees them after
        // the next PollJoystick.
        for (u32 i = 0; i < JOYSTICK_AXES; ++i)
            SDL_JoystickSetVirtualAxis(t.control, static_cast<int>(i), input.axes[i]);
        for (u32 i = 0; i < JOYSTICK_HATS; ++i)
            SDL_JoystickSetVirtualHat(t.control, static_cast<int>(i), input.hats[i]);
        for (u32 i = 0; i < JOYSTICK_BUTTONS; ++i)
            SDL_JoystickSetVirtualButton(t.control, static_cast<int>(i), (input.buttons >> i) & 1);
    }
}

void DetachSystemTestJoystick(u32 handle) {
    for (auto it = systemTestJoysticks.begin(); it != systemTestJoysticks.end(); ++it) {
        if (it->handle != handle) continue;
        if (sdlJoysticks) {
            // The device is detached before our own hold is closed, and any Joystick open on it
            // then finds it no longer attached.
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == it->id) SDL_JoystickDetachVirtual(i);
            SDL_JoystickClose(it->control);
        }
        systemTestJoysticks.erase(it);
        // Leaves at once because the erase has invalidated the iterator.
        return;
    }
}

} // namespace platform
