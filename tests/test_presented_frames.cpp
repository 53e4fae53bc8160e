// The presented pictures of a scripted session, frame by frame, against a
// recorded sequence of frame hashes (tests/fixtures/presented_frames_<bits>.txt).
//
// The script: the start screen with the pointer moving to the screen's
// corner, the console dropping down, taking a line and going up again; a
// match on ARENA with player 1 steered by held keys among the bots, the
// frames-per-second read-out on; the editor on the same map, a platform
// dragged out and the flag placed; then TWIN TOWERS, a map larger than the
// screen, played by bots alone. In every one of these frames the view stays
// where it was when the frame began.
//
// Each line of a fixture is "<scene> <frame> <hash>", the hash being
// headless::presentedFrameHash of the frame presented by that pass. Run with
// QF_RECORD_FRAMES set to a folder, this test writes presented_frames_16.txt
// and presented_frames_32.txt there and skips the comparison. The recording
// is made from the code whose pictures are to be kept, not from the change
// under test: tools/record_reference_frames.sh REVISION builds that revision
// with this test and records it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using platform::MessageKind;

constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kSeed = 16;

struct FrameRecord {
    std::string scene;
    int frame = 0;
    uint64_t hash = 0;
};

class Session {
public:
    explicit Session(std::vector<FrameRecord>& out) : out_(out) {}

    void scene(const std::string& name) {
        scene_ = name;
        frame_ = 0;
    }

    // n passes of the main loop, 16 ms apart, each presented frame recorded.
    void passes(int n, bool botsOnly = false) {
        for (int i = 0; i < n; ++i) {
            if (botsOnly && theApp().game()) handPlayersToBots(*theApp().game());
            headless::advanceClock(kFrameMs);
            runPass();
            out_.push_back({scene_, frame_++, headless::presentedFrameHash()});
        }
    }

private:
    std::vector<FrameRecord>& out_;
    std::string scene_;
    int frame_ = 0;
};

void startScreen(Session& s) {
    s.scene("start");
    headless::setCursor(120, 80);
    s.passes(3);
    headless::setCursor(795, 596);  // the pointer cut at both edges
    s.passes(2);
    headless::setCursor(400, 300);
    s.passes(1);
}

void console(Session& s) {
    s.scene("console");
    headless::queueChar('`');
    s.passes(30);  // dropping down
    headless::queueText("SET SHOWRANK 1");
    s.passes(16);
    headless::queueChar(13);
    s.passes(2);
    headless::queueChar('`');
    s.passes(30);  // going up
}

void arenaMatch(Session& s) {
    s.scene("arena");
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    ASSERT_NE(theApp().game(), nullptr);
    headless::queueKeyDown(platform::VK_F5);
    s.passes(60);  // soldiers spawn one at a time
    headless::holdKey(platform::VK_RIGHT);
    headless::holdKey(platform::VK_SPACE);
    s.passes(40);
    headless::releaseKey(platform::VK_RIGHT);
    headless::holdKey(platform::VK_MENU);
    headless::holdKey(platform::VK_UP);
    s.passes(30);
    headless::releaseKey(platform::VK_MENU);
    headless::releaseKey(platform::VK_SPACE);
    headless::holdKey(platform::VK_LEFT);
    headless::holdKey(platform::VK_CONTROL);
    s.passes(40);
    headless::releaseAllKeys();
    headless::queueChar('4');
    s.passes(150);
}

void editor(Session& s) {
    s.scene("editor");
    headless::queueKeyDown(platform::VK_F12);
    headless::setCursor(200, 150);
    s.passes(3);
    headless::queueMessage(MessageKind::LeftDown);
    s.passes(2);
    headless::setCursor(330, 190);
    s.passes(3);
    headless::queueMessage(MessageKind::LeftUp);
    s.passes(3);
    headless::setCursor(500, 220);
    headless::queueChar('f');
    s.passes(3);
    headless::queueKeyDown(platform::VK_F12);
    s.passes(20);
    // The try-out of an unsaved map: the first Esc warns, the second leaves.
    headless::queueKeyDown(platform::VK_ESCAPE);
    s.passes(1);
    headless::queueKeyDown(platform::VK_ESCAPE);
    s.passes(2);
}

void largeMap(Session& s) {
    s.scene("twin_towers");
    theApp().loadMap("Data\\Maps\\TWIN TOWERS.MAP", false);
    ASSERT_NE(theApp().game(), nullptr);
    s.passes(400, true);
    theApp().endGame();
    s.passes(2);
}

std::vector<FrameRecord> runScript(int bits) {
    std::vector<FrameRecord> frames;
    if (!startHeadless(bits == 32 ? 1 : 0, kSeed)) return frames;
    g_killFeed = 1;  // the bots' kills on TWIN TOWERS are in the pictures
    Session s(frames);
    startScreen(s);
    console(s);
    arenaMatch(s);
    editor(s);
    largeMap(s);
    shutdownProgram();
    return frames;
}

std::string fixturePath(const std::string& folder, int bits) {
    return folder + "/presented_frames_" + std::to_string(bits) + ".txt";
}

std::vector<FrameRecord> readFixture(const std::string& path) {
    std::vector<FrameRecord> frames;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        FrameRecord r;
        std::string hash;
        if (fields >> r.scene >> r.frame >> hash) {
            r.hash = std::stoull(hash, nullptr, 16);
            frames.push_back(r);
        }
    }
    return frames;
}

class PresentedFrames : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Depth, PresentedFrames, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "bits";
                         });

TEST_P(PresentedFrames, ScriptedSessionShowsTheRecordedPictures) {
    const int bits = GetParam();
    const std::vector<FrameRecord> frames = runScript(bits);
    ASSERT_FALSE(frames.empty()) << "the program did not start";

    if (const char* folder = std::getenv("QF_RECORD_FRAMES")) {
        std::ofstream out(fixturePath(folder, bits));
        for (const FrameRecord& r : frames) {
            char hash[24];
            std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
            out << r.scene << ' ' << r.frame << ' ' << hash << '\n';
        }
        GTEST_SKIP() << "recorded " << frames.size() << " frames into "
                     << fixturePath(folder, bits);
    }

    const std::vector<FrameRecord> expected = readFixture(fixturePath("tests/fixtures", bits));
    ASSERT_EQ(frames.size(), expected.size()) << "the fixture does not match the script";
    int differing = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].scene, expected[i].scene);
        ASSERT_EQ(frames[i].frame, expected[i].frame);
        if (frames[i].hash != expected[i].hash && ++differing <= 5)
            ADD_FAILURE() << "scene " << frames[i].scene << ", frame " << frames[i].frame
                          << " presents another picture";
    }
    EXPECT_EQ(differing, 0) << "frames that differ from the recording";
}

// The recording is only worth comparing against when the script reaches
// the pictures it names: distinct frames in every scene, soldiers on screen.
TEST_P(PresentedFrames, RecordingHoldsDistinctPicturesInEveryScene) {
    const std::vector<FrameRecord> expected =
        readFixture(fixturePath("tests/fixtures", GetParam()));
    ASSERT_FALSE(expected.empty());
    for (const char* scene : {"start", "console", "arena", "editor", "twin_towers"}) {
        std::vector<uint64_t> hashes;
        for (const FrameRecord& r : expected)
            if (r.scene == scene) hashes.push_back(r.hash);
        std::sort(hashes.begin(), hashes.end());
        const size_t distinct = size_t(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
        EXPECT_GE(distinct, 2u) << scene;
    }
}

}  // namespace
