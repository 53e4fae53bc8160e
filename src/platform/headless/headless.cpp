/*
 * Simulates display, input and sound in one static State, which the test controls write and the
 * backend functions read. Time is a stored number, so nothing here runs by itself. Voices hold no
 * sound: a sample is reduced to its duration, and whether a voice has ended is worked out from the
 * clock when it is asked for or played again. A presented picture is kept by reference, or by copy
 * when its pixels are borrowed, for the pixel and hash queries. Sample and voice ids are vector
 * indices, and their slots stay until closeAudio or reset clears them.
 */
#include "platform/headless/headless.h"
#include "platform/audio_mixer.h"
#include "platform/key_map.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/input_state.h"

namespace headless {

namespace {

// These bounds limit where setCursor can place the cursor.
constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;

struct Sample {
    // Kept as a fraction, since short samples rarely last whole milliseconds: 100 frames at 22050
    // Hz last about 4.54.
    double durationMs = 0.0;
    bool alive = false;
};

struct Voice {
    platform::SampleId sample = -1;
    bool alive = false;
    bool playing = false;
    bool looping = false;
    // Clock value at the start of the current play; it has meaning only while playing is true.
    uint32_t startedAt = 0;
    int plays = 0;
    platform::VoiceGains gains;
};

// The last presented frame: the presented surface itself, held by a
// reference of its own. The Display never draws into a surface of its own it
// has presented until it has presented another one (it keeps two back
// buffers), so holding the surface costs no copy. A surface over another
// picture's pixels is copied (into `copy`, kept for the next such frame), as
// a window's present copies every frame into its texture.
struct Frame {
    // Null, equal to copy, or a presented surface on which this frame holds one reference.
    SDL_Surface* surface = nullptr;
    SDL_Surface* copy = nullptr;
};

struct State {
    uint32_t clock = 0;
    platform::InputState input;
    int cursorX = 0;
    int cursorY = 0;
    int frames = 0;
    Frame lastFrame;
    bool windowOpen = false;
    bool failNextWindow = false;
    platform::WindowOptions windowOptions;
    bool fullscreen = false;
    int messageBoxes = 0;
    std::string messageBoxText;
    bool audioAvailable = true;
    bool audioOpen = false;
    std::vector<Sample> samples;
    std::vector<Voice> voices;
};

State& state() {
    static State s;
    return s;
}

// Gives back the reference on a presented surface. The copy is spared because copyOf reuses it.
void freeFrame(Frame& f) {
    if (f.surface && f.surface != f.copy) SDL_FreeSurface(f.surface);
    f.surface = nullptr;
}

// The frame's own copy of a surface over borrowed pixels.
SDL_Surface* copyOf(Frame& f, SDL_Surface* from) {
    SDL_Surface*& c = f.copy;
    // The old copy serves again only if size and pixel format both match, as the rows are copied
    // byte for byte.
    if (c && (c->w != from->w || c->h != from->h || c->format->format != from->format->format)) {
        // Cleared first so that surface never points at freed memory.
        if (f.surface == c) f.surface = nullptr;
        SDL_FreeSurface(c);
        c = nullptr;
    }
    if (!c)
        c = SDL_CreateRGBSurfaceWithFormat(0, from->w, from->h, from->format->BitsPerPixel,
                                           from->format->format);
    // On failure the caller stores null, and the pixel and hash queries then answer 0.
    if (!c) return nullptr;
    const size_t row = size_t(from->w) * from->format->BytesPerPixel;
    // Row by row, because the two surfaces may have different pitches.
    for (int y = 0; y < from->h; ++y)
        std::memcpy(static_cast<uint8_t*>(c->pixels) + size_t(y) * size_t(c->pitch),
                    static_cast<const uint8_t*>(from->pixels) + size_t(y) * size_t(from->pitch),
                    row);
    return c;
}

Voice* findVoice(platform::VoiceId id) {
    State& s = state();
    if (id < 0 || size_t(id) >= s.voices.size() || !s.voices[size_t(id)].alive) return nullptr;
    return &s.voices[size_t(id)];
}

const Sample* findSample(platform::SampleId id) {
    State& s = state();
    if (id < 0 || size_t(id) >= s.samples.size() || !s.samples[size_t(id)].alive) return nullptr;
    return &s.samples[size_t(id)];
}

// Brings a voice's playing state up to the clock: a voice played once stops
// when the clock has passed the end of its sample, and is then back at the start.
void advanceVoice(Voice& v) {
    if (!v.playing || v.looping) return;
    const Sample* sample = findSample(v.sample);
    // The unsigned difference stays right when the clock wraps: a start at 0xFFFFFFF0 and a clock
    // of 0x10 give 32 ms.
    const double elapsed = double(uint32_t(state().clock - v.startedAt));
    if (!sample || elapsed >= sample->durationMs) v.playing = false;
}

// Backend functions.

uint32_t clockMs() { return state().clock; }

bool peekMessage() { return state().input.peek(); }
bool takeMessage(platform::Message& out) { return state().input.take(out); }
bool keyState(uint32_t vk) { return state().input.query(vk); }

void cursorPosition(int& x, int& y) {
    x = state().cursorX;
    y = state().cursorY;
}

bool openWindow(const platform::WindowOptions& options) {
    State& s = state();
    // The failure is used up by this one call and leaves the earlier window state and options
    // untouched.
    if (s.failNextWindow) {
        s.failNextWindow = false;
        return false;
    }
    s.windowOpen = true;
    s.windowOptions = options;
    s.fullscreen = options.fullscreen;
    return true;
}

void closeWindow() { state().windowOpen = false; }

// Nothing waits for a retrace here.
void setPresentWait(bool) {}

void present(SDL_Surface* backBuffer) {
    State& s = state();
    ++s.frames;
    // SDL_PREALLOC marks pixels the surface does not own. A reference would keep the surface alive
    // but not its pixels, so they are copied.
    if (backBuffer && (backBuffer->flags & SDL_PREALLOC)) {
        freeFrame(s.lastFrame);
        s.lastFrame.surface = copyOf(s.lastFrame, backBuffer);
        return;
    }
    // A null buffer counts as a frame but leaves the last picture in place. A surface already held
    // must not gain a second reference, since freeFrame gives back only one.
    if (!backBuffer || backBuffer == s.lastFrame.surface) return;
    freeFrame(s.lastFrame);
    // This reference is the one freeFrame later drops through SDL_FreeSurface.
    ++backBuffer->refcount;
    s.lastFrame.surface = backBuffer;
}

void messageBox(const char* text, const char* caption) {
    State& s = state();
    ++s.messageBoxes;
    s.messageBoxText = text ? text : "";
}

bool openAudio() {
    State& s = state();
    // Availability is read only here, so setAudioAvailable does not affect a device that is
    // already open.
    s.audioOpen = s.audioAvailable;
    return s.audioOpen;
}

void closeAudio() {
    State& s = state();
    s.audioOpen = false;
    // Ids start from 0 again after this, so ids from before the close must not be used.
    s.samples.clear();
    s.voices.clear();
}

platform::SampleId createSample(const uint8_t* pcm, uint32_t bytes,
                                const platform::SampleFormat& format) {
    State& s = state();
    if (!s.audioOpen || !pcm) return -1;
    // Sixteen-bit stereo gives 4 bytes a frame; a depth under 8 bits gives 0 and is refused below.
    const int bytesPerFrame = format.channels * (format.bitsPerSample / 8);
    if (bytesPerFrame <= 0 || format.samplesPerSecond <= 0) return -1;
    Sample sample;
    sample.alive = true;
    const uint32_t wholeFrames = bytes / uint32_t(bytesPerFrame);
    // 88200 bytes of 16-bit stereo are 22050 frames, which last 1000 ms at 22050 Hz.
    sample.durationMs = double(wholeFrames) * 1000.0 / double(format.samplesPerSecond);
    s.samples.push_back(sample);
    return platform::SampleId(s.samples.size() - 1);
}

void destroySample(platform::SampleId id) {
    State& s = state();
    // Only the flag changes, so other ids keep their meaning. A voice playing this sample once is
    // stopped at its next advanceVoice.
    if (findSample(id)) s.samples[size_t(id)].alive = false;
}

platform::VoiceId createVoice(platform::SampleId sample) {
    State& s = state();
    if (!s.audioOpen || !findSample(sample)) return -1;
    Voice v;
    v.sample = sample;
    v.alive = true;
    s.voices.push_back(v);
    return platform::VoiceId(s.voices.size() - 1);
}

void destroyVoice(platform::VoiceId id) {
    if (Voice* v = findVoice(id)) v->alive = false;
}

bool playVoice(platform::VoiceId id, bool looping) {
    Voice* v = findVoice(id);
    if (!v || !findSample(v->sample)) return false;
    // Settles first whether the last play has ended. With a 100 ms sample started at 0 and the
    // clock at 150, the voice stops here and restarts at 150; without this step it would keep its
    // start at 0 and be ended by the next query.
    advanceVoice(*v);
    // A voice that is already playing keeps its position, as a sound buffer does.
    if (!v->playing) {
        v->playing = true;
        v->startedAt = state().clock;
    }
    v->looping = looping;
    ++v->plays;
    return true;
}

bool voicePlaying(platform::VoiceId id) {
    Voice* v = findVoice(id);
    if (!v) return false;
    // The query itself updates the voice, as nothing else stops it when the clock moves.
    advanceVoice(*v);
    return v->playing;
}

void stopVoice(platform::VoiceId id) {
    if (Voice* v = findVoice(id)) {
        v->playing = false;
        v->looping = false;
    }
}

void setVoiceGains(platform::VoiceId id, int left, int right) {
    if (Voice* v = findVoice(id)) v->gains = platform::VoiceGains{left, right};
}

void setFullscreen(bool fullscreen) { state().fullscreen = fullscreen; }

bool isFullscreen() { return state().fullscreen; }

// Filled by position, so the entries must keep the member order of platform::Backend.
const platform::Backend kBackend = {
    "headless",   clockMs,      peekMessage,   takeMessage,    keyState,      cursorPosition,
    openWindow,   closeWindow,  present,       setPresentWait, messageBox,    openAudio,
    closeAudio,   createSample, destroySample, createVoice,    destroyVoice,  playVoice,
    voicePlaying, stopVoice,    setFullscreen, isFullscreen,   setVoiceGains,
};

}  // namespace

const platform::Backend& backend() { return kBackend; }

void reset() {
    // The key map and the master volume live outside State, so assigning a new State would not
    // reset them.
    platform::clearKeyMap();
    platform::setMasterVolume(platform::kFullVolume);
    State& s = state();
    // Frame has no destructor, so both surfaces are released before the assignment below
    // overwrites their pointers.
    freeFrame(s.lastFrame);
    if (s.lastFrame.copy) SDL_FreeSurface(s.lastFrame.copy);
    s = State();
}

void setClock(uint32_t ms) { state().clock = ms; }
void advanceClock(uint32_t ms) { state().clock += ms; }
uint32_t clock() { return state().clock; }

void queueMessage(platform::MessageKind kind, uint32_t code) {
    platform::InputState& input = state().input;
    const bool withModifiers =
        kind != platform::MessageKind::Char && kind != platform::MessageKind::Quit;
    input.queue(kind, code, withModifiers ? input.heldModifiers() : 0);
}

// A negative turn travels as its unsigned bit pattern: -1 becomes 0xFFFFFFFF.
void queueWheel(int32_t notches) { queueMessage(platform::MessageKind::Wheel, uint32_t(notches)); }

void queueKeyDown(uint32_t vk) { queueMessage(platform::MessageKind::KeyDown, vk); }
void queueChar(uint32_t ch) { queueMessage(platform::MessageKind::Char, ch); }

void queueText(const std::string& text) {
    // Taken as unsigned so that a byte such as 0xE9 is queued as 233 and not sign-extended. A
    // UTF-8 character of several bytes gives several messages.
    for (unsigned char c : text) queueChar(c);
}

void queueQuit() { queueMessage(platform::MessageKind::Quit); }
size_t queuedMessages() { return state().input.queued(); }

void holdKey(uint32_t vk) { state().input.setHeld(platform::KeySource::Keyboard, vk, true); }
void releaseKey(uint32_t vk) { state().input.setHeld(platform::KeySource::Keyboard, vk, false); }
void pressKey(uint32_t vk) { state().input.markPressed(vk); }
void releaseAllKeys() { state().input.releaseAll(); }

void setCursor(int x, int y) {
    // Clamped to the display: x = 800 becomes 799 and -5 becomes 0.
    state().cursorX = std::clamp(x, 0, kDisplayWidth - 1);
    state().cursorY = std::clamp(y, 0, kDisplayHeight - 1);
}

int presentedFrames() { return state().frames; }

// The presented surface's stored value at (x, y); the caller checks the position.
static uint32_t storedValue(const SDL_Surface* f, int x, int y) {
    // Rows are stepped by pitch, which can exceed the width in bytes.
    const uint8_t* p = static_cast<const uint8_t*>(f->pixels) + size_t(y) * size_t(f->pitch) +
                       size_t(x) * f->format->BytesPerPixel;
    uint32_t value = 0;
    switch (f->format->BytesPerPixel) {
        case 1: value = *p; break;
        case 2: {
            uint16_t v16;
            // Copied rather than read through a cast pointer, which would need alignment and break
            // aliasing rules.
            std::memcpy(&v16, p, 2);
            value = v16;
            break;
        }
        case 3: value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; break;
        default: std::memcpy(&value, p, 4); break;
    }
    return value;
}

uint32_t presentedPixel(int x, int y) {
    const SDL_Surface* f = state().lastFrame.surface;
    // Positions outside the picture also give 0, the same answer as a black pixel.
    if (!f || !f->pixels || x < 0 || y < 0 || x >= f->w || y >= f->h) return 0;
    uint8_t r = 0, g = 0, b = 0;
    // SDL widens narrow channels to 8 bits: 0xF800 in RGB565 comes out as 0x00FF0000.
    SDL_GetRGB(storedValue(f, x, y), f->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

uint64_t presentedFrameHash() {
    const SDL_Surface* f = state().lastFrame.surface;
    if (!f || !f->pixels) return 0;
    // Bits outside these masks, such as the spare byte of a 32-bit format without alpha, may hold
    // anything and would make equal pictures differ.
    const uint32_t colourBits = f->format->Rmask | f->format->Gmask | f->format->Bmask;
    const int bytesPerPixel = f->format->BytesPerPixel;
    uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < f->h; ++y) {
        // Goes by pixels rather than raw rows, which keeps the padding at the end of a row out of
        // the hash.
        for (int x = 0; x < f->w; ++x) {
            const uint32_t value = storedValue(f, x, y) & colourBits;
            for (int i = 0; i < bytesPerPixel; ++i) {
                // Bytes are taken lowest first: a 16-bit value of 0xF81F feeds 0x1F, then 0xF8.
                hash ^= (value >> (8 * i)) & 0xFF;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

bool windowOpen() { return state().windowOpen; }
const platform::WindowOptions& lastWindowOptions() { return state().windowOptions; }
// Passing false withdraws a failure that no openWindow has used yet.
void failWindow(bool fail) { state().failNextWindow = fail; }
int messageBoxes() { return state().messageBoxes; }
const std::string& lastMessageBoxText() { return state().messageBoxText; }

void setAudioAvailable(bool available) { state().audioAvailable = available; }

int voiceCount() {
    const auto& voices = state().voices;
    // Destroyed voices keep their slots, so the vector's size would count too many.
    return int(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.alive; }));
}

bool isVoicePlaying(platform::VoiceId voice) { return voicePlaying(voice); }

int voicePlays(platform::VoiceId voice) {
    const Voice* v = findVoice(voice);
    return v ? v->plays : 0;
}

platform::VoiceGains voiceGains(platform::VoiceId voice) {
    const Voice* v = findVoice(voice);
    return v ? v->gains : platform::VoiceGains{};
}

bool voiceLooping(platform::VoiceId voice) {
    const Voice* v = findVoice(voice);
    // Needs no advanceVoice, because the clock never ends a looping voice.
    return v && v->playing && v->looping;
}

}  // namespace headless
