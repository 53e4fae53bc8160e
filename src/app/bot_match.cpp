/*
 * Gives bot-only runs their map list, clears the two players from a Game, and reads this process's
 * memory use.
 */
#include "app/bot_match.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "app/application.h"
#include "game/game.h"

std::vector<std::string> shippedMapNames() {
    std::vector<std::string> names = readMapEntries();
    std::vector<std::string> shipped;
    for (const std::string& name : names)
        if (name != kNewMapEntry) shipped.push_back(name);
    return shipped;
}

void handPlayersToBots(Game& game) {
    for (Soldier& s : game.soldiers) s.isPlayer1 = s.isPlayer2 = false;
    game.player1 = game.player2 = nullptr;
}

long residentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    // statm counts pages, so 500 resident pages of 4096 bytes give 500 * 4 = 2000.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux already gives ru_maxrss in kilobytes, so no conversion is needed.
    return usage.ru_maxrss;
}
