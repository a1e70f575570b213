// Fields as the user makes and changes them through the frame's wizards and the field's sheet,
// with the program's own processing running: what is stored, what is raised and what is asked.

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "BuildDir.h"
#include "TestPaths.h"
#include "support/LocaleText.h"

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/messages/MessageListWindow.h"
#include "app/setup/AutomationSetup.h"
#include "app/setup/ProgramProcessing.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/checktree/CheckTreeHandler.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupDisplayPage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/EditFieldNamePage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "platform/WriteGate.h"
#include "processing/tasks/TaskManager.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDate>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

namespace {

using Answer = dialogs::DialogServices::Answer;
using dialogs::CFieldFunctionInputsPage;

// The seed's Simple Moving Average (Series, Period) and two of its alerts.
constexpr long kMovingAverage = 200;
constexpr long kPriceCrossesAverage = 400;
constexpr long kRsiBelowLevel = 402;

using userpath::WaveBars;

class FieldsAsTheUserEditsThem : public userpath::UserPathTest {
protected:
    // Modify Field on the series, the field's Modify on the fields page: the answer runs on the
    // field's sheet as it opens.
    bool OnFieldSheet(const std::string& field, std::function<void(dialogs::CEditFieldSheet&)> answer)
    {
        bool opened = false;
        const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            dialogs::CDataFieldsPage* fields = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).FieldsPage();
            if (!userpath::ChooseTreeItem(fields ? fields->Tree() : nullptr, QString::fromStdString(field)))
                return dialog.EndWithCancel();
            const auto sheet = WhenOpens<dialogs::CEditFieldSheet>(answer);
            userpath::Click(fields->ModifyButton());
            opened = sheet.Ran();
            dialog.EndWithCancel();
        });
        if (!Trigger(app::kCmdModifyField))
            return false;
        return data.Ran() && opened;
    }

    template <class Page> static Page* PageOf(dialogs::PropertySheet& sheet)
    {
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (auto* page = qobject_cast<Page*>(sheet.Page(i)))
                return page;
        return nullptr;
    }

    // The series WAVE of 40 bars and its moving average of 3, added through the frame's wizard and
    // computed.
    struct AveragedWave {
        long series = 0;
        std::string name;
        long field = 0;
    };
    // Makes them; a fatal failure when either is not made (call it under ASSERT_NO_FATAL_FAILURE).
    void AddAveragedWave(AveragedWave& made)
    {
        made.series = ImportWaveSeries("WAVE", 40).id;
        ASSERT_NE(made.series, 0);
        made.name = AddFunctionField(made.series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
        ASSERT_FALSE(made.name.empty());
        ASSERT_TRUE(WaitUntilIdle());
        made.field = FieldId(made.name);
        ASSERT_NE(made.field, 0);
    }

    long Number(const std::string& select, const std::string& parameter) { return ReadNumber(select, parameter); }
    long Alerts(long field, int type)
    {
        return ReadNumber("SELECT count(*) FROM [Messages] WHERE [Field ID] = ? AND [Type] = " + std::to_string(type),
                          std::to_string(field));
    }
};

// Alerts from the library applied through the frame's Add Alert Field wizard: their first
// calculation over the history raises nothing, and a bar brought in afterwards on which the alert
// holds raises its message, once: a bar imported, or a bar a client adds over the bus.
TEST_F(FieldsAsTheUserEditsThem, AlertsFromTheLibraryRaiseTheirMessageOnANewBar)
{
    struct Alert {
        long definition;
        std::vector<std::string> constants;
    };
    const std::vector<Alert> alerts = {{kPriceCrossesAverage, {"3"}}, {kRsiBelowLevel, {"14", "99"}}};
    // The next bar: the close jumps far above its falling average (a cross) and its RSI stays below
    // 99.
    QDate next(2004, 1, 1);
    for (int bar = 0; bar < 40; next = next.addDays(1))
        bar += next.dayOfWeek() <= 5 ? 1 : 0;
    while (next.dayOfWeek() > 5)
        next = next.addDays(1);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    struct Way {
        const char* ticker;
        std::function<void()> bringBar;
    };
    const std::vector<Way> ways = {
        {"WAVE",
         [&] {
             EXPECT_NE(ImportTextSeries("WAVE", "Date,Close\n" + WaveBars(40) +
                                                    next.toString("MM/dd/yyyy").toStdString() + ",100\n"),
                       0);
         }},
        {"WAVC",
         [&] {
             const QString series = client.SeriesPath("WAVC");
             const double m = foundation::kMissingValue;
             const double date = foundation::DateTime(next.year(), next.month(), next.day()).Value();
             const QDBusMessage added = client.Call(series, "AddDateWithStockData", {date, m, m, m, 100.0, m});
             EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.ticker);
        const long series = ImportWaveSeries(way.ticker, 40).id;
        ASSERT_NE(series, 0);
        std::vector<long> fields;
        for (const Alert& alert : alerts) {
            SCOPED_TRACE(alert.definition);
            const std::string name =
                AddFunctionField(series, app::kCmdAddAlertField, alert.definition, alert.constants);
            ASSERT_FALSE(name.empty());
            ASSERT_TRUE(WaitUntilIdle());
            fields.push_back(ReadNumber(
                "SELECT [Field ID] FROM [Fields] WHERE [Name] = ? AND [Data ID] = " + std::to_string(series), name));
            ASSERT_NE(fields.back(), 0) << name;
        }
        for (long field : fields) {
            EXPECT_EQ(Alerts(field, foundation::kMessageAlert), 0) << "the history raises no alert";
            EXPECT_EQ(Alerts(field, foundation::kMessageAlertOld), 0) << "nor delayed ones";
        }

        way.bringBar();
        ASSERT_TRUE(userpath::WaitFor([&] {
            return ReadNumber("SELECT count(*) FROM [Data Series:" + std::to_string(series) +
                                  "] WHERE [Close] = CAST(? AS REAL)",
                              "100") == 1;
        })) << "the bar came into the series";
        ASSERT_TRUE(WaitUntilIdle());
        for (long field : fields) {
            SCOPED_TRACE(field);
            EXPECT_EQ(Number("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field)), 0);
            EXPECT_EQ(Alerts(field, foundation::kMessageAlert), 1) << "the new bar raised the alert";
            EXPECT_EQ(Alerts(field, foundation::kMessageAlertOld), 0) << "and only the new bar";
        }
    }
}

// An alert's message as its bar raises it: its numbers are in the user's locale, as the windows
// show the same value in the Price format (the comma-locale leg reads "1.234,5000").
TEST_F(FieldsAsTheUserEditsThem, AnAlertsMessageWritesItsNumbersInTheUsersLocale)
{
    QDate next(2004, 1, 1);
    for (int bar = 0; bar < 40; next = next.addDays(1))
        bar += next.dayOfWeek() <= 5 ? 1 : 0;
    while (next.dayOfWeek() > 5)
        next = next.addDays(1);
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string name = AddFunctionField(series, app::kCmdAddAlertField, kPriceCrossesAverage, {"3"});
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long field =
        ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Name] = ? AND [Data ID] = " + std::to_string(series), name);
    ASSERT_NE(field, 0);

    // The close jumps far above its average: the bar raises the alert.
    ASSERT_NE(ImportTextSeries("WAVE",
                               "Date,Close\n" + WaveBars(40) + next.toString("MM/dd/yyyy").toStdString() + ",1234.5\n"),
              0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return Alerts(field, foundation::kMessageAlert) == 1; }));
    const std::string text = ReadRow("SELECT [Text] FROM [Messages] WHERE [Field ID] = ? AND [Type] = " +
                                         std::to_string(foundation::kMessageAlert),
                                     std::to_string(field));
    const bool comma = QLocale().decimalPoint() == QStringLiteral(",");
    const std::string shown = dialogs::FormatNumber(1234.5, dialogs::kPriceFormat);
    EXPECT_EQ(shown, comma ? "1.234,5000" : "1,234.5000");
    EXPECT_NE(text.find("close " + shown + " on "), std::string::npos) << text;
}

// The When of the messages as the Messages and Alerts window shows it and as Copy Message to
// Clipboard writes it, in the user's form in either locale: an alert for an older bar by its date
// (day first where the user writes dates so, never read as another day), a message of today by its
// time on the user's clock.
TEST_F(FieldsAsTheUserEditsThem, TheMessagesWhenIsInTheUsersDateAndTimeForm)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string name = AddFunctionField(series, app::kCmdAddAlertField, kPriceCrossesAverage, {"3"});
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long alert = FieldId(name);
    ASSERT_NE(alert, 0);
    // A bar far above the falling average raises the alert for that bar.
    QDate next(2004, 1, 1);
    for (int bar = 0; bar < 40; next = next.addDays(1))
        bar += next.dayOfWeek() <= 5 ? 1 : 0;
    while (next.dayOfWeek() > 5)
        next = next.addDays(1);
    ASSERT_EQ(
        ImportTextSeries("WAVE", "Date,Close\n" + WaveBars(40) + next.toString("MM/dd/yyyy").toStdString() + ",100\n"),
        series);
    ASSERT_TRUE(WaitUntilIdle());
    // A message of today: the repair's report.
    Dialogs().QueueAnswer(Answer::Yes);
    ASSERT_TRUE(Trigger(app::kCmdRepairPortfolio));
    ASSERT_TRUE(WaitUntilIdle());

    const QLocale locale;
    const bool comma = locale.decimalPoint() == QStringLiteral(",");
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const bool dayFirst = shortDate.indexOf('d') < shortDate.indexOf('M');
    const QString datePattern = comma ? "dd.MM.yyyy" : dayFirst ? "dd/MM/yyyy" : "MM/dd/yyyy";
    const bool twelveHours = locale.timeFormat(QLocale::ShortFormat).contains("AP", Qt::CaseInsensitive);
    const QString timePattern = comma || !twelveHours ? "HH:mm" : "h:mmAP";
    auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages));
    ASSERT_NE(window, nullptr);
    struct Shown {
        const char* what;
        std::function<bool(const processing::MessageRow&)> match;
        bool datedByBar;
    };
    const Shown shown[] = {
        {"the alert", [&](const processing::MessageRow& row) { return row.fieldId == alert; }, true},
        {"the repair", [](const processing::MessageRow& row) { return row.text.rfind("Repair", 0) == 0; }, false},
    };
    for (const Shown& message : shown) {
        SCOPED_TRACE(message.what);
        int row = -1;
        ASSERT_TRUE(userpath::WaitFor([&] {
            for (int r = 0; r < window->Model().Count() && row < 0; ++r)
                if (message.match(window->Model().Row(r)))
                    row = r;
            return row >= 0;
        }));
        const foundation::DateTime when = window->Model().Row(row).dateTime;
        const QDateTime at(QDate(when.GetYear(), when.GetMonth(), when.GetDay()),
                           QTime(when.GetHour(), when.GetMinute()));
        const bool timeAlone = at.date() == QDate::currentDate() && at.time() != QTime(0, 0);
        const QString expected = timeAlone ? at.time().toString(timePattern)
                                 : at.time() == QTime(0, 0)
                                     ? at.date().toString(datePattern)
                                     : at.date().toString(datePattern) + "        " + at.time().toString(timePattern);
        if (message.datedByBar) {
            EXPECT_EQ(at.date(), next) << "the alert is dated by its bar";
            // The alert's own text names the bar's date the same way.
            EXPECT_NE(window->Model().Row(row).text.find(" on " + at.date().toString(datePattern).toStdString()),
                      std::string::npos)
                << window->Model().Row(row).text;
        }
        const QString cell =
            window->Model().index(row, app::MessageListModel::kColumnWhen).data(Qt::DisplayRole).toString();
        EXPECT_EQ(cell, expected);
        QMenu menu;
        window->FillContextMenu(menu, row);
        QApplication::clipboard()->clear();
        for (QAction* action : menu.actions())
            if (action->text() == "&Copy Message to Clipboard")
                action->trigger();
        EXPECT_TRUE(QApplication::clipboard()->text().contains("\t" + expected + "\t"))
            << QApplication::clipboard()->text().toStdString();
    }
}

// The period of a moving average changed on its sheet and the offered name taken: the field is
// renamed, its column follows and its values are those of the new period, with no runaway warning
// while the rename waits to be applied.
TEST_F(FieldsAsTheUserEditsThem, AChangedPeriodWithTheOfferedNameIsRecalculatedWithoutARunawayWarning)
{
    AveragedWave wave;
    ASSERT_NO_FATAL_FAILURE(AddAveragedWave(wave));
    const auto& [series, name, field] = wave;
    processing::CTaskManager& tasks = Processing().TaskManager();

    for (const char* period : {"5", "7"}) {
        SCOPED_TRACE(period);
        const std::string before = ReadRow("SELECT [Name] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field));
        const int asked = Dialogs().CountTitled("Calculation Changed");
        ASSERT_TRUE(OnFieldSheet(before, [&](dialogs::CEditFieldSheet& sheet) {
            auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
            if (!inputs || !sheet.SetActivePage(inputs)) {
                ADD_FAILURE() << "no inputs page";
                return (void)sheet.PressCancel();
            }
            inputs->InputList()->setCurrentRow(1);
            userpath::TypeInto(inputs->ConstantEdit(), period);
            Dialogs().QueueAnswer(Answer::Yes); // the offered name
            userpath::Click(sheet.OkButton());
        }));
        EXPECT_EQ(Dialogs().CountTitled("Calculation Changed"), asked + 1) << "the new name was offered";
        ASSERT_TRUE(WaitUntilIdle());
        const std::string renamed = ReadRow("SELECT [Name] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field));
        EXPECT_NE(renamed, before);
        EXPECT_EQ(ReadRow("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                          "[Order] = 2",
                          std::to_string(field)),
                  std::string(period) + ".0");
        EXPECT_EQ(Number("SELECT [Pending Update Type] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field)), 0)
            << "the column was renamed";
        EXPECT_EQ(Number("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field)), 0);
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%consecutive requeue%"), 0)
            << ReadRow("SELECT [Text] FROM [Messages] WHERE [Text] LIKE ?", "%consecutive requeue%");
        EXPECT_FALSE(tasks.IsStopped());
        EXPECT_EQ(tasks.GetRequeueFailures(), 0);
    }
}

// The field's sheet open with a changed period while an automation client renames the field, sets
// another period and saves it: OK on the sheet says so and asks; No keeps the client's field and
// the sheet open, Yes stores the sheet's period.
TEST_F(FieldsAsTheUserEditsThem, ASheetAsksBeforeItOverwritesAFieldAClientSavedMeanwhile)
{
    AveragedWave wave;
    ASSERT_NO_FATAL_FAILURE(AddAveragedWave(wave));
    const auto& [series, name, field] = wave;
    app::AutomationSetup automation(App()); // the object model, without the session bus
    const auto stored = [&] {
        return ReadRow("SELECT f.[Name], i.[Numeric Value] FROM [Fields] f JOIN [Field Inputs] i ON "
                       "i.[Primary Output Field ID] = f.[Field ID] AND i.[Order] = 2 WHERE f.[Field ID] = ?",
                       std::to_string(field));
    };

    int asked = 0;
    bool stayedOpen = false;
    ASSERT_TRUE(OnFieldSheet(name, [&](dialogs::CEditFieldSheet& sheet) {
        auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
        if (!inputs || !sheet.SetActivePage(inputs)) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        inputs->InputList()->setCurrentRow(1);
        userpath::TypeInto(inputs->ConstantEdit(), "14");

        // The client, meanwhile.
        std::shared_ptr<automation::CAutoVQField> object;
        foundation::Guarded([&] {
            database::PortfolioHold db(App().Pool(), nullptr, "TEST:C");
            object = automation::MakeStoredFieldObject(automation.Host(), *db.get(), field);
        });
        auto* calculation = dynamic_cast<automation::CAutoVQCalculationField*>(object.get());
        std::shared_ptr<automation::CAutoVQCalculationFieldInputCollection> clientInputs;
        if (!calculation || calculation->get_Inputs(clientInputs) != automation::S_OK ||
            clientInputs->Items().size() != 2) {
            ADD_FAILURE() << "the client has no calculation to change";
            return (void)sheet.PressCancel();
        }
        EXPECT_EQ(calculation->put_Name("Client Average"), automation::S_OK);
        EXPECT_EQ(clientInputs->Items()[1]->put_Value(20.0), automation::S_OK);
        EXPECT_EQ(calculation->Save(), automation::S_OK);
        ASSERT_TRUE(userpath::WaitFor([&] { return stored() == "Client Average|20.0"; }));

        const int before = Dialogs().CountTitled("Field Changed While Dialog Open");
        Dialogs().QueueAnswer(Answer::No);
        userpath::Click(sheet.OkButton());
        asked = Dialogs().CountTitled("Field Changed While Dialog Open") - before;
        stayedOpen = sheet.isVisible();
        EXPECT_EQ(stored(), "Client Average|20.0") << "No overwrote nothing";

        Dialogs().QueueAnswer(Answer::Yes); // overwrite
        Dialogs().QueueAnswer(Answer::No);  // the name the changed calculation offers: kept
        userpath::Click(sheet.OkButton());
        asked = Dialogs().CountTitled("Field Changed While Dialog Open") - before;
    }));
    EXPECT_EQ(asked, 2) << "each OK asked";
    EXPECT_TRUE(stayedOpen) << "No kept the sheet open";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(stored(), name + "|14.0") << "Yes stored the sheet's field";
}

// The new-field wizard as the frame opens it is titled by its step: what it makes and for which
// series, never as the modify sheet is.
TEST_F(FieldsAsTheUserEditsThem, TheNewFieldWizardIsTitledByItsStep)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    std::vector<std::string> titles;
    const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        titles.push_back(sheet.windowTitle().toStdString());
        for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page) {
            userpath::Click(sheet.NextButton());
            titles.push_back(sheet.windowTitle().toStdString());
        }
        sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAddAlertField));
    ASSERT_TRUE(wizard.Ran());
    ASSERT_FALSE(titles.empty());
    for (const std::string& title : titles) {
        EXPECT_NE(title, "Modify Field");
        EXPECT_EQ(title.rfind("Generate an Alert for WAVE", 0), 0u) << title;
    }
}

// Import Functions and Export Functions from the frame on a function file of every kind: each
// name in their trees is shown whole, not cut to the column's default width.
TEST_F(FieldsAsTheUserEditsThem, TheFunctionTreesOfImportAndExportShowWholeNames)
{
    const userpath::fs::path file =
        userpath::fs::path(testsupport::TestSourceDir()) / "tests/files/golden/all-kinds.vqf";
    const auto wholeNames = [](dialogs::CCheckTreeDialog& dialog, const std::string& picture) {
        QTreeWidget* tree = dialog.Tree();
        int items = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            tree->expandItem(*it);
            ++items;
        }
        QApplication::processEvents();
        EXPECT_GT(items, 1) << "the tree lists the file's functions";
        // Each name fits its column: its text, indented by its depth, beside its icon.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
                ++depth;
            const int needed = tree->fontMetrics().horizontalAdvance((*it)->text(0)) +
                               tree->indentation() * (depth + 1) + tree->iconSize().width();
            EXPECT_GE(tree->columnWidth(0), needed) << (*it)->text(0).toStdString();
        }
        const userpath::fs::path folder = testsupport::BuildDir() / "test-artifacts";
        userpath::fs::create_directories(folder);
        dialog.grab().save(QString::fromStdString((folder / picture).string()));
    };
    bool imported = false;
    const auto import = WhenOpens<dialogs::CImportFunctionTreeDialog>([&](dialogs::CImportFunctionTreeDialog& dialog) {
        wholeNames(dialog, "import-functions-tree.png");
        userpath::Click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        imported = true;
    });
    Dialogs().QueueChoice(file.string());
    Dialogs().QueueAnswer(Answer::Yes); // the file's libraries, when it carries any
    ASSERT_TRUE(Trigger(app::kCmdImportFunctions));
    ASSERT_TRUE(import.Ran());
    ASSERT_TRUE(WaitUntilIdle());

    const auto exported =
        WhenOpens<dialogs::CExportFunctionTreeDialog>([&](dialogs::CExportFunctionTreeDialog& dialog) {
            wholeNames(dialog, "export-functions-tree.png");
            dialog.reject();
        });
    ASSERT_TRUE(Trigger(app::kCmdExportFunctions));
    EXPECT_TRUE(exported.Ran());
}

// The series' dialog open (the pane's Properties) while an automation client deletes the series:
// the dialog says so and closes; nothing it held is stored.
TEST_F(FieldsAsTheUserEditsThem, ASeriesDialogClosesWithAMessageWhenAClientDeletesItsSeries)
{
    const long series = ImportWaveSeries("WAVE", 20).id;
    ASSERT_NE(series, 0);
    app::AutomationSetup automation(App());
    bool closed = false;
    const int told = Dialogs().CountTitled("Data Series Deleted");
    const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        QObject::connect(&dialog, &QDialog::finished, [&] { closed = true; });
        automation::CAutoVQDataSeries client(automation.Host());
        ASSERT_EQ(client.SetID(series), automation::S_OK);
        ASSERT_EQ(client.Delete(), automation::S_OK);
        if (!userpath::WaitFor([&] { return closed; })) {
            ADD_FAILURE() << "the dialog stayed open on a deleted series";
            dialog.EndWithCancel();
        }
    });
    ASSERT_TRUE(ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdProperties));
    ASSERT_TRUE(data.Ran());
    EXPECT_TRUE(closed);
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told + 1) << "the user was told";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(SeriesId("WAVE"), 0) << "the series stays deleted";
}

// The field's sheet open with a changed period while a client on the bus deletes the field: the
// sheet ends (its watch hears the deletion, or its OK finds it) and says once that the field was
// deleted; nothing of the field is stored again, under any id.
TEST_F(FieldsAsTheUserEditsThem, OkOnTheSheetOfAFieldAClientDeletedSavesNothing)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string seriesFields = std::to_string(series);
    const long rawFields = Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesFields);
    const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long field = FieldId(name);
    ASSERT_NE(field, 0);

    int told = 0;
    int failed = 0;
    bool closed = false;
    {
        userpath::BusClient bus(App());
        ASSERT_TRUE(bus.Ready());
        const auto call = [&](const QString& path, const QString& member, const QVariantList& arguments = {}) {
            return bus.Call(path, member, arguments);
        };
        const auto pathOf = userpath::BusClient::PathOf;
        const QString seriesPath =
            pathOf(call("/com/brelwick/Orvanta/Application", "FindDataSeries", {QString("WAVE")}));
        ASSERT_FALSE(seriesPath.isEmpty());
        const QString fieldPath = pathOf(call(seriesPath, "FindField", {QString::fromStdString(name)}));
        ASSERT_FALSE(fieldPath.isEmpty());

        ASSERT_TRUE(OnFieldSheet(name, [&](dialogs::CEditFieldSheet& sheet) {
            QObject::connect(&sheet, &QDialog::finished, [&] { closed = true; });
            auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
            if (!inputs || !sheet.SetActivePage(inputs)) {
                ADD_FAILURE() << "no inputs page";
                return (void)sheet.PressCancel();
            }
            inputs->InputList()->setCurrentRow(1);
            userpath::TypeInto(inputs->ConstantEdit(), "5");
            told = Dialogs().CountTitled("Field Deleted");
            failed = Dialogs().CountTitled("Field Save Failed");
            const QDBusMessage deleted = call(fieldPath, "Delete");
            EXPECT_EQ(deleted.type(), QDBusMessage::ReplyMessage) << deleted.errorMessage().toStdString();
            // The sheet's watch may have ended it while the call was answered; else its OK does.
            if (!closed) {
                Dialogs().QueueAnswer(Answer::Yes); // the offered name, should it be asked
                userpath::Click(sheet.OkButton());
            }
            told = Dialogs().CountTitled("Field Deleted") - told;
            failed = Dialogs().CountTitled("Field Save Failed") - failed;
            if (!closed) {
                ADD_FAILURE() << "the sheet stayed open on a deleted field";
                sheet.PressCancel();
            }
        }));
        ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_EQ(told, 1) << "the user was told";
    EXPECT_EQ(failed, 0) << "and not of a failed save";
    EXPECT_TRUE(closed);
    EXPECT_EQ(Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesFields), rawFields)
        << "no field was made again";
    EXPECT_EQ(Number("SELECT count(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ? OR [Primary Output "
                     "Field ID] NOT IN (SELECT [Field ID] FROM [Fields])",
                     std::to_string(field)),
              0)
        << "no input rows under an id that is no field";
    EXPECT_EQ(Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ? AND [Processing Type] <> 0", seriesFields), 0);
}

// The series' dialog open on its Data Fields page while a client on the bus deletes a field of the
// series: the page's list follows the delete as the pane does, so Modify... is never offered on a
// field that is gone.
TEST_F(FieldsAsTheUserEditsThem, TheSeriesDialogsListsFollowAFieldAClientDeleted)
{
    AveragedWave wave;
    ASSERT_NO_FATAL_FAILURE(AddAveragedWave(wave));
    const auto& [series, name, field] = wave;
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString fieldPath = client.FieldPath(client.SeriesPath("WAVE"), name);
    ASSERT_FALSE(fieldPath.isEmpty());

    bool listedBefore = false;
    bool followed = false;
    const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        auto& sheet = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
        sheet.SetActivePage(sheet.FieldsPage());
        dialogs::CDataFieldsPage* fields = sheet.FieldsPage();
        const auto listed = [&] { return fields->Tree()->FindItem(name) != nullptr; };
        listedBefore = listed();
        client.Answered(fieldPath, "Delete");
        followed = userpath::WaitFor([&] { return !listed(); });
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    ASSERT_TRUE(data.Ran());
    EXPECT_TRUE(listedBefore) << "the page listed " << name;
    EXPECT_TRUE(followed) << "the page still lists the deleted " << name;
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(FieldId(name), 0) << "the field stays deleted";

    // Modify... pressed on the field in the moment between a client's delete and the page's
    // reload: the user is told that the field was deleted, and no empty sheet opens.
    const std::string other = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"5"});
    ASSERT_FALSE(other.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long otherField = FieldId(other);
    ASSERT_NE(otherField, 0);
    bool sheetOpened = false;
    const int told = Dialogs().CountTitled("Field Deleted");
    const auto again = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        dialogs::CDataFieldsPage* fields = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).FieldsPage();
        QTreeWidgetItem* item = fields->Tree()->FindItem(other);
        if (!item) {
            ADD_FAILURE() << "no " << other << " on the fields page";
            return dialog.EndWithCancel();
        }
        fields->Tree()->setCurrentItem(item);
        // The client's delete, in this process: the page has not heard of it yet.
        automation::CAutoVQField deleting(client.Host());
        EXPECT_EQ(deleting.Initialize(otherField, series, 0, 0), automation::S_OK);
        EXPECT_EQ(deleting.Delete(), automation::S_OK);
        const auto sheet = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
            sheetOpened = true;
            static_cast<QDialog&>(edit).reject();
        });
        userpath::Click(fields->ModifyButton());
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    ASSERT_TRUE(again.Ran());
    EXPECT_FALSE(sheetOpened) << "an empty Modify Field sheet opened";
    EXPECT_EQ(Dialogs().CountTitled("Field Deleted"), told + 1) << "the user was told";
    // The delete marks the row at once and removes it in the background.
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(FieldId(other), 0) << "the field stays deleted";
}

// The Add Calculation Field wizard with a moving average chosen as the input while a client on the
// bus deletes that average, on the inputs page or on the naming page: the input clicked again shows
// that its field was deleted and the tree selects none in its place; Next and Finish say "Field
// Deleted" and store nothing. Only the field the user then picks is stored as the input.
TEST_F(FieldsAsTheUserEditsThem, AnInputAClientDeletedIsNoFieldUntilTheUserPicksOne)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string seriesId = std::to_string(series);
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("WAVE");
    for (const bool onNaming : {false, true}) {
        SCOPED_TRACE(onNaming ? "deleted while the naming page is up" : "deleted while the inputs page is up");
        const std::string chosenName =
            AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {onNaming ? "4" : "3"});
        ASSERT_FALSE(chosenName.empty());
        ASSERT_TRUE(WaitUntilIdle());
        const long chosen = FieldId(chosenName);
        ASSERT_NE(chosen, 0);
        const QString chosenPath = bus.FieldPath(seriesPath, chosenName);
        ASSERT_FALSE(chosenPath.isEmpty());
        const long fieldsBefore = Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesId);
        const int toldBefore = Dialogs().CountTitled("Field Deleted");

        QString shown;
        long selected = -1;
        int toldAtNext = 0;
        int toldAtFinish = 0;
        long picked = 0;
        std::string stored;
        const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            const auto inputsPage = [&] { return qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage()); };
            if (!userpath::ChooseFunction(sheet, kMovingAverage))
                return (void)sheet.PressCancel();
            userpath::Click(sheet.NextButton());
            CFieldFunctionInputsPage* inputs = inputsPage();
            if (!inputs || !userpath::ChooseTreeItem(&inputs->Tree(), QString::fromStdString(chosenName))) {
                ADD_FAILURE() << "no " << chosenName << " to choose as the input";
                return (void)sheet.PressCancel();
            }
            userpath::Click(inputs->NextInputButton());
            userpath::TypeInto(inputs->ConstantEdit(), "5");
            if (onNaming)
                userpath::Click(sheet.NextButton());
            const QDBusMessage deleted = bus.Call(chosenPath, "Delete");
            EXPECT_EQ(deleted.type(), QDBusMessage::ReplyMessage) << deleted.errorMessage().toStdString();
            if (onNaming) {
                const int told = Dialogs().CountTitled("Field Deleted");
                userpath::Click(sheet.FinishButton());
                toldAtFinish = Dialogs().CountTitled("Field Deleted") - told;
                EXPECT_TRUE(sheet.isVisible()) << "Finish stored a field on a deleted input";
                userpath::Click(sheet.BackButton());
            }
            inputs = inputsPage();
            if (!inputs) {
                ADD_FAILURE() << "not on the inputs page";
                return (void)sheet.PressCancel();
            }
            // The user clicks the first input again.
            QListWidget* list = inputs->InputList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            shown = list->item(0)->text();
            selected = inputs->Tree().GetSelectedFieldId();
            const int told = Dialogs().CountTitled("Field Deleted");
            userpath::Click(sheet.NextButton());
            toldAtNext = Dialogs().CountTitled("Field Deleted") - told;
            if (inputsPage() != inputs) {
                ADD_FAILURE() << "Next went on with a deleted input";
                return (void)sheet.PressCancel();
            }
            // The user's own pick is taken.
            if (!userpath::ChooseTreeItem(&inputs->Tree(), "Close"))
                return (void)sheet.PressCancel();
            picked = inputs->Tree().GetSelectedFieldId();
            userpath::Click(sheet.NextButton());
            auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
            if (!naming) {
                ADD_FAILURE() << "the picked input was not taken";
                return (void)sheet.PressCancel();
            }
            stored = naming->NameBox()->currentText().toStdString();
            if (!userpath::Click(sheet.FinishButton()))
                stored.clear();
        });
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        ASSERT_TRUE(Trigger(app::kCmdAddCalculationField));
        ASSERT_TRUE(wizard.Ran());
        ASSERT_TRUE(WaitUntilIdle());

        EXPECT_TRUE(shown.contains("Field Deleted")) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QString::fromStdString(chosenName))) << shown.toStdString();
        EXPECT_EQ(selected, 0) << "the tree selected a field in place of the deleted one";
        EXPECT_EQ(toldAtNext, 1);
        EXPECT_EQ(toldAtFinish, onNaming ? 1 : 0);
        EXPECT_EQ(Dialogs().CountTitled("Field Deleted") - toldBefore, onNaming ? 2 : 1) << "told at nothing else";
        EXPECT_EQ(Number("SELECT count(*) FROM [Field Inputs] WHERE [Input Field ID] = ?", std::to_string(chosen)), 0)
            << "an input names the deleted field";
        ASSERT_FALSE(stored.empty());
        const long made = FieldId(stored);
        ASSERT_NE(made, 0) << stored;
        EXPECT_EQ(Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesId), fieldsBefore)
            << "one field deleted, the one the user finished made";
        EXPECT_EQ(Number("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Input "
                         "Field ID] <> 0",
                         std::to_string(made)),
                  picked)
            << "the input is the Close the user picked";
        EXPECT_NE(picked, 0);
    }
}

// The new-field wizard on its naming page while a client deletes the series: Finish says so and
// no field is written for the series that is gone.
TEST_F(FieldsAsTheUserEditsThem, FinishOfTheNewFieldWizardOnASeriesAClientDeletedSavesNothing)
{
    const long series = ImportWaveSeries("WAVE", 20).id;
    ASSERT_NE(series, 0);
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    app::AutomationSetup automation(App());
    const int told = Dialogs().CountTitled("Field Deleted");
    const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        if (!userpath::ChooseFunction(sheet, kMovingAverage))
            return (void)sheet.PressCancel();
        userpath::Click(sheet.NextButton());
        userpath::Click(sheet.NextButton());
        if (!qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage())) {
            ADD_FAILURE() << "no naming page";
            return (void)sheet.PressCancel();
        }
        automation::CAutoVQDataSeries client(automation.Host());
        ASSERT_EQ(client.SetID(series), automation::S_OK);
        ASSERT_EQ(client.Delete(), automation::S_OK);
        userpath::Click(sheet.FinishButton());
        if (sheet.isVisible())
            sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAddCalculationField));
    ASSERT_TRUE(wizard.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Dialogs().CountTitled("Field Deleted"), told + 1) << "the user was told";
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed"), 0);
    EXPECT_EQ(Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", std::to_string(series)), 0)
        << "no field of a series that is gone";
}

// A chart and a spreadsheet of the series with Close and a 2-bar moving average open while the
// user types a new last close into the grid: the average the processing recomputes in the
// background reaches both windows, and restoring the close brings the old average back.
TEST_F(FieldsAsTheUserEditsThem, AnOpenSpreadsheetShowsTheFieldsRecomputedFromATypedValue)
{
    constexpr int kBars = 10;
    const long series = ImportWaveSeries("WAVE", kBars).id;
    ASSERT_NE(series, 0);
    const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"2"});
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WaitUntilIdle());

    // Display in Chart and Display in Spreadsheet from the pane, Close and the average added to
    // a new list each time.
    const auto display = [&](int command) {
        const auto select = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
            dialog.NewRadio()->click();
            for (const std::string& field : {std::string("Close"), name}) {
                const QList<QTreeWidgetItem*> items =
                    dialog.Tree()->findItems(QString::fromStdString(field), Qt::MatchExactly | Qt::MatchRecursive);
                if (items.isEmpty()) {
                    ADD_FAILURE() << "no " << field << " in the tree";
                    continue;
                }
                dialog.Tree()->setCurrentItem(items.front());
                dialog.AddSelectedTreeFields();
            }
            userpath::Click(dialog.OkButton());
        });
        EXPECT_TRUE(ChoosePaneMenuItem(series, 1, command));
        EXPECT_TRUE(select.Ran());
    };
    display(views::CPortfolioTreeWindow::kCmdDisplayChartDialog);
    display(views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet);
    app::ChartWindow* chart = nullptr;
    app::SpreadsheetWindow* window = nullptr;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList()) {
            if (auto* found = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                window = found;
            if (auto* found = qobject_cast<app::ChartWindow*>(sub->widget()))
                chart = found;
        }
        return chart && window && !window->View().IsLoading();
    }));
    // The chart's line of the average, and its value at the last bar.
    const auto charted = [&] {
        QCustomPlot* plot = chart->View().GetPlot();
        double value = std::nan("");
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto* line = dynamic_cast<CPixelColumnPlottable*>(plot->plottable(i));
                line && line->name() == QString::fromStdString(name))
                line->ValueAt(chart->View().GetDoc().GetBarCount() - 1, value);
        return value;
    };
    CSeriesGridView& grid = window->View();
    int close = -1, average = -1;
    for (int column = 1; column <= grid.Model().FieldColumns(); ++column) {
        const std::string& header = grid.Model().ColumnAt(column).header;
        if (header == "Close")
            close = column;
        else if (header.find(name) != std::string::npos)
            average = column;
    }
    ASSERT_GE(close, 0);
    ASSERT_GE(average, 0) << name;
    ASSERT_EQ(grid.Model().DataRows(), kBars);
    // The row of the last bar, whichever way the grid sorts its dates.
    int last = 0;
    for (int row = 1; row < kBars; ++row)
        if (grid.Model().RowDate(row) > grid.Model().RowDate(last))
            last = row;
    const auto shown = [&](int column) { return grid.Model().Value(last, column); };
    const double before = 50.0 + 8.0 * std::sin((kBars - 2) * 0.4);
    const double lastClose = 50.0 + 8.0 * std::sin((kBars - 1) * 0.4);
    ASSERT_NEAR(shown(average), (before + lastClose) / 2, 0.01);
    ASSERT_NEAR(charted(), (before + lastClose) / 2, 0.01);

    // F2 on the last close, a value typed, Enter, Yes to "Confirm Modify".
    const auto type = [&](const QString& text) {
        Dialogs().QueueAnswer(Answer::Yes);
        // The cells take an edit once the grid has finished (re)loading, as the user sees it.
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(userpath::WaitFor([&] {
            if (grid.IsLoading())
                return false;
            grid.setFocus();
            grid.setCurrentIndex(grid.Model().index(last, close));
            QTest::keyClick(&grid, Qt::Key_F2);
            editor = grid.viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        }));
        userpath::TypeInto(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntilIdle());
    };
    // The question is a real modal box over the grid, answered by a click, as the user sees it;
    // the frame is active again once it has gone, as the window manager makes it.
    Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& shown) {
        {
            QMessageBox box(QMessageBox::Question, QString::fromStdString(shown.title),
                            QString::fromStdString(shown.text), QMessageBox::Yes | QMessageBox::No, &grid);
            QTimer::singleShot(0, &box, [&] { box.button(QMessageBox::Yes)->click(); });
            box.exec();
        }
        QTimer::singleShot(0, grid.window(), [&] { grid.window()->activateWindow(); });
    });
    type("70");
    Dialogs().WhileShown({});
    EXPECT_TRUE(userpath::WaitFor([&] { return std::abs(shown(average) - (before + 70) / 2) < 0.01; }))
        << "the grid shows " << shown(average);
    EXPECT_TRUE(userpath::WaitFor([&] { return std::abs(charted() - (before + 70) / 2) < 0.01; }))
        << "the chart shows " << charted();
    EXPECT_TRUE(userpath::WaitFor([&] { return QApplication::focusWidget() == &grid; }))
        << "the keys typed after the box reach the grid";
    type(InLocale(QString::number(lastClose, 'f', 6)));
    EXPECT_TRUE(userpath::WaitFor([&] { return std::abs(shown(average) - (before + lastClose) / 2) < 0.01; }))
        << "the grid shows " << shown(average);
    EXPECT_TRUE(userpath::WaitFor([&] { return std::abs(charted() - (before + lastClose) / 2) < 0.01; }))
        << "the chart shows " << charted();
}

// ---- saves beside the program's own processing ----

// A long series and as many moving averages saved one after another: each save comes while the
// workers compute and commit the fields saved before it.
constexpr int kBarsBesideSaves = 20000;
constexpr int kSavesBesideProcessing = 20;

// The average of the last `period` closes.
double LastAverageOf(const std::vector<double>& closes, int period)
{
    double sum = 0;
    for (int i = 0; i < period; ++i)
        sum += closes[closes.size() - 1 - static_cast<std::size_t>(i)];
    return sum / period;
}

// A client saves Simple Moving Averages over the bus one after another while the workers process
// the ones saved before: no save is refused, and each field is stored and computed.
TEST_F(FieldsAsTheUserEditsThem, AClientsSavesWhileTheWorkersProcessAreNeverRefused)
{
    const auto [series, closes] = ImportWaveSeries("LONG", kBarsBesideSaves);
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString root = QStringLiteral("/com/brelwick/Orvanta");
    const userpath::BusClient::SeriesPaths paths = client.PathsOfSeries(series);
    ASSERT_FALSE(paths.close.isEmpty());

    std::vector<QString> saved;
    std::vector<std::string> refused;
    for (int i = 0; i < kSavesBesideProcessing; ++i) {
        const QString field = client.BuildCalculationField(paths.series, kMovingAverage, paths.close, double(2 + i),
                                                           QStringLiteral("Average %1").arg(2 + i));
        ASSERT_FALSE(field.isEmpty());
        const QDBusMessage reply = client.Call(field, "Save");
        if (reply.type() == QDBusMessage::ReplyMessage)
            saved.push_back(field);
        else
            refused.push_back("save " + std::to_string(i + 1) + ": " + reply.errorMessage().toStdString());
    }
    EXPECT_TRUE(refused.empty()) << refused.size() << " of " << kSavesBesideProcessing << " refused, the first "
                                 << (refused.empty() ? std::string() : refused.front());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%database is locked%"), 0)
        << "a lock conflict in Messages";
    ASSERT_EQ(closes.size(), static_cast<std::size_t>(kBarsBesideSaves));
    for (int i = 0; i < kSavesBesideProcessing; ++i) {
        const std::string name = "Average " + std::to_string(2 + i);
        const long id = FieldId(name);
        EXPECT_NE(id, 0) << name << " is stored";
        if (id == 0)
            continue;
        const QDBusMessage latest =
            client.Call(root + "/CalculationField/" + QString::number(id), "GetMostRecentValue");
        ASSERT_EQ(latest.type(), QDBusMessage::ReplyMessage) << name << ": " << latest.errorMessage().toStdString();
        EXPECT_NEAR(latest.arguments().value(0).toDouble(), LastAverageOf(closes, 2 + i), 1e-6) << name;
    }
}

// The user's Add Calculation Field wizard, Finish on one moving average after another while the
// workers process the ones before: no "Field Save Failed", every field stored.
TEST_F(FieldsAsTheUserEditsThem, FinishOfTheWizardWhileTheWorkersProcessNeverFailsTheSave)
{
    const long series = ImportWaveSeries("LONG", kBarsBesideSaves).id;
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const int failedBefore = Dialogs().CountTitled("Field Save Failed");
    std::vector<std::string> names;
    for (int i = 0; i < kSavesBesideProcessing; ++i) {
        const std::string name =
            AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {std::to_string(2 + i)});
        ASSERT_FALSE(name.empty()) << "Finish " << i + 1;
        names.push_back(name);
    }
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed") - failedBefore, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%database is locked%"), 0)
        << "a lock conflict in Messages";
    for (const std::string& name : names)
        EXPECT_NE(FieldId(name), 0) << name << " is stored";
}

// The wizard's Finish while another program holds the portfolio's write lock: the user is told the
// save failed and why, and nothing is stored then, nor when the wizard closes after the hold has ended. The
// user's retry then stores the field once, under the name the wizard offered the first time.
TEST_F(FieldsAsTheUserEditsThem, AFinishRefusedForAnOutsideHoldIsNeverStoredLaterAndItsRetryStoresOneField)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string seriesId = std::to_string(series);
    const auto fields = [&] { return Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ?", seriesId); };
    const long before = fields();

    long storedWhileTold = -1;
    std::string told;
    std::string name;
    {
        userpath::OutsideWriteHold hold(PortfolioFile());
        ASSERT_TRUE(hold.Held());
        // The hold ends while the box is up, before the wizard is gone.
        Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
            if (box.title != "Field Save Failed")
                return;
            storedWhileTold = fields();
            told = box.text;
            hold.Release();
        });
        name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"5"});
        Dialogs().WhileShown({});
    }
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed"), 1) << "the user was told once";
    EXPECT_EQ(storedWhileTold, before) << "nothing stored when the user was told";
    EXPECT_EQ(told, "This field or solution was not saved because the portfolio is in use by another program.\n\n"
                    "Nothing of it was stored. Please try again later.")
        << "the box says why";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(fields(), before) << "nothing stored when the wizard closed";
    EXPECT_EQ(FieldId(name), 0);

    const std::string retried = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"5"});
    EXPECT_EQ(retried, name) << "the retry is offered the same name, not a copy's";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(fields(), before + 1) << "exactly one field";
    EXPECT_NE(FieldId(name), 0);
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed"), 1);
}

// On the sheet of a field with a changed period, Display in Spreadsheet asks to save first; the Yes
// comes while another program holds the portfolio's write lock, so the save fails and the user is
// told. Cancel after the hold has ended then leaves the field as it was: the failed save is not
// made when the sheet closes.
TEST_F(FieldsAsTheUserEditsThem, ASaveBeforeAnActionThatFailedIsNotMadeWhenTheSheetIsCancelled)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const userpath::PortfolioSnapshot before = SnapshotPortfolio({"Messages"});

    int failed = 0;
    ASSERT_TRUE(OnFieldSheet(name, [&](dialogs::CEditFieldSheet& sheet) {
        auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
        auto* naming = PageOf<dialogs::CEditFieldNamePage>(sheet);
        if (!inputs || !naming || !sheet.SetActivePage(inputs)) {
            ADD_FAILURE() << "no inputs or name page";
            return (void)sheet.PressCancel();
        }
        inputs->InputList()->setCurrentRow(1);
        userpath::TypeInto(inputs->ConstantEdit(), "5");
        if (!sheet.SetActivePage(naming)) {
            ADD_FAILURE() << "the period was not taken";
            return (void)sheet.PressCancel();
        }
        {
            userpath::OutsideWriteHold hold(PortfolioFile());
            if (!hold.Held())
                return (void)sheet.PressCancel();
            Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
                if (box.title == "Field Save Failed")
                    hold.Release();
            });
            Dialogs().QueueAnswer(Answer::Yes); // "Save Changes"
            userpath::Click(naming->Button("spreadsheet"));
            Dialogs().WhileShown({});
        }
        failed = Dialogs().CountTitled("Field Save Failed");
        const int asked = static_cast<int>(Dialogs().Boxes().size());
        Dialogs().QueueAnswer(Answer::Yes); // the discard of the changes, should it be asked
        sheet.PressCancel();
        if (static_cast<int>(Dialogs().Boxes().size()) == asked)
            Dialogs().DropQueuedAnswer();
    }));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(failed, 1) << "the user was told the save failed";
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio({"Messages"}))) << "nothing of the change is stored";
}

// Each refused client call says why, in the form its refused arguments have: the code, then the
// reason in place of the code's general description; the error's name stays the one clients
// branch on. (A refused Save's reasons: FieldTest.ASaveTheEditModelRefusesSaysWhyToTheClient.)
TEST_F(FieldsAsTheUserEditsThem, ARefusedClientCallSaysWhy)
{
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const std::string before = App().GetWorkDirectory();
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString application = QStringLiteral("/com/brelwick/Orvanta/Application");

    struct Row {
        std::string call;
        QDBusMessage reply;
        std::string text;
    };
    std::vector<Row> rows;
    rows.push_back({"StartStreaming without a streaming series", client.Call(application, "StartStreaming"),
                    "0x80004005: Streaming updates are not currently enabled for any data series in this portfolio."});
    rows.push_back({"UpdateSolutionService without an account", client.Call(application, "UpdateSolutionService"),
                    "0x80004005: no Solution Service account is registered"});
    const std::string sheet = "Modal Dialog \"Modify Field: WAVE: " + name + "\"";
    ASSERT_TRUE(OnFieldSheet(name, [&](dialogs::CEditFieldSheet& open) {
        rows.push_back({"CompactPortfolio with a dialog open", client.Call(application, "CompactPortfolio"),
                        "0x80004005: The compact operation could not be started since the following processing "
                        "could not be shut down: " +
                            sheet});
        rows.push_back({"RepairPortfolio with a dialog open", client.Call(application, "RepairPortfolio"),
                        "0x80004005: The repair operation could not be started since the following processes could "
                        "not be shut down: " +
                            sheet});
        rows.push_back({"OpenWorkDirectory with a dialog open",
                        client.Call(application, "OpenWorkDirectory",
                                    {QString::fromStdString((Scratch() / "Other Work").string()), 0}),
                        "0x80004005: the current work directory could not be closed due to the following: " + sheet});
        open.PressCancel();
    }));
    ASSERT_TRUE(WaitUntilIdle());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        ASSERT_EQ(row.reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(row.reply.errorName(), automation::dbus::ErrorName(automation::E_FAIL));
        EXPECT_EQ(row.reply.errorMessage().toStdString(), row.text);
    }
    EXPECT_EQ(App().GetWorkDirectory(), before) << "the refused switch did not happen";
}

// A client's raw value changes the bar alone: the field computed from it keeps its value, as the
// README says. The README's way to have it computed again, the bar replaced through RemoveDateRange
// and AddDateWithStockData, computes it from the new value.
TEST_F(FieldsAsTheUserEditsThem, AClientsRawValueLeavesItsDependantAndTheReplacedBarRecomputesIt)
{
    const long series = ImportTextSeries("RAW", "Date,Open,High,Low,Close,Volume\n01/05/2004,10,11,9,10,1000\n"
                                                "01/06/2004,11,12,10,11,1000\n01/07/2004,12,13,11,12,1000\n"
                                                "01/08/2004,13,14,12,13,1000\n01/09/2004,14,15,13,14,1000\n");
    ASSERT_NE(series, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const auto call = [&client](const QString& path, const QString& member, const QVariantList& arguments = {}) {
        return client.Answered(path, member, arguments);
    };
    const auto path = &userpath::BusClient::PathArgument;
    const QString seriesPath = "/com/brelwick/Orvanta/DataSeries/" + QString::number(series);
    // Close plus one, made as the README's example makes it.
    const QString field = userpath::BusClient::PathOf(call(seriesPath, "NewCalculationField"));
    call(field, "SetFunction", {path(call("/com/brelwick/Orvanta/Application", "FindFunction", {QString("Add")}))});
    const QDBusMessage inputs = call(field, "GetInputs");
    const QList<QDBusObjectPath> both = qdbus_cast<QList<QDBusObjectPath>>(inputs.arguments().value(0));
    ASSERT_EQ(both.size(), 2);
    call(both[0].path(), "SetField", {path(call(seriesPath, "FindField", {QString("Close")}))});
    call(both[1].path(), "SetValue", {1.0});
    call(field, "SetName", {QString("Plus One")});
    call(field, "Save");
    ASSERT_TRUE(WaitUntilIdle());

    const double last = foundation::DateTime(2004, 1, 9).Value();
    // The last bar's Close and Plus One, as the client reads them.
    const auto lastBar = [&] {
        const QDBusMessage read = call(seriesPath, "GetData", {QStringList{"Close", "Plus One"}, last, last});
        const QList<double> values = qdbus_cast<QList<double>>(read.arguments().value(1));
        return values.size() == 2 ? std::make_pair(values[0], values[1]) : std::make_pair(-1.0, -1.0);
    };
    ASSERT_EQ(lastBar(), std::make_pair(14.0, 15.0));

    call(seriesPath, "SetRawFieldValue", {QString("Close"), last, 30.0});
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(lastBar(), std::make_pair(30.0, 15.0)) << "the raw value alone changed";

    call(seriesPath, "RemoveDateRange", {last, last});
    call(seriesPath, "AddDateWithStockData", {last, 14.0, 31.0, 13.0, 30.0, 1000.0});
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(userpath::WaitFor([&] { return lastBar() == std::make_pair(30.0, 31.0); }))
        << "Plus One of the replaced bar is " << lastBar().second;
}

// A second client's pings, every 50 ms from a thread of its own, and the longest time between two
// answers. The server answers on the main thread, so the end runs the program's loop until the
// last ping is answered: a join that held the main thread kept that ping waiting its whole timeout.
class Pinger {
public:
    Pinger(userpath::BusClient& client, QString path) : m_thread([this, &client, path] {
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        while (m_pinging) {
            const QDBusMessage version = client.CallFromAnyThread(path, "GetVersion", 10000);
            const auto now = Clock::now();
            if (version.type() == QDBusMessage::ReplyMessage)
                m_longestGap = std::max<long long>(
                    m_longestGap, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_done = true;
    })
    {
    }
    ~Pinger() { Stop(); }
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    // The longest gap between two answers; the pings end first.
    long long Stop()
    {
        if (m_thread.joinable()) {
            m_pinging = false;
            userpath::WaitFor([this] { return m_done.load(); });
            m_thread.join();
        }
        return m_longestGap;
    }

private:
    std::atomic<bool> m_pinging{true};
    std::atomic<bool> m_done{false};
    long long m_longestGap = 0;
    std::thread m_thread;
};

// Each writer a user or a client meets, while another program holds the portfolio's write lock
// (the patience shortened 50 times: 200 ms): a short hold (100 ms) is waited out and the change
// stored whole; a long one (2,000 ms: ten patiences, so that a stall as long as the hold stands
// apart from the patience's own wait however slow the build) is refused at the patience, before
// the hold ends, with the reason in the box, the client's error or (for an import) its message,
// and nothing stored, then or once the hold has ended. The refusal's message, kept while the
// portfolio is held, reaches Messages once it is free, once; the retry after the hold stores the
// change once. Meanwhile a second client pings every 50 ms: the main thread never stalls for half
// the long hold.
TEST_F(FieldsAsTheUserEditsThem, EveryWriterWaitsOutAShortOutsideHoldAndIsRefusedWholeAtThePatience)
{
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    const platform::ScopedWritePatience patience(milliseconds(200));
    // Stock bars, as AddDateWithStockData needs them.
    std::istringstream wave(WaveBars(40));
    std::string bars = "Date,Open,High,Low,Close,Volume\n";
    for (std::string line; std::getline(wave, line);) {
        const std::string close = line.substr(line.find(',') + 1);
        bars += line + ',' + close + ',' + close + ',' + close + ",1000\n";
    }
    const long series = ImportTextSeries("HELD", bars);
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString root = QStringLiteral("/com/brelwick/Orvanta");
    const QString seriesPath = root + "/DataSeries/" + QString::number(series);
    const QString close = userpath::BusClient::PathOf(client.Call(seriesPath, "FindField", {QStringLiteral("Close")}));
    ASSERT_FALSE(close.isEmpty());
    const std::string seriesId = std::to_string(series);
    const auto object = [](const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); };
    const auto replied = [](const QDBusMessage& reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    };
    // A client's moving average of the period under the name, not saved yet.
    const auto built = [&](const QString& name, int period) {
        const QString field = userpath::BusClient::PathOf(replied(client.Call(seriesPath, "NewCalculationField")));
        replied(client.Call(field, "SetFunction", {object(root + "/Function/" + QString::number(kMovingAverage))}));
        const QList<QDBusObjectPath> inputs =
            qdbus_cast<QList<QDBusObjectPath>>(client.Call(field, "GetInputs").arguments().value(0));
        if (inputs.size() != 2) {
            ADD_FAILURE() << "inputs of the average: " << inputs.size();
            return field;
        }
        replied(client.Call(inputs[0].path(), "SetField", {object(close)}));
        replied(client.Call(inputs[1].path(), "SetValue", {double(period)}));
        replied(client.Call(field, "SetName", {name}));
        return field;
    };
    const auto named = [&](const std::string& name) {
        return Number("SELECT count(*) FROM [Fields] WHERE [Name] = ? AND [Pending Update Type] <> 3 AND [Data ID] = " +
                          seriesId,
                      name);
    };
    // The bars of the series on the day, as a client reads them.
    const auto barsOn = [&](double date) {
        const QDBusMessage read = client.Call(seriesPath, "GetData", {QStringList{"Close"}, date, date});
        return static_cast<long>(qdbus_cast<QList<double>>(read.arguments().value(0)).size());
    };
    const auto dayOf = [](int round) { return foundation::DateTime(2006, 1, 2 + round).Value(); };
    // The bar of the wave the round removes (weekdays of January 2004 after the first).
    const auto waveDay = [](int round) {
        QDate day(2004, 1, 5);
        for (int i = 0; i < round; day = day.addDays(1))
            if (day.dayOfWeek() <= 5)
                ++i;
        while (day.dayOfWeek() > 5)
            day = day.addDays(1);
        return foundation::DateTime(day.year(), day.month(), day.day()).Value();
    };

    // What a writer answered: stored, or the text the user or the client was told.
    struct Outcome {
        bool stored = false;
        std::string told;
    };
    // Of a writer's change: 0 nothing, 1 all of it once, anything else half of it or more than once.
    enum : int { kNothing = 0, kWhole = 1 };
    struct Row {
        std::string writer;
        std::function<void(int round)> prepare;
        std::function<Outcome(int round)> write;
        std::function<int(int round)> change;
        bool toldInMessages = false; // the user reads its outcome in Messages (an import's), not in a box
    };
    std::map<int, QString> fields;
    std::map<int, long> fieldIds;
    std::map<int, std::string> offered;
    std::map<int, double> closesBefore;
    // The sum of the series' closes, as the portfolio file holds them.
    const auto closes = [&] {
        return std::stod(
            ReadRow("SELECT total([Close]) FROM [Data Series:" + seriesId + "] WHERE [Date] > CAST(? AS REAL)", "0"));
    };
    const auto fromReply = [](const QDBusMessage& reply) {
        return Outcome{reply.type() == QDBusMessage::ReplyMessage, reply.errorMessage().toStdString()};
    };
    const std::vector<Row> rows = {
        {"the wizard's Finish", [](int) {},
         [&](int round) {
             Outcome outcome{true, {}};
             Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
                 if (box.title == "Field Save Failed")
                     outcome = {false, box.text};
             });
             offered[round] =
                 AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {std::to_string(10 + round)});
             Dialogs().WhileShown({});
             return outcome;
         },
         [&](int round) {
             return static_cast<int>(
                 Number("SELECT count(*) FROM [Fields] WHERE [Data ID] = ? AND [Name] LIKE 'SMA (C, " +
                            std::to_string(10 + round) + ")%'",
                        seriesId));
         }},
        {"a client's CalculationField.Save",
         [&](int round) { fields[round] = built(QStringLiteral("Saved %1").arg(round), 2 + round); },
         [&](int round) { return fromReply(client.Call(fields[round], "Save")); },
         [&](int round) { return static_cast<int>(named("Saved " + std::to_string(round))); }},
        {"a client's CalculationField.Delete",
         [&](int round) {
             fields[round] = built(QStringLiteral("Deleted %1").arg(round), 2 + round);
             replied(client.Call(fields[round], "Save"));
             fieldIds[round] = client.Call(fields[round], "GetFieldID").arguments().value(0).toInt();
             ASSERT_TRUE(WaitUntilIdle());
         },
         [&](int round) { return fromReply(client.Call(fields[round], "Delete")); },
         [&](int round) {
             const std::string id = std::to_string(fieldIds[round]);
             const long field =
                 Number("SELECT count(*) FROM [Fields] WHERE [Field ID] = ? AND [Pending Update Type] <> 3", id);
             const long dependencies = Number("SELECT count(*) FROM [Field Dependency] WHERE [Field ID] = ?", id);
             if (field == 1 && dependencies > 0)
                 return int(kNothing);
             return field == 0 && dependencies == 0 ? int(kWhole) : -1;
         }},
        {"a client's Group.CreateSubgroup", [](int) {},
         [&](int round) {
             return fromReply(client.Call(root + "/Group/1", "CreateSubgroup", {QStringLiteral("Held %1").arg(round)}));
         },
         [&](int round) {
             return static_cast<int>(Number("SELECT count(*) FROM [Groups & Portfolios] WHERE [Name] = ?",
                                            "Held " + std::to_string(round)));
         }},
        {"a client's DataSeries.AddDateWithStockData", [](int) {},
         [&](int round) {
             return fromReply(
                 client.Call(seriesPath, "AddDateWithStockData", {dayOf(round), 50.0, 51.0, 49.0, 50.5, 1000.0}));
         },
         [&](int round) { return static_cast<int>(barsOn(dayOf(round))); }},
        {"a client's DataSeries.RemoveDateRange right after field saves",
         [&](int round) {
             ASSERT_EQ(barsOn(waveDay(round)), 1);
             for (int i = 0; i < 2; ++i)
                 replied(client.Call(built(QStringLiteral("Before Removal %1.%2").arg(round).arg(i), 3 + i), "Save"));
         },
         [&](int round) {
             return fromReply(client.Call(seriesPath, "RemoveDateRange", {waveDay(round), waveDay(round)}));
         },
         [&](int round) { return 1 - static_cast<int>(barsOn(waveDay(round))); }},
        {"a field sheet's OK",
         [&](int round) {
             offered[round] =
                 AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {std::to_string(40 + round)});
             fieldIds[round] = FieldId(offered[round]);
             ASSERT_NE(fieldIds[round], 0);
             ASSERT_TRUE(WaitUntilIdle());
         },
         [&](int round) {
             Outcome outcome{true, {}};
             Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
                 if (box.title == "Field Save Failed")
                     outcome = {false, box.text};
             });
             const std::string name =
                 ReadRow("SELECT [Name] FROM [Fields] WHERE [Field ID] = ?", std::to_string(fieldIds[round]));
             const bool opened = OnFieldSheet(name, [&](dialogs::CEditFieldSheet& sheet) {
                 auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
                 if (!inputs || !sheet.SetActivePage(inputs)) {
                     ADD_FAILURE() << "no inputs page";
                     return (void)sheet.PressCancel();
                 }
                 inputs->InputList()->setCurrentRow(1);
                 userpath::TypeInto(inputs->ConstantEdit(), QString::number(60 + round));
                 Dialogs().QueueAnswer(Answer::Yes); // the name offered for the new period
                 userpath::Click(sheet.OkButton());
                 if (!sheet.isVisible())
                     return;
                 // Refused: the sheet stays, and the user gives the change up for now.
                 const std::size_t asked = Dialogs().Boxes().size();
                 Dialogs().QueueAnswer(Answer::Yes); // the discard of the changes, should it be asked
                 sheet.PressCancel();
                 if (Dialogs().Boxes().size() == asked)
                     Dialogs().DropQueuedAnswer();
             });
             Dialogs().WhileShown({});
             if (!opened)
                 outcome = {false, "the sheet did not open"};
             return outcome;
         },
         [&](int round) {
             const std::string id = std::to_string(fieldIds[round]);
             const std::string name = ReadRow("SELECT [Name] FROM [Fields] WHERE [Field ID] = ?", id);
             const std::string period = ReadRow(
                 "SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 2", id);
             if (name == offered[round] && period == std::to_string(40 + round) + ".0")
                 return int(kNothing);
             return name != offered[round] && period == std::to_string(60 + round) + ".0" ? int(kWhole) : -1;
         }},
        {"a split adjust", [&](int round) { closesBefore[round] = closes(); },
         [&](int) {
             Outcome outcome{true, {}};
             Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
                 if (box.title == "Split Adjustment Failed")
                     outcome = {false, box.text};
             });
             // Two for one through the last bar, as the pane's command offers it.
             const userpath::DialogWatch wizard =
                 WhenOpens<dialogs::CSplitAdjustSheet>([](dialogs::CSplitAdjustSheet& split) {
                     userpath::Click(split.NextButton());
                     userpath::Click(split.FinishButton());
                     if (split.isVisible()) // refused: the user leaves it for now
                         split.PressCancel();
                 });
             const bool chosen = ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdSplitAdjust);
             Dialogs().WhileShown({});
             if (!chosen || !wizard.Ran())
                 outcome = {false, "the split wizard did not open"};
             return outcome;
         },
         [&](int round) {
             const double before = closesBefore[round];
             const double now = closes();
             if (std::abs(now - before) < 1e-9 * before)
                 return int(kNothing);
             return std::abs(now - before / 2) < 1e-9 * before ? int(kWhole) : -1;
         }},
        {"the import wizard's Finish", [](int) {},
         [&](int round) {
             // The import writes on a thread of its own: its patience is the program's.
             struct ProgramPatience {
                 explicit ProgramPatience(milliseconds patience) { platform::SetWritePatience(patience); }
                 ~ProgramPatience() { platform::SetWritePatience(platform::kDefaultWritePatience); }
             } program(platform::WritePatience());
             std::string stopped;
             const std::size_t boxes = Dialogs().Boxes().size();
             const std::string ticker = "IMPORT" + std::to_string(round);
             const bool finished = ImportTextFile(ticker, "Date,Close\n" + WaveBars(40), 0, &stopped);
             Outcome outcome{finished && SeriesId(ticker) != 0, finished ? std::string() : stopped};
             for (std::size_t i = boxes; i < Dialogs().Boxes().size(); ++i)
                 outcome.told += Dialogs().Boxes()[i].title + ": " + Dialogs().Boxes()[i].text + "\n";
             return outcome;
         },
         [&](int round) {
             const long imported = SeriesId("IMPORT" + std::to_string(round));
             if (imported == 0)
                 return int(kNothing);
             const long bars = Number("SELECT count(*) FROM [Data Series:" + std::to_string(imported) +
                                          "] WHERE [Date] > CAST(? AS REAL)",
                                      "0");
             return bars == 40 ? int(kWhole) : -1;
         },
         true},
    };

    const milliseconds shortHold(100);
    const milliseconds longHold(2000);
    int round = 0;
    for (const Row& row : rows)
        for (const milliseconds hold : {shortHold, longHold}) {
            ++round;
            SCOPED_TRACE(row.writer + ", " + std::to_string(hold.count()) + " ms hold");
            row.prepare(round);
            if (testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(WaitUntilIdle());
            ASSERT_EQ(row.change(round), kNothing);
            // The messages of the round: those after the last one stored before it.
            const std::string lastMessage =
                std::to_string(Number("SELECT coalesce(max(rowid), 0) FROM [Messages] WHERE [Text] <> ?", ""));
            const auto refusalMessages = [&] {
                return Number("SELECT count(*) FROM [Messages] WHERE rowid > CAST(? AS INTEGER) AND ([Text] LIKE "
                              "'%database is locked%' OR [Text] LIKE '%in use by another program%')",
                              lastMessage);
            };

            Pinger pinger(client, root + "/Application");
            Outcome outcome;
            double took = 0;
            bool heldWhenAnswered = false;
            int changeWhenAnswered = -1;
            {
                userpath::OutsideWriteHold other(PortfolioFile(), hold);
                EXPECT_TRUE(other.Held());
                const auto start = Clock::now();
                outcome = row.write(round);
                took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                heldWhenAnswered = other.Held();
                changeWhenAnswered = row.change(round);
                // The program's loop runs on while the hold lasts.
                userpath::WaitFor([&] { return !other.Held(); });
            }
            const long long longestGap = pinger.Stop();
            ASSERT_TRUE(WaitUntilIdle());

            if (hold == shortHold) {
                EXPECT_TRUE(outcome.stored) << outcome.told;
                EXPECT_GE(took, static_cast<double>(hold.count()) * 0.9) << "answered once the hold had ended";
                EXPECT_EQ(row.change(round), kWhole) << "stored whole, once";
                continue;
            }
            // The refusal's message, kept while the portfolio was held, is stored once it is free.
            EXPECT_TRUE(userpath::WaitFor([&] { return refusalMessages() > 0; }, milliseconds(10000)))
                << "the refusal's message reached Messages";
            const std::string kept = ReadRow(
                "SELECT group_concat([Text], ' | ') FROM [Messages] WHERE rowid > CAST(? AS INTEGER)", lastMessage);
            const std::string told = row.toldInMessages ? kept : outcome.told;
            EXPECT_FALSE(outcome.stored) << "refused";
            EXPECT_TRUE(heldWhenAnswered) << "answered at the patience, after " << took << " ms";
            EXPECT_NE(told.find("in use by another program"), std::string::npos) << "the reason is told: " << told;
            EXPECT_EQ(changeWhenAnswered, kNothing) << "nothing stored when told";
            EXPECT_EQ(row.change(round), kNothing) << "nothing stored once the hold had ended";
            EXPECT_LT(longestGap, longHold.count() / 2) << "the main thread stalled for " << longestGap << " ms";

            const Outcome retried = row.write(round);
            EXPECT_TRUE(retried.stored) << "the retry: " << retried.told;
            ASSERT_TRUE(WaitUntilIdle());
            EXPECT_EQ(row.change(round), kWhole) << "the retry stored it once";
            EXPECT_EQ(refusalMessages(), 1) << "the refusal's message stored once: " << kept;
        }
}

// The import wizard's Next on its file page while another program holds the portfolio's write
// lock (the patience shortened to 200 ms). The chosen file is read all the same: its working table
// is temporary, which takes no lock of the portfolio, so with the exchange kept as remembered the
// wizard goes on under the hold to its last page. A changed exchange is the move's one write: a
// short hold (100 ms) is waited out and the wizard goes on; a long one (2,000 ms) refuses it at the
// patience, before the hold ends, told once with its reason, and the wizard stays on its file page
// with nothing stored, then or once the hold has ended; its Next after the hold goes on. Finish
// after the hold stores the bars once, and the exchange chosen.
TEST_F(FieldsAsTheUserEditsThem, TheImportWizardsFilePageReadsItsFileUnderAnOutsideHoldAndIsLeftOnlyWithItsSetting)
{
    using std::chrono::milliseconds;
    const platform::ScopedWritePatience patience(milliseconds(200));
    const std::string refusedTitle = "Import Settings Not Saved";
    const std::string exchangeKey = "Last Import Exchange";
    struct Row {
        std::string ticker;
        milliseconds hold;
        bool exchangeChanged;
        bool refused;
    };
    const Row rows[] = {{"FIRST", milliseconds(100), false, false},
                        {"KEPT", milliseconds(2000), false, false},
                        {"SHORT", milliseconds(100), true, false},
                        {"LONG", milliseconds(2000), true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticker + ", " + std::to_string(row.hold.count()) + " ms hold");
        const std::size_t boxesBefore = Dialogs().Boxes().size();
        struct Seen {
            long exchange = 0;              // the exchange the file page had when Next was clicked
            bool onLastPage = false;        // the wizard's last page reached under the hold
            bool stayed = false;            // the file page still the wizard's after the Next
            bool heldWhenTold = false;      // the refusal came before the hold ended
            bool unchangedWhenTold = false; // nothing stored when the user was told
            bool unchangedAfter = false;    // nor once the hold had ended
            std::string told;
        } seen;
        UserProgram::ImportWizardSteps steps;
        steps.fileNext = [&](dialogs::CImportSheet& sheet) {
            QComboBox* exchanges = sheet.FilePage()->ExchangeCombo();
            if (row.exchangeChanged &&
                (exchanges->count() < 2 ||
                 !userpath::ChooseItem(exchanges,
                                       exchanges->itemText((exchanges->currentIndex() + 1) % exchanges->count()))))
                return false;
            seen.exchange = static_cast<long>(exchanges->currentData().toLongLong());
            const userpath::PortfolioSnapshot before = SnapshotPortfolio({"Messages"});
            {
                userpath::OutsideWriteHold other(PortfolioFile(), row.hold);
                if (!other.Held())
                    return false;
                Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
                    if (box.title != refusedTitle)
                        return;
                    seen.told = box.text;
                    seen.heldWhenTold = other.Held();
                    seen.unchangedWhenTold = userpath::SameTables(before, SnapshotPortfolio({"Messages"}));
                });
                userpath::Click(sheet.NextButton());
                Dialogs().WhileShown({});
                seen.stayed = sheet.ActivePage() == sheet.FilePage();
                seen.onLastPage = other.Held() && sheet.ActivePage() == sheet.StartPage();
                userpath::WaitFor([&] { return !other.Held(); });
            }
            if (!seen.stayed)
                return true;
            seen.unchangedAfter = userpath::SameTables(before, SnapshotPortfolio({"Messages"}));
            // The user's Next once the portfolio is free.
            return userpath::Click(sheet.NextButton());
        };
        std::string stopped;
        ASSERT_TRUE(ImportTextFile(row.ticker, "Date,Close\n" + WaveBars(40), 0, &stopped, steps)) << stopped;
        std::vector<std::string> shown;
        for (std::size_t i = boxesBefore; i < Dialogs().Boxes().size(); ++i)
            shown.push_back(Dialogs().Boxes()[i].title + ": " + Dialogs().Boxes()[i].text);
        EXPECT_EQ(seen.stayed, row.refused);
        if (!row.refused) {
            EXPECT_TRUE(shown.empty()) << testing::PrintToString(shown);
        } else {
            EXPECT_EQ(shown.size(), 1u) << "told once, and the file read well: " << testing::PrintToString(shown);
            EXPECT_EQ(seen.told, "The settings of this page were not saved because the portfolio is in use by another "
                                 "program.\n\nNothing of them was stored. Please try again later.");
            EXPECT_TRUE(seen.heldWhenTold) << "told at the patience";
            EXPECT_TRUE(seen.unchangedWhenTold) << "nothing stored when told";
            EXPECT_TRUE(seen.unchangedAfter) << "nothing stored once the hold had ended";
        }
        if (row.hold > milliseconds(400) && !row.exchangeChanged)
            EXPECT_TRUE(seen.onLastPage) << "the file was read under the hold";
        const long series = SeriesId(row.ticker);
        ASSERT_NE(series, 0);
        EXPECT_EQ(
            Number("SELECT count(*) FROM [Data Series:" + std::to_string(series) + "] WHERE [Date] > CAST(? AS REAL)",
                   "0"),
            40)
            << "the bars stored once";
        EXPECT_EQ(ReadRow("SELECT [Value] FROM [UDB Settings] WHERE [Key] = ?", exchangeKey),
                  std::to_string(seen.exchange));
    }
}

// A client's saved field is the series' own [Fields] row and, beside it, the placeholder through
// which the series' group shows fields of that name (no series, the group's id, the series' field as
// its definition), as for a field the wizard saves. The handle keeps no row of its own: none is left
// once the client has let go of the handle, or has left the bus.
TEST_F(FieldsAsTheUserEditsThem, AClientsSavedFieldLeavesNoRowWithoutItsSeries)
{
    const long series = ImportWaveSeries("ONE", 40).id;
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const QString root = QStringLiteral("/com/brelwick/Orvanta");
    const QString seriesPath = root + "/DataSeries/" + QString::number(series);
    const std::string seriesId = std::to_string(series);
    // The rows of the name: the series' own, the group's placeholder following it, and any other.
    struct Rows {
        long own = 0, placeholder = 0, other = 0;
        bool operator==(const Rows&) const = default;
    };
    const auto rowsOf = [&](const std::string& name) {
        const long own = Number("SELECT [Field ID] FROM [Fields] WHERE [Name] = ? AND [Data ID] = " + seriesId, name);
        const long all = Number("SELECT count(*) FROM [Fields] WHERE [Name] = ?", name);
        const long placeholders =
            Number("SELECT count(*) FROM [Fields] WHERE [Name] = ? AND [Data ID] = 0 AND [Group ID] > 0 AND ([Origin "
                   "Flags] & " +
                       std::to_string(kOriginPlaceholder) + ") <> 0 AND [Definition Field ID] = " + std::to_string(own),
                   name);
        return Rows{own != 0 ? 1 : 0, placeholders, all - (own != 0 ? 1 : 0) - placeholders};
    };
    enum class LetGo { Release, LeaveTheBus };
    for (const LetGo how : {LetGo::Release, LetGo::LeaveTheBus}) {
        const std::string name = how == LetGo::Release ? "Released" : "Left";
        SCOPED_TRACE(name);
        auto client = std::make_unique<userpath::BusClient>(App());
        ASSERT_TRUE(client->Ready());
        const auto replied = [&](const QDBusMessage& reply) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            return reply;
        };
        const QString close =
            userpath::BusClient::PathOf(replied(client->Call(seriesPath, "FindField", {QStringLiteral("Close")})));
        const QString field = userpath::BusClient::PathOf(replied(client->Call(seriesPath, "NewCalculationField")));
        const auto object = [](const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); };
        replied(client->Call(field, "SetFunction", {object(root + "/Function/" + QString::number(kMovingAverage))}));
        const QList<QDBusObjectPath> inputs =
            qdbus_cast<QList<QDBusObjectPath>>(client->Call(field, "GetInputs").arguments().value(0));
        ASSERT_EQ(inputs.size(), 2);
        replied(client->Call(inputs[0].path(), "SetField", {object(close)}));
        replied(client->Call(inputs[1].path(), "SetValue", {4.0}));
        replied(client->Call(field, "SetName", {QString::fromStdString(name)}));
        ASSERT_EQ(rowsOf(name), Rows{});
        replied(client->Call(field, "Save"));
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(rowsOf(name), (Rows{1, 1, 0})) << "saved: the series' row and the group's placeholder";
        if (how == LetGo::Release) {
            for (const QDBusObjectPath& input : inputs)
                replied(client->Call(input.path(), "Release"));
            replied(client->Call(field, "Release"));
        } else {
            client.reset();
        }
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(rowsOf(name), (Rows{1, 1, 0})) << "the handle gone: the same rows, none of its own";
    }
    const std::string wizards = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"6"});
    ASSERT_FALSE(wizards.empty());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(rowsOf(wizards), (Rows{1, 1, 0})) << "the wizard's field has the same rows";
}

} // namespace

namespace {

// Every dialog of the program that lists the portfolio's fields for the user to pick from.
enum class FieldPicker { NewSpreadsheet, ChartAddChangeFields, PortfolioDisplay, AnalyzeField };
// When the client deletes the field: before the user opens the dialog, or while it is open.
enum class DeletedWhen { BeforeItOpens, WhileItIsOpen };
using PickerCase = std::tuple<FieldPicker, DeletedWhen>;

// Where the user stands before the picker's command: the series clicked in the portfolio pane, and
// for a chart's Add/Change Fields a chart of it opened.
void StandWhereThePickerOpens(userpath::UserProgram& program, long series, FieldPicker picker)
{
    ASSERT_TRUE(program.ClickPortfolioRow(series, 1));
    if (picker == FieldPicker::ChartAddChangeFields) {
        ASSERT_TRUE(program.Trigger(app::kCmdNewChart));
        ASSERT_TRUE(userpath::WaitFor([&] { return program.Frame().MdiArea()->activeSubWindow() != nullptr; }));
        ASSERT_TRUE(program.WaitUntilIdle());
    }
}

class AFieldAClientDeletedLeavesTheList : public FieldsAsTheUserEditsThem,
                                          public testing::WithParamInterface<PickerCase> {};

// Whether the tree lists a field of the name (its folders opened to see).
bool Lists(dialogs::CSelectionTreeCtrl& tree, const std::string& name)
{
    tree.CollectAll();
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (const dialogs::SelectionNode* node = tree.NodeOf(*it);
            node && node->data.id > 0 && (*it)->text(0).toStdString() == name)
            return true;
    return false;
}

// Selects the item of the field of that name as the user's click does; its ids (none when there
// is no such item).
std::optional<dialogs::SelectionItemData> Choose(dialogs::CSelectionTreeCtrl& tree, const std::string& name)
{
    tree.CollectAll();
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (const dialogs::SelectionNode* node = tree.NodeOf(*it);
            node && node->data.id > 0 && (*it)->text(0).toStdString() == name) {
            tree.clearSelection();
            tree.setCurrentItem(*it);
            (*it)->setSelected(true);
            return node->data;
        }
    return std::nullopt;
}

// A calculation field a client deletes over the bus leaves the dialog's list, whether the dialog
// opened before or after; and a field chosen in the moment between a delete and the list's
// reload is refused with "Field Deleted", adding nothing (no "ERROR:" column, no "(error)" entry,
// no question about the chart's series, no empty field sheet).
TEST_P(AFieldAClientDeletedLeavesTheList, AndAChoiceOfItSaysFieldDeleted)
{
    const auto [picker, when] = GetParam();
    const long series = ImportWaveSeries("WAVE", 40).id;
    ASSERT_NE(series, 0);
    const std::string deletedName = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
    const std::string staleName = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"5"});
    ASSERT_FALSE(deletedName.empty());
    ASSERT_FALSE(staleName.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long deleted = FieldId(deletedName);
    const long stale = FieldId(staleName);
    ASSERT_NE(deleted, 0);
    ASSERT_NE(stale, 0);

    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString fieldPath = client.FieldPath(client.SeriesPath("WAVE"), deletedName);
    ASSERT_FALSE(fieldPath.isEmpty());
    const auto deleteOverTheBus = [&] { client.Answered(fieldPath, "Delete"); };

    ASSERT_NO_FATAL_FAILURE(StandWhereThePickerOpens(*this, series, picker));
    if (when == DeletedWhen::BeforeItOpens) {
        deleteOverTheBus();
        ASSERT_TRUE(WaitUntilIdle());
    }

    // In the open dialog: the list without the deleted field, then the stale choice.
    bool ran = false;
    bool listedBefore = false;
    bool followed = false;
    int toldBefore = 0;
    const auto inside = [&](dialogs::CSelectionTreeCtrl& tree, const std::function<void()>& pick) {
        ran = true;
        if (when == DeletedWhen::WhileItIsOpen) {
            listedBefore = Lists(tree, deletedName);
            deleteOverTheBus();
        } else {
            listedBefore = true;
        }
        followed = userpath::WaitFor([&] { return !Lists(tree, deletedName); });
        const std::optional<dialogs::SelectionItemData> chosen = Choose(tree, staleName);
        if (!chosen) {
            std::string texts;
            for (QTreeWidgetItemIterator it(&tree); *it; ++it)
                texts += (*it)->text(0).toStdString() + "=" +
                         std::to_string(tree.NodeOf(*it) ? tree.NodeOf(*it)->data.id : -1) + " ";
            ADD_FAILURE() << "no " << staleName << " to choose in " << texts;
            return;
        }
        // The client's delete, in this process: the list has not heard of it yet.
        automation::CAutoVQField deleting(client.Host());
        EXPECT_EQ(deleting.Initialize(chosen->id, chosen->seriesId, chosen->seriesId != 0 ? 0 : chosen->groupId, 0),
                  automation::S_OK);
        EXPECT_EQ(deleting.Delete(), automation::S_OK);
        toldBefore = Dialogs().CountTitled("Field Deleted");
        pick();
    };

    std::size_t added = 0;
    bool sheetOpened = false;
    userpath::DialogWatch watch;
    switch (picker) {
    case FieldPicker::NewSpreadsheet:
    case FieldPicker::ChartAddChangeFields:
        watch = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
            const std::size_t fields = dialog.SelectedFields().size();
            // "Select new fields" rather than a saved view.
            if (!dialog.NewRadio()->isChecked())
                dialog.NewRadio()->click();
            inside(*dialog.Tree(), [&] { userpath::Click(userpath::ButtonNamed(dialog, "Add Selected Fields")); });
            added = dialog.SelectedFields().size() - fields;
            dialog.reject();
        });
        if (picker == FieldPicker::NewSpreadsheet) {
            ASSERT_TRUE(Trigger(app::kCmdNewSpreadsheet));
        } else {
            auto* chart = qobject_cast<app::ChartWindow*>(Frame().MdiArea()->activeSubWindow()->widget());
            ASSERT_NE(chart, nullptr);
            chart->View().RunCommand(CSeriesChartView::kCmdAddChangeFields);
        }
        break;
    case FieldPicker::PortfolioDisplay:
        watch = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
            auto& sheet = dynamic_cast<dialogs::CGroupSheet&>(dialog.GetSheet());
            dialogs::CGroupDisplayPage* page = sheet.DisplayPage();
            sheet.SetActivePage(page);
            const int entries = page->List()->count();
            inside(*page->Tree(), [&] { userpath::Click(page->AddButton()); });
            added = static_cast<std::size_t>(page->List()->count() - entries);
            dialog.EndWithCancel();
        });
        ASSERT_TRUE(Trigger(app::kCmdModifyDisplayFields));
        break;
    case FieldPicker::AnalyzeField: {
        const auto sheet = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
            sheetOpened = true;
            static_cast<QDialog&>(edit).reject();
        });
        watch = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
            // The field's sheet opens (or is refused) once the chooser has closed.
            inside(*dialog.Tree(), [&] { dialog.OkButton()->click(); });
            if (dialog.isVisible())
                dialog.reject();
        });
        ASSERT_TRUE(Trigger(app::kCmdAnalyzeField));
        ASSERT_TRUE(userpath::WaitFor([&] { return ran; }));
        break;
    }
    }
    ASSERT_TRUE(userpath::WaitFor([&] { return watch.Ran(); }));
    ASSERT_TRUE(ran);
    const int told = Dialogs().CountTitled("Field Deleted") - toldBefore;
    EXPECT_TRUE(listedBefore) << "the list showed " << deletedName << " before the delete";
    EXPECT_TRUE(followed) << "the list still shows the deleted " << deletedName;
    EXPECT_EQ(told, 1) << "the choice of a field that is gone says Field Deleted";
    EXPECT_EQ(added, 0u) << "nothing was added for a field that is gone";
    EXPECT_FALSE(sheetOpened) << "an empty field sheet opened";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(FieldId(deletedName), 0);
    EXPECT_EQ(FieldId(staleName), 0);
}

// A field put on the chosen list of "Select new fields" (View > Display New Spreadsheet, a chart's
// Add/Change Fields) and deleted by a client before OK: OK says "Field Deleted" once and opens
// nothing naming it; the list has let go of the field, and the next OK shows the other fields.
class AChosenFieldAClientDeleted : public FieldsAsTheUserEditsThem, public testing::WithParamInterface<FieldPicker> {};

bool ListsField(CViewSelectDialog& dialog, long fieldId)
{
    for (const auto& field : dialog.SelectedFields())
        for (int v = 0; v < field->ValuesPerRow(); ++v)
            if (field->GetValue(v).id == fieldId)
                return true;
    return false;
}

TEST_P(AChosenFieldAClientDeleted, IsRefusedByTheOKThatUsesTheList)
{
    const FieldPicker picker = GetParam();
    AveragedWave wave;
    ASSERT_NO_FATAL_FAILURE(AddAveragedWave(wave));
    const auto& [series, name, field] = wave;

    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString fieldPath = client.FieldPath(client.SeriesPath("WAVE"), name);
    ASSERT_FALSE(fieldPath.isEmpty());

    ASSERT_NO_FATAL_FAILURE(StandWhereThePickerOpens(*this, series, picker));
    const auto windowsBefore = Frame().MdiArea()->subWindowList().size();

    bool chosen = false, stayed = false, keptOnList = true, accepted = false, othersLeft = false;
    int told = -1;
    const auto watch = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
        if (!dialog.NewRadio()->isChecked())
            dialog.NewRadio()->click();
        if (!Choose(*dialog.Tree(), name)) {
            ADD_FAILURE() << "no " << name << " to choose";
            return dialog.reject();
        }
        userpath::Click(userpath::ButtonNamed(dialog, "Add Selected Fields"));
        chosen = ListsField(dialog, field);
        // Another field beside it, for the next OK to show.
        if (dialog.SelectedFields().size() < 2 && Choose(*dialog.Tree(), "Close"))
            userpath::Click(userpath::ButtonNamed(dialog, "Add Selected Fields"));
        client.Answered(fieldPath, "Delete");
        const int before = Dialogs().CountTitled("Field Deleted");
        userpath::Click(dialog.OkButton());
        told = Dialogs().CountTitled("Field Deleted") - before;
        stayed = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        keptOnList = ListsField(dialog, field);
        othersLeft = !dialog.SelectedFields().empty();
        if (!othersLeft)
            return dialog.reject();
        userpath::Click(dialog.OkButton());
        accepted = dialog.result() == QDialog::Accepted;
        if (!accepted)
            dialog.reject();
    });
    if (picker == FieldPicker::NewSpreadsheet) {
        ASSERT_TRUE(Trigger(app::kCmdNewSpreadsheet));
    } else {
        auto* chart = qobject_cast<app::ChartWindow*>(Frame().MdiArea()->activeSubWindow()->widget());
        ASSERT_NE(chart, nullptr);
        chart->View().RunCommand(CSeriesChartView::kCmdAddChangeFields);
    }
    ASSERT_TRUE(userpath::WaitFor([&] { return watch.Ran(); }));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(chosen) << "the field was on the chosen list before the delete";
    EXPECT_EQ(told, 1) << "the OK said Field Deleted";
    EXPECT_TRUE(stayed) << "the OK opened nothing on the deleted field";
    EXPECT_FALSE(keptOnList) << "the list let go of the deleted field";
    EXPECT_TRUE(othersLeft) << "the other fields stay chosen";
    EXPECT_TRUE(accepted) << "the next OK shows the other fields";
    if (picker == FieldPicker::NewSpreadsheet)
        EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), windowsBefore + 1) << "the spreadsheet opened";
    EXPECT_EQ(FieldId(name), 0);
}

// Export Data... of the pane with the series' Open among the chosen fields; a client deletes the
// field. While the field list is up, the list lets it go at once and the export writes the fields
// that are left; once OK has taken the list, the file's name brings "Field Deleted" and no file is
// written with an empty column for it.
TEST_F(FieldsAsTheUserEditsThem, ExportOfAFieldAClientDeletedDropsItOrWritesNoFile)
{
    struct Case {
        const char* name;
        bool whileListed; // deleted while the field list is up (else after its OK)
    };
    for (const Case c : {Case{"while the list is up", true}, Case{"after the list's OK", false}}) {
        SCOPED_TRACE(c.name);
        const std::string ticker = c.whileListed ? "WAVO" : "WAVA";
        const long series = ImportTextSeries(ticker, "Date,Open,Close\n01/05/2004,9,10\n01/06/2004,10,11\n");
        ASSERT_NE(series, 0);
        ASSERT_TRUE(WaitUntilIdle());
        userpath::BusClient client(App());
        ASSERT_TRUE(client.Ready());
        const QString openPath = userpath::BusClient::PathOf(
            client.Call(client.SeriesPath(QString::fromStdString(ticker)), "FindField", {QString("Open")}));
        ASSERT_FALSE(openPath.isEmpty());
        const std::filesystem::path file = Scratch() / (ticker + "-export.csv");

        bool deleted = false;
        bool listedBefore = false;
        bool letGo = false;
        const auto listsOpen = [](dialogs::CExportDataTreeDialog& dialog) {
            for (QTreeWidgetItemIterator it(dialog.Tree()); *it; ++it)
                if ((*it)->text(0) == "Open")
                    return true;
            return false;
        };
        const auto remove = [&] {
            const QDBusMessage reply = client.Call(openPath, "Delete");
            deleted = reply.type() == QDBusMessage::ReplyMessage;
            EXPECT_TRUE(deleted) << reply.errorMessage().toStdString();
        };
        const int toldBefore = Dialogs().CountTitled("Field Deleted");
        const auto fields = WhenOpens<dialogs::CExportDataTreeDialog>([&](dialogs::CExportDataTreeDialog& dialog) {
            listedBefore = listsOpen(dialog);
            Dialogs().QueueChoice(file.string());
            if (c.whileListed) {
                remove();
                letGo = userpath::WaitFor([&] { return !listsOpen(dialog); });
            }
            if (QPushButton* ok = userpath::ButtonNamed(dialog, "OK"))
                userpath::Click(ok);
            if (!c.whileListed)
                remove();
            if (dialog.isVisible())
                dialog.reject();
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdExportData));
        ASSERT_TRUE(userpath::WaitFor([&] { return fields.Ran(); }));
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_TRUE(deleted);
        EXPECT_TRUE(listedBefore) << "the list offered Open";
        if (c.whileListed) {
            EXPECT_TRUE(letGo) << "the list let go of the deleted field";
            EXPECT_EQ(Dialogs().CountTitled("Field Deleted") - toldBefore, 0);
            ASSERT_TRUE(std::filesystem::exists(file)) << "the fields left were exported";
            std::ifstream in(file);
            std::string header;
            std::getline(in, header);
            EXPECT_EQ(header.find("Open"), std::string::npos) << header;
            EXPECT_NE(header.find("Close"), std::string::npos) << header;
        } else {
            EXPECT_EQ(Dialogs().CountTitled("Field Deleted") - toldBefore, 1) << "the export said Field Deleted";
            EXPECT_FALSE(std::filesystem::exists(file)) << "no file was written with the deleted field's column";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, AChosenFieldAClientDeleted,
                         testing::Values(FieldPicker::NewSpreadsheet, FieldPicker::ChartAddChangeFields),
                         [](const testing::TestParamInfo<FieldPicker>& info) {
                             return std::string(info.param == FieldPicker::NewSpreadsheet ? "NewSpreadsheet"
                                                                                          : "ChartAddChangeFields");
                         });

std::string PickerCaseName(const testing::TestParamInfo<PickerCase>& info)
{
    static const char* const pickers[] = {"NewSpreadsheet", "ChartAddChangeFields", "PortfolioDisplay", "AnalyzeField"};
    static const char* const whens[] = {"DeletedBeforeItOpens", "DeletedWhileItIsOpen"};
    return std::string(pickers[static_cast<int>(std::get<0>(info.param))]) + "_" +
           whens[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Pickers, AFieldAClientDeletedLeavesTheList,
                         testing::Combine(testing::Values(FieldPicker::NewSpreadsheet,
                                                          FieldPicker::ChartAddChangeFields,
                                                          FieldPicker::PortfolioDisplay, FieldPicker::AnalyzeField),
                                          testing::Values(DeletedWhen::BeforeItOpens, DeletedWhen::WhileItIsOpen)),
                         PickerCaseName);

} // namespace
