"""The teacher's `--class` against Debian's Apache httpd (mod_dav_fs, with a
lock database) on the loopback, side by side with the same command on a
local copy of the class: 1,000 reports of 50 tests, then eight reports of
60 MiB for the peak memory. With --delay MS, the loopback is not slowed
(that needs root); the figure is the requests per file instead, counted in
Apache's log. Prints one "name<TAB>figure" line per result for run-all.sh.
Usage: python3 bench/class_folder_bench.py BUILD_DIR
       python3 bench/class_folder_bench.py BUILD_DIR --serve DIR  (Apache on
       DIR until Ctrl+C, for trying commands by hand)"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HTTPD = "/usr/sbin/apache2"
MODULES = "/usr/lib/apache2/modules"
MODULE_LIST = ["mpm_event", "authz_core", "alias", "mime", "dir", "dav",
               "dav_fs"]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_apache(root, folder):
    """Apache serving `folder` at /class/ on a free port; (url, process, log)."""
    port = free_port()
    conf = os.path.join(root, "httpd.conf")
    log = os.path.join(root, "access.log")
    lines = [f"LoadModule {m}_module {MODULES}/mod_{m}.so" for m in MODULE_LIST]
    if os.getuid() == 0:
        # Run as root, httpd's children give up to nobody: let it write.
        lines += ["User nobody", "Group nogroup"]
        os.chmod(root, 0o755)
        subprocess.run(["chown", "-R", "nobody:nogroup", folder], check=True)
        os.makedirs(f"{root}/locks", exist_ok=True)
        shutil.chown(f"{root}/locks", "nobody", "nogroup")
    else:
        os.makedirs(f"{root}/locks", exist_ok=True)
    lines += [
        "TypesConfig /etc/mime.types", f"DefaultRuntimeDir {root}",
        f"ServerRoot {root}", f"PidFile {root}/httpd.pid", f"ErrorLog {root}/error.log",
        f'LogFormat "%r %>s" plain', f"CustomLog {log} plain",
        f"Listen 127.0.0.1:{port}", "ServerName localhost", f"DocumentRoot {root}",
        f"DAVLockDB {root}/locks/lockdb", "KeepAlive On", "MaxKeepAliveRequests 0",
        f"Alias /class {folder}", f"<Directory {folder}>", "  Dav On", "  Require all granted",
        "</Directory>",
    ]
    with open(conf, "w") as f:
        f.write("\n".join(lines) + "\n")
    process = subprocess.Popen([HTTPD, "-f", conf, "-DFOREGROUND"])
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
            break
        except OSError:
            time.sleep(0.05)
    return f"http://127.0.0.1:{port}/class/", process, log


def run(argv, cwd):
    """Wall time in seconds and peak memory in MiB of one run of argv."""
    with tempfile.NamedTemporaryFile("r") as figures, open(os.devnull, "wb") as null:
        start = time.monotonic()
        subprocess.run(["/usr/bin/time", "-o", figures.name, "-f", "%M", *argv], cwd=cwd,
                       stdout=null, stderr=null, check=True)
        elapsed = time.monotonic() - start
        peak_kib = figures.read().split()[-1]
    return elapsed, int(peak_kib) / 1024


def best_of(n, argv, cwd):
    runs = [run(argv, cwd) for _ in range(n)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def record(score):
    return f'"03-14-1994","A ",{score},10,21,22,1,"WEEK1.FIL"\r\n'


def fill(folder, students, tests):
    for s in range(students):
        with open(os.path.join(folder, f"S{s}.RPT"), "w", newline="") as f:
            f.write("".join(record(60 + (r * 7 + s) % 41) for r in range(tests)))


def compare(klovix, root, name, folder):
    root = tempfile.mkdtemp(dir=root)
    url, apache, log = start_apache(root, folder)
    try:
        local = best_of(3, [klovix, "class"], folder)
        remote = best_of(3, [klovix, "class", "--class", url], root)
        with open(log) as f:
            requests = sum(1 for _ in f)
        files = len(os.listdir(folder))
        print(f"class, {name}, local\t{local[0]:.2f} s, {local[1]:.1f} MiB")
        print(f"class --class, {name}\t{remote[0]:.2f} s ({remote[0] / local[0]:.2f} × local), "
              f"{remote[1]:.1f} MiB, {requests / 3 / files:.2f} requests a file")
    finally:
        apache.terminate()
        apache.wait()


def main():
    build = sys.argv[1]
    klovix = os.path.abspath(os.path.join(build, "klovix"))
    root = tempfile.mkdtemp(prefix="klovix-dav-bench-")
    os.chmod(root, 0o755)  # for Apache's children, run as root
    try:
        if len(sys.argv) > 3 and sys.argv[2] == "--serve":
            url, apache, _ = start_apache(root, os.path.abspath(sys.argv[3]))
            # Blocked after Apache's start, which would inherit the mask.
            stops = {signal.SIGINT, signal.SIGTERM}
            signal.pthread_sigmask(signal.SIG_BLOCK, stops)
            print(url, flush=True)
            signal.sigwait(stops)
            apache.terminate()
            apache.wait()
            return
        many = os.path.join(root, "many")
        os.mkdir(many)
        fill(many, 1000, 50)
        compare(klovix, root, "1,000 × 50", many)
        large = os.path.join(root, "large")
        os.mkdir(large)
        fill(large, 8, 1_100_000)  # about 60 MiB each
        compare(klovix, root, "8 × 60 MiB", large)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
