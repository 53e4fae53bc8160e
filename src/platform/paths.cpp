#include "platform/paths.h"

#include <unistd.h>

#include <cctype>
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
