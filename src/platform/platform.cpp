#include "platform/platform.h"

#include "platform/headless/headless.h"

namespace platform {

namespace {
// Held by pointer so that installing a backend is a single store; the
// headless backend is in place from the first call, before main runs.
const Backend* g_backend = nullptr;
}  // namespace

const Backend& backend() {
    if (!g_backend) g_backend = &headless::backend();
    return *g_backend;
}

void setBackend(const Backend& b) { g_backend = &b; }

}  // namespace platform
