/*
 * Keeps which physical key drives each game action, lets the console change and list that, and
 * builds the key map that applies it. The game goes on polling a fixed key per action; g_bound
 * holds the physical key for each, at the same index as in kActions, and keyMapFor joins the two
 * for one control scheme. Changes go through bindKey, which keeps the keys within a scheme
 * distinct, or through a reset to the defaults. Key names and codes are converted by keyName and
 * keyCode, where 0 and the empty string mean no such key.
 */
#include "app/key_bindings.h"

#include <cstdio>
#include <iterator>

#include "console/console.h"
#include "platform/platform.h"

namespace {

using platform::VK_CONTROL;
using platform::VK_DOWN;
using platform::VK_LEFT;
using platform::VK_MENU;
using platform::VK_RIGHT;
using platform::VK_SPACE;
using platform::VK_UP;

// The key in each row is both the code the game polls and the default binding. Within a scheme
// these keys must differ, since keyMapFor uses them as indexes and bindKey's swap starts from
// distinct keys. The table must stay above g_bound, which is filled from it during static
// initialisation.
const std::vector<BindAction> kActions = {
    {"LEFT", "RUN LEFT", VK_LEFT, ControlScheme::OnePlayer},
    {"RIGHT", "RUN RIGHT", VK_RIGHT, ControlScheme::OnePlayer},
    {"AIMUP", "AIM UP", VK_UP, ControlScheme::OnePlayer},
    {"AIMDOWN", "AIM DOWN", VK_DOWN, ControlScheme::OnePlayer},
    {"JUMP", "JUMP", VK_MENU, ControlScheme::OnePlayer},
    {"FIRE", "FIRE", VK_SPACE, ControlScheme::OnePlayer},
    {"JETPACK", "JETPACK", VK_CONTROL, ControlScheme::OnePlayer},
    // Read as a message online, never polled: it opens the chat line.
    {"CHAT", "CHAT", 'T', ControlScheme::OnePlayer},
    {"P1_LEFT", "RUN LEFT", 'S', ControlScheme::TwoPlayers},
    {"P1_RIGHT", "RUN RIGHT", 'F', ControlScheme::TwoPlayers},
    {"P1_AIMUP", "AIM UP", 'E', ControlScheme::TwoPlayers},
    {"P1_AIMDOWN", "AIM DOWN", 'D', ControlScheme::TwoPlayers},
    {"P1_JUMP", "JUMP", 'Z', ControlScheme::TwoPlayers},
    {"P1_FIRE", "FIRE", 'A', ControlScheme::TwoPlayers},
    {"P1_JETPACK", "JETPACK", 'Q', ControlScheme::TwoPlayers},
    {"P2_LEFT", "RUN LEFT", 'J', ControlScheme::TwoPlayers},
    {"P2_RIGHT", "RUN RIGHT", 'L', ControlScheme::TwoPlayers},
    {"P2_AIMUP", "AIM UP", 'I', ControlScheme::TwoPlayers},
    {"P2_AIMDOWN", "AIM DOWN", 'K', ControlScheme::TwoPlayers},
    {"P2_JUMP", "JUMP", 'N', ControlScheme::TwoPlayers},
    {"P2_FIRE", "FIRE", 'H', ControlScheme::TwoPlayers},
    {"P2_JETPACK", "JETPACK", 'Y', ControlScheme::TwoPlayers},
};

// The named keys beyond letters, digits, F1..F12 and KP0..KP9: the codes the
// backends give (Windows virtual-key codes).
struct NamedKey {
    const char* name;
    uint32_t code;
};
// Serves both directions, since keyCode searches through keyName. A name used twice would find
// only the lower code, and a key left out here that keyName doesn't build itself cannot be bound.
const NamedKey kNamedKeys[] = {
    {"BACKSPACE", 8},    {"TAB", 9},         {"ENTER", 13},     {"SHIFT", 16},
    {"CTRL", 17},        {"ALT", 18},        {"PAUSE", 19},     {"CAPSLOCK", 20},
    {"ESC", 27},         {"SPACE", 32},      {"PGUP", 33},      {"PGDN", 34},
    {"END", 35},         {"HOME", 36},       {"LEFT", 37},      {"UP", 38},
    {"RIGHT", 39},       {"DOWN", 40},       {"INSERT", 45},    {"DELETE", 46},
    {"KPMULTIPLY", 106}, {"KPPLUS", 107},    {"KPMINUS", 109},  {"KPPERIOD", 110},
    {"KPDIVIDE", 111},   {"SEMICOLON", 186}, {"EQUALS", 187},   {"COMMA", 188},
    {"MINUS", 189},      {"PERIOD", 190},    {"SLASH", 191},    {"BACKQUOTE", 192},
    {"LBRACKET", 219},   {"BACKSLASH", 220}, {"RBRACKET", 221}, {"APOSTROPHE", 222},
};

// KP0 to KP9 are codes 96 to 105. They overlap the character codes of lower-case letters: 97 is
// KP1, not 'a'.
constexpr uint32_t kNumpad0 = 96;
constexpr uint32_t kConsoleKey = 192;  // ` and ~ open the console
// Only 1 to 6 of the top row are reserved; 0, 7, 8, 9 and the keypad digits can be bound.
constexpr uint32_t kFirstWeaponKey = '1';
constexpr uint32_t kLastWeaponKey = '6';
constexpr uint32_t kPauseKey = 'P';
// Must exceed the longest action name, now 10 characters as in P1_JETPACK, because the resize in
// handleBindList would cut a longer one.
constexpr size_t kNameColumn = 14;

// Gives g_bound its start value and its reset value, so both follow kActions in length and order.
std::vector<uint32_t> defaultKeys() {
    std::vector<uint32_t> keys;
    keys.reserve(std::size(kActions));
    for (const BindAction& action : kActions) keys.push_back(action.polledKey);
    return keys;
}

// The physical key of each action, by index into kActions.
std::vector<uint32_t> g_bound = defaultKeys();

bool handleBind(std::vector<std::string>& words, Console* console) {
    // The words are the key first and then the action, the reverse of how the success line names
    // them.
    switch (bindKey(words[1], words[2])) {
        case BindResult::Bound:
            console->print("%s IS BOUND TO %s.", words[2].c_str(), words[1].c_str());
            return true;
        case BindResult::UnknownKey:
            console->print("NO KEY IS NAMED %s.", words[1].c_str());
            return false;
        case BindResult::ReservedKey:
            console->print("%s BELONGS TO THE GAME AND CAN'T BE BOUND.", words[1].c_str());
            return false;
        case BindResult::UnknownAction:
            console->print("NO ACTION IS NAMED %s. BINDLIST LISTS THEM.", words[2].c_str());
            return false;
    }
    return false;
}

bool handleBindList(std::vector<std::string>&, Console* console) {
    console->print("------------ BINDINGS -------------");
    for (size_t i = 0; i < kActions.size(); ++i) {
        std::string line = "  ";
        line += kActions[i].name;
        // Pads with spaces to 16 characters, counting the two of the indent, so the key names line
        // up.
        line.resize(2 + kNameColumn, ' ');
        line += keyName(g_bound[i]);
        console->addLine(line);
    }
    console->print("-----------------------------------");
    return true;
}

}  // namespace

const std::vector<BindAction>& bindActions() { return kActions; }

// The match is exact, including case. The -1 for an unknown name may be passed on as it is:
// boundKey answers it with 0 and bindKey with UnknownAction.
int findBindAction(const std::string& name) {
    for (size_t i = 0; i < kActions.size(); ++i)
        if (name == kActions[i].name) return int(i);
    return -1;
}

uint32_t boundKey(int action) {
    if (action < 0 || size_t(action) >= kActions.size()) return 0;
    return g_bound[size_t(action)];
}

// Looked up on each call, so a new binding or a reset counts at once.
uint32_t chatKey() { return boundKey(findBindAction("CHAT")); }

// These keys also have names, so an attempt to bind one is reported as reserved rather than
// unknown.
bool isReservedKey(uint32_t key) {
    if (key == platform::VK_ESCAPE || key == platform::VK_TAB || key == platform::VK_RETURN ||
        key == platform::VK_END || key == kConsoleKey || key == kPauseKey)
        return true;
    if (key >= kFirstWeaponKey && key <= kLastWeaponKey) return true;
    return key >= platform::VK_F1 && key <= platform::VK_F12;
}

// Binds by swapping: if another action of the same scheme holds the key, it takes over the
// target's former key, so no action is left without one. With the defaults, binding SPACE to JUMP
// moves FIRE to ALT. Actions of the other scheme are left alone, so both schemes may use the same
// key.
BindResult bindKey(uint32_t key, int action) {
    if (action < 0 || size_t(action) >= kActions.size()) return BindResult::UnknownAction;
    // Requiring a name means BINDLIST can show every binding. It also bounds the codes, as keyName
    // knows none above 222.
    if (key == 0 || keyName(key).empty()) return BindResult::UnknownKey;
    if (isReservedKey(key)) return BindResult::ReservedKey;
    const size_t target = size_t(action);
    // Read before anything is overwritten, since the loop hands this key to the action that loses
    // its own. Binding a key to the action that already has it changes nothing.
    const uint32_t previous = g_bound[target];
    for (size_t i = 0; i < kActions.size(); ++i) {
        if (i != target && kActions[i].scheme == kActions[target].scheme && g_bound[i] == key)
            g_bound[i] = previous;
    }
    g_bound[target] = key;
    return BindResult::Bound;
}

// The key is looked up first, so when both words are wrong the answer is UnknownKey. A reserved
// key with an unknown action gives UnknownAction, because reservation is tested last.
BindResult bindKey(const std::string& keyNameText, const std::string& actionName) {
    const int action = findBindAction(actionName);
    const uint32_t key = keyCode(keyNameText);
    if (key == 0) return BindResult::UnknownKey;
    if (action < 0) return BindResult::UnknownAction;
    return bindKey(key, action);
}

// Letters and digits have their ASCII codes as key codes, so the code itself is the name. The
// other ranges count from their first key: F5 is four past VK_F1, and code 100 is KP4. An empty
// result marks a key that can't be bound.
std::string keyName(uint32_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    if (key >= platform::VK_F1 && key <= platform::VK_F12)
        return "F" + std::to_string(key - platform::VK_F1 + 1);
    if (key >= kNumpad0 && key <= kNumpad0 + 9) return "KP" + std::to_string(key - kNumpad0);
    for (const NamedKey& named : kNamedKeys)
        if (named.code == key) return named.name;
    return std::string();
}

uint32_t keyCode(const std::string& name) {
    // Needed because code 1 has no name: an empty text would match it in the loop and return 1
    // instead of 0.
    if (name.empty()) return 0;
    // Searching through keyName instead of parsing keeps the two conversions in step: a key named
    // there is found here too.
    for (uint32_t key = 1; key < 256; ++key)
        if (keyName(key) == name) return key;
    return 0;
}

// The map is indexed by the polled key and yields the physical one. After SPACE is bound to JUMP,
// map[18] is 32 and map[32] is 18, so polling ALT for the jump reads SPACE. Keys the scheme
// doesn't poll stay mapped to themselves. The narrowing to uint8_t loses nothing, as bound codes
// stay below 256.
platform::KeyMap keyMapFor(ControlScheme scheme) {
    platform::KeyMap map = platform::identityKeyMap();
    for (size_t i = 0; i < kActions.size(); ++i)
        if (kActions[i].scheme == scheme) map[kActions[i].polledKey] = uint8_t(g_bound[i]);
    return map;
}

// Restores both schemes together. A map already returned by keyMapFor is a copy and keeps the old
// keys until it is built again.
void resetKeyBindings() { g_bound = defaultKeys(); }

void registerBindCommands(Console* console) {
    // The two %s stand for the words handleBind reads as words[1] and words[2], so pattern and
    // handler must change together.
    console->registerCommand("BIND %s %s", handleBind, "BINDS A KEY TO AN ACTION");
    console->registerCommand("BINDLIST", handleBindList, "LISTS THE ACTIONS AND THEIR KEYS");
}
