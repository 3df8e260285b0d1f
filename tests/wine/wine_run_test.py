"""The Windows tests' runner (scripts/wine-run) under wine: it gives the program's output
and exit status, returns when the program ends though a program it started still holds
its output (as wine's background programs do), and ends a program that outlives
LUMIPANE_WINE_LIMIT with a line that names it and the limit.

usage: wine_run_test.py RUNNER"""

import os
import subprocess
import sys
import time

# How long the runner may take to return on a busy machine; the holder below lives
# well past it, so a runner that waits for the holder fails here rather than passes late.
RETURN_LIMIT = 300
HOLDER_SECONDS = 900
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)


def run(arguments, **extra):
    try:
        return subprocess.run([RUNNER] + arguments, capture_output=True, timeout=RETURN_LIMIT,
                              **extra)
    except subprocess.TimeoutExpired:
        return None


def end_pings(address):
    """Ends the ping.exe processes this test started (their address is its own)."""
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                ours = ("WINEPREFIX=" + prefix).encode() in f.read().split(b"\0")
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().lower()
        except OSError:
            continue
        if ours and b"ping" in command and address.encode() in command:
            try:
                os.kill(int(entry), 9)
            except OSError:
                pass


def output_and_status():
    for command, status, out in ((["cmd.exe", "/c", "echo from wine"], 0, b"from wine"),
                                 (["cmd.exe", "/c", "exit 3"], 3, b"")):
        result = run(command)
        check(result is not None, "%s: no answer within %d s" % (command, RETURN_LIMIT))
        if result is not None:
            check(result.returncode == status and out in result.stdout,
                  "%s: exit %d, %r" % (command, result.returncode, result.stdout))


def returns_while_a_child_holds_the_output():
    address = "127.0.0.%d" % (2 + os.getpid() % 250)
    started = time.monotonic()
    try:
        result = run(["cmd.exe", "/c", "start /b ping -n %d %s & echo started"
                      % (HOLDER_SECONDS, address)])
        took = time.monotonic() - started
        check(result is not None,
              "the runner had not returned %d s after it started cmd.exe, whose ping.exe "
              "(%d s long) holds the output" % (RETURN_LIMIT, HOLDER_SECONDS))
        if result is not None:
            check(result.returncode == 0 and b"started" in result.stdout,
                  "with a holder: exit %d, %r after %.1f s" % (result.returncode, result.stdout,
                                                                took))
    finally:
        end_pings(address)


def ends_a_program_at_its_limit():
    address = "127.0.0.%d" % (2 + (os.getpid() + 1) % 250)
    limit = 5
    try:
        result = run(["cmd.exe", "/c", "ping -n %d %s" % (HOLDER_SECONDS, address)],
                     env=dict(os.environ, LUMIPANE_WINE_LIMIT=str(limit)))
        check(result is not None, "the runner had not ended a program %d s past its limit"
              % RETURN_LIMIT)
        if result is not None:
            said = result.stderr.decode(errors="replace")
            check(result.returncode == 124 and "cmd.exe has not ended within its limit of %d s"
                  % limit in said and "programs then:" in said and "ping -n" in said.lower(),
                  "at the limit: exit %d, %r" % (result.returncode, said))
    finally:
        end_pings(address)


if __name__ == "__main__":
    RUNNER = sys.argv[1]
    output_and_status()
    returns_while_a_child_holds_the_output()
    ends_a_program_at_its_limit()
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)
