#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool endsWithNoCase(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() && equalNoCase(name.substr(name.size() - suffix.size()), suffix);
}

// The name under which `component` exists in `folder`: itself when it exists
// with that exact case, otherwise the first listed entry that matches without
// regard to case; empty when there is none.
std::string findEntry(const fs::path& folder, const std::string& component) {
    std::string firstMatch;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == component) return name;
        if (firstMatch.empty() && equalNoCase(name, component)) firstMatch = name;
    }
    return firstMatch;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::string resolvePath(const std::string& gamePath) {
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }

    std::string result;
    size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        result = "/";
        start = 1;
    }
    // Once a component is missing, nothing below it can exist: the rest keeps
    // the case it was given.
    bool matching = true;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string component = path.substr(start, slash - start);
        if (!component.empty() && component != "." && component != ".." && matching) {
            const fs::path folder = result.empty() ? fs::path(".") : fs::path(result);
            const std::string found = findEntry(folder, component);
            if (found.empty()) {
                matching = false;
            } else {
                component = found;
            }
        }
        result += component;
        if (slash < path.size()) result += '/';
        start = slash + 1;
    }
    return result;
}

std::vector<std::string> listFiles(const std::string& gameFolder, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string folder = resolvePath(gameFolder);
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (endsWithNoCase(name, extension)) names.push_back(name);
    }
    return names;
}

bool enterGameFolder(const char* argv0) {
    if (isFolder(resolvePath("Data"))) return true;

    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        if (!argv0 || !*argv0) return false;
        exe = fs::absolute(argv0, ec);
        if (ec) return false;
    }
    for (fs::path folder = exe.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        const std::string data = findEntry(folder, "Data");
        if (!data.empty() && isFolder((folder / data).string()) && chdir(folder.c_str()) == 0) return true;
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
    const uint64_t mixed = (uint64_t(now.tv_nsec) << 20) ^ (uint64_t(getpid()) << 8) ^
                           uint64_t(++counter) ^ (uint64_t(attempt) << 40);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  (unsigned long long)(mixed & 0xFFFFFFFFFFFFull));
    return path + suffix;
}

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

}  // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(path, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, static_cast<const uint8_t*>(bytes), size);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool isRegularFile(const std::string& gamePath) {
    struct stat info;
    return ::stat(resolvePath(gamePath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
