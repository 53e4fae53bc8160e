#include "app/dedicated.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/game_commands.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "console/console.h"
#include "net/protocol.h"
#include "platform/platform.h"
#include "platform/server/server_backend.h"

namespace {

// Between a won match and the next one: long enough for the players to see
// the end, short enough to keep them.
constexpr uint32_t kNextMatchPauseMs = 3000;
// The longest sleep: a wait with nothing to do still looks at the clock this
// often (a match's start, the console).
constexpr uint32_t kLongestSleepMs = 250;
constexpr size_t kReadBytes = 4096;
constexpr int kStandardInput = 0;

MapRotation* g_rotation = nullptr;

bool handleMapList(std::vector<std::string>& words, Console* console) {
    if (!g_rotation) return true;
    g_rotation->replace(std::vector<std::string>(words.begin() + 1, words.end()));
    std::string list;
    for (size_t i = 1; i < words.size(); ++i) list += (i > 1 ? " " : "") + words[i];
    console->report("NEXT MATCHES: %s", list.c_str());
    return true;
}

void registerServerCommands(Console* console) {
    std::string pattern = "MAPLIST";
    for (size_t n = 0; n < MapRotation::kMaxMaps; ++n) {
        pattern += " %s";
        console->registerCommand(pattern, handleMapList, "THE MAPS THE SERVER PLAYS NEXT, IN TURN");
    }
}

std::string hostArgument(const std::string& map, uint16_t port) {
    return map + ":" + std::to_string(port);
}

// The map part of "MAPFILE[:PORT]" and its port (the default when none), as
// /host reads it.
void splitHostArgument(const std::string& argument, std::string& map, uint16_t& port) {
    const size_t colon = argument.rfind(':');
    port = net::kDefaultPort;
    map = argument;
    if (colon != std::string::npos && colon + 1 < argument.size() &&
        argument.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        map = argument.substr(0, colon);
        port = uint16_t(std::min(std::strtol(argument.c_str() + colon + 1, nullptr, 10), 65535L));
    }
}

class Server {
public:
    Server(const std::string& map, uint16_t port) : rotation_(map), port_(port) {}
    bool hostCurrent();
    void run();
    MapRotation& rotation() { return rotation_; }

private:
    void readConsole(bool readable);
    uint32_t sleepMs();
    void startNextWhenDue();

    MapRotation rotation_;
    uint16_t port_;
    ServerLineReader reader_;
    bool inputOpen_ = true;
    bool betweenMatches_ = false;
    uint32_t nextMatchAt_ = 0;
};

bool Server::hostCurrent() {
    Console* console = theApp().console();
    console->execute(hostLine(hostArgument(rotation_.current(), port_)));
    net::OnlineMatch* match = theApp().online();
    if (!match) return false;
    // Port 0 took a free port: the next matches keep it, for the players.
    port_ = match->link().port();
    return true;
}

void Server::readConsole(bool readable) {
    if (!readable || !inputOpen_) return;
    char bytes[kReadBytes];
    const ssize_t got = read(kStandardInput, bytes, sizeof bytes);
    if (got <= 0) {
        // The end of the input (a service's /dev/null) leaves the server
        // running; only QUIT or a signal ends it.
        inputOpen_ = false;
        return;
    }
    Console* console = theApp().console();
    for (const std::string& line : reader_.feed(bytes, size_t(got))) {
        if (line == ServerLineReader::kLineTooLong)
            console->report("%s", line.c_str());
        else if (!line.empty())
            console->execute(line);
        if (g_quit) return;
    }
}

void Server::startNextWhenDue() {
    if (theApp().online() || g_quit) return;
    const uint32_t now = platform::clockMs();
    if (!betweenMatches_) {
        betweenMatches_ = true;
        nextMatchAt_ = now + kNextMatchPauseMs;
        return;
    }
    if (int32_t(now - nextMatchAt_) < 0) return;
    betweenMatches_ = false;
    rotation_.advance();
    if (!hostCurrent()) {
        // The map cannot be hosted (gone, damaged): the pause again, then
        // the next one.
        betweenMatches_ = true;
        nextMatchAt_ = now + kNextMatchPauseMs;
    }
}

uint32_t Server::sleepMs() {
    if (net::OnlineMatch* match = theApp().online()) return match->idleMs(kLongestSleepMs);
    if (!betweenMatches_) return 0;
    const int32_t left = int32_t(nextMatchAt_ - platform::clockMs());
    return left <= 0 ? 0 : std::min(kLongestSleepMs, uint32_t(left));
}

void Server::run() {
    while (!g_quit) {
        runPass();
        if (g_quit) break;
        startNextWhenDue();
        net::OnlineMatch* match = theApp().online();
        const int fds[2] = {inputOpen_ ? kStandardInput : -1,
                            match ? match->link().socketHandle() : -1};
        const uint32_t ready = server::waitForInput(fds, 2, sleepMs());
        readConsole((ready & 1u) != 0);
    }
}

}  // namespace

std::vector<std::string> ServerLineReader::feed(const char* bytes, size_t size) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            if (overlong_)
                lines.push_back(kLineTooLong);
            else
                lines.push_back(partial_);
            partial_.clear();
            overlong_ = false;
        } else if (c == '\r' || overlong_) {
            continue;
        } else if (partial_.size() >= kMaxServerLineBytes) {
            overlong_ = true;
            partial_.clear();
        } else {
            partial_ += char(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return lines;
}

void MapRotation::replace(const std::vector<std::string>& maps) {
    if (maps.empty()) return;
    const std::string playing = current();
    maps_ = maps;
    maps_.insert(maps_.begin(), playing);
    index_ = 0;
    // The match being played stays current; after it the list begins, and
    // the rotation then runs over the list alone.
    rotationStart_ = 1;
}

const std::string& MapRotation::advance() {
    ++index_;
    if (index_ >= maps_.size()) index_ = rotationStart_;
    return maps_[index_];
}

int runDedicated(const std::string& argument, const std::string& execFile) {
    server::installSignalHandlers();
    platform::setBackend(server::backend());
    std::string map;
    uint16_t port = 0;
    splitHostArgument(argument, map, port);

    net::g_dedicated = true;
    StartupOptions options;
    options.fullscreen = false;
    options.colourDepthOption = 0;
    if (!startProgram(options)) {
        shutdownProgram();
        return 1;
    }
    Server server(map, port);
    g_rotation = &server.rotation();
    registerServerCommands(theApp().console());
    if (!execFile.empty()) runScript(theApp().console(), execFile);
    const bool hosting = server.hostCurrent();
    if (hosting) server.run();
    // The match ends here for everyone, at one frame (as END would), and
    // the link stays until the players have the end.
    shutdownProgram();
    g_rotation = nullptr;
    return hosting ? 0 : 1;
}
