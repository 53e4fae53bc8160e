#include "app/downloaded_maps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/application.h"
#include "game/game.h"
#include "platform/paths.h"

// The folder is made with the case given here when it is new; every name is
// matched without regard to case.
const char* const kDownloadedFolder = "Data\\Maps\\Downloaded";
const char* const kDownloadedList = "Data\\Maps\\Downloaded\\KEPT.TXT";

namespace {

const std::string kMapsFolder = "DATA\\MAPS\\";
const char* const kUnnamedMap = "HOST MAP";
constexpr size_t kSuffixedBaseLength = 10;  // then '-' and four hex digits
// What KEPT.TXT is read up to: a damaged or hostile list is cut there.
constexpr size_t kMaxListLines = 4 * kMaxDownloadedMaps;
constexpr size_t kMaxListLineLength = 64;

struct ListEntry {
    uint32_t checksum = 0;
    std::string name;  // "ARENA", kept as DOWNLOADED\ARENA.MAP
};

uint32_t checksumOf(const std::vector<uint8_t>& bytes) {
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

std::string hex(uint32_t v, int digits) {
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, unsigned(v));
    return text;
}

std::string keptPath(const std::string& name) {
    return std::string(kDownloadedFolder) + "\\" + name + ".MAP";
}

// As the console shows paths: upper case.
std::string shown(std::string path) {
    for (char& c : path) c = char(std::toupper(static_cast<unsigned char>(c)));
    return path;
}

// The file's bytes, when it is a regular file no larger than a map may be.
bool readFile(const std::string& gamePath, std::vector<uint8_t>& bytes) {
    if (!isRegularFile(gamePath)) return false;
    std::ifstream in(resolvePath(gamePath), std::ios::binary);
    if (!in) return false;
    bytes.clear();
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxDownloadedMapBytes) return false;
    }
    return true;
}

std::vector<ListEntry> readList() {
    std::vector<ListEntry> entries;
    std::vector<uint8_t> bytes;
    if (!readFile(kDownloadedList, bytes)) return entries;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    for (size_t n = 0; n < kMaxListLines && std::getline(in, line); ++n) {
        // "XXXXXXXX NAME": the checksum in hex, one space, a name as kept.
        if (line.size() > kMaxListLineLength || line.size() < 10 || line[8] != ' ') continue;
        const std::string digits = line.substr(0, 8);
        if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
        ListEntry e;
        e.checksum = uint32_t(std::stoul(digits, nullptr, 16));
        e.name = line.substr(9);
        if (downloadedMapName(e.name) != e.name) continue;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ListEntry& o) { return o.name == e.name; }),
                      entries.end());
        entries.push_back(e);
    }
    return entries;
}

bool writeList(const std::vector<ListEntry>& entries) {
    std::string text;
    for (const ListEntry& e : entries) text += hex(e.checksum, 8) + " " + e.name + "\n";
    const std::string path = resolveWritePath(kDownloadedList);
    return ensureParentFolder(path) && writeFileAtomically(path, text.data(), text.size());
}

// The kept file still holds what the game wrote there.
bool stillAsKept(const ListEntry& e) {
    std::vector<uint8_t> bytes;
    return readFile(keptPath(e.name), bytes) && checksumOf(bytes) == e.checksum;
}

// What the name holds for this map: free, the same map already, or another
// map (the player's, or one kept before).
enum class Place { Free, Same, Other };

Place placeFor(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    if (!isRegularFile(gamePath)) {
        // Anything else of that name (a folder, a pipe, a broken link) is
        // no place to write; it is looked at, never opened.
        std::error_code error;
        const auto status = std::filesystem::symlink_status(resolvePath(gamePath), error);
        return !error && status.type() != std::filesystem::file_type::not_found ? Place::Other
                                                                                : Place::Free;
    }
    std::vector<uint8_t> there;
    if (readFile(gamePath, there) && there == bytes) return Place::Same;
    return Place::Other;
}

// The oldest kept maps go until the bound holds; the one just kept stays.
// A file no longer as it was kept is the player's now: it leaves the list
// but stays on the disk.
void enforceBound(std::vector<ListEntry>& entries, const std::string& newest) {
    while (entries.size() > kMaxDownloadedMaps) {
        auto oldest = std::find_if(entries.begin(), entries.end(),
                                   [&](const ListEntry& e) { return e.name != newest; });
        if (oldest == entries.end()) return;
        if (stillAsKept(*oldest)) std::remove(resolvePath(keptPath(oldest->name)).c_str());
        entries.erase(oldest);
    }
}

}  // namespace

std::string downloadedMapName(const std::string& hostName) {
    std::string name = hostName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".MAP") == 0)
        name.resize(name.size() - 4);
    for (char& c : name) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    if (name.size() > kMaxDownloadedNameLength) name.resize(kMaxDownloadedNameLength);
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return kUnnamedMap;
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    return name;
}

KeptMap keepDownloadedMap(const std::string& hostName, const std::vector<uint8_t>& bytes) {
    KeptMap result;
    if (bytes.empty() || bytes.size() > kMaxDownloadedMapBytes) {
        result.why = "THE MAP IS TOO LARGE TO KEEP";
        return result;
    }
    std::string why;
    if (!checkMapBytes(bytes.data(), bytes.size(), why)) {
        result.why = "THE MAP IS DAMAGED: " + why;
        return result;
    }
    const uint32_t checksum = checksumOf(bytes);
    const std::string base = downloadedMapName(hostName);
    std::string suffixed = base.substr(0, kSuffixedBaseLength);
    suffixed.erase(suffixed.find_last_not_of(' ') + 1);
    suffixed += "-" + hex(checksum & 0xFFFF, 4);

    std::vector<ListEntry> entries = readList();
    std::string chosen;
    for (const std::string& name : {base, suffixed}) {
        // The player's own map of that name in Data/Maps is never shadowed
        // by another; the same map there needs no copy.
        const Place own = placeFor(kMapsFolder + name + ".MAP", bytes);
        if (own == Place::Same) {
            result.kept = true;
            result.path = shown(kMapsFolder + name + ".MAP");
            return result;
        }
        if (own == Place::Other) continue;
        const Place kept = placeFor(keptPath(name), bytes);
        if (kept == Place::Same) {
            result.kept = true;
            result.path = shown(keptPath(name));
            return result;
        }
        if (kept == Place::Free) {
            chosen = name;
            break;
        }
    }
    if (chosen.empty()) {
        result.why = "ANOTHER MAP HAS ITS NAME";
        return result;
    }

    const std::string path = resolveWritePath(keptPath(chosen));
    if (!ensureParentFolder(path) || !writeFileAtomically(path, bytes.data(), bytes.size(), why)) {
        result.why = why.empty() ? "IT COULD NOT BE WRITTEN" : why;
        return result;
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const ListEntry& e) { return e.name == chosen; }),
                  entries.end());
    entries.push_back(ListEntry{checksum, chosen});
    enforceBound(entries, chosen);
    writeList(entries);
    result.kept = result.written = true;
    result.path = shown(keptPath(chosen));
    return result;
}

std::vector<std::string> downloadedMapEntries() {
    std::vector<std::string> entries;
    for (const std::string& file : listFiles(kDownloadedFolder, ".MAP")) {
        std::string name = file.substr(0, file.size() - 4);
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        // Only names the keeping could have made: nothing a backslash or a
        // long name would make unloadable or too wide for the list.
        if (downloadedMapName(name) != name) continue;
        entries.push_back("DOWNLOADED\\" + name);
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

void keepHostMap(const std::string& hostName, const std::vector<uint8_t>& bytes) {
    const KeptMap kept = keepDownloadedMap(hostName, bytes);
    if (kept.written)
        appReport("KEPT THE HOST'S MAP AS %s", kept.path.c_str());
    else if (!kept.kept)
        appReport("THE HOST'S MAP WAS NOT KEPT: %s", kept.why.c_str());
}
