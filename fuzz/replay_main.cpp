// Replays a fuzz target's corpus without libFuzzer, so that every ordinary
// test run exercises it.
//
// Usage: <target>_replay [-timeout=SECONDS] PATH...  where each PATH is a
// corpus folder (its regular files are replayed in name order) or a single
// file. Exits 0 after replaying every input; non-zero when a path is missing,
// a folder holds no inputs, or a file cannot be read. A faulty input stops
// the run inside the target itself; one that runs longer than the time limit
// (as libFuzzer's flag of that name, which a target may add in its
// LLVMFuzzerInitialize) stops it with its name and exit code 70. Other
// arguments that begin with '-' are libFuzzer's and are ignored.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutExitCode = 70;
char g_current[4096];  // the input being replayed, for the time-limit message

void onTimeLimit(int) {
    const char prefix[] = "time limit reached on ";
    ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDERR_FILENO, g_current, std::strlen(g_current));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(kTimeoutExitCode);
}

bool readFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The inputs a path names: the regular files of a folder, or the file itself.
bool collectInputs(const fs::path& path, std::vector<fs::path>& inputs) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        if (ec || files.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", path.string().c_str());
            return false;
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
        return true;
    }
    if (fs::is_regular_file(path, ec)) {
        inputs.push_back(path);
        return true;
    }
    std::fprintf(stderr, "%s: not found\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    unsigned timeLimit = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            if (std::strncmp(argv[i], "-timeout=", 9) == 0)
                timeLimit = unsigned(std::atoi(argv[i] + 9));
            continue;
        }
        if (!collectInputs(argv[i], inputs)) return 1;
    }
    if (timeLimit > 0) signal(SIGALRM, onTimeLimit);

    std::vector<uint8_t> bytes;
    for (const fs::path& input : inputs) {
        if (!readFile(input, bytes)) {
            std::fprintf(stderr, "%s: cannot read\n", input.string().c_str());
            return 1;
        }
        // An empty vector's data() may be null; the target gets a valid pointer.
        static const uint8_t kNoBytes[1] = {0};
        std::snprintf(g_current, sizeof g_current, "%s", input.string().c_str());
        alarm(timeLimit);
        LLVMFuzzerTestOneInput(bytes.empty() ? kNoBytes : bytes.data(), bytes.size());
        alarm(0);
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
