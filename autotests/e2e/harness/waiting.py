"""Failing and waiting with a bound, which every part of the harness does, and the tools and
process groups that its parts start."""

import os
import shutil
import signal
import subprocess
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, predicate, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(interval)


def missing_tool(tools):
    """The first of tools that this machine lacks, said so, or None."""
    for tool in tools:
        if not shutil.which(tool):
            return "%s is missing: scripts/setup.sh --tests installs it" % tool
    return None


def end_process_group(process, timeout=10):
    """Ends a process started in a session of its own, and what it started: politely first."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout)
