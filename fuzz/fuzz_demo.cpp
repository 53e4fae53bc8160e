// Feeds arbitrary bytes to the demo reader. A refused file must say why and
// leave nothing read; an accepted one must hold exactly the frames it counts,
// and a match built from it must step through its first frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/globals.h"
#include "base/random.h"
#include "game/game.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "record/demo_file.h"

namespace {

constexpr size_t kFramesPlayed = 300;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Without a display every picture is an empty Sprite that draws nothing.
    assets::loadPictures(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    headless::reset();
    resetProgramGlobals();
    seedRandom(1);
    Demo demo;
    std::string why;
    uint32_t version = 0;
    const DemoParse result = parseDemo(data, size, demo, why, version);
    if (result == DemoParse::Damaged) {
        if (why.empty() || demo.frames.frameCount() != 0) __builtin_trap();
        return 0;
    }
    if (result == DemoParse::OtherVersion) {
        if (version >= kFirstDemoVersion && version <= kDemoVersion) __builtin_trap();
        return 0;
    }
    // Read: the frames parse, exactly as many as counted.
    FrameReader reader(demo.frames.bytes().data(), demo.frames.byteSize());
    FrameRecord f;
    size_t frames = 0;
    while (!reader.atEnd()) {
        if (!reader.next(f)) __builtin_trap();
        ++frames;
    }
    if (frames != demo.frames.frameCount()) __builtin_trap();

    std::unique_ptr<Game> game(newMatchFromStart(demo.start, why));
    if (!game) __builtin_trap();  // the reader checked the map as the loader does
    FrameReader play(demo.frames.bytes().data(), demo.frames.byteSize());
    for (size_t i = 0; i < kFramesPlayed && !game->over && play.next(f); ++i)
        game->stepFrame(f, i % 2 == 0);
    game->checksum();
    return 0;
}
