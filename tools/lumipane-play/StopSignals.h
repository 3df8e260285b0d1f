#pragma once
// The signals that ask a program to stop (Ctrl-C's SIGINT, SIGTERM, and SIGHUP where
// the system has it) taken as a request while a file is being written: the writer sees
// it between steps, removes its unfinished file and ends with 128 plus the signal's
// number, the status a shell shows for a program the signal ended. A signal ignored
// when the program started (nohup, a background job) stays ignored.

namespace lumipane::play {

class StopSignals {
  public:
    // Takes the signals over; one StopSignals at a time.
    StopSignals();
    // Gives them back to what handled them before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const;
    // 128 + the number of the first signal that came (130 for SIGINT, 143 for SIGTERM,
    // 129 for SIGHUP); 0 when none did.
    int exitStatus() const;
};

} // namespace lumipane::play
