#include "app/online_match.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/console_settings.h"
#include "app/demo_session.h"
#include "app/downloaded_maps.h"
#include "app/game_commands.h"
#include "app/globals.h"
#include "app/local_input.h"
#include "app/map_files.h"
#include "app/options.h"
#include "app/world_sounds.h"
#include "base/random.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "gfx/display.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "presentation/draw_smoothing.h"
#include "presentation/scoreboard.h"
#include "presentation/view_hud.h"
#include "record/demo_file.h"

namespace net {

std::string g_playerName = setting("NAME").startText;
int32_t g_hostLocal = setting("HOSTLOCAL").start;
int32_t g_hostSpeed = setting("HOSTSPEED").start;
int32_t g_hostFrames = setting("HOSTFRAMES").start;
int32_t g_hostWait = setting("HOSTWAIT").start;
std::string g_lastAddress = setting("JOINADDRESS").startText;
int32_t g_netGraph = setting("NETGRAPH").start;
static_assert(sameSettingName(setting("NAME").startText, kDefaultName),
              "a name of none is the protocol's default name");
bool g_dedicated = false;

void resetNetGlobals() { g_dedicated = false; }

namespace {

constexpr int kHostSlot = 0;
// NETGRAPH's corner: below the FPS counter, in the console's font, room
// for its longest line ("RESTEP 10.00 MS, P99 10.00 MS") to the edge.
constexpr int kNetGraphX = 560;
constexpr int kNetGraphY = 24;
constexpr int kNetGraphLine = 11;
constexpr int kDisplayWidth = 800;
constexpr int32_t kMinHostSpeed = 1;
constexpr int32_t kMaxHostSpeed = 1000;
const std::string kMapsFolder = "DATA\\MAPS\\";
// A world that differs is kept from both sides: the client's match and the
// host's record up to the report.
const char* const kClientDesyncDemo = "DESYNC";
const char* const kHostDesyncDemo = "DESYNC HOST";

// The map as LOAD names it, else a name in DATA\MAPS\ with or without .MAP:
// the first of them LOAD would read. Empty when there is none.
std::string hostedMapPath(const std::string& name) {
    for (const std::string& path : {name, kMapsFolder + name, kMapsFolder + name + ".MAP"})
        if (mapFileOpens(path)) return path;
    return std::string();
}

}  // namespace

FrameRecord recordOf(const FrameEntry& f) {
    FrameRecord r;
    r.delta = f.delta;
    r.settingsChanged = f.hasSettings;
    if (f.hasSettings) r.settings = f.settings;
    for (const SlotEvent& e : f.events)
        r.addSlotChange(e.slot, e.kind == SlotEventKind::Join ? kSlotJoin : kSlotLeave);
    for (const SlotInput& s : f.inputs) r.input[s.slot] = s.input;
    return r;
}

namespace {

std::string matchOverLine(uint32_t frames, uint32_t checksum) {
    return "MATCH OVER: " + std::to_string(frames) + " FRAMES, CHECKSUM " + checksumText(checksum);
}

// The console's line for the whole match (host and clients alike).
void reportMatchOver(uint32_t frames, uint32_t checksum) {
    appReport("%s", matchOverLine(frames, checksum).c_str());
}

}  // namespace

OnlineMatch* OnlineMatch::host(const std::string& mapFile, uint16_t port) {
    Application& app = theApp();
    if (app.game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return nullptr;
    }
    const std::string path = hostedMapPath(mapFile);
    if (path.empty()) {
        appReport("MAP %s DOES NOT EXIST.", mapFile.c_str());
        return nullptr;
    }
    // The map is read as LOAD reads it, and refused with LOAD's words. The
    // settings a match on it starts with are the map's own over the
    // console's; every machine then builds the same Game from the same start.
    MatchStart start;
    {
        Game probe(0, false);
        if (loadMapFile(probe, path) != MapLoadResult::Loaded) {
            if (probe.loadError.empty())
                appReport("COULDN'T LOAD %s", path.c_str());
            else
                appReport("%s", probe.loadError.c_str());
            return nullptr;
        }
        start.mapBytes = probe.mapBytes;
        takeMapSettings(probe);
        start.settings = consoleSettings();
    }
    start.randomState = randomState();
    start.startClock = platform::clockMs();
    start.humanSlots = g_dedicated ? 0 : 1u << kHostSlot;

    std::unique_ptr<OnlineMatch> m(new OnlineMatch);
    if (!m->link_.listen(port, g_hostLocal != 0)) {
        appReport("%s", m->link_.error().c_str());
        return nullptr;
    }
    m->hostedMap_ = mapFile;
    m->answerer_.summary = [](const void* match, MatchSummary& out) {
        return static_cast<const OnlineMatch*>(match)->summary(out);
    };
    m->answerer_.match = m.get();
    m->answerer_.loopbackOnly = g_hostLocal != 0;
    answerSearches(m->link_, m->answerer_);
    std::string why;
    Game* game = newMatchFromStart(start, why);
    if (!game) {
        appReport("%s", why.c_str());
        return nullptr;
    }
    takeWorldSettings(*game);
    restartFrameTiming();
    m->start_ = start;
    m->lastSettings_ = start.settings;
    m->dedicated_ = g_dedicated;
    m->host_ =
        std::make_unique<HostSession>(start, g_dedicated ? std::string(kServerName) : g_playerName,
                                      platform::clockMs(), !g_dedicated);
    m->host_->setFrameInterval(kFrameSendIntervalMs);
    m->host_->setMapName(path.substr(path.find_last_of("/\\") + 1));
    game->viewSlot = kHostSlot;
    // The host's player is named as the peers name them, on its scoreboard too.
    if (!g_dedicated) game->humanNames[kHostSlot] = m->host_->slotName(kHostSlot);
    recordingOf(*game) = MatchRecording{};
    recordingOf(*game).active = true;
    recordingOf(*game).started = true;
    recordingOf(*game).start = start;
    recordingOf(*game).lastSettings = start.settings;
    app.adoptGame(game);
    app.demos().matchStarted(*game);
    m->gameRunning_ = true;
    // The port is said even when a script hosts (its other output is off):
    // it is what the players who join need.
    Console* console = app.console();
    const bool outputWasOn = console && console->outputEnabled();
    if (console) console->setOutputEnabled(true);
    appReport("HOSTING %s ON PORT %d", mapFile.c_str(), int(m->link_.port()));
    if (console) console->setOutputEnabled(outputWasOn);
    return m.release();
}

OnlineMatch* OnlineMatch::connect(const std::string& text) {
    if (theApp().game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return nullptr;
    }
    std::string address;
    uint16_t port = 0;
    if (!splitAddress(text, address, port)) {
        appReport("NO MATCH AT %s", text.c_str());
        return nullptr;
    }
    g_lastAddress = text;
    std::unique_ptr<OnlineMatch> m(new OnlineMatch);
    m->address_ = address + ":" + std::to_string(port);
    if (!m->link_.connect(address, port)) {
        appReport("%s", m->link_.error().c_str());
        appReport("NO MATCH AT %s", m->address_.c_str());
        return nullptr;
    }
    m->client_ = std::make_unique<ClientSession>(g_playerName, platform::clockMs());
    return m.release();
}

OnlineMatch::~OnlineMatch() {
    giveBackOwnSettings();
    // The last packets (the end of the match, a goodbye) go out before the
    // port closes, for a moment at most. A host waits until every peer has
    // acknowledged the end, up to about three seconds: over a slow, lossy
    // link the last frames and the End may need several resends, and a peer
    // that misses them learns of the end only from 5 s of silence, without
    // its MATCH OVER.
    constexpr int kFinalPumps = 100;
    constexpr int kHostFinalPumps = 1000;
    constexpr auto kFinalPumpPause = std::chrono::milliseconds(3);
    const int pumps = host_ ? kHostFinalPumps : kFinalPumps;
    for (int i = 0; lingering_ && i < pumps && !settled(); ++i) {
        pump(platform::clockMs());
        link_.flush();
        std::this_thread::sleep_for(kFinalPumpPause);
    }
    link_.close();
}

// A host is settled once every joined peer has the end (none joined: at
// once); a dedicated server plays no soldier, so one human there is a peer.
bool OnlineMatch::settled() const {
    if (host_) return host_->endSettled() || host_->humans() == (host_->hostPlays() ? 1 : 0);
    return client_->linkClosed();
}

void OnlineMatch::pump(uint32_t now) {
    const Transport t = link_.transport();
    if (host_) {
        // After the end: the End's repeats, and the peers that fell silent dropped.
        if (lingering_) host_->flush(now);
        pumpHost(*host_, t, now);
    }
    if (client_) {
        pumpClient(*client_, t, now);
        if (client_->wantsDisconnect()) link_.disconnect(0);
    }
}

void OnlineMatch::frame() {
    const uint32_t now = platform::clockMs();
    if (done_) return;
    if (showingResults_) {
        showResults(now);
        return;
    }
    if (lingering_) {
        linger(now);
        return;
    }
    if (host_)
        hostFrame(now);
    else
        clientFrame(now);
}

bool OnlineMatch::say(const std::string& text) {
    if (!chatTextValid(text)) {
        appReport("A CHAT LINE IS 1 TO %d PRINTABLE CHARACTERS.", int(kMaxChatLength));
        return false;
    }
    if (!gameRunning_ || lingering_) {
        appReport("NO ONLINE MATCH IS BEING PLAYED.");
        return false;
    }
    const bool sent = host_ ? host_->say(text) : client_->say(text);
    if (!sent) return false;
    pump(platform::clockMs());
    link_.flush();
    if (host_) showChats();
    return true;
}

std::string OnlineMatch::speakerName(uint8_t slot) const {
    if (slot == kServerChatSlot) return kServerName;
    if (slot >= kMaxHumans) return kDefaultName;
    const Game* game = theApp().game();
    if (game && !game->humanNames[slot].empty()) return game->humanNames[slot];
    if (host_) return host_->slotName(slot);
    return kDefaultName;
}

void OnlineMatch::showChats() {
    const std::vector<Chat> chats = host_ ? host_->takeChats() : client_->takeChats();
    Game* game = theApp().game();
    for (const Chat& c : chats) {
        // Shown as text, never run: a line that reads like a command is
        // only ever printed.
        const std::string line = speakerName(c.slot) + ": " + c.text;
        appReport("%s", line.c_str());
        if (game && gameRunning_) game->showNotice(line, kChatMessageMs);
    }
}

bool OnlineMatch::kick(const std::string& name) {
    if (!host_ || !host_->kick(name)) return false;
    // The removed player hears it now; its LEFT comes with the next pass.
    pump(platform::clockMs());
    link_.flush();
    return true;
}

bool OnlineMatch::summary(MatchSummary& out) const {
    if (!host_ || !gameRunning_ || lingering_ || showingResults_) return false;
    out.port = link_.port();
    out.players = uint8_t(std::clamp(host_->humans(), 0, int(kMaxHumans)));
    out.places =
        uint8_t(std::clamp(lastSettings_.values[kSettingMaxClients], 0, kMaxDiscoveryPlaces));
    out.map = hostedMap_;
    return true;
}

uint32_t OnlineMatch::idleMs(uint32_t longest) const {
    if (done_) return 0;
    if (lingering_) {
        const int32_t left = int32_t(lingerUntil_ - platform::clockMs());
        return std::min<uint32_t>(longest, left > 0 ? uint32_t(left) : 0);
    }
    if (!host_) return std::min(longest, kNetFrameMs);
    if (!gameRunning_ || holding()) return longest;
    const uint32_t speed = uint32_t(std::clamp(g_hostSpeed, kMinHostSpeed, kMaxHostSpeed));
    const uint32_t missing = gathered_ >= kNetFrameMs ? 0 : kNetFrameMs - gathered_;
    return std::min(longest, (missing * 100 + speed - 1) / speed);
}

bool OnlineMatch::holding() const {
    // HOSTWAIT: the match starts once that many humans (the host too) are in.
    if (host_->frameCount() == 0 && host_->humans() < g_hostWait) return true;
    // A dedicated server's match waits while no one plays in it, once the
    // frame that says the last one left is out.
    return dedicated_ && host_->humans() == 0 && !host_->hasPendingEvents();
}

void OnlineMatch::linger(uint32_t now) {
    pump(now);
    if (settled() || int32_t(now - lingerUntil_) >= 0) {
        link_.close();
        lingering_ = false;
        done_ = true;
    }
}

PlayerInput OnlineMatch::localInput(Game& game) {
    FrameRecord polled;
    captureLocalInput(game, theApp().machineInput(), polled, g_mouseAim != 0);
    PlayerInput in = polled.input[0];
    in.eventCount = 0;
    for (uint8_t i = 0; i < game.localEvents.eventCount; ++i)
        in.addEvent(game.localEvents.events[i]);
    game.localEvents = PlayerInput{};
    return in;
}

// The host's frame: its Game steps each frame it decides, once.
bool OnlineMatch::step(const FrameEntry& f, bool draw) {
    Application& app = theApp();
    Game* game = app.game();
    FrameRecord record = recordOf(f);
    for (const SlotEvent& e : f.events) {
        if (e.kind == SlotEventKind::Join) {
            game->humanNames[e.slot] = e.name;
            if (e.slot != kHostSlot) game->showNotice(e.name + " JOINED", kSlotMessageMs);
        } else {
            game->humanNames[e.slot].clear();
            game->showNotice(e.name + " LEFT", kSlotMessageMs);
        }
    }
    recordingOf(*game).frames.append(record);
    // Stepped while it is not the Application's, so that a round that ends
    // at this frame leaves the Game (`over`) for its checksum.
    app.releaseGame();
    game->stepFrame(record, draw);
    playWorldSounds(*game);
    app.adoptGame(game);
    return !game->over;
}

void OnlineMatch::hostFrame(uint32_t now) {
    pump(now);
    for (const std::string& notice : host_->takeNotices()) appReport("%s", notice.c_str());
    showChats();
    const int64_t outOfSync = host_->takeOutOfSyncReport();
    Game* game = theApp().game();
    if (outOfSync >= 0) {
        appReport("A PLAYER IS OUT OF SYNC AT FRAME %d", int(outOfSync));
        if (game) saveHostRecord(*game);
    }
    if (!game || !gameRunning_) return;
    // While the match waits no frame is decided and no time is gathered.
    if (holding()) {
        gathered_ = 0;
        host_->flush(now);
        pump(now);
        return;
    }

    // Frames of 16 ms, as many as the time gathered holds (a few at most:
    // a host that stalls loses the time rather than racing to catch up).
    const int32_t speed = std::clamp(g_hostSpeed, kMinHostSpeed, kMaxHostSpeed);
    gathered_ += uint32_t(uint64_t(g_frameDelta) * uint32_t(speed) / 100);
    gathered_ = std::min(gathered_, kMaxGatheredMs);
    const uint32_t due = std::min(gathered_ / kNetFrameMs, kMaxFramesPerPass);
    gathered_ -= due * kNetFrameMs;
    for (uint32_t n = 0; n < due; ++n) {
        const PlayerInput input = localInput(*game);
        const MatchSettings settings = consoleSettings();
        const bool changed = settings != lastSettings_;
        lastSettings_ = settings;
        const FrameEntry entry =
            host_->decideFrame(kNetFrameMs, input, changed ? &settings : nullptr, now);
        const bool goesOn = step(entry, n + 1 == due && !dedicated_);
        if (entry.frame % kChecksumEveryFrames == 0)
            host_->setChecksum(entry.frame, game->checksum());
        if (!goesOn) {
            finishMatch(EndReason::RoundOver);
            break;
        }
        // HOSTFRAMES: the host ends the match at that frame, as END would.
        if (g_hostFrames > 0 && host_->frameCount() >= uint32_t(g_hostFrames)) {
            finishMatch(EndReason::HostEnded);
            break;
        }
    }
    // With no frame due the world stands, but the console may have moved
    // over the last picture: the view is shown again, as a replay does.
    if (due == 0 && !dedicated_) drawView(*game);
    host_->flush(now);
    pump(now);
}

void OnlineMatch::saveHostRecord(Game& game) {
    std::string path, shown, why;
    if (!demoFileForName(kHostDesyncDemo, path, shown, why)) return;
    Demo demo;
    demo.start = recordingOf(game).start;
    demo.frames = recordingOf(game).frames;
    demo.checksum = game.checksum();
    if (theApp().demos().writeDemo(path, shown, serialiseDemo(demo)))
        appReport("DEMO SAVED: %s, %zu FRAMES, CHECKSUM %s", shown.c_str(),
                  demo.frames.frameCount(), checksumText(demo.checksum).c_str());
}

void OnlineMatch::startClientGame() {
    std::string why;
    start_ = client_->welcome().start;
    Game* game = newMatchFromStart(start_, why);
    if (!game) {
        appReport("%s", why.c_str());
        client_->leave();
        matchOver_ = true;
        return;
    }
    restartFrameTiming();
    lastSettings_ = start_.settings;
    ownSettings_ = consoleSettings();
    showHostSettings();
    game->viewSlot = client_->slot();
    for (const SlotName& p : client_->welcome().players) game->humanNames[p.slot] = p.name;
    recordingOf(*game) = MatchRecording{};
    recordingOf(*game).active = true;
    recordingOf(*game).started = true;
    recordingOf(*game).start = start_;
    recordingOf(*game).lastSettings = start_.settings;
    theApp().adoptGame(game);
    theApp().demos().matchStarted(*game);
    prediction_ = std::make_unique<ClientPrediction>(*game, client_->slot(), 0, playWorldSounds);
    gathered_ = 0;
    gameRunning_ = true;
    appReport("CONNECTED TO %s", address_.c_str());
    keepHostMap(client_->welcome().mapName, start_.mapBytes);
}

void OnlineMatch::clientFrame(uint32_t now) {
    pump(now);
    if (!gameRunning_ && !matchOver_ && client_->welcomed() &&
        client_->outcome() == ClientOutcome::None)
        startClientGame();

    Game* game = gameRunning_ ? theApp().game() : nullptr;
    if (game && prediction_) {
        drawSmoothing().setDisplayTime(now);
        showChats();
        std::vector<FrameEntry> confirmed;
        FrameEntry f;
        while (confirmed.size() < kMaxFastForwardFrames && client_->nextFrame(f))
            confirmed.push_back(std::move(f));
        const uint32_t fresh = framesToPredict(uint32_t(confirmed.size()));
        // Only the last step of the pass is drawn: a backlog, the guesses
        // stepped again and the new ones are not.
        const uint32_t guessesLeft =
            prediction_->aheadFrames() -
            std::min(prediction_->aheadFrames(), uint32_t(confirmed.size()));
        bool drawn = false;
        // The put-back and the stepping again are timed together, up to
        // the new guesses (which a client that did not predict would step
        // as well, as the host's frames).
        const uint64_t restepFrom = platform::preciseNs();
        for (size_t i = 0; i < confirmed.size(); ++i) {
            const bool draw = i + 1 == confirmed.size() && guessesLeft == 0 && fresh == 0;
            const bool goesOn = confirmStep(confirmed[i], draw);
            drawn = drawn || draw;
            if (confirmed[i].hasChecksum) client_->checkFrame(confirmed[i], game->checksum());
            if (!goesOn) {
                finishMatch(EndReason::RoundOver);
                break;
            }
            if (client_->outcome() == ClientOutcome::OutOfSync) break;
        }
        // A won round has ended the prediction: the results hold the last frame.
        if (gameRunning_ && prediction_ && client_->outcome() != ClientOutcome::OutOfSync) {
            keepHostSettings(*game);
            const uint32_t again = prediction_->settle(fresh == 0);
            const uint64_t restepNs = platform::preciseNs() - restepFrom;
            restep_.add(now, uint32_t(std::min<uint64_t>(restepNs / 1000, UINT32_MAX)));
            rollbackThisSecond_ = std::max(rollbackThisSecond_, again);
            drawn = drawn || (fresh == 0 && again > 0);
            for (uint32_t n = 0; n < fresh && prediction_->canPredict(); ++n) {
                const PlayerInput input = localInput(*game);
                client_->submitInputFor(input, prediction_->nextFrame(), now);
                prediction_->predict(input, n + 1 == fresh);
                drawn = true;
            }
            // Nothing stepped: the Game is the one of the last pass.
            if (!drawn) drawView(*game);
            if (g_netGraph != 0) drawNetGraph(now);
        }
        pump(now);
    }
    if (client_->finished() && !lingering_ && !showingResults_) finishClient();
}

// The client's own clock moves its frames on at the host's pace; it is
// pulled a frame at a time towards the lead the session wants (a frame the
// host will decide after the input has reached it), and jumps there when it
// is far off. Nothing is guessed while the host's frames wait to be stepped.
uint32_t OnlineMatch::framesToPredict(uint32_t confirming) {
    gathered_ = std::min(gathered_ + g_frameDelta, kMaxGatheredMs);
    uint32_t due = std::min(gathered_ / kNetFrameMs, kMaxFramesPerPass);
    gathered_ -= due * kNetFrameMs;
    if (client_->framesWaiting() > 0) return 0;
    const uint32_t confirmedAfter = prediction_->confirmedFrames() + confirming;
    const uint32_t next = std::max(prediction_->nextFrame(), confirmedAfter);
    const int64_t gap =
        int64_t(client_->inputFrame(platform::clockMs())) - int64_t(next) - int64_t(due);
    if (gap > kPaceSnapFrames)
        due += uint32_t(gap);
    else if (gap > kPaceSlackFrames)
        ++due;
    else if (gap < -kPaceSlackFrames && due > 0)
        --due;
    const uint32_t ahead = next - confirmedAfter;
    const uint32_t room =
        ClientPrediction::kMaxAheadFrames - std::min(ahead, ClientPrediction::kMaxAheadFrames);
    return std::min(due, room);
}

void OnlineMatch::drawNetGraph(uint32_t now) {
    if (now - graphSecondAt_ >= 1000) {
        const uint64_t again = prediction_->framesSteppedAgain();
        steppedAgainPerSecond_ = uint32_t(again - graphSteppedAgainAt_);
        graphSteppedAgainAt_ = again;
        graphSecondAt_ = now;
        deepestLastSecond_ = rollbackThisSecond_;
        rollbackThisSecond_ = 0;
        const std::vector<uint32_t> restep = restep_.lastSecond(now);
        restepMedianLastSecond_ = percentileOf(restep, 50);
        restepP99LastSecond_ = percentileOf(restep, 99);
    }
    Console* console = theApp().console();
    Display* display = theApp().display();
    if (!console || !display) return;
    constexpr int kLines = 5;
    char lines[kLines][48];
    std::snprintf(lines[0], sizeof lines[0], "PING %u MS", unsigned(client_->roundTripMs()));
    std::snprintf(lines[1], sizeof lines[1], "LEAD %d FRAMES", client_->leadFrames(now));
    std::snprintf(lines[2], sizeof lines[2], "ROLLBACK %u FRAMES", unsigned(deepestLastSecond_));
    std::snprintf(lines[3], sizeof lines[3], "STEPPED AGAIN %u/S",
                  unsigned(steppedAgainPerSecond_));
    std::snprintf(lines[4], sizeof lines[4], "RESTEP %s MS, P99 %s MS",
                  millisecondsText(restepMedianLastSecond_).c_str(),
                  millisecondsText(restepP99LastSecond_).c_str());
    // On a plate of its own with an edge, so that the map's lines do not
    // cross the text.
    constexpr int kPlateMargin = 3;
    const Rect plate{kNetGraphX - kPlateMargin, kNetGraphY - kPlateMargin, kDisplayWidth,
                     kNetGraphY + kLines * kNetGraphLine + kPlateMargin};
    display->fillRect(plate, kBlack);
    display->fillRect(Rect{plate.left + 1, plate.top + 1, plate.right, plate.bottom - 1}, kWhite);
    for (int i = 0; i < kLines; ++i)
        console->font().drawTextOnDisplay(lines[i], display, kNetGraphX,
                                          kNetGraphY + i * kNetGraphLine);
}

// The Game goes with the world of the host's last frame: its checksum and
// its demo are the match's.
void OnlineMatch::endPrediction() {
    if (!prediction_) return;
    prediction_->dropGuesses();
    prediction_.reset();
}

// The host's settings hold for everyone: a SET typed on this machine would
// make another world, so it is undone before the world steps.
void OnlineMatch::keepHostSettings(Game& game) {
    if (game.matchSettings() != lastSettings_) game.applySettings(lastSettings_);
}

bool OnlineMatch::confirmStep(const FrameEntry& f, bool draw) {
    Game* game = theApp().game();
    keepHostSettings(*game);
    if (f.hasSettings) lastSettings_ = f.settings;
    showHostSettings();
    for (const SlotEvent& e : f.events) {
        if (e.kind == SlotEventKind::Join) {
            game->humanNames[e.slot] = e.name;
            if (e.slot != kHostSlot) game->showNotice(e.name + " JOINED", kSlotMessageMs);
        } else {
            game->humanNames[e.slot].clear();
            game->showNotice(e.name + " LEFT", kSlotMessageMs);
        }
    }
    const FrameRecord record = recordOf(f);
    recordingOf(*game).frames.append(record);
    prediction_->confirm(record, draw);
    return !game->over;
}

// The round ended at the same frame on every machine, or the host ended the
// match: the MATCH OVER line, then the start screen.
void OnlineMatch::finishMatch(EndReason reason) {
    if (matchOver_) return;
    matchOver_ = true;
    Game* game = theApp().game();
    // A client's world ends where the host's frames end, without its guesses.
    if (prediction_) prediction_->dropGuesses();
    const uint32_t frames = host_ ? host_->frameCount() : client_->framesSimulated();
    if (game) reportMatchOver(frames, game->checksum());
    reportLinkFigures();
    if (host_) {
        host_->endMatch(reason, frames);
        host_->flush(platform::clockMs());
        pump(platform::clockMs());
    } else {
        client_->leave();
    }
    endPrediction();
    // A won round: a peer with a window shows the final scoreboard first.
    if (game && reason == EndReason::RoundOver && !dedicated_ && theApp().display()) {
        showingResults_ = true;
        resultsUntil_ = platform::clockMs() + kResultsMs;
        return;
    }
    leaveMatch();
}

void OnlineMatch::leaveMatch() {
    showingResults_ = false;
    if (theApp().game()) {
        endingGame_ = true;
        theApp().endGame();
        endingGame_ = false;
    }
    giveBackOwnSettings();
    gameRunning_ = false;
    lingering_ = true;
    lingerUntil_ = platform::clockMs() + (host_ ? kHostLingerMs : kLingerMs);
}

// The world stands as its last frame left it, with the scoreboard over it;
// the host goes on repeating the end to its peers meanwhile.
void OnlineMatch::showResults(uint32_t now) {
    if (host_) host_->flush(now);
    pump(now);
    Game* game = theApp().game();
    if (!game || resultsSkipped_ || int32_t(now - resultsUntil_) >= 0) {
        leaveMatch();
        return;
    }
    drawView(*game);
    drawScoreboard(*game);
}

void OnlineMatch::finishClient() {
    const ClientOutcome outcome = client_->outcome();
    if (outcome == ClientOutcome::HostEnded && client_->endFrames() > 0 &&
        client_->framesSimulated() >= client_->endFrames())
        finishMatch(EndReason::HostEnded);
    const std::string text = outcomeText(outcome, address_, client_->outOfSyncFrame());
    if (!text.empty()) appReport("%s", text.c_str());
    endPrediction();
    if (gameRunning_ && theApp().game()) {
        endingGame_ = true;
        theApp().endGame();
        endingGame_ = false;
        if (outcome == ClientOutcome::OutOfSync) theApp().demos().saveLast(kClientDesyncDemo);
    }
    giveBackOwnSettings();
    gameRunning_ = false;
    matchOver_ = true;
    lingering_ = true;
    lingerUntil_ = platform::clockMs() + (host_ ? kHostLingerMs : kLingerMs);
}

// What the link did in this match: for the host, how the peers' inputs
// arrived; for a client, its input delay and the figures it follows from.
void OnlineMatch::reportLinkFigures() {
    if (host_) {
        for (const HostSession::InputTiming& t : host_->inputTimings())
            appReport("%s: %u OF %u INPUTS IN TIME", t.name.c_str(), unsigned(t.received - t.late),
                      unsigned(t.received));
        for (const std::string& line : host_->offenceReports()) appReport("%s", line.c_str());
    } else {
        appReport("INPUT DELAY %d FRAMES, ROUND TRIP %u MS, DEVIATION %u MS, FRAMES OF %u MS",
                  client_->inputDelay(), unsigned(client_->roundTripMs()),
                  unsigned(client_->roundTripDeviationMs()), unsigned(client_->frameMs()));
        appReport("%s", restep_.matchLine().c_str());
    }
}

void OnlineMatch::showHostSettings() {
    setShellMatchSettings(lastSettings_);
    showingHostSettings_ = true;
}

void OnlineMatch::giveBackOwnSettings() {
    if (!showingHostSettings_) return;
    setShellMatchSettings(ownSettings_);
    showingHostSettings_ = false;
}

void OnlineMatch::gameEnding(Game& game) {
    if (endingGame_ || !gameRunning_) return;
    gameRunning_ = false;
    endPrediction();
    showingResults_ = false;
    if (host_) {
        // Esc, END, QUIT or a signal on the host: the match ends here for all.
        if (!matchOver_) {
            matchOver_ = true;
            const uint32_t frames = host_->frameCount();
            reportMatchOver(frames, game.checksum());
            reportLinkFigures();
            host_->endMatch(EndReason::HostEnded, frames);
            host_->flush(platform::clockMs());
            pump(platform::clockMs());
        }
    } else {
        // A client that leaves leaves alone.
        matchOver_ = true;
        client_->leave();
        pump(platform::clockMs());
        giveBackOwnSettings();
    }
    link_.flush();
    lingering_ = true;
    lingerUntil_ = platform::clockMs() + (host_ ? kHostLingerMs : kLingerMs);
}

}  // namespace net
