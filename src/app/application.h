// The Application: the one object that holds the program together. It owns
// the Display, the Console, the start-screen widgets and the current Game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/chat_line.h"
#include "app/demo_session.h"
#include "app/map_preview.h"
#include "app/net_menu.h"
#include "app/options_screen.h"
#include "game/machine_input.h"
#include "gfx/bitmap_font.h"
#include "ui/button.h"
#include "ui/widget_style.h"

class Console;
class Display;
class Game;
class ListBox;
class Sprite;
namespace net {
class OnlineMatch;
}

class Application {
public:
    Application() = default;
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Start-up steps 8 and 9. initDisplay returns false after the error box
    // when the display cannot be set up; the caller then ends the program
    // with exit code 0.
    bool initDisplay();
    void initConsole();
    void addButton(const std::string& label, int x, int y, Button::Action action,
                   bool plated = false);
    void buildMapList();
    // The pictures of the listed maps, read with the list (with MAPPREVIEWS
    // on: the first frame that may show one reads them).
    const MapPreviews& mapPreviews() const { return previews_; }

    void frame();
    // `modifiers`: the KeyModifier bits that came with the key's message.
    void keyDown(uint32_t key, uint32_t modifiers = 0);
    void charInput(uint32_t ch);
    // `modifiers`: the KeyModifier bits that came with the button's message
    // (Ctrl+click on the list edits the map).
    void click(uint32_t modifiers = 0);
    // The left button: the start screen's click, a playback's timeline, or
    // the Game's own.
    void leftButtonDown(uint32_t modifiers = 0);
    void newMap(int width, int height);
    void loadMap(const std::string& path, bool twoPlayers);
    void endGame();
    // Online play: the match that steps the Game while it exists (it is
    // owned here), and a Game made elsewhere taken over or let go for a moment.
    void startOnline(net::OnlineMatch* match);
    net::OnlineMatch* online() const { return online_; }
    net::NetMenu& netMenu() { return netMenu_; }
    const ChatLine& chatLine() const { return chat_; }
    // Lets the current Game go without destroying it (adoptGame takes it back).
    void releaseGame() { game_ = nullptr; }
    // Makes a Game built elsewhere (a demo's playback) the current one; it is
    // destroyed when there is a Game already.
    void adoptGame(Game* game);
    // The start screen's list shows the demos instead of the maps.
    void showDemoList(bool demos);
    bool listingDemos() const { return listingDemos_; }
    DemoSession& demos() { return demos_; }

    Display* display() const { return display_; }
    // The platform's keys, pointer and clock, for the Games it makes.
    MachineInput machineInput() const;
    Console* console() const { return console_; }
    Game* game() const { return game_; }
    ListBox* mapList() const { return mapList_; }
    const std::vector<Button>& buttons() const { return buttons_; }
    int colourDepth() const { return colourDepth_; }
    OptionsScreen& optionsScreen() { return optionsScreen_; }
    // F1's controls help, over the start screen or a match.
    bool controlsHelpShown() const { return controlsHelpShown_; }
    // The console's font in the light and highlight colours of the boxes
    // drawn over the pictures (the options screen, the controls help).
    const BitmapFont& lightFont() const { return lightFont_; }
    const BitmapFont& highlightFont() const { return highlightFont_; }

private:
    // The chat key and the keys of the open chat line, online only; true
    // when the key was the line's.
    bool chatKeyDown(uint32_t key);
    void drawDemoTitle();
    void drawHighlightedPreview();
    // Ctrl+click on a map of the list: true when it opened it in the editor.
    bool editClickedMap(uint32_t modifiers);

    Console* console_ = nullptr;
    Display* display_ = nullptr;
    Sprite* background_ = nullptr;
    Sprite* cursor_ = nullptr;
    Game* game_ = nullptr;
    net::OnlineMatch* online_ = nullptr;
    net::NetMenu netMenu_;
    ChatLine chat_;
    int colourDepth_ = 16;
    ListBox* mapList_ = nullptr;
    // Set when a game ends: the list is read again before the start screen is
    // next drawn, so that a map saved during the game is offered at once.
    bool mapListStale_ = false;
    bool listingDemos_ = false;
    MapPreviews previews_;
    bool previewsRead_ = false;
    Sprite* demoTitle_ = nullptr;  // the list's title while it lists demos
    std::vector<Button> buttons_;
    OptionsScreen optionsScreen_;
    bool controlsHelpShown_ = false;
    void styleStartScreen();
    WidgetStyle widgetStyle_;
    BitmapFont lightFont_;
    BitmapFont highlightFont_;
    DemoSession demos_;
};

// The label of the start screen's button that opens the options screen.
extern const char* const kOptionsButtonLabel;

// The start screen's entry that opens the editor on a new 800x600 map.
extern const char* const kNewMapEntry;

// The entries of the start screen's map list: the names of the files
// "Data\Maps\*.MAP" (matched without regard to case), upper-cased, without
// their extension, those over 26 characters or holding a backslash left out;
// the NEW MAP entry first, then the others in alphabetical order.
std::vector<std::string> readMapEntries();

// Console::report on the Application's console; nothing when there is none
// (tests that run a Game without the start-up).
void appReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The process-wide Application.
Application& theApp();
// Destroys the Application and makes a fresh one (tests, and process exit).
void resetApplication();
