"""The session's bus ends under the running program, on private buses under Xvfb. A copy that a
client's call started ("-automation", started by the bus) ends with its bus as Exit ends it: gone
within a few seconds, the work directory's lock files released. A copy the user started keeps
running when its bus goes and still ends cleanly when it is told to.
Usage (under xvfb-run): bus_ends.py <orvanta>"""

import glob
import os
import signal
import subprocess
import sys
import time

from orvanta_bus import APPLICATION, BUS_NAME, Scratch, check, interface, run_script, wait_for_program

# Far above the moment the program takes to notice its bus is gone and close: a slow machine only
# waits longer.
DEADLINE_SECONDS = 30


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # Ended but not yet reaped by its parent: gone for the test.
    with open("/proc/%d/stat" % pid, encoding="ascii") as stat:
        return stat.read().split(") ")[-1][0] != "Z"


def locks(scratch):
    return sorted(os.path.basename(path) for path in glob.glob(os.path.join(scratch.work, "*.lock")))


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.1)
    return True


def owner_pid(bus):
    import dbus
    driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
    return int(driver.GetConnectionUnixProcessID(BUS_NAME))


def end_bus(scratch):
    scratch.daemon.terminate()
    scratch.daemon.wait()


def main(program):
    clients = Scratch()
    users = Scratch()
    try:
        # The client's copy, started by the bus for a call.
        done = subprocess.run([program, "/regserver"], env=clients.env, capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, "/regserver ended with %d: %s" % (done.returncode, done.stdout + done.stderr))
        client = clients.connect()
        check(interface(client, APPLICATION, "Application").GetWorkDirectoryOpen(timeout=120),
              "the client's copy did not open its work directory")
        started = owner_pid(client)
        clients.started.append(started)
        with open("/proc/%d/cmdline" % started, "rb") as line:
            check(b"-automation" in line.read().split(b"\0"), "the bus did not start a client's copy")
        check("Orvanta.lock" in locks(clients), "the client's copy holds no lock: %r" % locks(clients))

        # The user's copy on a bus of its own.
        user = users.start([program], "program.log")
        wait_for_program(users.connect(), user, 120, lambda: users.log("program.log"))
        check("Orvanta.lock" in locks(users), "the user's copy holds no lock: %r" % locks(users))

        # The sessions end: both buses go at once.
        end_bus(clients)
        end_bus(users)
        check(wait_until(lambda: not alive(started), DEADLINE_SECONDS),
              "the client's copy outlived its bus by %d s" % DEADLINE_SECONDS)
        check(wait_until(lambda: not locks(clients), DEADLINE_SECONDS),
              "the client's copy left its locks: %r" % locks(clients))
        # The user's copy noticed its bus as soon as the client's did, and stays.
        check(user.poll() is None, "the user's copy ended with its bus:\n" + users.log("program.log"))
        check("Orvanta.lock" in locks(users), "the user's copy let its work directory go")

        # Told to end, it ends as Exit does.
        user.send_signal(signal.SIGTERM)
        check(user.wait(timeout=120) == 0, "the user's copy ended with %r" % user.returncode)
        check(not locks(users), "the user's copy left its locks: %r" % locks(users))
    finally:
        clients.close()
        users.close()
    print("bus ends: the client's copy ended with its bus and released its locks; the user's copy stayed")


if __name__ == "__main__":
    run_script(main, sys.argv[1:2])
