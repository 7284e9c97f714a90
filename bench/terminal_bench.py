#!/usr/bin/env python3
"""The terminal benchmark: the real pagehaven in a pty at 80 x 25, side by
side with less, wc -l and grep -c -i in the same run.

Every row is a ratio, PageHaven over its anchor, of medians over several
rounds, so that the speed of the machine cancels out. Keys go in one write
each and the next one waits until the output has settled, because the
program's waits drop keys typed in a burst.

usage: terminal_bench.py BUILD_DIR [--huge] [--rounds N] [--only ROWS] [--baseline BUILD_DIR]
  --huge       adds the 1 GiB cases (about 2 GiB of disk in $TMPDIR)
  --baseline   times that build's search too, in the same rounds
Exits 1 when a goal is missed."""

import argparse
import curses
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

TERM = "xterm-256color"
COLS, ROWS = 80, 25
SETTLE = 0.05  # seconds without output that count as "the screen settled"
PREPARE_SETTLE = 0.005  # the same, for keys that only bring a program to its place
MiB = 1 << 20
MARK = "ENDMARKQZ"


# ---- fixtures --------------------------------------------------------------

def write_lines(path, size, line):
    block = (line * max(1, (1 << 20) // len(line)))
    with open(path, "wb") as f:
        written = 0
        while written + len(block) <= size:
            f.write(block)
            written += len(block)
        while written + len(line) <= size:
            f.write(line)
            written += len(line)
        f.write(MARK.encode() + b"\r\n")


def long_lines(count):
    out = []
    for i in range(count):
        text = f"{i:06d} " + "".join(chr(97 + (i * 7 + k) % 26) for k in range(73))
        out.append(text[:80] + "\r\n")
    return "".join(out).encode()


def make_book(root, name, chapter_writer):
    book = os.path.join(root, name)
    os.makedirs(book)
    cfg = ["Bench", "", "", "no sound", "", "Chapter"] + [""] * 44 + ["CH.TXT"]
    with open(os.path.join(book, "BOOK.CFG"), "w") as f:
        f.write("\r\n".join(cfg) + "\r\n")
    chapter_writer(os.path.join(book, "CH.TXT"))
    return book


def chapter(book):
    return os.path.join(book, "CH.TXT")


# ---- a program in a pty ----------------------------------------------------

class Pty:
    """A program on a new pty of its own, as its controlling terminal. It is
    started by posix_spawn, so that the time to its first screen is the
    program's own: a fork of this interpreter costs milliseconds more in the
    child before the program is even run, the same for every program."""

    def __init__(self, argv, cwd):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
        env.update(TERM=TERM, LC_ALL="C.UTF-8", LESS="", LESSHISTFILE="-", HOME=cwd)
        # Opened by a session leader, the pty becomes its controlling terminal.
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        here = os.getcwd()
        os.chdir(cwd)
        try:
            self.started = time.monotonic()
            self.pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
            os.close(slave)
        self.fd = master
        self.out = bytearray()
        self.last_output = self.started
        self.reaped = False

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.out += data
        self.last_output = time.monotonic()
        return True

    def settle(self, marker=None, quiet=SETTLE, limit=120.0):
        """Reads until `marker` has appeared in the output (when given) and
        then nothing came for `quiet` seconds. Answers the bytes read."""
        start = len(self.out)
        deadline = time.monotonic() + limit
        while marker is not None and marker not in self.out[start:]:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{marker!r} never shown")
            self.read_some(0.5)
        while self.read_some(quiet):
            pass
        return len(self.out) - start

    def key(self, data, marker=None, quiet=SETTLE):
        """Sends one key; answers (bytes written back, seconds to the last byte)."""
        sent = time.monotonic()
        self.last_output = sent
        os.write(self.fd, data)
        n = self.settle(marker, quiet)
        return n, self.last_output - sent

    def cpu_ns(self):
        with open(f"/proc/{self.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def status_number(self, field):
        """A number of the process's /proc status, e.g. VmHWM (KiB); 0 if absent."""
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def wakeups(self):
        return self.status_number("voluntary_ctxt_switches")

    def peak_kib(self):
        return self.status_number("VmHWM")

    def exited(self):
        if not self.reaped:
            self.reaped = os.waitpid(self.pid, os.WNOHANG)[0] == self.pid
        return self.reaped

    def close(self):
        if not self.exited():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def keycap(name):
    return curses.tigetstr(name)


# ---- measures ---------------------------------------------------------------

class Bench:
    def __init__(self, build, rounds, root, baseline=None):
        self.root = root
        self.binary = os.path.abspath(os.path.join(build, "pagehaven"))
        self.baseline = os.path.abspath(os.path.join(baseline, "pagehaven")) if baseline else None
        self.rounds = rounds
        curses.setupterm(TERM, sys.stdout.fileno() if sys.stdout.isatty() else os.open(os.devnull, os.O_WRONLY))
        self.keys = {name: keycap(cap) for name, cap in
                     [("Down", "kcud1"), ("Up", "kcuu1"), ("PgDn", "knp"), ("PgUp", "kpp"),
                      ("Home", "khome"), ("End", "kend")]}
        self.rows = []
        self.failed = False

    def viewer(self, book, binary=None):
        p = Pty([binary or self.binary], book)
        p.settle(b"Chapter")
        p.key(b"\r", b"F1")
        return p

    def less(self, book):
        p = Pty(["less", chapter(book)], book)
        p.settle(b"CH.TXT")
        return p

    def report(self, measure, ours, anchor, goal_ratio, unit, anchor_name):
        ratio = ours / anchor if anchor else (float("inf") if ours else 1.0)
        holds = ratio <= goal_ratio + 1e-9
        self.failed |= not holds
        self.rows.append((measure, f"{ours:.4g} {unit}", f"{anchor:.4g} {unit} ({anchor_name})",
                          f"{ratio:.2f}x", f"<= {goal_ratio:g}x", "yes" if holds else "NO"))

    def report_absolute(self, measure, ours, goal, unit, note):
        holds = ours <= goal
        self.failed |= not holds
        self.rows.append((measure, f"{ours:.4g} {unit}", note, "", f"<= {goal:g} {unit}",
                          "yes" if holds else "NO"))

    # Bytes, CPU and latency of one movement key, repeated from a place where
    # it moves: Down and PgDn from the top, Up and PgUp after as many Downs.
    # The programs run side by side and take each key in turn, the first of
    # them changing from key to key, so that what else the machine does at
    # the time falls on all of them alike. Answers one (bytes, CPU in us,
    # latency in ms) per program: medians over all keys of all rounds.
    def key_costs(self, makers, name, book, count):
        prepare = {"Up": ("Down", count), "PgUp": ("PgDn", count), "Home": ("End", 1), "End": ("Home", 1)}
        presses = count if name not in ("Home", "End") else 1
        sizes = [[] for _ in makers]
        cpus = [[] for _ in makers]
        latencies = [[] for _ in makers]
        for round_number in range(self.rounds):
            programs = [make(book) for make in makers]
            try:
                for p in programs:
                    if name in prepare:
                        before, times = prepare[name]
                        for _ in range(times):
                            p.key(self.keys[before], quiet=PREPARE_SETTLE)
                for press in range(presses):
                    turn = (round_number + press) % len(programs)
                    for i in list(range(turn, len(programs))) + list(range(turn)):
                        p = programs[i]
                        cpu0 = p.cpu_ns()
                        n, t = p.key(self.keys[name])
                        cpus[i].append((p.cpu_ns() - cpu0) / 1000.0)
                        sizes[i].append(n)
                        latencies[i].append(t * 1e3)
            finally:
                for p in programs:
                    p.close()
        return [(statistics.median(sizes[i]), statistics.median(cpus[i]), statistics.median(latencies[i]))
                for i in range(len(makers))]

    def keys_rows(self, book):
        # A Down or an Up costs about as much as the wake-ups around it, which
        # vary from key to key by half: their medians need many keys to settle.
        for name, count in [("Down", 60), ("Up", 60), ("PgDn", 5), ("PgUp", 5), ("Home", 1), ("End", 1)]:
            ours, theirs = self.key_costs([self.viewer, self.less], name, book, count)
            self.report(f"bytes per {name}", ours[0], theirs[0], 1.0, "B", "less")
            if name in ("Down", "Up"):
                self.report(f"CPU per {name}", ours[1], theirs[1], 1.0, "us", "less")
            self.report(f"latency per {name}", ours[2], theirs[2], 1.0, "ms", "less")

    def idle(self, p, seconds):
        p.settle(quiet=0.2)
        w0, c0, t0 = p.wakeups(), p.cpu_ns(), time.monotonic()
        while time.monotonic() - t0 < seconds:
            p.read_some(seconds)
        return p.wakeups() - w0, (p.cpu_ns() - c0) / 1e9

    def idle_rows(self, book, seconds=5.0):
        menu = Pty([self.binary], book)
        menu.settle(b"Chapter")
        menu_wakes, menu_cpu = self.idle(menu, seconds)
        menu.close()
        view = self.viewer(book)
        view_wakes, view_cpu = self.idle(view, seconds)
        view.close()
        less = self.less(book)
        less_wakes, less_cpu = self.idle(less, seconds)
        less.close()
        self.report_absolute("idle in the menu, wake-ups per 5 s", menu_wakes, less_wakes, "",
                             f"less {less_wakes}, viewer {view_wakes}")
        self.report_absolute("idle in the menu, CPU per 5 s", menu_cpu, max(less_cpu, 0.0005), "s",
                             f"less {less_cpu:.4f} s, viewer {view_cpu:.4f} s")

    FLOOR_PROGRAM = r"""
#include <poll.h>
#include <stdio.h>
#include <time.h>
static long long cpu() {
  long long ns = 0;
  FILE* f = fopen("/proc/self/schedstat", "r");
  if (f != NULL && fscanf(f, "%lld", &ns) != 1) ns = 0;
  if (f != NULL) fclose(f);
  return ns;
}
int main() {
  struct timespec pause = {0, 2000000};
  struct pollfd input = {0, POLLIN, 0};
  long long start = cpu();
  for (int i = 0; i < 500; ++i) {
    nanosleep(&pause, NULL);
    poll(&input, 1, 0);
  }
  printf("%f\n", (cpu() - start) / 500 / 1000.0);
  return 0;
}
"""

    def floor_program(self):
        program = os.path.join(self.root, "sleep_floor")
        if not os.path.exists(program):
            subprocess.run(["c++", "-O2", "-x", "c++", "-", "-o", program], input=self.FLOOR_PROGRAM,
                           text=True, check=True)
        return program

    @staticmethod
    def cross_over(round_number, processors, first, second):
        """Puts two programs that run at once on a processor each, and swaps
        the two in the next round: what makes one processor dearer than
        another then falls on both programs alike."""
        if len(processors) < 2:
            return
        pair = [processors[(round_number // 2 * 2 + k) % len(processors)] for k in (0, 1)]
        if round_number % 2:
            pair.reverse()
        os.sched_setaffinity(first, {pair[0]})
        os.sched_setaffinity(second, {pair[1]})

    def autoscroll_rows(self, book):
        """Autoscroll at speed 9, in rounds. In each, the program's CPU and
        wake-ups are taken over the second in which a small program on a
        pty of its own does 500 bare 2 ms sleeps, each with a key test (a
        poll of its terminal): the floor of every wait, measured side by
        side, as the machine's state moves it by half. The rounds come in
        pairs that swap the two programs' processors."""
        down = self.key_costs([self.viewer], "Down", book, 20)[0]
        program = self.floor_program()
        p = self.viewer(book)
        rounds = []
        try:
            os.write(p.fd, b"9")
            p.read_some(0.3)
            processors = sorted(os.sched_getaffinity(0))
            # The CPU of a second of waits moves by a tenth from round to
            # round when the machine is busy: the median needs a dozen.
            for round_number in range(max(12, self.rounds + self.rounds % 2)):
                floor = Pty([program], self.root)
                self.cross_over(round_number, processors, p.pid, floor.pid)
                w0, c0, b0, t0 = p.wakeups(), p.cpu_ns(), len(p.out), time.monotonic()
                while not floor.exited():
                    ready, _, _ = select.select([p.fd, floor.fd], [], [], 0.05)
                    for program_on in (p, floor):
                        if program_on.fd in ready:
                            program_on.read_some(0)
                while floor.read_some(0):
                    pass
                elapsed = time.monotonic() - t0
                wakes = (p.wakeups() - w0) / elapsed
                cpu = (p.cpu_ns() - c0) / 1e9 / elapsed
                lines = (len(p.out) - b0) / max(1, down[0]) / elapsed
                floor.close()
                rounds.append((wakes, cpu, lines, float(floor.out.decode())))
        finally:
            p.close()
        wakes, cpu, lines, floor = (statistics.median(r[i] for r in rounds) for i in range(4))
        anchor = statistics.median(r[2] * down[1] + r[0] * r[3] for r in rounds)
        # Speed 9 waits ten times 2 ms per line: those wake-ups are the
        # pace itself. The goal: no more than the lines drawn (at the CPU of
        # a Down each) and the bare cost of the waits.
        self.rows.append(("autoscroll 9, wake-ups per s", f"{wakes:.0f}",
                          f"{lines:.0f} lines/s, 10 waits each", "", "", ""))
        self.report("autoscroll 9, CPU per s", cpu * 1e6, anchor, 1.0, "us",
                    f"lines x {down[1]:.0f} us + waits x {floor:.0f} us")

    def startup_rows(self, book):
        ours, theirs = [], []
        for _ in range(self.rounds):
            p = Pty([self.binary], book)
            p.settle(b"QUIT")
            ours.append(p.last_output - p.started)
            p.close()
            q = Pty(["less", chapter(book)], book)
            q.settle(b"CH.TXT")
            theirs.append(q.last_output - q.started)
            q.close()
        self.report("start-up to the first full screen", statistics.median(ours) * 1e3,
                    statistics.median(theirs) * 1e3, 1.0, "ms", "less")

    @staticmethod
    def timed(argv):
        t = time.monotonic()
        subprocess.run(argv, stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C.UTF-8"))
        return time.monotonic() - t

    def end_row(self, label, book, rounds):
        subprocess.run(["cat", chapter(book)], stdout=subprocess.DEVNULL)  # into the page cache
        ours, theirs = [], []
        for _ in range(rounds):
            p = self.viewer(book)
            ours.append(p.key(self.keys["End"], MARK.encode())[1])
            p.close()
            theirs.append(self.timed(["wc", "-l", chapter(book)]))
        self.report(f"End, {label}", statistics.median(ours) * 1e3, statistics.median(theirs) * 1e3,
                    1.0, "ms", "wc -l")

    def search_once(self, book, binary=None):
        p = self.viewer(book, binary)
        p.key(b"s", b"looking")
        for c in b"zqxj":
            p.key(bytes([c]))
        seconds = p.key(b"\r", b"Nothing found.")[1]
        p.close()
        return seconds

    def search_row(self, label, book, rounds, goal, c_locale=False):
        subprocess.run(["cat", chapter(book)], stdout=subprocess.DEVNULL)
        ours, theirs, theirs_c, baseline = [], [], [], []
        for _ in range(rounds):
            ours.append(self.search_once(book))
            if self.baseline:
                baseline.append(self.search_once(book, self.baseline))
            theirs.append(self.timed(["grep", "-c", "-i", "zqxj", chapter(book)]))
            t = time.monotonic()
            subprocess.run(["grep", "-c", "-i", "zqxj", chapter(book)], stdout=subprocess.DEVNULL,
                           env=dict(os.environ, LC_ALL="C"))
            theirs_c.append(time.monotonic() - t)
        ours_ms = statistics.median(ours) * 1e3
        self.report(f"search, {label}", ours_ms, statistics.median(theirs) * 1e3, goal, "ms", "grep -c -i")
        self.rows.append((f"  (against LC_ALL=C grep)", "", f"{statistics.median(theirs_c) * 1e3:.4g} ms",
                          f"{ours_ms / (statistics.median(theirs_c) * 1e3):.2f}x", "", ""))
        if baseline:
            base_ms = statistics.median(baseline) * 1e3
            self.rows.append((f"  (the baseline build)", f"{base_ms:.4g} ms",
                              f"{statistics.median(theirs) * 1e3:.4g} ms (grep -c -i)",
                              f"{base_ms / (statistics.median(theirs) * 1e3):.2f}x", "", ""))

    def print_rows(self):
        print_table(("measure", "PageHaven", "anchor", "ratio", "goal", "holds"), self.rows)


def print_table(header, rows):
    """The rows under the header, each column as wide as its widest cell."""
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--huge", action="store_true")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="keys,idle,autoscroll,startup,end,search")
    parser.add_argument("--baseline", help="another build whose search is timed in the same rounds")
    args = parser.parse_args()
    if shutil.which("less") is None:
        print("terminal benchmark: less is not installed", file=sys.stderr)
        return 1
    only = set(args.only.split(","))
    root = tempfile.mkdtemp(prefix="ph-term-bench.")
    try:
        bench = Bench(args.build, args.rounds, root, args.baseline)
        lines80 = make_book(root, "lines80", lambda p: open(p, "wb").write(long_lines(5000)))
        if "keys" in only:
            bench.keys_rows(lines80)
        if "idle" in only:
            bench.idle_rows(lines80)
        if "autoscroll" in only:
            bench.autoscroll_rows(lines80)
        if "startup" in only:
            bench.startup_rows(lines80)
        short = b"a short line of text\r\n"
        sizes = [("1 MiB", 1 * MiB, args.rounds), ("100 MiB", 100 * MiB, args.rounds)]
        if args.huge:
            sizes.append(("1 GiB", 1024 * MiB, max(3, args.rounds)))
        if not only & {"end", "search"}:
            sizes = []
        for label, size, rounds in sizes:
            book = make_book(root, f"short{size}", lambda p, s=size: write_lines(p, s, short))
            if "end" in only:
                bench.end_row(label, book, rounds)
            if "search" in only:
                bench.search_row(label, book, rounds, 1.0)
            shutil.rmtree(book)
        empty = make_book(root, "empty", lambda p: write_lines(p, 100 * MiB if sizes else 0, b"\r\n"))
        if "end" in only:
            bench.end_row("100 MiB of empty lines", empty, args.rounds)
        if "search" in only:
            bench.search_row("100 MiB of empty lines", empty, args.rounds, 2.0)
        bench.print_rows()
        return 1 if bench.failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
