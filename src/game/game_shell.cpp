/*
 * Keeps one unowned shell pointer, null until a shell is installed.
 */
#include "game/game_shell.h"

namespace {

GameShell* g_shell = nullptr;

}  // namespace

GameShell* gameShell() { return g_shell; }

void installGameShell(GameShell* shell) { g_shell = shell; }
