// The Game's regions of sight, kept up with its platforms.
#include "game/game.h"

#include <algorithm>
#include <climits>

#include "game/sight_regions.h"

// Lays the regions on demand: the first call, or the first after the platform version changed,
// rebuilds them, even though the method is const. Null tells the caller to do without regions,
// because all pairs are searched or the build gave none.
const SightRegions* Game::sightRegions() const {
    if (sightSearch == SightSearch::AllPairs) return nullptr;
    if (!sightLaid_ || sightVersion_ != platformVersion()) {
        // A corner is covered when a platform other than its own (or one of
        // the same bounds, which is no cover either) holds it deep inside.
        auto covered = [this](float x, float y, const Platform*) {
            bool deep = false;
            platforms_->index.visitAt(x, y, [&](const PlatformEntry& s) {
                deep = SightRegions::deepInsideBox(s.left, s.top, s.right, s.bottom, x, y);
                return deep;
            });
            return deep;
        };
        sightRegions_.build(mapWidth_, mapHeight_, platforms(), covered);
        // Noted even when the build gave nothing, so it is not tried again until the platforms
        // change.
        sightVersion_ = platformVersion();
        sightLaid_ = true;
    }
    return sightRegions_.built() ? &sightRegions_ : nullptr;
}

void Game::beginSightPass() {
    sightPass_ = false;
    sightOrder_.clear();
    sightEntries_.clear();
    const SightRegions* sight = sightRegions();
    if (!sight) return;
    for (Soldier& s : soldiers) {
        sightEntries_.emplace_back(sight->regionAt(s.x, s.y), int32_t(sightOrder_.size()));
        sightOrder_.push_back(&s);
    }
    // Sorted by region, then by place in the pass, so the soldiers of one region form a single run
    // in pass order.
    std::sort(sightEntries_.begin(), sightEntries_.end());
    sightPass_ = true;
}

void Game::noteSoldierUpdated(size_t passIndex) {
    if (!sightPass_) return;
    if (passIndex >= sightOrder_.size()) {
        sightPass_ = false;  // the list grew: nothing is known any more
        return;
    }
    const Soldier& s = *sightOrder_[passIndex];
    const int32_t now = sightRegions_.regionAt(s.x, s.y);
    for (auto& entry : sightEntries_) {
        if (entry.second != int32_t(passIndex)) continue;
        // Still in the same region: the order holds and no sort is needed.
        if (entry.first == now) return;
        entry.first = now;
        break;
    }
    std::sort(sightEntries_.begin(), sightEntries_.end());
}

void Game::endSightPass() {
    sightPass_ = false;
    sightOrder_.clear();
    sightEntries_.clear();
}

// Answers only when the bot's region has no openings, so that just its own region and the soldiers
// without a region count. False leaves `out` empty and means unknown, not that nobody is in sight.
// The bot itself is not filtered out.
bool Game::soldiersInSightOf(const Soldier& bot, std::vector<Soldier*>& out) const {
    out.clear();
    if (!sightPass_ || sightOrder_.size() != soldiers.size()) return false;
    const int32_t own = sightRegions_.regionAt(bot.x, bot.y);
    if (own == SightRegions::kAnyRegion || !sightRegions_.openingsOf(own).empty()) return false;
    // Those without a region come first in the entries, then the bot's own.
    using Entry = std::pair<int32_t, int32_t>;
    // INT32_MIN sorts before every index, so each search lands on a region's first entry: region 3
    // runs from {3, INT32_MIN} up to {4, INT32_MIN}.
    const auto anyEnd = std::lower_bound(sightEntries_.begin(), sightEntries_.end(),
                                         Entry{SightRegions::kAnyRegion + 1, INT32_MIN});
    const auto ownBegin =
        std::lower_bound(sightEntries_.begin(), sightEntries_.end(), Entry{own, INT32_MIN});
    const auto ownEnd =
        std::lower_bound(sightEntries_.begin(), sightEntries_.end(), Entry{own + 1, INT32_MIN});
    auto a = sightEntries_.begin();
    auto b = ownBegin;
    // Merges the two runs by index, which restores the order of the soldiers list: indices 1, 4
    // and 0, 2 come out as 0, 1, 2, 4.
    while (a != anyEnd || b != ownEnd) {
        const bool takeA = b == ownEnd || (a != anyEnd && a->second < b->second);
        out.push_back(sightOrder_[size_t((takeA ? a++ : b++)->second)]);
    }
    return true;
}
