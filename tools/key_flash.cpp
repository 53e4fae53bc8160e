// A window whose picture answers keys at a known pace: the subject of the
// latency probe's own test.
//
// Usage: key_flash [--name NAME] [--at X,Y] [--delay MS] [--every MS]
//                  [--seconds S] [--deaf]
//
// Opens a 200x150 window named NAME (default "KEY FLASH") at X,Y, with its
// process id in _NET_WM_PID, and prints "KEY FLASH READY 0xID". Each key
// press is answered --delay ms after it arrived (the X server's time of the
// event) with a new colour filling the window; with --every, a held key
// also changes the colour every MS while it stays down. --deaf answers no
// key. Ends after --seconds (default 60) and prints "DREW N" (the pictures
// drawn after the first one).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kWidth = 200;
constexpr unsigned kHeight = 150;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = "KEY FLASH";
    int x = 0, y = 0, delayMs = 0, everyMs = 0, seconds = 60;
    bool deaf = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--deaf") {
            deaf = true;
        } else if (a == "--name" && hasValue) {
            name = argv[++i];
        } else if (a == "--at" && hasValue) {
            if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) return 2;
        } else if (a == "--delay" && hasValue) {
            delayMs = std::atoi(argv[++i]);
        } else if (a == "--every" && hasValue) {
            everyMs = std::atoi(argv[++i]);
        } else if (a == "--seconds" && hasValue) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "key_flash: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (delayMs < 0 || everyMs < 0 || seconds <= 0 || seconds > 600) return 2;

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "key_flash: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, kWidth, kHeight, 0, 0,
                                         BlackPixel(d, screen));
    XStoreName(d, w, name.c_str());
    // The process's id, as toolkits such as SDL set it.
    const unsigned long pid = (unsigned long)getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | ExposureMask);
    XMapRaised(d, w);
    const GC gc = XCreateGC(d, w, 0, nullptr);
    unsigned long colour = 0;
    long drawn = 0;
    auto fill = [&] {
        XSetForeground(d, gc, colour);
        XFillRectangle(d, w, gc, 0, 0, kWidth, kHeight);
        XSync(d, False);
    };
    auto next = [&] {
        colour = (colour + 0x3f1d2b) & 0xffffff;
        fill();
        ++drawn;
    };
    XSync(d, False);
    std::printf("KEY FLASH READY 0x%lx\n", (unsigned long)w);
    std::fflush(stdout);

    const auto start = Clock::now();
    bool pending = false, held = false;
    Clock::time_point pressedAt{}, lastDrawn{};
    while (msSince(start) < seconds * 1000.0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == Expose) fill();
            if (deaf) continue;
            if (e.type == KeyPress && !held) {
                held = true;
                pending = true;
                pressedAt = Clock::now();
            } else if (e.type == KeyRelease) {
                held = false;
            }
        }
        if (pending && msSince(pressedAt) >= delayMs) {
            pending = false;
            next();
            lastDrawn = Clock::now();
        } else if (held && !pending && everyMs > 0 && msSince(lastDrawn) >= everyMs) {
            next();
            lastDrawn = Clock::now();
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 1);
    }
    std::printf("DREW %ld\n", drawn);
    XFreeGC(d, gc);
    XCloseDisplay(d);
    return 0;
}
