// Demos as the player meets them: every match that the start screen or LOAD
// starts is recorded and written to Data\Demos\LAST.DEM when it ends (and to
// the name RECORD gave, if any); SAVEDEMO keeps the last one under a name;
// PLAYDEMO, /playdemo and the start screen's demo list play one back as its
// player 1 saw it; /timedemo plays one as fast as the machine can and prints
// the time it took and the checksum it reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Console;
class DemoPlayer;
class Game;
struct Demo;

// The demo every recorded match is written to, in the demo folder
// (g_demosFolder, "Data\\Demos").
extern const char* const kLastDemoName;  // "LAST"

// A demo's name, as RECORD, SAVEDEMO and PLAYDEMO take it, to its file: at
// most 26 letters, digits, spaces and - _ ( ) ., not starting with a dot,
// without "..", slashes or a drive; a ".DEM" at its end is optional. False
// (and `why`) for any other name, so that no name reaches outside the demo
// folder. `gamePath` is the file in the demo folder, `shown` the name the
// console prints: "DATA\DEMOS\NAME.DEM", in upper case, whatever folder
// the tests point the demo folder at.
bool demoFileForName(const std::string& name, std::string& gamePath, std::string& shown,
                     std::string& why);

// The names the start screen lists for the demos in the demo folder, upper case,
// without ".DEM", in alphabetical order (those over 26 characters left out).
std::vector<std::string> readDemoEntries();

class DemoSession {
public:
    DemoSession();
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Console commands.
    void record(const std::string& name);
    void saveLast(const std::string& name);
    // Plays back a demo file (a game path); `shown` names it in messages.
    // False, with the reason in the console, when there is a game already or
    // the file is missing, damaged or of another version.
    bool play(const std::string& gamePath, const std::string& shown, bool timed);
    // The same for a demo already read (and checked by the demo reader).
    bool playDemo(Demo demo, const std::string& shown, bool timed);

    // The Application's hooks: a recorded match has just been loaded; a
    // match (recorded, replayed or neither) is about to be destroyed.
    void matchStarted(Game& game);
    void matchEnding(Game& game);

    bool playing() const { return playback_ != nullptr; }
    // The playback's controls and position; none when no demo plays.
    DemoPlayer* player() const;
    // Runs the current Game for this pass of a playback, in place of
    // Game::frame: at the demo's own pace (the frames whose deltas the time
    // since the previous pass covers), or one frame per pass when timed.
    void playbackFrame();

    // M: a marker at the frame being recorded, or at the playback's frame
    // (DEMOMARK), which is then written into the demo's file.
    void markLiveMatch(Game& game);
    void mark();
    // DEMOCUT: the frames of the demo `source` (game paths) from `from` to
    // `to` as a demo of their own at `target`; false, with the reason in
    // the console.
    bool cut(const std::string& source, const std::string& sourceShown, const std::string& from,
             const std::string& to, const std::string& target, const std::string& targetShown);

    // The last finished recorded match, and the last finished playback.
    bool haveLastMatch() const { return !lastMatch_.empty(); }
    const std::vector<uint8_t>& lastMatchBytes() const { return lastMatch_; }
    size_t lastMatchFrames() const { return lastMatchFrames_; }
    uint32_t lastMatchChecksum() const { return lastMatchChecksum_; }
    size_t lastPlayedFrames() const { return lastPlayedFrames_; }
    size_t lastPlaybackLength() const { return lastPlaybackLength_; }
    uint32_t lastPlayedChecksum() const { return lastPlayedChecksum_; }
    uint32_t lastPlaybackSavedChecksum() const { return lastPlaybackSaved_; }

    // Writes a demo file's bytes atomically into the demo folder (made when
    // missing); false, with the reason in the console, when that fails.
    bool writeDemo(const std::string& gamePath, const std::string& shown,
                   const std::vector<uint8_t>& bytes);

private:
    struct Playback;
    void finishPlayback(Game& game);

    std::string pendingRecord_;  // game path RECORD named for the next match
    std::string pendingShown_;
    std::string matchRecord_;  // the running match's
    std::string matchShown_;
    std::vector<uint8_t> lastMatch_;
    size_t lastMatchFrames_ = 0;
    uint32_t lastMatchChecksum_ = 0;
    std::unique_ptr<Playback> playback_;
    size_t lastPlayedFrames_ = 0;
    size_t lastPlaybackLength_ = 0;
    uint32_t lastPlayedChecksum_ = 0;
    uint32_t lastPlaybackSaved_ = 0;
};

// A time in seconds as the demo commands take it: digits, with at most one
// decimal point; false for anything else.
bool parseSeconds(const std::string& word, double& seconds);

// RECORD, SAVEDEMO and PLAYDEMO, and the playback's controls: DEMOPAUSE,
// DEMOSPEED, DEMOSEEK, DEMOFOLLOW, DEMOPOS, DEMOMARK and DEMOCUT.
void registerDemoCommands(Console* console);

// /timedemo FILE: plays the demo file `path` one frame per pass without
// waiting for the display, then prints
// "TIMEDEMO FILE: N FRAMES IN T MS (F FPS), CHECKSUM XXXXXXXX" with FILE the
// name `shown` (as given on the command line). The program must be started;
// returns the exit code: 0 when it played, 1 when the file is missing,
// damaged or of another version.
int runTimedemo(const std::string& path, const std::string& shown);
