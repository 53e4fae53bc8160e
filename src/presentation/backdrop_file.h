// The backdrop a map may name for itself in a file beside it: NAME.BKD next
// to NAME.MAP, holding the name of one of the MODERN look's schemes. The
// file is someone else's work: it is read only up to its bound, and a file
// that is too large or names no scheme is not used (and said so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace look {

constexpr int kBackdropSchemes = 3;
// The schemes by backdrop number: the names a backdrop file may hold.
extern const char* const kBackdropNames[kBackdropSchemes];
// A backdrop file holds a name and little more.
constexpr size_t kMaxBackdropFileBytes = 64;

// A backdrop file's bytes: one scheme's name, in any case, with spaces,
// tabs and line ends around it. True with the backdrop number; false with
// the reason.
bool parseBackdropFile(const uint8_t* bytes, size_t size, int& backdrop, std::string& why);
// The game path of the file beside a map: its extension replaced by .BKD
// (added when it has none).
std::string backdropFileFor(const std::string& mapName);
// The map's backdrop file read and parsed. `found` says whether there is one;
// false without one, or (with `why`) for one that cannot be used.
bool readBackdropFile(const std::string& mapName, bool& found, int& backdrop, std::string& why);

}  // namespace look
