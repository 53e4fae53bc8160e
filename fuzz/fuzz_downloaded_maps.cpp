// Feeds a hostile host's map to the keeping of downloaded maps: the input is
// a name (a length byte, then its bytes), a list of kept maps as KEPT.TXT
// (two length bytes, low first, then its text), a flag byte (bit 0: the
// player has a map of their own in the folder) and the map's bytes. Whatever
// they hold, a map is kept only inside Data/Maps/Downloaded/ of the user
// folder, under a plain name of at most 15 characters, the player's own map
// stays as it was, and the list never holds more than its bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/downloaded_maps.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// Made once and removed at exit; never destroyed itself, so that the
// removal at exit still finds its name.
const std::string& fuzzFolder() {
    static const std::string* const folder = [] {
        char pattern[] = "/tmp/quillfray-fuzz-downloaded-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        auto* name = new std::string(made);
        std::atexit([] { fs::remove_all(fuzzFolder()); });
        return name;
    }();
    return *folder;
}

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const uint8_t* bytes, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto take = [&](size_t n) {
        const size_t k = n < size - at ? n : size - at;
        const uint8_t* p = data + at;
        at += k;
        return std::string(reinterpret_cast<const char*>(p), k);
    };
    const std::string name = take(at < size ? data[at++] : 0);
    size_t listLength = at < size ? data[at++] : 0;
    if (at < size) listLength |= size_t(data[at++]) << 8;
    const std::string list = take(listLength);
    const uint8_t flags = at < size ? data[at++] : 0;
    const std::vector<uint8_t> map(data + at, data + size);

    setUserFolder(fuzzFolder());
    const fs::path folder = fs::path(fuzzFolder()) / "Data" / "Maps" / "Downloaded";
    fs::remove_all(fs::path(fuzzFolder()) / "Data");
    writeAll(folder / "KEPT.TXT", reinterpret_cast<const uint8_t*>(list.data()), list.size());
    const uint8_t own[] = {'M', 'I', 'N', 'E'};
    if (flags & 1) writeAll(folder / "MINE.MAP", own, sizeof own);

    const KeptMap kept = keepDownloadedMap(name, map);
    if (kept.written) {
        const std::string prefix = "DATA\\MAPS\\DOWNLOADED\\";
        if (kept.path.compare(0, prefix.size(), prefix) != 0) std::abort();
        const std::string file = kept.path.substr(prefix.size());
        if (file.size() < 5 || file.size() > kMaxDownloadedNameLength + 4) std::abort();
        if (file.find_first_of("/\\") != std::string::npos) std::abort();
        if (file.find('.') != file.size() - 4) std::abort();
        if (readAll(fs::path(resolvePath(kept.path))) != map) std::abort();
    }
    // Nothing but the folder's maps and its list, and the player's map as it was.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(fuzzFolder()) / "Data")) {
        if (entry.is_directory()) continue;
        if (entry.path().parent_path() != folder) std::abort();
    }
    if ((flags & 1) && readAll(folder / "MINE.MAP") != std::vector<uint8_t>(own, own + 4))
        std::abort();
    const std::vector<uint8_t> text = readAll(folder / "KEPT.TXT");
    size_t lines = 0;
    for (uint8_t c : text) lines += c == '\n';
    if (kept.written && lines > kMaxDownloadedMaps) std::abort();
    setUserFolder("");
    return 0;
}
