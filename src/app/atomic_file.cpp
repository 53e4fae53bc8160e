/*
 * Replaces a file as a whole, so a reader finds the old bytes or the new ones, not a mix. The
 * bytes go to a temporary file, are flushed, and only then renamed over the target. A failure up
 * to the rename deletes the temporary and leaves the target as it was.
 */
#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr mode_t kFileMode = 0644;

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Flushes the folder entry so that the rename outlasts a crash; failure is ignored, as the new
// file is already in place.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& why) {
    const std::filesystem::path target(path);
    std::string folder = target.parent_path().string();
    if (folder.empty()) folder = ".";
    // The same folder keeps the rename within one file system; Data/A.MAP gives
    // Data/.A.MAP.XXXXXX.
    std::string temporary = folder + "/." + target.filename().string() + ".XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        why = "IT CAN'T BE CREATED";
        return false;
    }
    // mkstemp creates the file readable by its owner only, so the mode is widened here.
    bool ok = ::fchmod(fd, kFileMode) == 0;
    if (ok && !writeAll(fd, bytes.data(), bytes.size())) {
        why = "IT CAN'T BE WRITTEN";
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        why = "IT CAN'T BE FLUSHED TO THE DISK";
        ok = false;
    }
    // close stands first in the test so that the descriptor is released after a failure too.
    if (::close(fd) != 0 && ok) {
        why = "IT CAN'T BE WRITTEN";
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        why = "IT CAN'T BE RENAMED INTO PLACE";
        ok = false;
    }
    if (!ok) {
        if (why.empty()) why = "IT CAN'T BE WRITTEN";
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}
