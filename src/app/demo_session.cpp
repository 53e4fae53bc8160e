/*
 * Records matches to demo files and plays them back. matchEnding takes the record out of the Game,
 * turns it into bytes once, writes them as LAST and to the file RECORD named, and keeps them in
 * memory for SAVEDEMO. play loads a demo, builds its Game and hands it to the Application;
 * playbackFrame then feeds it recorded frames until none are left and ends it. matchEnding also
 * closes a playback, through finishPlayback, which puts the settings back and leaves the results
 * that runTimedemo prints.
 */
#include "app/demo_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/demo_file.h"
#include "game/game.h"
#include "platform/paths.h"
#include "platform/platform.h"

const char* const kLastDemoName = "LAST";

namespace {

constexpr size_t kMaxDemoNameLength = 26;
const std::string kDemoExtension = ".DEM";
// A playback that fell far behind (a stalled machine) catches up at most this
// many frames in one pass, so that the window keeps answering.
constexpr int kMaxFramesPerPass = 64;

// The cast is needed because isalnum is undefined for negative char values. Slashes, backslashes
// and colons are refused, which keeps a name inside one folder.
bool allowedNameCharacter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '(' || c == ')' || c == '.';
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool endsWithDem(const std::string& name) {
    // The length test comes first, since the subtraction would wrap for a name shorter than the
    // extension.
    return name.size() >= kDemoExtension.size() &&
           upper(name.substr(name.size() - kDemoExtension.size())) == kDemoExtension;
}

// The process-wide settings a playback sets from its demo, given back after.
struct SavedSettings {
    // take fills these by position, so the order here and in its list must match; a new setting
    // also needs a line in restore.
    int32_t ai, ctf, tracers, arrow, showRank, autoswitchAmmo, autoswitchPickup;
    static SavedSettings take() {
        return {g_ai, g_ctf, g_tracers, g_arrow, g_showRank, g_autoswitchAmmo, g_autoswitchPickup};
    }
    void restore() const {
        g_ai = ai;
        g_ctf = ctf;
        g_tracers = tracers;
        g_arrow = arrow;
        g_showRank = showRank;
        g_autoswitchAmmo = autoswitchAmmo;
        g_autoswitchPickup = autoswitchPickup;
    }
};

bool makeDemosFolder() {
    std::error_code ec;
    // The result is not used, as create_directories returns false for a folder that already
    // exists; is_directory decides.
    std::filesystem::create_directories(resolvePath(g_demosFolder), ec);
    return std::filesystem::is_directory(resolvePath(g_demosFolder), ec);
}

}  // namespace

// reader is given a pointer to demo's frame bytes, so demo must stay unchanged while frames are
// read. Moving the unique_ptr that owns this struct leaves those bytes in place. next holds a
// frame read ahead and counts only while haveNext is true.
struct DemoSession::Playback {
    Demo demo;
    FrameReader reader{nullptr, 0};
    FrameRecord next;
    bool haveNext = false;
    uint32_t budget = 0;  // ms of the pace not yet played
    bool timed = false;
    size_t played = 0;
    std::string shown;
    SavedSettings saved{};
};

bool demoFileForName(const std::string& name, std::string& gamePath, std::string& shown,
                     std::string& why) {
    std::string base =
        endsWithDem(name) ? name.substr(0, name.size() - kDemoExtension.size()) : name;
    const bool charactersOk = std::all_of(base.begin(), base.end(), allowedNameCharacter);
    // The empty test is needed because all_of accepts an empty range, which ".DEM" alone would
    // leave. "cup.dem" passes as "cup": shown ends in CUP.DEM, while gamePath keeps the lower-case
    // "cup".
    if (base.empty() || base.size() > kMaxDemoNameLength || !charactersOk || base[0] == '.' ||
        base.find("..") != std::string::npos) {
        why = "A DEMO NAME IS AT MOST 26 LETTERS, DIGITS, SPACES AND - _ ( ) ., WITHOUT FOLDERS.";
        return false;
    }
    gamePath = g_demosFolder + "\\" + base + kDemoExtension;
    shown = "DATA\\DEMOS\\" + upper(base) + kDemoExtension;
    return true;
}

std::vector<std::string> readDemoEntries() {
    std::vector<std::string> entries;
    for (const std::string& file : listFiles(g_demosFolder, kDemoExtension)) {
        const std::string name = upper(file.substr(0, file.size() - kDemoExtension.size()));
        if (name.empty() || name.size() > kMaxDemoNameLength) continue;
        entries.push_back(name);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Defaulted here, where Playback is complete, because unique_ptr must be able to delete it.
DemoSession::DemoSession() = default;
DemoSession::~DemoSession() = default;

void DemoSession::record(const std::string& name) {
    std::string path, shown, why;
    if (!demoFileForName(name, path, shown, why)) {
        appReport("%s", why.c_str());
        return;
    }
    pendingRecord_ = path;
    pendingShown_ = shown;
    appReport("THE NEXT GAME WILL BE RECORDED TO %s.", shown.c_str());
}

void DemoSession::saveLast(const std::string& name) {
    std::string path, shown, why;
    if (!demoFileForName(name, path, shown, why)) {
        appReport("%s", why.c_str());
        return;
    }
    if (lastMatch_.empty()) {
        appReport("NO MATCH HAS BEEN RECORDED YET.");
        return;
    }
    if (writeDemo(path, shown, lastMatch_))
        appReport("DEMO SAVED: %s, %zu FRAMES, CHECKSUM %s", shown.c_str(), lastMatchFrames_,
                  checksumText(lastMatchChecksum_).c_str());
}

bool DemoSession::writeDemo(const std::string& gamePath, const std::string& shown,
                            const std::vector<uint8_t>& bytes) {
    // This text stands for a folder failure, when the || skips the write that would set its own
    // reason.
    std::string why = "THE DEMO FOLDER CAN'T BE MADE";
    if (!makeDemosFolder() ||
        !writeFileAtomically(resolveWritePath(gamePath), bytes.data(), bytes.size(), why)) {
        appReport("COULDN'T SAVE DEMO %s: %s", shown.c_str(), why.c_str());
        return false;
    }
    return true;
}

// Moving the name here ties it to this match, so a RECORD given during play waits for the next
// one.
void DemoSession::matchStarted(Game&) {
    matchRecord_ = pendingRecord_;
    matchShown_ = pendingShown_;
    pendingRecord_.clear();
    pendingShown_.clear();
}

void DemoSession::matchEnding(Game& game) {
    if (playback_) {
        finishPlayback(game);
        return;
    }
    MatchRecording& r = game.recording;
    if (!r.started) return;  // not recorded, or ended before its first frame
    Demo demo;
    demo.start = std::move(r.start);
    demo.frames = std::move(r.frames);
    // A recording that has stopped uses the checksum stored with it, since the Game may have moved
    // on past the recorded frames.
    demo.checksum = r.stopped ? r.checksum : game.checksum();
    // start and frames have been moved out, so the flags are cleared to stop them being taken a
    // second time.
    r.active = false;
    r.started = false;
    lastMatch_ = serialiseDemo(demo);
    lastMatchFrames_ = demo.frames.frameCount();
    lastMatchChecksum_ = demo.checksum;

    std::string lastPath, lastShown, why;
    demoFileForName(kLastDemoName, lastPath, lastShown, why);
    writeDemo(lastPath, lastShown, lastMatch_);
    if (!matchRecord_.empty() && writeDemo(matchRecord_, matchShown_, lastMatch_))
        appReport("DEMO SAVED: %s, %zu FRAMES, CHECKSUM %s", matchShown_.c_str(), lastMatchFrames_,
                  checksumText(lastMatchChecksum_).c_str());
    matchRecord_.clear();
    matchShown_.clear();
}

bool DemoSession::play(const std::string& gamePath, const std::string& shown, bool timed) {
    Application& app = theApp();
    if (app.game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    auto playback = std::make_unique<Playback>();
    std::string message;
    if (loadDemoFile(resolvePath(gamePath), shown, playback->demo, message) != DemoLoad::Read) {
        appReport("%s", message.c_str());
        return false;
    }
    // Taken before newMatchFromStart, so that both the failure path below and finishPlayback can
    // give back the player's own values.
    playback->saved = SavedSettings::take();
    std::string why;
    Game* game = newMatchFromStart(playback->demo.start, why);
    if (!game) {
        playback->saved.restore();
        appReport("DEMO FILE %s IS DAMAGED: %s", shown.c_str(), why.c_str());
        return false;
    }
    const FrameLog& frames = playback->demo.frames;
    playback->reader = FrameReader(frames.bytes().data(), frames.byteSize());
    // Reads the first frame ahead, since playbackFrame needs its delta before deciding to play it.
    playback->haveNext = playback->reader.next(playback->next);
    playback->timed = timed;
    playback->shown = shown;
    playback_ = std::move(playback);
    app.adoptGame(game);
    return true;
}

void DemoSession::playbackFrame() {
    Application& app = theApp();
    Game* game = app.game();
    if (!playback_ || !game) return;
    Playback& p = *playback_;
    int steps = 0;
    if (!p.timed) p.budget += g_frameDelta;
    // With a budget of 40 ms and frames of 16 ms, two are played and 8 ms stay for the next pass.
    // Timed playback ignores the budget and plays one frame a pass.
    while (p.haveNext && steps < kMaxFramesPerPass &&
           (p.timed ? steps == 0 : p.next.delta <= p.budget)) {
        if (!p.timed) p.budget -= p.next.delta;
        // The copy is needed because the next read overwrites p.next. Reading ahead and counting
        // come before stepFrame, which can end the Game and destroy p with the playback.
        const FrameRecord frame = p.next;
        p.haveNext = p.reader.next(p.next);
        ++p.played;
        ++steps;
        game->stepFrame(frame, true);
        // The round's end ends the replayed Game, as it ended the match.
        if (app.game() != game) return;
    }
    // No frame was due, so the view is drawn again for this pass.
    if (steps == 0) game->drawView();
    if (!p.haveNext) app.endGame();
}

void DemoSession::finishPlayback(Game& game) {
    Playback& p = *playback_;
    // Copied out before the reset below destroys the playback, as runTimedemo reads them
    // afterwards.
    lastPlayedFrames_ = p.played;
    lastPlaybackLength_ = p.demo.frames.frameCount();
    lastPlayedChecksum_ = game.checksum();
    lastPlaybackSaved_ = p.demo.checksum;
    p.saved.restore();
    // A playback cut short stops before the state the saved checksum describes, so the two are not
    // compared; a timed one is reported by runTimedemo.
    const bool whole = p.played == lastPlaybackLength_;
    if (whole && !p.timed) {
        if (lastPlayedChecksum_ == lastPlaybackSaved_)
            appReport("DEMO %s PLAYED: %zu FRAMES, CHECKSUM %s", p.shown.c_str(), p.played,
                      checksumText(lastPlayedChecksum_).c_str());
        else
            appReport("DEMO %s PLAYED TO CHECKSUM %s, BUT IT WAS SAVED AT %s.", p.shown.c_str(),
                      checksumText(lastPlayedChecksum_).c_str(),
                      checksumText(lastPlaybackSaved_).c_str());
    }
    playback_.reset();
}

namespace {

bool handleRecord(std::vector<std::string>& words, Console*) {
    theApp().demos().record(words[1]);
    return true;
}

bool handleSaveDemo(std::vector<std::string>& words, Console*) {
    theApp().demos().saveLast(words[1]);
    return true;
}

bool handlePlayDemo(std::vector<std::string>& words, Console* console) {
    std::string path, shown, why;
    if (!demoFileForName(words[1], path, shown, why)) {
        console->report("%s", why.c_str());
        return false;
    }
    const bool started = theApp().demos().play(path, shown, false);
    // The console goes up so that the playback is seen.
    if (started && console->state() == Open) console->close();
    return started;
}

}  // namespace

void registerDemoCommands(Console* console) {
    console->registerCommand("RECORD %s", handleRecord);
    console->registerCommand("SAVEDEMO %s", handleSaveDemo);
    console->registerCommand("PLAYDEMO %s", handlePlayDemo);
}

int runTimedemo(const std::string& path, const std::string& file) {
    DemoSession& demos = theApp().demos();
    if (!demos.play(path, file, true)) return 1;
    // Waiting for the display would cap the frame rate being measured. The wait is turned on again
    // once the clock has stopped.
    platform::backend().setPresentWait(false);
    const auto begin = std::chrono::steady_clock::now();
    while (!g_quit && theApp().game()) runPass();
    const auto end = std::chrono::steady_clock::now();
    platform::backend().setPresentWait(true);
    const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
    const size_t frames = demos.lastPlayedFrames();
    // Guards against dividing by zero; 3000 frames in 1500 ms give 2000 frames per second.
    const double fps = ms > 0 ? double(frames) * 1000.0 / ms : 0.0;
    appReport("TIMEDEMO %s: %zu FRAMES IN %lld MS (%.1f FPS), CHECKSUM %s", file.c_str(), frames,
              (long long)(ms + 0.5), fps, checksumText(demos.lastPlayedChecksum()).c_str());
    if (frames == demos.lastPlaybackLength() &&
        demos.lastPlayedChecksum() != demos.lastPlaybackSavedChecksum())
        appReport("THE DEMO WAS SAVED AT CHECKSUM %s.",
                  checksumText(demos.lastPlaybackSavedChecksum()).c_str());
    return 0;
}
