// Little-endian reading and writing of the map file's 4-byte fields, whatever
// the byte order of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace le {

inline void putU32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}
inline void putI32(uint8_t* at, int32_t v) { putU32(at, uint32_t(v)); }
inline void putF32(uint8_t* at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(at, bits);
}

inline uint32_t getU32(const uint8_t* at) {
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) |
           (uint32_t(at[3]) << 24);
}
inline int32_t getI32(const uint8_t* at) { return int32_t(getU32(at)); }
inline float getF32(const uint8_t* at) {
    uint32_t bits = getU32(at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Reads a file's bytes front to back; every read says whether the bytes were
// there, so that a reader never looks past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size) : at_(bytes), left_(size) {}
    size_t remaining() const { return left_; }
    // The next n bytes, or nullptr when the file ends first.
    const uint8_t* take(size_t n) {
        if (n > left_) return nullptr;
        const uint8_t* p = at_;
        at_ += n;
        left_ -= n;
        return p;
    }
    bool u32(uint32_t& v) {
        const uint8_t* p = take(4);
        if (!p) return false;
        v = getU32(p);
        return true;
    }

private:
    const uint8_t* at_;
    size_t left_;
};

}  // namespace le
