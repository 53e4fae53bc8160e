// F9: the picture on the screen saved as Data\Screenshots\QUILLFRAY-nnnn.PNG.
#pragma once

#include <string>

// The game name of the next screenshot: one past the highest number found in
// Data\Screenshots (the user folder's and the game's), from 0001; empty
// when 9999 is taken.
std::string nextScreenshotName();

// Writes the last presented frame under the next name and says so on the
// console: "SCREENSHOT SAVED: <where>", or why not.
void takeScreenshot();
