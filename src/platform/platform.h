// The seam between the game and the machine it runs on.
//
// Everything the game needs of a window system, a clock, a keyboard, a mouse,
// a screen and a sound device goes through the Backend below. Two backends
// exist: the SDL2 one used by the real program (src/platform/sdl/) and the
// headless one used by tests (src/platform/headless/), in which the test sets
// the clock, queues messages, holds keys, moves the cursor and reads the
// presented frames. Until one is installed the backend is "none": a machine
// without clock, input, window or sound. The program's main installs the SDL
// backend before anything else runs; tests, benchmarks and tools install the
// headless one (resetToHeadless).
//
// Nothing above this folder includes an SDL header for windows, events, timers
// or audio.
#pragma once

#include <cstdint>
#include <string>

#include "base/virtual_keys.h"

struct SDL_Surface;

namespace platform {

enum class MessageKind {
    KeyDown,  // code: virtual-key code; repeated while the key is held
    Char,     // code: typed ASCII character, or 8, 9, 13, 27
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    MiddleDown,
    MiddleUp,
    // code: the wheel's notches as a signed 32-bit number, positive away
    // from the user (up), negative towards the user
    Wheel,
    Quit,  // the window system asks the program to end
};

struct Message {
    MessageKind kind = MessageKind::Quit;
    uint32_t code = 0;
    // KeyDown, the buttons and the wheel: the modifier keys held when the
    // key or button went down or up, or the wheel turned (KeyModifier bits).
    // A chord made within one frame (Ctrl and Z, or Ctrl and a click, Ctrl
    // already up when the message is taken) keeps its Ctrl here, where a
    // poll of the key state would not.
    uint32_t modifiers = 0;
};

// How the window is opened.
struct WindowOptions {
    std::string title = "Quillfray - by Ombrelux";
    bool fullscreen = true;  // false: an 800x600 window ("/window")
    int bitsPerPixel = 16;   // 16 or 32
};

// Audio sample format as the game's WAVE data describes it.
struct SampleFormat {
    int channels = 1;        // 1 or 2
    int bitsPerSample = 16;  // 8 or 16
    int samplesPerSecond = 22050;
};

// Handles of the audio layer; -1 is none.
using SampleId = int;
using VoiceId = int;

// A backend is a table of plain functions.
struct Backend {
    const char* name;

    // Millisecond clock: unsigned, wraps.
    uint32_t (*clockMs)();

    // Message queue: peek without waiting, take one message.
    bool (*peekMessage)();
    bool (*takeMessage)(Message& out);

    // Key state per virtual-key code: true when the key is down now or was
    // pressed since the previous query of that key; the query clears the
    // pressed bit.
    bool (*keyState)(uint32_t vk);

    // Cursor position in display coordinates 0..799, 0..599.
    void (*cursorPosition)(int& x, int& y);

    // Opens the window; false when that is impossible.
    bool (*openWindow)(const WindowOptions& options);
    void (*closeWindow)();
    // Shows an 800x600 back buffer, scaled with its aspect kept, waiting for
    // the vertical retrace where the backend has one. The backend may keep the
    // surface (by a reference of its own) and show it until the next present;
    // the caller draws into it again only after presenting another one. A
    // surface over pixels it does not own (SDL_PREALLOC: the Display's window
    // onto a larger picture) is read during the call alone: a backend that
    // keeps it copies its pixels.
    void (*present)(SDL_Surface* backBuffer);
    // Whether present waits for the vertical retrace (the default); a timed
    // demo plays as fast as the machine can.
    void (*setPresentWait)(bool wait);

    // Modal error box. The caller ends the program afterwards.
    void (*messageBox)(const char* text, const char* caption);

    // Audio device. openAudio is false when there is no device; every other
    // audio call is then a no-op returning false or -1.
    bool (*openAudio)();
    void (*closeAudio)();
    // Converts the PCM bytes once into the device's format and keeps them.
    SampleId (*createSample)(const uint8_t* pcm, uint32_t bytes, const SampleFormat& format);
    void (*destroySample)(SampleId sample);
    // A voice is one play position over a sample.
    VoiceId (*createVoice)(SampleId sample);
    void (*destroyVoice)(VoiceId voice);
    bool (*playVoice)(VoiceId voice, bool looping);  // from its current position
    bool (*isVoicePlaying)(VoiceId voice);
    void (*stopVoice)(VoiceId voice);  // stops and rewinds to the start

    // Full screen or an 800x600 window, as F11 switches inside the backend.
    void (*setFullscreen)(bool fullscreen);
    bool (*isFullscreen)();

    // The left and right gains the voice plays at from now on (stereo by
    // where its sound comes from); a new voice plays at unity.
    void (*setVoiceGains)(VoiceId voice, int left, int right);
};

// The backend in use. Starts as the backend of no machine (see above).
const Backend& backend();
void setBackend(const Backend& b);

// A monotonic clock of the finest resolution the machine has, in
// nanoseconds, real in every backend (the headless one's millisecond clock is
// moved by hand): for measuring how long a piece of work took, never for
// what a world does.
uint64_t preciseNs();

// Shorthands for the calls the game makes everywhere.
inline uint32_t clockMs() { return backend().clockMs(); }
inline bool keyState(uint32_t vk) { return backend().keyState(vk); }
inline void cursorPosition(int& x, int& y) { backend().cursorPosition(x, y); }

}  // namespace platform
