#!/usr/bin/env python3
"""Measures two sequences of pauses of the real program in the terminal
presentation, read from its output stream: the announcement's 42 circles
against 42 x circleDelay (from the first frame after the start key, which the
first circle's pause presents, to the word appearing after the last) and the
reward's 34 figures against 34 x boxDelay (from the first frame after the
right answer's Enter to "VERY GOOD" after the last), at 8, 33 and 66 MHz,
each the median of a few fresh runs. Timing from the first frame leaves out
how long the program takes to wake up for the key.

Usage: bench/pause_sequences.py [BUILD_DIR] [RUNS]  (RUNS defaults to 5)
Prints one line per figure: name<TAB>value.
"""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_timing as st  # noqa: E402

RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
# speed: (circleDelay, boxDelay), as in the speed table
SPEEDS = {8: (2, 2), 33: (175, 200), 66: (350, 400)}
WORD = "ZEBRA"


def one_run(speed):
    """One test's first turn, answered right: the two errors as fractions."""
    circle_delay, box_delay = SPEEDS[speed]
    count_s = 0.010 / speed
    directory = tempfile.mkdtemp(prefix="klovix-pauses-")
    try:
        with open(os.path.join(directory, "KLOVIX10.MHZ"), "wb") as f:
            f.write(f"{speed}\r\n".encode())
        with open(os.path.join(directory, f"{WORD}.FIL"), "wb") as f:
            f.write(f'"{WORD}"\r\n'.encode() * 3)
        with open(os.path.join(directory, "KIM.RPT"), "wb"):
            pass
        pid, fd = st.klovix(directory)
        s = st.Stream(fd)
        s.read_until(b"Ver.-1.0")
        s.send("x")
        s.read_until(b"MAINMENU")
        s.send("6")
        s.read_until(b"NAME")
        s.send("kim\r")
        s.read_until(b"USE")
        s.send(WORD.lower() + "\r")
        s.read_until(b"HitKeytoStart")
        first = len(s.chunks)
        s.send(" ")
        shown = s.read_until(WORD.encode())
        circles_started = s.chunks[first][0]
        s.read_until(b"SPELLTHEWORD")
        s.send(WORD)
        s.read_until(WORD.encode())
        first = len(s.chunks)
        s.send("\r")
        rewarded = s.read_until(b"VERYGOOD")
        reward_started = s.chunks[first][0]
        st.end(pid, fd)
        return ((shown - circles_started) / (42 * circle_delay * count_s) - 1,
                (rewarded - reward_started) / (34 * box_delay * count_s) - 1)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    for speed in SPEEDS:
        runs = [one_run(speed) for _ in range(RUNS)]
        circles = statistics.median(r[0] for r in runs)
        figures = statistics.median(r[1] for r in runs)
        print(f"circles at {speed} MHz\t{circles * 100:+.2f} %")
        print(f"reward figures at {speed} MHz\t{figures * 100:+.2f} %")


if __name__ == "__main__":
    main()
