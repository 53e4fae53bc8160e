#include "platform/platform.h"

#include <chrono>

namespace platform {

namespace {

// The backend in place before one is installed: no machine at all. The clock
// stands at 0, no message arrives, no key is down, no window or sound device
// opens. The program's main installs the SDL backend; tests, benchmarks and
// tools install the headless one.
uint32_t noClock() { return 0; }
bool noMessage() { return false; }
bool noMessageTaken(Message&) { return false; }
bool noKey(uint32_t) { return false; }
void noCursor(int& x, int& y) { x = y = 0; }
bool noWindow(const WindowOptions&) { return false; }
void nothing() {}
void noPresent(SDL_Surface*) {}
void noSetting(bool) {}
bool noAnswer() { return false; }
void noMessageBox(const char*, const char*) {}
bool noAudio() { return false; }
SampleId noSample(const uint8_t*, uint32_t, const SampleFormat&) { return -1; }
void noSampleToDestroy(SampleId) {}
VoiceId noVoice(SampleId) { return -1; }
void noVoiceToChange(VoiceId) {}
bool noVoicePlayed(VoiceId, bool) { return false; }
bool noVoicePlaying(VoiceId) { return false; }
void noGains(VoiceId, int, int) {}

const Backend kNoBackend = {
    "none",       noClock,         noMessage,     noMessageTaken, noKey,
    noCursor,     noWindow,        nothing,       noPresent,      noSetting,
    noMessageBox, noAudio,         nothing,       noSample,       noSampleToDestroy,
    noVoice,      noVoiceToChange, noVoicePlayed, noVoicePlaying, noVoiceToChange,
    noSetting,    noAnswer,        noGains,
};

// Held by pointer so that installing a backend is a single store.
const Backend* g_backend = &kNoBackend;

}  // namespace

const Backend& backend() { return *g_backend; }

void setBackend(const Backend& b) { g_backend = &b; }

uint64_t preciseNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace platform
