/* Preloaded into build/quillfray by tools/measure_startup.sh: at the first
 * SDL_RenderPresent it appends the milliseconds since QF_PROBE_T0_NS (a
 * CLOCK_MONOTONIC reading taken just before the program was executed) to the
 * file QF_PROBE_OUT, lets that frame be presented, then ends the program
 * with exit code 0. Without both variables it only passes the call on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*PresentFn)(void*);

void SDL_RenderPresent(void* renderer) {
    static PresentFn real = NULL;
    static int presented = 0;
    if (!real) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    const char* t0 = getenv("QF_PROBE_T0_NS");
    const char* out = getenv("QF_PROBE_OUT");
    if (presented++ || !t0 || !out) return;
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
