// The Game: the match-and-world object. Exactly one exists while a map is
// played or edited; it owns the map canvas, platforms, soldiers, projectiles,
// spawn points, item spawners, the flag, the weapons, the scores, the message
// and the editor state. Game::frame advances the whole world and has the
// presentation draw it (game_drawing.h); the Game itself draws nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/random.h"
#include "game/frame_input.h"
#include "game/machine_input.h"
#include "game/platform.h"
#include "game/platform_index.h"
#include "game/platform_set.h"
#include "game/sight_regions.h"
#include "gfx/bitmap_font.h"
#include "gfx/rect.h"
#include "soldier/soldier.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

class Console;
class Display;
class EditHistory;
class EditorProperties;
class EditorSelect;
class Platform;
class Sprite;

// How the platform queries find their platforms: through the index (the
// game's way), or by the plain walk over the whole list in list order, the
// definition the index is tested against.
enum class PlatformSearch { Index, PlainWalk };
// How a bot finds the soldiers it might see: those its sight regions allow,
// or every soldier.
enum class SightSearch { Regions, AllPairs };

struct SpawnPoint {
    float x = 0;
    float y = 0;
};

enum ItemType : int32_t {
    kItemHelmet = 0,
    kItemArmour = 1,
    kItemARifle = 2,
    kItemRifle = 3,
    kItemGLaunch = 4,
    kItemUzi = 5,
    kItemBarrage = 6,
    kItemJetpack = 7,
    kItemTypeCount = 8
};

struct ItemSpawner {
    float x = 0;
    float y = 0;
    int32_t itemType = 0;
    int32_t period = 12000;
    uint32_t lastTime = 0;
    bool active = true;
};

struct FloatPoint {
    float x = 0;
    float y = 0;
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// What the editor's frame reads of the keyboard and the pointer, read by the
// program at the start of the frame: the pointer's place on the screen, and
// the scroll keys, each once, when the frame scrolls (scrollKeysRead).
struct EditorInput {
    IntPoint pointer;
    bool scrollKeysRead = false;
    bool shift = false;
    bool up = false, down = false, left = false, right = false;
    // Ctrl, read when the frame moves a drag rectangle (Game::tracksDrag).
    bool ctrl = false;
};

struct ViewRect {
    int32_t left = 0, top = 0, right = 800, bottom = 600;
};

// The editor's zoom: how many display pixels a map pixel takes, and which
// map point lies at the display's top-left while it is not 1. At 1 the
// view (Game::view) says where the editor looks, as in play. No part of the
// world: the map file keeps the view alone.
struct EditorZoom {
    // The wheel's steps: the scale is 2 to the power level / 2, never below
    // the scale that shows the whole map (nor above 1 for that bound).
    static constexpr int kMaxLevel = 4;  // 4x
    int level = 0;
    double scale = 1;
    double left = 0, top = 0;
    bool zoomed() const { return scale != 1; }
};

constexpr int kMaxWeapons = 6;  // MAXWEAPONS
constexpr uint32_t kSpawnIntervalMs = 1500;
constexpr uint32_t kRoundEndDelayMs = 4000;
constexpr int32_t kMaxFragLimit = 999;
constexpr int32_t kItemPeriodMs = 12000;
// The largest map the canvas may hold, for new maps and loaded ones alike.
constexpr int32_t kMaxMapSide = 8192;
constexpr int64_t kMaxMapPixels = 40000000;
// The smallest map the editor makes or resizes to: the view's size.
constexpr int32_t kMinEditedMapWidth = 800, kMinEditedMapHeight = 600;
// What one map may hold, for loaded maps and the editor alike (the README
// says how they were chosen).
constexpr int32_t kMaxPlatforms = 20000;
constexpr uint32_t kMaxSpawnPoints = 4096;
constexpr uint32_t kMaxItemSpawners = 1024;
constexpr int32_t kMaxSoldiers = 64;  // MAXCLIENTS in a map file

// One line of the kill feed: who killed whom with what, and when.
struct KillNote {
    std::string killer;  // empty for a soldier that died by itself
    int32_t killerTeam = 0;
    std::string weapon;
    std::string victim;
    int32_t victimTeam = 0;
    bool teamKill = false;
    bool selfKill = false;
    uint32_t time = 0;
};

// The longest map file the loader reads.
constexpr long kMaxMapFileBytes = 16L * 1024 * 1024;

// Whether bytes make a map the loader accepts; `why` as the loader says it.
bool checkMapBytes(const uint8_t* bytes, size_t size, std::string& why);

// A seat for a human player. Local play joins slot 0 (player 1) and, in a
// two-player Game, slot 1 (player 2) when the Game is built; online play
// joins and leaves slots through the frame record.
struct HumanSlot {
    Soldier* soldier = nullptr;  // not owned; none while dead or not yet spawned
    bool joined = false;
};

// What the world reads besides its objects: the match clock, the frame's
// delta, the settings it runs with and its random generator. Only the Game's
// frames move them (a live frame and a record's frame alike); tests that
// drive parts of the world between frames set them by hand.
struct WorldCore {
    // The match clock: the only time the world reads. It starts at the
    // platform clock's reading when the Game is built and then moves by each
    // frame's delta, so that a match is a function of its record alone.
    // Readings wrap and are compared as unsigned, as the timers always were.
    uint32_t clock = 0;
    // The delta of the frame being run.
    uint32_t frameDelta = 0;
    // Every setting of the match (AI to FPC) as the match runs with them: as
    // it started, then as its frames changed them (a record's change, a
    // loaded map's own values, the editor's properties).
    MatchSettings settings = MatchSettings::defaults();
    Random random;
};

// What the world wants heard, as the frame that made it left it: the effects
// in the order they began, and whether any jetpack fired (its loop then
// plays, otherwise it stops). The world only notes them; the program plays
// them after the frame (or not: a frame stepped again, or one a demo passes
// over while it seeks, stays silent).
// An effect that comes from a place in the map (a shot, a blast, a pickup,
// a cry) notes where; one of the match itself (a score, a win) has none.
// The world never reads them back.
struct SoundEvent {
    uint8_t sound = 0;  // a SoundId value
    bool placed = false;
    float x = 0, y = 0;  // map coordinates, when placed
};
struct WorldSounds {
    std::vector<SoundEvent> effects;
    bool jetpack = false;
    // Where the soldiers stood whose jetpacks fired, in the order they moved.
    struct Place {
        float x, y;
    };
    std::vector<Place> jetpacks;
    // A frame has run since the program last took them.
    bool fresh = false;
    void emit(int sound) { effects.push_back(SoundEvent{uint8_t(sound), false, 0, 0}); }
    void emitAt(int sound, float x, float y) {
        effects.push_back(SoundEvent{uint8_t(sound), true, x, y});
    }
};

// What loading a map file can end in. Stopped: `Game::stopLoading` asked to
// stop half-way; the Game holds part of the map and is only fit to be
// destroyed.
enum class MapLoadResult { Loaded, CannotOpen, Refused, Stopped };

class Game {
public:
    // `startsAt`: the match clock's start, as the program reads its clock
    // (a Game built without one starts at 0); from there the clock moves only
    // with the frames.
    Game(int32_t editMode, bool twoPlayer, uint32_t startsAt = 0);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void setMapSize(int32_t width, int32_t height);
    // The live frame to come lasts `delta` ms: the match clock moves now,
    // before the pass's message, so that a key acting on the world sees the
    // time of the frame it belongs to. Not for a paused Game or one driven by
    // a record (those clocks stand or move with the record).
    void beginLiveFrame(uint32_t delta);
    // A live frame: the players' inputs of `local` (what the program polled
    // of its keyboard and pointer, see pollsLiveInput) and the events the key
    // messages left make the FrameRecord, which the recording keeps, and the
    // world runs on it and is drawn. `console` is what the console holds now:
    // the world takes its settings from it, and the record notes when they
    // changed.
    // `editor`: the pointer and the editor's keys of this frame.
    void frame(const MatchSettings& console, const FrameRecord& local,
               const EditorInput& editor = EditorInput{});
    // Whether the live frame to come takes the players' inputs: not while
    // paused or editing. The program polls its keys only then, so that their
    // pressed-since bits wait as they always have.
    bool pollsLiveInput() const { return !paused && editMode == 0; }
    // Whether the live frame to come scrolls the editor's view by the arrows
    // (and so reads Shift and the arrows), and whether it moves a drag
    // rectangle (and so reads Ctrl).
    bool scrollsEditorView() const;
    bool tracksDrag() const { return !paused && editMode != 0 && dragging; }
    // A live frame on the settings the world has, with nothing held (tests,
    // benchmarks).
    void frame() { frame(matchSettings(), FrameRecord{}); }
    // A frame from a record (demo playback, timedemo, online play): the frame
    // delta and the match clock advance by its delta, its setting and slot
    // changes and its players' events apply, and the world runs on its
    // inputs; drawn when `draw` (otherwise only the simulation runs). The
    // Application's Game may end itself inside (round over): the caller must
    // check theApp().game() before touching it again. A Game that is not the
    // Application's sets `over` instead.
    void stepFrame(const FrameRecord& frame, bool draw);
    // `modifiers`: the KeyModifier bits that came with the key's message.
    void onKeyDown(int32_t vk, uint32_t modifiers = 0);
    void onChar(int32_t ch);
    bool isEditing() const { return editMode != 0; }

    // The world's one door to the program around it: the display it draws on
    // and the console it reports to, taken from the Application when the Game
    // is made. Either is none in a world built without the start-up (tests).
    Display* display() const { return display_; }
    Console* console() const { return console_; }
    // The console is down, or on its way up or down: its keys are not the
    // players'.
    bool consoleShown() const;
    // The keys and pointer of this machine, also from the Application: read
    // only where a message of the editor asks for the pointer, and by the
    // editor's marks; the frames take their input from the program.
    const MachineInput& machine() const { return machine_; }
    void setMachine(const MachineInput& machine) { machine_ = machine; }
    // Console::report on the Game's console; nothing when there is none.
    void report(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Map files (read and written by app/map_files.h). mapFileBytes gives
    // the map as a file holds it; false, with a report, for a MAXCLIENTS
    // above kMaxSoldiers, which loading would refuse. savedAs notes that the
    // map now is the file `path`.
    bool mapFileBytes(std::vector<uint8_t>& bytes);
    void savedAs(const std::string& path);
    // Checks the whole file before using any of it. On Refused the Game is
    // left as constructed and `loadError` says why; `path` names the file in
    // the reasons and becomes the map's name.
    MapLoadResult loadMapBytes(std::vector<uint8_t> bytes, const std::string& path);
    MapLoadResult loadMapFromMemory(const uint8_t* bytes, size_t size);
    std::string loadError;
    // Asked now and then while a map is built (every few hundred platforms
    // or few million picture pixels), so that the program can answer its
    // quit request and Esc during a long load; true stops the load. None:
    // the load runs to its end.
    bool (*stopLoading)() = nullptr;

    // Platforms and geometric queries. The list changes only through these,
    // so that the index always holds what the list holds.
    Platform* addPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth);
    // Appends a platform made elsewhere (the loader); the Game owns it.
    void appendPlatform(Platform* platform);
    // Erases the platform from the list and destroys it.
    void removePlatform(Platform* platform);
    // For the editor's undo: takes the platform out of the list without
    // destroying it (the caller owns it then), and puts one back at its
    // place in list order (the Game owns it again).
    void detachPlatform(Platform* platform);
    void insertPlatform(Platform* platform, size_t index);
    void clearPlatforms();
    bool isSolidAt(int32_t x, int32_t y, const Platform* excluded) const;
    Platform* platformAt(int32_t x, int32_t y) const;
    bool isPathClear(float x1, float y1, float x2, float y2) const;
    bool castSegment(float x1, float y1, float x2, float y2, float& outX, float& outY,
                     bool includeSoldiers) const;
    // The contact walk of the box tests: for each platform in list order
    // whose side test against the moving box is not 0 when the walk reaches
    // it, apply(platform, side). box() gives the box as it is now (apply may
    // move it). apply returns true when it changed nothing that box(), the
    // side tests or apply itself read, and did nothing else (no callback):
    // the platforms of the same shape that follow would then do the same
    // nothing, and are skipped until something changes.
    template <typename BoxNow, typename Apply>
    void resolveContacts(BoxNow box, Apply apply);

    // The platforms whose pictures may show in the area, one of each set of
    // identical ones (the last, which covers the others), in list order.
    void platformsThatMayShow(const ViewRect& area, std::vector<Platform*>& out) const;
    // Every change of the platform list or of a platform's picture calls
    // this, and so does taking up another set of platforms (a world copy put
    // back), so that the pictures and regions made of the platforms are made
    // again. No copy is checked against it.
    void platformsChanged() { ++platformVersion_; }
    uint64_t platformVersion() const { return platformVersion_; }

    // The same queries by the plain walk over the list.
    bool walkIsSolidAt(int32_t x, int32_t y, const Platform* excluded) const;
    Platform* walkPlatformAt(int32_t x, int32_t y) const;
    bool walkIsPathClear(float x1, float y1, float x2, float y2) const;
    bool walkCastSegment(float x1, float y1, float x2, float y2, float& outX, float& outY,
                         bool includeSoldiers) const;
    const PlatformIndex& platformIndex() const { return platforms_->index; }
    // The platforms in drawing and query order.
    const std::list<Platform*>& platforms() const { return platforms_->list; }
    // The platforms as one shared value (see PlatformSet): a world copy
    // keeps it, and putting the copy back gives it back to the Game, which
    // then stands on those platforms again.
    const std::shared_ptr<const PlatformSet>& platformSet() const { return platforms_; }
    void adoptPlatformSet(std::shared_ptr<const PlatformSet> set);
    PlatformSearch platformSearch = PlatformSearch::Index;
    // The regions of sight of the map as its platforms are now, laid again
    // after any change; none with SightSearch::AllPairs (every pair is
    // tested) or on a map too large for them.
    const SightRegions* sightRegions() const;
    SightSearch sightSearch = SightSearch::Regions;
    // The soldier pass keeps, for the bots, which soldier is in which region
    // of sight: laid at its start, and kept up after each soldier's update
    // (in the pass a soldier moves only by its own update).
    void beginSightPass();
    void noteSoldierUpdated(size_t passIndex);
    void endSightPass();
    // The soldiers, in list order, that a bot about to think could see: the
    // others are sure to be out of its sight. False (and `out` left empty)
    // when it cannot say: outside the soldier pass, or for a bot without a
    // region or in one with openings; the caller then looks at all.
    bool soldiersInSightOf(const Soldier& bot, std::vector<Soldier*>& out) const;

    // Frame step 7: every projectile moves, and is drawn unless it ended (or
    // `draw` is false: a frame stepped without pictures); the ended ones are
    // removed after the pass, in order, each after its onRemoved. Projectiles
    // that callbacks append are reached by the same pass.
    void projectilePass(bool draw = true);

    // Projectiles (the 19 parameters; most callers give the first seven).
    void spawnProjectile(float x, float y, float vx, float vy, float gravity, uint32_t lifetime,
                         const Sprite* sprite, bool hitsSoldiers = false, float knockback = 0,
                         PlatformHitCallback onPlatformHit = nullptr,
                         SoldierHitCallback onSoldierHit = nullptr,
                         ExpireCallback onExpire = nullptr, int32_t trailLength = 0,
                         float trailSpacing = 0, int32_t healthDamage = 0, int32_t armourDamage = 0,
                         bool stopsAtSoldier = false, ItemSpawner* spawner = nullptr,
                         Soldier* owner = nullptr);

    // Match rules.
    void spawnStep();
    int32_t countTeam(int32_t team) const;
    void updateItemSpawners();
    // Carries the flag and scores a capture; with `draw` the flag is drawn
    // between the two (game_drawing.h).
    void updateFlag(bool draw = true);
    void endRound(Soldier* winner);
    // Clears every pointer that names the soldier (projectile owners, killers,
    // bot targets); a soldier waiting to respawn names a gone one instead.
    void forgetSoldier(const Soldier* soldier);

    // View, HUD and message.
    void centreView(int32_t x, int32_t y);
    // The view centreView(x, y) sets.
    ViewRect viewCentredOn(int32_t x, int32_t y) const;
    // A rectangle holding every view this frame can end with, as it stands
    // before the frame's platform step: centred on player 1 in play, scrolled
    // by at most 16 pixels each way in the editor (Shift and an arrow key).
    ViewRect reachableView() const;
    // The view as it can be shown: `view` itself when it is an 800x600
    // rectangle inside the map (always, once something has centred it),
    // otherwise that rectangle moved inside the map. A loaded map keeps its
    // stored view, whatever it holds, until the first centring; every use of
    // the view goes through this.
    ViewRect usableView() const;
    // The same for any view rectangle.
    ViewRect usableView(const ViewRect& v) const;
    // The view as this machine shows it: the usable view (which follows
    // player 1), or in an online match the one that follows the soldier of
    // this machine's slot.
    ViewRect shownView() const {
        return viewSlot == 0 && followedNumber == 0 ? usableView() : localView;
    }
    void followViewSlot();
    // The soldier the view and the HUD follow in place of the slot's own
    // (a playback's choice), or none while it is dead or when nobody is chosen.
    const Soldier* followedSoldier() const;
    // Whom the HUD shows and the arrow marks: the followed soldier, or else
    // the one of this machine's slot.
    const Soldier* viewedSoldier() const;
    void showMessage(const std::string& text, int32_t durationMs);
    // A message of this machine's own (players joining and leaving an online
    // match): drawn in the message's place while it lasts, and no part of the
    // world, so that a replay of the match stays equal to it.
    void showNotice(const std::string& text, int32_t durationMs);
    // A pickup's message: the world's message when player 1 picked it up, as
    // always; in an online match only player 1's machine shows that one, and
    // each machine shows its own player's pickups as notices.
    void showPickupMessage(const Soldier* soldier, const std::string& text, int32_t durationMs);

    // The scoreboard's and kill feed's side of the world. noteDeath counts the
    // victim's death and adds the kill to the feed, named by its cause (a
    // KillCause); a killer that is the victim itself is a self-kill, and none
    // names no killer.
    void noteDeath(Soldier& victim, const Soldier* killer, int32_t cause);
    std::string soldierName(const Soldier& s) const;
    // Every soldier, on the map or waiting to respawn, by team, then frags
    // (most first), deaths (fewest first) and number.
    std::vector<const Soldier*> scoreboardOrder() const;

    // Editor. `modifiers`: the KeyModifier bits of the button's message
    // (Shift adds to the selection, Ctrl snaps).
    void onLeftButtonDown(uint32_t modifiers = 0);
    void onLeftButtonUp(uint32_t modifiers = 0);
    void onRightButtonDown();
    void onRightButtonUp();
    // The middle button drags the view over the map while editing: each
    // frame until it is let go, the map point under the pointer at the press
    // stays under the pointer, as far as the map's edges allow.
    void onMiddleButtonDown();
    void onMiddleButtonUp();
    bool panning() const { return pan_.active; }
    // Zoom (editor_zoom.cpp). The wheel zooms about the pointer, one level
    // a notch (up: in), from the whole map in the window to 4x; 0 goes back
    // to 1:1 about the pointer. Play always shows 1:1.
    void onWheel(int32_t notches);
    // The smallest scale: the whole map in the window, or 1 for a map no
    // larger than the window.
    double leastEditorScale() const;
    // The map point under a point of the screen while editing, at any zoom,
    // and under the pointer.
    IntPoint editorPoint(int32_t sx, int32_t sy) const;
    IntPoint editorPointer() const;
    // Where a map coordinate lands on the screen at the editor's zoom.
    int32_t screenX(double mx) const;
    int32_t screenY(double my) const;
    // The map point at the screen's top-left, at any zoom.
    FloatPoint editorOrigin() const;
    EditorZoom zoom;
    // `snapped`: Ctrl was held at the press; the start goes to the grid.
    void beginDrag(int32_t mx, int32_t my, bool snapped = false);
    // While a platform is dragged out: its far corner at the pointer (on the
    // grid with Ctrl), moved in each drawn frame before its marks are drawn.
    void trackDrag();

    // Undo, redo and saving by name in the editor (Ctrl+Z, Ctrl+Y, Ctrl+S),
    // the warnings about a map that will not play, and the guard that keeps
    // Esc from throwing away an unsaved map.
    bool hasUnsavedEdits() const;
    std::vector<std::string> mapWarnings() const;
    // MAPSIZE: the map takes the new size as one step of the history; the
    // platforms are cut to it and whatever else lies outside is removed, and
    // the console says what. False (and nothing changes) for a size no map
    // may have; `why` says so.
    bool resizeMap(int32_t width, int32_t height, std::string& why);
    // One of the settings a map file keeps (MAXCLIENTS, FRAGLIMIT, FPC,
    // CTF), as the editor's history sets it; the program hears of it.
    void setMapSetting(MatchSetting which, int32_t value);
    // Called when the editor changed a setting the console holds for the
    // program (CTF), so that the console's value follows; none: nobody
    // listens (a world without a program).
    void (*mapSettingsEdited)(const Game& game) = nullptr;
    // P: the map properties panel (editor_properties.h).
    std::unique_ptr<EditorProperties> properties;
    void announceSaved();
    // Esc: true when the game may end now; with unsaved edits (in the editor
    // or a try-out of it) the warning stands instead, and a second Esc
    // (after the first was let go) ends it.
    bool escapeMayLeave();
    void cancelLeave();
    // Once per frame: notes that Esc has been let go since the warning.
    // `escapeDown`: Esc as the keyboard gives it now; asked only while
    // watchesEscape.
    bool watchesEscape() const;
    void watchEscape(bool escapeDown);

    // The controls step of the frame: the players' inputs of the frame record
    // in play, the editor's view keys while editing.
    void controlsStep(const FrameRecord& frame);

    // Human slots.
    void joinSlot(int slot);
    void leaveSlot(int slot);
    // Whether the slot has a soldier, on the map or waiting to respawn.
    bool slotHasSoldier(int slot) const;
    // The slot whose soldier this is, or -1 for a bot.
    int humanSlotOf(const Soldier* soldier) const;
    // Clears every slot's pointer to the soldier (it died or leaves the world).
    void releaseHuman(const Soldier* soldier);

    // The record of a live match (see record/match_record.h): told of the
    // live frames while playing, stopped for good when editing begins.
    void stopRecording();
    // The world as it stands, see game/checksum.h.
    uint32_t checksum() const;

    // The world's clock, delta, settings and generator (see WorldCore).
    uint32_t now() const { return core.clock; }
    uint32_t frameDelta() const { return core.frameDelta; }
    int32_t setting(MatchSetting which) const { return core.settings.values[which]; }
    Random& random() { return core.random; }
    // The settings the match runs with.
    const MatchSettings& matchSettings() const { return core.settings; }
    void applySettings(const MatchSettings& settings);
    WorldCore core;
    // What the last frame wants heard; see WorldSounds.
    WorldSounds sounds;
    void emitSound(int sound) { sounds.emit(sound); }
    void emitSoundAt(int sound, float x, float y) { sounds.emitAt(sound, x, y); }

    // Accessors the rest of the program uses.
    int32_t mapWidth() const { return mapWidth_; }
    int32_t mapHeight() const { return mapHeight_; }
    int32_t maxClients() const { return setting(kSettingMaxClients); }
    int32_t fragLimit() const { return setting(kSettingFragLimit); }
    int32_t fragsPerCapture() const { return setting(kSettingFragsPerCapture); }
    bool twoPlayer() const { return twoPlayer_; }
    int32_t& teamScore(int team) { return teamScores[team]; }
    BitmapFont& teamFont(int team) { return teamFonts[team]; }
    Weapon* weapon(int slot) { return weapons[slot]; }
    Sprite* canvas() const { return mapCanvas; }

    // Fields, named as the rest of the program knows them.
    FloatPoint flagPos{620, 350};
    FloatPoint flagHome{620, 350};
    Soldier* flagCarrier = nullptr;
    FloatPoint capturePoint{300, 400};
    Sprite* mapCanvas = nullptr;
    Sprite* blankView = nullptr;
    BitmapFont teamFonts[3];
    int32_t teamScores[3] = {0, 0, 0};
    int32_t editMode = 0;  // EDIT
    IntPoint dragStart;
    IntPoint dragEnd;
    bool dragging = false;
    ViewRect view;
    // A deque: appending during the projectile pass keeps references to the
    // other records valid, and the pass reaches the appended ones.
    std::deque<Projectile> projectiles;
    uint32_t roundEndTime = 0;
    std::list<Soldier> soldiers;  // newest first
    std::deque<Soldier> respawnQueue;
    int32_t editorTool = -1;
    bool editorGrid = false;  // G: the 16-pixel grid over the map
    bool showFps = false;
    BitmapFont messageFont;
    std::string messageText;
    uint32_t messageEndTime = 0;
    HumanSlot humans[kMaxHumans];
    // Player 1 and player 2 are the soldiers of slots 0 and 1.
    Soldier*& player1 = humans[0].soldier;
    Soldier*& player2 = humans[1].soldier;
    // Online play: the slot this machine's player has, whose soldier the view
    // follows and the HUD shows, and the players' names shown over their
    // soldiers. Neither is part of the world: every machine has its own.
    int viewSlot = 0;
    ViewRect localView;
    // A playback may follow any soldier by its number (0: the view of the
    // slot above). Like viewSlot, no part of the world.
    int followedNumber = 0;
    std::string humanNames[kMaxHumans];
    // Set by the program while its chat line is open: the keys are the
    // line's, not the soldier's.
    bool chatOpen = false;
    // Online, set by the program each frame: the scoreboard shows each
    // human's round trip in ms as this machine knows it (-1: unknown) and
    // marks the local player's line (viewSlot's).
    bool scoreboardPings = false;
    int humanPingMs[kMaxHumans] = {};
    std::string noticeText;
    uint32_t noticeEndTime = 0;
    bool messageIsPlayer1s = false;  // the message is player 1's pickup
    Soldier* roundWinner = nullptr;
    std::vector<SpawnPoint> spawnPoints;
    // A list: projectiles keep pointers to their spawner, and the editor may
    // add or delete spawners while items lie on the map.
    std::list<ItemSpawner> itemSpawners;
    uint32_t lastSpawnTime = 0;
    Weapon* weapons[kMaxWeapons] = {};
    int mouseX = 0, mouseY = 0;  // read in frame step 14
    // Every editor edit goes through it; see edit_history.h.
    std::unique_ptr<EditHistory> edits;
    std::unique_ptr<EditorSelect> selection;
    // The map file this map was loaded from or last saved as; empty for a new map.
    std::string mapName;
    int32_t nextSoldierNumber = 1;
    std::deque<KillNote> killFeed;  // the newest last, at most four

    // The match record's side of the Game.
    std::vector<uint8_t> mapBytes;  // the map file as loaded (none for a new map)
    uint32_t startClock = 0;        // the match clock when the Game was built
    std::unique_ptr<LiveFrameSink> recorder;
    // Set for a Game stepped by stepFrame from a record: the keys of its
    // players then do not act on the world; the single actions of slot 0 are
    // kept in `localEvents` for whoever makes the records (online play).
    bool drivenByRecord = false;
    PlayerInput localEvents;
    // The world of a Game that is not the Application's ended (round over).
    bool over = false;
    // P in a live match: the match clock stands and the world is not
    // stepped; the last picture stays on screen with PAUSED over it.
    bool paused = false;

private:
    // The live frame's editor input; none in a frame from a record.
    EditorInput editorInput_;
    // The world's and the editor's own steps, which only the Game's frames
    // and messages take.
    void panView();
    void scrollView();
    void zoomEditorAt(int32_t sx, int32_t sy, int level);
    // Moves the zoomed view so that its top-left is (left, top), kept on the
    // map; at 1:1 the view itself moves.
    void placeEditorView(double left, double top);
    // The arrows' scroll while zoomed: `step` screen pixels a frame.
    void scrollZoomedView(int32_t step);
    void endDrag();
    // The editor's keys beyond the classic ones (the select tool's, see
    // editor_select.h, and G for the grid): true when taken.
    bool editorToolKey(int32_t vk, uint32_t modifiers);
    void editorKey(int32_t vk, uint32_t modifiers);  // Ctrl+Z, Ctrl+Y, Ctrl+S
    void undoEdit();
    void redoEdit();
    bool saveByName();
    bool captureReachable() const;
    // The warnings about where things stand: spawn points, flag and capture
    // point inside platforms or in mid-air, records off the map.
    void addPlacementWarnings(std::vector<std::string>& warnings) const;
    void showMapWarnings();
    // One of a player's single actions (weapon choice, best weapon, drop the
    // jetpack) on the soldier of that slot, if there is one.
    void applyEvent(int slot, uint8_t event);
    // A joined human without a soldier while every place is taken: a bot
    // leaves for them (none when humans hold every place).
    void makeRoomForHumans();
    // The map's size and the players (see the accessors), and the events of
    // the live frame to come (already acted on at message time).
    int32_t mapWidth_ = 0;
    int32_t mapHeight_ = 0;
    bool twoPlayer_ = false;
    // The middle button's drag of the editor's view (see onMiddleButtonDown).
    struct Pan {
        bool active = false;
        IntPoint pointer;   // the pointer on the screen at the press
        ViewRect from;      // the view then
        FloatPoint origin;  // editorOrigin() then
    } pan_;
    // Esc's guard of an unsaved map (see escapeMayLeave).
    struct LeaveGuard {
        bool armed = false;     // the warning stands
        bool released = false;  // Esc was let go since
    } leave_;
    PlayerInput pendingEvents;

    template <typename BoxNow, typename Apply>
    bool walkContactsByIndex(BoxNow& box, Apply& apply, uint64_t& after, int maxSteps);
    template <typename BoxNow, typename Apply>
    void walkContactsNear(BoxNow& box, Apply& apply, uint64_t after);
    void leaveSlotOnly(int slot);
    void reclaimSoldier(int slot);
    // Frame steps 1 to 18 on the given inputs.
    void runFrame(const FrameRecord& frame, bool draw);
    // Queues (record-driven) or acts on (live) a single action of player 1.
    void playerEvent(uint8_t event);
    Display* display_ = nullptr;
    Console* console_ = nullptr;
    MachineInput machine_;
    void rebuildPlatformIndex();
    // The set to change: the Game's own, copied first when a world copy
    // shares it (the Game's pointers then name the copy's platforms).
    PlatformSet& ownPlatforms();
    std::shared_ptr<const PlatformSet> platforms_ = std::make_shared<PlatformSet>();
    // Derived from the platforms, laid when first asked for after a change.
    mutable SightRegions sightRegions_;
    mutable uint64_t sightVersion_ = 0;
    mutable bool sightLaid_ = false;
    // During the soldier pass: the soldiers in list order, and (region, index
    // into sightOrder_) sorted, so that a region's soldiers are one run.
    bool sightPass_ = false;
    std::vector<Soldier*> sightOrder_;
    std::vector<std::pair<int32_t, int32_t>> sightEntries_;
    uint64_t platformVersion_ = 0;
    bool editingLastFrame_ = false;  // Game::frame's: whether the last one edited
};

template <typename BoxNow, typename Apply>
void Game::resolveContacts(BoxNow box, Apply apply) {
    if (platformSearch == PlatformSearch::PlainWalk) {
        for (Platform* p : platforms()) {
            const int side = boxSideHit(*p, box());
            if (side != kSideNone) apply(p, side);
        }
        return;
    }
    // The walk's next step from here is the earliest platform after the last
    // one acted on whose side test is not 0 now: the ones between would see
    // this same box and do nothing. A shape whose platform did nothing is
    // idle: the rest of its platforms would do the same nothing, until
    // something changes. Skipping idle shapes saves work only, so a walk may
    // forget them at any time.
    //
    // A box that touches nothing, the most common case, costs one look at
    // the index, which stops at the first shape it touches. The steps test
    // the shapes gathered near the box, and ask the index at each step only
    // where those are too many.
    const MovingBox m = box();
    if (platforms_->index.mayTouch(m.bl, m.bt, m.br, m.bb)) walkContactsNear(box, apply, 0);
}

// The contact walk from the platform after `after` on, over the shapes
// gathered near the box.
template <typename BoxNow, typename Apply>
[[gnu::noinline]] void Game::walkContactsNear(BoxNow& box, Apply& apply, uint64_t after) {
    ShapesNear near(platforms_->index);
    uint64_t idle = 0;  // a bit per gathered shape
    for (;;) {
        const MovingBox m = box();
        const uint32_t gathered = near.gatherings();
        if (!near.cover(m.bl, m.bt, m.br, m.bb)) break;
        if (near.gatherings() != gathered) idle = 0;
        int best = -1;
        uint64_t bestSerial = 0;
        for (uint64_t touching = near.touching(m.bl, m.bt, m.br, m.bb) & ~idle; touching != 0;
             touching &= touching - 1) {
            const int i = __builtin_ctzll(touching);
            const PlatformEntry& e = *near.entry[i];
            if (e.lastSerial <= after) continue;
            // apply reads the platform chosen, after the side test.
            __builtin_prefetch(e.firstPlatform);
            uint64_t serial = e.firstSerial;
            if (serial <= after) serial = e.firstAfter(after)->serial;
            if (best < 0 || serial < bestSerial) {
                best = i;
                bestSerial = serial;
            }
        }
        if (best < 0) return;
        const PlatformEntry& e = *near.entry[best];
        // Only the side of the platform chosen is needed: every platform the
        // box touches has one.
        const int side = boxSideHit(e, m);
        after = bestSerial;
        if (apply(e.platformOf(bestSerial), side))
            idle |= uint64_t(1) << best;
        else
            idle = 0;
    }
    walkContactsByIndex(box, apply, after, -1);
}

// The contact walk from the platform after `after` on, asking the index at
// every step, for at most maxSteps steps (none: no bound). True when it
// stopped at the bound, with `after` the last platform acted on; false when
// the walk has ended.
template <typename BoxNow, typename Apply>
bool Game::walkContactsByIndex(BoxNow& box, Apply& apply, uint64_t& after, int maxSteps) {
    constexpr int kMaxIdle = 16;
    const PlatformShape* idle[kMaxIdle];
    int idleCount = 0;
    for (int steps = 0;; ++steps) {
        if (steps == maxSteps) return true;
        const MovingBox m = box();
        const PlatformEntry* bestEntry = nullptr;
        uint64_t bestSerial = 0;
        platforms_->index.visitInterior(m.bl, m.bt, m.br, m.bb, [&](const PlatformEntry& s) {
            if (!boxTouches(s, m) || s.lastSerial <= after) return false;
            for (int i = 0; i < idleCount; ++i)
                if (idle[i] == s.shape) return false;
            uint64_t serial = s.firstSerial;
            if (serial <= after) serial = s.firstAfter(after)->serial;
            if (!bestEntry || serial < bestSerial) {
                bestEntry = &s;
                bestSerial = serial;
            }
            return false;
        });
        if (!bestEntry) return false;
        const int side = boxSideHit(*bestEntry, m);
        after = bestSerial;
        if (apply(bestEntry->platformOf(bestSerial), side)) {
            if (idleCount < kMaxIdle) idle[idleCount++] = bestEntry->shape;
        } else {
            idleCount = 0;
        }
    }
}
