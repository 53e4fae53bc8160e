// Plays every shipped map headless with bots only and reports what happened.
//
// Run from the repository root: build/soak [simulated minutes] [map name ...]
// (default 10 minutes, every map in Data/Maps but the editor's entry). The
// clock advances 16 ms a frame; when a round ends the map is loaded again.
// Per map it prints frags scored, soldiers that fell out of the map, rounds
// ended, the largest projectile count, when the first frag came, and the
// resident memory at the start, the middle and the end of the run, so that
// growth once the match is under way shows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFrameMs = 16;

struct SoakReport {
    std::string map;
    long frags = 0;
    int falls = 0;
    int deaths = 0;
    int rounds = 0;
    size_t maxProjectiles = 0;
    double firstFragSeconds = -1;
    long rssStartKb = 0, rssMiddleKb = 0, rssEndKb = 0;
};

SoakReport soak(const std::string& name, int minutes) {
    SoakReport r;
    r.map = name;
    const std::string path = "Data\\Maps\\" + name + ".MAP";
    const long frames = long(minutes) * 60 * 1000 / kFrameMs;
    long scoredBefore = 0;
    theApp().loadMap(path, false);
    for (long i = 0; i < frames; ++i) {
        Game* game = theApp().game();
        if (!game) {
            ++r.rounds;
            r.frags += scoredBefore;
            scoredBefore = 0;
            theApp().loadMap(path, false);
            game = theApp().game();
            if (!game) {
                std::fprintf(stderr, "%s does not load\n", path.c_str());
                return r;
            }
        }
        handPlayersToBots(*game);
        std::set<const Soldier*> before;
        for (const Soldier& s : game->soldiers) before.insert(&s);
        headless::advanceClock(kFrameMs);
        runPass();
        game = theApp().game();
        if (!game) continue;
        size_t gone = 0;
        std::set<const Soldier*> after;
        for (const Soldier& s : game->soldiers) after.insert(&s);
        for (const Soldier* s : before) gone += after.count(s) ? 0 : 1;
        for (size_t k = 0; k < gone && k < game->respawnQueue.size(); ++k) {
            const Soldier& copy = game->respawnQueue[game->respawnQueue.size() - 1 - k];
            if (copy.y > float(game->mapHeight()))
                ++r.falls;
            else
                ++r.deaths;
        }
        r.maxProjectiles = std::max(r.maxProjectiles, game->projectiles.size());
        const long scored = game->teamScores[1] + game->teamScores[2];
        if (scored > 0 && r.firstFragSeconds < 0 && r.rounds == 0)
            r.firstFragSeconds = double(i + 1) * kFrameMs / 1000.0;
        scoredBefore = scored;
        if (i == frames / 10) r.rssStartKb = residentKb();
        if (i == frames / 2) r.rssMiddleKb = residentKb();
    }
    r.frags += scoredBefore;
    r.rssEndKb = residentKb();
    theApp().endGame();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<std::string> maps;
    for (int i = 2; i < argc; ++i) maps.push_back(argv[i]);
    if (maps.empty()) maps = shippedMapNames();

    enterGameFolder(argv[0]);
    if (!startHeadless(2, 2026)) return 1;

    std::printf("%-20s %7s %6s %6s %6s %11s %10s %9s %9s %9s\n", "map", "frags", "deaths", "falls",
                "rounds", "projectiles", "first frag", "rss 10%", "rss 50%", "rss end");
    bool allScored = true;
    for (const std::string& name : maps) {
        const SoakReport r = soak(name, minutes);
        std::printf("%-20s %7ld %6d %6d %6d %11zu %9.1fs %8ldK %8ldK %8ldK\n", r.map.c_str(),
                    r.frags, r.deaths, r.falls, r.rounds, r.maxProjectiles, r.firstFragSeconds,
                    r.rssStartKb, r.rssMiddleKb, r.rssEndKb);
        std::fflush(stdout);
        if (r.firstFragSeconds < 0 || r.firstFragSeconds > 120) allScored = false;
    }
    std::printf("peak resident size %ld KB\n", peakResidentKb());
    shutdownProgram();
    return allScored ? 0 : 2;
}
