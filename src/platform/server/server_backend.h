// The backend of a machine with no window and no sound: a dedicated server.
//
// The clock is the system's monotonic clock in milliseconds; no key is ever
// down and no message arrives but Quit, which SIGINT and SIGTERM queue once
// (installSignalHandlers). The window "opens" without showing anything and a
// present draws nothing; every audio call finds no device. `waitForInput`
// is how the server sleeps: it returns when one of the given descriptors is
// readable, a signal came, or `timeoutMs` passed.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace server {

const platform::Backend& backend();
void installSignalHandlers();
// True once SIGINT or SIGTERM arrived.
bool signalled();
// Waits on up to `count` descriptors (negative ones are skipped). Returns a
// bit per descriptor that is readable (or at its end).
uint32_t waitForInput(const int* fds, int count, uint32_t timeoutMs);

}  // namespace server
