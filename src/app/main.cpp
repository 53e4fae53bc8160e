// The program's entry: options, the game's folder, the SDL backend, then the
// start-up, the main loop and the shutdown.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/application.h"
#include "app/dedicated.h"
#include "app/demo_session.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/video_render.h"
#include "app/windowless_loop.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Turns the command line into one kind of run: the help text, a dedicated server, a demo rendered
// to a file, a timed demo, or the interactive game. readArguments sorts the words into a
// CommandLine, and main then makes file names independent of the starting folder, enters the
// game's folder, installs the SDL backend and calls startProgram. Names have to be resolved before
// the folder changes, because relative ones would otherwise point elsewhere. Once startProgram has
// succeeded, each kind of run ends through shutdownProgram.
constexpr int kNoWindowExitCode = 1;
constexpr int kUsageExitCode = 2;
// Shares the value 1 with kNoWindowExitCode, so a calling script can tell a usage error (2) from a
// failed run, but not a failed render from a missing window.
constexpr int kRenderFailedExitCode = 1;
// DEMO OUT FROM TO FOLLOW N
constexpr size_t kRenderWords = 6;

// Kept in step by hand: readArguments matches its options as whole words, while /16, /32 and
// /window are found as substrings by parseCommandLine.
constexpr const char* kHelp =
    "Usage: quillfray [/16 | /32] [/window] [/exec FILE] [/playdemo FILE | /timedemo FILE]\n"
    "                 [/render DEMO OUT [FROM TO] [FOLLOW N]]\n"
    "                 [/host MAPFILE[:PORT] | /connect ADDRESS[:PORT]]\n"
    "       quillfray /dedicated MAPFILE[:PORT] [/exec FILE]\n"
    "\n"
    "Options:\n"
    "  /16          16-bit colour (the default; wins when /32 is given too)\n"
    "  /32          32-bit colour\n"
    "  /window      an 800x600 window instead of full screen\n"
    "  /exec FILE   run the console script FILE right after start-up\n"
    "  /playdemo FILE  play the demo FILE back (Esc ends it)\n"
    "  /timedemo FILE  play the demo FILE as fast as possible, print the\n"
    "               frames, the time and the checksum, and exit (1 when\n"
    "               the file is missing or damaged)\n"
    "  /render DEMO OUT [FROM TO] [FOLLOW N]  write the demo DEMO as the video\n"
    "               OUT (.MP4, .MKV: H.264 and AAC; .WEBM: VP9 and Opus),\n"
    "               800x600 at 60 frames a second, without a window; FROM\n"
    "               and TO in seconds, FOLLOW the soldier numbered N\n"
    "  /host MAPFILE[:PORT]     host an online match on that map (port 24726)\n"
    "  /connect ADDRESS[:PORT]  join an online match\n"
    "  /dedicated MAPFILE[:PORT]  a server with no window, no sound and no\n"
    "               player of its own: its console is standard input and\n"
    "               output; after a won match the next one starts\n"
    "  --help       this text\n"
    "\n"
    "Start screen:\n"
    "  click a map to play it (NEW MAP (800X600) opens the editor);\n"
    "  OPTIONS: sound, full screen, two players, keys, mouse aim, team colours\n"
    "  Up, Down scroll the list when it holds more than 25 maps;\n"
    "  Tab, or a click on the list's name plate, lists the demos instead\n"
    "  (Data/Demos; every match is recorded to LAST.DEM), Esc ends a playback\n"
    "\n"
    "Watching a demo:\n"
    "  Space        pause             Left, Right  5 s back, forward (Ctrl: 30 s)\n"
    "  Up, Down     speed 1/8x to 8x  Tab, Shift+Tab  follow another soldier\n"
    "  Home         the start         Page Up, Page Down  markers (M sets one)\n"
    "  a click on the timeline at the bottom goes there\n"
    "\n"
    "Playing:\n"
    "  Left, Right  run               Up, Down  aim\n"
    "  Alt          jump              Space     fire\n"
    "  Ctrl         jetpack           Enter     drop the jetpack\n"
    "  End          best weapon       1-6       choose a weapon\n"
    "  Tab          ranks             F5        frames per second\n"
    "  F12          map editor        Esc       end the game\n"
    "  P            pause             F1        the keys in force\n"
    "  F2 (hold)    scoreboard        F9        screenshot\n"
    "  ` or ~       console           F11       full screen or window\n"
    "  A game controller plays too: stick or d-pad run and aim, A jump,\n"
    "  X or right trigger fire, B or left trigger jetpack, Y best weapon.\n"
    "\n"
    "Editor:\n"
    "  mouse        left: drag out a platform, choose a tool on the bar (items,\n"
    "               spawn point, then the platform tool), place it;\n"
    "               right: remove what is under the pointer\n"
    "  Ctrl         snap to the grid  arrows    scroll\n"
    "  Space        centre the view   F         place the flag\n"
    "  H            place the capture point\n"
    "  Ctrl+Z, Ctrl+Y  undo, redo     Ctrl+S    save under the map's name\n"
    "  Esc          leave (asks twice when the map is not saved)\n";

// An empty string here means the option was not given, and main tests for just that. Rendering has
// its own flag because /render with no words after it leaves its list empty yet must still be
// noticed.
struct CommandLine {
    // Holds every word readArguments does not recognise; a misspelt option lands here without an
    // error.
    std::vector<std::string> options;  // what parseCommandLine reads
    std::string execFile;
    std::string hostArgument;
    std::string connectArgument;
    std::string dedicatedArgument;
    std::string playDemo;
    std::string timeDemo;
    std::vector<std::string> render;  // the words after /render
    bool rendering = false;
    bool help = false;
    bool valid = true;
};

// "/exec" takes the next argument as its file, which is therefore never read
// as a colour or window option.
CommandLine readArguments(int argc, char** argv) {
    CommandLine line;
    // Starts at 1 to skip the program's name. Options that take a value advance i themselves, so
    // the value is not read again as an option. When such an option is repeated the last value
    // wins, whereas the words of a repeated /render are appended.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            line.help = true;
        } else if (arg == "/render") {
            line.rendering = true;
            // DEMO and OUT, then FROM TO and FOLLOW N when they follow.
            for (int k = 0; k < 2 && i + 1 < argc; ++k) line.render.push_back(argv[++i]);
            // DEMO and OUT were taken whatever they look like, since a path may begin with a
            // slash; the optional words must start with a digit or be FOLLOW in all capitals or
            // all small letters. "/render A.DEM B.MP4 10 20 FOLLOW 3 /window" collects six words,
            // stops at kRenderWords and leaves /window to the outer loop. The cast matters because
            // isdigit is undefined for a negative char.
            while (i + 1 < argc && line.render.size() < kRenderWords &&
                   (std::isdigit(static_cast<unsigned char>(argv[i + 1][0])) ||
                    std::string(argv[i + 1]) == "FOLLOW" || std::string(argv[i + 1]) == "follow"))
                line.render.push_back(argv[++i]);
        } else if (arg == "/exec" || arg == "/playdemo" || arg == "/timedemo" || arg == "/host" ||
                   arg == "/connect" || arg == "/dedicated") {
            // True only when the option is the last word, so the loop ends after this message and
            // main turns the cleared flag into the usage exit code.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quillfray: %s needs %s\n", arg.c_str(),
                             arg == "/host" || arg == "/connect" || arg == "/dedicated"
                                 ? "an argument"
                                 : "a file");
                line.valid = false;
            } else if (arg == "/exec") {
                line.execFile = argv[++i];
            } else if (arg == "/playdemo") {
                line.playDemo = argv[++i];
            } else if (arg == "/timedemo") {
                line.timeDemo = argv[++i];
            } else if (arg == "/host") {
                line.hostArgument = argv[++i];
            } else if (arg == "/dedicated") {
                line.dedicatedArgument = argv[++i];
            } else {
                // Only /connect can reach this branch, as the other names in the outer condition
                // are tested above; a new option added there needs its own branch.
                line.connectArgument = argv[++i];
            }
        } else {
            line.options.push_back(arg);
        }
    }
    return line;
}

// A script named relative to the folder the program was started from keeps
// naming that file after the game's folder becomes the working folder; any
// other name is left to be found in the game's folder.
std::string scriptFromHere(const std::string& file) {
    // Empty must stay empty, because main and startProgram read it as "no file given".
    if (file.empty()) return file;
    const std::string here = resolvePath(file);
    std::error_code ec;
    // Started in /tmp with a file a.txt there, "a.txt" becomes "/tmp/a.txt"; with no such file it
    // stays "a.txt". The error code argument makes a failed lookup count as no file instead of
    // throwing.
    if (here.empty() || here[0] == '/' || !std::filesystem::is_regular_file(here, ec)) return file;
    const std::filesystem::path absolute = std::filesystem::absolute(here, ec);
    return ec ? file : absolute.string();
}

// A file to write, named relative to the folder the program was started
// from: made absolute before the game's folder becomes the working folder.
std::string outputFromHere(const std::string& file) {
    std::error_code ec;
    // Unlike scriptFromHere, this does not ask whether the file exists, since an output usually
    // does not yet.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute.string();
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = readArguments(argc, argv);
    // Tested before the valid flag, so --help together with an incomplete option still prints the
    // text and returns 0.
    if (line.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!line.valid) return kUsageExitCode;

    RenderRequest render;
    if (line.rendering) {
        std::string why;
        if (!readRenderWords(line.render, render, why)) {
            std::fprintf(stderr, "quillfray: %s\n", why.c_str());
            return kUsageExitCode;
        }
        // Named from the folder the program was started in.
        render.demoPath = scriptFromHere(render.demoPath);
        render.outPath = outputFromHere(render.outPath);
        render.progress = isatty(STDERR_FILENO) != 0;
        // No window and no sound device: the pictures and the sound go to the file.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL reads both variables when its video and audio start, so they are set before the
        // backend is used; the final 1 replaces any value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    sdl::installSignalHandlers();
    const std::string execFile = scriptFromHere(line.execFile);
    const std::string playDemo = scriptFromHere(line.playDemo);
    const std::string timeDemo = scriptFromHere(line.timeDemo);
    // A missing folder only earns a warning and the run goes on. The user folder is chosen only
    // after the game's folder has been entered.
    if (!enterGameFolder(argc > 0 ? argv[0] : nullptr))
        std::fprintf(stderr, "quillfray: no Data folder found; the game will have no pictures\n");
    else if (chooseUserFolder())
        std::fprintf(stderr,
                     "quillfray: Data cannot be written; maps, screenshots and settings go to %s\n",
                     userFolder().c_str());

    // Returns before the SDL backend is installed and before the remaining options are parsed, so
    // /dedicated takes precedence over rendering, demos, /host and /connect.
    if (!line.dedicatedArgument.empty()) return runDedicated(line.dedicatedArgument, execFile);
    platform::setBackend(sdl::backend());
    StartupOptions options = parseCommandLine(line.options);
    // parseCommandLine fills in only the colour depth and full screen; without these copies
    // startProgram would skip the script and the online match.
    options.execFile = execFile;
    options.hostArgument = line.hostArgument;
    options.connectArgument = line.connectArgument;
    if (line.rendering) options.fullscreen = false;
    if (!startProgram(options)) {
        // A display that cannot be set up has shown its error box and ends
        // the program normally; a window that cannot open at all is a
        // failure the caller (a script, a launcher) must be able to see.
        const bool windowFailed = !sdl::windowOpen();
        // The window's state is read before this close, which would otherwise make a failed
        // display look like a window that never opened.
        platform::backend().closeWindow();
        return windowFailed ? kNoWindowExitCode : 0;
    }
    if (line.rendering) {
        const bool rendered = renderDemo(render);
        shutdownProgram();
        return rendered ? 0 : kRenderFailedExitCode;
    }
    // Wins over /playdemo when both are given. The run gets the resolved path as well as the name
    // as typed, and returns without saving options.
    if (!line.timeDemo.empty()) {
        const int code = runTimedemo(timeDemo, line.timeDemo);
        shutdownProgram();
        return code;
    }
    if (!line.playDemo.empty()) theApp().demos().play(playDemo, line.playDemo, false);
    if (sdl::screenless())
        runWindowlessLoop();
    else
        runMainLoop();
    // Must come before shutdownProgram, which resets the Application that owns this console.
    saveOptionsIfChanged(theApp().console());
    shutdownProgram();
    return 0;
}
