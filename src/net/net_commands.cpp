// The console's side of online play: HOST, CONNECT and the variables NAME,
// HOSTLOCAL, HOSTSPEED, HOSTFRAMES and HOSTWAIT.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "console/console.h"
#include "net/online_match.h"

namespace net {

namespace {

void startHosting(const std::string& map, long port, Console* console) {
    // Port 0 asks the system for a free port; HOSTING ... ON PORT tells which.
    if (port < 0 || port > 65535) {
        console->report("A PORT IS A NUMBER FROM 0 (ANY FREE PORT) TO 65535.");
        return;
    }
    if (OnlineMatch* m = OnlineMatch::host(map, uint16_t(port))) theApp().startOnline(m);
}

bool handleHost(std::vector<std::string>& words, Console* console) {
    startHosting(words[1], kDefaultPort, console);
    return true;
}

bool handleHostPort(std::vector<std::string>& words, Console* console) {
    startHosting(words[1], std::strtol(words[2].c_str(), nullptr, 10), console);
    return true;
}

bool handleConnect(std::vector<std::string>& words, Console*) {
    if (OnlineMatch* m = OnlineMatch::connect(words[1])) theApp().startOnline(m);
    return true;
}

}  // namespace

void registerNetCommands(Console* console) {
    console->registerStringVariable("NAME", &g_playerName);
    // The address JOIN offers first: the last one joined, kept in the options.
    console->registerStringVariable("JOINADDRESS", &g_lastAddress);
    console->registerIntVariable("HOSTLOCAL", &g_hostLocal);
    console->registerIntVariable("HOSTSPEED", &g_hostSpeed);
    console->registerIntVariable("HOSTFRAMES", &g_hostFrames);
    console->registerIntVariable("HOSTWAIT", &g_hostWait);
    console->registerCommand("HOST %s", handleHost);
    console->registerCommand("HOST %s %d", handleHostPort);
    console->registerCommand("CONNECT %s", handleConnect);
}

}  // namespace net
