"""What the bench scripts share: building the bench programs, timing processes, and summaries."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD_DIR = Path(os.environ.get("BENCH_BUILD_DIR", ROOT / "build-bench"))


def build(build_dir=BUILD_DIR, configure_args=()):
    """Configures and builds the bench programs (quietly unless something fails)."""
    for command in (["cmake", "-S", str(ROOT / "bench"), "-B", str(build_dir), *configure_args],
                    ["cmake", "--build", str(build_dir), "--parallel", str(os.cpu_count() or 1)]):
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            sys.exit(f"{' '.join(command)} failed:\n{result.stdout}")


def program(name):
    return str(BUILD_DIR / name)


def installed(name, folder):
    """A copy of a bench program in folder, to run as an installed program runs. The linker's own
    output sits in the page cache in small pieces, and a program that reads the data embedded in
    it pays for them on every page: the import, which writes 11.8 MB of it, took 19.4 ms from the
    linker's file and 13.1 ms from a copy (RESULTS.md). A program copied into place or read from
    the disk is held in large pieces."""
    copy = Path(folder) / name
    shutil.copy2(program(name), copy)
    return str(copy)


def run_measured(command, **kwargs):
    """Runs a process to its end; returns (wall seconds, peak resident size in KiB, exit status)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               **kwargs)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss, process.returncode


def run_reporting(command, **kwargs):
    """Runs a process that prints its own figures; returns (its standard output, peak resident size
    in KiB). Exits when it fails."""
    with tempfile.TemporaryFile() as output:
        process = subprocess.Popen(command, stdout=output, stderr=subprocess.PIPE, **kwargs)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            sys.exit(f"{' '.join(command)} ended with {process.returncode}: "
                     f"{process.stderr.read().decode(errors='replace')}")
        process.stderr.close()
        output.seek(0)
        return output.read().decode(), usage.ru_maxrss


def time_command(command, **kwargs):
    """Wall seconds of one run of a command that must succeed."""
    elapsed, _, status = run_measured(command, **kwargs)
    if status != 0:
        sys.exit(f"{' '.join(command)} ended with {status}")
    return elapsed


def median(values):
    return statistics.median(values)


def spread(values):
    """Half the distance between the quartiles, relative to the median."""
    if len(values) < 4:
        return 0.0
    q1, _, q3 = statistics.quantiles(values, n=4)
    return (q3 - q1) / 2 / statistics.median(values)


def scratch_dir(prefix):
    """A scratch folder on the file system that the bench measures (TMPDIR, by default /tmp)."""
    return Path(tempfile.mkdtemp(prefix=prefix))


def remove(path):
    shutil.rmtree(path, ignore_errors=True)


def verdict(ratio, target):
    return "meets" if ratio <= target else "MISSES"
