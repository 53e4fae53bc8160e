/* Preloaded into build/quillfray by tools/measure_startup.sh to time the
 * start-up up to the first presented frame.
 *
 * QF_PROBE_T0_NS holds a CLOCK_MONOTONIC reading taken just before the
 * program was executed, QF_PROBE_OUT the file the result is appended to (in
 * milliseconds). The first frame counts as presented when SDL_RenderPresent
 * returns for the first time, or, with SDL's dummy video driver (which has
 * no renderer, so the present ends in the game's own backend), when the
 * second pass of the main loop starts pumping events: every pass pumps
 * events once before its frame, and the first pass's pump ends with
 * SDL_PollEvent returning 0. The program then ends with exit code 0. Without
 * both variables the probe only passes the calls on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*PresentFn)(void*);
typedef int (*PollFn)(void*);

static int g_pumpsEnded = 0;

static void reportAndExit(void) {
    const char* t0 = getenv("QF_PROBE_T0_NS");
    const char* out = getenv("QF_PROBE_OUT");
    if (!t0 || !out) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ns = (double)now.tv_sec * 1e9 + (double)now.tv_nsec - strtod(t0, NULL);
    FILE* f = fopen(out, "a");
    if (f) {
        fprintf(f, "%.3f\n", ns / 1e6);
        fclose(f);
    }
    _exit(0);
}

void SDL_RenderPresent(void* renderer) {
    static PresentFn real = NULL;
    if (!real) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    reportAndExit();
}

int SDL_PollEvent(void* event) {
    static PollFn real = NULL;
    if (!real) real = (PollFn)dlsym(RTLD_NEXT, "SDL_PollEvent");
    if (g_pumpsEnded >= 1) reportAndExit();
    const int got = real(event);
    if (!got) ++g_pumpsEnded;
    return got;
}
