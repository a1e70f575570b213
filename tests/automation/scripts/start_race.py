"""Two starts at once, on a private bus under Xvfb: the user starts the program, and in its first
moments a client's call makes the bus start a copy for the client. The user's start is held where
its start-up work is done (ORVANTA_TEST_START_HOLD) while the call comes in. Exactly one program
runs: the user's, which claimed the session's role first thing; the client's copy waits for it to
serve the name and ends, and the client's call is answered by the user's program.
Usage (under xvfb-run): start_race.py <orvanta>"""

import fcntl
import os
import subprocess
import sys
import time

import dbus

from orvanta_bus import APPLICATION, BUS_NAME, PREFIX, Scratch, check, run_loop_until, run_script

# Far above what a start takes here: a slow machine only waits longer.
DEADLINE_SECONDS = 120


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # Ended but not yet reaped by the bus that started it: gone for the test.
    with open("/proc/%d/stat" % pid, encoding="ascii") as stat:
        return stat.read().split(") ")[-1][0] != "Z"


def copies_for_clients(program, scratch):
    """The running processes of the program started with "-automation" for the run (its runtime
    folder is the scratch folder; runs side by side each have their own)."""
    runtime = os.fsencode("XDG_RUNTIME_DIR=" + scratch.folder)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                arguments = cmdline.read().split(b"\0")
            with open("/proc/%s/environ" % entry, "rb") as environ:
                environment = environ.read().split(b"\0")
        except OSError:
            continue
        if (arguments[0] == os.fsencode(program) and b"-automation" in arguments and runtime in environment
                and alive(int(entry))):
            found.append(int(entry))
    return found


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while not predicate():
        check(time.monotonic() < end, "waited %d s for %s" % (seconds, what))
        time.sleep(0.05)


def main(program):
    scratch = Scratch()
    try:
        # The service file that makes the bus start "<program> -automation" for a client.
        done = subprocess.run([program, "/regserver"], env=scratch.env, capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, "/regserver ended with %d: %s" % (done.returncode, done.stdout + done.stderr))
        bus = scratch.connect()
        driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                "org.freedesktop.DBus")

        hold = os.path.join(scratch.folder, "start.hold")
        open(hold, "w", encoding="ascii").close()
        scratch.env["ORVANTA_TEST_START_HOLD"] = hold
        user = scratch.start([program], "user.log")
        del scratch.env["ORVANTA_TEST_START_HOLD"]
        wait_for(lambda: os.path.exists(hold + ".reached") or user.poll() is not None, DEADLINE_SECONDS,
                 "the user's start to reach its hold")
        check(user.poll() is None, "the user's start ended:\n" + scratch.log("user.log"))
        # Its start-up work is done, and it holds the session's claim (in the runtime folder, the
        # scratch folder here): any start from now on sees it.
        claim_path = os.path.join(scratch.folder, "orvanta-server-%s.lock" % str(driver.GetId()))
        with open(claim_path, "a", encoding="ascii") as claim:
            try:
                fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
                fcntl.flock(claim, fcntl.LOCK_UN)
                taken = False
            except BlockingIOError:
                taken = True
        check(taken, "the user's start did its start-up work before it claimed the session's role")

        # The client's call in that moment: the bus starts a copy for it.
        answers = []
        application = dbus.Interface(bus.get_object(BUS_NAME, APPLICATION, introspect=False, follow_name_owner_changes=True),
                                     PREFIX + "Application")
        application.GetVersion(reply_handler=lambda version: answers.append(("reply", float(version))),
                               error_handler=lambda error: answers.append(("error", str(error))),
                               timeout=DEADLINE_SECONDS)
        copies = []
        run_loop_until(lambda: bool(copies.extend(copies_for_clients(program, scratch)) or copies), 30,
                       "the bus to start a copy for the client")
        copy = copies[0]

        os.remove(hold)
        run_loop_until(lambda: bool(answers), DEADLINE_SECONDS, "the client's call to be answered")
        check(answers[0][0] == "reply", "the client's call failed: %s\n%s" % (answers[0][1], scratch.log("bus.log")))
        check(driver.NameHasOwner(BUS_NAME), "nobody serves the name")
        owner = int(driver.GetConnectionUnixProcessID(BUS_NAME))
        check(owner == user.pid, "the name is served by process %d, not by the user's program %d" % (owner, user.pid))
        wait_for(lambda: not alive(copy), 30, "the client's copy to end beside the user's program")
        check(user.poll() is None, "the user's program ended:\n" + scratch.log("user.log"))
        check(copies_for_clients(program, scratch) == [], "a client's copy still runs")
        bus.close()
    finally:
        scratch.close()
    print("start race: one program runs, the user's; the client's copy ended and its call was answered")


if __name__ == "__main__":
    run_script(main, sys.argv[1:2])
