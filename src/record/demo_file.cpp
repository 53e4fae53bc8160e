/*
 * Turns a match record into one flat little-endian buffer and back, and reads such a buffer from
 * disk. The writer and the parser walk the same fields in the same order, so a change to one needs
 * the same change in the other and a new version number. Parsing fills a local Demo and hands it
 * over as its last step, so a refused file leaves the caller's Demo as it was. The loader gathers
 * the whole file in memory first, then turns the parser's verdict into a console line.
 */
#include "record/demo_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/le_bytes.h"
#include "game/game.h"

const uint8_t kDemoMagic[kDemoMagicBytes] = {'Q', 'F', 'D', 'E', 'M', 'O', 0x1A, '\n'};

namespace {

// One bit per slot that exists, from bit 0 up. The file's field has 16 bits, so the parser uses
// this to refuse the bits above.
constexpr uint32_t kKnownSlotBits = (1u << kMaxHumans) - 1;

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    le::putU32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Every frame must parse, the count must be exact, and nothing may be left.
bool checkFrames(const uint8_t* bytes, size_t size, uint32_t count, std::string& why) {
    // Reads the frames through once just to prove them, throwing the records away. Replaying can
    // then rely on the count and the bytes agreeing.
    FrameReader reader(bytes, size);
    FrameRecord f;
    for (uint32_t i = 0; i < count; ++i) {
        if (!reader.next(f)) {
            why = "FRAME " + std::to_string(i) + ": " + reader.error;
            return false;
        }
    }
    if (!reader.atEnd()) {
        why = "BYTES AFTER THE LAST FRAME";
        return false;
    }
    return true;
}

// The first frame and the markers: none past the last frame, the markers
// rising, and no more of them than the bytes there are.
bool readMarks(le::ByteReader& in, Demo& demo, std::string& why) {
    // The frames must already be adopted into the demo, as their count is the limit for everything
    // read here.
    const uint32_t frames = uint32_t(demo.frames.frameCount());
    uint32_t count = 0;
    if (!in.u32(demo.firstFrame) || !in.u32(count)) {
        why = "FILE CUT SHORT";
        return false;
    }
    if (demo.firstFrame > frames) {
        why = "IT STARTS PAST ITS LAST FRAME";
        return false;
    }
    // Dividing the bytes left, rather than multiplying the count, keeps the test from wrapping:
    // 0x40000001 * 4 is 4 in 32 bits. It also bounds the reserve below by the size of the file.
    if (count > in.remaining() / 4) {
        why = "FILE CUT SHORT";
        return false;
    }
    demo.markers.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t m = 0;
        // The result needs no check, since the bytes for all the markers were counted above.
        in.u32(m);
        // A marker equal to the frame count is allowed, as it counts frames played and may be set
        // after the last one. Two equal markers are refused: 5, 5 fails just as 5, 4 does.
        if (m > frames || (!demo.markers.empty() && m <= demo.markers.back())) {
            why = "ITS MARKERS ARE NOT VALID";
            return false;
        }
        demo.markers.push_back(m);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> serialiseDemo(const Demo& demo) {
    const MatchStart& s = demo.start;
    std::vector<uint8_t> out(kDemoMagic, kDemoMagic + kDemoMagicBytes);
    // The current version is written whatever the demo was read from, so a version 1 demo saved
    // again gains a first frame of 0 and no markers.
    putU32(out, kDemoVersion);
    putU32(out, kSettingCount);
    // The cast keeps the bit pattern, so -1 goes out as FF FF FF FF and the parser's cast back
    // restores it.
    for (int32_t v : s.settings.values) putU32(out, uint32_t(v));
    // Low half first, which makes the two words one little-endian 64-bit number.
    putU32(out, uint32_t(s.randomState));
    putU32(out, uint32_t(s.randomState >> 32));
    putU32(out, s.startClock);
    out.push_back(s.twoPlayer ? 1 : 0);
    out.push_back(0);
    // The slot bits go low byte first: slots 0 and 1 joined give 0x0003, written as 03 00.
    out.push_back(uint8_t(s.humanSlots));
    out.push_back(uint8_t(s.humanSlots >> 8));
    putU32(out, uint32_t(s.mapBytes.size()));
    out.insert(out.end(), s.mapBytes.begin(), s.mapBytes.end());
    putU32(out, uint32_t(demo.frames.frameCount()));
    putU32(out, uint32_t(demo.frames.byteSize()));
    out.insert(out.end(), demo.frames.bytes().begin(), demo.frames.bytes().end());
    putU32(out, demo.checksum);
    putU32(out, demo.firstFrame);
    putU32(out, uint32_t(demo.markers.size()));
    for (uint32_t m : demo.markers) putU32(out, m);
    return out;
}

DemoParse parseDemo(const uint8_t* bytes, size_t size, Demo& out, std::string& why,
                    uint32_t& version) {
    const std::string cut = "FILE CUT SHORT";
    le::ByteReader in(bytes, size);
    const uint8_t* magic = in.take(kDemoMagicBytes);
    if (!magic || std::memcmp(magic, kDemoMagic, kDemoMagicBytes) != 0) {
        why = "NOT A DEMO FILE";
        return DemoParse::Damaged;
    }
    if (!in.u32(version)) {
        why = cut;
        return DemoParse::Damaged;
    }
    // No reason is set here; the caller words its message from the version, which has been filled
    // in by now.
    if (version < kFirstDemoVersion || version > kDemoVersion) return DemoParse::OtherVersion;

    Demo demo;
    MatchStart& s = demo.start;
    uint32_t settingCount = 0;
    if (!in.u32(settingCount)) {
        why = cut;
        return DemoParse::Damaged;
    }
    // The count must match exactly, because the values carry no names and are told apart by their
    // position alone.
    if (settingCount != uint32_t(kSettingCount)) {
        why = "IT HOLDS " + std::to_string(settingCount) + " SETTINGS, NOT " +
              std::to_string(int(kSettingCount));
        return DemoParse::Damaged;
    }
    for (int32_t& v : s.settings.values) {
        uint32_t u = 0;
        if (!in.u32(u)) {
            why = cut;
            return DemoParse::Damaged;
        }
        v = int32_t(u);
    }
    uint32_t low = 0, high = 0;
    if (!in.u32(low) || !in.u32(high) || !in.u32(s.startClock)) {
        why = cut;
        return DemoParse::Damaged;
    }
    s.randomState = uint64_t(low) | (uint64_t(high) << 32);
    const uint8_t* players = in.take(4);
    if (!players) {
        why = cut;
        return DemoParse::Damaged;
    }
    if (players[0] > 1 || players[1] != 0) {
        why = "THE PLAYERS FIELD IS NOT VALID";
        return DemoParse::Damaged;
    }
    s.twoPlayer = players[0] == 1;
    // Joins the two bytes the writer split: 03 00 becomes 0x0003 again.
    s.humanSlots = uint16_t(players[2] | (players[3] << 8));
    if (s.humanSlots & ~kKnownSlotBits) {
        why = "IT NAMES A HUMAN SLOT THAT DOES NOT EXIST";
        return DemoParse::Damaged;
    }

    uint32_t mapSize = 0;
    if (!in.u32(mapSize)) {
        why = cut;
        return DemoParse::Damaged;
    }
    const uint8_t* map = in.take(mapSize);
    if (!map) {
        why = cut;
        return DemoParse::Damaged;
    }
    std::string mapWhy;
    // The map is checked before it is copied, and its own reason is passed on behind a prefix.
    if (!checkMapBytes(map, mapSize, mapWhy)) {
        why = "ITS MAP: " + mapWhy;
        return DemoParse::Damaged;
    }
    s.mapBytes.assign(map, map + mapSize);

    uint32_t frameCount = 0, frameBytes = 0;
    if (!in.u32(frameCount) || !in.u32(frameBytes)) {
        why = cut;
        return DemoParse::Damaged;
    }
    // A byte holds at most four frames (in a run of quiet ones).
    if (uint64_t(frameCount) > uint64_t(frameBytes) * 4) {
        why = "MORE FRAMES THAN BYTES";
        return DemoParse::Damaged;
    }
    const uint8_t* frames = in.take(frameBytes);
    if (!frames) {
        why = cut;
        return DemoParse::Damaged;
    }
    // Must come before adopt, which takes the bytes and the count as given.
    if (!checkFrames(frames, frameBytes, frameCount, why)) return DemoParse::Damaged;
    demo.frames.adopt(std::vector<uint8_t>(frames, frames + frameBytes), frameCount);

    if (!in.u32(demo.checksum)) {
        why = cut;
        return DemoParse::Damaged;
    }
    // For a version 1 file the first frame stays 0 and the markers stay empty, as Demo sets them
    // up.
    if (version >= 2 && !readMarks(in, demo, why)) return DemoParse::Damaged;
    if (in.remaining() != 0) {
        why = "BYTES AFTER THE END";
        return DemoParse::Damaged;
    }
    out = std::move(demo);
    return DemoParse::Read;
}

DemoLoad loadDemoFile(const std::string& path, const std::string& shownName, Demo& out,
                      std::string& message) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        message = "DEMO " + shownName + " DOES NOT EXIST.";
        return DemoLoad::Missing;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    bool tooLarge = false, failed = false;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, f);
        // Zero bytes means either the end of the file or a read error. The stream has to be asked
        // which before it is closed.
        if (got == 0) {
            failed = std::ferror(f) != 0;
            break;
        }
        // Tested before the chunk is added, so the buffer never grows past the limit; a file of
        // exactly that size still passes.
        if (bytes.size() + got > kMaxDemoFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(f);
    const std::string damaged = "DEMO FILE " + shownName + " IS DAMAGED: ";
    if (failed) {
        message = damaged + "IT CAN'T BE READ";
        return DemoLoad::Damaged;
    }
    if (tooLarge) {
        message = damaged + "FILE TOO LARGE";
        return DemoLoad::Damaged;
    }
    std::string why;
    uint32_t version = 0;
    switch (parseDemo(bytes.data(), bytes.size(), out, why, version)) {
        case DemoParse::Read: return DemoLoad::Read;
        case DemoParse::OtherVersion:
            message = "DEMO FILE " + shownName + " IS OF VERSION " + std::to_string(version) +
                      "; THIS GAME PLAYS VERSION " + std::to_string(kFirstDemoVersion) + " TO " +
                      std::to_string(kDemoVersion) + " DEMOS.";
            return DemoLoad::OtherVersion;
        case DemoParse::Damaged: break;
    }
    // Reached when the parser found damage; the other two results have returned from the switch.
    message = damaged + why;
    return DemoLoad::Damaged;
}
