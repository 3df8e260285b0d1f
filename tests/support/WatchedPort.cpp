/*
 * Binds a listening socket to a free loopback port, then a background thread polls it, accepting,
 * counting and closing each connection. connections() stops that thread and then drains the
 * backlog without waiting, so connections queued after the last poll still count. The destructor
 * calls it before closing the listener, so the thread never polls a closed descriptor.
 */
#include "WatchedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lumipane::test {

WatchedPort::WatchedPort() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed sin_port asks the kernel for any free port; getsockname reads back which one it
    // chose.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no port on 127.0.0.1 to watch");
    number = ntohs(address.sin_port);
    watcher = std::thread([this] { watch(); });
}

WatchedPort::~WatchedPort() {
    connections();
    close(listener);
}

void WatchedPort::watch() {
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        // The 50 ms timeout bounds how long a set `stopping` goes unseen.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection >= 0) {
            ++accepted;
            close(connection);
        }
    }
}

int WatchedPort::connections() {
    if (watcher.joinable()) {
        stopping = true;
        watcher.join();
        // After the join, only this thread touches the listener; a zero timeout ends the loop once
        // the queue is empty.
        for (;;) {
            pollfd waiting{listener, POLLIN, 0};
            if (poll(&waiting, 1, 0) <= 0)
                break;
            const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                break;
            ++accepted;
            close(connection);
        }
    }
    return accepted;
}

} // namespace lumipane::test
