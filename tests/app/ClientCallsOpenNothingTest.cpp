// A client's call never puts a box or a window in front of the user: every method of every
// interface file, called over the bus on the running program, with what it opened counted.

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "TestPaths.h"
#include "app/OrvantaApp.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/platform/Profile.h"
#include "app/setup/ProgramProcessing.h"
#include "automation/dbus/DBusInterface.h"
#include "automation/dbus/DBusInterfaceFiles.h"
#include "foundation/time/DateTime.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace {

using automation::dbus::DBusArgument;
using automation::dbus::DBusInterface;
using automation::dbus::DBusMember;

const QString kRoot = "/com/brelwick/Orvanta";
const QString kApplication = kRoot + "/Application";

// The methods where the user is asked on purpose, with the number of boxes each puts up: a client
// that names a library of its own has it loaded only once the user agrees.
const std::map<QString, int> kAskingMethods = {
    {"PredictionField.SetPredictionDLL", 1},
};

// The classes whose objects are entries of another object's edit.
const std::set<QString> kEntriesOfAnEdit = {"CalculationFieldInput",     "CommitteeFieldInput",
                                            "PredictionFieldInput",      "PredictionFieldOutput",
                                            "SignalAnalysisFieldOutput", "SolutionData"};

// Every window that is shown while it counts (top-level windows and the frame's chart and
// spreadsheet windows; menus and tips are no windows); each is closed again as its Cancel, so that
// a call waiting in a dialog's loop comes back.
class WindowCounter : public QObject {
public:
    explicit WindowCounter(QWidget* frame) : m_frame(frame) { qApp->installEventFilter(this); }
    ~WindowCounter() override { qApp->removeEventFilter(this); }
    std::vector<std::string> Take() { return std::exchange(m_shown, {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = event->type() == QEvent::Show ? qobject_cast<QWidget*>(watched) : nullptr;
        if (!widget)
            return false;
        const Qt::WindowType type = widget->windowType();
        const bool window = widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip;
        if (!window && !qobject_cast<QMdiSubWindow*>(widget))
            return false;
        m_shown.push_back(std::string(widget->metaObject()->className()) + " \"" + widget->windowTitle().toStdString() +
                          "\"");
        if (widget == m_frame)
            return false;
        QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
            if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                dialog->reject();
            else if (window)
                window->close();
        });
        return false;
    }

private:
    QWidget* m_frame;
    std::vector<std::string> m_shown;
};

// The interface of a path: its fourth part ("/com/brelwick/Orvanta/DataSeries/12": DataSeries).
QString InterfaceOf(const QString& path)
{
    return path.section('/', 4, 4);
}

// Destroys what later calls stand on: run after every other method, the objects' own first.
bool Destroys(const QString& method)
{
    static const std::set<QString> names = {"Delete",      "Release",     "Disconnect",   "RemoveDateRange",
                                            "DeleteField", "RemoveInput", "RemoveOutput", "RemoveDataSeries"};
    return names.count(method) != 0;
}

class ClientCallsOpenNothing : public userpath::UserPathTest {
protected:
    // What the arguments of a call are made of.
    struct Scene {
        QString series;    // the user's series
        QString group;     // a group of the user's, holding the series
        QString close;     // the series' Close field
        QString function;  // a function definition
        QString quantiset; // a quantiset definition
        QString exchange;
        QString style;
        QString workDirectory;
        QString library;       // a full path of a file that is no library
        QString importFile;    // a text file of bars, by its full path
        QString quantisetFile; // a quantiset file in the client's folder, by its bare name
        QString functionFile;  // a function file there
        double lastDate = 0.0;
    };

    // The arguments of a method: a value of each argument's type that a careless client would
    // send, and the objects of the scene where an argument names one.
    QVariantList ArgumentsOf(const QString& interfaceName, const DBusMember& method) const
    {
        QVariantList arguments;
        for (const DBusArgument& argument : method.arguments) {
            if (argument.out)
                continue;
            const QString name = argument.name.toLower();
            const QString& type = argument.type;
            if (type == "s") {
                if (name == "folder")
                    arguments << m_scene.workDirectory;
                else if (method.name == "SetPredictionDLL")
                    arguments << m_scene.library;
                else if (name.contains("file") && method.name == "ImportQuantisetFile")
                    arguments << m_scene.quantisetFile;
                else if (name.contains("file") && method.name == "ImportFunctionFile")
                    arguments << m_scene.functionFile;
                else if (name.contains("file") && method.name.startsWith("Import"))
                    arguments << m_scene.importFile;
                else if (name.contains("file"))
                    arguments << QString("sweep-%1-%2.txt").arg(interfaceName, method.name);
                else if (method.name.startsWith("Find") && interfaceName == "Application")
                    arguments << FindName(method.name);
                else
                    arguments << QString("Close");
            } else if (type == "o") {
                arguments << QVariant::fromValue(QDBusObjectPath(ObjectArgument(name)));
            } else if (type == "as") {
                arguments << (name.contains("file") ? QStringList{m_scene.importFile} : QStringList{"Close"});
            } else if (type == "d") {
                arguments << (name == "date" ? m_scene.lastDate : name == "start" || name == "end" ? 0.0 : 1.0);
            } else if (type == "i") {
                arguments << 1;
            } else if (type == "n") {
                arguments << static_cast<short>(1);
            } else if (type == "b") {
                arguments << false;
            } else {
                ADD_FAILURE() << "no value for an argument of type " << type.toStdString();
                arguments << QVariant();
            }
        }
        return arguments;
    }

    QString FindName(const QString& method) const
    {
        if (method == "FindDataSeries")
            return "SWEEP";
        if (method == "FindGroup")
            return "Swept";
        if (method == "FindFunction")
            return "Add";
        return "Close";
    }

    QString ObjectArgument(const QString& name) const
    {
        if (name == "exchange")
            return m_scene.exchange;
        if (name == "series")
            return m_scene.series;
        if (name == "style")
            return m_scene.style;
        if (name == "function")
            return m_scene.function;
        if (name == "quantiset")
            return m_scene.quantiset;
        return m_scene.close;
    }

    // One call with what it opened: the boxes and choosers of the dialog services, and the windows.
    struct Outcome {
        QDBusMessage reply;
        int opened = 0;
        std::string what;
    };
    Outcome CallCounting(userpath::BusClient& client, WindowCounter& windows, const QString& path,
                         const DBusMember& method)
    {
        const std::size_t boxes = Dialogs().Boxes().size();
        const std::size_t choosers = Dialogs().ChooserTitles().size();
        windows.Take();
        Outcome outcome;
        outcome.reply = client.Call(path, method.name, ArgumentsOf(InterfaceOf(path), method));
        // What the call set going (an import, a computation) opens nothing either when it ends.
        if (!WaitUntilIdle()) {
            processing::CTaskManager& tasks = Processing().TaskManager();
            std::string pending;
            for (int id : tasks.GetDisplayOrder())
                if (const processing::TaskRef task = tasks.GetTask(id))
                    pending += task->GetFullText(false) + "; ";
            ADD_FAILURE() << "stopped " << tasks.IsStopped() << " tasks " << pending;
        }
        for (std::size_t b = boxes; b < Dialogs().Boxes().size(); ++b)
            outcome.what += "box \"" + Dialogs().Boxes()[b].title + "\" ";
        for (std::size_t c = choosers; c < Dialogs().ChooserTitles().size(); ++c)
            outcome.what += "chooser \"" + Dialogs().ChooserTitles()[c] + "\" ";
        const std::vector<std::string> shown = windows.Take();
        for (const std::string& window : shown)
            outcome.what += "window " + window + " ";
        outcome.opened = static_cast<int>(Dialogs().Boxes().size() - boxes + Dialogs().ChooserTitles().size() -
                                          choosers + shown.size());
        return outcome;
    }

    // The paths a reply hands out.
    static std::vector<QString> PathsOf(const QDBusMessage& reply)
    {
        std::vector<QString> paths;
        for (const QVariant& value : reply.arguments()) {
            if (value.canConvert<QDBusObjectPath>())
                paths.push_back(qvariant_cast<QDBusObjectPath>(value).path());
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
            if (value.userType() == qMetaTypeId<QDBusArgument>() &&
                argument.currentSignature() == QLatin1String("ao")) {
                QList<QDBusObjectPath> list;
                argument >> list;
                for (const QDBusObjectPath& path : list)
                    paths.push_back(path.path());
            }
        }
        return paths;
    }

    void SetUp() override
    {
        userpath::UserPathTest::SetUp();
        for (std::size_t f = 0; f < automation::dbus::kDBusInterfaceFileCount; ++f) {
            DBusInterface interface;
            QString error;
            ASSERT_TRUE(DBusInterface::Parse(QString::fromUtf8(automation::dbus::kDBusInterfaceFiles[f].text),
                                             interface, error))
                << automation::dbus::kDBusInterfaceFiles[f].fileName << ": " << error.toStdString();
            m_interfaces.emplace(interface.Name().section('.', 3), interface);
        }
        ASSERT_EQ(m_interfaces.size(), automation::dbus::kDBusInterfaceFileCount);
    }

    Scene m_scene;
    // The interfaces of the files by their last name part ("DataSeries").
    std::map<QString, DBusInterface> m_interfaces;
};

// Every method of every interface file, called by a client on an object of its class that the
// program handed out (a client's handle where there is one, as a client edits through it): the
// boxes, choosers and windows the call opened, 0 but where the user is asked on purpose.
TEST_F(ClientCallsOpenNothing, NoMethodOfAnyInterfaceOpensABoxOrAWindow)
{
    std::string bars = "Date,Open,High,Low,Close,Volume\n";
    QDate day(2004, 1, 5);
    for (int bar = 0; bar < 60; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const double close = 20.0 + 5.0 * std::sin(bar / 4.0);
        bars += day.toString("MM/dd/yyyy").toStdString() + "," + std::to_string(close) + "," +
                std::to_string(close + 1) + "," + std::to_string(close - 1) + "," + std::to_string(close) + ",1000\n";
        m_scene.lastDate = foundation::DateTime(day.year(), day.month(), day.day()).Value();
        ++bar;
    }
    const long group = AddGroup("Swept");
    ASSERT_NE(group, 0);
    const long series = ImportTextSeries("SWEEP", bars, group);
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    std::ofstream(Scratch() / "NotALibrary.so") << "no library";
    std::ofstream(Scratch() / "MORE.csv") << bars;
    m_scene.importFile = QString::fromStdString((Scratch() / "MORE.csv").string());
    // A trained prediction hands out its analysis.
    ASSERT_NE(MakePrediction(series, {}, group), 0);
    ASSERT_TRUE(WaitUntilIdle());
    m_scene.library = QString::fromStdString((Scratch() / "NotALibrary.so").string());
    m_scene.workDirectory = QString::fromStdString(WorkDirectory().string());

    // The event raisers are offered too (they reach every other client, so only on the user's word).
    App().GetProfile().SetString("Automation", "Clients Raise Events", "1");
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const auto call = [&](const QString& path, const QString& member, const QVariantList& arguments = {}) {
        const QDBusMessage reply = client.Call(path, member, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << path.toStdString() << " " << member.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply;
    };
    const auto pathOf = userpath::BusClient::PathOf;
    m_scene.series = kRoot + "/DataSeries/" + QString::number(series);
    m_scene.group = kRoot + "/Group/" + QString::number(group);
    m_scene.close = pathOf(call(m_scene.series, "FindField", {QString("Close")}));
    m_scene.function = pathOf(call(kApplication, "FindFunction", {QString("Add")}));
    m_scene.exchange = pathOf(call(kApplication, "GetDefaultExchange"));
    const std::vector<QString> styles = PathsOf(call(kApplication, "GetTradingStyles"));
    m_scene.style = styles.empty() ? kRoot + "/TradingStyle/DefaultForSignal" : styles.front();

    // Stored fields of the kinds whose objects hand out the rest: a calculation and an entry/exit
    // system with its trades, computed before the sweep.
    const QString calculation = pathOf(call(m_scene.series, "NewCalculationField"));
    call(calculation, "SetFunction", {QVariant::fromValue(QDBusObjectPath(m_scene.function))});
    const std::vector<QString> inputs = PathsOf(call(calculation, "GetInputs"));
    ASSERT_EQ(inputs.size(), 2u);
    call(inputs[0], "SetField", {QVariant::fromValue(QDBusObjectPath(m_scene.close))});
    call(inputs[1], "SetValue", {1.0});
    call(calculation, "SetName", {QString("Plus One")});
    call(calculation, "Save");
    const std::vector<QString> systems = PathsOf(call(kApplication, "GetEntryExitSystems"));
    ASSERT_FALSE(systems.empty());
    const QString system = pathOf(call(m_scene.series, "NewEntryExitSystemField"));
    call(system, "SetFunction", {QVariant::fromValue(QDBusObjectPath(systems.front()))});
    for (const QString& input : PathsOf(call(system, "GetInputs")))
        client.Call(input, "SetField", {QVariant::fromValue(QDBusObjectPath(m_scene.close))});
    call(system, "SetName", {QString("Swept System")});
    call(system, "Save");
    ASSERT_TRUE(WaitUntilIdle());
    const long systemId = FieldId("Swept System");
    ASSERT_NE(systemId, 0);
    // A quantiset and a function file of the client's, in its folder.
    const userpath::fs::path clientFolder =
        call(kApplication, "GetClientFileDirectory").arguments().value(0).toString().toStdString();
    userpath::fs::create_directories(clientFolder);
    const userpath::fs::path golden = userpath::fs::path(testsupport::TestSourceDir()) / "tests/files/golden";
    userpath::fs::copy_file(golden / "trend-v5.vqs", clientFolder / "Swept.vqs");
    userpath::fs::copy_file(golden / "all-kinds.vqf", clientFolder / "Swept.vqf");
    m_scene.quantisetFile = "Swept.vqs";
    m_scene.functionFile = "Swept.vqf";
    // A quantiset whose field reads another series, as the program makes one: a client's field on
    // SWEEP that adds 1 to OTHER's Close, exported by the client and imported again by the user's own
    // Import Quantiset. Its application hands out an entry for OTHER.
    const long other = ImportTextSeries("OTHER", bars, group);
    ASSERT_NE(other, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const QString otherClose =
        pathOf(call(kRoot + "/DataSeries/" + QString::number(other), "FindField", {QString("Close")}));
    const QString crossing = pathOf(call(m_scene.series, "NewCalculationField"));
    call(crossing, "SetFunction", {QVariant::fromValue(QDBusObjectPath(m_scene.function))});
    const std::vector<QString> crossingInputs = PathsOf(call(crossing, "GetInputs"));
    ASSERT_EQ(crossingInputs.size(), 2u);
    call(crossingInputs[0], "SetField", {QVariant::fromValue(QDBusObjectPath(otherClose))});
    call(crossingInputs[1], "SetValue", {1.0});
    call(crossing, "SetName", {QString("Other Plus One")});
    call(crossing, "Save");
    ASSERT_TRUE(WaitUntilIdle());
    // A client's export needs a quantiset group; the user's first Import Quantiset makes one (a
    // quantiset on the series' own Close, in the program's own file layout).
    const userpath::fs::path own = Scratch() / "Own.vqs";
    std::ofstream(own) << "Orvanta Solution File v.3\r\nS_NAME: Own\r\nS_GROUP: Solutions\r\n"
                          "S_INPUT: Main Series\r\nS_HEADER_END\r\n"
                          "FIELD: Own Plus Two\r\n ORIGIN: 50\r\n TYPE: 30\r\n FUNCTION: Add\r\n FORMAT: Price\r\n"
                          "\r\n INPUT: 1\r\n I_FIELD: Close\r\n\r\n INPUT: 2\r\n I_VALUE: 2\r\n\r\n"
                          " END OF FIELD\r\n\r\nEND OF SOLUTION\r\n";
    Dialogs().QueueChoice(own.string());
    ASSERT_TRUE(Trigger(app::kCmdImportQuantiset));
    ASSERT_TRUE(WaitUntilIdle());
    call(crossing, "ExportQuantisetFile", {QString("Crossing.vqs"), QString("Crossing")});
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::fs::is_regular_file(clientFolder / "Crossing.vqs"));
    Dialogs().QueueChoice((clientFolder / "Crossing.vqs").string());
    ASSERT_TRUE(Trigger(app::kCmdImportQuantiset));
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<QString> quantisets = PathsOf(call(kApplication, "GetQuantisets"));
    ASSERT_FALSE(quantisets.empty());
    for (const QString& quantiset : quantisets)
        if (call(quantiset, "GetName").arguments().value(0).toString() == "Crossing")
            m_scene.quantiset = quantiset;
    ASSERT_FALSE(m_scene.quantiset.isEmpty());
    const QString applier = pathOf(call(m_scene.series, "NewSolutionApplier"));
    call(applier, "SetQuantiset", {QVariant::fromValue(QDBusObjectPath(m_scene.quantiset))});
    // Its one entry names the other series and is bound to it.
    const std::vector<QString> entries = PathsOf(call(applier, "GetSolutionData"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(call(entries[0], "GetName").arguments().value(0).toString(), QString("OTHER"));
    EXPECT_EQ(pathOf(call(entries[0], "GetDataSeries")), kRoot + "/DataSeries/" + QString::number(other));

    // The objects of every class, as the readers and makers of the objects already known hand
    // them out.
    std::map<QString, std::vector<QString>> known = {{"Application", {kApplication}},
                                                     {"Constants", {kRoot + "/Constants"}},
                                                     {"DataSeries", {m_scene.series}},
                                                     {"Group", {m_scene.group}}};
    known["SolutionApplier"].push_back(applier);
    std::set<QString> crawled;
    for (bool grew = true; grew;) {
        grew = false;
        const auto snapshot = known;
        for (const auto& [interfaceName, paths] : snapshot)
            for (const QString& path : paths) {
                if (!crawled.insert(path).second)
                    continue;
                const DBusInterface* interface =
                    m_interfaces.count(interfaceName) ? &m_interfaces.at(interfaceName) : nullptr;
                if (!interface)
                    continue;
                for (const DBusMember& method : interface->Methods()) {
                    const bool hands = method.Signature(true).contains('o');
                    const bool reader = method.name.startsWith("Get") || method.name.startsWith("Find") ||
                                        method.name.startsWith("New") || method.name.startsWith("Add");
                    if (!hands || !reader)
                        continue;
                    const QDBusMessage reply = client.Call(path, method.name, ArgumentsOf(interfaceName, method));
                    for (const QString& found : PathsOf(reply)) {
                        const QString kind = InterfaceOf(found);
                        if (found == "/" || kind.isEmpty() || known[kind].size() >= 3)
                            continue;
                        if (std::find(known[kind].begin(), known[kind].end(), found) == known[kind].end()) {
                            known[kind].push_back(found);
                            grew = true;
                        }
                    }
                }
            }
    }
    ASSERT_TRUE(WaitUntilIdle());

    // The target of each class: a client's handle where there is one (".../h7"), as edits go
    // through it, else the first object handed out.
    const auto target = [&](const QString& interfaceName) -> QString {
        const std::vector<QString>& paths = known[interfaceName];
        for (const QString& path : paths)
            if (path.section('/', 5, 5).startsWith('h'))
                return path;
        if (paths.empty() && (interfaceName == "OptimizableField" || interfaceName == "OptimizableFunction"))
            // No method hands these out as such: a client names a stored field by the class's path.
            return kRoot + "/" + interfaceName + "/" + QString::number(systemId);
        return paths.empty() ? QString() : paths.front();
    };

    WindowCounter windows(&Frame());
    Dialogs().Clear();
    struct Row {
        QString interfaceName;
        QString path;
        const DBusMember* method;
    };
    std::vector<Row> rows;
    std::vector<Row> destroying;
    for (const auto& [interfaceName, interface] : m_interfaces) {
        const QString path = target(interfaceName);
        if (path.isEmpty()) {
            ADD_FAILURE() << "no object of " << interfaceName.toStdString() << " was handed out: its "
                          << interface.Methods().size() << " methods were not called";
            continue;
        }
        for (const DBusMember& method : interface.Methods())
            (Destroys(method.name) ? destroying : rows).push_back({interfaceName, path, &method});
    }
    // An entry of another object's edit (an input, an output, a quantiset application's data entry)
    // is called first, while it is still bound: its owner's own rows (a new function or quantiset,
    // Unload, Save) replace the entries, after which each method answers only that it is unbound.
    std::stable_partition(rows.begin(), rows.end(),
                          [](const Row& row) { return kEntriesOfAnEdit.count(row.interfaceName) > 0; });
    // What is destroyed goes last: the handles and fields first, the series and its group after
    // them, the client's own goodbye at the very end.
    std::stable_sort(destroying.begin(), destroying.end(), [](const Row& a, const Row& b) {
        const auto rank = [](const Row& row) {
            if (row.method->name == "Disconnect")
                return 3;
            if (row.interfaceName == "Group")
                return 2;
            return row.interfaceName == "DataSeries" ? 1 : 0;
        };
        return rank(a) < rank(b);
    });
    rows.insert(rows.end(), destroying.begin(), destroying.end());

    int called = 0;
    for (const Row& row : rows) {
        const QString name = row.interfaceName + "." + row.method->name;
        SCOPED_TRACE(name.toStdString());
        const Outcome outcome = CallCounting(client, windows, row.path, *row.method);
        EXPECT_NE(outcome.reply.errorName(), "org.freedesktop.DBus.Error.NoReply") << "the call had no answer";
        const auto asking = kAskingMethods.find(name);
        EXPECT_EQ(outcome.opened, asking == kAskingMethods.end() ? 0 : asking->second)
            << name.toStdString() << " on " << row.path.toStdString() << " opened " << outcome.what << "(answer "
            << outcome.reply.errorName().toStdString() << " " << outcome.reply.errorMessage().toStdString() << ")";
        ++called;
        // The later rows need processing running, as a client that stopped it starts it again.
        if (name == "Application.StopProcessing")
            call(kApplication, "RestartProcessing");
    }
    std::size_t methods = 0;
    for (const auto& [interfaceName, interface] : m_interfaces)
        methods += interface.Methods().size();
    EXPECT_EQ(called, static_cast<int>(methods)) << "every method of every interface file was called";
    ASSERT_TRUE(WaitUntilIdle());
}

} // namespace
