/*
 * Catches the stop signals into one process-wide flag. The constructor installs onStopSignal for
 * each signal and keeps the handler it replaced; requested and exitStatus only read the flag; the
 * destructor puts the kept handlers back. The handler records only the first signal's number.
 */
#include "StopSignals.h"

#include <csignal>

namespace lumipane::play {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int number) {
    if (stopSignal == 0)
        stopSignal = number;
}

#ifdef SIGHUP
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
#endif
constexpr int kStopSignalCount = int(sizeof kStopSignals / sizeof kStopSignals[0]);

void (*previousHandlers[kStopSignalCount])(int) = {};

} // namespace

StopSignals::StopSignals() {
    stopSignal = 0;
    for (int i = 0; i < kStopSignalCount; ++i) {
        previousHandlers[i] = std::signal(kStopSignals[i], onStopSignal);
        // std::signal has to be called to learn the old handler, so a signal that was ignored is
        // set back to ignored at once.
        if (previousHandlers[i] == SIG_IGN)
            std::signal(kStopSignals[i], SIG_IGN);
    }
}

StopSignals::~StopSignals() {
    for (int i = 0; i < kStopSignalCount; ++i)
        if (previousHandlers[i] != SIG_ERR)
            std::signal(kStopSignals[i], previousHandlers[i]);
}

bool StopSignals::requested() const {
    return stopSignal != 0;
}

int StopSignals::exitStatus() const {
    return stopSignal != 0 ? 128 + stopSignal : 0;
}

} // namespace lumipane::play
