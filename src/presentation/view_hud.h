// The picture over the map canvas: the shown view copied to the display, the
// HUD over it, the centred message or notice, and PAUSED. Each reads the Game
// and changes nothing of it.
#pragma once

class Game;
class Weapon;
struct ViewRect;

// The view of the canvas as it was last drawn, with the HUD and the message
// over it (a zoomed editor: its own picture instead of the canvas's view).
void drawView(const Game& game);
// The HUD in the look LOOK asks for, then the overlays.
void drawHud(const Game& game);
// The weapon's rounds as icons, right-aligned against x = 795, bottom on
// y = 595.
void drawAmmo(const Weapon& weapon, int count);
// What only adds to the HUD: the kill feed and the scoreboard in play, the
// edit bar in the editor.
void drawOverlays(const Game& game);
// The notice of this machine while it lasts, else the world's message.
void drawMessage(const Game& game);
// A paused match's last picture with PAUSED over it.
void drawPaused(const Game& game);
// What is on the screen: the shown view, or in the MODERN look its camera,
// which follows the shown view with a short ease.
ViewRect presentedView(const Game& game);
