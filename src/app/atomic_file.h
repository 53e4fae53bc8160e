// Writing a whole file so that it is either all there or as it was before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to a new temporary file in the target's folder (made by
// mkstemp: O_CREAT | O_EXCL, never through a link), checks every write,
// flushes it to the disk, then renames it over the target and flushes the
// folder. On any failure the temporary file is removed, the target is left
// as it was, and `why` says what failed (upper case). `path` is a file-system
// path; its folder must exist.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& why);
