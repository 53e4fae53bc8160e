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

//
// When the game's Data folder cannot be written (an installed game), a user
// folder stands over the game's folder: a name is searched there first, and
// a file that exists in neither is created there. Absolute names are never
// moved.
std::string resolvePath(const std::string& gamePath);
// The game path in the game's own folder, as if there were no user folder.
std::string resolveInGameFolder(const std::string& gamePath);

// Where to write the file of that name: in the user folder when there is one
// (its folders are made as needed), otherwise resolvePath. Saving over a map
// the game ships thus writes the player's own copy, which is found first.
std::string resolveWritePath(const std::string& gamePath);

// Makes the folders above a file-system path; true when its folder exists.
bool ensureParentFolder(const std::string& filePath);

// The user folder: empty (none) at start and after setUserFolder("").
void setUserFolder(const std::string& folder);
const std::string& userFolder();
// $XDG_DATA_HOME/quillfray, or ~/.local/share/quillfray; empty with neither.
std::string defaultUserFolder();
// At start, after enterGameFolder: when the Data folder found is not
// writable, the default user folder (made with its Data/Maps) becomes the
// user folder. True when it did.
bool chooseUserFolder();

// Names (not paths) of the regular files in a folder (a game path) whose name
// ends with the given extension, compared without regard to case, in the
// order the folder lists them: the user folder's first, then the game's that
// are not among them. Empty when the folder does not exist.
std::vector<std::string> listFiles(const std::string& gameFolder, const std::string& extension);

// Makes the game's folder the working folder: the working folder itself when
// it holds Data/, otherwise the nearest folder holding Data/ among the
// executable's folder and its parents, each also tried with share/quillfray
// below it (an installed game: bin/quillfray, share/quillfray/Data). False
// when none was found.
bool enterGameFolder(const char* argv0);

// Replaces the file at `path` (a file-system path, already resolved) with the
// bytes, or leaves it as it was. The bytes go to a new file of a fresh name
// in the same folder, created so that it can neither follow a link nor open
// a file that exists already (O_CREAT | O_EXCL | O_NOFOLLOW), are flushed to
// the disk, and the new file is renamed over the target; a link at `path`
// itself is replaced, never followed. False when nothing was replaced; the
// temporary file is then gone again.
// `why` says what failed, in upper case, for the console.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, std::string& why);
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size);

// Whether the game path names a regular file (a link to one counts). Folders,
// pipes and devices are not files the game reads: opening a pipe would wait
// for a writer.
bool isRegularFile(const std::string& gamePath);
