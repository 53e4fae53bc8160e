/*
 * Saves the display's picture as a numbered PNG and reports the outcome. takeScreenshot() gets a
 * name from nextScreenshotName(), turns it into a path, makes the folder and writes the file. The
 * number comes from the names already on disk, so no counter is kept between calls.
 */
#include "app/screenshots.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "gfx/screenshot.h"
#include "platform/paths.h"

namespace {

const char* const kScreenshotFolder = "Data\\Screenshots";
// Must stay in capitals: screenshotNumber() raises only the file name's letters before comparing.
const char* const kPrefix = "QUILLFRAY-";
constexpr int kDigits = 4;
constexpr int kLastNumber = 9999;

// The number of a name QUILLFRAY-nnnn.PNG (any case), or 0.
int screenshotNumber(const std::string& name) {
    const std::string prefix = kPrefix;
    // The 4 is the length of ".PNG", the ending already asked of listFiles().
    if (name.size() != prefix.size() + kDigits + 4) return 0;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return 0;
    int number = 0;
    for (size_t i = prefix.size(); i < prefix.size() + kDigits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

std::string nextScreenshotName() {
    int highest = 0;
    for (const std::string& name : listFiles(kScreenshotFolder, ".PNG")) {
        const int n = screenshotNumber(name);
        // Gaps are not filled: with 0001 and 0007 present, the next is 0008.
        if (n > highest) highest = n;
    }
    if (highest >= kLastNumber) return std::string();
    char name[64];
    std::snprintf(name, sizeof name, "%s\\%s%04d.PNG", kScreenshotFolder, kPrefix, highest + 1);
    return name;
}

void takeScreenshot() {
    Display* display = theApp().display();
    const std::string name = nextScreenshotName();
    if (!display || name.empty()) {
        appReport("SCREENSHOT NOT SAVED: %s", display ? "NO FREE NUMBER LEFT" : "NO DISPLAY");
        return;
    }
    // The game folder's files are named as the game names them; the user
    // folder's by where they are.
    const std::string file = resolveWritePath(name);
    std::string error;
    // The folder has to exist before the write. If making it fails, error is still empty and the
    // path is reported instead.
    if (!ensureParentFolder(file) || !writeScreenshot(*display, file, error)) {
        appReport("SCREENSHOT NOT SAVED: %s", error.empty() ? file.c_str() : error.c_str());
        return;
    }
    appReport("SCREENSHOT SAVED: %s", userFolder().empty() ? name.c_str() : file.c_str());
}
