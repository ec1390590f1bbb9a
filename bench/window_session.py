#!/usr/bin/env python3
"""Measures the window presentation under a virtual X server (Xvfb, 1920 x
1080, so the window opens at 1280 x 960): the time from start to the first
frame shown, the CPU and wake-ups idle at the main menu with no sound and
with SDL's dummy audio device, the peak memory and threads there, the CPU
each blink of the line-input cursor costs, and the CPU used while the 42
circles of the announcement run at 33 MHz.

Keys are typed with xdotool; the first frame is timed by a probe preloaded
into the program (first_frame_probe.so, built in BUILD_DIR/bench).

Usage: bench/window_session.py [BUILD_DIR] [IDLE_SECONDS]
Prints one line per figure: name<TAB>value.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_figures import IdleProbe, status  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
IDLE_SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10
DISPLAY = ":87"
STARTS = 7
BLINK_PHASE_S = 0.25
# 42 circles at 33 MHz: 42 x circleDelay 175 x 10 ms / 33.
ANNOUNCEMENT_S = 42 * 175 * 0.010 / 33


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=DISPLAY),
                          capture_output=True, text=True, check=False).stdout


class Session:
    def __init__(self, directory, sound, probe_file=None):
        env = dict(os.environ, DISPLAY=DISPLAY, KLOVIX_DISPLAY="window", KLOVIX_SOUND=sound,
                   KLOVIX_PRINTER="file:/dev/null", SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        if probe_file:
            env["LD_PRELOAD"] = os.path.join(BUILD, "bench", "first_frame_probe.so")
            env["KLOVIX_FIRST_FRAME_FILE"] = probe_file
        self.started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        self.process = subprocess.Popen([os.path.join(BUILD, "klovix")], cwd=directory, env=env,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        self.window = None

    def type(self, keys, pause=0.5):
        if self.window is None:
            deadline = time.monotonic() + 10
            while not self.window and time.monotonic() < deadline:
                found = xdotool("search", "--pid", str(self.pid), "--name", "KLOVIX").split()
                self.window = found[0] if found else None
                time.sleep(0.05)
            xdotool("windowfocus", "--sync", self.window)
        xdotool("type", "--delay", "30", keys)
        time.sleep(pause)

    def end(self):
        self.process.terminate()
        self.process.wait()


def first_frame_ms(directory):
    times = []
    for i in range(STARTS):
        probe = os.path.join(directory, f"frame{i}")
        if os.path.exists(probe):
            os.remove(probe)
        s = Session(directory, "auto", probe)
        deadline = time.monotonic() + 10
        while not os.path.exists(probe) and time.monotonic() < deadline:
            time.sleep(0.002)
        time.sleep(0.05)
        with open(probe) as f:
            times.append((int(f.read()) - s.started) / 1e6)
        s.end()
        # The server tidies up after the last client for a while; a start
        # straight after would wait for it.
        time.sleep(1.0)
    return statistics.median(times)


def main_menu(directory, sound):
    s = Session(directory, sound)
    time.sleep(1.0)
    s.type("x", pause=1.5)  # past the title; an opened audio device has closed again
    probe = IdleProbe(s.pid)
    time.sleep(IDLE_SECONDS)
    share, woken = probe.result()
    figures = (share, woken, status(s.pid, "VmHWM"), status(s.pid, "Threads"))
    return s, figures


def main():
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        raise SystemExit("window_session.py needs Xvfb and xdotool")
    directory = tempfile.mkdtemp(prefix="klovix-window-")
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        with open(os.path.join(directory, "KLOVIX10.MHZ"), "wb") as f:
            f.write(b"33\r\n")
        with open(os.path.join(directory, "ZEBRA.FIL"), "wb") as f:
            f.write(b'"ZEBRA"\r\n')
        with open(os.path.join(directory, "KIM.RPT"), "wb"):
            pass
        print(f"first frame\t{first_frame_ms(directory):.1f} ms")
        s, (share, woken, peak, threads) = main_menu(directory, "none")
        s.end()
        print(f"idle main menu, window, sound none\t{share * 100:.2f} % of a core, {woken:.1f} wake-ups/s")
        s, (share, woken, peak, threads) = main_menu(directory, "auto")
        print(f"idle main menu, window, dummy audio device\t{share * 100:.2f} % of a core, "
              f"{woken:.1f} wake-ups/s")
        print(f"peak memory, window, main menu\t{peak / 1024:.1f} MiB, {threads} thread(s)")
        # The student's name is asked with a blinking cursor.
        s.type("6", pause=1.0)
        probe = IdleProbe(s.pid)
        time.sleep(IDLE_SECONDS)
        share, _ = probe.result()
        print(f"CPU per blink\t{share * BLINK_PHASE_S * 1000:.2f} ms")
        s.type("kim\r", pause=1.0)
        s.type("zebra\r", pause=2.0)
        s.type(" ", pause=0)
        probe = IdleProbe(s.pid)
        time.sleep(ANNOUNCEMENT_S)
        share, _ = probe.result()
        print(f"window announcement at 33 MHz\t{share * 100:.1f} % of a core")
        s.end()
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
