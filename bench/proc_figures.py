"""Figures of a running process read from /proc, shared by the benchmarks."""
import os


def cpu_ns(pid):
    """On-CPU time of every thread of the process so far, in nanoseconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def wakeups(pid):
    """Context switches of every thread of the process so far: each time one
    of them went to sleep or was put off the CPU."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def status(pid, field):
    """A number of /proc/PID/status, e.g. VmHWM (KiB) or Threads."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def shared_objects(pid):
    with open(f"/proc/{pid}/maps") as f:
        return sorted({line.split()[-1] for line in f if ".so" in line.split()[-1]})


class IdleProbe:
    """CPU share and wake-ups per second over a stretch of time."""

    def __init__(self, pid):
        self.pid = pid
        self.start = (os.times().elapsed, cpu_ns(pid), wakeups(pid))

    def result(self):
        elapsed, ns, woken = self.start
        seconds = os.times().elapsed - elapsed
        return (cpu_ns(self.pid) - ns) / 1e9 / seconds, (wakeups(self.pid) - woken) / seconds
