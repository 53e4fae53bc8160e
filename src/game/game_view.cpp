// The Game's view onto the map and its centred message and notice: where the
// frame's picture is taken from and what it says, kept by the world's frame.
#include <algorithm>
#include <string>

#include "game/game.h"
#include "soldier/soldier.h"

namespace {

constexpr int32_t kViewWidth = 800;
constexpr int32_t kViewHeight = 600;

}  // namespace

void Game::centreView(int32_t x, int32_t y) { view = viewCentredOn(x, y); }

// Shifts the 800 by 600 view back inside the map rather than shrinking it: on a map 1000 wide, x =
// 900 gives 500 to 1300, moved to 200 to 1000. The right and bottom edges are settled last, so on
// a map 500 wide the left becomes -300; usableView turns that into 0.
ViewRect Game::viewCentredOn(int32_t x, int32_t y) const {
    ViewRect v;
    v.left = x - kViewWidth / 2;
    v.top = y - kViewHeight / 2;
    v.right = x + kViewWidth / 2;
    v.bottom = y + kViewHeight / 2;
    if (x - kViewWidth / 2 < 0) {
        v.left = 0;
        v.right = kViewWidth;
    }
    if (v.right > mapWidth_) {
        v.right = mapWidth_;
        v.left = mapWidth_ - kViewWidth;
    }
    if (v.top < 0) {
        v.top = 0;
        v.bottom = kViewHeight;
    }
    if (v.bottom > mapHeight_) {
        v.bottom = mapHeight_;
        v.top = mapHeight_ - kViewHeight;
    }
    return v;
}

// Like the world's view, the local one stays where it was while its soldier
// is dead or not yet spawned.
void Game::followViewSlot() {
    if (followedNumber != 0) {
        if (const Soldier* s = followedSoldier())
            localView = viewCentredOn(int32_t(s->x), int32_t(s->y));
        return;
    }
    // Slot 0 gets no local view here; reachableView falls through to the world's view for it.
    if (viewSlot <= 0 || viewSlot >= kMaxHumans) return;
    if (const Soldier* s = humans[viewSlot].soldier)
        localView = viewCentredOn(int32_t(s->x), int32_t(s->y));
}

// Looks only among the soldiers in play. One waiting in respawnQueue is not found, and the null
// makes followViewSlot hold its view.
const Soldier* Game::followedSoldier() const {
    if (followedNumber == 0) return nullptr;
    for (const Soldier& s : soldiers)
        if (s.number == followedNumber) return &s;
    return nullptr;
}

const Soldier* Game::viewedSoldier() const {
    return followedNumber != 0 ? followedSoldier() : humans[viewSlot].soldier;
}

// Works out the view from where the soldiers stand now. A followed number goes before the view
// slot, and edit mode switches both off in favour of the shown view with a scroll margin.
ViewRect Game::reachableView() const {
    if (followedNumber != 0 && editMode == 0) {
        if (const Soldier* s = followedSoldier())
            return usableView(viewCentredOn(int32_t(s->x), int32_t(s->y)));
        return localView;
    }
    if (viewSlot > 0 && viewSlot < kMaxHumans && editMode == 0) {
        // An online player's view follows that player's own soldier.
        if (const Soldier* s = humans[viewSlot].soldier)
            return usableView(viewCentredOn(int32_t(s->x), int32_t(s->y)));
        return localView;
    }
    const ViewRect shown = usableView();
    if (editMode != 0) {
        // Game::scrollView moves the shown view by at most 16 pixels (Shift
        // held) per arrow key.
        constexpr int32_t kMostScroll = 16;
        // Grown on all four sides, to 832 by 632, because the scroll direction is not known yet.
        // It may reach outside the map: a left of 0 becomes -16.
        return ViewRect{shown.left - kMostScroll, shown.top - kMostScroll,
                        shown.right + kMostScroll, shown.bottom + kMostScroll};
    }
    if (player1) return usableView(viewCentredOn(int32_t(player1->x), int32_t(player1->y)));
    return shown;
}

ViewRect Game::usableView() const { return usableView(view); }

ViewRect Game::usableView(const ViewRect& v) const {
    // Widened to 64 bits since a map file's view is taken as stored: 2000000000 less -2000000000
    // does not fit an int32.
    const int64_t width = int64_t(v.right) - v.left;
    const int64_t height = int64_t(v.bottom) - v.top;
    if (v.left >= 0 && v.top >= 0 && v.right <= mapWidth_ && v.bottom <= mapHeight_ &&
        width == kViewWidth && height == kViewHeight)
        return v;
    ViewRect shown;
    // Only the left and top of an unusable view are kept, as far as the map allows; the size is
    // rebuilt from them. On a map narrower than 800 the left is 0 and the right lies past the
    // map's edge.
    shown.left = std::clamp(v.left, 0, std::max(mapWidth_ - kViewWidth, 0));
    shown.top = std::clamp(v.top, 0, std::max(mapHeight_ - kViewHeight, 0));
    shown.right = shown.left + kViewWidth;
    shown.bottom = shown.top + kViewHeight;
    return shown;
}

void Game::showMessage(const std::string& text, int32_t durationMs) {
    messageIsPlayer1s = false;
    messageText = text;
    messageEndTime = now() + uint32_t(durationMs);
}

void Game::showNotice(const std::string& text, int32_t durationMs) {
    noticeText = text;
    noticeEndTime = now() + uint32_t(durationMs);
}

void Game::showPickupMessage(const Soldier* soldier, const std::string& text, int32_t durationMs) {
    if (soldier == player1) {
        showMessage(text, durationMs);
        // Has to follow showMessage, which clears this mark for every message.
        messageIsPlayer1s = true;
    }
    // Not an alternative to the message above: a soldier who is both player1 and the view slot's
    // gets both.
    if (viewSlot != 0 && soldier == humans[viewSlot].soldier) showNotice(text, durationMs);
}
