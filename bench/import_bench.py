#!/usr/bin/env python3
"""klovix import on large and endless texts: its time and peak memory, with
an awk script writing the same bytes for the million-word list in the same
run. Prints one tab-separated line per figure (name, value), as the other
session benchmarks do for bench/run-all.sh.

Usage: bench/import_bench.py BUILD_DIR
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

AWK = r'{ printf "\"%s\"\r\n", toupper($0) }'


def run(argv, cwd, stdin=None, stdout=subprocess.DEVNULL):
    """Runs argv to its end: (seconds, peak resident memory in KiB, status).
    GNU time starts it, so its peak is its own: a child forked from this
    script would count the script's memory from before its exec."""
    report = os.path.join(cwd, ".time")
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", report, *argv], cwd=cwd,
                            stdin=stdin or subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    with open(report) as f:
        peak = int(f.read().split()[-1])
    os.remove(report)
    return seconds, peak, status


def write_text(path, line_bytes, count):
    with open(path, "wb") as f:
        chunk = line_bytes * 65536
        for _ in range(count // 65536):
            f.write(chunk)
        f.write(line_bytes * (count % 65536))


def main():
    build = sys.argv[1]
    klovix = os.path.abspath(os.path.join(build, "klovix"))
    work = tempfile.mkdtemp(prefix="klovix-import-bench-")
    try:
        words = os.path.join(work, "words.txt")
        with open(words, "wb") as f:
            for start in range(0, 1000000, 10000):
                f.write(b"".join(b"word%d\n" % i for i in range(start, start + 10000)))
        awk_out = os.path.join(work, "awk.fil")
        klovix_times, awk_times, peak = [], [], 0
        for _ in range(7):
            for name in os.listdir(work):
                if name.endswith(".FIL"):
                    os.remove(os.path.join(work, name))
            t, rss, status = run([klovix, "import", "words.txt", "words"], work)
            assert status == 0, status
            klovix_times.append(t)
            peak = max(peak, rss)
            with open(words, "rb") as src, open(awk_out, "wb") as dst:
                t, _, _ = run(["awk", AWK], work, stdin=src, stdout=dst)
            awk_times.append(t)
        with open(os.path.join(work, "WORDS.FIL"), "rb") as a, open(awk_out, "rb") as b:
            same = a.read() == b.read()
        k, a = statistics.median(klovix_times), statistics.median(awk_times)
        print(f"import awk\t{a * 1000:.0f} ms{'' if same else ' (NOT the same bytes)'}")
        print(f"import 1,000,000 words\t{k * 1000:.0f} ms, {k / a:.2f} x awk, "
              f"peak {peak / 1024:.1f} MiB")

        # Texts that are too large or never end, each stopped at its limit.
        one_letter = os.path.join(work, "letters.txt")
        write_text(one_letter, b"a\n", 25000000)
        long_line = os.path.join(work, "line.txt")
        with open(long_line, "wb") as f:
            f.truncate(256 * 1024 * 1024)  # sparse: 256 MB of NUL and no line end
        cases = [
            ("import 50 MB of one-letter words", ["letters.txt"], None),
            ("import one 256 MB line (sparse)", ["line.txt"], None),
            ("import /dev/zero", ["/dev/zero"], None),
        ]
        for label, source, _ in cases:
            t, rss, status = run([klovix, "import", *source, "big"], work)
            print(f"{label}\t{t * 1000:.0f} ms, peak {rss / 1024:.1f} MiB, status {status}")
        yes = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
        t, rss, status = run([klovix, "import", "-", "yes"], work, stdin=yes.stdout)
        yes.kill()
        yes.wait()
        print(f"import yes (standard input)\t{t * 1000:.0f} ms, peak {rss / 1024:.1f} MiB, "
              f"status {status}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
