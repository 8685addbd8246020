#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How long a text pasted into the program's terminal takes to go in.

    bench/terminal_paste.py [PROGRAM] [RUNS]

Runs PROGRAM (default build-release/kestrel) on a pseudo-terminal of 80 x 25, both standard
handles on it, answers its cursor question, and at the first question pastes 100 KB in one
write: 25,000 rejected answers ("12X" and Enter), each answered on the screen with "Redo from
start" and the question again, then 3, 7 and 5. The time runs from the paste to the end of the
program, while this script reads everything the program draws. Prints the median of RUNS
(default 5) and each run.
"""
import os
import pty
import select
import statistics
import sys
import time

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "build-release/kestrel"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
PASTE = b"12X\r" * 25000 + b"3\r7\r5\r"


def one_run():
    pid, master = pty.fork()
    if pid == 0:
        os.execve(PROGRAM, [PROGRAM], {"TERM": "xterm", "LANG": "C.UTF-8"})
    os.set_blocking(master, False)
    seen = b""
    start = None
    written = 0
    while True:
        wants_write = start is not None and written < len(PASTE)
        ready, writable, _ = select.select([master], [master] if wants_write else [], [], 10)
        if not ready and not writable:
            raise SystemExit("no progress for 10 s")
        if writable:
            try:
                written += os.write(master, PASTE[written:written + 4096])
            except BlockingIOError:
                pass
        if ready:
            try:
                block = os.read(master, 65536)
            except BlockingIOError:
                continue
            except OSError:
                break  # the program has ended and closed the terminal
            if not block:
                break
            if start is None:
                seen += block
                if b"\x1b[6n" in seen:
                    os.write(master, b"\x1b[1;1R")
                    seen = seen.replace(b"\x1b[6n", b"")
                if b"GIRIN? " in seen:
                    start = time.monotonic()
    end = time.monotonic()
    os.waitpid(pid, 0)
    os.close(master)
    return end - start


times = [one_run() for _ in range(RUNS)]
print(f"paste of {len(PASTE)} bytes: median {statistics.median(times) * 1000:.0f} ms "
      f"({', '.join(f'{t * 1000:.0f}' for t in times)})")
