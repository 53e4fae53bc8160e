/*
 * Keeps finished matches as demo bytes and files, plays a demo back and cuts a part out of one,
 * and offers this as console commands and the timed run. A recording travels from the ending Game
 * into serialised bytes, which stay in memory for a later save and go to disk through writeDemo. A
 * playback saves the shell's match settings, lets a DemoPlayer make the Game and hands that Game
 * to the Application; when the Game ends, matchEnding notes the results, gives the settings back
 * and destroys the player. A playback or a cut is refused while a Game exists. Code that steps or
 * seeks the player must therefore expect it to be gone on return.
 */
#include "app/demo_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/application.h"
#include "app/demo_player.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/shell_settings.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "record/demo_file.h"
#include "sound/sound_effect.h"

// Must itself be a name demoFileForName accepts, because matchEnding uses the path without looking
// at the result.
const char* const kLastDemoName = "LAST";

namespace {

// Counted without the extension. The refusal text in demoFileForName spells the number out, so the
// two change together.
constexpr size_t kMaxDemoNameLength = 26;
// Upper case, because endsWithDem compares it with an upper-cased ending.
const std::string kDemoExtension = ".DEM";

// Slashes, backslashes and colons fail here, which keeps folders and drives out of a name. The
// cast matters: std::isalnum is undefined for a negative char.
bool allowedNameCharacter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '(' || c == ')' || c == '.';
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// For "duel.dem" the last four characters, ".dem", become ".DEM" and match. The size test comes
// first, as substr would be given a wrapped-around start for a shorter name.
bool endsWithDem(const std::string& name) {
    return name.size() >= kDemoExtension.size() &&
           upper(name.substr(name.size() - kDemoExtension.size())) == kDemoExtension;
}

// The process-wide settings a playback sets from its demo (the shell's rows
// of a match's settings), given back after.
struct SavedSettings {
    // One value for each setting marked kSettingOfMatch, in the order shellSettings() lists them.
    // No names are stored, so take and restore must use the same filter and order.
    std::vector<int32_t> values;
    static SavedSettings take() {
        SavedSettings saved;
        for (const ShellSetting& s : shellSettings())
            if (s.spec->has(kSettingOfMatch)) saved.values.push_back(*s.integer);
        return saved;
    }
    // Needs values filled by take(). The index moves on only at a setting of the match, so the
    // other rows are skipped without losing step.
    void restore() const {
        size_t i = 0;
        for (const ShellSetting& s : shellSettings())
            if (s.spec->has(kSettingOfMatch)) *s.integer = values[i++];
    }
};

// create_directories also returns false for a folder that is already there, so the answer comes
// from is_directory instead. The error_code forms report failure without throwing.
bool makeDemosFolder() {
    std::error_code ec;
    std::filesystem::create_directories(resolvePath(g_demosFolder), ec);
    return std::filesystem::is_directory(resolvePath(g_demosFolder), ec);
}

}  // namespace

// What lives exactly as long as one playback. `saved` has to be restored before this is destroyed,
// as nothing here does it on destruction.
struct DemoSession::Playback {
    std::unique_ptr<DemoPlayer> player;
    bool timed = false;
    std::string gamePath;  // the file played (none for a demo given as bytes)
    std::string shown;
    SavedSettings saved{};
};

// Strips one optional extension, checks what is left and builds both names from it: "duel.dem"
// gives the base "duel", the file "duel.DEM" in the demo folder and the shown name
// "DATA\DEMOS\DUEL.DEM". On refusal `gamePath` and `shown` are left as they were.
bool demoFileForName(const std::string& name, std::string& gamePath, std::string& shown,
                     std::string& why) {
    std::string base =
        endsWithDem(name) ? name.substr(0, name.size() - kDemoExtension.size()) : name;
    const bool charactersOk = std::all_of(base.begin(), base.end(), allowedNameCharacter);
    // The test for an empty base, which ".DEM" alone produces, stands before base[0] is read. Dots
    // inside a name are allowed, but two in a row are not: "a.b" passes and "a..b" fails.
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
        // A longer name could not be chosen, as demoFileForName would refuse it.
        if (name.empty() || name.size() > kMaxDemoNameLength) continue;
        entries.push_back(name);
    }
    // Sorted after the change to upper case, so the case of the file names on disk does not affect
    // the order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Defined here and not in the header, because destroying the unique_ptr to Playback needs the
// complete type.
DemoSession::DemoSession() = default;
DemoSession::~DemoSession() = default;

// Only remembers the name; the file is written when the next match ends. A second RECORD before
// that match replaces the first.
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

// Writes the bytes kept in memory, not a copy of LAST.DEM, so it works even when that file could
// not be written.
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
    // The reason for the first step, as makeDemosFolder gives none. If the folder is there, the
    // same string goes to writeFileAtomically for its own reason.
    std::string why = "THE DEMO FOLDER CAN'T BE MADE";
    if (!makeDemosFolder() ||
        !writeFileAtomically(resolveWritePath(gamePath), bytes.data(), bytes.size(), why)) {
        appReport("COULDN'T SAVE DEMO %s: %s", shown.c_str(), why.c_str());
        return false;
    }
    return true;
}

// Moves the pending name to the match now running, so a RECORD typed during this match names the
// one after it. With nothing pending, the match's name becomes empty and only LAST.DEM is written.
void DemoSession::matchStarted(Game&) {
    matchRecord_ = pendingRecord_;
    matchShown_ = pendingShown_;
    pendingRecord_.clear();
    pendingShown_.clear();
}

// Runs while the Game still exists, since both branches read its checksum. A playback's Game goes
// to finishPlayback and is not saved as a new match.
void DemoSession::matchEnding(Game& game) {
    if (playback_) {
        finishPlayback(game);
        return;
    }
    MatchRecording& r = recordingOf(game);
    if (!r.started) return;  // not recorded, or ended before its first frame
    Demo demo;
    demo.start = std::move(r.start);
    demo.frames = std::move(r.frames);
    // A recording that stopped before the match ended carries its own checksum; the Game's present
    // one would belong to a later moment than the last recorded frame.
    demo.checksum = r.stopped ? r.checksum : game.checksum();
    demo.markers = std::move(r.markers);
    r.active = false;
    // The start and frames have been moved out above, so a further call for this Game must stop at
    // the check of `started`.
    r.started = false;
    lastMatch_ = serialiseDemo(demo);
    lastMatchFrames_ = demo.frames.frameCount();
    lastMatchChecksum_ = demo.checksum;

    std::string lastPath, lastShown, why;
    demoFileForName(kLastDemoName, lastPath, lastShown, why);
    writeDemo(lastPath, lastShown, lastMatch_);
    // Written from the same bytes as LAST.DEM and independently of it: a failure there does not
    // keep the named file from being tried.
    if (!matchRecord_.empty() && writeDemo(matchRecord_, matchShown_, lastMatch_))
        appReport("DEMO SAVED: %s, %zu FRAMES, CHECKSUM %s", matchShown_.c_str(), lastMatchFrames_,
                  checksumText(lastMatchChecksum_).c_str());
    matchRecord_.clear();
    matchShown_.clear();
}

// Refuses a running game before reading the file; playDemo tests again because it can be called
// directly.
bool DemoSession::play(const std::string& gamePath, const std::string& shown, bool timed) {
    if (theApp().game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    Demo demo;
    std::string message;
    if (loadDemoFile(resolvePath(gamePath), shown, demo, message) != DemoLoad::Read) {
        appReport("%s", message.c_str());
        return false;
    }
    if (!playDemo(std::move(demo), shown, timed)) return false;
    // Possible only now, as playback_ is set by playDemo when it succeeds. mark() needs this path
    // to write new markers back.
    playback_->gamePath = gamePath;
    return true;
}

bool DemoSession::playDemo(Demo demo, const std::string& shown, bool timed) {
    Application& app = theApp();
    if (app.game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    auto playback = std::make_unique<Playback>();
    playback->player = std::make_unique<DemoPlayer>(std::move(demo));
    // A timedemo measures the frames alone.
    if (timed) playback->player->setLookAhead(0);
    // Taken before firstGame sets up the match, so that the failure below and finishPlayback can
    // both put back what the shell had.
    playback->saved = SavedSettings::take();
    std::string why;
    Game* game = playback->player->firstGame(why);
    if (!game) {
        playback->saved.restore();
        appReport("DEMO FILE %s IS DAMAGED: %s", shown.c_str(), why.c_str());
        return false;
    }
    restartFrameTiming();
    playback->timed = timed;
    playback->shown = shown;
    // Set before the Game is handed over, so that playing() and player() already answer for it.
    // Until here the local pointer owns the playback, and an early return discards it.
    playback_ = std::move(playback);
    app.adoptGame(game);
    return true;
}

// Does nothing unless this Game is being recorded and is not itself driven by a record.
void DemoSession::markLiveMatch(Game& game) {
    MatchRecording& r = recordingOf(game);
    if (!r.active || game.drivenByRecord) return;
    const uint32_t frame = uint32_t(r.frames.frameCount());
    // The frame count is the index of the next frame to be recorded. Adding only a larger one
    // keeps the list ascending without duplicates; a second press within the same frame reports
    // the same marker again.
    if (r.markers.empty() || r.markers.back() < frame) r.markers.push_back(frame);
    appReport("MARKER M%zu SET AT %s.", r.markers.size(),
              demoClockText(game.now() - game.startClock).c_str());
}

void DemoSession::mark() {
    if (!playback_) return;
    DemoPlayer& player = *playback_->player;
    player.mark();
    const std::vector<uint32_t>& m = player.markers();
    // The number is the marker's place in the list, counted from 1, found by its frame because it
    // need not be the last: with markers at 120, 300 and 450, frame 300 is M2.
    const size_t number =
        size_t(std::find(m.begin(), m.end(), uint32_t(player.frame())) - m.begin()) + 1;
    appReport("MARKER M%zu SET AT %s.", number, demoClockText(player.elapsedMs()).c_str());
    // A demo played from bytes has no file, so its marker stays in memory.
    if (!playback_->gamePath.empty())
        writeDemo(playback_->gamePath, playback_->shown, serialiseDemo(player.demo()));
}

namespace {

// A DEMOCUT bound: seconds from the start ("12", "12.5"), or a marker ("M2").
bool cutBound(const Demo& demo, const std::string& word, size_t& frame, std::string& why) {
    // Markers count from 1: "M2" takes markers[1]. "M", "M0" and "M2X" all end with n at 0 and are
    // refused along with numbers past the list.
    if (!word.empty() && (word[0] == 'M' || word[0] == 'm')) {
        const std::string digits = word.substr(1);
        // At most five digits, so std::stoul can neither throw nor overflow.
        const bool number = !digits.empty() && digits.size() < 6 &&
                            std::all_of(digits.begin(), digits.end(), ::isdigit);
        const size_t n = number ? size_t(std::stoul(digits)) : 0;
        if (n == 0 || n > demo.markers.size()) {
            why = "THE DEMO HAS NO MARKER " + word;
            return false;
        }
        frame = demo.markers[n - 1];
        return true;
    }
    double seconds = 0;
    if (!parseSeconds(word, seconds)) {
        why = "A TIME IS SECONDS FROM THE START, OR A MARKER AS M1";
        return false;
    }
    frame = demoFrameAt(demo, uint64_t(seconds * 1000.0));
    return true;
}

}  // namespace

// Checks the characters itself because strtod alone would also take signs, exponents and leading
// blanks. "12", "12.5", "5." and ".5" pass; a lone "." does not.
bool parseSeconds(const std::string& word, double& seconds) {
    // Twelve digits at most also keep the callers' conversion to milliseconds well inside 64 bits:
    // 999999999999 seconds is just under 10^15 ms.
    if (word.empty() || word.size() > 12) return false;
    int dots = 0;
    for (char c : word) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    if (dots > 1 || word == ".") return false;
    seconds = std::strtod(word.c_str(), nullptr);
    return true;
}

// Replays the source from its start in a Game of its own, which is never given to the Application,
// and copies the frames as it goes. The target is written only after the replay, so an earlier
// refusal leaves it untouched.
bool DemoSession::cut(const std::string& source, const std::string& sourceShown,
                      const std::string& from, const std::string& to, const std::string& target,
                      const std::string& targetShown) {
    if (theApp().game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    Demo demo;
    std::string message;
    if (loadDemoFile(resolvePath(source), sourceShown, demo, message) != DemoLoad::Read) {
        appReport("%s", message.c_str());
        return false;
    }
    size_t first = 0, last = 0;
    std::string why;
    if (!cutBound(demo, from, first, why) || !cutBound(demo, to, last, why)) {
        appReport("%s.", why.c_str());
        return false;
    }
    // Equal bounds would make an empty part, so they are refused too.
    if (first >= last) {
        appReport("THE PART TO CUT ENDS BEFORE IT BEGINS.");
        return false;
    }
    // The part keeps the record from the start: its world at `first` is
    // the source's, stepped there unseen.
    Demo part;
    part.start = demo.start;
    part.firstFrame = uint32_t(first);
    // Building a match from the demo's start can change the shell's settings, so they are given
    // back on both ways out below.
    const SavedSettings saved = SavedSettings::take();
    std::unique_ptr<Game> game(newMatchFromStart(demo.start, why));
    if (!game) {
        saved.restore();
        appReport("DEMO FILE %s IS DAMAGED: %s", sourceShown.c_str(), why.c_str());
        return false;
    }
    FrameReader reader(demo.frames.bytes().data(), demo.frames.byteSize());
    FrameRecord f;
    {
        // The earlier state is kept and put back, so a cut made while sound was already muted
        // leaves it muted.
        const bool wasMuted = SoundEffect::muted();
        SoundEffect::setMuted(true);
        // Bounds of 600 and 900 append frames 0 to 899; with firstFrame at 600, the part shows 300
        // of them. The loop stops sooner when the match is over or the record runs out, and `over`
        // is tested first so that no frame is read after the end.
        for (size_t i = 0; i < last && !game->over && reader.next(f); ++i) {
            part.frames.append(f);
            game->stepFrame(f, false);
        }
        SoundEffect::setMuted(wasMuted);
    }
    // Taken after the last frame stepped, the moment at which a full playback of the part compares
    // its own.
    part.checksum = game->checksum();
    game.reset();
    saved.restore();
    // Markers keep their frame numbers, since the part holds the record from frame 0. The upper
    // bound is the count of frames really copied, which may be less than `last`.
    for (uint32_t m : demo.markers)
        if (m >= first && m <= part.frames.frameCount()) part.markers.push_back(m);
    if (!writeDemo(target, targetShown, serialiseDemo(part))) return false;
    const size_t frames = part.frames.frameCount() - first;
    appReport("DEMO CUT: %s, %zu FRAMES, CHECKSUM %s", targetShown.c_str(), frames,
              checksumText(part.checksum).c_str());
    return true;
}

// The playback owns the player; the pointer must not be kept across a pass or a seek, either of
// which may end the playback.
DemoPlayer* DemoSession::player() const { return playback_ ? playback_->player.get() : nullptr; }

void DemoSession::playbackFrame() {
    if (!playback_ || !theApp().game()) return;
    // May end the playback: nothing of it is touched after.
    playback_->player->pass(g_frameDelta, playback_->timed);
}

// Copies the results into the session first, because the player and the names in `p` go with the
// reset at the end. This may run from inside the player's own pass or seek, which is why those
// callers touch nothing afterwards.
void DemoSession::finishPlayback(Game& game) {
    Playback& p = *playback_;
    const DemoPlayer& player = *p.player;
    lastPlayedFrames_ = player.frame();
    lastPlaybackLength_ = player.frameCount();
    lastPlayedChecksum_ = game.checksum();
    lastPlaybackSaved_ = player.demo().checksum;
    p.saved.restore();
    // The saved checksum belongs to the demo's last frame, so a playback left early is not
    // compared. A timed one is reported by runTimedemo.
    const bool whole = lastPlayedFrames_ == lastPlaybackLength_;
    if (whole && !p.timed) {
        if (lastPlayedChecksum_ == lastPlaybackSaved_)
            appReport("DEMO %s PLAYED: %zu FRAMES, CHECKSUM %s", p.shown.c_str(), lastPlayedFrames_,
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

// A bad name is reported here; when play fails it has already printed its reason, so only the
// false is passed on.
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

const char* const kNoDemo = "NO DEMO IS PLAYING";

// The playback's player, or none after saying that no demo plays.
DemoPlayer* playingDemo(Console* console) {
    DemoPlayer* player = theApp().demos().player();
    if (!player) console->report("%s", kNoDemo);
    return player;
}

// Nine digits at most: 999999999 fits a 32-bit long, and the callers' casts to int lose nothing.
bool wholeNumber(const std::string& word, long& value) {
    if (word.empty() || word.size() > 9) return false;
    if (!std::all_of(word.begin(), word.end(), ::isdigit)) return false;
    value = std::strtol(word.c_str(), nullptr, 10);
    return true;
}

bool handleDemoPause(std::vector<std::string>&, Console* console) {
    DemoPlayer* player = playingDemo(console);
    if (!player) return false;
    player->togglePause();
    console->report("%s", player->paused() ? "DEMO PAUSED." : "DEMO PLAYS.");
    return true;
}

bool handleDemoSpeed(std::vector<std::string>& words, Console* console) {
    DemoPlayer* player = playingDemo(console);
    if (!player) return false;
    long percent = 0;
    // Out of range is refused with a message here, whereas setSpeed on its own would silently
    // clamp.
    if (!wholeNumber(words[1], percent) || percent < kMinDemoSpeed || percent > kMaxDemoSpeed) {
        console->report("DEMOSPEED TAKES A PERCENTAGE FROM %d TO %d.", kMinDemoSpeed,
                        kMaxDemoSpeed);
        return false;
    }
    player->setSpeed(int(percent));
    console->report("DEMO SPEED %d%%.", player->speed());
    return true;
}

bool handleDemoSeek(std::vector<std::string>& words, Console* console) {
    DemoPlayer* player = playingDemo(console);
    if (!player) return false;
    double seconds = 0;
    if (!parseSeconds(words[1], seconds)) {
        console->report("DEMOSEEK TAKES SECONDS FROM THE START.");
        return false;
    }
    // May end the playback (a seek to the end): the player is gone then.
    player->seekToMs(uint64_t(seconds * 1000.0));
    return true;
}

bool handleDemoFollow(std::vector<std::string>& words, Console* console) {
    DemoPlayer* player = playingDemo(console);
    if (!player) return false;
    long number = 0;
    // The number is checked first, so follow() is not called with a value that was never read. 0
    // is accepted and means player 1.
    if (!wholeNumber(words[1], number) || !player->follow(int(number))) {
        console->report("THERE IS NO SOLDIER %s IN THIS MATCH.", words[1].c_str());
        return false;
    }
    console->report("THE VIEW FOLLOWS %s.", player->followedText().c_str());
    return true;
}

bool handleDemoPos(std::vector<std::string>&, Console* console) {
    DemoPlayer* player = playingDemo(console);
    if (!player) return false;
    console->report("%s", player->positionText().c_str());
    return true;
}

bool handleDemoMark(std::vector<std::string>&, Console* console) {
    // Called for its message: mark() returns silently when no demo plays.
    if (!playingDemo(console)) return false;
    theApp().demos().mark();
    return true;
}

// The words are the source, from, to and the new name, as in "DEMOCUT LAST 10 M2 DUEL". Both names
// are checked before any file is read; the bounds are left to cut(), since a marker needs the
// loaded demo.
bool handleDemoCut(std::vector<std::string>& words, Console* console) {
    std::string source, sourceShown, target, targetShown, why;
    if (!demoFileForName(words[1], source, sourceShown, why) ||
        !demoFileForName(words[4], target, targetShown, why)) {
        console->report("%s", why.c_str());
        return false;
    }
    return theApp().demos().cut(source, sourceShown, words[2], words[3], target, targetShown);
}

}  // namespace

// The handlers index `words` without checking its size, so the number of %s in a pattern must
// cover the highest index its handler reads.
void registerDemoCommands(Console* console) {
    console->registerCommand("RECORD %s", handleRecord, "RECORDS THE NEXT GAME AS THAT DEMO");
    console->registerCommand("SAVEDEMO %s", handleSaveDemo, "KEEPS THE LAST MATCH AS THAT DEMO");
    console->registerCommand("PLAYDEMO %s", handlePlayDemo, "PLAYS THAT DEMO BACK");
    console->registerCommand("DEMOPAUSE", handleDemoPause, "PAUSES THE PLAYBACK, OR PLAYS ON");
    console->registerCommand("DEMOSPEED %s", handleDemoSpeed,
                             "PLAYS AT THAT PERCENT OF ITS PACE, 12 TO 800");
    console->registerCommand("DEMOSEEK %s", handleDemoSeek,
                             "GOES TO THAT TIME IN SECONDS FROM THE DEMO'S START");
    console->registerCommand("DEMOFOLLOW %s", handleDemoFollow,
                             "THE VIEW AND THE HUD FOLLOW THAT SOLDIER");
    console->registerCommand("DEMOPOS", handleDemoPos, "WHERE THE PLAYBACK IS, IN TIME AND FRAMES");
    console->registerCommand("DEMOMARK", handleDemoMark,
                             "MARKS THE PLAYBACK'S MOMENT IN THE DEMO'S FILE");
    console->registerCommand("DEMOCUT %s %s %s %s", handleDemoCut,
                             "NAME FROM TO NEWNAME: KEEPS THAT PART AS A DEMO OF ITS OWN");
}

// Runs the program's own passes until the Game is gone or the program quits. A checksum that
// differs is printed but still returns 0; 1 means only that the playback did not start.
int runTimedemo(const std::string& path, const std::string& file) {
    DemoSession& demos = theApp().demos();
    if (!demos.play(path, file, true)) return 1;
    // Waiting for the display would cap the rate at its refresh. It is switched back on once the
    // loop has ended.
    platform::backend().setPresentWait(false);
    const auto begin = std::chrono::steady_clock::now();
    while (!g_quit && theApp().game()) runPass();
    const auto end = std::chrono::steady_clock::now();
    platform::backend().setPresentWait(true);
    const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
    // Read from the session, where finishPlayback left it, because the player no longer exists
    // once its Game has ended.
    const size_t frames = demos.lastPlayedFrames();
    // 3000 frames in 1500 ms give 2000 FPS; the test avoids dividing by zero.
    const double fps = ms > 0 ? double(frames) * 1000.0 / ms : 0.0;
    appReport("TIMEDEMO %s: %zu FRAMES IN %lld MS (%.1f FPS), CHECKSUM %s", file.c_str(), frames,
              std::llround(ms), fps, checksumText(demos.lastPlayedChecksum()).c_str());
    if (frames == demos.lastPlaybackLength() &&
        demos.lastPlayedChecksum() != demos.lastPlaybackSavedChecksum())
        appReport("THE DEMO WAS SAVED AT CHECKSUM %s.",
                  checksumText(demos.lastPlaybackSavedChecksum()).c_str());
    return 0;
}
