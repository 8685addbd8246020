#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How long the program takes from a key to the edited line, on a pseudo-terminal.

    bench/key_latency_pty.py [PROGRAM] [KEYS]

Runs PROGRAM (default build-release/kestrel) on a pseudo-terminal of 80 x 25 with both
standard handles on it, answers its cursor question, and at the first question types KEYS
(default 200) keys one at a time, alternately a digit and Backspace. Each time runs from the
key's write to the moment everything the program draws for it has been read (its output ends
with the cursor shown again). Prints the median and the 90th percentile. The browser's figure
(bench/web/web_bench.js) runs from the key's event to the line drawn on the page.
"""
import os
import pty
import select
import statistics
import sys
import time

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "build-release/kestrel"
KEYS = int(sys.argv[2]) if len(sys.argv) > 2 else 200
SHOWN = b"\x1b[?25h"  # the program shows the cursor again once a key's drawing is done


def read_until(master, wanted, seen=b""):
    while wanted not in seen:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            raise SystemExit("no answer for 10 s")
        seen += os.read(master, 65536)
        if b"\x1b[6n" in seen:
            os.write(master, b"\x1b[1;1R")
            seen = seen.replace(b"\x1b[6n", b"")
    return seen


def main():
    pid, master = pty.fork()
    if pid == 0:
        os.execve(PROGRAM, [PROGRAM], {"TERM": "xterm", "LANG": "C.UTF-8"})
    seen = read_until(master, b"GIRIN? ")
    read_until(master, SHOWN, seen.split(b"GIRIN? ", 1)[1])
    times = []
    for i in range(KEYS):
        start = time.perf_counter()
        os.write(master, b"1" if i % 2 == 0 else b"\x7f")
        read_until(master, SHOWN)
        times.append((time.perf_counter() - start) * 1000)
    os.write(master, b"\x03")
    os.kill(pid, 9)
    times.sort()
    print(f"per key, write to the line drawn: median {statistics.median(times):.3f} ms, "
          f"90th percentile {times[int(len(times) * 0.9)]:.3f} ms ({KEYS} keys)")


main()
