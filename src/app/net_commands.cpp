// The console's side of online play: HOST and CONNECT.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/online_match.h"
#include "console/console.h"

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
    console->registerCommand("HOST %s", handleHost, "HOSTS AN ONLINE MATCH ON THAT MAP");
    console->registerCommand("HOST %s %d", handleHostPort, "HOSTS IT ON THAT PORT");
    console->registerCommand("CONNECT %s", handleConnect, "JOINS THE MATCH AT ADDRESS[:PORT]");
}

}  // namespace net
