/*
 * Plays a demo through the program's ordinary passes on a platform of the render's own and hands
 * each pass's pictures and sound to a VideoEncoder. renderDemo refuses bad requests first, then
 * lets a RenderMode swap the platform, starts the demo and leaves the loop to runRenderPasses. The
 * clock and present hooks take no context, so they share one static RenderPlatform with that loop.
 * The video grows in a partial file that gets its real name only after the encoder has finished.
 * The command line and the console each build their own RenderRequest.
 */
#include "app/video_render.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "app/application.h"
#include "app/demo_player.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/video_encoder.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/capture_audio.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "sound/sound_effect.h"

namespace {

constexpr const char* kNotAvailable = "VIDEO IS NOT AVAILABLE IN THIS BUILD";

// The render's platform: the backend it replaced, with a clock that moves
// one video frame per pass, a present that hands the picture to the
// encoder, and the capture device for sound.
struct RenderPlatform {
    platform::Backend backend{};
    const platform::Backend* replaced = nullptr;
    uint32_t clockStart = 0;
    uint64_t frames = 0;  // passes run: the clock stands at frame `frames`
    VideoEncoder* encoder = nullptr;
    bool capturing = false;
    // Pictures the encoder accepted, as against passes run: the reported frame count and length
    // come from this.
    uint64_t pictures = 0;
    // Set when the encoder refuses a picture. A present returns nothing, so the pass loop looks
    // here after each pass.
    bool failed = false;
    std::string why;
    // The pictures of the progress in the window, presented in turn: one
    // may still be shown while the other is drawn.
    std::unique_ptr<Sprite> progress[2];
    int nextProgress = 0;
};

RenderPlatform& renderPlatform() {
    static RenderPlatform p;
    return p;
}

uint32_t renderClock() {
    const RenderPlatform& p = renderPlatform();
    // Worked out from the whole count and not by adding steps, so rounding never builds up: at 60
    // frames a second the clock stands 16, 33 and then 50 ms after its start.
    return p.clockStart + uint32_t(p.frames * 1000 / kVideoFps);
}

void renderPresent(SDL_Surface* picture) {
    RenderPlatform& p = renderPlatform();
    // Pictures are dropped while capturing is off, which keeps those of a seek or of the game's
    // ending out of the video. After a failure nothing more is offered to the encoder.
    if (!p.capturing || p.failed || !p.encoder) return;
    if (!p.encoder->addPicture(picture, p.why)) {
        p.failed = true;
        return;
    }
    ++p.pictures;
}

// Swallows requests to change the present wait, so they don't reach the replaced backend.
void noPresentWait(bool) {}

// Swaps the render's platform in for its life: the sounds are made again on
// the capture device, and again on the program's own afterwards.
class RenderMode {
public:
    RenderMode() {
        RenderPlatform& p = renderPlatform();
        p.replaced = &platform::backend();
        // Copied whole before the hooks are set, so whatever isn't overridden here still goes to
        // the replaced backend.
        p.backend = *p.replaced;
        p.backend.clockMs = renderClock;
        p.backend.present = renderPresent;
        p.backend.setPresentWait = noPresentWait;
        platform::capture::installInto(p.backend);
        // The render's clock goes on from the real one's present value, so time doesn't jump at
        // the swap.
        p.clockStart = p.replaced->clockMs();
        p.frames = 0;
        p.pictures = 0;
        p.failed = false;
        p.capturing = false;
        p.why.clear();
        // The order matters: the sounds go before their device, both while the old backend is
        // still in place, and they are loaded again only once the new backend is set.
        assets::releaseSounds();
        closeSoundDevice();
        platform::setBackend(p.backend);
        platform::capture::reset();
        assets::loadSounds();
        // The last frame's time is put on the new clock, or the first pass would measure its step
        // between two different clocks.
        g_previousFrameTime = platform::clockMs();
    }
    // Undoes the constructor in the same order: sounds and device go while the capture backend is
    // still set, then the old backend returns and the sounds are loaded on it. The progress
    // pictures are freed here because the static RenderPlatform would keep them.
    ~RenderMode() {
        RenderPlatform& p = renderPlatform();
        assets::releaseSounds();
        closeSoundDevice();
        platform::setBackend(*p.replaced);
        assets::loadSounds();
        p.encoder = nullptr;
        p.capturing = false;
        for (std::unique_ptr<Sprite>& picture : p.progress) picture.reset();
        g_previousFrameTime = platform::clockMs();
    }
    RenderMode(const RenderMode&) = delete;
    RenderMode& operator=(const RenderMode&) = delete;
};

// Sound frames of video frame `i`: the frames from its start to the next one's.
size_t soundFramesOf(uint64_t i) {
    const uint64_t rate = platform::capture::kRate;
    // A difference of two rounded-down positions, so the frames add up to the exact total without
    // drift. Were the rate 22050, the 367.5 sound frames per video frame would come out as 367,
    // 368, 367 and so on.
    return size_t((i + 1) * rate / kVideoFps - i * rate / kVideoFps);
}

void removeQuietly(const std::string& path) {
    // The error code overload keeps a missing file from throwing; this also runs when the
    // encoder's open failed and may have left nothing.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::string progressText(const RenderRequest& r, const DemoPlayer& player, uint64_t endMs) {
    const uint64_t done = player.elapsedMs();
    // A length of 0 counts as done, which avoids dividing by it, and the cap holds the figure at
    // 100 if the last pass overshoots the end. 1500 of 6000 ms gives 25.
    const uint64_t percent = endMs == 0 ? 100 : std::min<uint64_t>(100, done * 100 / endMs);
    char text[160];
    std::snprintf(text, sizeof text, "RENDERING %s: %s OF %s (%llu%%)", r.outShown.c_str(),
                  demoClockText(done).c_str(), demoClockText(endMs).c_str(),
                  (unsigned long long)percent);
    return text;
}

void progressLine(const RenderRequest& r, const DemoPlayer& player, uint64_t endMs) {
    // The carriage return writes each line over the one before; renderDemo ends the line when the
    // passes are over.
    std::fprintf(stderr, "\r%s", progressText(r, player, endMs).c_str());
    std::fflush(stderr);
}

constexpr int kProgressWidth = 800;
constexpr int kProgressHeight = 600;
constexpr int kProgressLeft = 40;
constexpr int kProgressTextY = 280;
constexpr int kProgressBarY = 300;
constexpr int kProgressBarHeight = 8;
constexpr ColourRef kProgressBackground = 0x000000;
constexpr ColourRef kProgressBarColour = 0x505050;
constexpr ColourRef kProgressDoneColour = 0x20C0F0;

// The progress in the program's window, on the platform the render
// replaced: the line and a bar under it.
void progressInWindow(const RenderRequest& r, const DemoPlayer& player, uint64_t endMs) {
    RenderPlatform& p = renderPlatform();
    Application& app = theApp();
    if (!p.replaced || !app.display()) return;
    // Bound before the index flips, so this call draws the picture that was not presented last.
    // Each is made on first use and kept for later calls.
    std::unique_ptr<Sprite>& picture = p.progress[p.nextProgress];
    p.nextProgress = 1 - p.nextProgress;
    if (!picture)
        picture = std::make_unique<Sprite>(app.display(), kProgressWidth, kProgressHeight);
    if (picture->empty()) return;
    picture->fill(kProgressBackground);
    app.lightFont().drawText(progressText(r, player, endMs).c_str(), picture.get(), kProgressLeft,
                             kProgressTextY);
    const int width = kProgressWidth - 2 * kProgressLeft;
    const uint64_t done = std::min(player.elapsedMs(), endMs);
    // The bar is 720 wide, so half the time done fills 360 of it; an end of 0 fills it all.
    const int doneWidth = endMs == 0 ? width : int(uint64_t(width) * done / endMs);
    picture->fillRect(kProgressLeft, kProgressBarY, width, kProgressBarHeight, kProgressBarColour);
    if (doneWidth > 0)
        picture->fillRect(kProgressLeft, kProgressBarY, doneWidth, kProgressBarHeight,
                          kProgressDoneColour);
    // Goes straight to the replaced backend: the current one's present is renderPresent, which
    // would put the progress into the video.
    p.replaced->present(picture->surface());
}

struct Played {
    uint32_t checksum = 0;
    bool ended = false;
};

// Runs passes until the playback ends or reaches `toMs`, each pass's sound
// after its picture.
bool runRenderPasses(const RenderRequest& r, VideoEncoder& encoder, uint32_t& checksum) {
    RenderPlatform& p = renderPlatform();
    Application& app = theApp();
    DemoSession& demos = app.demos();
    std::vector<int16_t> sound;
    // Only the progress uses this end. A whole demo stops when its player is gone, not when this
    // time is reached.
    const uint64_t endMs = r.part ? r.toMs : demos.player()->lengthMs();
    uint64_t frame = 0;
    p.capturing = true;
    while (!g_quit && app.game() && demos.player()) {
        DemoPlayer& player = *demos.player();
        // Looked at before a pass, so no frame is added once the end is reached. The checksum has
        // to be read before endGame takes the game away, and capturing stops first so that the
        // ending adds no picture.
        if (r.part && player.elapsedMs() >= r.toMs) {
            checksum = app.game()->checksum();
            p.capturing = false;
            app.endGame();
            return true;
        }
        // The clock moves before the pass, so the pass sees one video frame of time gone by.
        ++p.frames;
        runPass();
        if (p.failed) return false;
        // The index is taken before it is raised: the first pass gets the sound of frame 0, and
        // below, `frame` is the number of passes done.
        const size_t n = soundFramesOf(frame++);
        sound.resize(n * platform::capture::kChannels);
        // Mixed after the pass, so sounds the game started in it are heard from this frame on.
        platform::capture::mix(sound.data(), n);
        if (!encoder.addSound(sound.data(), n, p.why)) return false;
        // Once per second of video. The pass may have ended the playback, so the player is asked
        // for again and the reference from before the pass isn't used.
        if (demos.player() && frame % kVideoFps == 0) {
            if (r.progress) progressLine(r, *demos.player(), endMs);
            if (r.window) progressInWindow(r, *demos.player(), endMs);
        }
    }
    p.capturing = false;
    if (g_quit) {
        // Stopped half-way (SIGINT, SIGTERM): no video of part of it.
        p.why = "STOPPED BEFORE ITS END";
        return false;
    }
    // The playback ended by itself and its game may be gone, so the checksum comes from the
    // session. A part whose TO lies beyond the demo's end also finishes here.
    checksum = demos.lastPlayedChecksum();
    return true;
}

}  // namespace

bool renderDemo(const RenderRequest& r) {
    Application& app = theApp();
    if (!videoAvailable()) {
        appReport("%s", kNotAvailable);
        return false;
    }
    VideoKind kind;
    if (!videoKindOf(r.outPath, kind)) {
        appReport("CAN'T RENDER %s: A VIDEO IS .MP4, .MKV OR .WEBM", r.outShown.c_str());
        return false;
    }
    if (app.game()) {
        appReport("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    // Read before the platform is swapped or the output opened, so a damaged demo costs neither
    // and leaves no file.
    Demo demo;
    std::string message;
    if (loadDemoFile(r.demoPath, r.demoShown, demo, message) != DemoLoad::Read) {
        appReport("%s", message.c_str());
        return false;
    }
    // An empty part, with both times equal, is refused as well.
    if (r.part && r.fromMs >= r.toMs) {
        appReport("CAN'T RENDER %s: THE PART ENDS BEFORE IT BEGINS", r.outShown.c_str());
        return false;
    }

    // Written beside the target and renamed over it when whole.
    const std::string partial = r.outPath + ".part";
    // Declared before the encoder, so it is destroyed after it, and every return below puts the
    // old platform and sounds back.
    RenderMode mode;
    VideoEncoder encoder;
    std::string why;
    // The kind is passed along because the partial path no longer ends in the video's extension.
    if (!encoder.open(partial, kind, platform::capture::kRate, why)) {
        removeQuietly(partial);
        appReport("CAN'T RENDER %s: %s", r.outShown.c_str(), why.c_str());
        return false;
    }
    renderPlatform().encoder = &encoder;
    if (!app.demos().playDemo(std::move(demo), r.demoShown, false)) {
        removeQuietly(partial);
        return false;
    }
    if (Console* console = app.console(); console && console->state() == Open) console->close();
    DemoPlayer& player = *app.demos().player();
    player.setFollowed(r.follow);
    // A render plays every frame once: a look-ahead would only cost time.
    player.setLookAhead(0);
    // Capturing is still off here, so nothing the seek presents is encoded. The seek may end the
    // playback, hence the fresh look at the player afterwards.
    if (r.part && r.fromMs > 0) player.seekToMs(r.fromMs);
    if (app.demos().player()) app.demos().player()->hideTimeline();

    uint32_t checksum = 0;
    const bool played = runRenderPasses(r, encoder, checksum);
    // A failed or stopped render leaves its game running; it has to end while the render's
    // platform is still in place.
    if (app.game()) app.endGame();
    if (r.progress) std::fputc('\n', stderr);
    RenderPlatform& p = renderPlatform();
    // The encoder is finished only after a full playback; otherwise p.why keeps the reason the
    // passes gave.
    if (!played || !encoder.finish(p.why)) {
        removeQuietly(partial);
        appReport("CAN'T RENDER %s: %s", r.outShown.c_str(), p.why.c_str());
        return false;
    }
    std::error_code ec;
    // The rename comes after finish, so an older video of that name stays whole until the new one
    // is complete.
    std::filesystem::rename(partial, r.outPath, ec);
    if (ec) {
        removeQuietly(partial);
        appReport("CAN'T RENDER %s: IT CAN'T BE RENAMED INTO PLACE", r.outShown.c_str());
        return false;
    }
    // 600 pictures make 10000 ms.
    const uint64_t lengthMs = p.pictures * 1000 / kVideoFps;
    appReport("RENDERED %s: %llu FRAMES, %s, CHECKSUM %s", r.outShown.c_str(),
              (unsigned long long)p.pictures, demoClockText(lengthMs).c_str(),
              checksumText(checksum).c_str());
    if (r.window) {
        std::error_code where;
        const std::filesystem::path written = std::filesystem::absolute(r.outPath, where);
        appReport("WRITTEN TO %s", (where ? r.outPath : written.string()).c_str());
    }
    return true;
}

bool readRenderWords(const std::vector<std::string>& words, RenderRequest& r, std::string& why) {
    const std::string usage = "/render DEMO OUT [FROM TO] [FOLLOW N]";
    if (words.size() < 2) {
        why = "usage: " + usage;
        return false;
    }
    r.demoPath = r.demoShown = words[0];
    r.outPath = r.outShown = words[1];
    size_t i = 2;
    // Two or more words left that don't start with FOLLOW must be FROM and TO. A single leftover
    // word falls through to the FOLLOW check, which refuses it.
    if (i + 1 < words.size() + 0 && words[i] != "FOLLOW" && words[i] != "follow") {
        double from = 0, to = 0;
        if (i + 1 >= words.size() || !parseSeconds(words[i], from) ||
            !parseSeconds(words[i + 1], to)) {
            why = "FROM and TO are seconds from the demo's start; usage: " + usage;
            return false;
        }
        r.part = true;
        // Fractions of a second are kept down to the millisecond: 12.5 becomes 12500. Whether FROM
        // lies before TO is left to renderDemo.
        r.fromMs = uint64_t(from * 1000.0);
        r.toMs = uint64_t(to * 1000.0);
        i += 2;
    }
    if (i < words.size()) {
        double n = 0;
        // FOLLOW and its number must be the last two words. The count is tested before words[i +
        // 1] is read, which keeps that index in range, and a point is refused because the number
        // must be whole.
        if ((words[i] != "FOLLOW" && words[i] != "follow") || i + 2 != words.size() ||
            !parseSeconds(words[i + 1], n) || words[i + 1].find('.') != std::string::npos) {
            why = "usage: " + usage;
            return false;
        }
        r.follow = int(n);
    }
    return true;
}

namespace {

bool handleRender(std::vector<std::string>& words, Console* console) {
    std::string demoPath, demoShown, why;
    if (!demoFileForName(words[1], demoPath, demoShown, why)) {
        console->report("%s", why.c_str());
        return false;
    }
    RenderRequest r;
    r.demoPath = resolvePath(demoPath);
    r.demoShown = demoShown;
    const std::string& out = words[2];
    std::string base = out;
    VideoKind kind;
    const bool video = videoKindOf(out, kind);
    // The name without its extension has to pass the same check as a demo's name: "run.mp4" is
    // checked as "run". With an unknown extension the whole name is checked, and renderDemo then
    // refuses it.
    if (video) base = out.substr(0, out.rfind('.'));
    std::string unused, baseShown;
    if (!demoFileForName(base, unused, baseShown, why)) {
        console->report("%s", why.c_str());
        return false;
    }
    r.outPath = resolveWritePath(g_demosFolder + "\\" + out);
    std::string upper = out;
    // toupper is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    r.outShown = "DATA\\DEMOS\\" + upper;
    r.window = true;
    // The render takes the console up while it runs; typed there, the
    // console comes down again with its result.
    const bool typed = console->state() == Open;
    const bool rendered = renderDemo(r);
    if (typed && console->state() != Open) console->open();
    return rendered;
}

}  // namespace

void registerRenderCommand(Console* console) {
    console->registerCommand("RENDER %s %s", handleRender,
                             "NAME OUT: WRITES THAT DEMO AS THE VIDEO OUT");
}
