#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "base/random.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

void resetToHeadless() {
    resetApplication();
    assets::releasePictures();
    assets::releaseSounds();
    headless::reset();
    platform::setBackend(headless::backend());
    resetProgramGlobals();
    // A headless program never reads or writes the player's options file;
    // a test that wants one names it after this.
    g_optionsFile.clear();
}

bool startHeadless(int colourDepthOption, uint32_t seed) {
    resetToHeadless();
    StartupOptions options;
    options.fullscreen = false;
    options.colourDepthOption = colourDepthOption;
    const bool started = startProgram(options);
    seedRandom(seed);
    return started;
}
