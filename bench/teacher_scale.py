"""The teacher's commands on large and hostile class directories, side by
side with awk summing the same records, and a sparse file of gigabytes of NUL.
Prints one "name<TAB>figure" line per result for run-all.sh.
Usage: python3 bench/teacher_scale.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

AWK_SUM = '{ s += $3 } END { print s }'


def run(argv, cwd):
    """Wall time in seconds and peak memory in MiB of one run of argv. GNU
    time measures the peak: a child of this script would count the script's
    own memory from before its exec."""
    with tempfile.NamedTemporaryFile("r") as figures, open(os.devnull, "wb") as null:
        start = time.monotonic()
        subprocess.run(["/usr/bin/time", "-o", figures.name, "-f", "%M", *argv], cwd=cwd,
                       stdout=null, stderr=null, check=True)
        elapsed = time.monotonic() - start
        peak_kib = figures.read().split()[-1]
    return elapsed, int(peak_kib) / 1024


def best_of(n, argv, cwd):
    """The fastest of n runs (the least disturbed by other work) and the
    highest peak."""
    runs = [run(argv, cwd) for _ in range(n)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def record(score):
    return f'"03-14-1994","A ",{score},10,21,22,1,"WEEK1.FIL"\r\n'


def main():
    build = sys.argv[1]
    klovix = os.path.abspath(os.path.join(build, "klovix"))
    root = tempfile.mkdtemp(prefix="klovix-scale-")
    try:
        # 1,000 students of 1,000 tests each.
        big = os.path.join(root, "class")
        os.mkdir(big)
        for s in range(1000):
            with open(os.path.join(big, f"S{s}.RPT"), "w", newline="") as f:
                f.write("".join(record(60 + (r * 7 + s) % 41) for r in range(1000)))
        awk = best_of(5, ["sh", "-c", f"exec awk -F, '{AWK_SUM}' *.RPT"], big)
        print(f"awk, 1,000 × 1,000\t{awk[0]:.2f} s")
        for name, args in [("class", []), ("class --csv", ["--csv"]),
                           ("class --html", ["--html", "class.html"])]:
            t, peak = best_of(5, [klovix, "class", *args], big)
            print(f"{name}, 1,000 × 1,000\t{t:.2f} s ({t / awk[0]:.2f} × awk), {peak:.1f} MiB")

        # A report of 1 GiB: a record, a hole of NUL, a record.
        sparse = os.path.join(root, "sparse")
        os.mkdir(sparse)
        path = os.path.join(sparse, "KIM.RPT")
        with open(path, "w", newline="") as f:
            f.write(record(95))
            f.truncate(1 << 30)
            f.seek(1 << 30)
            f.write(record(90))
        for name, args in [("class", ["class"]), ("class --html", ["class", "--html", "c.html"]),
                           ("student --html", ["student", "kim", "--html", "k.html"])]:
            t, peak = best_of(1, [klovix, *args], sparse)
            print(f"{name}, 1 GiB sparse report\t{t:.2f} s, {peak:.1f} MiB")

        # 100 MB of commas: 12.5 million empty records.
        commas = os.path.join(root, "commas")
        os.mkdir(commas)
        with open(os.path.join(commas, "KIM.RPT"), "w") as f:
            f.write("," * 100_000_000)
        for name, args in [("class", ["class"]),
                           ("student --html", ["student", "kim", "--html", "k.html"])]:
            t, peak = best_of(1, [klovix, *args], commas)
            print(f"{name}, 100 MB of commas\t{t:.2f} s, {peak:.1f} MiB")

        # 4 GiB sparse: a record, then NUL to the end.
        hole = os.path.join(root, "hole")
        os.mkdir(hole)
        with open(os.path.join(hole, "KIM.RPT"), "w", newline="") as f:
            f.write(record(95))
            f.truncate(4 << 30)
        for name, args in [("class", ["class"]), ("student", ["student", "kim"])]:
            t, _ = best_of(3, [klovix, *args], hole)
            print(f"{name}, 4 GiB sparse report\t{t * 1000:.1f} ms")
    finally:
        shutil.rmtree(root)


main()
