#pragma once
// Waiting for file descriptors, for the manual event loop's watches. Implemented once
// per platform.

#include <vector>

namespace lumigui {

// Waits up to `timeoutMs` until any of `fds` is readable (or hung up, or failed) and
// sets `ready[i]` for those; false when none became ready in time.
bool waitForReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready);

} // namespace lumigui
