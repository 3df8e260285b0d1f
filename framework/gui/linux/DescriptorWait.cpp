/*
 * Polls the given descriptors until one is readable or the timeout passes, and marks in `ready`
 * which ones are.
 */
#include "DescriptorWait.h"

#include <cstddef>
#include <poll.h>

namespace lumigui {

bool waitForReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready) {
    std::vector<pollfd> polled;
    polled.reserve(fds.size());
    for (int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    ready.assign(fds.size(), false);
    // With no descriptors, a timeout or a poll error, it returns false and every entry of `ready`
    // stays false.
    if (polled.empty() || poll(polled.data(), polled.size(), timeoutMs) <= 0)
        return false;
    // Hang-up and error also count as ready.
    for (size_t i = 0; i < polled.size(); ++i)
        ready[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return true;
}

} // namespace lumigui
