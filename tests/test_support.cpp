/*
 * Puts the program's globals into a known state for each test and makes the files and pictures
 * that tests feed to it. Both ways of starting the program end with the demo folder pointing at
 * one temporary folder, which is created on first use and shared by the whole process. The clock
 * helpers move the platform clock and a Game's match clock in one call. The rest builds its
 * results from the arguments: files below a temporary folder, the bytes of a BMP image, and a
 * platform drawn into a sprite.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"

namespace {

// Demos that tests record go to a folder of this test process, never into
// the repository's Data/Demos (where parallel test processes would meet).
// Removed when the process ends.
struct TestDemoFolder {
    std::string path;
    TestDemoFolder() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char templ[] = "/tmp/quillfray-demos-XXXXXX";
        const char* made = mkdtemp(templ);
        path = made ? made : "/tmp";
    }
    ~TestDemoFolder() {
        std::error_code ec;
        // The fallback folder belongs to the whole system and must not be deleted. The error_code
        // form keeps a failed removal from throwing out of a destructor.
        if (path != "/tmp") std::filesystem::remove_all(path, ec);
    }
};

const std::string& testDemoFolder() {
    // Built on the first call and destroyed at process exit, so all tests of one process share the
    // folder.
    static TestDemoFolder folder;
    return folder.path;
}

}  // namespace

void freshProgram() {
    resetToHeadless();
    seedRandom(1);
    g_demosFolder = testDemoFolder();
}

void startHeadlessProgram() {
    // Start-up seeds the generator from the calendar time; tests draw the same
    // numbers on every run.
    g_demosFolder = testDemoFolder();
    startHeadless(2, 1);
    // Set again so that the folder holds after start-up too, whatever start-up did to it; the
    // assignment above covers start-up itself.
    g_demosFolder = testDemoFolder();
}

void setWorldClock(Game* game, uint32_t ms) {
    headless::setClock(ms);
    if (game) game->core.clock = ms;
}

// Adds the same step to both clocks, so a difference between them stays, whereas setWorldClock
// makes them equal.
void advanceWorldClock(Game* game, uint32_t ms) {
    headless::advanceClock(ms);
    if (game) game->core.clock += ms;
}

TempDir::TempDir() {
    char templ[] = "/tmp/quillfray-test-XXXXXX";
    const char* made = mkdtemp(templ);
    path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
}

std::string TempDir::write(const std::string& relative, const std::string& text) const {
    return write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> makeBmp(int width, int height, uint32_t (*pixel)(int x, int y)) {
    // BMP rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t dataSize = uint32_t(rowBytes * height);
    // 14 bytes of file header and 40 of info header come before the pixels. The zero fill also
    // serves the fields not set below and the row padding.
    std::vector<uint8_t> b(54 + dataSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < height; ++y) {
        // A positive height means that rows are stored bottom up, so y = 0 goes into the last row.
        uint8_t* row = &b[54 + size_t(rowBytes) * size_t(height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            // Stored blue, green, red: 0x112233 becomes 33 22 11.
            row[x * 3 + 0] = uint8_t(c);
            row[x * 3 + 1] = uint8_t(c >> 8);
            row[x * 3 + 2] = uint8_t(c >> 16);
        }
    }
    return b;
}

std::unique_ptr<Sprite> pictureOf(const Platform& platform) {
    auto picture = std::make_unique<Sprite>(theApp().display(), platform.width, platform.height);
    if (!picture->empty())
        platform.drawPicture(picture.get(), 0, 0, Rect{0, 0, platform.width, platform.height});
    return picture;
}
