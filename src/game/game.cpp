// The Game: construction and destruction, the map canvas, the frame and the
// Game's own keys.
#include "game/game.h"
#include "game/game_drawing.h"
#include "game/game_shell.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <vector>

#include "ai/bot.h"
#include "base/virtual_keys.h"
#include "game/checksum.h"
#include "game/edit_history.h"
#include "game/editor_properties.h"
#include "game/editor_select.h"
#include "game/platform.h"
#include "gfx/canvas_draw.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "sound/sound_effect.h"

namespace {

const char* const kFontPath = "Data\\Console\\Font.bmp";
constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 9;
constexpr ColourRef kTeamColours[3] = {0, 0xFF0000, 0x0000FF};  // black, blue, red
constexpr ColourRef kMessageColour = 0x0000C8;                  // dark red
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
// A loose flag this near the top edge has left the map and goes home.
constexpr float kFlagLostAboveY = 6;
constexpr int32_t kPauseKey = 'P';

}  // namespace

Game::Game(int32_t edit, bool twoPlayers, uint32_t startsAt) {
    if (const GameShell* shell = gameShell()) {
        display_ = shell->display();
        console_ = shell->console();
        machine_ = shell->machineInput();
    }
    Display* display = display_;
    roundEndTime = 0;
    editorTool = -1;
    mapCanvas = nullptr;

    blankView = new Sprite(display, kViewWidth, kViewHeight);
    blankView->fill(kWhite);
    for (int team = 0; team < 3; ++team)
        teamFonts[team].load(display, kFontPath, kGlyphWidth, kGlyphHeight, kTeamColours[team]);

    teamScores[0] = teamScores[1] = teamScores[2] = 0;
    view = ViewRect{};
    editMode = edit;
    twoPlayer_ = twoPlayers;
    messageFont.load(display, kFontPath, kGlyphWidth, kGlyphHeight, kMessageColour);

    roundWinner = nullptr;
    flagPos = FloatPoint{620, 350};
    flagHome = flagPos;
    flagCarrier = nullptr;
    showFps = false;
    capturePoint = FloatPoint{300, 400};

    createWeapons(this, weapons);
    player1 = player2 = nullptr;
    humans[0].joined = true;
    humans[1].joined = twoPlayers;
    edits = std::make_unique<EditHistory>(*this);
    selection = std::make_unique<EditorSelect>(*this);
    properties = std::make_unique<EditorProperties>(*this);

    if (GameShell* shell = gameShell(); shell && console_) shell->bindSettings(*console_, *this);

    dragging = false;
    messageEndTime = 0;
    core.clock = startsAt;
    core.frameDelta = 0;
    startClock = core.clock;
    lastSpawnTime = core.clock;
}

Game::~Game() {
    gameDrawing().forget(*this);
    clearPlatforms();
    // Re-arms the spawners of the items still lying on the map.
    for (size_t i = 0; i < projectiles.size(); ++i) projectiles[i].onRemoved();
    if (display_) display_->takeBackView(mapCanvas, true);
    delete mapCanvas;
    mapCanvas = nullptr;
    delete blankView;
    blankView = nullptr;
    if (GameShell* shell = gameShell(); shell && console_) shell->unbindSettings(*console_, *this);
    for (Weapon*& w : weapons) {
        delete w;
        w = nullptr;
    }
}

// A map smaller than the view gets a canvas of the view's size, so that the
// view (kept at the map's top left, see usableView) shows the map with white
// beyond it; the world keeps to the map's own size.
void Game::setMapSize(int32_t width, int32_t height) {
    mapWidth_ = width;
    mapHeight_ = height;
    if (display_) display_->takeBackView(mapCanvas, true);
    delete mapCanvas;
    mapCanvas = new Sprite(display_, std::max(width, kViewWidth), std::max(height, kViewHeight));
    // The view is cleared to white every frame: only what was drawn since
    // needs clearing. The canvas is white from the start, but its tiles take
    // memory only where the game reaches them.
    mapCanvas->trackChanges(kWhite, true);
    rebuildPlatformIndex();
}

namespace {

using SoldierRemovals = std::vector<std::list<Soldier>::iterator>;

// Frame step 9: bots think, every soldier moves and is drawn. A soldier whose
// update ends it loses its player pointer at once and is noted for removal,
// unless it won the round. True when any jetpack fired.
bool soldierPass(Game& game, SoldierRemovals& removals, bool draw) {
    bool anyJetpack = false;
    if (game.setting(kSettingAi) != 0) game.beginSightPass();
    size_t index = 0;
    for (auto it = game.soldiers.begin(); it != game.soldiers.end(); ++it, ++index) {
        Soldier& s = *it;
        if (game.humanSlotOf(&s) < 0 && game.setting(kSettingAi) != 0) Bot::think(s);
        if (s.jetFiring) {
            anyJetpack = true;
            game.sounds.jetpacks.push_back(WorldSounds::Place{s.x, s.y});
        }
        if (s.update()) {
            game.releaseHuman(&s);
            if (!s.roundWinner) removals.push_back(it);
        }
        game.noteSoldierUpdated(index);
        s.advanceAnimation();
        if (draw) gameDrawing().soldier(s);
        s.endJetFrame();
    }
    game.endSightPass();
    return anyJetpack;
}

// The editor shows and saves the flag where F put it: a try-out that carried
// it away leaves it at home again.
void putFlagHome(Game& game) {
    game.flagCarrier = nullptr;
    game.flagPos = game.flagHome;
}

// Frame step 10: the flag is dropped (and sent home from below the map), every
// pointer to the soldier is cleared, and a copy waits to respawn.
void removeSoldiers(Game& game, const SoldierRemovals& removals) {
    for (auto it : removals) {
        Soldier& s = *it;
        if (!s.dead) game.noteDeath(s, nullptr, kCauseFall);  // fell out of the map
        if (&s == game.flagCarrier) {
            s.dropFlag();
            if (s.y > float(game.mapHeight())) game.flagPos = game.flagHome;
        }
        game.forgetSoldier(&s);
        game.respawnQueue.push_back(s);
        game.soldiers.erase(it);
    }
}

}  // namespace

// The index loop reaches the records that callbacks append during the pass.
void Game::projectilePass(bool draw) {
    for (size_t i = 0; i < projectiles.size(); ++i) {
        Projectile& p = projectiles[i];
        if (p.update())
            p.removed = true;
        else if (draw)
            gameDrawing().projectile(*this, p, i);
    }
    for (size_t i = 0; i < projectiles.size(); ++i)
        if (projectiles[i].removed) projectiles[i].onRemoved();
    projectiles.erase(std::remove_if(projectiles.begin(), projectiles.end(),
                                     [](const Projectile& p) { return p.removed; }),
                      projectiles.end());
    if (draw) gameDrawing().projectilesDrawn(*this);
}

void Game::beginLiveFrame(uint32_t delta) {
    core.frameDelta = delta;
    core.clock += delta;
}

void Game::frame(const MatchSettings& console, const FrameRecord& local,
                 const EditorInput& editor) {
    if (paused) {
        SoundEffect::stop(assets::sound[kSoundJetpack]);
        gameDrawing().paused(*this);
        return;
    }
    editorInput_ = editor;
    FrameRecord record;
    record.delta = core.frameDelta;
    const MatchSettings& now = console;
    applySettings(now);
    // Editing (F12, or EDIT set from the console) ends the record for good:
    // the time spent editing is in no frame of it.
    if (editMode != 0) {
        stopRecording();
        // Editing begun since the last frame (EDIT set from the console).
        if (!editingLastFrame_) putFlagHome(*this);
    }
    editingLastFrame_ = editMode != 0;
    if (editMode == 0) {
        std::copy(std::begin(local.input), std::end(local.input), std::begin(record.input));
        record.input[0].eventCount = pendingEvents.eventCount;
        std::copy(pendingEvents.events, pendingEvents.events + pendingEvents.eventCount,
                  record.input[0].events);
        if (recorder) recorder->liveFrame(record, now, core.random.state());
    }
    pendingEvents = PlayerInput{};
    runFrame(record, true);
}

void Game::stepFrame(const FrameRecord& record, bool draw) {
    editorInput_ = EditorInput{};
    core.frameDelta = record.delta;
    core.clock += record.delta;
    if (record.settingsChanged) applySettings(record.settings);
    for (int i = 0; i < record.slotChangeCount; ++i) {
        const SlotChange& change = record.slotChanges[i];
        if (change.kind == kSlotJoin)
            joinSlot(change.slot);
        else
            leaveSlot(change.slot);
    }
    for (int slot = 0; slot < kMaxHumans; ++slot) {
        const PlayerInput& in = record.input[slot];
        for (int e = 0; e < in.eventCount; ++e) applyEvent(slot, in.events[e]);
    }
    runFrame(record, draw);
}

void Game::runFrame(const FrameRecord& record, bool draw) {
    const bool playing = editMode == 0;
    // What the frame before wanted heard has been taken, or is dropped.
    sounds.effects.clear();
    sounds.jetpacks.clear();
    sounds.fresh = true;

    int32_t& limit = core.settings.values[kSettingFragLimit];
    if (limit > kMaxFragLimit) limit = kMaxFragLimit;
    if (!playing) panView();
    // A zoomed editor draws its picture on the display, not in the canvas.
    const bool zoomedEditor = !playing && zoom.zoomed();
    if (draw && !zoomedEditor) {
        // The view may still move in this frame (player 1 is centred on below,
        // the editor scrolls), and nothing else is drawn before it does: the
        // platforms are drawn for wherever it will be.
        gameDrawing().mapScene(*this, reachableView(), playing);
    }

    if (playing) {
        if (player1) player1->centreView();
        followViewSlot();
        spawnStep();
        updateItemSpawners();
        projectilePass(draw);
    }

    controlsStep(record);

    bool anyJetpack = false;
    if (playing) {
        SoldierRemovals removals;
        anyJetpack = soldierPass(*this, removals, draw);
        removeSoldiers(*this, removals);
    }

    sounds.jetpack = anyJetpack;

    if (setting(kSettingCtf) != 0) {
        if (!flagCarrier && flagPos.y < kFlagLostAboveY) flagPos = flagHome;
        updateFlag(draw && !zoomedEditor);
        if (draw && !zoomedEditor) gameDrawing().capturePoint(*this);
    } else if (draw && !playing && !zoomedEditor) {
        gameDrawing().unusedCtfMarks(*this);
    }

    if (draw) {
        if (!playing) trackDrag();
        if (!playing && !zoomedEditor) {
            gameDrawing().editorMarks(*this);
            gameDrawing().dragRectangle(*this);
            gameDrawing().selection(*this);
        } else {
            gameDrawing().effects(*this);
        }

        mouseX = editorInput_.pointer.x;
        mouseY = editorInput_.pointer.y;
        gameDrawing().view(*this);
    }

    if (roundWinner && now() >= roundEndTime) {
        // A shell that ends the match destroys this Game: nothing of it may be
        // touched afterwards.
        GameShell* shell = gameShell();
        if (shell && shell->endRound(*this)) return;
        over = true;
        return;
    }
}

void Game::onKeyDown(int32_t vk, uint32_t modifiers) {
    const bool playing = editMode == 0;
    // Only a live match pauses: a replay or an online match runs on its
    // record. While paused, only P, F5 and Tab act; nothing reaches the world.
    if (vk == kPauseKey && playing && !drivenByRecord) {
        paused = !paused;
        return;
    }
    if (paused && vk != platform::VK_F5 && vk != platform::VK_TAB) return;
    switch (vk) {
        case platform::VK_F12:
            // A replayed match has no editor; a recorded one ends its record here.
            if (drivenByRecord) break;
            editMode = editMode != 0 ? 0 : 1;
            if (editMode != 0) {
                stopRecording();
                putFlagHome(*this);
            }
            // Going to play what was built: say now what will not work.
            if (editMode == 0) showMapWarnings();
            break;
        case platform::VK_F5: showFps = !showFps; break;
        case platform::VK_SPACE:
            if (!playing) {
                const IntPoint m = editorPointer();
                if (zoom.zoomed())
                    placeEditorView(m.x - kViewWidth / (2 * zoom.scale),
                                    m.y - kViewHeight / (2 * zoom.scale));
                else
                    centreView(m.x, m.y);
            }
            break;
        case platform::VK_TAB:
            // The shell's SHOWRANK follows (Application::keyDown).
            if (playing) {
                int32_t& showRank = core.settings.values[kSettingShowRank];
                showRank = showRank != 0 ? 0 : 1;
            }
            break;
        case platform::VK_RETURN:
            if (playing)
                playerEvent(kEventDropJetpack);
            else
                editorToolKey(vk, modifiers);  // closes the properties panel
            break;
        case platform::VK_END:
            if (playing) playerEvent(kEventBestWeapon);
            break;
        default:
            if (!playing && !editorToolKey(vk, modifiers)) editorKey(vk, modifiers);
            break;
    }
}

void Game::onChar(int32_t ch) {
    if (paused) return;
    if (editMode == 0) {
        if (ch >= '1' && ch <= '6') playerEvent(uint8_t(kEventWeapon1 + (ch - '1')));
        return;
    }
    const IntPoint m = editorPointer();
    const FloatPoint pointer{float(m.x), float(m.y)};
    if (ch == 'F' || ch == 'f') {
        edits->placeFlag(pointer);
    } else if (ch == 'H' || ch == 'h') {
        edits->placeCapturePoint(pointer);
    }
}

void Game::playerEvent(uint8_t event) {
    if (drivenByRecord) {
        localEvents.addEvent(event);
        return;
    }
    // Acted on now, as the message arrives; the record of the next frame
    // carries it, and a replay acts on it at the same point of the match:
    // after the match clock's step and before the frame runs.
    if (pendingEvents.addEvent(event)) applyEvent(0, event);
}

void Game::applyEvent(int slot, uint8_t event) {
    if (slot < 0 || slot >= kMaxHumans) return;
    Soldier* s = humans[slot].soldier;
    if (!s) return;
    if (event >= kEventWeapon1 && event < kEventWeapon1 + kMaxWeapons)
        s->selectWeapon(event - kEventWeapon1);
    else if (event == kEventBestWeapon)
        s->selectBestWeapon();
    else if (event == kEventDropJetpack)
        s->dropJetpack();
}

void Game::joinSlot(int slot) {
    if (slot < 0 || slot >= kMaxHumans) return;
    humans[slot].joined = true;
    reclaimSoldier(slot);
    makeRoomForHumans();
}

// A player back in the slot they left within kRejoinMs takes over the bot
// their soldier became, on the map or waiting to respawn.
void Game::reclaimSoldier(int slot) {
    const uint32_t now = core.clock;
    auto theirs = [&](const Soldier& s) {
        return s.formerHumanSlot == slot && s.humanSlot < 0 && now - s.leftAt <= kRejoinMs;
    };
    for (Soldier& s : soldiers) {
        if (!theirs(s)) continue;
        s.formerHumanSlot = -1;
        s.humanSlot = slot;
        s.botTarget = nullptr;
        humans[slot].soldier = &s;
        return;
    }
    for (Soldier& s : respawnQueue) {
        if (!theirs(s)) continue;
        s.formerHumanSlot = -1;
        s.humanSlot = slot;
        return;
    }
}

namespace {

bool isBot(const Game& game, const Soldier& s) {
    return s.humanSlot < 0 && !s.isPlayer1 && !s.isPlayer2 && game.humanSlotOf(&s) < 0;
}

}  // namespace

bool Game::slotHasSoldier(int slot) const {
    if (humans[slot].soldier) return true;
    for (const Soldier& s : soldiers)
        if (s.humanSlot == slot) return true;
    for (const Soldier& s : respawnQueue)
        if (s.humanSlot == slot) return true;
    return false;
}

// Humans without a soldier and fewer free places than them: bots leave, so
// that the next soldiers to spawn are those humans'. A bot waiting to respawn goes first
// (it would come back before a new soldier), else the oldest bot on the map.
void Game::makeRoomForHumans() {
    int waiting = 0;
    for (int slot = twoPlayer_ ? 2 : 1; slot < kMaxHumans; ++slot)
        if (humans[slot].joined && !slotHasSoldier(slot)) ++waiting;
    // As many places free as humans wait: each takes the next to spawn.
    while (int64_t(waiting) >
           int64_t(maxClients()) - int64_t(soldiers.size() + respawnQueue.size())) {
        bool removed = false;
        for (auto it = respawnQueue.rbegin(); it != respawnQueue.rend() && !removed; ++it) {
            if (!isBot(*this, *it)) continue;
            respawnQueue.erase(std::next(it).base());
            removed = true;
        }
        for (auto it = soldiers.rbegin(); it != soldiers.rend() && !removed; ++it) {
            Soldier& s = *it;
            if (!isBot(*this, s) || s.roundWinner) continue;
            if (&s == flagCarrier) s.dropFlag();
            forgetSoldier(&s);
            soldiers.erase(std::next(it).base());
            removed = true;
        }
        if (!removed) return;  // humans hold every place: the joiner watches
    }
}

void Game::leaveSlot(int slot) {
    leaveSlotOnly(slot);
    // The leaver's soldier is a bot now; a human who watched takes its place.
    makeRoomForHumans();
}

void Game::leaveSlotOnly(int slot) {
    if (slot < 0 || slot >= kMaxHumans) return;
    HumanSlot& h = humans[slot];
    // The soldier stays in the world and is a bot from now on, kept for the
    // player's return (kRejoinMs).
    const uint32_t now = core.clock;
    auto becomeBot = [&](Soldier& s) {
        s.humanSlot = -1;
        s.isPlayer1 = s.isPlayer2 = false;
        s.formerHumanSlot = slot;
        s.leftAt = now;
    };
    if (Soldier* s = h.soldier) becomeBot(*s);
    for (Soldier& s : soldiers)
        if (s.humanSlot == slot) becomeBot(s);
    for (Soldier& s : respawnQueue)
        if (s.humanSlot == slot) becomeBot(s);
    h = HumanSlot{};
}

int Game::humanSlotOf(const Soldier* soldier) const {
    if (!soldier) return -1;
    for (int i = 0; i < kMaxHumans; ++i)
        if (humans[i].soldier == soldier) return i;
    return -1;
}

void Game::releaseHuman(const Soldier* soldier) {
    for (HumanSlot& h : humans)
        if (h.soldier == soldier) h.soldier = nullptr;
}

void Game::stopRecording() {
    if (recorder) recorder->stop(*this);
}

bool Game::consoleShown() const {
    const GameShell* shell = gameShell();
    return shell && console_ && shell->consoleShown(*console_);
}

void Game::report(const char* format, ...) const {
    GameShell* shell = gameShell();
    if (!shell || !console_) return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    shell->report(*console_, buffer);
}

namespace {

// What a soldier waiting to respawn names when the soldier it named has gone:
// no soldier of any world is made at this address, as one may be at the
// freed one's (and a copy of the world puts its soldiers elsewhere again).
Soldier* goneSoldier() {
    static Soldier gone(nullptr);
    return &gone;
}

}  // namespace

void Game::forgetSoldier(const Soldier* soldier) {
    for (Projectile& p : projectiles)
        if (p.owner == soldier) p.owner = nullptr;
    for (Soldier& s : soldiers) {
        if (s.killer == soldier) s.killer = nullptr;
        if (s.botTarget == soldier) s.botTarget = nullptr;
    }
    // The waiting soldiers' own pointers are never followed (a respawn starts
    // afresh), but the checksum tells a gone soldier from none.
    for (Soldier& s : respawnQueue) {
        if (s.killer == soldier) s.killer = goneSoldier();
        if (s.botTarget == soldier) s.botTarget = goneSoldier();
    }
}

uint32_t Game::checksum() const { return worldChecksum(*this); }
