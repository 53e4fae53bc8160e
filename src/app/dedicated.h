// A dedicated server: an online match hosted with no window, no sound and no
// soldier of its own, its console read from standard input and written to
// standard output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What standard input gave so far, cut into console lines: each complete
// line upper-cased, with its carriage return dropped. A line longer than
// kMaxServerLineBytes is refused whole (its report is the line's place).
class ServerLineReader {
public:
    static constexpr size_t kMaxServerLineBytes = 256;
    static constexpr const char* kLineTooLong = "THAT LINE IS TOO LONG; IT WAS IGNORED.";
    // Adds the bytes read; returns the lines they complete.
    std::vector<std::string> feed(const char* bytes, size_t size);

private:
    std::string partial_;
    bool overlong_ = false;
};

// The maps a dedicated server plays in turn: the one it started with, until
// MAPLIST names others, which the matches after the current one then play
// in their order, over and over.
class MapRotation {
public:
    static constexpr size_t kMaxMaps = 8;
    explicit MapRotation(const std::string& first) : maps_{first} {}
    // MAPLIST: the next match plays maps[0]. Nothing changes for an empty list.
    void replace(const std::vector<std::string>& maps);
    // The map of the next match.
    const std::string& advance();
    const std::string& current() const { return maps_[index_]; }

private:
    std::vector<std::string> maps_;
    size_t index_ = 0;
    size_t rotationStart_ = 0;  // where advance goes after the last map
};

// The program's run as a dedicated server on "MAPFILE[:PORT]"; the exit code.
int runDedicated(const std::string& argument, const std::string& execFile);
