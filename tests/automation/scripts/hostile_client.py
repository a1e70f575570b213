"""A careless and a hostile client against the running program, on a private bus under Xvfb. Each
call below must be refused with its named error at once, leave the program alive and answering,
and leave every table of the portfolio file as it was (compared with sqlite3): fields of series or
groups that are not there or were deleted meanwhile, a field made its own input, a series converted
through itself, the portfolio's root deleted, events forged for other clients, oversized reads and
messages, setters on a stored field's path, a missing series deleted, dates that are no dates, texts
longer than their columns, numbers beyond their columns, a locked field changed and saved, and
last a call on a field while the program waits for the user's answer about that field.
Usage (under xvfb-run): hostile_client.py <orvanta> <orvanta_screengrab> <artifacts folder>"""

import os
import sqlite3
import sys
import time

import dbus

from orvanta_bus import (APPLICATION, BUS_NAME, PREFIX, ROOT, Failure, Scratch, check, interface, run_loop_until,
                         run_script, wait_for_program)

FIELDS = ["Open", "High", "Low", "Close", "Volume"]
TICKERS = ["HOSTILE", "DOOMED"]
# The longest a refused call may keep the program from its other work (seconds, a loaded machine's
# margin over the 100 ms the program aims at).
SLOWEST_REFUSAL = float(os.environ.get("ORVANTA_HOSTILE_SLOWEST", "1.0"))
NAN = float("nan")


class Events:
    def __init__(self, bus):
        self.seen = []
        bus.add_signal_receiver(self.record, dbus_interface=PREFIX + "Application", bus_name=BUS_NAME,
                                path=APPLICATION, member_keyword="member")

    def record(self, *arguments, member=None):
        self.seen.append((str(member), arguments))

    def of(self, member):
        return [arguments for name, arguments in self.seen if name == member]


def write_files(folder):
    paths = []
    for n, ticker in enumerate(TICKERS):
        path = os.path.join(folder, ticker.lower() + ".txt")
        with open(path, "w", encoding="ascii") as out:
            out.write("Date," + ",".join(FIELDS) + "\n")
            for i, day in enumerate([13, 14, 15, 16, 17]):
                out.write("01/%02d/2003,%r,%r,%r,%r,%r\n" % (day, 10.0 + i + n, 11.0 + i, 9.0 + i, 10.5 + i,
                                                             1000.0 + i))
        paths.append(path)
    return paths


def snapshot(portfolio):
    """Every table of the portfolio file, row by row in rowid order."""
    connection = sqlite3.connect("file:%s?mode=ro" % portfolio, uri=True, timeout=30)
    try:
        tables = [name for (name,) in connection.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
        return {table: connection.execute('SELECT * FROM "%s" ORDER BY rowid' % table.replace('"', '""')).fetchall()
                for table in tables}
    finally:
        connection.close()


def changed_tables(before, after):
    return sorted(table for table in set(before) | set(after) if before.get(table) != after.get(table))


def wait_idle(app, seconds):
    """Until the program has no task left (a refused call must not be blamed for processing)."""
    end = time.monotonic() + seconds
    while int(app.GetTaskCount()) != 0:
        check(time.monotonic() < end, "the program's tasks did not end within %d s" % seconds)
        time.sleep(0.2)


def settled_snapshot(app, portfolio, seconds):
    """The tables once the program has no task left and they stay the same for a moment: work
    that an earlier call set going (a deletion's follow-up) must not be blamed on the next call."""
    end = time.monotonic() + seconds
    wait_idle(app, seconds)
    before = snapshot(portfolio)
    while True:
        time.sleep(0.3)
        wait_idle(app, seconds)
        now = snapshot(portfolio)
        if now == before:
            return now
        check(time.monotonic() < end, "the portfolio's tables kept changing for %d s" % seconds)
        before = now


class Hostile:
    def __init__(self, scratch, process, bus, app, portfolio):
        self.scratch = scratch
        self.process = process
        self.bus = bus
        self.app = app
        self.portfolio = portfolio
        self.slowest = (0.0, "")
        self.count = 0

    def obj(self, path, kind):
        return interface(self.bus, path, kind)

    def alive(self, what):
        check(self.process.poll() is None, "the program died after %s:\n%s" % (what, self.scratch.log("program.log")))
        check(abs(float(self.app.GetVersion()) - 4.0) < 1e-6, "the program does not answer after " + what)

    def refused(self, what, call, error):
        """The call answers the named error, quickly, and writes nothing."""
        before = settled_snapshot(self.app, self.portfolio, 120)
        start = time.monotonic()
        try:
            call()
        except dbus.DBusException as failure:
            name, message = failure.get_dbus_name(), failure.get_dbus_message()
        else:
            raise Failure("%s answered success" % what)
        took = time.monotonic() - start
        check(name == error, "%s answered %s (%s), not %s" % (what, name, message, error))
        self.alive(what)
        check(took <= SLOWEST_REFUSAL, "%s took %.3f s before it was refused" % (what, took))
        if took > self.slowest[0]:
            self.slowest = (took, what)
        changed = changed_tables(before, settled_snapshot(self.app, self.portfolio, 120))
        check(not changed, "%s changed the tables %s" % (what, changed))
        self.count += 1


def main(program, grab, artifacts):
    del grab, artifacts  # nothing is shown
    scratch = Scratch()
    try:
        process = scratch.start([program], "program.log")
        bus = scratch.connect()
        wait_for_program(bus, process, 120, lambda: scratch.log("program.log"))
        events = Events(bus)
        app = interface(bus, APPLICATION, "Application")
        app.Connect()
        portfolio = os.path.join(scratch.work, "BWVQPort.mdb")
        check(os.path.exists(portfolio), "no portfolio file at " + portfolio)

        # Two series brought in as a user's script would.
        root = interface(bus, app.GetRootGroup(), "Group")
        root.ImportDataFromFiles(write_files(scratch.folder), False)
        run_loop_until(lambda: all(_found(app, t) for t in TICKERS), 120,
                       "the imported series; events: %r" % events.seen[-5:])
        hostile = Hostile(scratch, process, bus, app, portfolio)
        series_path = str(app.FindDataSeries(TICKERS[0]))
        doomed_path = str(app.FindDataSeries(TICKERS[1]))
        series = hostile.obj(series_path, "DataSeries")
        error = lambda name: PREFIX + "Error." + name  # noqa: E731

        # A field of its own for the cases that need one: Close plus one, saved.
        own = hostile.obj(series.NewCalculationField(), "CalculationField")
        own.SetFunction(app.FindFunction("Add"))
        close_input, constant_input = own.GetInputs()
        hostile.obj(close_input, "CalculationFieldInput").SetField(series.FindField("Close"))
        hostile.obj(constant_input, "CalculationFieldInput").SetValue(1.0)
        own.SetName("Plus One")
        own.Save()
        own_id = int(own.GetFieldID())
        stored = "%s/CalculationField/%d" % (ROOT, own_id)
        # A field of the doomed series, held while that series is deleted.
        orphan = hostile.obj(hostile.obj(doomed_path, "DataSeries").NewCalculationField(), "CalculationField")
        orphan.SetFunction(app.FindFunction("Add"))
        orphan_inputs = orphan.GetInputs()
        hostile.obj(orphan_inputs[0], "CalculationFieldInput").SetField(
            hostile.obj(doomed_path, "DataSeries").FindField("Close"))
        # The deletion waits until the workers that read the series have let it go; on a loaded
        # machine that outlasts the bus's default 25 s reply time-out.
        hostile.obj(doomed_path, "DataSeries").Delete(timeout=120)
        wait_idle(app, 120)

        # Ids of what is not there, or not allowed.
        hostile.refused("a field on a series that does not exist",
                        lambda: hostile.obj(ROOT + "/DataSeries/999999", "DataSeries").NewCalculationField(),
                        error("ObjectRequired"))
        hostile.refused("a field on a group that does not exist",
                        lambda: hostile.obj(ROOT + "/Group/999999", "Group").NewCalculationField(),
                        error("ObjectRequired"))
        hostile.refused("saving a field of a series deleted meanwhile", orphan.Save, error("ObjectRequired"))
        own_handle = hostile.obj(series.FindField("Plus One"), "CalculationField")
        first_input = hostile.obj(own_handle.GetInputs()[0], "CalculationFieldInput")
        hostile.refused("a field made its own input", lambda: first_input.SetField(dbus.ObjectPath(stored)), error("InvalidArgument"))
        hostile.refused("a series converted through itself",
                        lambda: series.SetForexConversionDataSeries(dbus.ObjectPath(series_path)), error("InvalidArgument"))
        hostile.refused("a series converted through one that does not exist",
                        lambda: series.SetForexConversionDataSeries(dbus.ObjectPath(ROOT + "/DataSeries/999999")),
                        error("InvalidArgument"))
        hostile.refused("deleting the portfolio's root", root.Delete, error("NotImplemented"))
        hostile.refused("deleting a series that does not exist",
                        hostile.obj(ROOT + "/DataSeries/999999", "DataSeries").Delete, error("ObjectRequired"))
        hostile.refused("a setter on a stored field's path",
                        lambda: hostile.obj(stored, "CalculationField").SetName("Dropped"), error("NotImplemented"))

        # Events forged for the other clients.
        listener = scratch.connect()
        heard = Events(listener)
        interface(listener, APPLICATION, "Application").Connect()
        hostile.refused("a forged alert",
                        lambda: app.RaiseAlertEvent(own_id, 37634.0, "Sell everything", dbus.Int16(1)),
                        "org.freedesktop.DBus.Error.UnknownMethod")
        hostile.refused("a forged message",
                        lambda: app.RaiseMessageEvent2("Forged", dbus.Int16(0), 37634.0, 0, 0),
                        "org.freedesktop.DBus.Error.UnknownMethod")

        # Oversized requests: refused before the work.
        hostile.refused("GetData of 200,000 names", lambda: series.GetData(["Close"] * 200000, 0.0, 0.0),
                        error("InvalidArgument"))
        hostile.refused("a message of 4 MiB", lambda: app.AddMessage("m" * (4 << 20), 2), error("InvalidArgument"))

        # Dates, texts and numbers the columns cannot hold.
        for what, date in (("a bar on a NaN date", NAN), ("a bar after the year 9999", 3.0e6),
                           ("a bar before the year 100", -7.0e5)):
            hostile.refused(what, lambda date=date: series.AddDateWithStockData(date, 1.0, 2.0, 0.5, 1.5, 10.0),
                            error("InvalidArgument"))
        hostile.refused("a series name of 1 MiB", lambda: series.SetName("n" * (1 << 20)), error("InvalidArgument"))
        hostile.refused("a group name of 1 MiB", lambda: root.SetName("g" * (1 << 20)), error("InvalidArgument"))
        hostile.refused("a subgroup name of 1 MiB", lambda: root.CreateSubgroup("g" * (1 << 20)),
                        error("InvalidArgument"))
        hostile.refused("a market type beyond 16 bits", lambda: series.SetMarketType(70000), error("InvalidArgument"))
        hostile.refused("a pip size of NaN", lambda: series.SetForexPipSize(NAN), error("InvalidArgument"))

        # A field of the solution service's series is locked against changes, as the pane locks it.
        connection = sqlite3.connect(portfolio, timeout=30)
        with connection:
            connection.execute('UPDATE "Fields" SET "Origin Flags" = "Origin Flags" | ? WHERE "Field ID" = ?',
                               (0x1000000, own_id))
            connection.execute('UPDATE "Data" SET "Flags" = "Flags" | ? WHERE "Data ID" = ?',
                               (0x10000000, int(series_path.rsplit("/", 1)[1])))
        connection.close()
        locked = hostile.obj(series.FindField("Plus One"), "CalculationField")
        hostile.refused("renaming a locked field", lambda: locked.SetName("Unlocked"), error("Handle"))
        hostile.refused("saving a locked field", locked.Save, error("Handle"))

        # What a client may do meanwhile still works: the default exchange reads back, the series'
        # buy-and-hold analysis is on the bus, no forged event reached the listener.
        exchanges = app.GetExchanges()
        check(len(exchanges) > 1, "the new portfolio has no exchanges to choose from")
        for exchange in (exchanges[-1], exchanges[0]):
            app.SetDefaultExchange(exchange)
            check(str(app.GetDefaultExchange()) == str(exchange), "GetDefaultExchange does not read back " + exchange)
        hostile.refused("a default exchange that does not exist",
                        lambda: app.SetDefaultExchange(dbus.ObjectPath(ROOT + "/Exchange/999999")),
                        error("InvalidArgument"))
        # The import gave the series its "Date" field (which the field list does not show), and
        # the buy-and-hold analysis runs on it.
        analysis = str(series.GetBuyAndHoldAnalysis())
        check(analysis.startswith(ROOT + "/SignalAnalysis/"), "GetBuyAndHoldAnalysis: " + analysis)
        run_loop_until(lambda: True, 1, "")
        forged = [member for member, _ in heard.seen if member in ("Alert", "Message", "MessageEx")]
        check(not forged, "the listener received forged or oversized events: %r" % forged)

        # Last: while the program asks the user about a library for a field, the client unloads
        # that field. The question stays open; the call on the field it waits for is refused.
        library = os.path.join(scratch.folder, "libnetwork.so")
        with open(library, "w", encoding="ascii") as out:
            out.write("not a library")
        prediction = hostile.obj(series.NewPredictionField(), "PredictionField")
        answers = []
        prediction.SetPredictionDLL(library, reply_handler=lambda: answers.append("ok"),
                                    error_handler=lambda e: answers.append(e.get_dbus_name()))
        time.sleep(1.0)
        run_loop_until(lambda: True, 1, "")
        if answers:
            print("hostile client: no question is asked in this copy (%s)" % answers[0])
        else:
            try:
                prediction.Unload()
                raise Failure("Unload on the field that waits for the user's answer was served")
            except dbus.DBusException as failure:
                check(failure.get_dbus_name() == error("Busy"), "Unload answered " + failure.get_dbus_name())
        hostile.alive("an unload while the user is asked")
        print("hostile client: %d calls refused; slowest %.3f s (%s)" % (hostile.count + 1, hostile.slowest[0],
                                                                         hostile.slowest[1]))
    finally:
        scratch.close()


def _found(app, ticker):
    try:
        app.FindDataSeries(ticker)
        return True
    except dbus.DBusException:
        return False


if __name__ == "__main__":
    run_script(main, sys.argv[1:4])
