/*
 * Runs passes until the quit flag is set, sleeping between them only while an online match is idle
 * and no message waits.
 */
#include "app/windowless_loop.h"

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "platform/platform.h"
#include "platform/server/server_backend.h"

uint32_t windowlessWaitMs() {
    net::OnlineMatch* match = theApp().online();
    if (!match || platform::backend().peekMessage()) return 0;
    return match->idleMs(kWindowlessLongestWaitMs);
}

void runWindowlessLoop() {
    while (!g_quit) {
        runPass();
        if (g_quit) break;
        const uint32_t ms = windowlessWaitMs();
        // Any other value means there is a match, so online() can be followed below.
        if (ms == 0) continue;
        const int socket = theApp().online()->link().socketHandle();
        server::waitForInput(&socket, 1, ms);
    }
}
