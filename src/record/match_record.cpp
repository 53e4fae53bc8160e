/*
 * Packs the frames of a match into a compact byte log, reads them back, and connects that log to a
 * running Game. The log writes what changed since the frame before, and folds stretches where
 * nothing happened into runs of two bits a frame. Writer and reader both carry the last delta and
 * the last buttons along, so frames can be read just in order from the start, and both sides must
 * update that state alike. For recording, beginRecording comes first, then liveFrame for each
 * frame, then stop; newMatchFromStart builds the match that a replay starts from.
 */
#include "record/match_record.h"

#include <cstring>
#include <memory>

#include "game/game.h"

namespace {

// Which parts follow the flag byte, in this order. A part left out means the same delta, settings
// and buttons as before, no slot changes, or nobody aiming.
enum FrameFlag : uint8_t {
    kFrameDelta = 1 << 0,
    kFrameSettings = 1 << 1,
    kFrameSlotChanges = 1 << 2,
    kFrameInputs = 1 << 3,
    kFrameAims = 1 << 4,
    kFrameRun = 1 << 5,  // alone: a run of quiet frames
};
// kFrameRun is left out on purpose: it is matched as a whole byte, so combined with another flag
// it counts as unknown.
constexpr uint8_t kKnownFrameFlags =
    kFrameDelta | kFrameSettings | kFrameSlotChanges | kFrameInputs | kFrameAims;
constexpr size_t kAimBytes = 4;
constexpr uint32_t kMaxQuietDelta = 3;        // fits 2 bits
constexpr uint32_t kMaxRunFrames = 0xFFFFFF;  // fits the 3-byte count
constexpr int kRunCountBytes = 3;
constexpr int kRunDeltasPerByte = 4;

// Bit i stands for slot i, so slots 0 and 1 aiming give 3.
uint32_t aimingSlots(const FrameRecord& f) {
    uint32_t mask = 0;
    for (int i = 0; i < kMaxHumans; ++i)
        if (f.input[i].aiming) mask |= 1u << i;
    return mask;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. A
// negative setting, cast to unsigned, takes the full five bytes.
void putVarint(std::vector<uint8_t>& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

// Buttons held down unchanged are no difference, but an event is one even if the same event came a
// frame earlier.
bool inputsDifferFrom(const FrameRecord& f, const uint8_t* lastButtons) {
    for (int i = 0; i < kMaxHumans; ++i)
        if (f.input[i].eventCount != 0 || f.input[i].buttons != lastButtons[i]) return true;
    return false;
}

}  // namespace

// A quiet frame joins the open run, or opens one; false when it is not quiet.
bool FrameLog::appendToRun(uint32_t delta) {
    // A longer delta does not fit two bits, so the caller writes a full frame instead.
    if (delta > kMaxQuietDelta) return false;
    // A run opens with its flag byte and three count bytes, filled in below. A full run is
    // followed by a new one, as the count has 24 bits.
    if (!runOpen_ || runCount_ >= kMaxRunFrames) {
        runOpen_ = true;
        // Kept as an index, since the vector may move its storage as it grows.
        runStart_ = bytes_.size();
        runCount_ = 0;
        bytes_.push_back(kFrameRun);
        bytes_.insert(bytes_.end(), kRunCountBytes, 0);
    }
    // Each fourth frame starts a new byte, and the deltas fill it from the low bits up: 1, 2, 3, 0
    // give 0x39.
    if (runCount_ % kRunDeltasPerByte == 0) bytes_.push_back(0);
    bytes_.back() |= uint8_t(delta << (2 * (runCount_ % kRunDeltasPerByte)));
    ++runCount_;
    // The count is rewritten after each frame, low byte first (300 is 2C 01 00), so the log is
    // complete at any moment and a run needs no closing step.
    for (int i = 0; i < kRunCountBytes; ++i)
        bytes_[runStart_ + 1 + i] = uint8_t(runCount_ >> (8 * i));
    // The reader does the same in a run, so the next full frame can leave out an equal delta. The
    // buttons need no update, as a quiet frame has the same ones.
    lastDelta_ = delta;
    ++frames_;
    return true;
}

void FrameLog::append(const FrameRecord& f) {
    // The first frame is never quiet, so it goes out in full with its delta.
    const bool quiet = frames_ != 0 && !f.settingsChanged && f.slotChangeCount == 0 &&
                       !inputsDifferFrom(f, lastButtons_) && aimingSlots(f) == 0;
    if (quiet && appendToRun(f.delta)) return;
    // A full frame ends the run. Were it left open, the next quiet frame could add its bits to the
    // last byte of this frame.
    runOpen_ = false;
    uint8_t flags = 0;
    if (frames_ == 0 || f.delta != lastDelta_) flags |= kFrameDelta;
    if (f.settingsChanged) flags |= kFrameSettings;
    if (f.slotChangeCount != 0) flags |= kFrameSlotChanges;
    if (inputsDifferFrom(f, lastButtons_)) flags |= kFrameInputs;
    const uint32_t aiming = aimingSlots(f);
    if (aiming != 0) flags |= kFrameAims;
    bytes_.push_back(flags);
    if (flags & kFrameDelta) putVarint(bytes_, f.delta);
    if (flags & kFrameSettings)
        for (int32_t v : f.settings.values) putVarint(bytes_, uint32_t(v));
    if (flags & kFrameSlotChanges) {
        bytes_.push_back(f.slotChangeCount);
        for (int i = 0; i < f.slotChangeCount; ++i) {
            bytes_.push_back(f.slotChanges[i].slot);
            bytes_.push_back(f.slotChanges[i].kind);
        }
    }
    if (flags & kFrameInputs) {
        // The mask names the slots with a button down or an event, not those that changed. A slot
        // that lets go of its last button is told by being absent, so a mask of 0 is meaningful
        // here.
        uint32_t mask = 0;
        for (int i = 0; i < kMaxHumans; ++i)
            if (f.input[i].buttons != 0 || f.input[i].eventCount != 0) mask |= 1u << i;
        putVarint(bytes_, mask);
        for (int i = 0; i < kMaxHumans; ++i) {
            if (!(mask & (1u << i))) continue;
            const PlayerInput& in = f.input[i];
            bytes_.push_back(in.buttons);
            bytes_.push_back(in.eventCount);
            for (int e = 0; e < in.eventCount; ++e) bytes_.push_back(in.events[e]);
        }
    }
    if (flags & kFrameAims) {
        putVarint(bytes_, aiming);
        for (int i = 0; i < kMaxHumans; ++i) {
            if (!(aiming & (1u << i))) continue;
            const PlayerInput& in = f.input[i];
            // Both coordinates are 16 bits, low byte first: 0x1234 is written as 34 12. Together
            // they make the kAimBytes the reader steps over.
            bytes_.push_back(uint8_t(in.aimX));
            bytes_.push_back(uint8_t(in.aimX >> 8));
            bytes_.push_back(uint8_t(in.aimY));
            bytes_.push_back(uint8_t(in.aimY >> 8));
        }
    }
    // Updated last, since the flags above compare against the frame before.
    lastDelta_ = f.delta;
    for (int i = 0; i < kMaxHumans; ++i) lastButtons_[i] = f.input[i].buttons;
    ++frames_;
}

// Resets what the packing of the next frame depends on. runStart_ may keep its old value, as
// opening a run sets it.
void FrameLog::clear() {
    bytes_.clear();
    frames_ = 0;
    lastDelta_ = 0;
    runOpen_ = false;
    runCount_ = 0;
    std::memset(lastButtons_, 0, sizeof lastButtons_);
}

// Takes the bytes over without looking at them; parseDemo has run each frame through a FrameReader
// before it calls this.
void FrameLog::adopt(std::vector<uint8_t> bytes, size_t frameCount) {
    clear();
    bytes_ = std::move(bytes);
    frames_ = frameCount;
    // Appending after adopting would need the last frame's state; a log read
    // from a file is only ever replayed, so appending starts a fresh context.
}

// The inverse of putVarint. False means error is set; the bytes already read are not given back,
// so reading can't resume after a failure.
bool FrameReader::varint(uint32_t& out) {
    out = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (p_ == end_) {
            error = "A FRAME IS CUT SHORT";
            return false;
        }
        const uint8_t b = *p_++;
        // The fifth byte starts at bit 28 and has room for four more bits, so bits 4 to 6 would
        // fall outside 32.
        if (shift == 28 && (b & 0x70) != 0) {
            error = "A NUMBER IS TOO LARGE";
            return false;
        }
        out |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    // Reached when the fifth byte still says that more follow.
    error = "A NUMBER IS TOO LARGE";
    return false;
}

// Called with the flag byte already passed. It proves the whole run is there and moves p_ behind
// it, while next() hands out its frames from runBits_.
bool FrameReader::startRun() {
    if (size_t(end_ - p_) < size_t(kRunCountBytes)) {
        error = "A FRAME IS CUT SHORT";
        return false;
    }
    uint32_t count = 0;
    for (int i = 0; i < kRunCountBytes; ++i) count |= uint32_t(*p_++) << (8 * i);
    if (count == 0) {
        error = "A RUN OF FRAMES IS EMPTY";
        return false;
    }
    // Rounded up to whole bytes: 5 frames need (5 + 3) / 4 = 2.
    const size_t bytes = (size_t(count) + kRunDeltasPerByte - 1) / kRunDeltasPerByte;
    if (size_t(end_ - p_) < bytes) {
        error = "A FRAME IS CUT SHORT";
        return false;
    }
    runBits_ = p_;
    p_ += bytes;
    runLeft_ = count;
    runIndex_ = 0;
    return true;
}

bool FrameReader::next(FrameRecord& f) {
    // Starts from an empty record, so parts the frame does not carry are not left over from the
    // last call.
    f = FrameRecord{};
    // A new run is looked for once the open one is used up, because p_ already stands behind that
    // run.
    if (runLeft_ == 0 && p_ != end_ && *p_ == kFrameRun) {
        ++p_;
        if (!startRun()) return false;
    }
    if (runLeft_ != 0) {
        const uint8_t byte = runBits_[runIndex_ / kRunDeltasPerByte];
        // Frame 5 of a run, counted from 0, is in byte 1 at bits 2 and 3. No bounds check is
        // needed, as startRun made sure of the bytes.
        f.delta = (byte >> (2 * (runIndex_ % kRunDeltasPerByte))) & kMaxQuietDelta;
        ++runIndex_;
        --runLeft_;
        for (int i = 0; i < kMaxHumans; ++i) f.input[i].buttons = lastButtons_[i];
        lastDelta_ = f.delta;
        return true;
    }
    if (p_ == end_) {
        error = "A FRAME IS CUT SHORT";
        return false;
    }
    const uint8_t flags = *p_++;
    if (flags & ~kKnownFrameFlags) {
        error = "A FRAME HAS UNKNOWN PARTS";
        return false;
    }
    f.delta = lastDelta_;
    // The mask binds tighter than &&, so the number is read just when the flag is set.
    if (flags & kFrameDelta && !varint(f.delta)) return false;
    if (f.delta > kMaxFrameDeltaMs) {
        error = "A FRAME IS LONGER THAN TEN MINUTES";
        return false;
    }
    if (flags & kFrameSettings) {
        f.settingsChanged = true;
        for (int32_t& v : f.settings.values) {
            uint32_t u = 0;
            if (!varint(u)) return false;
            v = int32_t(u);
        }
    }
    if (flags & kFrameSlotChanges) {
        if (p_ == end_) {
            error = "A FRAME IS CUT SHORT";
            return false;
        }
        const uint8_t count = *p_++;
        // Zero is refused too: the writer leaves the flag out when there are no changes.
        if (count == 0 || count > kMaxHumans) {
            error = "A FRAME HAS TOO MANY SLOT CHANGES";
            return false;
        }
        if (size_t(end_ - p_) < size_t(count) * 2) {
            error = "A FRAME IS CUT SHORT";
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uint8_t slot = *p_++;
            const uint8_t kind = *p_++;
            if (slot >= kMaxHumans || (kind != kSlotJoin && kind != kSlotLeave)) {
                error = "A SLOT CHANGE IS NOT VALID";
                return false;
            }
            f.addSlotChange(slot, kind);
        }
    }
    if (flags & kFrameInputs) {
        uint32_t mask = 0;
        if (!varint(mask)) return false;
        // Any bit at kMaxHumans or above names no slot, and the loop below would silently pass
        // over it.
        if (mask >> kMaxHumans) {
            error = "AN INPUT NAMES A SLOT THAT DOES NOT EXIST";
            return false;
        }
        for (int i = 0; i < kMaxHumans; ++i) {
            if (!(mask & (1u << i))) continue;
            if (size_t(end_ - p_) < 2) {
                error = "A FRAME IS CUT SHORT";
                return false;
            }
            PlayerInput& in = f.input[i];
            in.buttons = *p_++;
            const uint8_t count = *p_++;
            // The count is checked before its events are read and added to the input.
            if (count > kMaxEventsPerFrame) {
                error = "A FRAME HAS TOO MANY EVENTS";
                return false;
            }
            if (size_t(end_ - p_) < count) {
                error = "A FRAME IS CUT SHORT";
                return false;
            }
            for (int e = 0; e < count; ++e) {
                const uint8_t code = *p_++;
                // Valid codes run from 1 to kEventCount - 1.
                if (code == 0 || code >= kEventCount) {
                    error = "AN EVENT IS NOT VALID";
                    return false;
                }
                in.addEvent(code);
            }
        }
    } else {
        // Without the inputs part the buttons are held as before; with it, slots missing from the
        // mask hold none.
        for (int i = 0; i < kMaxHumans; ++i) f.input[i].buttons = lastButtons_[i];
    }
    if (flags & kFrameAims) {
        uint32_t mask = 0;
        if (!varint(mask)) return false;
        // An empty mask is refused here, unlike for inputs, because the writer sets the flag just
        // when somebody aims.
        if (mask == 0 || (mask >> kMaxHumans)) {
            error = "AN AIM NAMES A SLOT THAT DOES NOT EXIST";
            return false;
        }
        for (int i = 0; i < kMaxHumans; ++i) {
            if (!(mask & (1u << i))) continue;
            if (size_t(end_ - p_) < kAimBytes) {
                error = "A FRAME IS CUT SHORT";
                return false;
            }
            PlayerInput& in = f.input[i];
            in.aiming = true;
            in.aimX = uint16_t(p_[0] | (p_[1] << 8));
            in.aimY = uint16_t(p_[2] | (p_[3] << 8));
            p_ += kAimBytes;
        }
    }
    // Must match what append keeps after a frame, or the deltas and buttons left out of later
    // frames would come back wrong.
    lastDelta_ = f.delta;
    for (int i = 0; i < kMaxHumans; ++i) lastButtons_[i] = f.input[i].buttons;
    return true;
}

// The caller owns the Game returned and must delete it. If the map does not load, the result is
// null and why holds the reason.
Game* newMatchFromStart(const MatchStart& start, std::string& why) {
    Game* game = new Game(0, start.twoPlayer, start.startClock);
    if (game->loadMapFromMemory(start.mapBytes.data(), start.mapBytes.size()) !=
        MapLoadResult::Loaded) {
        why = game->loadError.empty() ? std::string("THE MAP IS DAMAGED") : game->loadError;
        delete game;
        return nullptr;
    }
    game->drivenByRecord = true;
    game->applySettings(start.settings);
    // Set after the map and the settings, so that nothing drawn while these are put in place can
    // shift the match's random sequence.
    game->core.random.setState(start.randomState);
    // Bit i of the slot mask decides slot i: 0x0003 joins slots 0 and 1 and leaves the others out.
    for (int i = 0; i < kMaxHumans; ++i) game->humans[i].joined = (start.humanSlots >> i) & 1;
    return game;
}

void MatchRecording::liveFrame(FrameRecord& record, const MatchSettings& now,
                               uint64_t randomState) {
    if (!active) return;
    if (!started) {
        // The generator as the first frame finds it: whatever drew from it
        // between the map's loading and now is outside the match.
        started = true;
        start.randomState = randomState;
        start.settings = now;
        // The opening settings belong to the start, so the first frame does not record them again
        // as a change.
        lastSettings = start.settings;
    }
    // The caller's record is marked before it is packed. Settings that stay the same cost nothing
    // in the log.
    if (now != lastSettings) {
        record.settingsChanged = true;
        record.settings = now;
        lastSettings = now;
    }
    frames.append(record);
}

// Does nothing unless a recording is running, so a second call keeps the checksum taken at the
// first.
void MatchRecording::stop(const Game& game) {
    if (!active) return;
    active = false;
    stopped = true;
    checksum = game.checksum();
}

// Makes the recorder at the first call and returns the same one afterwards. The Game owns it, so
// the reference must not outlive the Game.
MatchRecording& recordingOf(Game& game) {
    if (!game.recorder) game.recorder = std::make_unique<MatchRecording>();
    // A Game's recorder is only ever made here.
    return static_cast<MatchRecording&>(*game.recorder);
}

void beginRecording(Game& game) {
    MatchRecording& r = recordingOf(game);
    // Drops an earlier recording, with its frames and flags, while the object itself stays in
    // place.
    r = MatchRecording{};
    r.active = true;
    r.start.mapBytes = game.mapBytes;
    r.start.startClock = game.startClock;
    r.start.twoPlayer = game.twoPlayer();
    // Notes who has joined by now. The settings and the random state are left for the first
    // liveFrame to fill in.
    for (int i = 0; i < kMaxHumans; ++i)
        if (game.humans[i].joined) r.start.humanSlots |= uint16_t(1u << i);
}
