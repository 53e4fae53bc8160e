// A small file read whole, up to a bound: for the short text files that
// stand beside a map (its backdrop's name), which someone else may have made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SmallFile { Missing, Unreadable, TooLarge, Read };

// Reads the game path's file when it is a regular file of at most `limit`
// bytes into `bytes`; never reads more than limit + 1 bytes of it.
SmallFile readSmallFile(const std::string& gamePath, size_t limit, std::vector<uint8_t>& bytes);
