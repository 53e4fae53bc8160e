// A demo as a player watches it: its frames walked at a chosen speed, paused,
// sought forward and back, the view following any soldier, and the timeline
// that shows where it stands. The Game it steps is the Application's; a seek
// takes it out, steps it without drawing or sound, and puts it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/demo_file.h"
#include "record/match_record.h"

class Game;

// A place a seek can step forward from: a world as it stood before `frame`,
// and the frames from there on.
struct SeekPoint {
    Game* game = nullptr;  // owned by whoever takes the point
    size_t frame = 0;
    uint64_t elapsedMs = 0;  // the deltas of the frames before it
    FrameReader reader{nullptr, 0};
};

// Where seeks start from. A store of world copies plugs in here: it is told
// of every frame played and gives the nearest stored point.
class SeekPoints {
public:
    virtual ~SeekPoints() = default;
    // The nearest point at or before `frame`. Null game (and `why`) when the
    // demo's start does not make a Game.
    virtual SeekPoint nearest(size_t frame, std::string& why) = 0;
    // The world as it stands before frame `frame` (of `point`'s kind).
    virtual void played(const Game& game, size_t frame) {}
};

// Every seek starts at the demo's first frame.
class StartOfDemo : public SeekPoints {
public:
    explicit StartOfDemo(const Demo& demo) : demo_(demo) {}
    SeekPoint nearest(size_t frame, std::string& why) override;

private:
    const Demo& demo_;
};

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

    // The timeline's place on the screen.
    static constexpr int kBarLeft = 40;
    static constexpr int kBarRight = 760;
    static constexpr int kBarTop = 584;
    static constexpr int kBarBottom = 592;

private:
    void showTimeline();
    void restartAt(const SeekPoint& point);
    // Steps the Game through the next frame. The Application's Game may end
    // there (the round's end), and the playback with it.
    void stepNext(Game& game, bool draw);
    void silenceVoices() const;
    std::vector<int> soldierNumbers() const;

    Demo demo_;
    std::unique_ptr<SeekPoints> points_;
    FrameReader reader_{nullptr, 0};
    FrameRecord next_;
    bool haveNext_ = false;
    size_t position_ = 0;  // frames played, from the file's first
    size_t originFrame_ = 0;
    uint64_t originMs_ = 0;
    uint64_t elapsedMs_ = 0;
    uint64_t lengthMs_ = 0;
    uint64_t budget_ = 0;  // ms x percent of the pace not yet played
    bool paused_ = false;
    int speed_ = kNormalDemoSpeed;
    int followed_ = 0;
    uint32_t timelineUntil_ = 0;  // platform clock
};
