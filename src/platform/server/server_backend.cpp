/*
 * Runs the program without window, sound or keys: the backend table is filled with stubs that do
 * nothing or report failure, beside a real clock, error output and a Quit message. A signal
 * handler sets one flag, which peekMessage and takeMessage turn into Quit and which also cuts
 * waitForInput short. The handlers must be installed first, since openWindow here does not do it.
 */
#include "platform/server/server_backend.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace server {

namespace {

volatile std::sig_atomic_t g_signalled = 0;
bool g_quitTaken = false;

void onSignal(int) { g_signalled = 1; }

// The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
uint32_t clockMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
// Quit is queued once per signal burst: the main loop ends at the first.
bool peekMessage() { return g_signalled && !g_quitTaken; }
bool takeMessage(platform::Message& out) {
    if (!peekMessage()) return false;
    // Never cleared, so later signals bring no second Quit, while signalled() stays true.
    g_quitTaken = true;
    out = platform::Message{platform::MessageKind::Quit, 0};
    return true;
}
bool noKey(uint32_t) { return false; }
void noCursor(int& x, int& y) { x = y = 0; }
bool openWindow(const platform::WindowOptions&) { return true; }
void nothing() {}
void noPresent(SDL_Surface*) {}
void noSetting(bool) {}
bool noAnswer() { return false; }
// A server has no one to show a box to: the text goes to its error output.
void messageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "quillfray: %s: %s\n", caption, text);
}
bool noAudio() { return false; }
platform::SampleId noSample(const uint8_t*, uint32_t, const platform::SampleFormat&) { return -1; }
void noSampleToDestroy(platform::SampleId) {}
platform::VoiceId noVoice(platform::SampleId) { return -1; }
void noVoiceToChange(platform::VoiceId) {}
bool noVoicePlayed(platform::VoiceId, bool) { return false; }
bool noVoicePlaying(platform::VoiceId) { return false; }
void noGains(platform::VoiceId, int, int) {}

// Entries are matched by position, so a stub can serve several slots: nothing closes both window
// and audio.
const platform::Backend kBackend = {
    "server",       clockMs,         peekMessage,       takeMessage, noKey,           noCursor,
    openWindow,     nothing,         noPresent,         noSetting,   messageBox,      noAudio,
    nothing,        noSample,        noSampleToDestroy, noVoice,     noVoiceToChange, noVoicePlayed,
    noVoicePlaying, noVoiceToChange, noSetting,         noAnswer,    noGains,
};

}  // namespace

const platform::Backend& backend() { return kBackend; }

void installSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writing to a closed pipe or socket then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

bool signalled() { return g_signalled != 0; }

// Bit i of the result stands for fds[i]: with {5, -1, 7} and only 7 ready, polled slot 1 maps back
// to index 2, giving 4.
uint32_t waitForInput(const int* fds, int count, uint32_t timeoutMs) {
    constexpr int kMaxFds = 8;
    pollfd polled[kMaxFds];
    int slotOf[kMaxFds];
    int n = 0;
    for (int i = 0; i < count && n < kMaxFds; ++i) {
        if (fds[i] < 0) continue;
        polled[n] = pollfd{fds[i], POLLIN, 0};
        slotOf[n++] = i;
    }
    // A signal that arrives while poll waits ends the wait (EINTR); one that
    // came just before it is seen here.
    if (g_signalled) return 0;
    const int ready = poll(polled, nfds_t(n), int(timeoutMs));
    // Timeout and error, EINTR included, both read as no input.
    if (ready <= 0) return 0;
    uint32_t bits = 0;
    // poll reports hangups and errors unasked; they count as ready.
    for (int i = 0; i < n; ++i)
        if (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) bits |= 1u << slotOf[i];
    return bits;
}

}  // namespace server
