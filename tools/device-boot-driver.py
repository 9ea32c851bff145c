#!/usr/bin/env python3
"""Drives the emulated board for tools/device-boot.sh: boots it, talks to the guest's shell on the
serial line and to the emulator's monitor (QMP) for key presses and screen dumps, and checks what
the bundle shows against the desktop's pictures of the same pages.

    device-boot-driver.py WORK QEMU-ARGUMENTS...

WORK holds the desktop's pictures desktop-NAME.ppm (320x240) for the steps named in BOOT_STEPS, the
card image and the boot pieces, and receives the screen dumps, serial.log and emulator.log. Prints one line per check; the exit
status is 0 when every check passed, 1 when one failed and 3 when the board did not boot.
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import time

WORK = sys.argv[1]
QEMU = sys.argv[2:]
SERIAL = os.path.join(WORK, "serial.sock")
MONITOR = os.path.join(WORK, "qmp.sock")
LOG = open(os.path.join(WORK, "serial.log"), "wb")
EMULATOR_LOG = open(os.path.join(WORK, "emulator.log"), "wb")
START = time.monotonic()
# The keys pressed, one after another, and the picture each gives: "name:qcode ..." from the
# environment (BOOT_STEPS), the first without a key. The steps up to "reading-again" run in the
# first start; the rest after a restart, which shows the page that one ended on.
STEPS = [(name, qcode or None) for name, _, qcode in
         (step.split(":") for step in os.environ["BOOT_STEPS"].split())]
# Where the guest's shell finds the unpacked bundle and its files.
APP = "/card/lumora"
PLACE = APP + "/library/story.tlb"


class Failure(Exception):
    pass


class NoBoot(Exception):
    pass


def elapsed():
    return "%.1f s" % (time.monotonic() - START)


def say(line):
    print("device-boot: [%s] %s" % (elapsed(), line), flush=True)


def connect(path, limit, emulator):
    deadline = time.monotonic() + limit
    while True:
        if emulator.poll() is not None:
            raise NoBoot("the emulator ended before it opened %s" % path)
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise NoBoot("the emulator opened no socket %s" % path)
            time.sleep(0.1)


class Shell:
    """The guest's shell on the serial line: a command is sent with a numbered end marker, and its
    output is read up to that marker, which also carries the command's exit status."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        self.count = 0

    def read_until(self, marker, limit):
        deadline = time.monotonic() + limit
        while marker not in self.buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            self.sock.settimeout(remaining)
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                return None
            if not data:
                return None
            LOG.write(data)
            LOG.flush()
            self.buffer += data
        before, _, self.buffer = self.buffer.partition(marker)
        return before

    def run(self, command, limit=30):
        self.count += 1
        # The marker is written split in two on the command line, so that the echo of the line
        # (if any) never matches it.
        marker = "@@end%d@@" % self.count
        line = "%s; echo \"@@\"'end%d@@' $?\n" % (command, self.count)
        self.sock.sendall(line.encode())
        output = self.read_until(marker.encode(), limit)
        if output is None:
            raise Failure("the guest did not finish within %d s: %s" % (limit, command))
        status_line = self.read_until(b"\n", 5) or b""
        status = int(status_line.strip() or b"-1")
        text = output.decode(errors="replace")
        # Drop the echoed command line when the terminal echoes.
        lines = [l for l in text.replace("\r", "").split("\n") if "@@\"'end" not in l]
        return status, "\n".join(lines).strip()


class Monitor:
    """The emulator's QMP monitor."""

    def __init__(self, sock):
        sock.settimeout(20)
        self.file = sock.makefile("rwb")
        self.receive()
        self.command("qmp_capabilities")

    def receive(self, name="the greeting"):
        try:
            line = self.file.readline()
        except socket.timeout:
            raise Failure("the emulator's monitor did not answer %s within 20 s" % name)
        if not line:
            raise Failure("the emulator's monitor closed")
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.file.write((json.dumps(message) + "\n").encode())
        self.file.flush()
        while True:
            reply = self.receive(name)
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise Failure("the emulator refused %s: %s" % (name, reply["error"]))

    def screen(self, name):
        """The screen as 320x240 RGB bytes, also kept in WORK/name.ppm."""
        path = os.path.join(WORK, name + ".ppm")
        self.command("screendump", filename=path)
        return read_ppm(path)

    def tap(self, qcode):
        self.command("send-key", keys=[{"type": "qcode", "data": qcode}], **{"hold-time": 200})


def read_ppm(path):
    with open(path, "rb") as source:
        data = source.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure("%s is not an 8-bit PPM picture" % path)
    width, height = int(fields[1]), int(fields[2])
    return (width, height), data[position:position + width * height * 3]


def as_rgb565(pixels):
    """The picture as the 16-bit framebuffer holds it, widened as the emulator's screen dump widens
    it: each channel's low bits cleared (white becomes #f8fcf8)."""
    masks = bytes([0xF8, 0xFC, 0xF8]) * (len(pixels) // 3)
    return bytes(a & b for a, b in zip(pixels, masks))


def differing_pixels(first, second):
    return sum(1 for i in range(0, len(first), 3) if first[i:i + 3] != second[i:i + 3])


def wait_still(monitor, name, unlike=None, limit=60):
    """Dumps the screen until two dumps half a second apart are equal (and differ from UNLIKE);
    returns the picture."""
    deadline = time.monotonic() + limit
    last = None
    while time.monotonic() < deadline:
        size, pixels = monitor.screen(name)
        if pixels == last and (unlike is None or pixels != unlike):
            return size, pixels
        last = pixels
        time.sleep(0.5)
    raise Failure("the screen did not settle%s within %d s (last dump %s.ppm)"
                  % ("" if unlike is None else " on a new picture", limit, name))


def compare(size, pixels, reference_name, what):
    reference_size, reference = read_ppm(os.path.join(WORK, reference_name))
    if size != reference_size:
        raise Failure("%s: the screen is %dx%d, the desktop's picture %dx%d" % (what, *size, *reference_size))
    wanted = as_rgb565(reference)
    different = differing_pixels(pixels, wanted)
    if different:
        raise Failure("%s: %d pixels differ from the desktop's picture %s in 16-bit colour"
                      % (what, different, reference_name))
    say("%s: pixel for pixel the desktop's (%s) in 16-bit colour" % (what, reference_name))


def start_lumora(shell, folder, how):
    """Starts the program in the background of the guest's shell, from FOLDER by the command HOW."""
    status, output = shell.run("cd %s && rm -f /tmp/lumora.err && { %s </dev/null >/tmp/lumora.out 2>/tmp/lumora.err & "
                               "echo $! >/tmp/lumora.pid; }; cd /" % (folder, how))
    if status != 0:
        raise Failure("could not start %s: %s" % (how, output))


def wait_place(shell, place, limit=90):
    status, output = shell.run("i=0; while [ ! -s %s ] && kill -0 $(cat /tmp/lumora.pid) 2>/dev/null "
                               "&& [ $i -lt %d ]; do sleep 0.2; i=$((i+1)); done; [ -s %s ]"
                               % (place, limit * 5, place), limit + 10)
    if status != 0:
        _, errors = shell.run("cat /tmp/lumora.err")
        raise Failure("no place file %s: the program did not show its first page (its errors: %s)"
                      % (place, errors or "none"))


def wait_for(monitor, name, wanted, limit=60):
    """Dumps the screen until it shows WANTED (the console may show for a moment before the
    program draws)."""
    deadline = time.monotonic() + limit
    while True:
        size, pixels = wait_still(monitor, name)
        if pixels == wanted:
            return
        if time.monotonic() > deadline:
            raise Failure("%s.ppm: %d pixels differ from the picture expected" % (name, differing_pixels(pixels, wanted)))
        time.sleep(0.5)


def stop_lumora(shell):
    """Ends the program by SIGTERM and returns its exit status."""
    status, output = shell.run("pid=$(cat /tmp/lumora.pid); kill -TERM $pid; wait $pid; echo status=$?", 60)
    for line in output.split("\n"):
        if line.startswith("status="):
            return int(line[len("status="):])
    raise Failure("no exit status after SIGTERM: %s" % output)


def expect_quit(shell, what):
    status = stop_lumora(shell)
    if status != 0:
        _, errors = shell.run("cat /tmp/lumora.err")
        raise Failure("SIGTERM ended %s with status %d (its errors: %s)" % (what, status, errors or "none"))


def place_bytes(shell, place):
    _, output = shell.run("od -An -tx1 %s" % place)
    return " ".join(output.split())


# Opening the sound device while another process holds it: busybox's dd writes a little silence,
# given 3 s before it counts as refused (an OSS device that is taken makes open() wait).
DSP_WRITE = "timeout 3 dd if=/dev/zero of=/dev/dsp bs=512 count=4 2>/dev/null"


def no_mouse_open(shell):
    """The program holds no mouse device open (the start script names one that cannot exist)."""
    _, output = shell.run("ls -l /proc/$(cat /tmp/lumora.pid)/fd")
    mice = [line for line in output.split("\n") if re.search(r"/dev/(input/(mice|mouse|event)|psaux|usbmouse|mouse|gpm)", line)]
    if mice:
        raise Failure("the program holds a mouse device open: %s" % "; ".join(line.split(" -> ")[-1] for line in mice))
    if "/dev/tty" not in output:
        raise Failure("the program holds no console open for its keys: %s" % output)
    say("no mouse device open (its keys come from %s)" % ", ".join(
        sorted(set(line.split(" -> ")[-1] for line in output.split("\n") if "/dev/tty" in line))))


# How long the page rests while the program's wake-ups are counted, and the most it may have.
REST_SECONDS = 10
WAKEUPS_PER_SECOND = 5


def count_wakeups(shell):
    """Counts the context switches of every thread of the program while its page rests: each time
    one gives up the processor, by waiting or by being preempted."""
    command = ("cat /proc/$(cat /tmp/lumora.pid)/task/*/status | "
               "awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n }'")
    _, before = shell.run(command)
    time.sleep(REST_SECONDS)
    _, after = shell.run(command)
    try:
        woken = int(after.strip()) - int(before.strip())
    except ValueError:
        raise Failure("the program's context switches could not be read: %r, %r" % (before, after))
    say("the page at rest: %d context switches in %d s (%.1f a second)" % (woken, REST_SECONDS, woken / REST_SECONDS))
    if woken > REST_SECONDS * WAKEUPS_PER_SECOND:
        raise Failure("the page at rest woke the program %d times in %d s: more than %d a second"
                      % (woken, REST_SECONDS, WAKEUPS_PER_SECOND))


def checks(shell, monitor, steps):
    status, output = shell.run("cat /sys/class/graphics/fb0/virtual_size /sys/class/graphics/fb0/bits_per_pixel")
    say("framebuffer: %s bpp" % output.replace("\n", ", ").replace(",", "x", 1))
    if output.split() != ["320,240", "16"]:
        raise Failure("the framebuffer is not 320x240 at 16 bpp: %s" % output)
    status, _ = shell.run("[ -f %s/lumora.sh ]" % APP)
    if status != 0:
        raise Failure("the card holds no %s/lumora.sh (serial.log tells whether it was mounted)" % APP)
    # The sound card allows one open: a second writer is refused while a first holds it.
    status, _ = shell.run("{ sleep 6 >/dev/dsp & }; sleep 1; %s" % DSP_WRITE, 20)
    shell.run("wait")
    if status == 0:
        raise Failure("the sound card let two processes open /dev/dsp: it cannot show whether the program holds it")
    status, _ = shell.run(DSP_WRITE, 20)
    if status != 0:
        raise Failure("/dev/dsp cannot be written to even with nothing else running")
    say("sound: /dev/dsp (snd-aloop, one substream) refuses a second open")

    # From the .zip unpacked onto the card, started by its path: the first page, then one key
    # after another, each picture the desktop's after the same keys.
    shell.run("rm -f %s" % PLACE)
    started = time.monotonic()
    start_lumora(shell, "/", "%s/lumora.sh" % APP)
    wait_place(shell, PLACE)
    pictures = {}
    previous = None
    for name, qcode in steps:
        if qcode is not None:
            monitor.tap(qcode)
        size, pixels = wait_still(monitor, "device-" + name, unlike=previous, limit=30)
        if qcode is None:
            say("start-up to the first page: %.1f s" % (time.monotonic() - started))
            first_place = place_bytes(shell, PLACE)
            no_mouse_open(shell)
            count_wakeups(shell)
        compare(size, pixels, "desktop-%s.ppm" % name, "%s (key %s)" % (name, qcode or "none"))
        pictures[name] = pixels
        previous = pixels
        if name == "reading-again":
            break
    last = pictures[name]

    # SIGTERM: status 0 and the place written.
    expect_quit(shell, "the program")
    after = place_bytes(shell, PLACE)
    if after == first_place:
        raise Failure("the place file did not change on quitting a page further on (%s)" % after)
    say("SIGTERM: status 0, the place written (%s; at the first page %s)" % (after, first_place))

    # Started again through a symbolic link from another folder: the same page; then leaving the
    # book shows the desktop's file browser.
    shell.run("mkdir -p /root/menu && ln -sf %s/lumora.sh /root/menu/lumora" % APP)
    start_lumora(shell, "/tmp", "/root/menu/lumora")
    wait_for(monitor, "device-restart", last)
    say("restarted through a symbolic link: the same page")
    remaining = [step for step in steps if step[0] not in pictures]
    previous = last
    for name, qcode in remaining:
        monitor.tap(qcode)
        size, pixels = wait_still(monitor, "device-" + name, unlike=previous, limit=30)
        compare(size, pixels, "desktop-%s.ppm" % name, "%s (key %s)" % (name, qcode))
        previous = pixels
    expect_quit(shell, "the restarted program")
    say("SIGTERM: status 0")

    # From the .tar.gz unpacked into the guest's own file system: the first page.
    status, output = shell.run("mkdir -p /root/tar && gunzip -c /card/lumora.tar.gz | tar -xf - -C /root/tar "
                               "&& [ -x /root/tar/lumora/lumora.sh ]", 60)
    if status != 0:
        raise Failure("the .tar.gz could not be unpacked in the guest: %s" % output)
    start_lumora(shell, "/", "/root/tar/lumora/lumora.sh")
    wait_place(shell, "/root/tar/lumora/library/story.tlb")
    size, pixels = wait_still(monitor, "device-tar-page1")
    compare(size, pixels, "desktop-page1.ppm", "from the .tar.gz, the first page")
    # While the program runs, another process can open the sound device. (This comes last: on
    # this emulator, after a write to the loopback sound card with the program running, the next
    # screen dump can leave the emulator's monitor without an answer.)
    status, _ = shell.run(DSP_WRITE, 20)
    if status != 0:
        raise Failure("while the program runs, another process cannot open /dev/dsp")
    say("sound: another process opened /dev/dsp while the program runs")
    expect_quit(shell, "the program from the .tar.gz")

    # From the card mounted noexec, started by sh (as a menu would: the script itself cannot be
    # run from there), the start script says why it stops, with status 1 (busybox's
    # test of -x, as root, looks only at the modes).
    shell.run("mount -o remount,noexec /card")
    status, output = shell.run("sh %s/lumora.sh </dev/null 2>&1" % APP, 30)
    shell.run("mount -o remount,exec /card")
    if status != 1 or "mounted noexec" not in output:
        raise Failure("from the card mounted noexec the start script ended with status %d and said: %s"
                      % (status, output or "nothing"))
    say("from the card mounted noexec: status 1, \"%s\"" % output.strip())


def out_of_time(signum, frame):
    raise Failure("the boot and its checks did not end within %d s" % TIME_LIMIT)


# The whole boot and its checks take well under this on a loaded build machine.
TIME_LIMIT = 240


def main():
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(TIME_LIMIT)
    for path in (SERIAL, MONITOR):
        if os.path.exists(path):
            os.unlink(path)
    qemu = subprocess.Popen(QEMU + ["-chardev", "socket,id=serial,path=%s,server=on,wait=off" % SERIAL,
                                    "-serial", "chardev:serial",
                                    "-qmp", "unix:%s,server=on,wait=off" % MONITOR],
                            stdin=subprocess.DEVNULL, stdout=EMULATOR_LOG, stderr=subprocess.STDOUT)
    try:
        try:
            shell = Shell(connect(SERIAL, 30, qemu))
            monitor = Monitor(connect(MONITOR, 30, qemu))
            if shell.read_until(b"@@ready@@", 150) is None:
                raise NoBoot("the guest did not reach its shell within 150 s (serial.log)")
            shell.run("PS1=; PS2=; set +m; stty -echo")
            say("booted: the guest's shell answers")
        except NoBoot as problem:
            if qemu.poll() is not None:
                with open(os.path.join(WORK, "emulator.log"), "rb") as log:
                    output = log.read().decode(errors="replace").strip()
                raise NoBoot("the emulator ended with status %d: %s" % (qemu.returncode, output))
            raise
        checks(shell, monitor, STEPS)
        say("all checks passed")
        return 0
    except NoBoot as problem:
        say("the emulator cannot run here: %s" % problem)
        return 3
    except Failure as problem:
        say("FAILED: %s" % problem)
        return 1
    finally:
        if qemu.poll() is None:
            qemu.kill()
        qemu.wait()


if __name__ == "__main__":
    sys.exit(main())
