// The console's side of online play: HOST and CONNECT, and a client's SET of
// the match's settings refused (the host's values hold for everyone).
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/online_match.h"
#include "console/console.h"
#include "console/settings_table.h"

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

// A client's world runs with the host's settings: its own SET would only
// make the console say what the match does not do.
bool refuseClientsMatchSettings(const ConsoleVariable& variable, Console* console) {
    const OnlineMatch* match = theApp().online();
    if (!match || match->isHost() || !match->drivesGame()) return true;
    const SettingSpec* spec = variable.spec();
    if (!spec || !spec->has(kSettingHostsOnline)) return true;
    console->print("ONLY THE HOST CAN SET %s.", variable.name().c_str());
    return false;
}

bool handleServers(std::vector<std::string>&, Console*) {
    theApp().netMenu().find();
    return true;
}

}  // namespace

void registerNetCommands(Console* console) {
    console->setSetGuard(refuseClientsMatchSettings);
    console->registerCommand("HOST %s", handleHost, "HOSTS AN ONLINE MATCH ON THAT MAP");
    console->registerCommand("HOST %s %d", handleHostPort, "HOSTS IT ON THAT PORT");
    console->registerCommand("CONNECT %s", handleConnect, "JOINS THE MATCH AT ADDRESS[:PORT]");
    console->registerCommand("SERVERS", handleServers,
                             "LISTS THE MATCHES HOSTED ON THE LOCAL NETWORK");
}

}  // namespace net
