#pragma once
// An X server of the test's own, for tests that need a real display.

#include <string>

#include <sys/types.h>

namespace lumipane::testsupport {

// Starts Xvfb with -displayfd, which picks a free display number itself and
// reports it once the server takes clients, so parallel runs never collide;
// stops it on destruction.
class XvfbServer {
  public:
    // `screen` is Xvfb's WxHxD, e.g. "640x480x24".
    explicit XvfbServer(const char* screen);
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
