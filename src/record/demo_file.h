// Demo files: a match record on disk.
//
// Little-endian, in this order:
//   8 bytes  magic "QFDEMO\x1A\n"
//   u32      version (kDemoVersion)
//   u32      number of settings (kSettingCount), then that many i32 in the
//            order of MatchSetting
//   u64      the random generator's state at the first frame
//   u32      the match clock's start
//   u8       two-player (0 or 1), u8 0, u16 human slots (bit i: slot i)
//   u32      map size, then the map file's bytes
//   u32      number of frames, u32 size of the packed frames, then the
//            frames as FrameLog packs them
//   u32      the world checksum after the last frame
// and, from version 2 on:
//   u32      the first frame shown (a demo cut from a longer one keeps the
//            frames before its part, played unseen)
//   u32      number of markers, then that many u32 frame numbers, rising,
//            none past the last frame
// and nothing after it. Version 1 files end after the checksum. The reader checks every count
// against the bytes there are, the map as the map loader does, and every frame as FrameReader does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/match_record.h"

constexpr uint32_t kDemoVersion = 2;
// The oldest version still read.
constexpr uint32_t kFirstDemoVersion = 1;
constexpr size_t kDemoMagicBytes = 8;
extern const uint8_t kDemoMagic[kDemoMagicBytes];
// Far above any match (a 30-minute one packs into well under a megabyte).
constexpr size_t kMaxDemoFileBytes = 64u * 1024 * 1024;

struct Demo {
    MatchStart start;
    FrameLog frames;
    uint32_t checksum = 0;
    uint32_t firstFrame = 0;
    std::vector<uint32_t> markers;  // frames played when each was set, rising
};

std::vector<uint8_t> serialiseDemo(const Demo& demo);

enum class DemoParse { Read, Damaged, OtherVersion };

// On Damaged `why` is the reason in upper case; on OtherVersion `version` is
// the file's version.
DemoParse parseDemo(const uint8_t* bytes, size_t size, Demo& out, std::string& why,
                    uint32_t& version);

enum class DemoLoad { Read, Missing, Damaged, OtherVersion };

// Reads a demo file (a file-system path). `message` is the console line for
// anything but Read, naming the demo as `shownName`:
//   "DEMO %s DOES NOT EXIST."
//   "DEMO FILE %s IS DAMAGED: <WHY>"
//   "DEMO FILE %s IS OF VERSION %u; THIS GAME PLAYS VERSION 1 TO 2 DEMOS."
DemoLoad loadDemoFile(const std::string& path, const std::string& shownName, Demo& out,
                      std::string& message);
