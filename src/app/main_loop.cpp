#include "app/main_loop.h"

#include <ctime>

#include "app/application.h"
#include "app/game_commands.h"
#include "app/globals.h"
#include "app/options.h"
#include "base/random.h"
#include "console/console.h"
#include "game/game.h"
#include "media/assets.h"
#include "presentation/modern_look.h"
#include "sound/sound_effect.h"

namespace {

constexpr int kExitButtonX = 20;
constexpr int kExitButtonY = 571;
// Top right, in the sky clear of the title and the pictures' soldiers; the
// bottom row beside EXIT is left to the other buttons of the start screen.
constexpr int kOptionsButtonX = 700;
constexpr int kOptionsButtonY = 20;
// Every virtual-key code the key-state query knows.
constexpr uint32_t kKeyCodeCount = 256;

void exitButtonAction() { g_quit = true; }
void optionsButtonAction() { theApp().optionsScreen().open(); }

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Reading a key's state clears its pressed-since bit: reading every key once
// forgets whatever was pressed before the program started. Space is read a
// second time, as the program always has.
void clearPressedKeys() {
    for (uint32_t vk = 0; vk < kKeyCodeCount; ++vk) platform::keyState(vk);
    platform::keyState(platform::VK_SPACE);
}

// A word with spaces is quoted so that it stays one word.
std::string quoted(const std::string& word) {
    if (word.find(' ') == std::string::npos) return word;
    return "\"" + word + "\"";
}

}  // namespace

std::string hostLine(const std::string& argument) {
    const size_t colon = argument.rfind(':');
    if (colon != std::string::npos && colon + 1 < argument.size() &&
        argument.find_first_not_of("0123456789", colon + 1) == std::string::npos)
        return "HOST " + quoted(argument.substr(0, colon)) + " " + argument.substr(colon + 1);
    return "HOST " + quoted(argument);
}

StartupOptions parseCommandLine(const std::vector<std::string>& args) {
    // The options are plain substrings of the whole command line, so "/16"
    // wins over "/32" and "/320" still counts as "/32".
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        line += arg;
    }
    StartupOptions options;
    if (contains(line, "/16")) {
        options.colourDepthOption = 0;
    } else if (contains(line, "/32")) {
        options.colourDepthOption = 1;
    } else {
        options.colourDepthOption = 2;
    }
    options.fullscreen = !contains(line, "/window");
    return options;
}

bool startProgram(const StartupOptions& options) {
    g_colourDepthOption = options.colourDepthOption;

    platform::WindowOptions window;
    window.fullscreen = options.fullscreen;
    window.bitsPerPixel = options.colourDepthOption == 1 ? 32 : 16;
    if (!platform::backend().openWindow(window)) return false;

    seedRandom(uint32_t(std::time(nullptr)));
    clearPressedKeys();
    assets::loadSounds();

    Application& app = theApp();
    if (!app.initDisplay()) return false;
    app.initConsole();
    settleStartupOptions(options.fullscreen);
    app.addButton("EXIT", kExitButtonX, kExitButtonY, exitButtonAction);
    app.addButton(kOptionsButtonLabel, kOptionsButtonX, kOptionsButtonY, optionsButtonAction, true);
    assets::loadPictures(app.display());
    // Straight to EXEC's runner: a console line would cut the name at its
    // spaces and drop its quotes.
    if (!options.execFile.empty() && app.console()) runScript(app.console(), options.execFile);
    if (!options.hostArgument.empty() && app.console())
        app.console()->execute(hostLine(options.hostArgument));
    if (!options.connectArgument.empty() && app.console())
        app.console()->execute("CONNECT " + quoted(options.connectArgument));

    // The backends hide the system cursor and keep mouse messages coming
    // while a button is held outside the window; the game draws its own cursor.
    g_previousFrameTime = platform::clockMs();
    return true;
}

void runPass() {
    const uint32_t now = platform::clockMs();
    g_frameDelta = now - g_previousFrameTime;
    g_previousFrameTime = platform::clockMs();
    // A live match's clock moves here, before the pass's message, so that a
    // key acting on the world sees the time of the frame it belongs to. A
    // Game stepped from a record moves its clock by the record's deltas; a
    // paused match's clock stands, so no timer of its world runs out.
    Game* game = theApp().game();
    if (game && !game->drivenByRecord && !game->paused) game->beginLiveFrame(g_frameDelta);

    const platform::Backend& b = platform::backend();
    if (b.peekMessage()) {
        platform::Message message;
        if (b.takeMessage(message)) dispatchMessage(message);
    }

    theApp().frame();
}

void runMainLoop() {
    while (!g_quit) runPass();
}

void shutdownProgram() {
    assets::releasePictures();
    assets::releaseSounds();
    closeSoundDevice();
    resetApplication();
    look::reset();
    platform::backend().closeWindow();
}

void dispatchMessage(const platform::Message& message) {
    Application& app = theApp();
    Game* game = app.game();
    switch (message.kind) {
        case platform::MessageKind::Quit: g_quit = true; break;
        case platform::MessageKind::KeyDown: app.keyDown(message.code, message.modifiers); break;
        case platform::MessageKind::Char: app.charInput(message.code); break;
        case platform::MessageKind::LeftDown: app.leftButtonDown(message.modifiers); break;
        case platform::MessageKind::LeftUp:
            if (game) game->onLeftButtonUp(message.modifiers);
            break;
        case platform::MessageKind::RightDown:
            if (game) game->onRightButtonDown();
            break;
        case platform::MessageKind::RightUp:
            if (game) game->onRightButtonUp();
            break;
        case platform::MessageKind::MiddleDown:
            if (game) game->onMiddleButtonDown();
            break;
        case platform::MessageKind::MiddleUp:
            if (game) game->onMiddleButtonUp();
            break;
        case platform::MessageKind::Wheel:
            if (game) game->onWheel(int32_t(message.code));
            break;
    }
}
