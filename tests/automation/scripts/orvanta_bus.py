"""What the end-to-end scripts share: a scratch folder that holds the program's settings, data and
work directory, a private session bus of its own (never the user's), the program's environment,
and small waits on the bus.

The bus is a dbus-daemon started here with a configuration that searches the scratch folder's
"dbus-1/services" for service files, so that activation is tried against that folder only."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BUS_NAME = "com.brelwick.Orvanta"
ROOT = "/com/brelwick/Orvanta"
APPLICATION = ROOT + "/Application"
PREFIX = "com.brelwick.Orvanta."
SERVICE_FILE = BUS_NAME + ".service"

_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Failure(Exception):
    """A check of the script failed; the message says which."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_script(main, arguments):
    """Runs a script's main; a failed check ends it with its message and exit code 1."""
    try:
        main(*arguments)
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)


class Scratch:
    """The scratch folder, its private bus and the environment every process of the run gets."""

    def __init__(self):
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        self.folder = tempfile.mkdtemp(prefix="orvanta-bus-")
        self.data = os.path.join(self.folder, "data")
        self.services = os.path.join(self.data, "dbus-1", "services")
        self.work = os.path.join(self.folder, "Work")
        os.makedirs(self.services)
        socket = os.path.join(self.folder, "bus")
        self.address = "unix:path=" + socket
        self.env = dict(os.environ)
        # Nothing of the user's: settings, data folders and the bus all live in the scratch folder.
        self.env.update({
            "HOME": self.folder,
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_DATA_HOME": self.data,
            "XDG_RUNTIME_DIR": self.folder,
            "DBUS_SESSION_BUS_ADDRESS": self.address,
            "ORVANTA_WORK_DIR": self.work,
            "ORVANTA_NO_FIRST_START_QUESTIONS": "1",
        })
        for name in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DBUS_STARTER_ADDRESS",
                     "DBUS_STARTER_BUS_TYPE"):
            self.env.pop(name, None)
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(_CONFIG.format(socket=socket, services=self.services))
        # The daemon hands its environment to what it starts: the program sees the scratch folders.
        self.daemon_log = open(os.path.join(self.folder, "bus.log"), "w", encoding="utf-8")
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=self.daemon_log, env=self.env, text=True)
        printed = self.daemon.stdout.readline().strip()
        check(printed.startswith(self.address), "the private bus did not start: " + printed)
        self.processes = []
        # Programs the bus started for a client: ended with the run if still there.
        self.started = []

    def connect(self):
        """A new client connection to the private bus."""
        return dbus.bus.BusConnection(self.address)

    def start(self, arguments, log_name):
        """Starts a process with the run's environment, its output in a log file of the folder."""
        log = open(os.path.join(self.folder, log_name), "w", encoding="utf-8")
        process = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT, env=self.env)
        self.processes.append(process)
        return process

    def log(self, log_name):
        try:
            with open(os.path.join(self.folder, log_name), encoding="utf-8", errors="replace") as text:
                return text.read()
        except OSError:
            return ""

    def close(self):
        for pid in self.started:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.daemon.terminate()
        self.daemon.wait()
        self.daemon_log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def interface(bus, path, kind):
    return dbus.Interface(bus.get_object(BUS_NAME, path, introspect=False), PREFIX + kind)


def run_loop_until(predicate, seconds, what):
    """Lets the bus deliver signals until the predicate holds; fails after the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > end:
            raise Failure("waited %d s for %s" % (seconds, what))
        if not context.iteration(False):
            time.sleep(0.05)


def wait_for_program(bus, process, seconds, log):
    """Waits until the program answers its version on the bus."""
    end = time.monotonic() + seconds
    while True:
        if process is not None and process.poll() is not None:
            raise Failure("the program ended before it answered on the bus:\n" + log())
        try:
            return float(interface(bus, APPLICATION, "Application").GetVersion())
        except dbus.DBusException:
            if time.monotonic() > end:
                raise Failure("the program did not answer on the bus within %d s:\n%s" % (seconds, log()))
            time.sleep(0.5)


def automation_date(day, month, year):
    """The days since 30 December 1899, as the program's dates count."""
    import datetime
    return float((datetime.date(year, month, day) - datetime.date(1899, 12, 30)).days)
