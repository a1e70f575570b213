"""Activation of the program by a client, on a private bus under Xvfb:
"/regserver" writes the service file into the scratch data folder that the bus searches and ends;
a client's call then starts the program, hidden in the tray, and is answered; the program stays
while one of two clients is left and ends once the last has gone; "/unregserver" removes the file.
Usage (under xvfb-run): activation.py <orvanta> <orvanta_screengrab> <artifacts folder>"""

import os
import subprocess
import sys
import time

import dbus

from orvanta_bus import APPLICATION, BUS_NAME, SERVICE_FILE, Failure, Scratch, check, interface, run_script

# The program looks for clients every 5 s while it lives in the tray.
TRAY_CHECK_SECONDS = 5


def run_switch(scratch, program, switch):
    done = subprocess.run([program, switch], env=scratch.env, capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "%s ended with %d: %s" % (switch, done.returncode, done.stdout + done.stderr))


def owner_pid(bus):
    driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
    if not driver.NameHasOwner(BUS_NAME):
        return None
    return int(driver.GetConnectionUnixProcessID(BUS_NAME))


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A program that has ended but is not yet reaped by the bus is a zombie: gone for the test.
    with open("/proc/%d/stat" % pid, encoding="ascii") as stat:
        return stat.read().split(") ")[-1][0] != "Z"


def wait_until_gone(pid, seconds):
    end = time.monotonic() + seconds
    while alive(pid):
        if time.monotonic() > end:
            return False
        time.sleep(0.2)
    return True


def main(program, grab, artifacts):
    scratch = Scratch()
    try:
        record = os.path.join(scratch.folder, "tray-icons")
        tray = scratch.start([sys.executable, os.path.join(os.path.dirname(__file__), "tray_host.py"), record],
                             "tray.log")
        end = time.monotonic() + 20
        while not os.path.exists(record):
            check(tray.poll() is None and time.monotonic() < end, "the tray stand-in did not start: " +
                  scratch.log("tray.log"))
            time.sleep(0.1)

        service_file = os.path.join(scratch.services, SERVICE_FILE)
        run_switch(scratch, program, "/REGSERVER")
        with open(service_file, encoding="utf-8") as text:
            written = text.read()
        check("Name=%s\n" % BUS_NAME in written and 'Exec="%s" -automation' % os.path.realpath(program) in written,
              "service file: " + written)

        first = scratch.connect()
        check(owner_pid(first) is None, "the program runs before any client called it")
        # The call starts the program through the service file and waits for its answer.
        version = interface(first, APPLICATION, "Application").GetVersion(timeout=120)
        check(abs(float(version) - 4.0) < 1e-6, "GetVersion: %r" % version)
        pid = owner_pid(first)
        check(pid is not None, "nobody owns the bus name after the call")
        scratch.started.append(pid)
        with open("/proc/%d/cmdline" % pid, "rb") as line:
            arguments = line.read().split(b"\0")
        check(b"-automation" in arguments, "the program was not started as a client's copy: %r" % arguments)

        # Hidden: its icon is in the tray and the screen shows nothing of it.
        end = time.monotonic() + 20
        while True:
            with open(record, encoding="utf-8") as icons:
                registered = icons.read()
            if registered:
                break
            check(time.monotonic() < end, "the program put no icon into the tray")
            time.sleep(0.2)
        time.sleep(1)
        os.makedirs(artifacts, exist_ok=True)
        shot = subprocess.run([grab, os.path.join(artifacts, "automation-activation.png")], capture_output=True,
                              text=True)
        check(shot.returncode == 2, "the screen is not blank while the program should be hidden: " + shot.stdout)

        second = scratch.connect()
        check(interface(second, APPLICATION, "Application").GetWorkDirectoryOpen(), "the work directory is not open")
        first.close()
        # One client is left: two tray checks later the program still answers.
        time.sleep(2 * TRAY_CHECK_SECONDS + 1)
        check(alive(pid), "the program ended while a client was still connected")
        check(str(interface(second, APPLICATION, "Application").GetWorkDirectory()).startswith(scratch.work),
              "GetWorkDirectory")
        second.close()
        check(wait_until_gone(pid, 4 * TRAY_CHECK_SECONDS + 30),
              "the program did not end after its last client left:\n" + scratch.log("tray.log"))

        run_switch(scratch, program, "/unregserver")
        check(not os.path.exists(service_file), "/unregserver left the service file")
        third = scratch.connect()
        check(owner_pid(third) is None, "/unregserver started the server")
        try:
            interface(third, APPLICATION, "Application").GetVersion(timeout=30)
            raise Failure("a call started the program after /unregserver")
        except dbus.DBusException as error:
            check(error.get_dbus_name() == "org.freedesktop.DBus.Error.ServiceUnknown",
                  "after /unregserver: " + error.get_dbus_name())
        third.close()
    finally:
        scratch.close()
    print("activation: registered, started hidden by a call, ended after the last client, unregistered")


if __name__ == "__main__":
    run_script(main, sys.argv[1:4])
