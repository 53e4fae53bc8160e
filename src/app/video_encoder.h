// A video file written with FFmpeg's libraries: 800x600 pictures at 60 frames
// a second and a stereo sound track, H.264 with AAC in .MP4 and .MKV, VP9
// with Opus in .WEBM. The encoders run on threads of their own; the caller
// hands over each picture as the game drew it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

// False in a build without FFmpeg's libraries.
bool videoAvailable();

// The container a file name asks for by its extension (any case); false for
// any other extension.
enum class VideoKind { Mp4, Mkv, Webm };
bool videoKindOf(const std::string& path, VideoKind& kind);

constexpr int kVideoWidth = 800;
constexpr int kVideoHeight = 600;
constexpr int kVideoFps = 60;

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Opens `path` for writing; false with the reason in `why`. The sound
    // comes at `audioRate` frames a second, two channels of signed 16 bits.
    bool open(const std::string& path, VideoKind kind, int audioRate, std::string& why);
    // The next picture (800x600, RGB565 or XRGB8888).
    bool addPicture(SDL_Surface* picture, std::string& why);
    // The next stretch of sound, interleaved.
    bool addSound(const int16_t* frames, size_t count, std::string& why);
    // Drains the encoders and writes the file's end.
    bool finish(std::string& why);

    struct State;

private:
    std::unique_ptr<State> s_;
};
