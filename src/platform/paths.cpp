/*
 * Turns the game's file names into real paths and does the file work that depends on them.
 * resolveUnder is the core: it walks a name one component at a time and asks findEntry for the
 * spelling on disk. Around it, the resolve functions and listFiles put the user folder, kept in
 * g_userFolder, ahead of the game's folder. Relative results count from the working folder, so
 * enterGameFolder has to run first, then chooseUserFolder. writeFileAtomically stands apart: it
 * takes a path as it is and resolves nothing.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool endsWithNoCase(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
           equalNoCase(name.substr(name.size() - suffix.size()), suffix);
}

// The name under which `component` exists in `folder`: itself when it exists
// with that exact case, otherwise the first listed entry that matches without
// regard to case; empty when there is none.
std::string findEntry(const fs::path& folder, const std::string& component) {
    std::string firstMatch;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == component) return name;
        // The search goes on after a match that differs in case, since the exact name may come
        // later in the listing.
        if (firstMatch.empty() && equalNoCase(name, component)) firstMatch = name;
    }
    return firstMatch;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The game path matched component by component below `base` (empty: the
// working folder). `found` tells whether every component exists.
std::string resolveUnder(const std::string& base, const std::string& gamePath, bool& found) {
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }

    std::string result = base.empty() ? std::string() : base + "/";
    size_t start = 0;
    // An absolute path drops the base and is matched from the root.
    if (!path.empty() && path[0] == '/') {
        result = "/";
        start = 1;
    }
    // Once a component is missing, nothing below it can exist: the rest keeps
    // the case it was given.
    bool matching = true;
    // Takes one component per turn. With Data/Game on disk, "DATA\GAME\New.cfg" becomes
    // "Data/Game/New.cfg", and found is false if the file is missing. Empty components from
    // doubled or trailing slashes pass through unsearched, so an empty path counts as found.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string component = path.substr(start, slash - start);
        // Directory listings leave out "." and "..", so a search would report them as missing and
        // stop the matching.
        if (!component.empty() && component != "." && component != ".." && matching) {
            const fs::path folder = result.empty() ? fs::path(".") : fs::path(result);
            const std::string entry = findEntry(folder, component);
            if (entry.empty()) {
                matching = false;
            } else {
                component = entry;
            }
        }
        result += component;
        if (slash < path.size()) result += '/';
        start = slash + 1;
    }
    found = matching;
    return result;
}

bool isAbsolute(const std::string& gamePath) {
    return !gamePath.empty() && (gamePath[0] == '/' || gamePath[0] == '\\');
}

std::string g_userFolder;

}  // namespace

// Folders the user folder does not have yet take the case of the game's.
static std::string resolveInUserFolder(const std::string& gamePath, bool& found) {
    const std::string shipped = resolveUnder("", gamePath, found);
    // Overwrites found from the first pass: the caller learns only whether the name exists in the
    // user folder.
    return resolveUnder(g_userFolder, shipped, found);
}

std::string resolvePath(const std::string& gamePath) {
    bool found = false;
    if (g_userFolder.empty() || isAbsolute(gamePath)) return resolveUnder("", gamePath, found);
    std::string mine = resolveInUserFolder(gamePath, found);
    if (found) return mine;
    const std::string shipped = resolveUnder("", gamePath, found);
    return found ? shipped : mine;
}

std::string resolveInGameFolder(const std::string& gamePath) {
    bool found = false;
    return resolveUnder("", gamePath, found);
}

std::string resolveWritePath(const std::string& gamePath) {
    bool found = false;
    if (g_userFolder.empty() || isAbsolute(gamePath)) return resolvePath(gamePath);
    std::string mine = resolveInUserFolder(gamePath, found);
    ensureParentFolder(mine);
    return mine;
}

bool ensureParentFolder(const std::string& filePath) {
    const fs::path parent = fs::path(filePath).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    // create_directories also returns false for a folder that was there already, so the answer
    // comes from looking at the folder itself.
    return isFolder(parent.string());
}

void setUserFolder(const std::string& folder) { g_userFolder = folder; }

const std::string& userFolder() { return g_userFolder; }

std::string defaultUserFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/quillfray";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/quillfray";
    return std::string();
}

bool chooseUserFolder() {
    // With a user folder still set, resolvePath could find its Data instead, and the write test
    // below would ask about the wrong folder.
    setUserFolder("");
    const std::string data = resolvePath("Data");
    if (!isFolder(data) || access(data.c_str(), W_OK) == 0) return false;
    const std::string folder = defaultUserFolder();
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(folder) / "Data" / "Maps", ec);
    if (ec || access(folder.c_str(), W_OK) != 0) return false;
    // Set only once the folder exists and can be written; each failure above leaves no user folder
    // in place.
    setUserFolder(folder);
    return true;
}

std::vector<std::string> listFiles(const std::string& gameFolder, const std::string& extension) {
    std::vector<std::string> names;
    auto listIn = [&](const std::string& folder) {
        std::error_code ec;
        for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            // Has its own error code because ec ends the loop: one entry whose type can't be read
            // is skipped and the listing goes on.
            std::error_code typeError;
            if (!it->is_regular_file(typeError)) continue;
            const std::string name = it->path().filename().string();
            if (!endsWithNoCase(name, extension)) continue;
            // Names differing only in case count as one file: after "foo.map" from the user
            // folder, the game's "FOO.MAP" is left out, just as resolvePath would find the
            // player's copy first.
            const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return equalNoCase(n, name);
            });
            if (!known) names.push_back(name);
        }
    };
    bool found = false;
    if (!g_userFolder.empty() && !isAbsolute(gameFolder)) {
        const std::string mine = resolveInUserFolder(gameFolder, found);
        if (found) listIn(mine);
    }
    listIn(resolveUnder("", gameFolder, found));
    return names;
}

bool enterGameFolder(const char* argv0) {
    if (isFolder(resolvePath("Data"))) return true;

    std::error_code ec;
    // The link names the running program even when the shell found it through PATH. argv0 is the
    // fallback and is taken relative to the working folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        if (!argv0 || !*argv0) return false;
        exe = fs::absolute(argv0, ec);
        if (ec) return false;
    }
    // An installed game keeps its Data in share/quillfray beside bin/.
    for (fs::path folder = exe.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        for (const fs::path& candidate : {folder, folder / "share" / "quillfray"}) {
            const std::string data = findEntry(candidate, "Data");
            if (!data.empty() && isFolder((candidate / data).string()) &&
                chdir(candidate.c_str()) == 0)
                return true;
        }
        // The parent of the root is the root itself, so without this the loop would never end.
        if (folder == folder.root_path()) break;
    }
    return false;
}

namespace {

// Fresh names to try for a temporary file: no other process can have guessed
// the one that is finally created, since O_EXCL refuses every name in use.
constexpr int kTemporaryNameAttempts = 100;

std::string temporaryName(const std::string& path, int attempt) {
    static uint32_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Mixes clock, process id, attempt and a running counter, so two calls within one clock tick
    // still differ. The low 48 bits are kept, which makes the 12 hex digits of the suffix.
    const uint64_t mixed = (uint64_t(now.tv_nsec) << 20) ^ (uint64_t(getpid()) << 8) ^
                           uint64_t(++counter) ^ (uint64_t(attempt) << 40);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  (unsigned long long)(mixed & 0xFFFFFFFFFFFFull));
    return path + suffix;
}

// write may take only part of the bytes, so the loop continues from where it stopped. A signal
// before any byte was written means trying again; a result of 0 counts as failure, as the loop
// might otherwise never finish.
bool writeAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// The rename is only lasting once the folder that holds the name is flushed.
void syncFolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         std::string& why) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(path, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already in use is worth another attempt. Other errors, such as a missing
        // folder or no permission, would come back for every name.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        why = "IT CAN'T BE CREATED";
        return false;
    }
    why.clear();
    if (!writeAll(fd, static_cast<const uint8_t*>(bytes), size)) why = "IT CAN'T BE WRITTEN";
    // The flush comes before the rename: after a crash the target name could otherwise stand for a
    // file whose bytes never reached the disk. Later steps run even after a failure, so that the
    // descriptor is closed, but why keeps the first reason.
    if (::fsync(fd) != 0 && why.empty()) why = "IT CAN'T BE FLUSHED TO THE DISK";
    if (::close(fd) != 0 && why.empty()) why = "IT CAN'T BE WRITTEN";
    // The target is untouched up to here. The temporary file lies in the same folder because
    // rename can't cross file systems.
    if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        why = "IT CAN'T BE RENAMED INTO PLACE";
    if (!why.empty()) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new file is already in place, so a failure to flush the folder doesn't change the
    // result.
    syncFolderOf(path);
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
    std::string why;
    return writeFileAtomically(path, bytes, size, why);
}

bool isRegularFile(const std::string& gamePath) {
    struct stat info;
    // stat looks at the file without opening it, so asking about a pipe doesn't wait.
    return ::stat(resolvePath(gamePath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
