#include "DescriptorWait.h"

namespace lumigui {

// Descriptors to wait on are a POSIX matter: nothing in the Windows layer registers a
// read watch, so none is ever ready.
bool waitForReadable(const std::vector<int>& fds, int, std::vector<bool>& ready) {
    ready.assign(fds.size(), false);
    return false;
}

} // namespace lumigui
