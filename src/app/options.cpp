/*
 * Moves the player's options between console variables, the options file and the platform. At
 * start runOptionsFile feeds the file to the console, then settleStartupOptions takes the
 * resulting text as the saved state. applyOptions pushes the variables to the mixer, window and
 * key map, and reads a full-screen change back. Saving writes optionsText() out, and g_savedText,
 * the text last known to be saved, lets saveOptionsIfChanged skip a needless write.
 */
#include "app/options.h"

#include <sys/stat.h>

#include <vector>

#include "app/key_bindings.h"
#include "app/shell_settings.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/audio_mixer.h"
#include "platform/key_map.h"
#include "platform/paths.h"
#include "platform/platform.h"

int32_t g_volume = setting("VOLUME").start;
int32_t g_mute = setting("MUTE").start;
int32_t g_fullscreen = setting("FULLSCREEN").start;
int32_t g_players = setting("PLAYERS").start;
int32_t g_mouseAim = setting("MOUSEAIM").start;
int32_t g_mapPreviews = setting("MAPPREVIEWS").start;
std::string g_optionsFile = kDefaultOptionsFile;

namespace {

constexpr int32_t kTwoPlayers = 2;

// The full-screen state last given to or read from the backend.
bool g_appliedFullscreen = true;
// What the options file holds as far as this run knows: read at start, or
// last written.
std::string g_savedText;

// EXEC is given the path inside a console line, so a name with a space needs quotes to stay one
// argument.
std::string quotedPath(const std::string& path) {
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

}  // namespace

void registerOptions(Console* console) { registerBindCommands(console); }

void runOptionsFile(Console* console) {
    if (g_optionsFile.empty()) return;
    const std::string path = resolvePath(g_optionsFile);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        g_savedText.clear();
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        console->report("OPTIONS FILE %s IS NOT A FILE. IT WAS NOT RUN.", g_optionsFile.c_str());
        return;
    }
    if (info.st_size > kMaxOptionsFileBytes) {
        console->report("OPTIONS FILE %s IS TOO LARGE: %lld BYTES, AT MOST %lld. IT WAS NOT RUN.",
                        g_optionsFile.c_str(), (long long)info.st_size, kMaxOptionsFileBytes);
        return;
    }
    console->execute("EXEC " + quotedPath(g_optionsFile));
}

// The text is both the file's content and the key for telling whether anything changed, so the
// same options must give the same lines in the same order.
std::string optionsText() {
    std::string text = savedIntegerLines();
    const auto& actions = bindActions();
    for (size_t i = 0; i < actions.size(); ++i)
        text += "BIND " + keyName(boundKey(int(i))) + " " + actions[i].name + "\n";
    // The look, the player's name and the last address joined, when there are ones.
    return text + savedTextLines();
}

bool saveOptions(Console* console) {
    if (g_optionsFile.empty()) return false;
    const std::string text = optionsText();
    std::string why;
    if (!writeFileAtomically(resolveWritePath(g_optionsFile), text.data(), text.size(), why)) {
        if (console)
            console->report("COULDN'T SAVE THE OPTIONS TO %s: %s", g_optionsFile.c_str(),
                            why.c_str());
        return false;
    }
    // Set only after a successful write: after a failure the texts still differ, and
    // saveOptionsIfChanged tries again.
    g_savedText = text;
    if (console) console->report("OPTIONS SAVED TO %s.", g_optionsFile.c_str());
    return true;
}

void saveOptionsIfChanged(Console* console) {
    if (optionsText() != g_savedText) saveOptions(console);
}

void settleStartupOptions(bool windowFullscreen) {
    g_appliedFullscreen = windowFullscreen;
    // Without this, a FULLSCREEN 1 from the file would make the next applyOptions leave the window
    // it was started in.
    if (!windowFullscreen) g_fullscreen = 0;
    g_savedText = optionsText();
}

void applyOptions(const Game* game) {
    platform::setMasterVolume(g_mute != 0 ? 0 : int(g_volume));

    const platform::Backend& b = platform::backend();
    // The variable goes first: if it differs from the state last applied, the window follows it.
    // Otherwise a window that changed by itself is copied back, so leaving full screen with F11
    // turns g_fullscreen from 1 to 0. A switch the backend did not make is also picked up there on
    // the next call, not asked for again every frame.
    const bool wanted = g_fullscreen != 0;
    if (wanted != g_appliedFullscreen) {
        b.setFullscreen(wanted);
        g_appliedFullscreen = wanted;
    } else if (b.isFullscreen() != g_appliedFullscreen) {
        g_appliedFullscreen = b.isFullscreen();
        g_fullscreen = g_appliedFullscreen ? 1 : 0;
    }

    if (game && !game->isEditing())
        platform::setKeyMap(
            keyMapFor(game->twoPlayer() ? ControlScheme::TwoPlayers : ControlScheme::OnePlayer));
    else
        platform::clearKeyMap();
}

bool twoPlayersChosen() { return g_players == kTwoPlayers; }

void resetOptions() {
    g_look = setting("LOOK").startText;
    g_appliedFullscreen = true;
    g_savedText.clear();
    resetKeyBindings();
    platform::clearKeyMap();
    platform::setMasterVolume(platform::kFullVolume);
}
