#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation runner: makes one-token changes to src/, builds each one and runs the tests on it.

Every change a user could see should fail some test. This runner finds the ones that do not:
it lists every one-token change of the sources (an integer constant plus or minus one, a
relational operator made strict or turned around, `&&` and `||` swapped, a `!` dropped, a
`+ 1` or `- 1` removed), picks a sample by a seed, spread over the layers in proportion to
their size, and runs each change in a copy of the tree: an incremental build, then the default
test selection (unit tests first, then the end-to-end, terminal and release tests, each stage
stopping at the first failure) under a timeout. A change that fails to build is not counted; a
change whose tests fail or run out of time is killed; any other change survived, and is printed
with its file, line and change, unless tests/MUTANTS.md lists it as one that changes nothing
anyone could observe.

The source tree is never written to: each job works in its own copy under a scratch directory,
which is removed on every way out (signals included).

    tools/mutants.py --seed 1 --min-per-layer 100          # the full sample of every layer
    tools/mutants.py --seed 7 --count 24 --min-per-layer 3 --check   # the small CI sample
    tools/mutants.py --seed 1 --list                        # only list the sample

Exit status: 0, or 1 with --check when a change survived that is not listed as equivalent,
2 when the tree itself does not build or pass its tests.
"""

import argparse
import collections
import dataclasses
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Directories under src/ that belong to a layer of another name.
LAYER_ALIASES = {"terminal_encoding": "terminal"}
# The layers of other platforms, which the Linux release build does not compile: left out of
# a sample unless --layers names them (a change there would show as "not compiled").
OTHER_PLATFORMS = {"windows", "web"}
# Files of src/platform/ that make layers of their own, by the start of their name.
PLATFORM_SPLIT = ("terminal", "streams")

# The test stages, run in this order; each stops at its first failing test.
STAGES = (
    ("unit", ["-LE", "^(e2e|terminal|release|slow|exhaustive)$"]),
    ("e2e", ["-L", "^e2e$", "-LE", "^(slow|exhaustive)$"]),
    ("terminal", ["-L", "^terminal$", "-LE", "^(slow|exhaustive)$"]),
    ("release", ["-L", "^release$", "-LE", "^(slow|exhaustive)$"]),
)


@dataclasses.dataclass
class Mutant:
    path: str  # relative to the tree's root
    layer: str
    offset: int  # of the original text in the file
    original: str
    replacement: str
    line: int
    column: int
    line_text: str  # the line, stripped of its indentation
    key: str = ""

    def describe(self):
        return f"{self.path}:{self.line}:{self.column}: `{self.original}` to `{self.replacement}`"


def layer_of(path):
    """The layer of a source path relative to src/: its first directory, with the platform
    directory split into the terminal, the streams and the rest."""
    parts = path.split("/")
    if len(parts) == 1:
        return "src"
    top = LAYER_ALIASES.get(parts[0], parts[0])
    if top == "platform":
        for name in PLATFORM_SPLIT:
            if parts[-1].startswith(name):
                return name
    return top


def source_files(tree):
    found = []
    src = os.path.join(tree, "src")
    for directory, _, names in os.walk(src):
        for name in names:
            if name.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(directory, name), tree))
    return sorted(found)


def is_digit_separator(text, i):
    """True when the quote at i stands between two digits of one number (1'000, 0xFF'FF), not at
    the start of a character literal (' ', L' ', u8'x')."""
    if i == 0 or i + 1 >= len(text) or not text[i + 1].isalnum():
        return False
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "'."):
        start -= 1
    return start < i and text[start].isdigit()


def mask_non_code(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    out (same length, line ends kept), so that the patterns below see only code."""
    out = list(text)
    i, n = 0, len(text)
    at_line_start = True

    def blank(start, end):
        for k in range(start, min(end, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if at_line_start and c in " \t":
            i += 1
            continue
        if at_line_start and c == "#":
            end = i
            while end < n and (text[end] != "\n" or text[end - 1] == "\\"):
                end += 1
            blank(i, end)
            i = end
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            open_paren = text.find("(", i)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 else end + len(delimiter)
            blank(i, end)
            i = end
        elif c == '"' or (c == "'" and not is_digit_separator(text, i)):
            end = i + 1
            while end < n and text[end] != c:
                end += 2 if text[end] == "\\" else 1
            blank(i, end + 1)
            i = end + 1
        else:
            i += 1
    return "".join(out)


INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F']+|[0-9][0-9']*)([uUlL]*)(?![\w.'])")
RELATIONAL = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
LOGICAL = re.compile(r"(?<= )(&&|\|\|)(?= )")
NOT = re.compile(r"(?<![\w)\]])!(?!=)")
PLUS_MINUS_ONE = re.compile(r" [+-] 1(?![\w.'])")

RELATIONAL_CHANGES = {
    "<": ("<=", ">"),
    "<=": ("<", ">="),
    ">": (">=", "<"),
    ">=": (">", "<="),
    "==": ("!=",),
    "!=": ("==",),
}


def integer_changes(literal, suffix):
    digits = literal.replace("'", "")
    value = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits, 8 if (
        len(digits) > 1 and digits[0] == "0") else 10)
    changed = [value + 1] + ([value - 1] if value > 0 else [])
    if digits[:2] in ("0x", "0X"):
        width = len(digits) - 2
        return [f"{digits[:2]}{v:0{width}X}{suffix}" for v in changed]
    return [f"{v}{suffix}" for v in changed]


def mutants_of(tree, path):
    with open(os.path.join(tree, path), encoding="utf-8") as f:
        text = f.read()
    code = mask_non_code(text)
    layer = layer_of(path[len("src/"):])
    found = []

    def add(offset, original, replacement):
        line = text.count("\n", 0, offset) + 1
        start = text.rfind("\n", 0, offset) + 1
        end = text.find("\n", offset)
        full_line = text[start:end if end >= 0 else len(text)]
        stripped = full_line.strip()
        column = offset - start + 1
        position = column - (len(full_line) - len(full_line.lstrip()))
        found.append(Mutant(path, layer, offset, original, replacement, line, column, stripped,
                            f"{stripped}\0{position}\0{original}\0{replacement}"))

    for m in INTEGER.finditer(code):
        for replacement in integer_changes(m.group(1), m.group(2)):
            add(m.start(), m.group(0), replacement)
    for m in RELATIONAL.finditer(code):
        for replacement in RELATIONAL_CHANGES[m.group(1)]:
            add(m.start(), m.group(1), replacement)
    for m in LOGICAL.finditer(code):
        add(m.start(), m.group(1), "||" if m.group(1) == "&&" else "&&")
    for m in NOT.finditer(code):
        add(m.start(), "!", "")
    for m in PLUS_MINUS_ONE.finditer(code):
        add(m.start(), m.group(0), "")
    return found


def all_mutants(tree):
    found = []
    for path in source_files(tree):
        found.extend(mutants_of(tree, path))
    return found


def rank(mutant, seed):
    """A mutant's place in the sample of a seed. It depends only on the line's text and the
    change, not on the file or the line number, so that edits elsewhere (or code moved to
    another file) leave the rest of the sample as it was."""
    return hashlib.sha256(f"{seed}\0{mutant.key}".encode()).hexdigest()


def choose(mutants, seed, count, min_per_layer, layers=None):
    by_layer = collections.defaultdict(list)
    for m in mutants:
        if (m.layer in layers) if layers else (m.layer not in OTHER_PLATFORMS):
            by_layer[m.layer].append(m)
    total = sum(len(v) for v in by_layer.values())
    chosen = []
    for layer, candidates in sorted(by_layer.items()):
        share = round(count * len(candidates) / total) if total else 0
        quota = min(len(candidates), max(min_per_layer, share))
        candidates.sort(key=lambda m: rank(m, seed))
        chosen.extend(candidates[:quota])
    return chosen, {layer: len(v) for layer, v in by_layer.items()}


EQUIVALENT_LINE = re.compile(r"^- (\S+?):? `(.+)`: `(.*?)` to `(.*?)`: (.+)$")


def read_equivalents(path):
    """(line text, original, replacement) of each change listed as one that nothing observable
    tells apart from the program as it is."""
    listed = set()
    if not path or not os.path.exists(path):
        return listed
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = EQUIVALENT_LINE.match(line.rstrip("\n"))
            if m:
                listed.add((m.group(2).strip(), m.group(3).strip(), m.group(4).strip()))
    return listed


def is_listed(mutant, equivalents):
    return (mutant.line_text, mutant.original.strip(), mutant.replacement.strip()) in equivalents


class Stopped(Exception):
    pass


class Worker:
    """One copy of the tree with its own build directory, running one mutant at a time."""

    def __init__(self, index, scratch, args):
        self.index = index
        self.tree = os.path.join(scratch, f"tree-{index}")
        self.build = os.path.join(self.tree, "build-mutants")
        self.tmux = os.path.join(scratch, f"tmux-{index}")
        self.args = args
        self.process = None
        self.lock = threading.Lock()
        self.stopping = False
        self.originals = {}

    def log(self, name):
        return open(os.path.join(self.tree, f"mutants-{name}.log"), "w")

    def tail(self, name, lines=30):
        with open(os.path.join(self.tree, f"mutants-{name}.log"), errors="replace") as f:
            return "".join(f.readlines()[-lines:])

    def environment(self):
        env = dict(os.environ)
        env["TMUX_TMPDIR"] = self.tmux
        env.pop("TMUX", None)
        return env

    def run(self, command, timeout, output):
        """Runs a command in its own process group; returns its status, or None when it ran out
        of time. The whole group is ended either way: a changed program that a test gave up on
        (ctest ends the test, not what the test started) would otherwise go on spinning beside
        the next changes' builds and tests."""
        with self.lock:
            if self.stopping:
                raise Stopped()
            self.process = subprocess.Popen(command, cwd=self.tree, stdout=output,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                            env=self.environment(), start_new_session=True)
        try:
            status = self.process.wait(timeout=timeout)
            self.end_group()
            return status
        except subprocess.TimeoutExpired:
            self.end_group()
            self.process.wait()
            return None
        finally:
            with self.lock:
                self.process = None
            if self.stopping:
                raise Stopped()

    def end_group(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def stop(self):
        with self.lock:
            self.stopping = True
            if self.process is not None:
                self.end_group()

    def end_tmux_servers(self):
        # The terminal tests start one tmux server each; one whose test was ended by a timeout
        # is still running, and is found by its socket in this worker's own directory.
        for directory, _, names in os.walk(self.tmux):
            for name in names:
                subprocess.run(["tmux", "-S", os.path.join(directory, name), "kill-server"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL)

    def prepare(self, source):
        top = os.path.abspath(source)

        def left_out(directory, names):
            # The source's own build trees, repository and installed npm packages stay behind.
            if os.path.abspath(directory) != top:
                return [n for n in names if n == "node_modules"]
            return [n for n in names if n in ("build", ".git", ".cache", "node_modules") or
                    n.startswith("build-")]

        shutil.copytree(source, self.tree, symlinks=True, ignore=left_out)
        os.makedirs(self.tmux, exist_ok=True)
        with self.log("configure") as out:
            status = self.run(["cmake", "--preset", "release", "-B", self.build,
                               "-DKESTREL_BENCHMARKS=OFF"], None, out)
        if status != 0:
            return "configure failed:\n" + self.tail("configure")
        if not self.build_tree():
            return "build failed:\n" + self.tail("build")
        result, seconds = self.test()
        if result != "passed":
            return f"tests failed on the unchanged tree ({result}); see {self.tree}/mutants-*.log"
        return None

    def build_tree(self):
        with self.log("build") as out:
            return self.run(["cmake", "--build", self.build, "-j", str(self.args.build_jobs)],
                            self.args.build_timeout, out) == 0

    def test(self):
        start = time.monotonic()
        for name, selection in STAGES:
            remaining = self.args.timeout - (time.monotonic() - start)
            if remaining <= 0:
                return "timeout", time.monotonic() - start
            with self.log(f"test-{name}") as out:
                status = self.run(["ctest", "--test-dir", self.build, "--stop-on-failure",
                                   "--no-tests=ignore", "-j", str(self.args.test_jobs),
                                   "--timeout", str(self.args.test_timeout)] + selection,
                                  remaining, out)
            self.end_tmux_servers()
            if status is None:
                return "timeout", time.monotonic() - start
            if status != 0:
                return f"failed in {name}", time.monotonic() - start
        return "passed", time.monotonic() - start

    def apply(self, mutant):
        full = os.path.join(self.tree, mutant.path)
        if mutant.path not in self.originals:
            with open(full, encoding="utf-8") as f:
                self.originals[mutant.path] = f.read()
        text = self.originals[mutant.path]
        assert text.startswith(mutant.original, mutant.offset)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text[:mutant.offset] + mutant.replacement +
                    text[mutant.offset + len(mutant.original):])

    def restore(self):
        for path, text in self.originals.items():
            with open(os.path.join(self.tree, path), "w", encoding="utf-8") as f:
                f.write(text)
        self.originals.clear()

    def try_mutant(self, mutant):
        self.apply(mutant)
        try:
            start = time.monotonic()
            if not self.build_tree():
                return "not built", time.monotonic() - start
            if "no work to do" in self.tail("build", 3):
                return "not compiled", time.monotonic() - start  # another platform's file
            outcome, _ = self.test()
            return outcome, time.monotonic() - start
        finally:
            self.restore()


def print_table(results, equivalents, out):
    rows = collections.OrderedDict()
    for mutant, outcome, _ in sorted(results, key=lambda r: r[0].layer):
        row = rows.setdefault(mutant.layer, collections.Counter())
        row["tried"] += 1
        if outcome in ("not built", "not compiled"):
            row[outcome] += 1
        elif outcome == "passed":
            row["equivalent" if is_listed(mutant, equivalents) else "survived"] += 1
        else:
            row["killed"] += 1
    total = collections.Counter()
    print("\n| layer | tried | not built | not compiled | killed | listed equivalent | survived | "
          "killed of built | killed of the rest |", file=out)
    print("|---|---|---|---|---|---|---|---|---|", file=out)
    for layer, row in list(rows.items()) + [("all", None)]:
        if row is None:
            row = total
        else:
            total.update(row)
        built = row["tried"] - row["not built"] - row["not compiled"]
        rest = built - row["equivalent"]
        rate = f"{100.0 * row['killed'] / built:.1f} %" if built else "-"
        rest_rate = f"{100.0 * row['killed'] / rest:.1f} %" if rest else "-"
        print(f"| {layer} | {row['tried']} | {row['not built']} | {row['not compiled']} | "
              f"{row['killed']} | "
              f"{row['equivalent']} | {row['survived']} | {rate} | {rest_rate} |", file=out)
    return total["survived"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", default="1", help="picks the sample (any text)")
    parser.add_argument("--count", type=int, default=0,
                        help="changes in all, shared by the layers in proportion to their size")
    parser.add_argument("--min-per-layer", type=int, default=100,
                        help="at least this many changes of each layer (or all it has)")
    parser.add_argument("--layers", help="only these layers, separated by commas")
    parser.add_argument("--jobs", type=int, default=4, help="copies of the tree run at once")
    parser.add_argument("--build-jobs", type=int, default=2, help="build jobs of each copy")
    parser.add_argument("--test-jobs", type=int, default=2, help="tests each copy runs at once")
    parser.add_argument("--test-timeout", type=int, default=60, help="seconds for one test")
    parser.add_argument("--timeout", type=int, default=600,
                        help="seconds for all tests of one change (a change that runs out of "
                        "time is killed)")
    parser.add_argument("--build-timeout", type=int, default=900)
    parser.add_argument("--equivalents", default=os.path.join(ROOT, "tests", "MUTANTS.md"))
    parser.add_argument("--results", help="write every outcome to this file (JSON lines)")
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when a change survived that is not listed as equivalent")
    parser.add_argument("--list", action="store_true", help="list the sample and stop")
    parser.add_argument("--survivors-of", metavar="RESULTS",
                        help="run only the changes of the sample that survived in this earlier "
                        "--results file (found by their line's text, wherever it moved)")
    parser.add_argument("--source", default=ROOT, help="the tree to copy (default: this one)")
    parser.add_argument("--scratch", help="directory for the copies (default: a new one in "
                        "the temporary directory, removed at the end)")
    args = parser.parse_args()

    layers = set(args.layers.split(",")) if args.layers else None
    everything = all_mutants(args.source)
    mutants, sizes = choose(everything, args.seed, args.count, args.min_per_layer, layers)
    if args.survivors_of:
        # The earlier run's survivors, found by their line's text wherever they are now, even
        # where the sample would now pick others.
        with open(args.survivors_of, encoding="utf-8") as f:
            earlier = [json.loads(line) for line in f if line.strip()]
        keys = {r["key"] for r in earlier if r["outcome"] == "passed"}
        mutants = list({m.key: m for m in everything if m.key in keys}.values())
    equivalents = read_equivalents(args.equivalents)
    print("sites per layer: " + ", ".join(f"{k} {v}" for k, v in sorted(sizes.items())))
    print(f"sample of seed {args.seed}: {len(mutants)} changes")
    if args.list:
        for m in mutants:
            print(f"{m.layer:12} {m.describe()}  | {m.line_text}")
        return 0

    scratch = args.scratch or tempfile.mkdtemp(prefix="kestrel-mutants-")
    os.makedirs(scratch, exist_ok=True)
    workers = [Worker(i, scratch, args) for i in range(max(1, args.jobs))]
    stop = threading.Event()

    def on_signal(number, _frame):
        stop.set()
        for w in workers:
            w.stop()
        raise KeyboardInterrupt(f"signal {number}")

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)

    # Mutants of one file run one after another in the same copy, so that a build compiles
    # little more than the changed file; a file's run is cut into chunks that spread the work.
    chunks = queue.Queue()
    by_file = collections.defaultdict(list)
    for m in mutants:
        by_file[m.path].append(m)
    for path in sorted(by_file, key=lambda p: -len(by_file[p])):
        group = sorted(by_file[path], key=lambda m: m.offset)
        for start in range(0, len(group), 6):
            chunks.put(group[start:start + 6])

    results = []
    failures = []
    results_file = open(args.results, "w") if args.results else None
    print_lock = threading.Lock()

    def record(worker, mutant, outcome, seconds):
        with print_lock:
            results.append((mutant, outcome, seconds))
            if outcome == "passed":
                tag = "EQUIVALENT" if is_listed(mutant, equivalents) else "SURVIVED"
                print(f"{tag} [{mutant.layer}] {mutant.describe()}  | {mutant.line_text}",
                      flush=True)
            if results_file:
                results_file.write(json.dumps(dict(dataclasses.asdict(mutant), outcome=outcome,
                                                   seconds=round(seconds, 1))) + "\n")
                results_file.flush()
            done = len(results)
            if done % 25 == 0:
                print(f"... {done} of {len(mutants)} done", flush=True)

    def work(worker):
        try:
            problem = worker.prepare(args.source)
            if problem:
                failures.append(problem)
                stop.set()
                return
            while not stop.is_set():
                try:
                    chunk = chunks.get_nowait()
                except queue.Empty:
                    return
                for mutant in chunk:
                    if stop.is_set():
                        return
                    outcome, seconds = worker.try_mutant(mutant)
                    record(worker, mutant, outcome, seconds)
        except Stopped:
            pass
        except Exception as error:  # a fault of the runner: stop everything, say what it was
            failures.append(f"job {worker.index}: {error!r}")
            stop.set()
        finally:
            worker.restore()
            worker.end_tmux_servers()

    threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
    status = 0
    try:
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads):
            for t in threads:
                t.join(timeout=0.5)
    except KeyboardInterrupt as interrupt:
        print(f"stopped by {interrupt}", file=sys.stderr)
        stop.set()
        for w in workers:
            w.stop()
        for t in threads:
            t.join(timeout=60)
        status = 130
    finally:
        if results_file:
            results_file.close()
        for w in workers:
            w.restore()
        if not args.scratch or status == 0:
            shutil.rmtree(scratch, ignore_errors=True)

    if failures:
        for f in failures:
            print(f"mutants: {f}", file=sys.stderr)
        return 2
    survived = print_table(results, equivalents, sys.stdout)
    if status:
        return status
    if args.check and survived:
        print(f"mutants: {survived} changes survived that tests/MUTANTS.md does not list")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
