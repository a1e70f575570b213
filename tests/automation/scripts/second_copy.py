"""A copy the bus starts for a client's call ("-automation", on the default work directory) while
another program of the session holds the session's claim waits for that program to serve the name
and then ends: it takes neither the name nor a lock of the work directory, and stays behind no bus.
When the holder lets the claim go without serving, the waiting copy serves the name, and a copy
started while that one owns the name ends at once. On a private bus under Xvfb.
Usage (under xvfb-run): second_copy.py <orvanta>"""

import fcntl
import glob
import os
import sys
import time

import dbus

from orvanta_bus import BUS_NAME, Scratch, check, run_script, wait_for_program

# Far above the moment a copy takes to end at its first step: a slow machine only waits longer.
DEADLINE_SECONDS = 30


def ended(process, seconds):
    end = time.monotonic() + seconds
    while process.poll() is None:
        if time.monotonic() > end:
            return False
        time.sleep(0.1)
    return True


def work_locks(scratch):
    return sorted(os.path.basename(path) for path in glob.glob(os.path.join(scratch.work, "*.lock")))


def main(program):
    scratch = Scratch()
    try:
        bus = scratch.connect()
        driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                "org.freedesktop.DBus")
        # A program of the session that is taking the name holds the session's claim (in the
        # runtime folder, the scratch folder here) from its first step on; the test holds it.
        claim_path = os.path.join(scratch.folder, "orvanta-server-%s.lock" % str(driver.GetId()))
        with open(claim_path, "w", encoding="ascii") as claim:
            fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # The client's copy waits for that program to serve, and ends once it does (the bus
            # then hands that program the client's call); the test serves the name meanwhile.
            copy = scratch.start([program, "-automation"], "claimed.log")
            check(not ended(copy, 1), "the client's copy ended before the holder of the claim served:\n" +
                  scratch.log("claimed.log"))
            check(not driver.NameHasOwner(BUS_NAME), "the client's copy took the name beside the claim")
            check(bus.request_name(BUS_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) == dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER,
                  "the test could not take the name")
            check(ended(copy, DEADLINE_SECONDS),
                  "the client's copy did not end once another program served the name:\n" + scratch.log("claimed.log"))
            check(copy.returncode == 0, "the client's copy ended with %d:\n%s" % (copy.returncode,
                                                                              scratch.log("claimed.log")))
            check(not work_locks(scratch), "the client's copy left locks in the work directory: %r" % work_locks(scratch))
            bus.release_name(BUS_NAME)

            # A holder that lets the claim go without ever serving: the waiting copy serves.
            serving = scratch.start([program, "-automation"], "serving.log")
            check(not ended(serving, 1), "the client's copy ended while the holder was starting:\n" +
                  scratch.log("serving.log"))
            fcntl.flock(claim, fcntl.LOCK_UN)
        wait_for_program(bus, serving, 120, lambda: scratch.log("serving.log"))
        check(int(driver.GetConnectionUnixProcessID(BUS_NAME)) == serving.pid, "another process owns the name")

        # A copy started while that one owns the name ends at once, and the first serves on.
        second = scratch.start([program, "-automation"], "second.log")
        check(ended(second, DEADLINE_SECONDS),
              "a copy started while the name is served did not end:\n" + scratch.log("second.log"))
        check(second.returncode == 0, "the second copy ended with %d" % second.returncode)
        check(int(driver.GetConnectionUnixProcessID(BUS_NAME)) == serving.pid, "the name changed hands")
        check(serving.poll() is None, "the serving copy ended")
        bus.close()
    finally:
        scratch.close()
    print("second copy: ends once the holder of the claim serves, serves when it lets go, ends beside a server")


if __name__ == "__main__":
    run_script(main, sys.argv[1:2])
