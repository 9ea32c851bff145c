#!/usr/bin/env python3
"""Runs a program so that whatever it leaves behind when it ends can be seen.

    orphan_reaper.py REPORT PROGRAM [ARGUMENT...]

This process becomes a child subreaper (prctl PR_SET_CHILD_SUBREAPER): a process that the program
started and did not reap before it ended (a player it left running, or one the kernel killed as
its parent went) is handed to this process instead of to init. REPORT gets the line
"program PID" once the program runs, and after it has ended one line "orphan PID NAME" for every
such process, which is then ended and reaped here. SIGTERM, SIGINT and SIGHUP sent to this process
are passed on to the program. The exit status is the program's (128 + the signal's number when a
signal ended it).
"""

import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def our_children():
    """The processes whose parent is this process, reaped or not."""
    me = os.getpid()
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == me:
            children.append(int(entry))
    return children


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    report_path, command = sys.argv[1], sys.argv[2:]
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.stderr.write("orphan_reaper: cannot become a subreaper: %s\n" % os.strerror(ctypes.get_errno()))
        return 2

    child = None

    def pass_on(number, _frame):
        if child is not None:
            os.kill(child, number)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, pass_on)

    child = os.fork()
    if child == 0:
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_DFL)
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)

    with open(report_path, "a") as report:
        report.write(f"program {child}\n")

    _, status = os.waitpid(child, 0)

    # The program is gone: every process still (or newly) our child was left behind by it.
    # A process ended by the kernel as its parent went is a zombie here until reaped.
    orphans = [(pid, process_name(pid)) for pid in our_children()]
    with open(report_path, "a") as report:
        for pid, name in orphans:
            report.write(f"orphan {pid} {name}\n")
    for pid, _ in orphans:
        try:
            os.killpg(pid, signal.SIGKILL)
        except OSError:
            pass
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            break

    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
