// The windows a field sheet opens on top of itself, in the real program: while one of them (or two,
// one over the other) is up, a client on the bus deletes the series. Every window closes by itself
// as its Cancel, innermost first, the field sheet under them too; the user is told once, no save
// failure comes, and no field, series or view row is left for the series.

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/signal/FieldSignalAnalysisPage.h"
#include "dialogs/analysis/signal/SigAnalysisDetailDialog.h"
#include "dialogs/analysis/signal/SigAnalysisEquityGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/formats/FormatDialogs.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/EditFieldNamePage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/prediction/FieldPredictionTrainingPage.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include <QComboBox>
#include <QDBusMessage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace deletedontop {
namespace {

using Answer = dialogs::DialogServices::Answer;
using userpath::DialogWatch;
using userpath::UserPathTest;

constexpr long kMovingAverage = 200;
constexpr long kCrossover = 300;
// How long a window may take to close by itself before the test closes it by hand and fails: well
// within the watch of the sheet under it, so that a window left open never outlives every watch.
constexpr std::chrono::seconds kCloseWait{20};

// Weekday closes on a wave, long enough for a prediction to train on.
std::string WaveSeries()
{
    std::ostringstream text;
    text << "Date,Close\n";
    QDate day(2004, 1, 1);
    for (int bar = 0; bar < 120; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        text << day.toString("MM/dd/yyyy").toStdString() << ',' << 100.0 + 10.0 * std::sin(bar * 0.3) + bar * 0.5
             << '\n';
        ++bar;
    }
    return text.str();
}

// The field the sheet is opened on (by Analyze Field, the field chosen from the series' fields).
enum class Field {
    kAverage,    // a moving average of Close: its analysis is the correlation wizard, on top at once
    kPrediction, // a trained prediction: its sheet opens on the training analysis
    kSystem,     // an entry/exit system (a signal): its sheet opens on the signal analysis
    kNewAverage  // no field yet: the new-field wizard of Add Calculation Field, making an average
};

// Watches for the first window of a kind; the handler gets it as a dialog.
using Watch = DialogWatch (*)(UserPathTest&, std::function<void(QDialog&)>);
template <class Window> DialogWatch WatchFor(UserPathTest& test, std::function<void(QDialog&)> answer)
{
    return test.WhenOpens<Window>([answer = std::move(answer)](Window& window) { answer(window); });
}

template <class Page> Page* PageOf(dialogs::PropertySheet& sheet)
{
    for (int i = 0; i < sheet.PageCount(); ++i)
        if (auto* page = dynamic_cast<Page*>(sheet.Page(i)))
            return page;
    return nullptr;
}

// The user's click in a window that opens the next window on top of it; false when there was
// nothing to click.
using Opener = bool (*)(QDialog&);

bool CorrelationButton(QDialog& window)
{
    auto& sheet = static_cast<dialogs::CEditFieldSheet&>(window);
    auto* name = PageOf<dialogs::CEditFieldNamePage>(sheet);
    if (!name)
        return false;
    sheet.SetActivePage(name);
    return userpath::Click(name->Button("correlation"));
}

bool NewFormatButton(QDialog& window)
{
    auto& sheet = static_cast<dialogs::CEditFieldSheet&>(window);
    auto* name = PageOf<dialogs::CEditFieldNamePage>(sheet);
    if (!name)
        return false;
    sheet.SetActivePage(name);
    return userpath::Click(userpath::ButtonNamed(*name, "New"));
}

// The new-field wizard on its name page (a moving average of Close), and the page's formats New...
bool WizardsNewFormatButton(QDialog& window)
{
    auto& sheet = static_cast<dialogs::CNewFieldSheet&>(window);
    if (!userpath::ChooseFunction(sheet, kMovingAverage))
        return false;
    for (int page = 0; page < 3 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page)
        userpath::Click(sheet.NextButton());
    auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
    return naming && userpath::Click(userpath::ButtonNamed(*naming, "New"));
}

// A question box up over the sheet's name page, as the program's box service shows one (the
// fixture's own service answers at once, so the box is the toolkit's own here); true when the box
// that went away answered neither Yes nor OK.
bool QuestionOverTheNamePage(QDialog& window)
{
    auto& sheet = static_cast<dialogs::CEditFieldSheet&>(window);
    auto* name = PageOf<dialogs::CEditFieldNamePage>(sheet);
    if (!name)
        return false;
    QMessageBox box(QMessageBox::Question, "Save Changes?", "Save the changes?", QMessageBox::Yes | QMessageBox::No,
                    name);
    const int answer = box.exec();
    return answer != QMessageBox::Yes && answer != QMessageBox::Ok;
}

bool AddFormatButton(QDialog& window)
{
    return userpath::Click(static_cast<dialogs::CFormatSelectionDialog&>(window).AddButton());
}

dialogs::CFieldPredictionTrainingPage* TrainingPage(QDialog& window)
{
    auto& sheet = static_cast<dialogs::CEditFieldSheet&>(window);
    auto* page = PageOf<dialogs::CFieldPredictionTrainingPage>(sheet);
    if (page)
        sheet.SetActivePage(page);
    return page;
}

bool TrainingSettingsButton(QDialog& window)
{
    auto* page = TrainingPage(window);
    return page && userpath::Click(page->PageControls().trainingSettings);
}

bool TrainingRangeButton(QDialog& window)
{
    auto* page = TrainingPage(window);
    return page && userpath::Click(page->PageControls().trainingRange);
}

bool SignalDetailWindowButton(QDialog& window)
{
    auto& sheet = static_cast<dialogs::CEditFieldSheet&>(window);
    dialogs::CFieldSignalAnalysisPage* page = sheet.SignalAnalysisPage();
    if (!page)
        return false;
    sheet.SetActivePage(page);
    dialogs::CSigAnalysisTabSheet& tabs = page->TabSheet();
    tabs.SetActivePage(&tabs.EquityGridPage(0));
    return userpath::Click(tabs.EquityGridPage(0).WindowButton());
}

// Inside a window on top, before the deletion: something typed, so that its own Cancel would ask.
using Typer = void (*)(QDialog&);

void TypePasses(QDialog& window)
{
    auto& settings = static_cast<dialogs::CPredictionSettingsDialog&>(window);
    QWidget* passes = settings.GetControls().passes->Edit();
    userpath::TypeInto(passes, "3");
    // Left, as the user's Tab does, so that the dialog holds the change.
    QTest::keyClick(passes, Qt::Key_Tab);
}

// How the user opens the field sheet.
enum class Via {
    kAnalyzeField,    // the frame's Analyze Field, the field chosen in its chooser
    kSeriesProperties // the series' Properties (Modify Field on the series), Data Fields, Modify...
};

struct Case {
    const char* name;
    Field field;
    // The click in the field sheet that opens the window on top; null: the window opens while
    // the sheet is built (Analyze Field's correlation wizard), before the sheet shows.
    Opener open;
    // The window on top; null (with no opener): nothing on top, the deletion comes in the sheet.
    Watch top;
    // A click inside the window on top that opens a second window over it, where the deletion
    // comes instead; null: the deletion comes in the first.
    Opener openInner = nullptr;
    Watch inner = nullptr;
    Typer type = nullptr;
    Via via = Via::kAnalyzeField;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class DeletedSeriesOnTop : public UserPathTest, public testing::WithParamInterface<Case> {
protected:
    // Add Calculation Field on the series: a moving average of Close over three bars; its name.
    std::string AddAverage(long series)
    {
        const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
        EXPECT_TRUE(WaitUntilIdle());
        return name;
    }

    // Add Entry/Exit System Field on the series: the crossover of Close, the proposed name kept.
    std::string AddSystem(long series) { return AddEntryExitSystem(series, kCrossover); }

    long Rows(const char* query, long series) const { return ReadNumber(query, std::to_string(series)); }
};

TEST_P(DeletedSeriesOnTop, EveryWindowClosesAsItsCancelAndTheSheetUnderThemToo)
{
    const Case c = GetParam();
    const long series = ImportTextSeries("GONE", WaveSeries());
    ASSERT_NE(series, 0);
    std::string field;
    if (c.field == Field::kAverage) {
        field = AddAverage(series);
    } else if (c.field == Field::kSystem) {
        field = AddSystem(series);
    } else if (c.field == Field::kNewAverage) {
        field = "Close"; // the series' own fields; the wizard adds the field
    } else {
        userpath::PredictionAnswers answers;
        answers.passes = 1;
        answers.epochs = 5;
        if (MakePrediction(series, answers) != 0)
            field = answers.name;
    }
    ASSERT_FALSE(field.empty()) << "no field to open";
    ASSERT_TRUE(WaitUntilIdle());
    const long fieldsBefore = Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series);
    ASSERT_GT(fieldsBefore, 0);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("GONE");
    ASSERT_FALSE(seriesPath.isEmpty());

    const int told = Dialogs().CountTitled("Data Series Deleted");
    bool deleted = false;
    bool topOpened = false;
    bool innerOpened = false;
    bool sheetShown = false;
    std::vector<std::string> closedInOrder;
    // Remembers when a window ends, for the order and for the bounded waits.
    const auto track = [&](QDialog& window, const std::string& name, bool& closed) {
        QObject::connect(&window, &QDialog::finished, &window, [&closedInOrder, &closed, name] {
            closed = true;
            closedInOrder.push_back(name);
        });
    };
    // Inside the window where the deletion comes: the client deletes the series, and the window
    // must close by itself; it is closed by hand (with a failure) when it stays.
    const auto deleteInside = [&](QDialog& window, const std::string& name) {
        bool closed = false;
        track(window, name, closed);
        if (c.type)
            c.type(window);
        deleted = true;
        const QDBusMessage reply = bus.Call(seriesPath, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (!userpath::WaitFor([&] { return closed; }, kCloseWait)) {
            ADD_FAILURE() << "the " << name << " stayed open on a deleted series";
            window.done(QDialog::Rejected);
        }
    };
    // The window on top of the field sheet (and, for two, the one over it).
    std::optional<DialogWatch> innerWatch;
    const auto onTop = [&](QDialog& window) {
        topOpened = true;
        if (!c.openInner)
            return deleteInside(window, "window on top");
        bool closed = false;
        track(window, "window on top", closed);
        innerWatch = c.inner(*this, [&](QDialog& inner) {
            innerOpened = true;
            deleteInside(inner, "window over the window on top");
        });
        EXPECT_TRUE(c.openInner(window)) << "nothing opened the second window";
        if (!userpath::WaitFor([&] { return closed; }, kCloseWait)) {
            ADD_FAILURE() << "the window on top stayed open under the closed one";
            window.done(QDialog::Rejected);
        }
    };
    std::optional<DialogWatch> topWatch;
    if (!c.top)
        ; // nothing on top: the deletion comes in the sheet itself
    else if (!c.open)
        topWatch = c.top(*this, onTop);
    else
        // Analyze Field of a plain field: its correlation wizard comes first; the user cancels it
        // and the sheet opens on its name page.
        topWatch = c.field == Field::kAverage && c.via == Via::kAnalyzeField
                       ? std::optional(WatchFor<dialogs::CCorrAnalysisSheet>(
                             *this, [](QDialog& wizard) { userpath::Click(userpath::ButtonNamed(wizard, "Cancel")); }))
                       : std::nullopt;
    std::optional<DialogWatch> sheetTop;
    const auto sheet = WhenOpens<dialogs::CFieldSheet>([&](dialogs::CFieldSheet& opened) {
        sheetShown = true;
        if (!c.top) {
            topOpened = true;
            return deleteInside(opened, "field sheet");
        }
        bool closed = false;
        track(opened, "field sheet", closed);
        if (!deleted && c.open) {
            sheetTop = c.top(*this, onTop);
            EXPECT_TRUE(c.open(opened)) << "the sheet offered nothing to open the window on top";
        }
        if (!userpath::WaitFor([&] { return closed; }, kCloseWait)) {
            ADD_FAILURE() << "the field sheet stayed open on a deleted series";
            Dialogs().QueueAnswer(Answer::Yes); // leave without saving, should it ask
            opened.PressCancel();
        }
    });
    const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
        QTreeWidgetItem* item = dialog.Tree()->FindItem(field);
        if (!item) {
            ADD_FAILURE() << "the chooser offers no " << field;
            return dialog.reject();
        }
        dialog.Tree()->setCurrentItem(item);
        userpath::Click(userpath::ButtonNamed(dialog, "OK"));
    });
    // The series' own sheet under the field sheet, when the user opened it from there.
    bool seriesSheetOpened = false;
    const auto seriesSheet = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        if (c.via != Via::kSeriesProperties)
            return dialog.EndWithCancel();
        seriesSheetOpened = true;
        bool closed = false;
        track(dialog, "series sheet", closed);
        auto& data = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
        data.SetActivePage(data.FieldsPage());
        dialogs::CDataFieldsPage* fields = data.FieldsPage();
        if (!userpath::ChooseTreeItem(fields->Tree(), QString::fromStdString(field)))
            return dialog.EndWithCancel();
        EXPECT_TRUE(userpath::Click(fields->ModifyButton()));
        if (!userpath::WaitFor([&] { return closed; }, kCloseWait)) {
            ADD_FAILURE() << "the series' sheet stayed open on a deleted series";
            dialog.EndWithCancel();
        }
    });
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    if (c.via == Via::kSeriesProperties) {
        ASSERT_TRUE(Trigger(app::kCmdModifyField));
        EXPECT_TRUE(seriesSheetOpened);
    } else if (c.field == Field::kNewAverage) {
        ASSERT_TRUE(Trigger(app::kCmdAddCalculationField));
    } else {
        ASSERT_TRUE(Trigger(app::kCmdAnalyzeField));
        EXPECT_TRUE(chooser.Ran());
    }
    ASSERT_TRUE(WaitUntilIdle());

    ASSERT_TRUE(deleted) << "the window where the deletion comes did not open";
    EXPECT_TRUE(topOpened);
    if (c.openInner) {
        EXPECT_TRUE(innerOpened);
    }
    if (c.top && !c.open)
        EXPECT_FALSE(sheetShown) << "the sheet of a deleted series opened after the window on top closed";
    else
        EXPECT_TRUE(sheetShown);
    // Innermost first, the field sheet last (a sheet still being built never showed).
    std::vector<std::string> expected;
    if (c.openInner)
        expected.push_back("window over the window on top");
    if (c.top)
        expected.push_back("window on top");
    if (c.open || !c.top)
        expected.push_back("field sheet");
    if (c.via == Via::kSeriesProperties)
        expected.push_back("series sheet");
    EXPECT_EQ(closedInOrder, expected);
    EXPECT_EQ(SeriesId("GONE"), 0) << "the series was deleted";
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told + 1) << "the user was told once";
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed"), 0) << "no failed save was reported";
    EXPECT_EQ(Dialogs().CountTitled("Field Deleted"), 0) << "no save was tried";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series), 0)
        << "a field row was written for the deleted series";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", series), 0);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsOnAFieldSheet, DeletedSeriesOnTop,
    testing::Values(
        Case{"AnalyzeFieldSheetOfAPrediction", Field::kPrediction, nullptr, nullptr},
        Case{"AnalyzeFieldsCorrelationWizard", Field::kAverage, nullptr, &WatchFor<dialogs::CCorrAnalysisSheet>},
        Case{"CorrelationWizardFromTheNamePage", Field::kAverage, &CorrelationButton,
             &WatchFor<dialogs::CCorrAnalysisSheet>},
        Case{"FormatsDialog", Field::kAverage, &NewFormatButton, &WatchFor<dialogs::CFormatSelectionDialog>},
        Case{"FormatPropertiesOverTheFormatsDialog", Field::kAverage, &NewFormatButton,
             &WatchFor<dialogs::CFormatSelectionDialog>, &AddFormatButton, &WatchFor<dialogs::CFormatPropertiesDialog>},
        Case{"TrainingSettingsWithAChangeTyped", Field::kPrediction, &TrainingSettingsButton,
             &WatchFor<dialogs::CPredictionSettingsDialog>, nullptr, nullptr, &TypePasses},
        Case{"TrainingRange", Field::kPrediction, &TrainingRangeButton, &WatchFor<dialogs::COptimizationRangeDialog>},
        Case{"SignalAnalysisDetailWindow", Field::kSystem, &SignalDetailWindowButton,
             &WatchFor<dialogs::CSigAnalysisDetailDialog>},
        Case{"FormatsDialogOfAFieldSheetInTheSeriesSheet", Field::kAverage, &NewFormatButton,
             &WatchFor<dialogs::CFormatSelectionDialog>, nullptr, nullptr, nullptr, Via::kSeriesProperties},
        Case{"AQuestionBoxOverTheSheet", Field::kAverage, &QuestionOverTheNamePage, &WatchFor<QMessageBox>},
        Case{"FormatsDialogOfTheNewFieldWizard", Field::kNewAverage, &WizardsNewFormatButton,
             &WatchFor<dialogs::CFormatSelectionDialog>}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace deletedontop
