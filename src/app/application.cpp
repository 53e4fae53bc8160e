#include "app/application.h"
#include "app/demo_player.h"
#include "app/downloaded_maps.h"
#include "app/local_input.h"
#include "app/video_render.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "app/console_settings.h"
#include "app/controls_help.h"
#include "app/game_commands.h"
#include "app/globals.h"
#include "app/key_bindings.h"
#include "app/map_files.h"
#include "app/match_status.h"
#include "app/online_match.h"
#include "app/options.h"
#include "app/screenshots.h"
#include "app/shell_settings.h"
#include "app/world_sounds.h"
#include "console/console.h"
#include "game/game.h"
#include "game/game_shell.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "record/match_record.h"
#include "ui/list_box.h"

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kCursorSize = 16;
// Sets a marker in the demo: of a live match as it is recorded, or of a playback.
constexpr uint32_t kMarkKey = 'M';
constexpr int kMapListX = 287;
constexpr int kMapListY = 239;
constexpr int kMapListWidth = 227;
constexpr int kMapListHeight = 317;
constexpr int kMapSelectionHeight = 13;
constexpr size_t kMaxMapNameLength = 26;
constexpr int kMinMapWidth = 800;
constexpr int kMinMapHeight = 600;
constexpr int kNewMapWidth = 800;
constexpr int kNewMapHeight = 600;
// The light and highlight colours of the boxes' text (0x00BBGGRR).
constexpr ColourRef kLightText = 0xE8F6FA;
constexpr ColourRef kHighlightText = 0x1E96FF;
// The MODERN look's widgets: a night-blue panel, a steel rim, a lit row.
constexpr ColourRef kWidgetPanel = makeColour(16, 20, 34);
constexpr ColourRef kWidgetEdge = makeColour(84, 96, 126);
constexpr ColourRef kWidgetHoverBar = makeColour(44, 56, 92);
// The list's name plate in the background picture ("CHOOSE A MAP"): a click
// on it switches the list between the maps and the demos. While the demos are
// listed, its face is painted over with their title; the screen as the
// program first shows it is untouched.
constexpr Rect kListPlate{313, 213, 488, 233};
constexpr Rect kListPlateFace{315, 215, 486, 231};
constexpr ColourRef kListPlateColour = 0x004696D2;  // the plate's face, (210, 150, 70)
const char* const kDemoListTitle = "CHOOSE A DEMO";
constexpr int kGlyphAdvance = 8;
constexpr int kPlateTextY = 3;
// The highlighted map's picture: right of the list, under the platform the
// background draws there.
constexpr int kPreviewX = 576;
constexpr int kPreviewY = 396;

bool inside(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

const char* const kDisplayErrorText =
    "Error initializing display!  Please restart the game and select 16-bit colour mode.  If "
    "this doesn't work, nothing will :-)";

Application* g_application = nullptr;

// The map list's action: the NEW MAP entry starts the editor, any other entry
// loads the file it was made from.
// The entry is a copy: loading may rebuild the list that held it.
void selectMap(std::string text) {  // NOLINT(performance-unnecessary-value-param)
    if (theApp().listingDemos()) {
        std::string path, shown, why;
        if (demoFileForName(text, path, shown, why))
            theApp().demos().play(path, shown, false);
        else
            appReport("%s", why.c_str());
        return;
    }
    if (text != kNewMapEntry && theApp().netMenu().mapChosen("Data\\Maps\\" + text + ".MAP"))
        return;
    if (text == kNewMapEntry)
        theApp().newMap(kNewMapWidth, kNewMapHeight);
    else
        theApp().loadMap("Data\\Maps\\" + text + ".MAP", twoPlayersChosen());
}

// NEW MAP first, then the others in alphabetical order, so that the list does
// not depend on the order in which the folder happens to list its files.
bool mapEntryBefore(const std::string& a, const std::string& b) {
    const bool aNew = a == kNewMapEntry;
    const bool bNew = b == kNewMapEntry;
    if (aNew != bNew) return aNew;
    return a < b;
}

bool isOptionsButton(const Button& button) { return button.label() == kOptionsButtonLabel; }

}  // namespace

const char* const kOptionsButtonLabel = "OPTIONS";
const char* const kNewMapEntry = "NEW MAP (800X600)";

std::vector<std::string> readMapEntries() {
    std::vector<std::string> entries;
    for (const std::string& file : listFiles("Data\\Maps", ".MAP")) {
        std::string name = file.substr(0, file.size() - 4);
        // The game's paths take a backslash for a folder separator: such a
        // name could be listed but never loaded.
        if (name.find('\\') != std::string::npos) continue;
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (name.size() > kMaxMapNameLength) continue;
        entries.push_back(name);
    }
    std::stable_sort(entries.begin(), entries.end(), mapEntryBefore);
    // The maps kept from online matches come last.
    for (const std::string& kept : downloadedMapEntries()) entries.push_back(kept);
    return entries;
}

Application::~Application() {
    delete mapList_;
    mapList_ = nullptr;
    delete demoTitle_;
    demoTitle_ = nullptr;
    delete cursor_;
    cursor_ = nullptr;
    delete background_;
    background_ = nullptr;
    // The Game removes its variables from the console, so it goes first.
    endGame();
    delete online_;
    online_ = nullptr;
    delete console_;
    console_ = nullptr;
    delete display_;
    display_ = nullptr;
}

bool Application::initDisplay() {
    colourDepth_ = g_colourDepthOption == 1 ? 32 : 16;
    display_ = new Display(true);
    if (!display_->setMode(kScreenWidth, kScreenHeight, colourDepth_, kFullscreenExclusive)) {
        delete display_;
        display_ = nullptr;
        platform::backend().messageBox(kDisplayErrorText, "Error");
        return false;
    }
    background_ =
        new Sprite(display_, "Data\\Base\\Bkg.bmp", 0, 0, kScreenWidth, kScreenHeight, kColourKey);
    cursor_ =
        new Sprite(display_, "Data\\Base\\Cursor.bmp", 0, 0, kCursorSize, kCursorSize, kColourKey);
    return true;
}

void Application::initConsole() {
    console_ = new Console(display_);
    console_->font().load(display_, "Data\\Console\\Font.bmp", 7, 9, 0);
    console_->loadBackground("Data\\Console\\Bkg.bmp");
    lightFont_.load(display_, "Data\\Console\\Font.bmp", 7, 9, kLightText);
    highlightFont_.load(display_, "Data\\Console\\Font.bmp", 7, 9, kHighlightText);
    console_->registerBuiltins();
    console_->report(" --- QUILLFRAY CONSOLE --- ");
    console_->report("TYPE CMDLIST TO VIEW A LIST OF COMMANDS.");
    registerShellSettings(console_);
    registerGameCommands(console_);
    registerDemoCommands(console_);
    registerRenderCommand(console_);
    registerOptions(console_);
    net::registerNetCommands(console_);
    registerMatchStatusCommands(console_);
    console_->registerHelp();
    console_->execute("EXEC DATA\\GAME.CFG");
    runOptionsFile(console_);
    buildMapList();
}

// The MODERN look draws the list and the buttons as panels with light text.
void Application::styleStartScreen() {
    widgetStyle_.text = &lightFont_;
    widgetStyle_.hoverText = &highlightFont_;
    widgetStyle_.panel = kWidgetPanel;
    widgetStyle_.edge = kWidgetEdge;
    widgetStyle_.hoverBar = kWidgetHoverBar;
    widgetStyle_.accent = kHighlightText;
    const WidgetStyle* style = modernLook() ? &widgetStyle_ : nullptr;
    if (mapList_) mapList_->setStyle(style);
    for (Button& button : buttons_) button.setStyle(style);
}

void Application::buildMapList() {
    delete mapList_;
    mapList_ = new ListBox;

    const std::vector<std::string> entries = listingDemos_ ? readDemoEntries() : readMapEntries();
    for (const std::string& entry : entries) mapList_->addItem(entry);
    previews_.clear();
    previewsRead_ = false;

    mapList_->setListSprite(display_, "Data\\Base\\MapList.bmp", kMapListWidth, kMapListHeight);
    mapList_->setSelectionSprite(display_, "Data\\Base\\MapSel.bmp", kMapListWidth,
                                 kMapSelectionHeight);
    mapList_->setFont(console_ ? &console_->font() : nullptr);
    mapList_->setSelectCallback(selectMap);
}

void Application::addButton(const std::string& label, int x, int y, Button::Action action,
                            bool plated) {
    Button button;
    button.setPlated(plated);
    button.setLabel(label);
    button.setPosition(x, y);
    button.setCallback(action);
    button.setFont(console_ ? &console_->font() : nullptr);
    buttons_.push_back(button);
}

MachineInput Application::machineInput() const {
    MachineInput m;
    m.clockMs = &platform::clockMs;
    m.keyState = &platform::keyState;
    m.cursorPosition = &platform::cursorPosition;
    return m;
}

void Application::frame() {
    // The chat line lives as long as the online match it is typed in.
    if (!game_ || !online_ || !online_->drivesGame()) chat_.close();
    if (game_) {
        game_->chatOpen = chat_.isOpen();
        game_->scoreboardPings = online_ && online_->drivesGame();
        if (game_->scoreboardPings) followAsSpectator(*game_, false);
        if (game_->scoreboardPings) knownPingsMs(*online_, game_->humanPingMs);
    }
    netMenu_.poll();
    // An online match steps its Game itself, frame by exchanged frame.
    if (online_) {
        online_->frame();
        if (online_->done()) {
            delete online_;
            online_ = nullptr;
        }
    }
    const bool online = online_ && online_->drivesGame();
    applyOptions(game_);
    if (game_) {
        if (game_->watchesEscape()) game_->watchEscape(machineInput().key(platform::VK_ESCAPE));
        // The Game may end itself inside its frame; game_ is then none.
        if (demos_.playing())
            demos_.playbackFrame();
        else if (!online) {
            FrameRecord local;
            if (game_->pollsLiveInput())
                captureLocalInput(*game_, machineInput(), local, g_mouseAim != 0);
            const EditorInput editor = captureEditorInput(*game_, machineInput());
            game_->frame(consoleSettings(), local, editor);
            if (game_) playWorldSounds(*game_);
        }
    } else if (display_) {
        if (mapListStale_) {
            mapListStale_ = false;
            buildMapList();
        }
        display_->draw(background_, 0, 0, false);
        styleStartScreen();
        if (optionsScreen_.isOpen()) {
            // The other buttons stay where they are, below the screen's box.
            optionsScreen_.draw(display_, lightFont_, highlightFont_,
                                console_ ? &console_->font() : nullptr);
            for (const Button& button : buttons_)
                if (!isOptionsButton(button)) button.draw(display_);
        } else {
            if (listingDemos_) drawDemoTitle();
            if (mapList_) mapList_->draw(display_, kMapListX, kMapListY);
            drawHighlightedPreview();
            for (const Button& button : buttons_) button.draw(display_);
            int mx = 0, my = 0;
            platform::cursorPosition(mx, my);
            std::string highlighted;
            if (mapList_ && !listingDemos_) {
                const int i = mapList_->highlighted(kMapListX, kMapListY);
                if (i >= 0 && mapList_->items()[size_t(i)] != kNewMapEntry)
                    highlighted = mapList_->items()[size_t(i)];
            }
            const net::NetMenu::Fonts fonts{console_ ? &console_->font() : nullptr, &lightFont_,
                                            &highlightFont_};
            netMenu_.draw(display_, fonts, highlighted, mx, my);
        }
    }
    if (controlsHelpShown_ && display_)
        drawControlsHelp(display_, lightFont_, highlightFont_, game_);

    if (game_) chat_.draw(display_, lightFont_);
    if (console_) console_->draw();

    if (!display_) return;
    int x = 0;
    int y = 0;
    platform::cursorPosition(x, y);
    // Cut the picture at the right and bottom edges: a copy that reached past
    // the back buffer would draw nothing at all.
    Rect source{0, 0, kCursorSize, kCursorSize};
    if (x > kScreenWidth - kCursorSize) source.right = kScreenWidth - x;
    if (y > kScreenHeight - kCursorSize) source.bottom = kScreenHeight - y;
    // With mouse aim the pointer is the player's sight in a running match.
    const bool onlineMatch = online_ && online_->drivesGame();
    const bool aiming =
        game_ && g_mouseAim != 0 && !game_->paused && (!game_->drivenByRecord || onlineMatch);
    if (!game_ || game_->isEditing() || aiming) display_->draw(cursor_, x, y, true, &source);
    display_->present();
}

void Application::keyDown(uint32_t key, uint32_t modifiers) {
    // F9 is the screenshot key everywhere; it leaves every other state alone.
    if (key == platform::VK_F9) {
        takeScreenshot();
        return;
    }
    // Any key but Esc takes back the editor's "not saved" warning.
    if (game_ && key != platform::VK_ESCAPE) game_->cancelLeave();
    if (console_ && console_->onKeyDown(key)) return;
    const bool consoleClosed = !console_ || console_->state() == Closed;
    if (key == platform::VK_F1 && consoleClosed) {
        controlsHelpShown_ = !controlsHelpShown_;
        return;
    }
    if (!game_) {
        if (!consoleClosed) return;
        if (optionsScreen_.keyDown(key)) return;
        if (!mapList_) return;
        if (key == platform::VK_TAB)
            showDemoList(!listingDemos_);
        else if (key == platform::VK_UP)
            mapList_->scrollUp();
        else if (key == platform::VK_DOWN)
            mapList_->scrollDown();
        return;
    }
    if (consoleClosed && chatKeyDown(key)) return;
    if (key == platform::VK_ESCAPE) {
        // An edited map not yet saved asks for a second Esc first.
        if (game_->escapeMayLeave()) endGame();
        return;
    }
    if (consoleClosed && demos_.playing()) {
        // A playback answers its own controls; the match's keys do nothing.
        if (key == kMarkKey)
            demos_.mark();
        else
            demos_.player()->keyDown(key, modifiers);
        return;
    }
    if (consoleClosed && key == kMarkKey) demos_.markLiveMatch(*game_);
    if (!consoleClosed) return;
    if (online_ && online_->showingResults()) {
        online_->skipResults();
        return;
    }
    // Online, a player with no soldier watches: Tab moves the view on to the
    // next soldier instead of switching the ranks.
    if (key == platform::VK_TAB && online_ && online_->drivesGame() && spectating(*game_)) {
        followAsSpectator(*game_, true);
        return;
    }
    game_->onKeyDown(int32_t(key), modifiers);
    // TAB flips the match's SHOWRANK; the console's follows, so that the next
    // live frame runs with what the key set.
    if (key == platform::VK_TAB && game_ && !game_->isEditing())
        g_showRank = game_->setting(kSettingShowRank);
}

void Application::leftButtonDown(uint32_t modifiers) {
    if (!game_) {
        click(modifiers);
        return;
    }
    if (demos_.playing()) {
        int x = 0, y = 0;
        platform::cursorPosition(x, y);
        demos_.player()->click(x, y);
        return;
    }
    game_->onLeftButtonDown(modifiers);
}

void Application::charInput(uint32_t ch) {
    if (console_ && console_->onChar(ch)) return;
    const bool consoleClosed = !console_ || console_->state() == Closed;
    if (!game_ && consoleClosed && netMenu_.charInput(ch)) return;
    if (game_ && consoleClosed && chat_.isOpen()) {
        chat_.charInput(ch);
        return;
    }
    if (game_ && consoleClosed) game_->onChar(int32_t(ch));
}

bool Application::chatKeyDown(uint32_t key) {
    if (!game_ || !online_ || !online_->drivesGame() || demos_.playing()) return false;
    if (chat_.isOpen()) {
        if (chat_.keyDown(key) == ChatLine::KeyResult::Send && !chat_.text().empty())
            online_->say(chat_.text());
    } else if (key == chatKey()) {
        chat_.open(key);
    } else {
        return false;
    }
    game_->chatOpen = chat_.isOpen();
    return true;
}

void Application::click(uint32_t modifiers) {
    int x = 0;
    int y = 0;
    platform::cursorPosition(x, y);
    const bool options = optionsScreen_.isOpen();
    if (options) {
        optionsScreen_.click(x, y);
    } else {
        if (netMenu_.click(x, y)) return;
        if (inside(kListPlate, x, y)) {
            showDemoList(!listingDemos_);
            return;
        }
        if (editClickedMap(modifiers)) return;
        if (mapList_ && mapList_->click(kMapListX, kMapListY)) return;
    }
    // By index: an action may add buttons.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button button = buttons_[i];
        if (options && isOptionsButton(button)) continue;
        button.click(x, y);
    }
}

void Application::newMap(int width, int height) {
    if (game_) return;
    if (width < kMinMapWidth || height < kMinMapHeight) {
        appReport("WIDTH MUST BE GREATER THAN 800 AND HEIGHT MUST BE GREATER THAN 600.");
        return;
    }
    // A canvas beyond this would take more memory than a machine can give, and
    // the loader refuses such maps anyway.
    if (width > kMaxMapSide || height > kMaxMapSide || int64_t(width) * height > kMaxMapPixels) {
        appReport("A MAP CAN BE AT MOST %d BY %d PIXELS, %lld IN ALL.", int(kMaxMapSide),
                  int(kMaxMapSide), (long long)kMaxMapPixels);
        return;
    }
    game_ = new Game(1, twoPlayersChosen(), platform::clockMs());
    game_->mapSettingsEdited = takeMapSettings;
    startWorld(*game_);
    game_->setMapSize(width, height);
}

namespace {

// While a map loads, the messages that came in are read: the quit request
// ends the program and Esc the load, as soon as they arrive; other input
// meant nothing to a game that was not there yet and is dropped.
bool loadInterrupted() {
    platform::Message m;
    bool stop = false;
    while (platform::backend().takeMessage(m)) {
        if (m.kind == platform::MessageKind::Quit) {
            g_quit = true;
            stop = true;
        } else if (m.kind == platform::MessageKind::KeyDown && m.code == platform::VK_ESCAPE) {
            stop = true;
        }
    }
    return stop;
}

}  // namespace

void Application::loadMap(const std::string& path, bool twoPlayers) {
    if (game_) return;
    game_ = new Game(0, twoPlayers, platform::clockMs());
    game_->mapSettingsEdited = takeMapSettings;
    startWorld(*game_);
    game_->stopLoading = loadInterrupted;
    const MapLoadResult result = loadMapFile(*game_, path);
    game_->stopLoading = nullptr;
    if (result == MapLoadResult::Loaded) {
        takeMapSettings(*game_);
        beginRecording(*game_);
        demos_.matchStarted(*game_);
        return;
    }
    // A Game with half a map is no game: say why and return to the start screen.
    // The console comes down, so that a click on a damaged map is not met with
    // silence: the reason is there to read.
    if (game_->loadError.empty())
        appReport("COULDN'T LOAD %s", path.c_str());
    else
        appReport("%s", game_->loadError.c_str());
    endGame();
    if (console_) console_->open();
}

void Application::startOnline(net::OnlineMatch* match) {
    delete online_;
    online_ = match;
}

void Application::endGame() {
    if (online_ && game_) online_->gameEnding(*game_);
    Game* ending = game_;
    game_ = nullptr;
    if (ending) {
        silenceWorld(*ending);
        endWorld(*ending);
        mapListStale_ = true;
        // The world as it stood after the last frame goes into the demo.
        demos_.matchEnding(*ending);
    }
    delete ending;
}

void Application::showDemoList(bool demos) {
    listingDemos_ = demos;
    buildMapList();
}

void Application::drawHighlightedPreview() {
    if (g_mapPreviews == 0 || listingDemos_ || !mapList_) return;
    if (!previewsRead_) {
        previewsRead_ = true;
        previews_.read(mapList_->items(), kNewMapEntry);
    }
    const int i = mapList_->highlighted(kMapListX, kMapListY);
    if (i < 0) return;
    const MapPreview* preview = previews_.find(mapList_->items()[size_t(i)]);
    if (preview) drawMapPreview(display_, &lightFont_, *preview, kPreviewX, kPreviewY);
}

bool Application::editClickedMap(uint32_t modifiers) {
    if (listingDemos_ || !mapList_ || !console_ || (modifiers & platform::kModCtrl) == 0)
        return false;
    const int i = mapList_->itemAt(kMapListX, kMapListY);
    if (i < 0) return false;
    const std::string& entry = mapList_->items()[size_t(i)];
    // The new map's entry opens the editor anyway.
    if (entry == kNewMapEntry) return false;
    console_->execute("EDITMAP " + entry + ".MAP");
    return true;
}

void Application::drawDemoTitle() {
    if (!demoTitle_) {
        const int w = kListPlateFace.right - kListPlateFace.left;
        const int h = kListPlateFace.bottom - kListPlateFace.top;
        demoTitle_ = new Sprite(display_, w, h);
        demoTitle_->fill(kListPlateColour);
        const int textWidth = int(std::string(kDemoListTitle).size()) * kGlyphAdvance - 1;
        if (console_)
            console_->font().drawText(kDemoListTitle, demoTitle_, (w - textWidth) / 2, kPlateTextY);
    }
    display_->draw(demoTitle_, kListPlateFace.left, kListPlateFace.top, false);
}

void Application::adoptGame(Game* game) {
    if (game_) {
        delete game;
        return;
    }
    game_ = game;
}

void appReport(const char* format, ...) {
    Console* console = theApp().console();
    if (!console) return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    console->report("%s", buffer);
}

namespace {

// The Games see the Application through its shell.
class ApplicationShell : public GameShell {
public:
    Display* display() const override { return theApp().display(); }
    Console* console() const override { return theApp().console(); }
    MachineInput machineInput() const override { return theApp().machineInput(); }
    const BitmapFont& highlightFont() const override { return theApp().highlightFont(); }
    bool endRound(Game& game) override {
        if (theApp().game() != &game) return false;
        theApp().endGame();
        return true;
    }
    void bindSettings(Console& console, Game& game) override {
        registerGameSettings(console, game);
    }
    void unbindSettings(Console& console, Game& game) override {
        unregisterGameSettings(console, game);
    }
    void report(Console& console, const char* line) override { console.report("%s", line); }
    bool consoleShown(const Console& console) const override { return console.state() != Closed; }
    bool saveMap(Game& game, const std::string& path) override { return saveMapFile(game, path); }
};

ApplicationShell g_applicationShell;

Application* newApplication() {
    installGameShell(&g_applicationShell);
    return new Application;
}

}  // namespace

Application& theApp() {
    if (!g_application) g_application = newApplication();
    return *g_application;
}

void resetApplication() {
    Application* old = g_application;
    // The old Application stays reachable through theApp() while it is torn
    // down: the Game's destructor still finds the console.
    delete old;
    g_application = newApplication();
}
