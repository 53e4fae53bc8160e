// The maps a joiner keeps: the host's map of an online match, written to
// Data/Maps/Downloaded/ under the host's name for it, so that it can be
// played and edited offline afterwards and is listed at the end of the
// start screen's list.
//
// The host is trusted no more than any map file: the bytes must be a map
// the loader accepts and no larger than kMaxDownloadedMapBytes, and the name
// is folded to a plain file name (letters, digits, space, '-' and '_', at
// most kMaxDownloadedNameLength characters) that cannot leave the folder. A
// map of the same name that differs (the player's own in Data/Maps, or one
// kept before) is never written over: the new one is kept beside it with a
// short checksum suffix ("ARENA-1A2B.MAP"). The folder's KEPT.TXT lists the
// maps the game kept, oldest first, each with its checksum; at most
// kMaxDownloadedMaps are kept, and the oldest goes first, but only a file the
// list names and whose bytes are still the ones kept: a map the player made
// or changed there stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMaxDownloadedMapBytes = 16u << 20;  // as the loader allows
constexpr size_t kMaxDownloadedMaps = 32;
// With the folder's name in front ("DOWNLOADED\"), an entry of the start
// screen's list stays within its 26 characters.
constexpr size_t kMaxDownloadedNameLength = 15;
// The folder, as the game names files, and the list of what it kept.
extern const char* const kDownloadedFolder;  // "Data\Maps\Downloaded"
extern const char* const kDownloadedList;    // "Data\Maps\Downloaded\KEPT.TXT"

struct KeptMap {
    bool kept = false;     // the map is in the folder now (written or there already)
    bool written = false;  // this call wrote it
    std::string path;      // its game path, when kept
    std::string why;       // why not, when not kept
};

// The host's name for its map turned into the file name it is kept under,
// without ".MAP" ("TWIN TOWERS"); never empty.
std::string downloadedMapName(const std::string& hostName);

// Keeps the host's map; see above. Says nothing itself.
KeptMap keepDownloadedMap(const std::string& hostName, const std::vector<uint8_t>& bytes);

// What a joiner does with the host's map at its welcome: keeps it, and says
// on the console where ("KEPT THE HOST'S MAP AS ...") or why not; nothing
// when the player has that map already.
void keepHostMap(const std::string& hostName, const std::vector<uint8_t>& bytes);

// The entries of the start screen's list for the kept maps ("DOWNLOADED\ARENA"),
// in the order of their names.
std::vector<std::string> downloadedMapEntries();
