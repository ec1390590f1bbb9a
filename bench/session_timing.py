#!/usr/bin/env python3
"""Measures sessions of the real program in the terminal presentation, each
in a pseudo-terminal of its own in a temporary class directory, with every
chunk the program writes timestamped as it arrives:

- start-up: the time from start to the title screen written, paired in the
  same run with `vim -u NONE` to its first screen, runs taken in turn;
- the CPU and wake-ups idle at the main menu, and the peak memory and the
  shared objects mapped there, with no sound, with sound before anything
  has sounded, and with SDL's dummy audio device after a beep has opened it;
- how long the word stays on the screen against its long and its short
  flash time, and how long the 42 circles of the announcement take against
  42 x circleDelay, at 8, 33 and 66 MHz, and at 33 MHz once more with the
  word spoken as it is flashed (KLOVIX_SPEECH=say);
- the peak memory with a 100,000-word list loaded for a test.

Usage: bench/session_timing.py [BUILD_DIR] [IDLE_SECONDS] [STARTS]
Prints one line per figure: name<TAB>value.
"""
import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_figures import IdleProbe, shared_objects, status  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
IDLE_SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10
STARTS = int(sys.argv[3]) if len(sys.argv) > 3 else 11
LIST_WORDS = 100_000
WORD = "ZEBRA"
# SpeedTable: circleDelay, flashDelayLong and flashDelayShort per speed.
SPEEDS = {8: (2, 800, 270), 33: (175, 3300, 1114), 66: (350, 6600, 2228)}
TERMINAL_ENV = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def spawn(argv, directory, **env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execvpe(argv[0], argv, dict(os.environ, **TERMINAL_ENV, **env))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def klovix(directory, sound="none", speech="off"):
    return spawn([os.path.join(BUILD, "klovix")], directory, KLOVIX_SOUND=sound,
                 KLOVIX_PRINTER="file:/dev/null", KLOVIX_DISPLAY="terminal",
                 SDL_AUDIODRIVER="dummy", KLOVIX_SPEECH=speech)


def end(pid, fd):
    os.kill(pid, 15)
    os.waitpid(pid, 0)
    os.close(fd)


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



def startup_ms(directory):
    """Medians of klovix to its title and of vim -u NONE to its first screen."""
    # vim-tiny's, the one the set-up installs, when there is a choice.
    vim = shutil.which("vim.tiny") or shutil.which("vim")
    ours, theirs = [], []
    for _ in range(STARTS):
        started = time.monotonic()
        pid, fd = klovix(directory)
        ours.append(Stream(fd).read_until(b"Ver.-1.0") - started)
        end(pid, fd)
        if vim:
            started = time.monotonic()
            pid, fd = spawn([vim, "-u", "NONE", "-i", "NONE", "-N"], directory)
            theirs.append(Stream(fd).read_until(b"VIM-ViIMproved") - started)
            end(pid, fd)
    return statistics.median(ours) * 1000, (statistics.median(theirs) * 1000 if theirs else None)


def idle_at_main_menu(directory, sound, beep=False):
    pid, fd = klovix(directory, sound)
    s = Stream(fd)
    s.read_until(b"Ver.-1.0")
    s.send("x")
    s.read_until(b"MAINMENU")
    if beep:
        # A student without a report beeps at the new-student screen, which
        # opens the audio device; it closes a second after falling silent.
        s.send("6")
        s.read_until(b"NAME")
        s.send("nobody\r")
        s.read_until(b"HitkeyforMenu")
        s.send("k")
        s.read_until(b"MAINMENU")
        time.sleep(1.5)
    probe = IdleProbe(pid)
    time.sleep(IDLE_SECONDS)
    share, woken = probe.result()
    figures = share, woken, status(pid, "VmHWM"), len(shared_objects(pid))
    end(pid, fd)
    return figures


def flashes(directory, speed, turns=4, speech="off"):
    """Median errors of the long and the short flash, and the announcement's.
    With speech "say" the word is spoken as it is flashed, and still shown."""
    circle, flash_long, flash_short = SPEEDS[speed]
    count_s = 0.010 / speed
    with open(os.path.join(directory, "KLOVIX10.MHZ"), "wb") as f:
        f.write(f"{speed}\r\n".encode())
    pid, fd = klovix(directory, speech=speech)
    s = Stream(fd)
    s.read_until(b"Ver.-1.0")
    s.send("x")
    s.read_until(b"MAINMENU")
    s.send("6")
    s.read_until(b"NAME")
    s.send("kim\r")
    s.read_until(b"USE")
    s.send("one\r")
    s.read_until(b"HitKeytoStart")
    long_errors, short_errors = [], []
    started = s.send(" ")
    for turn in range(turns):
        shown = s.read_until(WORD.encode())
        answer = s.read_until(b"SPELLTHEWORD")
        if turn == 0:
            announcement = (shown - started) / (42 * circle * count_s) - 1
        # The one word of the list: a right answer leaves it needed once,
        # so the next turn flashes short; a wrong one makes it twice again.
        if turn % 2 == 0:
            long_errors.append((answer - shown) - flash_long * count_s)
            s.send(WORD.lower() + "\r")
        else:
            short_errors.append((answer - shown) - flash_short * count_s)
            s.send("wrong\r")
            s.read_until(b"PleaseHitKey")
            s.send("k")
    end(pid, fd)
    return statistics.median(long_errors), statistics.median(short_errors), announcement


def loaded_list_peak_kib(directory):
    with open(os.path.join(directory, "KLOVIX10.MHZ"), "wb") as f:
        f.write(b"33\r\n")
    pid, fd = klovix(directory)
    s = Stream(fd)
    s.read_until(b"Ver.-1.0")
    s.send("x")
    s.read_until(b"MAINMENU")
    s.send("6")
    s.read_until(b"NAME")
    s.send("kim\r")
    s.read_until(b"USE")
    s.send(WORD.lower() + "\r")
    s.read_until(b"HitKeytoStart")
    peak = status(pid, "VmHWM")
    end(pid, fd)
    return peak


def main():
    directory = tempfile.mkdtemp(prefix="klovix-session-")
    try:
        with open(os.path.join(directory, "KLOVIX10.MHZ"), "wb") as f:
            f.write(b"33\r\n")
        # Every entry is the same word, so whichever the drill picks is known.
        with open(os.path.join(directory, f"{WORD}.FIL"), "wb") as f:
            f.write(f'"{WORD}"\r\n'.encode() * LIST_WORDS)
        with open(os.path.join(directory, "ONE.FIL"), "wb") as f:
            f.write(f'"{WORD}"\r\n'.encode())
        with open(os.path.join(directory, "KIM.RPT"), "wb"):
            pass
        ours, vim = startup_ms(directory)
        ratio = f", {ours / vim:.2f} x vim" if vim else ""
        print(f"start-up\t{ours:.1f} ms{ratio}")
        print(f"vim start-up\t{vim:.1f} ms" if vim else "vim start-up\tvim is not installed")
        for sound, beep, label in (("none", False, "sound none"),
                                   ("auto", False, "sound auto"),
                                   ("auto", True, "dummy audio device")):
            share, woken, peak, objects = idle_at_main_menu(directory, sound, beep)
            print(f"idle main menu, {label}\t{share * 100:.2f} % of a core, {woken:.1f} wake-ups/s")
            print(f"peak memory, main menu, {label}\t{peak / 1024:.1f} MiB, "
                  f"{objects} shared objects")
        for speed in SPEEDS:
            long_error, short_error, announcement = flashes(directory, speed)
            print(f"flash at {speed} MHz\tlong {long_error * 1000:+.1f} ms, "
                  f"short {short_error * 1000:+.1f} ms")
            print(f"announcement at {speed} MHz\t{announcement * 100:+.2f} %")
        long_error, short_error, announcement = flashes(directory, 33, speech="say")
        print(f"flash at 33 MHz, speech say\tlong {long_error * 1000:+.1f} ms, "
              f"short {short_error * 1000:+.1f} ms")
        print(f"announcement at 33 MHz, speech say\t{announcement * 100:+.2f} %")
        print(f"peak memory, {LIST_WORDS:,}-word list loaded\t"
              f"{loaded_list_peak_kib(directory) / 1024:.1f} MiB")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
