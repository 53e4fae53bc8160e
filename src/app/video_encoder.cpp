/*
 * Encodes pictures and sound into one file through FFmpeg; without QF_HAVE_VIDEO, stubs that
 * report failure take its place. open() builds the encoders, converters and file header inside a
 * State, which the other methods use, so it must succeed before they are called. A picture is
 * converted to YUV and goes straight to its encoder, while sound is resampled and waits in a queue
 * until a whole encoder frame is there. Packets from both encoders meet in the muxer. finish()
 * empties each stage in turn and writes the file's end, which destroying the object does not do.
 */
#include "app/video_encoder.h"

#include <SDL_pixels.h>
#include <SDL_surface.h>

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

#ifdef QF_HAVE_VIDEO
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#endif

bool videoKindOf(const std::string& path, VideoKind& kind) {
    const size_t dot = path.rfind('.');
    // A dot followed by a slash belongs to a folder: "clips.v2/match" has no extension and is
    // refused. On a false return `kind` is left as it was.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext == "MP4") {
        kind = VideoKind::Mp4;
    } else if (ext == "MKV") {
        kind = VideoKind::Mkv;
    } else if (ext == "WEBM") {
        kind = VideoKind::Webm;
    } else {
        return false;
    }
    return true;
}

#ifndef QF_HAVE_VIDEO

bool videoAvailable() { return false; }
// unique_ptr needs a complete State wherever it destroys one, so even the stub defines it before
// the destructor.
struct VideoEncoder::State {};
VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;
bool VideoEncoder::open(const std::string&, VideoKind, int, std::string& why) {
    why = "VIDEO IS NOT AVAILABLE IN THIS BUILD";
    return false;
}
bool VideoEncoder::addPicture(SDL_Surface*, std::string&) { return false; }
bool VideoEncoder::addSound(const int16_t*, size_t, std::string&) { return false; }
bool VideoEncoder::finish(std::string&) { return false; }

#else

namespace {

constexpr int kOutputRate = 48000;
// The encoders' threads: enough to keep up with the game's drawing, few
// enough to share the machine.
constexpr int kMaxEncoderThreads = 4;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string upper = text;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

int encoderThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown, which is taken as 2; a machine
    // reporting 16 gets 4.
    return std::clamp(int(n == 0 ? 2 : n), 1, kMaxEncoderThreads);
}

}  // namespace

bool videoAvailable() { return true; }

// Owns everything one output file needs. The pointers start null, so the destructor can run after
// open() has stopped at any step.
struct VideoEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SDL_Surface* wide = nullptr;    // a 16-bit picture widened to 32 bits
    std::vector<uint32_t> widened;  // XRGB by 16-bit value
    // Also the next picture's timestamp, in units of 1/60 second.
    int64_t pictures = 0;
    // Also the next sound frame's timestamp, in samples: 48000 is one second.
    int64_t soundFrames = 0;
    // The pixel format `scale` was made for, -1 before the first picture.
    int sourceFormat = -1;
    int audioRate = 0;
    bool headerWritten = false;

    // Only releases; it neither flushes the encoders nor writes a trailer. avformat_free_context
    // does not close the file, so that comes first; after a complete finish() `pb` is already null
    // and is skipped.
    ~State() {
        if (wide) SDL_FreeSurface(wide);
        sws_freeContext(scale);
        swr_free(&resample);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Writes every packet the encoder has ready.
    bool drain(AVCodecContext* codec, AVStream* stream, std::string& why) {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            // Both codes are normal ends: EAGAIN means the encoder wants more input, EOF that it
            // has been flushed and has nothing left.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                why = "THE ENCODER FAILED: " + errorText(got);
                return false;
            }
            // The encoder counts in its own time base, but the muxer may have chosen another for
            // the stream. Picture 30 at 1/60 second becomes 500 in a stream that counts
            // milliseconds.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, even on failure,
            // so the loop reuses it without an unref. It may hold packets back to order sound and
            // pictures by time.
            const int wrote = av_interleaved_write_frame(format, packet);
            if (wrote < 0) {
                why = "IT CAN'T BE WRITTEN: " + errorText(wrote);
                return false;
            }
        }
    }

    // Hands over one frame, then collects all the output that is ready, so that the encoder has
    // room for the next frame. A null frame starts the flush, after which drain() runs until EOF.
    bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& why) {
        const int sent = avcodec_send_frame(codec, frame);
        if (sent < 0 && sent != AVERROR_EOF) {
            why = "THE ENCODER FAILED: " + errorText(sent);
            return false;
        }
        return drain(codec, stream, why);
    }

    // Encodes whole encoder frames of sound from the queue (and at the end
    // the rest).
    bool encodeQueuedSound(bool last, std::string& why) {
        // A frame_size of 0 means the encoder takes any length, so 1024 is used. With that size,
        // 2500 queued samples make two frames, and 452 wait for the next call or, when `last` is
        // set, go out as a short frame.
        const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= size || (last && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may still refer to the previous buffer, so each round lets go of it and
            // gets a new one. The unref also clears the frame's fields, which is why they are all
            // set again.
            av_frame_unref(sound);
            sound->nb_samples = n;
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(sound, 0) < 0) {
                why = "OUT OF MEMORY";
                return false;
            }
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n);
            sound->pts = soundFrames;
            soundFrames += n;
            if (!send(audio, audioStream, sound, why)) return false;
        }
        return true;
    }
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

namespace {

// Copies a 16-bit picture into s.wide through a table of all 65536 pixel values. The table is
// built from the first such picture's format, so later 16-bit pictures of the same file must have
// that format too. The caller has already checked the size.
bool widen(VideoEncoder::State& s, SDL_Surface* surface) {
    if (!s.wide)
        s.wide = SDL_CreateRGBSurfaceWithFormat(0, kVideoWidth, kVideoHeight, 32,
                                                SDL_PIXELFORMAT_XRGB8888);
    if (!s.wide) return false;
    if (s.widened.empty()) {
        s.widened.resize(size_t(1) << 16);
        for (uint32_t v = 0; v < (1u << 16); ++v) {
            uint8_t r = 0, g = 0, b = 0;
            SDL_GetRGB(v, surface->format, &r, &g, &b);
            // For RGB565, the value 0xF800 is full red and is stored as 0x00FF0000.
            s.widened[v] = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = 0; y < kVideoHeight; ++y) {
        // Rows are found by pitch, since a surface may pad its rows beyond the width.
        const uint16_t* from = reinterpret_cast<const uint16_t*>(
            static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch));
        uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s.wide->pixels) +
                                                   size_t(y) * size_t(s.wide->pitch));
        for (int x = 0; x < kVideoWidth; ++x) to[x] = s.widened[from[x]];
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

}  // namespace

bool VideoEncoder::open(const std::string& path, VideoKind kind, int audioRate, std::string& why) {
    // The libraries' own chatter stays off the player's terminal.
    av_log_set_level(AV_LOG_ERROR);
    // A State left from an earlier open() is freed here. After a failure below, the half-built one
    // stays until the next open() or the destructor.
    s_ = std::make_unique<State>();
    State& s = *s_;
    s.audioRate = audioRate;
    const char* muxer = kind == VideoKind::Mp4   ? "mp4"
                        : kind == VideoKind::Mkv ? "matroska"
                                                 : "webm";
    if (avformat_alloc_output_context2(&s.format, nullptr, muxer, path.c_str()) < 0 || !s.format) {
        why = "THE CONTAINER CAN'T BE MADE";
        return false;
    }
    const bool webm = kind == VideoKind::Webm;
    // Looked up by name, so the result is null when the FFmpeg in use was built without that
    // encoder.
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(webm ? "libvpx-vp9" : "libx264");
    const AVCodec* audioCodec = avcodec_find_encoder_by_name(webm ? "libopus" : "aac");
    if (!videoCodec || !audioCodec) {
        why = std::string("THIS BUILD'S FFMPEG HAS NO ") + (webm ? "VP9 OR OPUS" : "H.264 OR AAC") +
              " ENCODER";
        return false;
    }

    s.video = avcodec_alloc_context3(videoCodec);
    s.video->width = kVideoWidth;
    s.video->height = kVideoHeight;
    // One tick is one picture, so addPicture() can use its running count as the timestamp.
    s.video->time_base = AVRational{1, kVideoFps};
    s.video->framerate = AVRational{kVideoFps, 1};
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most 120 pictures, or two seconds, lie between key frames, which bounds how far a player
    // must decode after a seek.
    s.video->gop_size = 2 * kVideoFps;
    s.video->thread_count = encoderThreads();
    if (webm) {
        av_opt_set(s.video->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(s.video->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(s.video->priv_data, "row-mt", 1, 0);
        av_opt_set_int(s.video->priv_data, "crf", 32, 0);
        // For VP9, a bit rate of 0 makes crf a constant quality target rather than a limit under a
        // bit rate.
        s.video->bit_rate = 0;
    } else {
        av_opt_set(s.video->priv_data, "preset", "veryfast", 0);
        av_opt_set(s.video->priv_data, "crf", "20", 0);
    }
    // Some containers, MP4 among them, keep the codec's headers once in the file header instead of
    // in the stream. The flag must be set before avcodec_open2, here and for the sound.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(s.video, videoCodec, nullptr);
    if (r < 0) {
        why = "THE VIDEO ENCODER CAN'T BE OPENED: " + errorText(r);
        return false;
    }

    s.audio = avcodec_alloc_context3(audioCodec);
    s.audio->sample_rate = kOutputRate;
    // Takes the first sample format the encoder lists; the resampler and the queue below are set
    // up for the same one.
    s.audio->sample_fmt = audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&s.audio->ch_layout, 2);
    s.audio->bit_rate = 128000;
    s.audio->time_base = AVRational{1, kOutputRate};
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(s.audio, audioCodec, nullptr);
    if (r < 0) {
        why = "THE SOUND ENCODER CAN'T BE OPENED: " + errorText(r);
        return false;
    }

    s.videoStream = avformat_new_stream(s.format, nullptr);
    s.audioStream = avformat_new_stream(s.format, nullptr);
    if (!s.videoStream || !s.audioStream) {
        why = "OUT OF MEMORY";
        return false;
    }
    // Copied only after both encoders are open, because opening fills in the codec headers that
    // the container stores.
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->avg_frame_rate = s.video->framerate;
    avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
    s.audioStream->time_base = s.audio->time_base;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    // Converts the game's interleaved 16-bit stereo to the encoder's format and rate. At 44100 a
    // second, the 735 frames that go with one picture become 800.
    if (swr_alloc_set_opts2(&s.resample, &s.audio->ch_layout, s.audio->sample_fmt, kOutputRate,
                            &stereo, AV_SAMPLE_FMT_S16, audioRate, 0, nullptr) < 0 ||
        swr_init(s.resample) < 0) {
        why = "THE SOUND CAN'T BE RESAMPLED";
        return false;
    }
    // Room for one second to begin with; av_audio_fifo_write enlarges the queue when more comes.
    s.fifo = av_audio_fifo_alloc(s.audio->sample_fmt, 2, kOutputRate);
    s.picture = av_frame_alloc();
    s.sound = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.fifo || !s.picture || !s.sound || !s.packet) {
        why = "OUT OF MEMORY";
        return false;
    }
    s.picture->format = s.video->pix_fmt;
    s.picture->width = kVideoWidth;
    s.picture->height = kVideoHeight;
    if (av_frame_get_buffer(s.picture, 0) < 0) {
        why = "OUT OF MEMORY";
        return false;
    }

    // The file is opened only once the encoders and converters are ready, so a failure before this
    // point leaves an existing file at `path` untouched.
    r = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        why = "IT CAN'T BE WRITTEN: " + errorText(r);
        return false;
    }
    // The muxer may replace the streams' time bases here, which is why drain() reads them from the
    // stream for each packet.
    r = avformat_write_header(s.format, nullptr);
    if (r < 0) {
        why = "IT CAN'T BE WRITTEN: " + errorText(r);
        return false;
    }
    s.headerWritten = true;
    return true;
}

bool VideoEncoder::addPicture(SDL_Surface* surface, std::string& why) {
    State& s = *s_;
    // The scaler and widen() both work with the fixed size, so any other is refused before pixels
    // are read.
    if (!surface || surface->w != kVideoWidth || surface->h != kVideoHeight) {
        why = "THE PICTURE IS NOT 800X600";
        return false;
    }
    // A 16-bit picture is widened to 8 bits a channel as SDL reads its
    // pixels (its high bits repeated: white stays white).
    if (surface->format->BytesPerPixel == 2) {
        if (!widen(s, surface)) {
            why = "OUT OF MEMORY";
            return false;
        }
        // Only the local pointer changes: the caller keeps its surface, and s.wide is reused for
        // the next picture.
        surface = s.wide;
    }
    // An XRGB8888 pixel lies in memory as B, G, R, X on a little-endian machine, the order FFmpeg
    // calls BGR0.
    const int source = AV_PIX_FMT_BGR0;
    // Made at the first picture and then kept, as the source format is the same each time. Both
    // sizes are equal, so the scaler only converts colours.
    if (!s.scale || s.sourceFormat != source) {
        sws_freeContext(s.scale);
        s.scale =
            sws_getContext(kVideoWidth, kVideoHeight, AVPixelFormat(source), kVideoWidth,
                           kVideoHeight, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        s.sourceFormat = source;
        if (!s.scale) {
            why = "THE PICTURE CAN'T BE CONVERTED";
            return false;
        }
    }
    // The encoder may still hold the previous picture's buffer; in that case this gives the frame
    // a buffer of its own, so that writing does not alter a picture waiting to be encoded.
    if (av_frame_make_writable(s.picture) < 0) {
        why = "OUT OF MEMORY";
        return false;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const uint8_t* planes[1] = {static_cast<const uint8_t*>(surface->pixels)};
    const int strides[1] = {surface->pitch};
    sws_scale(s.scale, planes, strides, 0, kVideoHeight, s.picture->data, s.picture->linesize);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Time comes from the count alone: each picture lasts 1/60 second, whenever the call is made.
    s.picture->pts = s.pictures++;
    return s.send(s.video, s.videoStream, s.picture, why);
}

bool VideoEncoder::addSound(const int16_t* frames, size_t count, std::string& why) {
    State& s = *s_;
    // An upper bound that includes what the resampler still holds; `got` below is the real number.
    // `count` is in stereo frames, so `frames` holds twice as many values.
    const int outCount = swr_get_out_samples(s.resample, int(count));
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, std::max(outCount, 1),
                                           s.audio->sample_fmt, 0) < 0) {
        why = "OUT OF MEMORY";
        return false;
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(frames)};
    const int got = swr_convert(s.resample, converted, outCount, in, int(count));
    if (got > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(converted), got);
    // The samples are one block, reached through the first pointer, and the pointer array is
    // another, so two frees are needed.
    av_freep(&converted[0]);
    av_freep(&converted);
    return s.encodeQueuedSound(false, why);
}

bool VideoEncoder::finish(std::string& why) {
    State& s = *s_;
    // What the resampler still holds, then every encoder drained.
    uint8_t** converted = nullptr;
    const int rest = swr_get_out_samples(s.resample, 0);
    if (rest > 0 && av_samples_alloc_array_and_samples(&converted, nullptr, 2, rest,
                                                       s.audio->sample_fmt, 0) >= 0) {
        // A null input asks the resampler for the samples it held back while waiting for more.
        const int got = swr_convert(s.resample, converted, rest, nullptr, 0);
        if (got > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(converted), got);
        av_freep(&converted[0]);
        av_freep(&converted);
    }
    // The order matters: the resampler's rest must be in the queue before the queue is emptied,
    // and both encoders must be flushed before the trailer, after which no packet may follow.
    // Flushed encoders accept no more frames, so nothing can be added after this.
    if (!s.encodeQueuedSound(true, why)) return false;
    if (!s.send(s.video, s.videoStream, nullptr, why)) return false;
    if (!s.send(s.audio, s.audioStream, nullptr, why)) return false;
    const int r = av_write_trailer(s.format);
    if (r < 0) {
        why = "IT CAN'T BE WRITTEN: " + errorText(r);
        return false;
    }
    // Closed here rather than left to the destructor so that an error in the last write to disk is
    // reported. The call sets `pb` to null, which keeps the destructor from closing it again.
    if (avio_closep(&s.format->pb) < 0) {
        why = "IT CAN'T BE WRITTEN";
        return false;
    }
    return true;
}

#endif
