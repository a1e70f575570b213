"""A nightly script against the running program, on a private bus under Xvfb: version and work
directory; a text file imported into group 1 with its import and series-changed events; the
series found by name and its bars read back with GetData equal to the file; a message added for
Messages and Alerts (screenshot); a calculation field built, saved, its field-changed event
received and its latest value equal to the script's own sum. Last, the README's Python example,
run as it stands there (with the path of a file of its own).
Usage (under xvfb-run): end_to_end.py <orvanta> <orvanta_screengrab> <artifacts folder> [import|all]
("import" stops after the message; "all", the default, goes on to the field and the README)."""

import os
import subprocess
import sys
import textwrap
import time

import dbus

from orvanta_bus import (APPLICATION, BUS_NAME, PREFIX, ROOT, Failure, Scratch, automation_date, check, interface,
                         run_loop_until, run_script, wait_for_program)

TICKER = "NIGHTLY"
FIELDS = ["Open", "High", "Low", "Close", "Volume"]
# Ten weekdays of January 2003 (month/day/year as the import reads them).
BARS = [((1, day, 2003), (10.0 + i, 11.5 + i, 9.25 + i, 10.75 + i * 1.5, 1000.0 + 100 * i))
        for i, day in enumerate([13, 14, 15, 16, 17, 20, 21, 22, 23, 24])]
CONSTANT = 2.5
# The message is an information (types: 0 error, 1 warning, 2 information, 3 alert).
MESSAGE_TYPE = 2
MESSAGE = "Nightly script: %s imported, %d bars" % (TICKER, len(BARS))


class Events:
    """Every signal of the application interface, in the order it came."""

    def __init__(self, bus):
        self.seen = []
        bus.add_signal_receiver(self.record, dbus_interface=PREFIX + "Application", bus_name=BUS_NAME,
                                path=APPLICATION, member_keyword="member")

    def record(self, *arguments, member=None):
        self.seen.append((str(member), arguments))

    def of(self, member):
        return [arguments for name, arguments in self.seen if name == member]


def write_file(folder):
    path = os.path.join(folder, TICKER.lower() + ".txt")
    with open(path, "w", encoding="ascii") as out:
        out.write("Date," + ",".join(FIELDS) + "\n")
        for (month, day, year), values in BARS:
            out.write("%02d/%02d/%04d,%s\n" % (month, day, year, ",".join(repr(v) for v in values)))
    return path


# What the README's example prints for its file: the dates, closes and volumes.
README_BARS = ("[(dbus.Double(37634.0), dbus.Double(10.5), dbus.Double(1000.0)), "
               "(dbus.Double(37635.0), dbus.Double(11.5), dbus.Double(2000.0))]")
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "README.md")


def readme_block(readme, first_line):
    start = readme.index(first_line)
    return textwrap.dedent(readme[start:readme.index("\n\n", start)]) + "\n"


def run_readme_example(scratch, with_field):
    """The README's Python example against the program (its field part too, when asked): what
    it prints."""
    with open(README, encoding="utf-8") as text:
        readme = text.read()
    code = readme_block(readme, "      import dbus, dbus.mainloop.glib")
    if with_field:
        code += readme_block(readme, "      field = obj(series.NewCalculationField()")
    path = os.path.join(scratch.folder, "acme.txt")
    with open(path, "w", encoding="ascii") as out:
        out.write("Date,Open,High,Low,Close,Volume\n01/13/2003,10,11,9,10.5,1000\n01/14/2003,10.5,12,10,11.5,2000\n")
    check("/home/ann/acme.txt" in code, "the README's example names no file to import")
    done = subprocess.run([sys.executable, "-c", code.replace("/home/ann/acme.txt", path)], env=scratch.env,
                          capture_output=True, text=True, timeout=180)
    check(done.returncode == 0, "the README's example failed:\n" + done.stdout + done.stderr)
    return done.stdout.splitlines()


def retry_pending(call, seconds, what):
    """Calls until the program stops answering that the value is still being computed."""
    end = time.monotonic() + seconds
    while True:
        try:
            return call()
        except dbus.DBusException as error:
            if error.get_dbus_name() != PREFIX + "Error.Pending" or time.monotonic() > end:
                raise Failure("%s: %s %s" % (what, error.get_dbus_name(), error.get_dbus_message()))
            time.sleep(0.2)


def main(program, grab, artifacts, part="all"):
    scratch = Scratch()
    try:
        process = scratch.start([program], "program.log")
        bus = scratch.connect()
        version = wait_for_program(bus, process, 120, lambda: scratch.log("program.log"))
        events = Events(bus)
        app = interface(bus, APPLICATION, "Application")
        app.Connect()

        check(abs(version - 4.0) < 1e-6, "GetVersion: %r" % version)
        check(str(app.GetWorkDirectory()) == scratch.work + "/", "GetWorkDirectory: " + app.GetWorkDirectory())
        check(bool(app.GetWorkDirectoryOpen()), "the work directory is not open")

        # Import into group 1 and wait for the program to say so.
        root = app.GetRootGroup()
        check(str(root) == ROOT + "/Group/1", "GetRootGroup: " + root)
        group = interface(bus, root, "Group")
        group.ImportDataFromFile(write_file(scratch.folder), False)
        run_loop_until(lambda: any(code == 0 for code, *_ in events.of("ImportEvent")), 120,
                       "the import's end (ImportEvent code 0); events: %r" % events.seen)
        series_path = app.FindDataSeries(TICKER)
        check(str(series_path).startswith(ROOT + "/DataSeries/"), "FindDataSeries: " + series_path)
        run_loop_until(lambda: any(path == series_path for path, _ in events.of("SeriesChanged")), 60,
                       "SeriesChanged of %s; events: %r" % (series_path, events.seen))
        check(any(path == series_path for _, path, _ in events.of("ImportEvent")),
              "no ImportEvent named %s: %r" % (series_path, events.of("ImportEvent")))

        # The bars read back equal the file.
        series = interface(bus, series_path, "DataSeries")
        check(str(series.GetName()) == TICKER, "GetName: " + series.GetName())
        dates, values = series.GetData(FIELDS, 0.0, 0.0)
        check([float(d) for d in dates] == [automation_date(day, month, year) for (month, day, year), _ in BARS],
              "GetData dates: %r" % list(dates))
        rows = [tuple(float(v) for v in values[i:i + len(FIELDS)]) for i in range(0, len(values), len(FIELDS))]
        check(rows == [bar for _, bar in BARS], "GetData values: %r" % rows)

        # A message of the script, in Messages and Alerts and back as an event.
        app.AddMessage(MESSAGE, MESSAGE_TYPE)
        run_loop_until(lambda: (MESSAGE, MESSAGE_TYPE) in [(str(text), int(kind)) for text, kind, *_ in
                                                           events.of("MessageEx")], 30,
                       "the message event; events: %r" % events.seen)
        time.sleep(2)
        os.makedirs(artifacts, exist_ok=True)
        shot = subprocess.run([grab, os.path.join(artifacts, "automation-message.png")], capture_output=True,
                              text=True)
        check(shot.returncode == 0, "screenshot: %s %s" % (shot.stdout, shot.stderr))
        if part == "import":
            app.Disconnect()
            bus.close()
            check(run_readme_example(scratch, False) == [README_BARS],
                  "the README's example printed something else")
            print("end to end: version, work directory, import with events, GetData, message, the README's example")
            return

        # A calculation field: the close plus a constant, computed by the program.
        field_path = series.NewCalculationField()
        field = interface(bus, field_path, "CalculationField")
        field.SetFunction(app.FindFunction("Add"))
        close_input, constant_input = field.GetInputs()
        interface(bus, close_input, "CalculationFieldInput").SetField(series.FindField("Close"))
        interface(bus, constant_input, "CalculationFieldInput").SetValue(CONSTANT)
        field.SetName("Close Plus Constant")
        field.Save()
        field_id = int(field.GetFieldID())
        stored = "%s/CalculationField/%d" % (ROOT, field_id)
        try:
            run_loop_until(lambda: any(str(path) == stored for path, _ in events.of("FieldChanged")), 120,
                           "FieldChanged of %s; events: %r" % (stored, events.seen[-3:]))
        except Failure as failure:
            # Whether the value was computed tells a lost event from a field never computed.
            try:
                value = "latest value %r" % float(field.GetMostRecentValue())
            except dbus.DBusException as error:
                value = "latest value: " + error.get_dbus_name()
            raise Failure("%s\n%s, tasks %d" % (failure, value, int(app.GetTaskCount()))) from None
        latest = retry_pending(lambda: float(field.GetMostRecentValue()), 120, "GetMostRecentValue")
        expected = BARS[-1][1][FIELDS.index("Close")] + CONSTANT
        check(abs(latest - expected) < 1e-9, "latest value %r, the script's sum %r" % (latest, expected))
        check(float(interface(bus, stored, "CalculationField").GetMostRecentValueDate()) ==
              automation_date(24, 1, 2003), "GetMostRecentValueDate")

        app.Disconnect()
        bus.close()

        printed = run_readme_example(scratch, True)
        check(printed == [README_BARS, "14.0"], "the README's example printed %r" % printed)
    finally:
        scratch.close()
    print("end to end: version, work directory, import with events, GetData, message, calculation field,"
          " the README's example")


if __name__ == "__main__":
    run_script(main, sys.argv[1:5])
