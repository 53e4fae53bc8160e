// The players' key bindings: for each polled action of the two control
// schemes (one player alone; two players on one keyboard), the physical key
// that drives it. The defaults are the game's own keys; BIND moves an action
// to another key and BINDLIST lists them all. The bindings reach the game
// through the key seam's map (platform/key_map.h), so the controls keep
// polling the keys they always have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_map.h"

class Console;

enum class ControlScheme { OnePlayer, TwoPlayers };

struct BindAction {
    const char* name;    // as BIND and BINDLIST write it
    const char* label;   // as the options screen and the help show it
    uint32_t polledKey;  // the key the game polls, and the default binding
    ControlScheme scheme;
};

// Every action, in listing order: LEFT ... JETPACK and CHAT (one player), then
// P1_LEFT ... P1_JETPACK and P2_LEFT ... P2_JETPACK (two players).
const std::vector<BindAction>& bindActions();
// -1 when no action has the name.
int findBindAction(const std::string& name);

// The physical key bound to action i.
uint32_t boundKey(int action);
// The key that opens the chat line of an online match.
uint32_t chatKey();

enum class BindResult { Bound, UnknownKey, ReservedKey, UnknownAction };
// Binds the named key to the named action. The key the action had goes to
// the action of the same scheme that held the new key, if any, so that every
// action keeps exactly one key. Keys the game reads as messages (Esc, Tab,
// Enter, End, 1 to 6, P, the F keys) cannot be bound.
BindResult bindKey(const std::string& keyName, const std::string& actionName);
BindResult bindKey(uint32_t key, int action);

// The key's name (LEFT, SPACE, A, KP5, ...), empty for keys without one; and
// the code of a name, 0 when it names no key.
std::string keyName(uint32_t key);
uint32_t keyCode(const std::string& name);
bool isReservedKey(uint32_t key);

// The key map of a scheme, with the identity for every key it does not poll.
platform::KeyMap keyMapFor(ControlScheme scheme);

void resetKeyBindings();

// BIND %s %s and BINDLIST.
void registerBindCommands(Console* console);
