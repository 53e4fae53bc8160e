#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <ctime>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/input_state.h"
#include "platform/paths.h"
#include "platform/sdl/sdl_audio.h"

namespace sdl {

namespace {

using platform::KeySource;
using platform::Message;
using platform::MessageKind;

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;
constexpr const char* kIconPath = "Data\\Base\\Icon.bmp";

// Stick and trigger travel (of 32767) beyond which a direction or a trigger
// counts as pressed.
constexpr int kStickThreshold = 12000;
constexpr int kTriggerThreshold = 8000;

// Windows virtual-key codes beyond those the game names.
enum ExtraKey : uint32_t {
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_HOME = 36,
    VK_SNAPSHOT = 44,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_LWIN = 91,
    VK_RWIN = 92,
    VK_APPS = 93,
    VK_NUMPAD0 = 96,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F10 = 121,
    VK_NUMLOCK = 144,
    VK_SCROLL = 145,
    VK_LSHIFT = 160,
    VK_RSHIFT = 161,
    VK_LCONTROL = 162,
    VK_RCONTROL = 163,
    VK_LMENU = 164,
    VK_RMENU = 165,
    VK_OEM_1 = 186,     // ;:
    VK_OEM_PLUS = 187,  // =+
    VK_OEM_COMMA = 188,
    VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190,
    VK_OEM_2 = 191,    // /?
    VK_OEM_3 = 192,    // `~
    VK_OEM_4 = 219,    // [{
    VK_OEM_5 = 220,    // backslash |
    VK_OEM_6 = 221,    // ]}
    VK_OEM_7 = 222,    // '"
    VK_OEM_102 = 226,  // the extra key of ISO keyboards
};

volatile std::sig_atomic_t g_signalled = 0;

void onSignal(int) { g_signalled = 1; }

struct State {
    bool videoReady = false;
    bool dummyVideo = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t textureFormat = 0;
    bool fullscreen = true;

    platform::InputState input;
    bool quitQueued = false;
    // The window's close box (or SDL's own quit request, as at the session's
    // end) was used: it quits as the EXIT button does.
    bool closeRequested = false;
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
};

State& state() {
    static State s;
    return s;
}

// Keyboard.

uint32_t virtualKeyFromScancode(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
        case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_2;
        case SDL_SCANCODE_GRAVE: return VK_OEM_3;
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
        case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
        case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
        default: break;
    }
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + uint32_t(sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + uint32_t(sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    return 0;
}

// The Windows virtual-key code of a key, 0 for keys Windows has no code for.
// Letters and digits follow the keyboard layout, as Windows' codes do; the
// punctuation keys are named by their place on the keyboard.
uint32_t virtualKey(const SDL_Keysym& key) {
    const SDL_Keycode k = key.sym;
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + uint32_t(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + uint32_t(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return platform::VK_F1 + uint32_t(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + uint32_t(k - SDLK_KP_1);
    switch (k) {
        case SDLK_BACKSPACE: return platform::VK_BACK;
        case SDLK_TAB: return platform::VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return platform::VK_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return platform::VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return platform::VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return platform::VK_MENU;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_ESCAPE: return platform::VK_ESCAPE;
        case SDLK_SPACE: return platform::VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return platform::VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return platform::VK_LEFT;
        case SDLK_UP: return platform::VK_UP;
        case SDLK_RIGHT: return platform::VK_RIGHT;
        case SDLK_DOWN: return platform::VK_DOWN;
        case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LGUI: return VK_LWIN;
        case SDLK_RGUI: return VK_RWIN;
        case SDLK_APPLICATION: return VK_APPS;
        case SDLK_KP_0: return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
        case SDLK_KP_PLUS: return VK_ADD;
        case SDLK_KP_MINUS: return VK_SUBTRACT;
        case SDLK_KP_PERIOD: return VK_DECIMAL;
        case SDLK_KP_DIVIDE: return VK_DIVIDE;
        case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
        case SDLK_SCROLLLOCK: return VK_SCROLL;
        default: break;
    }
    return virtualKeyFromScancode(key.scancode);
}

// The left or right variant Windows also reports for the modifier keys.
uint32_t sidedVirtualKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_LSHIFT: return VK_LSHIFT;
        case SDLK_RSHIFT: return VK_RSHIFT;
        case SDLK_LCTRL: return VK_LCONTROL;
        case SDLK_RCTRL: return VK_RCONTROL;
        case SDLK_LALT: return VK_LMENU;
        case SDLK_RALT: return VK_RMENU;
        default: return 0;
    }
}

void queue(MessageKind kind, uint32_t code = 0, uint32_t modifiers = 0) {
    state().input.queue(kind, code, modifiers);
}

// The modifier keys SDL says were held when the key went down.
uint32_t modifierBits(uint16_t mod) {
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= platform::kModShift;
    if (mod & KMOD_CTRL) bits |= platform::kModCtrl;
    if (mod & KMOD_ALT) bits |= platform::kModAlt;
    return bits;
}

void setKeyboardHeld(uint32_t vk, bool down) {
    state().input.setHeld(KeySource::Keyboard, vk, down);
}

// Windows sends keys typed with Alt (and without Ctrl, which would make it
// AltGr) as system keys, which the game's window procedure ignores; the key
// state still follows them.
bool altWithoutCtrl() {
    const platform::InputState& input = state().input;
    return input.isHeld(KeySource::Keyboard, platform::VK_MENU) &&
           !input.isHeld(KeySource::Keyboard, platform::VK_CONTROL);
}

// Alt and F10 themselves are system keys too.
bool isSystemKey(uint32_t vk) {
    return vk == platform::VK_MENU || vk == VK_F10 || altWithoutCtrl();
}

// The character Windows adds for the keys that type a control character.
uint32_t controlCharacter(uint32_t vk) {
    switch (vk) {
        case platform::VK_BACK:
        case platform::VK_TAB:
        case platform::VK_RETURN:
        case platform::VK_ESCAPE: return vk;
        default: return 0;
    }
}

// A full-screen window is also made as large as its display: where no window
// manager honours the full-screen request (a bare X server) it still covers
// the screen, and SDL's idea of its size stays true.
bool displayBounds(int displayIndex, SDL_Rect& bounds) {
    return SDL_GetDisplayBounds(displayIndex < 0 ? 0 : displayIndex, &bounds) == 0 &&
           bounds.w > 0 && bounds.h > 0;
}

SDL_Window* createWindow(const std::string& title, bool fullscreen) {
    SDL_Rect bounds;
    if (fullscreen && displayBounds(0, bounds)) {
        return SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                                SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kDisplayWidth, kDisplayHeight,
                            fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void toggleFullscreen() {
    State& s = state();
    if (!s.window) return;
    s.fullscreen = !s.fullscreen;
    if (s.fullscreen) {
        SDL_Rect bounds;
        if (displayBounds(SDL_GetWindowDisplayIndex(s.window), bounds)) {
            SDL_SetWindowPosition(s.window, bounds.x, bounds.y);
            SDL_SetWindowSize(s.window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(s.window, 0);
        SDL_SetWindowSize(s.window, kDisplayWidth, kDisplayHeight);
        SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void onKeyDown(const SDL_KeyboardEvent& e) {
    if (e.keysym.sym == SDLK_F11) {
        if (!e.repeat) toggleFullscreen();
        return;
    }
    const uint32_t vk = virtualKey(e.keysym);
    setKeyboardHeld(vk, true);
    setKeyboardHeld(sidedVirtualKey(e.keysym.sym), true);
    if (vk == 0 || isSystemKey(vk)) return;
    queue(MessageKind::KeyDown, vk, modifierBits(e.keysym.mod));
    if (const uint32_t ch = controlCharacter(vk)) queue(MessageKind::Char, ch);
}

void onKeyUp(const SDL_KeyboardEvent& e) {
    if (e.keysym.sym == SDLK_F11) return;
    setKeyboardHeld(virtualKey(e.keysym), false);
    setKeyboardHeld(sidedVirtualKey(e.keysym.sym), false);
}

void onTextInput(const SDL_TextInputEvent& e) {
    if (altWithoutCtrl()) return;
    // Only ASCII is typed into the game; the bytes of other characters are
    // all above 0x7F and are dropped.
    for (const char* p = e.text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F) queue(MessageKind::Char, c);
    }
}

// The buttons' messages carry the modifier keys held as the event comes, in
// the order of the keyboard's own events, as the keys' messages do.
void onMouseButton(const SDL_MouseButtonEvent& e) {
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    const uint32_t modifiers = state().input.heldModifiers();
    if (e.button == SDL_BUTTON_LEFT) {
        // The left button is also a key the game can poll (mouse aim's fire).
        setKeyboardHeld(platform::VK_LBUTTON, down);
        queue(down ? MessageKind::LeftDown : MessageKind::LeftUp, 0, modifiers);
    } else if (e.button == SDL_BUTTON_RIGHT) {
        queue(down ? MessageKind::RightDown : MessageKind::RightUp, 0, modifiers);
    } else if (e.button == SDL_BUTTON_MIDDLE) {
        queue(down ? MessageKind::MiddleDown : MessageKind::MiddleUp, 0, modifiers);
    }
}

// One message per event, its notches signed: up (away from the user) is
// positive whichever way the system turns the wheel's numbers.
void onMouseWheel(const SDL_MouseWheelEvent& e) {
    int32_t notches = e.y;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    queue(MessageKind::Wheel, uint32_t(notches), state().input.heldModifiers());
}

// Game controllers: player 1's keys.

void updatePadKeys() {
    State& s = state();
    bool left = false, right = false, up = false, down = false;
    bool jump = false, fire = false, jet = false;
    for (const auto& entry : s.controllers) {
        SDL_GameController* c = entry.second;
        const int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        const int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        auto button = [c](SDL_GameControllerButton b) {
            return SDL_GameControllerGetButton(c, b) != 0;
        };
        left |= x < -kStickThreshold || button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        right |= x > kStickThreshold || button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        up |= y < -kStickThreshold || button(SDL_CONTROLLER_BUTTON_DPAD_UP);
        down |= y > kStickThreshold || button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        jump |= button(SDL_CONTROLLER_BUTTON_A);
        fire |= button(SDL_CONTROLLER_BUTTON_X) ||
                SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold;
        jet |= button(SDL_CONTROLLER_BUTTON_B) ||
               SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerThreshold;
    }
    const std::pair<uint32_t, bool> keys[] = {
        {platform::VK_LEFT, left},   {platform::VK_RIGHT, right}, {platform::VK_UP, up},
        {platform::VK_DOWN, down},   {platform::VK_MENU, jump},   {platform::VK_SPACE, fire},
        {platform::VK_CONTROL, jet},
    };
    for (const auto& [vk, held] : keys) s.input.setHeld(KeySource::Controller, vk, held);
}

void openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    State& s = state();
    if (s.controllers.count(id)) {
        SDL_GameControllerClose(c);  // opened before; SDL counts the references
        return;
    }
    s.controllers[id] = c;
}

void closeController(SDL_JoystickID id) {
    State& s = state();
    auto it = s.controllers.find(id);
    if (it == s.controllers.end()) return;
    SDL_GameControllerClose(it->second);
    s.controllers.erase(it);
    updatePadKeys();
}

void closeControllers() {
    State& s = state();
    for (auto& entry : s.controllers) SDL_GameControllerClose(entry.second);
    s.controllers.clear();
    s.input.releaseSource(KeySource::Controller);
}

// Events.

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN: onKeyDown(e.key); break;
        case SDL_KEYUP: onKeyUp(e.key); break;
        case SDL_TEXTINPUT: onTextInput(e.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: onMouseButton(e.button); break;
        case SDL_MOUSEWHEEL: onMouseWheel(e.wheel); break;
        case SDL_CONTROLLERDEVICEADDED: openController(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: closeController(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_Y)
                queue(MessageKind::KeyDown, platform::VK_END);
            updatePadKeys();
            break;
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: updatePadKeys(); break;
        case SDL_QUIT: state().closeRequested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) state().closeRequested = true;
            break;
        // Mouse motion is read on request, never queued.
        default: break;
    }
}

void pumpEvents() {
    State& s = state();
    if (s.videoReady) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e);
    }
    // The quit message goes ahead of whatever input is still waiting: the
    // loop takes one message per pass, and a backlog of keys must not keep
    // the program running for seconds after it was asked to end.
    if ((g_signalled || s.closeRequested) && !s.quitQueued) {
        s.quitQueued = true;
        s.input.queueFirst(MessageKind::Quit);
    }
}

// The largest rectangle of the back buffer's aspect inside an area.
SDL_Rect letterbox(int width, int height) {
    const platform::Letterbox box = platform::letterbox(width, height);
    return SDL_Rect{box.x, box.y, box.w, box.h};
}

void setIcon(SDL_Window* window) {
    const std::string path = resolvePath(kIconPath);
    SDL_Surface* icon = SDL_LoadBMP(path.c_str());
    if (!icon) return;
    SDL_SetColorKey(icon, SDL_TRUE, SDL_MapRGB(icon->format, 0xFF, 0x00, 0xFF));
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// SDL's video drivers that show nothing anywhere.
bool isScreenless(const char* driver) {
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Whether the user chose the video driver: only then may it be one without a
// screen.
bool videoDriverRequested() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested && *requested;
}

// Backend functions.

// Milliseconds since the machine started, as the game's timers have always
// counted: a loaded map's item spawners, whose last time is 0, then produce
// their items at once instead of 12 seconds after the program started.
uint32_t clockMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

bool peekMessage() {
    pumpEvents();
    return state().input.peek();
}

bool takeMessage(Message& out) {
    pumpEvents();
    return state().input.take(out);
}

bool keyState(uint32_t vk) { return state().input.query(vk); }

void cursorPosition(int& x, int& y) {
    State& s = state();
    int wx = 0, wy = 0;
    if (s.videoReady) SDL_GetMouseState(&wx, &wy);
    int w = kDisplayWidth, h = kDisplayHeight;
    if (s.window) SDL_GetWindowSize(s.window, &w, &h);
    platform::windowToDisplay(wx, wy, w, h, x, y);
}

bool openWindow(const platform::WindowOptions& options) {
    State& s = state();
    if (s.window) return true;
    installSignalHandlers();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#ifdef SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Cannot start SDL video: %s\n", SDL_GetError());
        return false;
    }
    s.videoReady = true;
    // Without a controller subsystem the keyboard still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    const char* driver = SDL_GetCurrentVideoDriver();
    if (isScreenless(driver) && !videoDriverRequested()) {
        // SDL fell back on a driver without a screen: the game would run
        // unseen, at full speed, for nobody.
        std::fprintf(stderr,
                     "Cannot open the window: no display (DISPLAY is not set); set "
                     "SDL_VIDEODRIVER=dummy to run without a screen\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        s.videoReady = false;
        return false;
    }
    s.dummyVideo = driver && std::strcmp(driver, "dummy") == 0;
    s.fullscreen = options.fullscreen;
    s.window = createWindow(options.title, options.fullscreen);
    if (!s.window) {
        std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        s.videoReady = false;
        return false;
    }
    setIcon(s.window);
    if (!s.dummyVideo) {
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
        if (!s.renderer) {
            std::fprintf(stderr, "Cannot create a renderer: %s\n", SDL_GetError());
            SDL_DestroyWindow(s.window);
            s.window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
            s.videoReady = false;
            return false;
        }
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_CaptureMouse(SDL_TRUE);
    SDL_StartTextInput();
    return true;
}

void closeWindow() {
    State& s = state();
    if (!s.videoReady) return;
    closeControllers();
    SDL_CaptureMouse(SDL_FALSE);
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    s.videoReady = false;
    // The window's messages and keys go with it.
    s.input.clearMessages();
    s.input.releaseAll();
    s.closeRequested = false;
    if (!g_signalled) s.quitQueued = false;
}

// The back buffer goes to a streaming texture of its own format. Measured
// under Xvfb (bench_window, the bare loops side by side): a 16-bit picture
// widened by us into a 32-bit texture, locked or updated, costs more than the
// driver taking the 16-bit texture; a 16-bit texture is cheapest locked and
// copied into, row by row, a 32-bit one updated with SDL_UpdateTexture.
void present(SDL_Surface* backBuffer) {
    State& s = state();
    if (!s.renderer || !backBuffer) return;
    const uint32_t format = backBuffer->format->format;
    int textureW = 0, textureH = 0;
    if (s.texture) SDL_QueryTexture(s.texture, nullptr, nullptr, &textureW, &textureH);
    if (!s.texture || s.textureFormat != format || textureW != backBuffer->w ||
        textureH != backBuffer->h) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        s.texture = SDL_CreateTexture(s.renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                      backBuffer->w, backBuffer->h);
        s.textureFormat = format;
        if (!s.texture) return;
    }
    const bool mustLock = SDL_MUSTLOCK(backBuffer);
    if (mustLock && SDL_LockSurface(backBuffer) != 0) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (format == SDL_PIXELFORMAT_RGB565 &&
        SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) == 0) {
        const size_t row = size_t(backBuffer->w) * size_t(backBuffer->format->BytesPerPixel);
        const size_t bytes = std::min(row, size_t(pitch));
        for (int y = 0; y < backBuffer->h; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch),
                        static_cast<const uint8_t*>(backBuffer->pixels) +
                            size_t(y) * size_t(backBuffer->pitch),
                        bytes);
        SDL_UnlockTexture(s.texture);
    } else {
        SDL_UpdateTexture(s.texture, nullptr, backBuffer->pixels, backBuffer->pitch);
    }
    if (mustLock) SDL_UnlockSurface(backBuffer);

    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s.renderer, &w, &h);
    const SDL_Rect view = letterbox(w, h);
    // The bars beside a letterboxed picture are cleared to black; a picture
    // that fills the whole output covers every pixel a clear would set.
    if (view.x != 0 || view.y != 0 || view.w != w || view.h != h) {
        SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
        SDL_RenderClear(s.renderer);
    }
    SDL_RenderCopy(s.renderer, s.texture, nullptr, &view);
    SDL_RenderPresent(s.renderer);
}

void setPresentWait(bool wait) {
    State& s = state();
    if (s.renderer) SDL_RenderSetVSync(s.renderer, wait ? 1 : 0);
}

void messageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // With the dummy driver nobody could see or close the box.
    if (state().dummyVideo) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, state().window);
}

void setFullscreen(bool fullscreen) {
    if (state().fullscreen != fullscreen) toggleFullscreen();
}

bool isFullscreen() { return state().fullscreen; }

const platform::Backend kBackend = {
    "sdl",
    clockMs,
    peekMessage,
    takeMessage,
    keyState,
    cursorPosition,
    openWindow,
    closeWindow,
    present,
    setPresentWait,
    messageBox,
    audio::open,
    audio::close,
    audio::createSample,
    audio::destroySample,
    audio::createVoice,
    audio::destroyVoice,
    audio::playVoice,
    audio::isVoicePlaying,
    audio::stopVoice,
    setFullscreen,
    isFullscreen,
    audio::setVoiceGains,
};

}  // namespace

const platform::Backend& backend() { return kBackend; }

bool windowOpen() { return state().window != nullptr; }

bool screenless() { return state().window != nullptr && state().dummyVideo; }

void installSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed standard output (the console's copy of its log) must not end
    // the game: the failed write is seen and the copy stops.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace sdl
