// The genetic optimisation of an entry/exit system's inputs as the user asks for it: the inputs
// marked on the inputs page with their ranges, "Optimize Settings Now" ticked, the field saved.
// The save leaves the optimisation request on the field, the signal optimisation runs in the
// background and the best inputs, the optimised mark and the progress rows are what it stores.

#include "BuildDir.h"
#include "app/frame/FrameCommands.h"
#include "app/setup/AutomationSetup.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/FieldCommitteePage.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "userpath/UserPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using dialogs::CFieldFunctionInputsPage;
using Answer = dialogs::DialogServices::Answer;

// The seed's Moving Average Crossover: Close, Fast Period (10), Slow Period (30).
constexpr long kCrossover = 300;
constexpr std::uint32_t kOriginOptimisedSettings = 0x400000;

// Two years of working days whose close swings in waves of a few weeks, so that averages of
// many lengths cross and trade.
std::string WavyCloses()
{
    std::ostringstream text;
    text << "Date,Close\n";
    QDate day(2022, 1, 3);
    for (int bar = 0; bar < 420; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const double close = 100.0 + 12.0 * std::sin(bar / 9.0) + 5.0 * std::sin(bar / 31.0) + bar * 0.02;
        text << day.toString("MM/dd/yyyy").toStdString() << ',' << close << '\n';
        ++bar;
    }
    return text.str();
}

class EntryExitOptimisation : public userpath::UserPathTest {
protected:
    // A click on the box itself: a wide check box takes no click in the empty space beyond its text.
    static bool ClickBox(QCheckBox* box)
    {
        if (!box || !box->isVisible() || !box->isEnabled())
            return userpath::Click(box);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const bool was = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
        return box->isChecked() != was;
    }

    struct Range {
        int row; // the input's line on the page
        const char* minimum;
        const char* maximum;
    };

    // Marks the constant input of the row for optimisation and types its range as a user does:
    // the lower bound, Tab, the upper bound, Tab.
    static void MarkForOptimisation(CFieldFunctionInputsPage& inputs, const Range& range)
    {
        inputs.InputList()->setCurrentRow(range.row);
        ASSERT_TRUE(ClickBox(inputs.OptimizeBox())) << "row " << range.row;
        QLineEdit* minimum = inputs.MinimumEdit();
        QLineEdit* maximum = inputs.MaximumEdit();
        minimum->setFocus(Qt::TabFocusReason);
        userpath::TypeInto(minimum, range.minimum);
        QTest::keyClick(minimum, Qt::Key_Tab);
        maximum->setFocus(Qt::TabFocusReason);
        userpath::TypeInto(maximum, range.maximum);
        QTest::keyClick(maximum, Qt::Key_Tab);
    }

    long MakeSystem(long series, const std::vector<Range>& ranges, bool optimiseNow);
    bool OnFieldSheet(long field, const std::function<void(dialogs::CEditFieldSheet&)>& work);

    template <class Page> static Page* PageOf(dialogs::PropertySheet& sheet)
    {
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(sheet.Page(i)))
                return page;
        return nullptr;
    }

    long Number(const std::string& select, long field) const { return ReadNumber(select, std::to_string(field)); }
    // The stored constant of the system's input of that order, and its range "min|max".
    std::string StoredInput(long field, int order) const
    {
        return ReadRow("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = " +
                           std::to_string(order),
                       std::to_string(field));
    }
    std::string StoredRange(long field, int order) const
    {
        return ReadRow("SELECT [Optimization Minimum], [Optimization Maximum] FROM [Field Inputs] "
                       "WHERE [Primary Output Field ID] = ? AND [Order] = " +
                           std::to_string(order),
                       std::to_string(field));
    }

    // What the signal optimisation leaves: nothing pending, the optimised mark, a progress row per
    // generation, the dates it optimised over, and inputs inside their ranges.
    void ExpectOptimised(long field) const
    {
        EXPECT_EQ(Number("SELECT [Processing Type] FROM Fields WHERE [Field ID] = ?", field), 0);
        EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings,
                  kOriginOptimisedSettings);
        const std::string progress = "[Field Progress:" + std::to_string(field) + "_S]";
        EXPECT_GT(ReadNumber("SELECT count(*) FROM " + progress + " WHERE [Index] >= ?", "0"), 1);
        EXPECT_EQ(Number("SELECT count(*) FROM [Field OptimizationRange] WHERE [Field ID] = ?", field), 3);
        for (int order : {2, 3}) {
            const std::string range = StoredRange(field, order);
            const double low = std::stod(range.substr(0, range.find('|')));
            const double high = std::stod(range.substr(range.find('|') + 1));
            const double value = std::stod(StoredInput(field, order));
            EXPECT_TRUE(value >= low && value <= high) << "input " << order << ": " << value << " in " << range;
        }
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%Field Progress%"), 0);
    }
};

// The frame's Add Entry/Exit System Field on the series: the crossover of Close, its inputs marked
// as given, "Optimize Settings Now" ticked when asked, the proposed name kept. The new field's id.
long EntryExitOptimisation::MakeSystem(long series, const std::vector<Range>& ranges, bool optimiseNow)
{
    const long close =
        ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(series));
    if (close == 0 || !ClickPortfolioRow(series, 1))
        return 0;
    std::string name;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton()); // past the introduction
        auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
        if (!function) {
            ADD_FAILURE() << "no system page";
            return (void)sheet.PressCancel();
        }
        function->Chooser().SelectDefinition(kCrossover);
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        inputs->Tree().SetSelectedFieldId(close);
        inputs->Tree().Reload(true);
        userpath::Click(inputs->NextInputButton());
        for (const Range& range : ranges)
            MarkForOptimisation(*inputs, range);
        // The input just marked stays selected: the request is made from there.
        if (optimiseNow) {
            EXPECT_TRUE(userpath::Click(inputs->OptimizeNowBox())) << "with a marked constant selected";
            // The page as the user sees it, for a look by eye.
            const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
            std::filesystem::create_directories(artifacts);
            sheet.grab().save(QString::fromStdString((artifacts / "entry-exit-inputs.png").string()));
            const userpath::DialogWatch options =
                WhenOpens<dialogs::COptimizationSignalDialog>([](dialogs::COptimizationSignalDialog& dialog) {
                    userpath::Click(userpath::ButtonNamed(dialog, "OK"));
                });
            EXPECT_TRUE(userpath::Click(inputs->OptimizationOptionsButton()));
            EXPECT_TRUE(options.Ran());
        }
        for (int page = 0; page < 6 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton());
        auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
        if (!naming) {
            ADD_FAILURE() << "no name page";
            return (void)sheet.PressCancel();
        }
        name = naming->NameBox()->currentText().toStdString();
        userpath::Click(sheet.FinishButton());
    });
    if (!Trigger(app::kCmdAddEntryExitField) || !wizard.Ran() || name.empty())
        return 0;
    return ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = ? AND [Function Def ID] = 300", name);
}

// Modify Data Series, the field's Modify: the handler works the sheet, which it closes.
bool EntryExitOptimisation::OnFieldSheet(long field, const std::function<void(dialogs::CEditFieldSheet&)>& work)
{
    const std::string name = ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(field));
    bool ran = false;
    const userpath::DialogWatch data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        dialogs::CDataFieldsPage* fields = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).FieldsPage();
        QTreeWidgetItem* item = nullptr;
        if (fields)
            for (QTreeWidgetItemIterator it(fields->Tree()); *it && !item; ++it)
                if ((*it)->text(0).toStdString() == name)
                    item = *it;
        if (!item) {
            ADD_FAILURE() << "no " << name << " on the fields page";
            return dialog.EndWithCancel();
        }
        fields->Tree()->setCurrentItem(item);
        const userpath::DialogWatch edit = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& sheet) {
            work(sheet);
            ran = true;
            if (sheet.isVisible()) {
                ADD_FAILURE() << "the sheet stayed open";
                for (const auto& box : Dialogs().Boxes())
                    ADD_FAILURE() << box.title << ": " << box.text;
                Dialogs().QueueAnswer(Answer::Yes); // "Cancel Changes?"
                userpath::Click(sheet.CancelButton());
            }
        });
        userpath::Click(fields->ModifyButton());
        EXPECT_TRUE(edit.Ran());
        dialog.EndWithCancel();
    });
    return Trigger(app::kCmdModifyField) && data.Ran() && ran;
}

TEST_F(EntryExitOptimisation, OptimizeSettingsNowInTheWizardRunsTheSearchAndStoresTheBestInputs)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {{1, "3", "25"}, {2, "20", "60"}}, true);
    ASSERT_GT(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    ExpectOptimised(field);
    // The ranges as typed: the lower bound is not lowered by the first digit of the upper one.
    EXPECT_EQ(StoredRange(field, 2), "3.0|25.0");
    EXPECT_EQ(StoredRange(field, 3), "20.0|60.0");
    // The options of a system still in the wizard leave no progress table behind.
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM sqlite_master WHERE name LIKE ?", "Field Progress:-%"), 0);
}

TEST_F(EntryExitOptimisation, OptimizeSettingsNowOnTheFieldSheetRunsTheSearch)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {}, false);
    ASSERT_GT(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(StoredInput(field, 2), "10.0");
    EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings, 0);

    // A system never optimised opens without a word about its optimisation progress.
    const std::size_t boxes = Dialogs().Boxes().size();
    ASSERT_TRUE(OnFieldSheet(field, [&](dialogs::CEditFieldSheet& sheet) {
        auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
        if (!inputs || !sheet.SetActivePage(inputs)) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        MarkForOptimisation(*inputs, {1, "3", "25"});
        EXPECT_TRUE(userpath::Click(inputs->OptimizeNowBox()));
        Dialogs().QueueAnswer(Answer::No); // "Calculation Changed": the name stays
        userpath::Click(sheet.OkButton());
    }));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1) << "only the question about the name";
    ExpectOptimised(field);
    EXPECT_EQ(StoredRange(field, 2), "3.0|25.0");
    EXPECT_EQ(StoredInput(field, 3), "30.0") << "only Fast was marked";
}

// A committee of two systems, its "Optimize Settings Now" ticked in the wizard or, for one made
// without it, on its sheet: its votes are optimised in the same way.
TEST_F(EntryExitOptimisation, OptimizeSettingsNowOfACommitteeRunsTheSearch)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long first = MakeSystem(series, {}, false);
    ASSERT_GT(first, 0);
    const long second = MakeSystem(series, {{1, "3", "8"}}, false);
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);
    ASSERT_TRUE(WaitUntilIdle());

    for (const bool inWizard : {true, false}) {
        SCOPED_TRACE(inWizard ? "ticked in the wizard" : "ticked on the sheet");
        const std::string name = inWizard ? "Voting Waves" : "Later Votes";
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            for (int page = 0; page < 3 && !dynamic_cast<dialogs::CFieldCommitteePage*>(sheet.ActivePage()); ++page)
                userpath::Click(sheet.NextButton());
            auto* committee = dynamic_cast<dialogs::CFieldCommitteePage*>(sheet.ActivePage());
            if (!committee) {
                ADD_FAILURE() << "no committee page";
                return (void)sheet.PressCancel();
            }
            for (long member : {first, second}) {
                const std::string text =
                    ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(member));
                QTreeWidgetItem* item = committee->Tree()->FindItem(text);
                if (!item) {
                    ADD_FAILURE() << "no " << text << " in the tree";
                    continue;
                }
                committee->Tree()->clearSelection();
                committee->Tree()->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
                EXPECT_TRUE(userpath::Click(committee->AddButton())) << text;
            }
            EXPECT_EQ(committee->Members()->count(), 2);
            // Adding the signals ticks the box; in the second round the user unticks it.
            EXPECT_TRUE(committee->OptimizeBox()->isChecked());
            if (!inWizard) {
                EXPECT_TRUE(ClickBox(committee->OptimizeBox()));
            }
            for (int page = 0; page < 6 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page)
                userpath::Click(sheet.NextButton());
            auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
            if (!naming) {
                ADD_FAILURE() << "no name page";
                return (void)sheet.PressCancel();
            }
            userpath::TypeInto(naming->NameBox(), QString::fromStdString(name));
            userpath::Click(sheet.FinishButton());
        });
        ASSERT_TRUE(Trigger(app::kCmdAddCommitteeField));
        EXPECT_TRUE(wizard.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        const long field = FieldId(name);
        ASSERT_GT(field, 0);
        if (!inWizard) {
            EXPECT_EQ(
                Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings, 0);
            ASSERT_TRUE(OnFieldSheet(field, [&](dialogs::CEditFieldSheet& sheet) {
                auto* committee = PageOf<dialogs::CFieldCommitteePage>(sheet);
                if (!committee || !sheet.SetActivePage(committee)) {
                    ADD_FAILURE() << "no committee page";
                    return (void)sheet.PressCancel();
                }
                EXPECT_TRUE(ClickBox(committee->OptimizeBox()));
                userpath::Click(sheet.OkButton());
            }));
            ASSERT_TRUE(WaitUntilIdle());
        }
        EXPECT_EQ(Number("SELECT [Processing Type] FROM Fields WHERE [Field ID] = ?", field), 0);
        EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings,
                  kOriginOptimisedSettings);
        const std::string progress = "[Field Progress:" + std::to_string(field) + "_S]";
        EXPECT_GT(ReadNumber("SELECT count(*) FROM " + progress + " WHERE [Index] >= ?", "0"), 1);
    }
}

// A client's EntryExitSystemField.Optimize over the bus, on a system whose inputs the user marked
// for optimisation without asking for it: the save carries the request and the search runs.
TEST_F(EntryExitOptimisation, OptimizeOfAClientOverTheBusRunsTheSearch)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {{1, "3", "25"}, {2, "20", "60"}}, false);
    ASSERT_GT(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings, 0);

    // A bus of the test's own, the program's automation server on it and a client beside it.
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(userpath::WaitFor([&] { return daemon.canReadLine(); }));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        app::AutomationSetup automation(App());
        const QDBusConnection server = QDBusConnection::connectToBus(address, "eeo-server");
        ASSERT_TRUE(automation.Start(server));
        QDBusConnection client = QDBusConnection::connectToBus(address, "eeo-client");
        ASSERT_TRUE(client.isConnected());
        const QString path = QString("/com/brelwick/Orvanta/EntryExitSystemField/%1").arg(field);
        const auto call = [&](const QString& member) {
            QDBusPendingCall pending = client.asyncCall(QDBusMessage::createMethodCall(
                "com.brelwick.Orvanta", path, "com.brelwick.Orvanta.EntryExitSystemField", member));
            EXPECT_TRUE(userpath::WaitFor([&] { return pending.isFinished(); })) << member.toStdString();
            return pending.reply();
        };
        const QDBusMessage optimised = call("Optimize");
        EXPECT_EQ(optimised.type(), QDBusMessage::ReplyMessage) << optimised.errorMessage().toStdString();
        const QDBusMessage request = call("GetGeneticOptimization");
        EXPECT_TRUE(request.arguments().value(0).toBool()) << "the request reads back on";
        ASSERT_TRUE(WaitUntilIdle());
        automation.Stop();
        QDBusConnection::disconnectFromBus("eeo-client");
        QDBusConnection::disconnectFromBus("eeo-server");
    }
    daemon.kill();
    daemon.waitForFinished();
    ExpectOptimised(field);
}

// Modify Optimization Range as the user reaches it for a new system (inputs page, "Optimization
// Options...", "Adjust Range..."): stepping the start month shows the sizes of the range as it now
// stands, a count of bars typed into the overall size in Bars makes a range of that many, and the
// help buttons stand disabled without an installed help.
TEST_F(EntryExitOptimisation, TheRangeDialogShowsTheSizesOfTheSteppedRangeAndItsHelp)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long close =
        ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(series));
    ASSERT_TRUE(ClickPortfolioRow(series, 1));

    // The working days of the data that lie between the two dates.
    const auto barsBetween = [](QDate from, QDate to) {
        long bars = 0;
        QDate day(2022, 1, 3);
        for (int bar = 0; bar < 420; day = day.addDays(1))
            if (day.dayOfWeek() <= 5) {
                bars += day >= from && day <= to ? 1 : 0;
                ++bar;
            }
        return bars;
    };
    const auto total = [](const dialogs::COptimizationRangeDialog& range) {
        const auto& c = range.GetWidgets();
        return c.trainingSize->text().toLong() + c.crossValSize->text().toLong() + c.testingSize->text().toLong();
    };
    long before = 0, after = 0, expected = 0, typedTotal = 0;
    std::string sizeShown, sizeTyped;
    bool helpOffered = true;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton());
        auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
        if (!function) {
            ADD_FAILURE() << "no system page";
            return (void)sheet.PressCancel();
        }
        function->Chooser().SelectDefinition(kCrossover);
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        inputs->Tree().SetSelectedFieldId(close);
        inputs->Tree().Reload(true);
        userpath::Click(inputs->NextInputButton());
        MarkForOptimisation(*inputs, {1, "3", "25"});
        EXPECT_TRUE(ClickBox(inputs->OptimizeNowBox()));
        const userpath::DialogWatch options =
            WhenOpens<dialogs::COptimizationSignalDialog>([&](dialogs::COptimizationSignalDialog& dialog) {
                const userpath::DialogWatch range =
                    WhenOpens<dialogs::COptimizationRangeDialog>([&](dialogs::COptimizationRangeDialog& range) {
                        QDateEdit* start = range.GetControls().startDate;
                        QDateEdit* end = range.GetControls().endDate;
                        before = total(range);
                        EXPECT_EQ(before, barsBetween(start->date(), end->date()));
                        start->setFocus(Qt::MouseFocusReason);
                        start->setCurrentSection(QDateTimeEdit::MonthSection);
                        QTest::keyClick(start, Qt::Key_Up);
                        QTest::keyClick(start, Qt::Key_Up);
                        after = total(range);
                        expected = barsBetween(start->date(), end->date());

                        // The program ships no help file and no videos: both help buttons stand
                        // disabled (HelpOfferedWhereInstalledTest opens them where help is installed).
                        helpOffered = range.GetWidgets().help->isEnabled() || range.GetWidgets().video->isEnabled();
                        // The dialog as the user sees it, for a look by eye.
                        const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
                        std::filesystem::create_directories(artifacts);
                        range.grab().save(QString::fromStdString((artifacts / "optimisation-range.png").string()));
                        // A count of bars typed into the overall size in Bars makes a range of that many.
                        QApplication::setActiveWindow(&range);
                        const auto& h = range.GetControls();
                        sizeShown = h.sizeEdit->text().toStdString();
                        userpath::ChooseItem(h.unitCombo, "Bars");
                        h.sizeEdit->setFocus(Qt::TabFocusReason);
                        userpath::TypeInto(h.sizeEdit, "100");
                        QTest::keyClick(h.sizeEdit, Qt::Key_Tab);
                        sizeTyped = h.sizeEdit->text().toStdString();
                        typedTotal = total(range);
                        userpath::Click(userpath::ButtonNamed(range, "Done"));
                    });
                EXPECT_TRUE(userpath::Click(userpath::ButtonNamed(dialog, "Adjust Range")));
                EXPECT_TRUE(range.Ran());
                userpath::Click(userpath::ButtonNamed(dialog, "OK"));
            });
        EXPECT_TRUE(userpath::Click(inputs->OptimizationOptionsButton()));
        EXPECT_TRUE(options.Ran());
        Dialogs().QueueAnswer(Answer::Yes); // leave the wizard
        sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAddEntryExitField));
    EXPECT_TRUE(wizard.Ran());
    EXPECT_GT(before, 0);
    EXPECT_LT(expected, before) << "two months fewer";
    EXPECT_EQ(after, expected) << "the sizes of the stepped range";
    EXPECT_GT(std::atol(sizeShown.c_str()), 100) << "the overall size in Bars: " << sizeShown;
    EXPECT_EQ(sizeTyped, "100");
    EXPECT_EQ(typedTotal, 100) << "the range of the bars typed";
    EXPECT_FALSE(helpOffered);
}

} // namespace
