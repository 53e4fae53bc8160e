// A demo as a player watches it: its frames walked at a chosen speed, paused,
// sought forward and back, the view following any soldier, and the timeline
// that shows where it stands. The Game it steps is the Application's, the
// same one from the first frame to the last: a seek puts back the nearest
// stored copy of its world (see SeekStore) and steps it from there without
// drawing or sound to the frame before the one sought, which it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world_state.h"
#include "record/demo_file.h"
#include "record/match_record.h"

class Game;

// Everything the frames of a playback from here on depend on: the world as
// it stood before frame `position`, the record's reader there (its next
// frame already read), and the view of a followed soldier, which is no part
// of the world. Put back into the Game it was taken from, it plays on
// exactly as from the moment it was taken.
struct PlaybackCopy {
    WorldState world;
    FrameReader reader{nullptr, 0};
    FrameRecord next;
    bool haveNext = false;
    size_t position = 0;      // frames played, from the file's first
    uint64_t elapsedMs = 0;   // their deltas
    uint64_t previousMs = 0;  // the deltas before the last of them
    ViewRect localView;
    int followed = 0;  // the soldier localView followed (Game::followedNumber)
    std::string noticeText;
    uint32_t noticeEndTime = 0;
    size_t bytes = 0;  // the memory it holds (worldStateBytes and its own)
};

// How far apart the copies of a playback start, in demo time, and the
// memory they may take together.
constexpr uint32_t kSeekSpacingMs = 2000;
constexpr size_t kSeekStoreLimitBytes = size_t(64) << 20;

// The copies a seek steps forward from: the first at the playback's start,
// then one at the first frame of each spacing of demo time (counted from
// the start), taken as frames are played, in any order. When the next copy
// would take the store over its limit, every other copy goes and the
// spacing doubles, as often as needed; the start's copy always stays.
class SeekStore {
public:
    explicit SeekStore(uint32_t spacingMs = kSeekSpacingMs,
                       size_t limitBytes = kSeekStoreLimitBytes)
        : spacingMs_(spacingMs), limitBytes_(limitBytes) {}

    // The start's copy; the playback begins here.
    void setStart(std::unique_ptr<PlaybackCopy> copy);
    // Whether a frame that took the playback from `previousMs` to `ms`
    // (counted as the copies' times are) at `position` begins a spacing
    // that has no copy yet.
    bool wants(size_t position, uint64_t previousMs, uint64_t ms) const;
    // Keeps a copy that wants() asked for, thinning the store first when
    // it would go over its limit (the copy is dropped when it no longer
    // begins a spacing then, or does not fit at all).
    void add(std::unique_ptr<PlaybackCopy> copy);
    // The copy nearest at or before `position`; none before the start's.
    const PlaybackCopy* nearest(size_t position) const;
    // The copy furthest into the demo.
    const PlaybackCopy* last() const { return copies_.empty() ? nullptr : copies_.back().get(); }

    // A lower limit thins the store at once.
    void setLimit(size_t bytes);
    size_t limit() const { return limitBytes_; }
    uint32_t spacingMs() const { return spacingMs_; }
    size_t count() const { return copies_.size(); }
    size_t bytes() const { return bytes_; }
    // The frames the copies stand at, in order.
    std::vector<size_t> positions() const;

private:
    bool beginsSpacing(const PlaybackCopy& copy, uint64_t spacing) const;
    void thin();

    // By position, the start's first; each on its own, as a world's copy
    // moves only by copying its lists.
    std::vector<std::unique_ptr<PlaybackCopy>> copies_;
    uint64_t startMs_ = 0;
    uint32_t spacingMs_;
    size_t limitBytes_;
    size_t bytes_ = 0;
};

// The frames a playback's look-ahead steps in each pass.
constexpr int kLookAheadFramesPerPass = 600;

// The speeds Up and Down step through, in percent; DEMOSPEED takes any of
// kMinDemoSpeed..kMaxDemoSpeed.
constexpr int kMinDemoSpeed = 12;
constexpr int kMaxDemoSpeed = 800;
constexpr int kNormalDemoSpeed = 100;

// The frames of `demo` (counted from its file's first) played when `ms` of
// it have passed since its first frame shown: those whose deltas add up to
// at most `ms`.
size_t demoFrameAt(const Demo& demo, uint64_t ms);

// "M:SS" of a time in milliseconds (seconds cut, not rounded).
std::string demoClockText(uint64_t ms);

class DemoPlayer {
public:
    // Reads the demo's frames once for its length. The demo must have been
    // checked by the demo reader.
    explicit DemoPlayer(Demo demo);
    ~DemoPlayer();
    DemoPlayer(const DemoPlayer&) = delete;
    DemoPlayer& operator=(const DemoPlayer&) = delete;

    const Demo& demo() const { return demo_; }
    // The first Game, standing before frame 0; the caller hands it to the
    // Application. Null (and `why`) when the demo's map does not load.
    Game* firstGame(std::string& why);

    // One pass of the playback on the Application's Game: the frames the
    // time since the previous pass covers at the current speed (one frame
    // when `timed`), nothing while paused. May end the Game (the round's end
    // or the demo's): the caller touches nothing of the player after.
    void pass(uint32_t deltaMs, bool timed);
    // Draws the timeline over the picture when it is due (paused, or a few
    // seconds after a control).
    void drawTimeline() const;

    // The controls. A seek lands on the frame where the given time is
    // reached (the end at most), steps there in silence and shows its
    // picture; it may end the Game like pass.
    void seekToMs(uint64_t ms);
    void seekToFrame(size_t frame);
    void seekBy(int64_t deltaMs);
    void togglePause();
    void setPaused(bool paused);
    void setSpeed(int percent);  // clamped to kMinDemoSpeed..kMaxDemoSpeed
    void faster();
    void slower();
    // Follows the soldier with this number (0: player 1, as the demo was
    // recorded); false when no soldier of the match has it.
    bool follow(int number);
    // Follows that number whether or not its soldier is there yet (a render
    // chooses before the first soldier spawns).
    void setFollowed(int number);
    void hideTimeline();
    // The next and the previous soldier of the match by number.
    void followNext(int direction);
    // A key while the demo plays, with the modifier keys held as it went
    // down (platform::KeyModifier bits): true when it was a control.
    bool keyDown(uint32_t key, uint32_t modifiers);
    // A left click at (x, y) on the screen: true when it hit the timeline
    // (and sought there).
    bool click(int x, int y);
    // Markers: set at the current frame, and the previous or next one.
    void mark();
    void jumpToMarker(int direction);

    bool paused() const { return paused_; }
    int speed() const { return speed_; }
    int followed() const { return followed_; }
    // Frames and times count from the demo's first frame shown (a cut's
    // part begins there).
    size_t frame() const { return position_ - originFrame_; }
    size_t frameCount() const { return demo_.frames.frameCount() - originFrame_; }
    uint64_t elapsedMs() const { return elapsedMs_ - originMs_; }
    uint64_t lengthMs() const { return lengthMs_ - originMs_; }
    bool atEnd() const { return !haveNext_; }
    // "DEMO AT M:SS OF M:SS, FRAME N OF M"
    std::string positionText() const;
    // Whom the view follows, as the timeline names it.
    std::string followedText() const;
    const std::vector<uint32_t>& markers() const { return demo_.markers; }

    // The copies seeks step from.
    SeekStore& seekStore() { return store_; }
    const SeekStore& seekStore() const { return store_; }
    // Each pass of a playback also steps a look-ahead this many frames
    // further through the demo than any copy yet, unseen and unheard, so
    // that a first seek far forward finds a copy near it (0: none; a
    // render and a timedemo take none). It stops at the demo's end.
    void setLookAhead(int framesPerPass) { lookAheadFrames_ = framesPerPass; }
    int lookAhead() const { return lookAheadFrames_; }
    // The frame (from the file's first) the look-ahead has reached.
    size_t lookedAhead() const;
    // The last seek: the frame of the copy it put back (none: it stepped on
    // from where the playback stood), and the frames it stepped.
    struct SeekTrace {
        bool restored = false;
        size_t from = 0;
        size_t stepped = 0;
    };
    const SeekTrace& lastSeek() const { return lastSeek_; }

    // The timeline's place on the screen.
    static constexpr int kBarLeft = 40;
    static constexpr int kBarRight = 760;
    static constexpr int kBarTop = 584;
    static constexpr int kBarBottom = 592;

private:
    void showTimeline();
    std::unique_ptr<PlaybackCopy> takeCopy(const Game& game) const;
    // False (and nothing changed) for a copy the Game cannot take.
    bool restoreCopy(Game& game, const PlaybackCopy& copy);
    // After a frame played, stepped by a seek or looked ahead: a copy when
    // one is due here.
    void offerCopy(const Game& game);
    void stepLookAhead(Game& game);
    // Steps the Game through the next frame. The Application's Game may end
    // there (the round's end), and the playback with it.
    void stepNext(Game& game, bool draw);
    void silenceVoices() const;
    std::vector<int> soldierNumbers() const;

    Demo demo_;
    SeekStore store_;
    std::unique_ptr<PlaybackCopy> lookAhead_;  // where it stopped, when past the last copy
    bool lookAheadDone_ = false;
    size_t lookedAhead_ = 0;  // the furthest frame it reached
    int lookAheadFrames_ = kLookAheadFramesPerPass;
    SeekTrace lastSeek_;
    FrameReader reader_{nullptr, 0};
    FrameRecord next_;
    bool haveNext_ = false;
    size_t position_ = 0;  // frames played, from the file's first
    size_t originFrame_ = 0;
    uint64_t originMs_ = 0;
    uint64_t elapsedMs_ = 0;
    uint64_t previousMs_ = 0;  // elapsedMs_ before the last frame
    uint64_t lengthMs_ = 0;
    uint64_t budget_ = 0;  // ms x percent of the pace not yet played
    bool paused_ = false;
    int speed_ = kNormalDemoSpeed;
    int followed_ = 0;
    uint32_t timelineUntil_ = 0;  // platform clock
};
