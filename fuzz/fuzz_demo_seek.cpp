// A demo the program plays back and seeks through, from bytes that may be
// anything: the first byte counts the controls that follow (two bytes each:
// which control, and its value), the rest is the demo file. A file the
// reader refuses is never played; one it accepts must survive every seek,
// pause, speed and follow, and a playback that reaches its end must end on
// the checksum a fresh playback reaches.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "app/demo_player.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "platform/headless/headless.h"
#include "record/demo_file.h"

namespace {

constexpr size_t kMaxControls = 12;
// Passes of 16 ms run after each control, at most.
constexpr int kPassesPerControl = 8;

// Runs the controls; true when the playback is still going after them.
bool control(DemoPlayer& player, uint8_t which, uint8_t value) {
    const size_t frames = player.frameCount();
    switch (which % 10) {
        case 0: player.seekToFrame(frames == 0 ? 0 : value * frames / 255); break;
        case 1: player.seekBy(int64_t(value) * 100 - 12800); break;
        case 2: player.togglePause(); break;
        case 3: player.setSpeed(value * 4); break;
        case 4: player.follow(value % 16); break;
        case 5: player.followNext(value % 2 ? 1 : -1); break;
        case 6: player.mark(); break;
        // The copies seeks start from, thinned to a small limit, and a
        // look-ahead of another length.
        case 8: player.seekStore().setLimit(size_t(value) << 12); break;
        case 9: player.setLookAhead(value); break;
        case 7: player.jumpToMarker(value % 2 ? 1 : -1); break;
        default: break;
    }
    for (int i = 0; i < value % kPassesPerControl && theApp().demos().player(); ++i) {
        headless::advanceClock(16);
        runPass();
    }
    return theApp().demos().player() != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The console echoes its log to standard output: keep the fuzzer's quiet.
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    const bool started = startHeadless(0, 1);
    if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
    if (savedStdout >= 0) close(savedStdout);
    if (devNull >= 0) close(devNull);
    if (!started) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t controls = std::min<size_t>(data[0], kMaxControls);
    if (size < 1 + 2 * controls) return 0;
    const uint8_t* script = data + 1;
    const uint8_t* file = script + 2 * controls;
    const size_t fileSize = size - 1 - 2 * controls;

    Demo demo;
    std::string why;
    uint32_t version = 0;
    if (parseDemo(file, fileSize, demo, why, version) != DemoParse::Read) return 0;
    Demo again = demo;
    Application& app = theApp();
    if (app.game()) app.endGame();
    seedRandom(1);
    if (!app.demos().playDemo(std::move(demo), "FUZZ", false)) return 0;
    bool playing = true;
    for (size_t i = 0; i < controls && playing; ++i)
        playing = control(*app.demos().player(), script[2 * i], script[2 * i + 1]);
    if (playing) app.demos().player()->seekToFrame(app.demos().player()->frameCount());
    if (app.game()) app.endGame();
    const size_t played = app.demos().lastPlayedFrames();
    const uint32_t reached = app.demos().lastPlayedChecksum();

    // Played straight through, the same demo reaches the same world.
    if (played == app.demos().lastPlaybackLength()) {
        if (!app.demos().playDemo(std::move(again), "FUZZ", true)) __builtin_trap();
        while (app.game()) runPass();
        if (app.demos().lastPlayedFrames() == played && app.demos().lastPlayedChecksum() != reached)
            __builtin_trap();
    }
    return 0;
}
