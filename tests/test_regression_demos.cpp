// The committed regression demos (tests/demos) replay to the checksums listed
// beside them. Together they cover every shipped map, bots and a scripted
// player, every weapon, the jetpack, deaths and a capture; a change to the
// simulation changes a checksum and fails here. tools/record_demos records
// them again (see the README).
#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "combat_support.h"
#include "game/checksum.h"
#include "game/game.h"
#include "platform/paths.h"
#include "record/demo_file.h"
#include "test_support.h"

namespace {

struct Listed {
    std::string checksum;
    size_t frames = 0;
    std::string file;
};

std::vector<Listed> readList() {
    std::vector<Listed> list;
    // The path is relative, so the tests must run from the directory that holds tests/. If the
    // file cannot be opened the list stays empty, and the size check in the test fails.
    std::ifstream in("tests/demos/CHECKSUMS");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Listed l;
        words >> l.checksum >> l.frames;
        // Takes the rest of the line after the blanks, so a file name may contain spaces. A blank
        // line leaves the name empty and is skipped.
        std::getline(words >> std::ws, l.file);
        if (!l.file.empty()) list.push_back(l);
    }
    return list;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

TEST(RegressionDemos, EachReplaysToItsChecksumAndTogetherTheyCoverTheGame) {
    startHeadlessProgram();  // the program, whose pictures and sounds the worlds name
    const std::vector<Listed> list = readList();
    ASSERT_GE(list.size(), shippedMapNames().size() + 1);

    const SoundId watched[] = {kSound9mm,    kSoundARifle,  kSoundSRifle, kSoundGrenade, kSoundUzi,
                               kSoundRocket, kSoundJetpack, kSoundDie,    kSoundScore};
    // What the demos' worlds asked to be heard, frame by frame.
    int heard[kSoundCount] = {};

    std::vector<std::vector<uint8_t>> maps;
    for (const Listed& l : list) {
        SCOPED_TRACE(l.file);
        Demo demo;
        std::string message;
        ASSERT_EQ(loadDemoFile("tests/demos/" + l.file, l.file, demo, message), DemoLoad::Read)
            << message;
        EXPECT_EQ(demo.frames.frameCount(), l.frames);
        EXPECT_EQ(checksumText(demo.checksum), l.checksum) << "the file and the list disagree";
        maps.push_back(demo.start.mapBytes);

        std::string why;
        std::unique_ptr<Game> game(newMatchFromStart(demo.start, why));
        ASSERT_NE(game, nullptr) << why;
        FrameReader reader(demo.frames.bytes().data(), demo.frames.byteSize());
        FrameRecord f;
        size_t stepped = 0;
        while (!game->over && reader.next(f)) {
            game->stepFrame(f, false);
            ++stepped;
            for (const SoundEvent& effect : game->sounds.effects)
                if (effect.sound < kSoundCount) ++heard[effect.sound];
            if (game->sounds.jetpack) ++heard[kSoundJetpack];
        }
        EXPECT_EQ(stepped, l.frames) << "the round ended at another frame";
        EXPECT_EQ(checksumText(game->checksum()), l.checksum)
            << "the simulation has changed: if on purpose, run build/record_demos";
    }

    for (const std::string& name : shippedMapNames()) {
        const std::vector<uint8_t> bytes = readBytes(resolvePath("Data\\Maps\\" + name + ".MAP"));
        bool found = false;
        for (const auto& m : maps) found = found || m == bytes;
        EXPECT_TRUE(found) << name << " has no demo of its current map";
    }
    for (SoundId id : watched)
        EXPECT_GT(heard[id], 0) << "no demo plays " << assets::kSoundNames[id];
}

// The checksums after every frame of a demo's replay. `crowded`: between the
// frames the heap is kept busy with blocks of a soldier's size, one taken and
// an older one given back each frame, so that a soldier who enters the world
// gets another address than in the quiet replay.
std::vector<uint32_t> replayChecksums(const Demo& demo, bool crowded) {
    constexpr size_t kHeldBlocks = 4;
    std::string why;
    std::unique_ptr<Game> game(newMatchFromStart(demo.start, why));
    EXPECT_NE(game, nullptr) << why;
    std::vector<uint32_t> checksums;
    if (!game) return checksums;
    std::list<Soldier> crowd;
    FrameReader reader(demo.frames.bytes().data(), demo.frames.byteSize());
    FrameRecord f;
    while (!game->over && reader.next(f)) {
        game->stepFrame(f, false);
        checksums.push_back(game->checksum());
        if (!crowded) continue;
        crowd.emplace_back(game.get());
        if (crowd.size() > kHeldBlocks) crowd.pop_front();
    }
    return checksums;
}

// The world names its soldiers by address, and the checksum names them by
// place: a name kept for a soldier that has left would read as whichever
// newcomer the heap put at its address. Two peers of a match, or a match and
// its replay, whose heaps differ must still agree frame by frame.
TEST(RegressionDemos, TheChecksumsOfEveryFrameDoNotDependOnTheHeap) {
    startHeadlessProgram();
    for (const Listed& l : readList()) {
        SCOPED_TRACE(l.file);
        Demo demo;
        std::string message;
        ASSERT_EQ(loadDemoFile("tests/demos/" + l.file, l.file, demo, message), DemoLoad::Read)
            << message;
        const std::vector<uint32_t> quiet = replayChecksums(demo, false);
        const std::vector<uint32_t> crowded = replayChecksums(demo, true);
        ASSERT_EQ(quiet.size(), l.frames);
        ASSERT_EQ(crowded.size(), quiet.size());
        size_t firstDifference = 0;
        while (firstDifference < quiet.size() && quiet[firstDifference] == crowded[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, quiet.size()) << "the replays part at that frame";
    }
}

}  // namespace
