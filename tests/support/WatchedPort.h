#pragma once
// A TCP port on 127.0.0.1 that must see no connection: a program given a file whose
// name reads as an address ("http:127.0.0.1:PORT") must open the file, never the
// address. Each connection made is counted and closed at once, so a program that
// does connect fails soon instead of waiting for an answer.

#include <atomic>
#include <thread>

namespace lumipane::test {

class WatchedPort {
  public:
    WatchedPort();
    ~WatchedPort();
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    int port() const { return number; }
    // Stops watching and counts every connection made, those still queued included.
    int connections();

  private:
    void watch();
    int listener = -1;
    int number = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::thread watcher;
};

} // namespace lumipane::test
