// The back buffer written as a PNG file.
#pragma once

#include <string>

class Display;

// Writes the display's whole back buffer (800x600) as an RGB PNG to the file
// path (a file-system path, not a game name). False, with SDL's reason in
// `error`, when there is no back buffer or the file cannot be written.
bool writeScreenshot(Display& display, const std::string& filePath, std::string& error);
