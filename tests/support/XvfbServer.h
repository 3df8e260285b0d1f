#pragma once
// An X server of the test's own, for tests that need a real display.

#include <string>
#include <vector>

#include <sys/types.h>

namespace lumipane::testsupport {

// Starts Xvfb with -displayfd, which picks a free display number itself and
// reports it once the server takes clients, so parallel runs never collide;
// stops it on destruction.
class XvfbServer {
  public:
    // `screen` is Xvfb's WxHxD, e.g. "640x480x24"; `extra` more of Xvfb's options, e.g.
    // {"-extension", "MIT-SHM"} for a server without shared memory.
    explicit XvfbServer(const char* screen, const std::vector<std::string>& extra = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when Xvfb could not be started.
    const std::string& display() const { return display_; }
    // Ends the server now, as a crash or a logout would: every client loses its
    // connection.
    void stop();

  private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace lumipane::testsupport
