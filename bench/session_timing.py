#!/usr/bin/env python3
"""Measures a session of the real program in the terminal presentation:
the CPU it uses idle at the main menu, how long the word stays on the screen
against its flash time and how long the 42 circles of the announcement take
against 42 x circleDelay (both read from the output stream itself), and the
peak memory with a 100,000-word list loaded. KLOVIX_SPEECH=say in the
environment measures the same with the word spoken as it is flashed.

Runs build/klovix in a pseudo-terminal of its own at 33 MHz in a temporary
class directory, timestamps every chunk the program writes, and finds the
moments the word appears and the answer screen follows.

Usage: bench/session_timing.py [BUILD_DIR] [TURNS] [IDLE_SECONDS]
"""
import os
import pty
import select
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TURNS = int(sys.argv[2]) if len(sys.argv) > 2 else 4
IDLE_SECONDS = float(sys.argv[3]) if len(sys.argv) > 3 else 10
LIST_WORDS = 100_000
SPEED_MHZ = 33
CIRCLE_DELAY = 175
FLASH_LONG = 3300
COUNT_S = 0.010 / SPEED_MHZ
WORD = "ZEBRA"


def spawn(directory):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   KLOVIX_SOUND="none", KLOVIX_PRINTER="file:/dev/null", KLOVIX_DISPLAY="terminal")
        os.execve(os.path.abspath(os.path.join(BUILD_ABS, "klovix")), ["klovix"], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


class Stream:
    def __init__(self, fd):
        self.fd = fd
        self.chunks = []  # (time, bytes)

    def read_until(self, needle, timeout=30.0):
        """Reads until `needle` has been written since the call; returns the
        monotonic time of the chunk that completed it."""
        start = len(self.chunks)
        deadline = time.monotonic() + timeout
        tail = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.5)
            if not ready:
                continue
            data = os.read(self.fd, 65536)
            now = time.monotonic()
            self.chunks.append((now, data))
            tail = (tail + data)[-4096:]
            if needle in strip_escapes(tail):
                return now
        raise SystemExit(f"timed out waiting for {needle!r}")

    def send(self, text):
        os.write(self.fd, text.encode())
        return time.monotonic()


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def peak_memory_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def strip_escapes(data):
    """The printable text of a stretch of terminal output, without escape
    sequences, so the 40-column screen's "S P E L L" reads as "SPELL"."""
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B:
            i += 1
            if i < len(data) and data[i] == ord("["):
                i += 1
                while i < len(data) and not (0x40 <= data[i] <= 0x7E):
                    i += 1
            i += 1
            continue
        if b > 0x20 and b < 0x7F:
            out.append(b)
        i += 1
    return bytes(out)


BUILD_ABS = os.path.abspath(BUILD)


def main():
    directory = tempfile.mkdtemp(prefix="klovix-flash-")
    try:
        with open(os.path.join(directory, "KLOVIX10.MHZ"), "wb") as f:
            f.write(b"33\r\n")
        # Every entry is the same word, so whichever the drill picks is known.
        with open(os.path.join(directory, f"{WORD}.FIL"), "wb") as f:
            f.write(f'"{WORD}"\r\n'.encode() * LIST_WORDS)
        with open(os.path.join(directory, "KIM.RPT"), "wb"):
            pass
        pid, fd = spawn(directory)
        s = Stream(fd)
        s.read_until(b"Ver.-1.0")
        s.send("x")
        s.read_until(b"MAINMENU")
        ticks0 = cpu_ticks(pid)
        time.sleep(IDLE_SECONDS)
        idle_share = (cpu_ticks(pid) - ticks0) / os.sysconf("SC_CLK_TCK") / IDLE_SECONDS
        s.send("6")
        s.read_until(b"NAME")
        s.send("kim\r")
        s.read_until(b"USE")
        s.send(WORD.lower() + "\r")
        s.read_until(b"HitKeytoStart")
        flashes = []
        started = s.send(" ")
        for turn in range(TURNS):
            shown = s.read_until(WORD.encode())
            answer = s.read_until(b"SPELLTHEWORD")
            flashes.append((answer - shown) - FLASH_LONG * COUNT_S)
            if turn == 0:
                announcement = (shown - started) / (42 * CIRCLE_DELAY * COUNT_S) - 1
            # A wrong answer keeps the word at two needed answers, so every turn
            # flashes long and the drill never ends.
            s.send("wrong\r")
            s.read_until(b"PleaseHitKey")
            s.send("k")
        peak_kib = peak_memory_kib(pid)
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        speech = os.environ.get("KLOVIX_SPEECH", "")
        label = f" (speech: {speech})" if speech and speech != "off" else ""
        print("| measurement | result | target |")
        print("|---|---|---|")
        print(f"| flash time error{label} (median of {len(flashes)}) | {statistics.median(flashes) * 1000:+.1f} ms "
              f"| within ±5 ms |")
        print(f"| 42 circles against 42 x circleDelay{label} | {announcement * 100:+.2f} % | within 2 % |")
        print(f"| idle at the main menu for {IDLE_SECONDS:g} s | {idle_share * 100:.2f} % of a core | under 0.5 % |")
        print(f"| peak memory, {LIST_WORDS:,}-word list loaded | {peak_kib / 1024:.1f} MiB | |")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
