// Key-to-picture latency of a window, measured from outside through X.
//
// Usage: latency_probe [--display D] (--name NAME | --pid PID | --window-id ID)
//                      [--key KEYSYM[,KEYSYM...]] [--trials N] [--still N]
//                      [--still-ms MS] [--hold-ms MS] [--pause-ms MS]
//                      [--timeout-ms MS] [--region X,Y,W,H] [--wait S]
//                      [--count-frames SECONDS] [--switch-ms MS] [--gap-us US]
//
// Latency mode (the default): waits until the window's picture is still
// (--still consecutive identical grabs spanning at least --still-ms), presses
// a key through XTest and times the first grab whose pixels differ from the
// still picture; holds the key --hold-ms, releases it, pauses --pause-ms to
// --pause-ms * 2 (so that the presses fall on every phase of the window's own
// frames) and starts again, --trials times. With several keys the trials take
// them in turn (Right,Left keeps a soldier where it was). Prints one line per
// trial and "LATENCY: MEDIAN M MS, P90 P MS, MIN A MS, MAX B MS, N TRIALS".
// A trial whose picture never changes within --timeout-ms fails the run.
//
// Count mode (--count-frames S): waits until the picture is still, holds the
// keys (taking them in turn every --switch-ms) for S seconds while grabbing
// (--gap-us apart, 500 by default), and prints how many grabs differed from
// the one before ("DISTINCT PICTURES: N IN S S, G GRABS"): the pictures the
// window showed, as long as the grabs come faster than the window's frames.
//
// The window: --window-id, or the viewable window whose _NET_WM_PID is PID,
// or the viewable window named NAME (the first one found; two windows of one
// name need --pid or --window-id). It gets the input focus before each press.
// Every wait is bounded; exit code 0, 1 when a trial failed or the window
// never came, 2 for a wrong command line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string display;
    std::string name;
    long pid = 0;
    unsigned long windowId = 0;
    std::vector<std::string> keys{"Right", "Left"};
    int trials = 10;
    int still = 5;
    int stillMs = 300;
    int holdMs = 250;
    int pauseMs = 300;
    int timeoutMs = 3000;
    int waitSeconds = 20;
    int regionX = 0, regionY = 0, regionW = 0, regionH = 0;
    double countSeconds = 0;
    int switchMs = 1000;
    int gapUs = 500;
};

// Gives up on a picture that never settles after this long.
constexpr int kStillTimeoutMs = 20000;
constexpr int kMaxTrials = 1000;
constexpr double kMaxCountSeconds = 600;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool parseInt(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (!end || *end || end == text || v < low || v > high) return false;
    out = v;
    return true;
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        const size_t to = comma == std::string::npos ? text.size() : comma;
        if (to > from) parts.push_back(text.substr(from, to - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return parts;
}

bool parseArguments(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "latency_probe: %s needs a value\n", a.c_str());
            return false;
        }
        const char* v = argv[++i];
        long n = 0;
        bool ok = true;
        if (a == "--display") {
            o.display = v;
        } else if (a == "--name") {
            o.name = v;
        } else if (a == "--pid") {
            ok = parseInt(v, 1, 1L << 30, n);
            o.pid = n;
        } else if (a == "--window-id") {
            char* end = nullptr;
            o.windowId = std::strtoul(v, &end, 0);
            ok = end && !*end && o.windowId != 0;
        } else if (a == "--key") {
            o.keys = splitCommas(v);
            ok = !o.keys.empty();
        } else if (a == "--trials") {
            ok = parseInt(v, 1, kMaxTrials, n);
            o.trials = int(n);
        } else if (a == "--still") {
            ok = parseInt(v, 2, 1000, n);
            o.still = int(n);
        } else if (a == "--still-ms") {
            ok = parseInt(v, 0, 10000, n);
            o.stillMs = int(n);
        } else if (a == "--hold-ms") {
            ok = parseInt(v, 0, 10000, n);
            o.holdMs = int(n);
        } else if (a == "--pause-ms") {
            ok = parseInt(v, 0, 10000, n);
            o.pauseMs = int(n);
        } else if (a == "--timeout-ms") {
            ok = parseInt(v, 1, 60000, n);
            o.timeoutMs = int(n);
        } else if (a == "--wait") {
            ok = parseInt(v, 0, 600, n);
            o.waitSeconds = int(n);
        } else if (a == "--gap-us") {
            ok = parseInt(v, 0, 100000, n);
            o.gapUs = int(n);
        } else if (a == "--switch-ms") {
            ok = parseInt(v, 1, 60000, n);
            o.switchMs = int(n);
        } else if (a == "--count-frames") {
            char* end = nullptr;
            o.countSeconds = std::strtod(v, &end);
            ok = end && !*end && o.countSeconds > 0 && o.countSeconds <= kMaxCountSeconds;
        } else if (a == "--region") {
            ok = std::sscanf(v, "%d,%d,%d,%d", &o.regionX, &o.regionY, &o.regionW, &o.regionH) ==
                     4 &&
                 o.regionX >= 0 && o.regionY >= 0 && o.regionW > 0 && o.regionH > 0;
        } else {
            std::fprintf(stderr, "latency_probe: unknown option %s\n", a.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "latency_probe: bad value for %s: %s\n", a.c_str(), v);
            return false;
        }
    }
    if (o.name.empty() && o.pid == 0 && o.windowId == 0) {
        std::fprintf(stderr, "latency_probe: name the window: --name, --pid or --window-id\n");
        return false;
    }
    return true;
}

// The pictures of one window (or a region of it), grabbed through shared
// memory when the server offers it, otherwise with XGetImage.
class Grabber {
public:
    Grabber(Display* d, Window w, int x, int y, int width, int height)
        : display_(d), window_(w), x_(x), y_(y), width_(width), height_(height) {
        XWindowAttributes attributes;
        XGetWindowAttributes(d, w, &attributes);
        if (XShmQueryExtension(d)) {
            image_ = XShmCreateImage(d, attributes.visual, unsigned(attributes.depth), ZPixmap,
                                     nullptr, &shm_, unsigned(width), unsigned(height));
            if (image_) {
                shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height),
                                    IPC_CREAT | 0600);
                shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
                shm_.readOnly = False;
                // Marked for removal now: it goes when both sides detach.
                if (shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &shm_)) {
                    XSync(d, False);
                    shmctl(shm_.shmid, IPC_RMID, nullptr);
                    shared_ = true;
                } else {
                    XDestroyImage(image_);
                    image_ = nullptr;
                }
            }
        }
    }
    ~Grabber() {
        if (shared_) {
            XShmDetach(display_, &shm_);
            XDestroyImage(image_);
            shmdt(shm_.shmaddr);
        }
    }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // The pixels now; false when the window is gone.
    bool grab(std::vector<char>& pixels) {
        if (shared_) {
            if (!XShmGetImage(display_, window_, image_, x_, y_, AllPlanes)) return false;
            pixels.assign(image_->data,
                          image_->data + size_t(image_->bytes_per_line) * size_t(height_));
            return true;
        }
        XImage* image = XGetImage(display_, window_, x_, y_, unsigned(width_), unsigned(height_),
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        pixels.assign(image->data, image->data + size_t(image->bytes_per_line) * size_t(height_));
        XDestroyImage(image);
        return true;
    }
    bool shared() const { return shared_; }

private:
    Display* display_;
    Window window_;
    int x_, y_, width_, height_;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
    bool shared_ = false;
};

long windowPid(Display* d, Window w) {
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

bool windowMatches(Display* d, Window w, const Options& o) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable)
        return false;
    if (o.pid != 0) return windowPid(d, w) == o.pid;
    char* name = nullptr;
    bool same = false;
    if (XFetchName(d, w, &name) && name) same = o.name == name;
    if (name) XFree(name);
    return same;
}

Window findWindow(Display* d, Window under, const Options& o) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        if (windowMatches(d, children[i], o)) found = children[i];
    for (unsigned int i = 0; i < count && !found; ++i) found = findWindow(d, children[i], o);
    if (children) XFree(children);
    return found;
}

Window waitForWindow(Display* d, const Options& o) {
    if (o.windowId != 0) return Window(o.windowId);
    const auto t0 = Clock::now();
    for (;;) {
        const Window w = findWindow(d, DefaultRootWindow(d), o);
        if (w) return w;
        if (msSince(t0) > o.waitSeconds * 1000.0) return 0;
        sleepMs(100);
    }
}

class Probe {
public:
    Probe(Display* d, Window w, Grabber& g, const Options& o)
        : display_(d), window_(w), grabber_(g), options_(o) {}

    // Waits until `still` grabs in a row, spanning stillMs, are equal; the
    // still picture is then in `reference_`. False after kStillTimeoutMs.
    bool waitStill() {
        const auto t0 = Clock::now();
        std::vector<char> now;
        if (!grabber_.grab(reference_)) return false;
        int same = 1;
        auto sameSince = Clock::now();
        while (msSince(t0) < kStillTimeoutMs) {
            if (!next(now)) return false;
            if (now == reference_) {
                ++same;
                if (same >= options_.still && msSince(sameSince) >= options_.stillMs) return true;
            } else {
                reference_.swap(now);
                same = 1;
                sameSince = Clock::now();
            }
        }
        return false;
    }

    // Presses KEY and returns the milliseconds to the first changed picture,
    // or a negative number when none came within the timeout.
    double timePress(KeyCode key) {
        focus();
        std::vector<char> now;
        const auto t0 = Clock::now();
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XFlush(display_);
        double ms = -1;
        while (msSince(t0) < options_.timeoutMs) {
            if (!next(now)) break;
            if (now != reference_) {
                ms = msSince(t0);
                break;
            }
        }
        return ms;
    }

    void release(KeyCode key) {
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        XFlush(display_);
    }

    // Holds the keys in turn for `seconds`, counting grabs that differ from
    // the one before. Returns the count; `grabs` the grabs made.
    long countPictures(const std::vector<KeyCode>& keys, double seconds, long& grabs) {
        focus();
        std::vector<char> previous = reference_, now;
        long distinct = 0;
        grabs = 0;
        size_t held = 0;
        XTestFakeKeyEvent(display_, keys[held], True, CurrentTime);
        XFlush(display_);
        const auto t0 = Clock::now();
        auto switched = t0;
        while (msSince(t0) < seconds * 1000.0) {
            if (keys.size() > 1 && msSince(switched) >= options_.switchMs) {
                release(keys[held]);
                held = (held + 1) % keys.size();
                XTestFakeKeyEvent(display_, keys[held], True, CurrentTime);
                XFlush(display_);
                switched = Clock::now();
            }
            if (!next(now)) break;
            ++grabs;
            if (now != previous) {
                ++distinct;
                previous.swap(now);
            }
        }
        release(keys[held]);
        return distinct;
    }

    long grabs() const { return grabs_; }

private:
    // The next grab, --gap-us after the last: a probe that grabbed without
    // a pause would keep the X server, which draws the window too, busy.
    bool next(std::vector<char>& pixels) {
        if (options_.gapUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(options_.gapUs));
        ++grabs_;
        return grabber_.grab(pixels);
    }

    void focus() {
        XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
        XFlush(display_);
    }

    Display* display_;
    Window window_;
    Grabber& grabber_;
    const Options& options_;
    std::vector<char> reference_;
    long grabs_ = 0;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - double(low));
}

int runLatency(Probe& probe, const std::vector<KeyCode>& keys, const Options& o) {
    std::vector<double> times;
    uint32_t seed = 12345;
    for (int t = 0; t < o.trials; ++t) {
        if (!probe.waitStill()) {
            std::printf("TRIAL %d: THE PICTURE NEVER STOOD STILL\n", t + 1);
            return 1;
        }
        const KeyCode key = keys[size_t(t) % keys.size()];
        const double ms = probe.timePress(key);
        sleepMs(o.holdMs);
        probe.release(key);
        if (ms < 0) {
            std::printf("TRIAL %d: NO CHANGE WITHIN %d MS\n", t + 1, o.timeoutMs);
            return 1;
        }
        std::printf("TRIAL %d: %.1f MS\n", t + 1, ms);
        std::fflush(stdout);
        times.push_back(ms);
        seed = seed * 1103515245u + 12345u;
        sleepMs(o.pauseMs + int((seed >> 16) % uint32_t(o.pauseMs + 1)));
    }
    std::printf("LATENCY: MEDIAN %.1f MS, P90 %.1f MS, MIN %.1f MS, MAX %.1f MS, %d TRIALS\n",
                percentile(times, 0.5), percentile(times, 0.9),
                *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), int(times.size()));
    return 0;
}

int runCount(Probe& probe, const std::vector<KeyCode>& keys, const Options& o) {
    if (!probe.waitStill()) {
        std::printf("THE PICTURE NEVER STOOD STILL\n");
        return 1;
    }
    long grabs = 0;
    const long distinct = probe.countPictures(keys, o.countSeconds, grabs);
    std::printf("DISTINCT PICTURES: %ld IN %.1f S, %ld GRABS\n", distinct, o.countSeconds, grabs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArguments(argc, argv, o)) return 2;
    Display* d = XOpenDisplay(o.display.empty() ? nullptr : o.display.c_str());
    if (!d) {
        std::fprintf(stderr, "latency_probe: cannot open display %s\n",
                     o.display.empty() ? "(DISPLAY)" : o.display.c_str());
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "latency_probe: the display has no XTEST extension\n");
        return 1;
    }
    std::vector<KeyCode> keys;
    for (const std::string& k : o.keys) {
        const KeySym sym = XStringToKeysym(k.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (code == 0) {
            std::fprintf(stderr, "latency_probe: no key %s on this display\n", k.c_str());
            return 2;
        }
        keys.push_back(code);
    }
    const Window w = waitForWindow(d, o);
    XWindowAttributes attributes;
    if (!w || !XGetWindowAttributes(d, w, &attributes)) {
        std::fprintf(stderr, "latency_probe: no such window within %d s\n", o.waitSeconds);
        return 1;
    }
    if (o.regionW == 0) {
        o.regionW = attributes.width;
        o.regionH = attributes.height;
    }
    if (o.regionX + o.regionW > attributes.width || o.regionY + o.regionH > attributes.height) {
        std::fprintf(stderr, "latency_probe: the region is not inside the %dx%d window\n",
                     attributes.width, attributes.height);
        return 2;
    }
    XRaiseWindow(d, w);
    int rc = 0;
    {
        Grabber grabber(d, w, o.regionX, o.regionY, o.regionW, o.regionH);
        std::printf("WINDOW 0x%lx, %dx%d, GRABS THROUGH %s\n", (unsigned long)w, o.regionW,
                    o.regionH, grabber.shared() ? "SHARED MEMORY" : "XGETIMAGE");
        Probe probe(d, w, grabber, o);
        rc = o.countSeconds > 0 ? runCount(probe, keys, o) : runLatency(probe, keys, o);
    }
    XCloseDisplay(d);
    return rc;
}
