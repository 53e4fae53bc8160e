/*
 * Plays a recorded demo by feeding its frame records into a Game, and lets the viewer pause,
 * change speed, seek, follow other soldiers and set markers. Frames only run forwards, so a seek
 * back restores an earlier copy of the whole playback state and steps on from there; SeekStore
 * keeps those copies sorted and within a memory limit. firstGame comes first: it builds the Game
 * and stores the copy that seeks can fall back on. After that, pass steps the frames due, offers
 * copies, looks ahead and draws the timeline. Reaching the end may destroy the player itself, so
 * that step comes last.
 */
#include "app/demo_player.h"

#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/console_settings.h"
#include "app/globals.h"
#include "app/world_sounds.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/display.h"
#include "media/assets.h"
#include "platform/platform.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "sound/sound_effect.h"
#include "ui/plate.h"

namespace {

constexpr int64_t kShortSeekMs = 5000;
constexpr int64_t kLongSeekMs = 30000;
// How long the timeline stays after a control.
constexpr uint32_t kTimelineShownMs = 3000;
// Up and Down step through these speeds (percent).
constexpr int kSpeedSteps[] = {12, 25, 50, 100, 200, 400, 800};
// A click this close above or below the bar still seeks.
constexpr int kBarSlack = 6;
constexpr int kPanelTop = 566;
constexpr int kTextY = 570;
constexpr ColourRef kBarColour = 0x505050;
constexpr ColourRef kPlayedColour = 0x20C0F0;
constexpr ColourRef kMarkerColour = 0x2020F0;

// Mutes the sounds for as long as it lives, as a seek needs.
class Silence {
public:
    // The state before is kept rather than assumed, so a mute already in force is still there when
    // this object goes.
    Silence() : was_(SoundEffect::muted()) { SoundEffect::setMuted(true); }
    ~Silence() { SoundEffect::setMuted(was_); }
    // A copy would put the old state back a second time, perhaps while another seek still needs
    // the mute.
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    bool was_;
};

// Centres the view on the soldier with this number, looking first among those on the field and
// then among those waiting to respawn. The view stays as it is when neither list has the number.
void viewSoldier(Game& game, int number) {
    for (const Soldier& s : game.soldiers)
        if (s.number == number) {
            game.localView = game.viewCentredOn(int32_t(s.x), int32_t(s.y));
            return;
        }
    for (const Soldier& s : game.respawnQueue)
        if (s.number == number) {
            game.localView = game.viewCentredOn(int32_t(s.x), int32_t(s.y));
            return;
        }
}

}  // namespace

// Minutes and seconds, rounded down, with no hours: 125999 ms gives 2:05 and 3725000 ms gives
// 62:05.
std::string demoClockText(uint64_t ms) {
    const uint64_t seconds = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", (unsigned long long)(seconds / 60),
                  (unsigned long long)(seconds % 60));
    return text;
}

namespace {

// The order that the binary searches in SeekStore use; it holds because add inserts each copy at
// its sorted place.
bool before(const std::unique_ptr<PlaybackCopy>& c, size_t position) {
    return c->position < position;
}

}  // namespace

// The start copy is the first element from here on. It is never thinned away, its position is the
// lowest, and its time is the zero from which the spacing is counted.
void SeekStore::setStart(std::unique_ptr<PlaybackCopy> copy) {
    copies_.clear();
    startMs_ = copy->elapsedMs;
    bytes_ = copy->bytes;
    copies_.push_back(std::move(copy));
}

// True when a multiple of the spacing, counted from the start copy, lies after the previous
// frame's time and no later than this copy's. With a spacing of 1000 and the start at 0, a frame
// going from 990 to 1010 qualifies (1 > 0), and the next one from 1010 to 1030 does not (1 > 1).
bool SeekStore::beginsSpacing(const PlaybackCopy& copy, uint64_t spacing) const {
    return (copy.elapsedMs - startMs_) / spacing > (copy.previousMs - startMs_) / spacing;
}

// The cheap test made before a copy is taken, since a copy saves the whole world. It refuses
// positions up to the start copy, frames that cross no multiple of the spacing, and positions
// already stored, as happens when a seek back plays the same frames again.
bool SeekStore::wants(size_t position, uint64_t previousMs, uint64_t ms) const {
    if (copies_.empty() || position <= copies_.front()->position || previousMs < startMs_)
        return false;
    if ((ms - startMs_) / spacingMs_ <= (previousMs - startMs_) / spacingMs_) return false;
    const auto at = std::lower_bound(copies_.begin(), copies_.end(), position, before);
    return at == copies_.end() || (*at)->position != position;
}

// Frees memory by doubling the spacing and dropping the copies that no longer begin one. A
// multiple of the doubled spacing is also one of the old, so the survivors are spaced as if the
// wider spacing had been used from the start.
void SeekStore::thin() {
    spacingMs_ *= 2;
    size_t kept = 1;
    // The total is counted anew from the survivors, beginning with the start copy, which the loop
    // never examines.
    bytes_ = copies_.front()->bytes;
    for (size_t i = 1; i < copies_.size(); ++i) {
        if (!beginsSpacing(*copies_[i], spacingMs_)) continue;
        bytes_ += copies_[i]->bytes;
        // Survivors move down over the gaps in their old order, so the list stays sorted and the
        // tail can be erased in one go.
        if (kept != i) copies_[kept] = std::move(copies_[i]);
        ++kept;
    }
    copies_.erase(copies_.begin() + long(kept), copies_.end());
}

void SeekStore::add(std::unique_ptr<PlaybackCopy> copy) {
    if (copies_.empty() || copy->position <= copies_.front()->position) return;
    // Thinning widens the spacing, so the new copy has to pass the spacing test again each time
    // round. The loop ends because the copy then fits, no longer begins a spacing, or finds only
    // the start copy left to drop.
    for (;;) {
        if (!beginsSpacing(*copy, spacingMs_)) return;
        if (bytes_ + copy->bytes <= limitBytes_) break;
        if (copies_.size() == 1) return;
        thin();
    }
    const auto at = std::lower_bound(copies_.begin(), copies_.end(), copy->position, before);
    if (at != copies_.end() && (*at)->position == copy->position) return;
    bytes_ += copy->bytes;
    copies_.insert(at, std::move(copy));
}

// The last copy at or before the position: with copies at 0, 300 and 600, position 599 gives 300
// and 600 gives 600. Null when the store is empty or the position lies before the start copy.
const PlaybackCopy* SeekStore::nearest(size_t position) const {
    const auto after = std::upper_bound(copies_.begin(), copies_.end(), position,
                                        [](size_t p, const std::unique_ptr<PlaybackCopy>& c) {
                                            return p < c->position;
                                        });
    return after == copies_.begin() ? nullptr : (after - 1)->get();
}

// A lower limit takes effect at once, thinning until the copies fit. The start copy stays even
// when it alone is over the limit.
void SeekStore::setLimit(size_t bytes) {
    limitBytes_ = bytes;
    while (bytes_ > limitBytes_ && copies_.size() > 1) thin();
}

std::vector<size_t> SeekStore::positions() const {
    std::vector<size_t> out;
    out.reserve(copies_.size());
    for (const std::unique_ptr<PlaybackCopy>& c : copies_) out.push_back(c->position);
    return out;
}

// The length is found by reading through all the frames once, those before the part shown
// included. The reader works on demo_, as the parameter has been moved from.
DemoPlayer::DemoPlayer(Demo demo) : demo_(std::move(demo)) {
    FrameReader reader(demo_.frames.bytes().data(), demo_.frames.byteSize());
    FrameRecord f;
    for (size_t i = 0; i < demo_.frames.frameCount() && reader.next(f); ++i) lengthMs_ += f.delta;
}

DemoPlayer::~DemoPlayer() = default;

Game* DemoPlayer::firstGame(std::string& why) {
    Game* game = newMatchFromStart(demo_.start, why);
    if (!game) return nullptr;
    takeWorldSettings(*game);
    reader_ = FrameReader(demo_.frames.bytes().data(), demo_.frames.byteSize());
    // next_ is read one frame ahead, so haveNext_ tells whether a frame is left before anything is
    // stepped.
    haveNext_ = demo_.frames.frameCount() > 0 && reader_.next(next_);
    game->followedNumber = followed_;
    // A demo cut from a longer one plays its frames before the part unseen;
    // the start's copy stands before the last of them, so that a seek to
    // the part's first frame draws it.
    Silence silence;
    // With firstFrame 100 the loop stops at position 99, the start copy is taken there, and one
    // drawn step reaches 100, which becomes originFrame_. With firstFrame 0 nothing is stepped and
    // both the copy and the origin are at 0.
    const size_t first = demo_.firstFrame;
    while (position_ + 1 < first && haveNext_ && !game->over) stepNext(*game, false);
    store_.setStart(takeCopy(*game));
    if (position_ + 1 == first && haveNext_ && !game->over) stepNext(*game, true);
    originFrame_ = position_;
    originMs_ = elapsedMs_;
    return game;
}

// Saves the world together with the reader, the frame read ahead and the clocks. These belong
// together: a world restored without its reader would be fed the wrong frames.
std::unique_ptr<PlaybackCopy> DemoPlayer::takeCopy(const Game& game) const {
    auto copy = std::make_unique<PlaybackCopy>();
    PlaybackCopy& c = *copy;
    c.world = saveWorld(game);
    c.reader = reader_;
    c.next = next_;
    c.haveNext = haveNext_;
    c.position = position_;
    c.elapsedMs = elapsedMs_;
    c.previousMs = previousMs_;
    c.localView = game.localView;
    c.followed = game.followedNumber;
    c.noticeText = game.noticeText;
    c.noticeEndTime = game.noticeEndTime;
    // Its own block beside the world's, and the store's pointer to it.
    c.bytes = worldStateBytes(c.world) + sizeof(PlaybackCopy) - sizeof(WorldState) + sizeof(void*) +
              c.noticeText.size() + c.reader.error.size();
    return copy;
}

// Puts the Game and the reading position back as they were. If the world cannot be restored, the
// player's own fields are left alone and false is returned. The soldier followed is the viewer's
// present choice, not the one the copy was taken with.
bool DemoPlayer::restoreCopy(Game& game, const PlaybackCopy& copy) {
    if (!restoreWorld(game, copy.world)) return false;
    reader_ = copy.reader;
    next_ = copy.next;
    haveNext_ = copy.haveNext;
    position_ = copy.position;
    elapsedMs_ = copy.elapsedMs;
    previousMs_ = copy.previousMs;
    game.localView = copy.localView;
    game.noticeText = copy.noticeText;
    game.noticeEndTime = copy.noticeEndTime;
    game.followedNumber = followed_;
    // A copy taken while the view followed another soldier has that one's
    // view: the view of the soldier followed now stands where it is, or
    // where it fell while it waits to respawn.
    if (copy.followed != followed_ && followed_ != 0) viewSoldier(game, followed_);
    return true;
}

void DemoPlayer::offerCopy(const Game& game) {
    if (store_.wants(position_, previousMs_, elapsedMs_)) store_.add(takeCopy(game));
}

// The look-ahead can be past the last stored copy, since only some frames are stored, so the
// farther of the two counts.
size_t DemoPlayer::lookedAhead() const {
    const PlaybackCopy* last = store_.last();
    return std::max(last ? last->position : 0, lookedAhead_);
}

// Plays a few frames beyond the stored copies in each pass, so that later seeks forward find
// copies there. It borrows the Game on show: its state is saved, the look-ahead runs silent and
// undrawn, and the state is put back before the Application has the Game again.
void DemoPlayer::stepLookAhead(Game& game) {
    if (lookAheadFrames_ <= 0 || lookAheadDone_) return;
    const PlaybackCopy* last = store_.last();
    if (!last) return;
    // The look-ahead resumes from its own copy while that is the farthest. Once playback or a seek
    // has stored a later one, it starts from that instead of stepping the same frames again.
    const bool own = lookAhead_ && lookAhead_->position > last->position;
    const PlaybackCopy& from = own ? *lookAhead_ : *last;
    if (!from.haveNext) {
        lookAheadDone_ = true;
        return;
    }
    Application& app = theApp();
    const std::unique_ptr<PlaybackCopy> shown = takeCopy(game);
    // The sounds are not part of a PlaybackCopy, so they are kept aside; otherwise those of the
    // frames looked ahead at would replace the shown frame's.
    const WorldSounds sounds = game.sounds;
    Silence silence;
    // Outside the Application the round's end only sets `over`.
    app.releaseGame();
    if (restoreCopy(game, from)) {
        for (int i = 0; i < lookAheadFrames_ && haveNext_; ++i) {
            stepNext(game, false);
            if (game.over) break;
            offerCopy(game);
        }
        lookAheadDone_ = game.over || !haveNext_;
        lookedAhead_ = std::max(lookedAhead_, position_);
        if (lookAheadDone_)
            lookAhead_.reset();
        else
            lookAhead_ = takeCopy(game);
    } else {
        // A copy that cannot be restored now would be tried again in every pass, so the look-ahead
        // is given up.
        lookAheadDone_ = true;
    }
    restoreCopy(game, *shown);
    game.sounds = sounds;
    app.adoptGame(&game);
}

void DemoPlayer::stepNext(Game& game, bool draw) {
    // Taken by value, because next_ is overwritten with the following record before this one is
    // stepped.
    const FrameRecord frame = next_;
    ++position_;
    previousMs_ = elapsedMs_;
    elapsedMs_ += frame.delta;
    haveNext_ = position_ < demo_.frames.frameCount() && reader_.next(next_);
    // Last: the round's end may end the playback, and this player with it.
    game.stepFrame(frame, draw);
}

// Steps the frames that the time passed has paid for. When timed, the clock is ignored and each
// pass steps one frame.
void DemoPlayer::pass(uint32_t deltaMs, bool timed) {
    Application& app = theApp();
    Game* game = app.game();
    if (!game) return;
    // A playback that fell far behind (a stalled machine) catches up at most
    // this many frames in one pass, so that the window keeps answering.
    constexpr int kMaxFramesPerPass = 64;
    int steps = 0;
    // The budget is in milliseconds times speed, which keeps the sum in whole numbers. At twice
    // kNormalDemoSpeed, 10 ms pay for a frame of 20 ms. What is left over, also after the limit of
    // frames per pass, carries into the next pass.
    if (!paused_ && !timed) budget_ += uint64_t(deltaMs) * uint64_t(speed_);
    while (!paused_ && haveNext_ && steps < kMaxFramesPerPass &&
           (timed ? steps == 0 : uint64_t(next_.delta) * kNormalDemoSpeed <= budget_)) {
        if (!timed) budget_ -= uint64_t(next_.delta) * kNormalDemoSpeed;
        ++steps;
        stepNext(*game, true);
        // The round's end ends the replayed Game, as it ended the match.
        if (app.game() != game) return;
        playWorldSounds(*game);
        offerCopy(*game);
    }
    if (haveNext_) stepLookAhead(*game);
    // With no frame stepped, as while paused, nothing has drawn the picture yet, so the view is
    // drawn here before the timeline goes over it.
    if (steps == 0) drawView(*game);
    drawTimeline();
    if (!haveNext_) app.endGame();
}

void DemoPlayer::silenceVoices() const {
    for (SoundEffect* effect : assets::sound) SoundEffect::stop(effect);
}

// Takes a frame counted from the first one shown, and any number past the end means the last
// frame. Reaching the last frame ends the playback, even while paused.
void DemoPlayer::seekToFrame(size_t frame) {
    Application& app = theApp();
    Game* game = app.game();
    if (!game) return;
    const size_t target = originFrame_ + std::min(frame, frameCount());
    showTimeline();
    // Time saved up before the seek must not run frames on from the new place.
    budget_ = 0;
    silenceVoices();
    Silence silence;
    lastSeek_ = SeekTrace{};
    // The picture shown is the last frame's stepped, so the copy stands
    // before it. A seek back, a fresh picture of the frame shown now (the
    // view changed while paused), or a copy nearer than where the playback
    // stands starts from that copy; otherwise the playback steps on.
    const PlaybackCopy* copy = store_.nearest(target == 0 ? 0 : target - 1);
    // Say the playback stands at 500 with copies at 0, 300 and 600. A seek to 500 restores 300 and
    // steps 200 frames; one to 550 steps 50 frames from where it stands; one to 700 restores 600
    // and steps 100.
    if (copy && (target <= position_ || copy->position > position_)) {
        if (!restoreCopy(*game, *copy)) return;
        lastSeek_.restored = true;
        lastSeek_.from = copy->position;
    }
    // Released only after the restore, so that the early return above leaves the Game with the
    // Application.
    app.releaseGame();
    bool ended = false;
    while (position_ < target && haveNext_) {
        // Outside the Application the round's end only sets `over`.
        stepNext(*game, position_ + 1 == target);
        ++lastSeek_.stepped;
        if (game->over) {
            ended = true;
            break;
        }
        offerCopy(*game);
    }
    // The Application needs the Game back before endGame below can end it.
    app.adoptGame(game);
    // The frames passed over are never heard, not even the last of them.
    game->sounds.effects.clear();
    game->sounds.fresh = false;
    if (ended || !haveNext_) {
        // The end of the demo (or its round) ends the playback: nothing of
        // this player may be touched after.
        app.endGame();
        return;
    }
    drawView(*game);
}

// Counts the frames from the file's start that are over by the given time, where time runs only
// from firstFrame on. With three frames of 20 ms and firstFrame 0, 45 ms gives 2, as 40 fits and
// 60 does not.
size_t demoFrameAt(const Demo& demo, uint64_t ms) {
    FrameReader reader(demo.frames.bytes().data(), demo.frames.byteSize());
    FrameRecord f;
    uint64_t elapsed = 0;
    size_t frame = 0;
    const size_t total = demo.frames.frameCount();
    while (frame < total && reader.next(f) &&
           (frame < demo.firstFrame || elapsed + f.delta <= ms)) {
        if (frame >= demo.firstFrame) elapsed += f.delta;
        ++frame;
    }
    return frame;
}

void DemoPlayer::seekToMs(uint64_t ms) {
    const size_t frame = ms >= lengthMs() ? demo_.frames.frameCount() : demoFrameAt(demo_, ms);
    // demoFrameAt counts from the file's start but seekToFrame from the first frame shown, so the
    // origin is taken off, never going below 0.
    seekToFrame(frame - std::min(frame, originFrame_));
}

// The sum is signed so that it can fall below 0: 5 seconds back from 3 seconds gives -2000, which
// becomes the start. A target past the end is left to seekToMs, which ends the playback.
void DemoPlayer::seekBy(int64_t deltaMs) {
    const int64_t target = int64_t(elapsedMs()) + deltaMs;
    seekToMs(target <= 0 ? 0 : uint64_t(target));
}

// The budget is cleared both ways, so that resuming starts with no time owed. Sounds still playing
// are stopped, or they would run on over a still picture.
void DemoPlayer::setPaused(bool paused) {
    paused_ = paused;
    budget_ = 0;
    showTimeline();
    if (paused_) silenceVoices();
}

void DemoPlayer::togglePause() { setPaused(!paused_); }

void DemoPlayer::setSpeed(int percent) {
    speed_ = std::clamp(percent, kMinDemoSpeed, kMaxDemoSpeed);
    showTimeline();
}

// Takes the first step above the present speed, which need not be a step itself: from 150, up
// gives 200 and down gives 100. Both this and slower rely on the steps being in rising order.
void DemoPlayer::faster() {
    for (int step : kSpeedSteps)
        if (step > speed_) {
            setSpeed(step);
            return;
        }
    setSpeed(kMaxDemoSpeed);
}

void DemoPlayer::slower() {
    int chosen = kMinDemoSpeed;
    for (int step : kSpeedSteps)
        if (step < speed_) chosen = step;
    setSpeed(chosen);
}

// Sorted and without repeats, as the binary search in follow needs. Soldiers waiting to respawn
// count too, and 0 is left out because it stands for the view as recorded.
std::vector<int> DemoPlayer::soldierNumbers() const {
    std::vector<int> numbers;
    if (const Game* game = theApp().game()) {
        for (const Soldier& s : game->soldiers) numbers.push_back(s.number);
        for (const Soldier& s : game->respawnQueue) numbers.push_back(s.number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    numbers.erase(std::remove(numbers.begin(), numbers.end(), 0), numbers.end());
    return numbers;
}

// Changes the view, or returns false and changes nothing when no soldier has the number. 0 is
// accepted without a look at the list.
bool DemoPlayer::follow(int number) {
    Game* game = theApp().game();
    if (!game) return false;
    if (number != 0) {
        const std::vector<int> numbers = soldierNumbers();
        if (!std::binary_search(numbers.begin(), numbers.end(), number)) return false;
    }
    // Player 1's own number is the view as recorded.
    if (game->player1 && game->player1->number == number) number = 0;
    followed_ = number;
    game->followedNumber = number;
    game->followViewSlot();
    showTimeline();
    // A paused picture is made again for the new view.
    if (paused_) seekToFrame(frame());
    return true;
}

// Unlike follow, this neither checks the number nor refreshes the picture, and it works before
// there is a Game: firstGame passes the choice on.
void DemoPlayer::setFollowed(int number) {
    followed_ = number;
    if (Game* game = theApp().game()) game->followedNumber = number;
}

// The end of the showing time becomes now, which drawTimeline counts as over. While paused the
// timeline is drawn all the same.
void DemoPlayer::hideTimeline() { timelineUntil_ = platform::clockMs(); }

void DemoPlayer::followNext(int direction) {
    const std::vector<int> numbers = soldierNumbers();
    if (numbers.empty()) return;
    const Game* game = theApp().game();
    int current = followed_;
    // With 0 followed, the step starts from player 1's own number, as the list holds no 0.
    if (current == 0 && game && game->player1) current = game->player1->number;
    auto at = std::find(numbers.begin(), numbers.end(), current);
    size_t index = 0;
    if (at == numbers.end()) {
        index = direction > 0 ? 0 : numbers.size() - 1;
    } else {
        const size_t here = size_t(at - numbers.begin());
        // Wraps at both ends: with soldiers 1, 4 and 7, forward from 7 gives 1 and back from 1
        // gives 7. Adding the size before taking 1 keeps the unsigned index from going below 0.
        index = direction > 0 ? (here + 1) % numbers.size()
                              : (here + numbers.size() - 1) % numbers.size();
    }
    follow(numbers[index]);
}

void DemoPlayer::mark() {
    const uint32_t frame = uint32_t(position_);  // markers count from the file's first frame
    // Inserted in order and once only, because jumpToMarker searches the list by halves.
    auto at = std::lower_bound(demo_.markers.begin(), demo_.markers.end(), frame);
    if (at == demo_.markers.end() || *at != frame) demo_.markers.insert(at, frame);
    showTimeline();
}

void DemoPlayer::jumpToMarker(int direction) {
    showTimeline();
    // The seek comes last: at a marker on the last frame it ends the
    // playback, and this player with it.
    const std::vector<uint32_t>& m = demo_.markers;
    // Both directions skip a marker at the present position, so that a jump from a marker leads to
    // another. With the origin at 100 and markers at 150 and 400, forward from 150 seeks to frame
    // 300 of the part shown; back from 150 does nothing.
    if (direction > 0) {
        auto at = std::upper_bound(m.begin(), m.end(), uint32_t(position_));
        if (at != m.end()) seekToFrame(*at - std::min<size_t>(*at, originFrame_));
    } else {
        auto at = std::lower_bound(m.begin(), m.end(), uint32_t(position_));
        if (at != m.begin() && *(at - 1) >= originFrame_) seekToFrame(*(at - 1) - originFrame_);
    }
}

// Returns true for a key it used and false for the rest. A seek may have ended the playback by
// then, so no member is read after the action.
bool DemoPlayer::keyDown(uint32_t key, uint32_t modifiers) {
    const bool ctrl = (modifiers & platform::kModCtrl) != 0;
    const bool shift = (modifiers & platform::kModShift) != 0;
    switch (key) {
        case platform::VK_SPACE: togglePause(); return true;
        case platform::VK_LEFT: seekBy(-(ctrl ? kLongSeekMs : kShortSeekMs)); return true;
        case platform::VK_RIGHT: seekBy(ctrl ? kLongSeekMs : kShortSeekMs); return true;
        case platform::VK_UP: faster(); return true;
        case platform::VK_DOWN: slower(); return true;
        case platform::VK_TAB: followNext(shift ? -1 : 1); return true;
        case platform::VK_HOME: seekToFrame(0); return true;
        case platform::VK_PRIOR: jumpToMarker(-1); return true;
        case platform::VK_NEXT: jumpToMarker(1); return true;
        default: return false;
    }
}

bool DemoPlayer::click(int x, int y) {
    const bool shown = paused_ || platform::clockMs() < timelineUntil_;
    if (!shown || x < kBarLeft || x > kBarRight || y < kBarTop - kBarSlack ||
        y > kBarBottom + kBarSlack)
        return false;
    // Multiplied before dividing, or the fraction would be lost: halfway along the bar gives half
    // the length. The right edge gives the full length, which ends the playback.
    const uint64_t ms = lengthMs() * uint64_t(x - kBarLeft) / uint64_t(kBarRight - kBarLeft);
    seekToMs(ms);
    return true;
}

void DemoPlayer::showTimeline() { timelineUntil_ = platform::clockMs() + kTimelineShownMs; }

std::string DemoPlayer::positionText() const {
    return "DEMO AT " + demoClockText(elapsedMs()) + " OF " + demoClockText(lengthMs()) +
           ", FRAME " + std::to_string(frame()) + " OF " + std::to_string(frameCount());
}

std::string DemoPlayer::followedText() const {
    if (followed_ == 0) return "PLAYER 1";
    return "SOLDIER " + std::to_string(followed_);
}

void DemoPlayer::drawTimeline() const {
    Application& app = theApp();
    Display* display = app.display();
    Console* console = app.console();
    if (!display || !console) return;
    // The signed difference keeps the comparison right when the millisecond clock wraps between
    // the two times.
    if (!paused_ && int32_t(platform::clockMs() - timelineUntil_) >= 0) return;
    drawPanel(display, Rect{kBarLeft - 8, kPanelTop, kBarRight + 8, kBarBottom + 5});
    char speed[16];
    // Whole multiples of the normal speed read as 2X or 4X, the others as a percentage.
    if (speed_ % kNormalDemoSpeed == 0)
        std::snprintf(speed, sizeof speed, "%dX", speed_ / kNormalDemoSpeed);
    else
        std::snprintf(speed, sizeof speed, "%d%%", speed_);
    const std::string text = demoClockText(elapsedMs()) + " / " + demoClockText(lengthMs()) +
                             "   " + speed + (paused_ ? "   PAUSED" : "") + "   FOLLOWS " +
                             followedText();
    app.lightFont().drawTextOnDisplay(text.c_str(), display, kBarLeft, kTextY);
    display->fillRect(Rect{kBarLeft, kBarTop, kBarRight, kBarBottom}, kBarColour);
    const int width = kBarRight - kBarLeft;
    // An empty demo shows a full bar instead of dividing by 0. Otherwise a bar 600 wide at 30 of
    // 120 seconds has 150 filled.
    const int played = lengthMs() == 0
                           ? width
                           : int(uint64_t(width) * std::min(elapsedMs(), lengthMs()) / lengthMs());
    if (played > 0)
        display->fillRect(Rect{kBarLeft, kBarTop, kBarLeft + played, kBarBottom}, kPlayedColour);
    for (uint32_t marker : demo_.markers) {
        // Markers before the part shown have no place on the bar, and the unsigned subtraction
        // below would wrap for them.
        if (frameCount() == 0 || marker < originFrame_) continue;
        // With the origin at 100, 1000 frames shown and a bar 600 wide, a marker at 350 stands 150
        // from the left. Its sides are held within the bar's ends.
        const int x = kBarLeft + int(uint64_t(width) * (marker - originFrame_) / frameCount());
        display->fillRect(Rect{std::max(kBarLeft, x - 1), kBarTop - 3, std::min(kBarRight, x + 1),
                               kBarBottom + 3},
                          kMarkerColour);
    }
}
