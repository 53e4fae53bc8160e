// An online match as this program plays it: the host's or a client's session,
// its ENet link, and the Application's Game, stepped one exchanged frame at a
// time (Game::stepFrame), never by its own live frame.
//
// The host decides a frame whenever 16 ms of time have gathered (HOSTSPEED
// percent of the wall clock: 100 plays in real time, more drives game time
// faster, for tests), sends it, and steps its Game through it. A client steps
// exactly the frames the host sent, as they arrive; a backlog (a late join) is
// fast-forwarded without drawing. Both record the match like any other.
//
// The Application owns the OnlineMatch while it exists and calls `frame`
// instead of Game::frame; `gameEnding` runs when the Application ends the
// Game (Esc, END, QUIT, a signal): the host ends the match for everyone at
// that frame, a client leaves alone. After the Game is gone the link stays
// open a little longer (`done` is false) so that the last packets arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/client_prediction.h"
#include "app/match_finder.h"
#include "app/restep_times.h"
#include "net/client_session.h"
#include "net/enet_link.h"
#include "net/host_session.h"
#include "record/match_record.h"

class Console;
class Game;

namespace net {

// The console variables of online play: NAME, HOSTLOCAL, HOSTSPEED.
extern std::string g_playerName;
extern int32_t g_hostLocal;        // 1: HOST listens on 127.0.0.1 only
extern int32_t g_hostSpeed;        // percent of the wall clock the host's match runs at
extern int32_t g_hostFrames;       // > 0: the host ends its match after that many frames
extern int32_t g_hostWait;         // the host's match starts once that many humans are in
extern std::string g_lastAddress;  // the last address CONNECT was given
extern int32_t g_netGraph;         // NETGRAPH: a client shows its link's figures
// Set by a dedicated server: HOST then hosts with no player of its own and
// draws nothing, and the match waits while no one is in.
extern bool g_dedicated;
// Brings back what the settings table does not: g_dedicated.
void resetNetGlobals();

// The host decides frames of 16 ms: at most this many in one pass, and no
// more time is kept for later than this.
constexpr uint32_t kNetFrameMs = 16;
constexpr uint32_t kMaxFramesPerPass = 4;
constexpr uint32_t kMaxGatheredMs = 100;
constexpr uint32_t kMaxFastForwardFrames = 4000;  // frames a client steps in one pass
constexpr uint32_t kLingerMs = 1000;
// A host keeps its link after the match until every peer has the end; a peer
// that falls silent is dropped after kSilenceLimitMs, so the bound below is
// reached only by a peer that goes on talking without taking the end (a late
// joiner still catching up on a starved machine takes longer than the
// silence limit to get its last frames).
constexpr uint32_t kHostLingerMs = 30000;
// A client guesses frames ahead of the host's: its clock is pulled a frame a
// pass towards its lead when more than kPaceSlackFrames off, and jumps there
// when more than kPaceSnapFrames off.
constexpr int64_t kPaceSlackFrames = 1;
constexpr int64_t kPaceSnapFrames = 8;
// The host sends each client its new frames together at most this often:
// a client that predicts does not wait for them, and fewer packets go.
constexpr uint32_t kFrameSendIntervalMs = 40;
constexpr int32_t kSlotMessageMs = 2000;
constexpr int32_t kChatMessageMs = 5000;
// A won round's final scoreboard stands this long on every peer with a
// window (a key ends it sooner) before the start screen.
constexpr uint32_t kResultsMs = 5000;

// The match record's frame for a frame the host decided.
FrameRecord recordOf(const FrameEntry& frame);

class OnlineMatch {
public:
    // HOST: the map file (as LOAD takes it, or a name in DATA\MAPS\), the
    // port. Null, with the reason reported, when the match cannot start.
    static OnlineMatch* host(const std::string& mapFile, uint16_t port);
    // CONNECT: "ADDRESS[:PORT]".
    static OnlineMatch* connect(const std::string& addressText);
    ~OnlineMatch();
    OnlineMatch(const OnlineMatch&) = delete;
    OnlineMatch& operator=(const OnlineMatch&) = delete;

    void frame();
    void gameEnding(Game& game);
    bool done() const { return done_; }
    bool isHost() const { return bool(host_); }
    // How long the caller may sleep before this match has work of its own
    // (its next frame, a linger's end); packets arriving end a sleep sooner.
    uint32_t idleMs(uint32_t longest) const;
    // The final scoreboard of a won round is shown; a key ends it.
    bool showingResults() const { return showingResults_; }
    void skipResults() { resultsSkipped_ = true; }
    // True while this match's Game is the Application's.
    bool drivesGame() const { return gameRunning_; }

    const HostSession* hostSession() const { return host_.get(); }
    // SAY: this peer's chat line, to everyone in the match; false (with the
    // reason reported) when it cannot go.
    bool say(const std::string& text);
    // KICK on the host: false when no joined player has that name.
    bool kick(const std::string& name);
    // A joined peer's round trip as its acknowledgements tell it, else as
    // the link measures it (which sees only reliable packets); -1 when
    // unknown.
    int roundTripMs(PeerId peer) const {
        const int acknowledged = host_ ? host_->roundTripMs(peer) : -1;
        return acknowledged >= 0 ? acknowledged : link_.roundTripMs(peer);
    }
    const ClientSession* clientSession() const { return client_.get(); }
    // A client's prediction while its Game runs; null otherwise.
    const ClientPrediction* prediction() const { return prediction_.get(); }
    // A client's timing of its putting back and stepping again.
    const RestepTimes& restepTimes() const { return restep_; }
    EnetLink& link() { return link_; }
    // What a host says of its match to a search; false once it is over
    // (its results too).
    bool summary(MatchSummary& out) const;

private:
    OnlineMatch() = default;
    void hostFrame(uint32_t now);
    void clientFrame(uint32_t now);
    void startClientGame();
    PlayerInput localInput(Game& game);
    // Steps the Game through one frame; false when the round ended at it.
    bool step(const FrameEntry& f, bool draw);
    // A client: one of the host's frames, through the prediction; false when
    // the round ended at it.
    bool confirmStep(const FrameEntry& f, bool draw);
    uint32_t framesToPredict(uint32_t confirming);
    void keepHostSettings(Game& game);
    void endPrediction();
    // NETGRAPH: ping, lead, the deepest rollback, the frames stepped again
    // and the time that took per frame in the last second, in the top right
    // corner.
    void drawNetGraph(uint32_t now);
    void finishMatch(EndReason reason);
    void finishClient();
    // The match is over here: the Game ends and the link lingers.
    void leaveMatch();
    void showResults(uint32_t now);
    void reportLinkFigures();
    void saveHostRecord(Game& game);
    void linger(uint32_t now);
    // The chat lines that came: printed and shown over the match.
    void showChats();
    std::string speakerName(uint8_t slot) const;
    // The host decides no frame now (HOSTWAIT, an empty dedicated server).
    bool holding() const;
    // Nothing of the match is left to deliver: the host's peers all have its
    // end, or a client's link has closed.
    bool settled() const;
    void pump(uint32_t now);
    // A client's console shows the host's match settings while it plays;
    // its player's own come back when the match is over for it.
    void showHostSettings();
    void giveBackOwnSettings();

    std::unique_ptr<HostSession> host_;
    std::unique_ptr<ClientSession> client_;
    std::unique_ptr<ClientPrediction> prediction_;  // a client's, while its Game runs
    // NETGRAPH's figures: the deepest rollback and the frames stepped again
    // in the last whole second.
    uint32_t rollbackThisSecond_ = 0;
    uint32_t deepestLastSecond_ = 0;
    uint32_t graphSecondAt_ = 0;
    uint64_t graphSteppedAgainAt_ = 0;
    uint32_t steppedAgainPerSecond_ = 0;
    uint32_t restepMedianLastSecond_ = 0;  // microseconds
    uint32_t restepP99LastSecond_ = 0;
    // A client's work of putting back and stepping again, per displayed
    // frame, the whole match's and the last second's.
    RestepTimes restep_;
    EnetLink link_;
    std::string address_;    // "ADDRESS:PORT" of the host, for messages
    std::string hostedMap_;  // as HOST was given it
    MatchAnswerer answerer_;
    MatchStart start_;
    MatchSettings lastSettings_;
    MatchSettings ownSettings_;  // a client's console settings before the match
    bool showingHostSettings_ = false;
    bool showingResults_ = false;
    bool resultsSkipped_ = false;
    uint32_t resultsUntil_ = 0;
    uint32_t gathered_ = 0;  // game time not yet in a frame
    uint32_t lingerUntil_ = 0;
    bool gameRunning_ = false;
    bool dedicated_ = false;
    bool matchOver_ = false;  // MATCH OVER was printed, or the match ended otherwise
    bool endingGame_ = false;
    bool lingering_ = false;
    bool done_ = false;
};

// Registers HOST and CONNECT on the console.
void registerNetCommands(Console* console);

}  // namespace net
