// The committed regression demos (tests/demos) replay to the checksums listed
// beside them. Together they cover every shipped map, bots and a scripted
// player, every weapon, the jetpack, deaths and a capture; a change to the
// simulation changes a checksum and fails here. tools/record_demos records
// them again (see the README).
#include <gtest/gtest.h>

#include <fstream>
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
    std::ifstream in("tests/demos/CHECKSUMS");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Listed l;
        words >> l.checksum >> l.frames;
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
            for (uint8_t effect : game->sounds.effects)
                if (effect < kSoundCount) ++heard[effect];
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

}  // namespace
