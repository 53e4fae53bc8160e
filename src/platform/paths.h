// The platform's file service: file names as the game writes them, mapped
// onto the file system, folder listings and the game's folder.
//
//
// The game names files as it always has: "Data\Game\Spark.bmp",
// "DATA\GAME.CFG", "DATA\MAPS\FOO.MAP". resolvePath turns backslashes into
// slashes and matches each existing component without regard to case; the
// components that do not exist yet keep the case they were given, so a new
// file is created with the name the game chose.
#pragma once

#include <string>
#include <vector>

std::string resolvePath(const std::string& gamePath);

// Names (not paths) of the regular files in a folder (a game path) whose name
// ends with the given extension, compared without regard to case, in the
// order the folder lists them. Empty when the folder does not exist.
std::vector<std::string> listFiles(const std::string& gameFolder, const std::string& extension);

// Makes the game's folder the working folder: the working folder itself when
// it holds Data/, otherwise the nearest folder holding Data/ among the
// executable's folder and its parents. False when none was found.
bool enterGameFolder(const char* argv0);
