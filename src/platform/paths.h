// The platform's file service: file names as the game writes them, mapped
// onto the file system, folder listings, whole-file writes and the game's
// folder.
//
// The game names files as it always has: "Data\Game\Spark.bmp",
// "DATA\GAME.CFG", "DATA\MAPS\FOO.MAP". resolvePath turns backslashes into
// slashes and matches each existing component without regard to case; the
// components that do not exist yet keep the case they were given, so a new
// file is created with the name the game chose.
#pragma once

#include <cstddef>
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

// Replaces the file at `path` (a file-system path, already resolved) with the
// bytes, or leaves it as it was. The bytes go to a new file of a fresh name
// in the same folder, created so that it can neither follow a link nor open
// a file that exists already (O_CREAT | O_EXCL | O_NOFOLLOW), are flushed to
// the disk, and the new file is renamed over the target; a link at `path`
// itself is replaced, never followed. False when nothing was replaced; the
// temporary file is then gone again.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size);

// Whether the game path names a regular file (a link to one counts). Folders,
// pipes and devices are not files the game reads: opening a pipe would wait
// for a writer.
bool isRegularFile(const std::string& gamePath);
