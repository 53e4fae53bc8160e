// Demos made into videos on the started program: the file read back with
// libavformat and libavcodec (codecs, size, frame rate, length, a sound
// track with sound in it, a picture as the game drew it), a part and a
// followed soldier, the look the player set (its pictures and its stereo),
// and the refusals that leave no file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/video_encoder.h"
#include "app/video_render.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "test_support.h"

#ifdef QF_HAVE_VIDEO
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#endif

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// The first two render tests depend on this number: 300 passes of 16 ms are 4800 ms, and 4800 * 60
// / 1000 gives the 288 pictures. A change here changes their expected counts and lengths too.
constexpr int kRecordedFrames = 300;  // 16 ms each: 4.8 s, 288 video frames

// Starts each test with a demo recorded a moment ago. SetUp() plays a short match with held keys,
// keeps its checksum in `saved` and ends it, so a test begins with no game running. Tests then
// render through renderDemo() or the console, and judge the result by the lines added to the
// console log and by the files left in `folder`.
class VideoRenderTest : public ::testing::Test {
public:
    void SetUp() override {
        startHeadlessProgram();
        // Set before the map is loaded, because request() looks for the recording as
        // Demos/LAST.DEM in this temporary folder.
        g_demosFolder = folder.path() + "/Demos";
        run("LOAD DATA\\MAPS\\ARENA.MAP");
        // Stops early if the match goes away, as a pass needs a running game to record.
        for (int i = 0; i < kRecordedFrames && theApp().game(); ++i) {
            headless::releaseAllKeys();
            // The direction changes every 40 passes: right for passes 0 to 39, left for 40 to 79,
            // and so on. The soldier keeps moving, so pictures from different times can be told
            // apart.
            headless::holdKey((i / 40) % 2 ? platform::VK_LEFT : platform::VK_RIGHT);
            // Fire is down on one pass in three. The keys are all released at the top of the loop,
            // so this gives separate presses and not one long hold.
            if (i % 3 == 0) headless::holdKey(platform::VK_SPACE);
            headless::advanceClock(16);
            runPass();
        }
        headless::releaseAllKeys();
        // Must come before END, after which there is no game to ask. A render of the whole demo
        // has to arrive at this same value.
        saved = theApp().game()->checksum();
        run("END");
    }
    void TearDown() override { freshProgram(); }

    // Executes a console line and returns just what it printed: the log's length is noted first
    // and everything after that point is copied. This holds as long as the log only grows while
    // the command runs. A silent command gives an empty list.
    Lines run(const std::string& line) {
        Console& console = *theApp().console();
        const size_t before = console.log().size();
        console.execute(line);
        return Lines(console.log().begin() + long(before), console.log().end());
    }
    // Builds a request for the whole recorded demo. The paths are the real files in the temporary
    // folder, while the "shown" names are what the console messages are expected to print. Tests
    // change the fields that differ.
    RenderRequest request(const std::string& out) const {
        RenderRequest r;
        r.demoPath = folder.path() + "/Demos/LAST.DEM";
        r.demoShown = "LAST.DEM";
        r.outPath = folder.path() + "/" + out;
        r.outShown = out;
        return r;
    }
    // Calls renderDemo() directly, without the RENDER command, and collects the log lines it adds
    // in the same way as run(). The outcome goes to `rendered`.
    Lines render(const RenderRequest& r, bool& rendered) {
        Console& console = *theApp().console();
        const size_t before = console.log().size();
        rendered = renderDemo(r);
        return Lines(console.log().begin() + long(before), console.log().end());
    }
    // The files in the test's folder but the demos.
    std::vector<std::string> videoFiles() const {
        std::vector<std::string> names;
        // The iterator does not go into subfolders and gives names in no fixed order, so the
        // result suits a check for no file or for a single one.
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (e.path().filename() != "Demos") names.push_back(e.path().filename().string());
        return names;
    }

    TempDir folder;
    uint32_t saved = 0;
};

#ifdef QF_HAVE_VIDEO

// What a test needs to know of a video file.
struct VideoFacts {
    // Both stay empty when the file can't be opened, or when it has no such stream that can be
    // decoded.
    std::string videoCodec, audioCodec;
    int width = 0, height = 0;
    AVRational frameRate{0, 1};
    // Counted by decoding every picture, not taken from the file's header, so a picture that is
    // announced but can't be decoded is not counted.
    int frames = 0;
    double audioSeconds = 0;
    double audioRms = 0;           // of every decoded sample, full scale 1
    double sideRms = 0;            // of (left - right) / 2 over the stereo frames
    // Empty if the video has no frame of that number; meanDifference() then answers 255.
    std::vector<uint8_t> picture;  // RGB24 of frame `wanted`
};

// Decodes the whole file once. Each packet goes to the decoder of its stream, take() collects what
// comes out, and an empty packet at the end brings out what the decoders still hold. `wanted`
// counts pictures from 0. A file that can't be opened gives the default facts, so the caller's
// checks fail on them.
VideoFacts readVideo(const std::string& path, int wanted) {
    VideoFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
    // Reads some way into the file to fill in stream details the header may lack, such as the
    // average frame rate used below.
    avformat_find_stream_info(format, nullptr);
    // Slot 0 is for video and slot 1 for sound. With one slot for each kind, the function is meant
    // for files with at most one stream of either.
    AVCodecContext* decoders[2] = {nullptr, nullptr};
    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) continue;
        const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        // A reference to the slot, so the context allocated next is stored in the array, where the
        // decoding, the flush and the freeing find it.
        AVCodecContext*& ctx = decoders[video ? 0 : 1];
        ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, par);
        avcodec_open2(ctx, codec, nullptr);
        if (video) {
            videoIndex = int(i);
            facts.videoCodec = avcodec_get_name(par->codec_id);
            facts.width = par->width;
            facts.height = par->height;
            facts.frameRate = format->streams[i]->avg_frame_rate;
        } else {
            audioIndex = int(i);
            facts.audioCodec = avcodec_get_name(par->codec_id);
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double squares = 0;
    long long samples = 0;
    double sideSquares = 0;
    long long sideFrames = 0;
    long long audioFrames = 0;
    // The 1 stands in when there is no sound, so that the division at the end gives 0 seconds and
    // not a division by zero.
    int audioRate = decoders[1] ? decoders[1]->sample_rate : 1;
    // Takes every frame the decoder has ready. The loop ends when the decoder wants more input or,
    // after the flush, has nothing left. One packet may give no frame or several, so this can't be
    // a single call.
    const auto take = [&](AVCodecContext* ctx, bool video) {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (video) {
                // The count is raised after this check, so here it is the number of the current
                // picture, starting at 0.
                if (facts.frames == wanted) {
                    // Source and target have the same size, so only the pixel format changes, from
                    // the codec's own to RGB.
                    SwsContext* sws =
                        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT,
                                       nullptr, nullptr, nullptr);
                    facts.picture.resize(size_t(frame->width) * frame->height * 3);
                    uint8_t* out[1] = {facts.picture.data()};
                    // Rows follow each other without padding, three bytes a pixel, the same layout
                    // gamePicture() builds. The two can then be compared byte by byte.
                    const int stride[1] = {frame->width * 3};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, out, stride);
                    sws_freeContext(sws);
                }
                ++facts.frames;
            } else {
                // nb_samples counts per channel, so the length comes out the same for mono and
                // stereo. Every format is counted here, while the loudness below needs floats.
                audioFrames += frame->nb_samples;
                // Planar or packed floats (AAC, Opus decoders give floats).
                const int channels = frame->ch_layout.nb_channels;
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                    // Sample n of channel c. Planar frames keep one array per channel; packed ones
                    // interleave them, so in stereo sample 2 of channel 1 is at 2 * 2 + 1 = 5.
                    const auto sample = [&](int c, int n) {
                        return planar ? reinterpret_cast<const float*>(frame->data[c])[n]
                                      : reinterpret_cast<const float*>(
                                            frame->data[0])[n * channels + c];
                    };
                    for (int c = 0; c < channels; ++c)
                        for (int n = 0; n < frame->nb_samples; ++n) {
                            const float v = sample(c, n);
                            squares += double(v) * v;
                            ++samples;
                        }
                    // A difference of sides exists only in stereo; with other layouts sideRms
                    // stays 0.
                    if (channels == 2)
                        for (int n = 0; n < frame->nb_samples; ++n) {
                            // Equal sides cancel to 0. A sample of 0.5 on the left and 0 on the
                            // right gives 0.25.
                            const double side = (double(sample(0, n)) - sample(1, n)) / 2;
                            sideSquares += side * side;
                            ++sideFrames;
                        }
                }
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        // An index still at -1 matches no packet, so packets of a missing or undecodable stream
        // are passed over.
        const bool video = packet->stream_index == videoIndex;
        if (video || packet->stream_index == audioIndex) {
            AVCodecContext* ctx = decoders[video ? 0 : 1];
            avcodec_send_packet(ctx, packet);
            // Emptying the decoder after each packet leaves it ready to accept the next one.
            take(ctx, video);
        }
        // Releases the packet's data before the next read reuses the packet; without it each read
        // would leak a buffer.
        av_packet_unref(packet);
    }
    for (int d = 0; d < 2; ++d)
        if (decoders[d]) {
            // A null packet tells the decoder that the stream has ended. Video decoders hold
            // pictures back to put them in display order, so without this the last ones would be
            // missing from the count.
            avcodec_send_packet(decoders[d], nullptr);
            take(decoders[d], d == 0);
        }
    facts.audioSeconds = double(audioFrames) / audioRate;
    facts.audioRms = samples ? std::sqrt(squares / double(samples)) : 0;
    facts.sideRms = sideFrames ? std::sqrt(sideSquares / double(sideFrames)) : 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext*& ctx : decoders) avcodec_free_context(&ctx);
    avformat_close_input(&format);
    return facts;
}

// The game's own picture after `passes` passes of the video's clock
// (16 and 17 ms in turn: 60 a second), as PLAYDEMO shows the demo.
std::vector<uint8_t> gamePicture(int passes, const std::string& demo = "LAST") {
    theApp().console()->execute("PLAYDEMO " + demo);
    for (int i = 0; i < passes; ++i) {
        // The difference of two rounded-down totals, so the rounding never adds up: at 60 a second
        // the steps are 16, 17, 17, and three of them make exactly 50 ms.
        headless::advanceClock(uint32_t((i + 1) * 1000 / kVideoFps - i * 1000 / kVideoFps));
        runPass();
    }
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kVideoHeight; ++y)
        for (int x = 0; x < kVideoWidth; ++x) {
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; they are stored in
            // that order to match the RGB24 picture of readVideo().
            const uint32_t p = headless::presentedPixel(x, y);
            rgb.push_back(uint8_t(p >> 16));
            rgb.push_back(uint8_t(p >> 8));
            rgb.push_back(uint8_t(p));
        }
    // Ends the playback so that the next PLAYDEMO or render starts without a game.
    theApp().endGame();
    return rgb;
}

// Mean distance per colour byte, from 0 for equal pictures to 255. Empty pictures or different
// sizes count as 255, so a frame that was never decoded fails the "near" checks.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

TEST_F(VideoRenderTest, AnMp4IsH264AndAacAt800x600And60FramesASecond) {
    bool rendered = false;
    const Lines said = render(request("MATCH.MP4"), rendered);
    ASSERT_TRUE(rendered) << (said.empty() ? "" : said.back());
    // 300 frames of 16 ms: 4.8 s, 288 pictures.
    ASSERT_FALSE(said.empty());
    // 288 pictures at 60 a second are 4.8 s, shown as 0:04 because the seconds are cut, not
    // rounded. The checksum is the recorded match's own, so the replay has reached the same state.
    EXPECT_EQ(said.back(), "RENDERED MATCH.MP4: 288 FRAMES, 0:04, CHECKSUM " + checksumText(saved));
    // The video is the one new file: no temporary file stays beside it.
    EXPECT_EQ(videoFiles(), std::vector<std::string>{"MATCH.MP4"});

    constexpr int kWanted = 150;
    const VideoFacts facts = readVideo(folder.path() + "/MATCH.MP4", kWanted);
    EXPECT_EQ(facts.videoCodec, "h264");
    EXPECT_EQ(facts.audioCodec, "aac");
    EXPECT_EQ(facts.width, 800);
    EXPECT_EQ(facts.height, 600);
    EXPECT_EQ(facts.frameRate.num, 60);
    EXPECT_EQ(facts.frameRate.den, 1);
    EXPECT_EQ(facts.frames, 288);
    // Sound is coded in blocks of many samples, so the decoded length need not be exactly that of
    // the pictures.
    EXPECT_NEAR(facts.audioSeconds, 4.8, 0.05);
    EXPECT_GT(facts.audioRms, 0.005) << "the shots are heard";

    // Picture 150 is the game's after 151 passes, as close as a lossy codec
    // keeps it; the game's picture 50 frames on is much further away.
    const std::vector<uint8_t> same = gamePicture(kWanted + 1);
    const std::vector<uint8_t> later = gamePicture(kWanted + 51);
    const double near = meanDifference(facts.picture, same);
    const double far = meanDifference(facts.picture, later);
    EXPECT_LT(near, 0.35);
    EXPECT_GT(far, near * 2) << "the frames differ enough to tell them apart";
}

// The render draws and mixes in the look the player set. Three seconds of a
// capture-the-flag match on a map wider than the screen, where the fight
// moves about the view: in MODERN the picture is the MODERN game's and each
// sound is heard from where it is, so the two sides differ; in CLASSIC both
// sides carry the same sound, up to what the lossy codec makes of it.
TEST_F(VideoRenderTest, ARenderDrawsAndMixesInTheLookThatIsSet) {
    // Picture 90 is 1.5 s in. The later picture for comparison takes 141 passes, still inside the
    // 181 frames of the cut.
    constexpr int kWanted = 90;
    // A relative path: the test has to run in the folder that contains tests/demos.
    fs::copy_file("tests/demos/CAPTURE.DEM", folder.path() + "/Demos/CAPTURE.DEM");
    const Lines cut = run("DEMOCUT CAPTURE 3 6 PART");
    ASSERT_EQ(cut.size(), 1u);
    // The cut's answer ends in an eight-character checksum. The line must be at least that long,
    // as size() - 8 would wrap around otherwise.
    const std::string checksum = cut[0].substr(cut[0].size() - 8);
    struct Rendered {
        VideoFacts video;
        std::vector<uint8_t> game, gameLater;
        std::string said;
    };
    // Renders the cut and takes the game's pictures for comparison, all in the look set at the
    // time of the call, so SET LOOK has to come first. The lambda returns a value, and ASSERT_
    // macros can't be used in such a function, hence EXPECT_TRUE.
    const auto renderInLook = [&](const char* out) {
        RenderRequest r = request(out);
        r.demoPath = folder.path() + "/Demos/PART.DEM";
        r.demoShown = "PART.DEM";
        bool rendered = false;
        Rendered result;
        const Lines said = render(r, rendered);
        EXPECT_TRUE(rendered);
        result.said = said.empty() ? "" : said.back();
        result.video = readVideo(r.outPath, kWanted);
        result.game = gamePicture(kWanted + 1, "PART");
        result.gameLater = gamePicture(kWanted + 51, "PART");
        return result;
    };
    ASSERT_EQ(run("GET LOOK"), Lines{"LOOK IS \"CLASSIC\""});
    const Rendered classic = renderInLook("CLASSIC.MP4");
    run("SET LOOK MODERN");
    const Rendered modern = renderInLook("MODERN.MP4");

    // The same world in either look: the same frames to the same checksum.
    const std::string result = "181 FRAMES, 0:03, CHECKSUM " + checksum;
    EXPECT_EQ(classic.said, "RENDERED CLASSIC.MP4: " + result);
    EXPECT_EQ(modern.said, "RENDERED MODERN.MP4: " + result);
    // As close to the game's picture as the codec keeps it (MODERN's finer
    // detail costs it more), and much closer than the picture 50 frames on.
    struct Look {
        const char* name;
        const Rendered& rendered;
        // The largest mean difference allowed between the video's picture and the game's in the
        // same look.
        double nearest;
    };
    for (const Look& look : {Look{"CLASSIC", classic, 0.35}, Look{"MODERN", modern, 3.0}}) {
        SCOPED_TRACE(look.name);
        const Rendered& r = look.rendered;
        const double near = meanDifference(r.video.picture, r.game);
        EXPECT_LT(near, look.nearest);
        EXPECT_GT(meanDifference(r.video.picture, r.gameLater), near * 2);
        EXPECT_GT(r.video.audioRms, 0.05) << "the fight is heard";
    }
    // The same moment in the two looks differs by more than 20 a byte, far above the 3.0 allowed
    // for a match.
    EXPECT_GT(meanDifference(modern.video.picture, classic.game), 20)
        << "MODERN is not drawn as CLASSIC";
    // Both limits are measured against the loudness of CLASSIC. If that is 0.1, its own side part
    // must be below 0.002 and MODERN's above 0.005.
    EXPECT_LT(classic.video.sideRms, classic.video.audioRms / 50) << "CLASSIC: both sides alike";
    EXPECT_GT(modern.video.sideRms, classic.video.audioRms / 20) << "MODERN: the sounds are panned";
}

TEST_F(VideoRenderTest, AWebmIsVp9AndOpus) {
    bool rendered = false;
    // Apart from its name the request is that of the MP4 test, so the extension alone picks the
    // container and both codecs.
    RenderRequest r = request("MATCH.WEBM");
    const Lines said = render(r, rendered);
    ASSERT_TRUE(rendered) << (said.empty() ? "" : said.back());
    const VideoFacts facts = readVideo(r.outPath, 0);
    EXPECT_EQ(facts.videoCodec, "vp9");
    EXPECT_EQ(facts.audioCodec, "opus");
    EXPECT_EQ(facts.frames, 288);
    EXPECT_GT(facts.audioRms, 0.005);
}

TEST_F(VideoRenderTest, APartRendersFromToAndFollowsTheChosenSoldier) {
    RenderRequest r = request("PART.MKV");
    r.part = true;
    r.fromMs = 1000;
    r.toMs = 3000;
    r.follow = 2;
    bool rendered = false;
    const Lines said = render(r, rendered);
    ASSERT_TRUE(rendered) << (said.empty() ? "" : said.back());
    const VideoFacts facts = readVideo(r.outPath, 0);
    EXPECT_EQ(facts.videoCodec, "h264");
    // 2 s of the demo at 60 frames a second, give or take the frame the
    // part's end falls in.
    EXPECT_NEAR(facts.frames, 120, 2);
    ASSERT_FALSE(said.empty());
    // rfind() with position 0 can match only at the very start, so this checks the beginning of
    // the line and leaves the count and length open.
    EXPECT_EQ(said.back().rfind("RENDERED PART.MKV: ", 0), 0u) << said.back();
    EXPECT_EQ(said.back().find(checksumText(saved)), std::string::npos)
        << "a part ends before the demo's end";
}

TEST_F(VideoRenderTest, ACutRendersFromItsFirstFrameToItsChecksum) {
    const Lines cut = run("DEMOCUT LAST 1 3 PART");
    ASSERT_EQ(cut.size(), 1u);
    const std::string checksum = cut[0].substr(cut[0].size() - 8);
    // Unlike the part above, PART.DEM is a demo of its own and is rendered whole, so the checksum
    // at its end is the one DEMOCUT printed.
    RenderRequest r = request("CUT.MP4");
    r.demoPath = folder.path() + "/Demos/PART.DEM";
    r.demoShown = "PART.DEM";
    bool rendered = false;
    const Lines said = render(r, rendered);
    ASSERT_TRUE(rendered);
    // 2 s: 125 frames of 16 ms, 120 pictures.
    EXPECT_EQ(said.back(), "RENDERED CUT.MP4: 120 FRAMES, 0:02, CHECKSUM " + checksum);
    EXPECT_EQ(readVideo(r.outPath, 0).frames, 120);
}

TEST_F(VideoRenderTest, TheConsoleRendersADemoOfTheDemoFolderBesideIt) {
    // Typed in the console, as a player does.
    Console& console = *theApp().console();
    console.open();
    // The console needs some passes to come down. The limit of 100 passes, 1.6 s of game time,
    // keeps a console that never opens from hanging the test.
    for (int i = 0; i < 100 && console.state() != Open; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_EQ(console.state(), Open);
    // Taken right before the command, so the difference below counts just the frames RENDER itself
    // presents.
    const int presented = headless::presentedFrames();
    const Lines said = run("RENDER LAST CLIP.MP4");
    ASSERT_GE(said.size(), 2u);
    // The message names the folder as DATA\DEMOS even though g_demosFolder points elsewhere; the
    // line after it gives the real absolute path.
    EXPECT_EQ(said[said.size() - 2],
              "RENDERED DATA\\DEMOS\\CLIP.MP4: 288 FRAMES, 0:04, CHECKSUM " + checksumText(saved));
    const std::string file = folder.path() + "/Demos/CLIP.MP4";
    EXPECT_EQ(said.back(), "WRITTEN TO " + fs::absolute(file).string());
    EXPECT_TRUE(fs::is_regular_file(file));
    // The window showed the progress each second of the video: at 1 to 4 s
    // of its 4.8, the last with five sixths of the bar done.
    EXPECT_EQ(headless::presentedFrames() - presented, 4);
    // Three points across the bar: x = 60 and x = 600 are in the finished part and share a colour,
    // x = 700 is beyond it. The unfinished part must also differ from the screen 16 pixels below.
    const uint32_t done = headless::presentedPixel(60, 304);
    EXPECT_EQ(headless::presentedPixel(600, 304), done);
    EXPECT_NE(headless::presentedPixel(700, 304), done);
    EXPECT_NE(headless::presentedPixel(700, 304), headless::presentedPixel(700, 320));
    EXPECT_EQ(console.state(), Opening) << "the console comes down again with the result";
    EXPECT_EQ(run("RENDER LAST ../CLIP.MP4"),
              Lines{"A DEMO NAME IS AT MOST 26 LETTERS, DIGITS, SPACES AND - _ ( ) ., WITHOUT "
                    "FOLDERS."});
    // The program plays on with its own sound device.
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    ASSERT_NE(theApp().game(), nullptr);
    headless::advanceClock(16);
    runPass();
    EXPECT_GT(headless::voiceCount(), 0);
}

#endif

// Runs in builds with and without video. Each refused request must print exactly one line, report
// failure, and leave neither a file nor a game.
TEST_F(VideoRenderTest, RefusalsSayWhyAndLeaveNoFile) {
    fs::create_directories(folder.path() + "/Demos");
    {
        std::FILE* f = std::fopen((folder.path() + "/Demos/JUNK.DEM").c_str(), "wb");
        std::fputs("junk", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        RenderRequest request;
        std::string said;
    };
    RenderRequest avi = request("MATCH.AVI");
    RenderRequest unwritable = request("NO/SUCH/FOLDER.MP4");
    RenderRequest junk = request("JUNK.MP4");
    junk.demoPath = folder.path() + "/Demos/JUNK.DEM";
    junk.demoShown = "JUNK.DEM";
    RenderRequest missing = request("MISSING.MP4");
    missing.demoPath = folder.path() + "/Demos/NONE.DEM";
    missing.demoShown = "NONE.DEM";
    RenderRequest backwards = request("BACK.MP4");
    backwards.part = true;
    // Start and end are equal, the smallest part that is refused: an empty part gets the same
    // message as a reversed one.
    backwards.fromMs = 3000;
    backwards.toMs = 3000;
    // Without video support every request gets the same answer, whatever else is wrong with it.
    const bool video = videoAvailable();
    const std::string none = "VIDEO IS NOT AVAILABLE IN THIS BUILD";
    const std::vector<Case> cases = {
        {"extension", avi, video ? "CAN'T RENDER MATCH.AVI: A VIDEO IS .MP4, .MKV OR .WEBM" : none},
        {"unwritable", unwritable,
         video ? "CAN'T RENDER NO/SUCH/FOLDER.MP4: IT CAN'T BE WRITTEN: NO SUCH FILE OR DIRECTORY"
               : none},
        {"damaged", junk, video ? "DEMO FILE JUNK.DEM IS DAMAGED: NOT A DEMO FILE" : none},
        {"missing", missing, video ? "DEMO NONE.DEM DOES NOT EXIST." : none},
        {"empty part", backwards,
         video ? "CAN'T RENDER BACK.MP4: THE PART ENDS BEFORE IT BEGINS" : none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool rendered = true;
        EXPECT_EQ(render(c.request, rendered), Lines{c.said});
        EXPECT_FALSE(rendered);
        // Checked after each case, so a file left behind is reported under the case that made it.
        // JUNK.DEM does not count, as videoFiles() skips the Demos folder.
        EXPECT_TRUE(videoFiles().empty());
        EXPECT_EQ(theApp().game(), nullptr);
    }
}

}  // namespace
