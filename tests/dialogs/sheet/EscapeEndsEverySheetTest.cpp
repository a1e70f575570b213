// Escape ends every property sheet and wizard of the program as its Close or Cancel button does:
// the same questions (the data-series and group dialogs' "Changes Pending" included), the same
// outcome in the portfolio, and never a window left open with its sheet gone. One table over the
// sheets as the user's commands open them, each ended once with its button and once with Escape.

#include "SheetFocus.h"
#include "app/frame/FrameCommands.h"
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "dialogs/analysis/signal/FieldSignalAnalysisPage.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/prediction/FieldPredictionModelPage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/optimisation/neural/NeuralDialog.h"
#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using Answer = dialogs::DialogServices::Answer;
using dialogs::PropertySheet;
using W = views::CPortfolioTreeWindow;

enum class Ending { Button, Escape };

// How a sheet ended.
struct Outcome {
    bool ended = false;   // its window closed
    bool emptied = false; // a sheet of a window that stayed open was gone while its window showed
    std::vector<std::string> boxes;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    out << (outcome.ended ? "ended" : "stayed open") << (outcome.emptied ? ", emptied" : "") << ", boxes:";
    for (const std::string& box : outcome.boxes)
        out << " [" << box << "]";
    return out;
}

// Whether a sheet inside the window is hidden while the widget that holds it shows.
bool Emptied(QWidget& window)
{
    for (PropertySheet* sheet : window.findChildren<PropertySheet*>())
        if (sheet->parentWidget() && sheet->parentWidget()->isVisible() && !sheet->isVisible())
            return true;
    return false;
}

using sheettest::FocusInto;

// One sheet as a command opens it.
struct SheetCase {
    const char* name;
    // Opens the sheet and ends it with the given ending (through End); what came of it.
    std::function<Outcome(Ending)> run;
    std::vector<std::string> boxes; // what its Close or Cancel shows
    // Checked after each ending: what the portfolio holds now (null: nothing changed).
    std::function<void(Ending)> after;
};

class EscapeEndsEverySheet : public userpath::UserPathTest {
protected:
    // Ends the window: Escape into the focused control of the sheet's active page, or its button.
    // A window that stays open is closed with its button so that the run goes on.
    Outcome End(QDialog& window, PropertySheet& sheet, QAbstractButton* button, Ending ending)
    {
        Outcome outcome;
        const std::size_t before = Dialogs().Boxes().size();
        if (ending == Ending::Escape) {
            FocusInto(sheet.ActivePage());
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && window.isAncestorOf(focus) ? focus : &window, Qt::Key_Escape);
        } else {
            EXPECT_TRUE(userpath::Click(button));
        }
        outcome.ended = !window.isVisible();
        outcome.emptied = !outcome.ended && Emptied(window);
        for (std::size_t at = before; at < Dialogs().Boxes().size(); ++at)
            outcome.boxes.push_back(Dialogs().Boxes()[at].title);
        if (window.isVisible())
            userpath::Click(button);
        if (window.isVisible())
            window.done(QDialog::Rejected);
        return outcome;
    }

    // Runs the command and answers the window of the class that opens.
    template <class Window> Outcome OnOpen(std::function<bool()> command, std::function<Outcome(Window&)> answer)
    {
        Outcome outcome;
        const userpath::DialogWatch watch = WhenOpens<Window>([&](Window& window) { outcome = answer(window); });
        EXPECT_TRUE(command());
        EXPECT_TRUE(watch.Ran());
        EXPECT_TRUE(WaitUntilIdle());
        return outcome;
    }

    // The field's sheet from the series' fields page (Data Properties, the field, "Modify..."); the
    // series' dialog must stay whole when the field's sheet ends.
    Outcome OnFieldSheet(long series, long group, const std::string& field,
                         std::function<Outcome(dialogs::CEditFieldSheet&)> answer)
    {
        return OnOpen<dialogs::CDataDialog>(
            [&] { return ChoosePaneMenuItem(series, group, W::kCmdProperties); },
            [&](dialogs::CDataDialog& dialog) {
                Outcome outcome;
                EXPECT_TRUE(dialog.Sheet().SetActivePage(dialogs::CDataSheet::kFieldsPage));
                dialogs::CDataFieldsPage* fields = dialog.Sheet().FieldsPage();
                if (!userpath::ChooseTreeItem(fields->Tree(), QString::fromStdString(field))) {
                    dialog.EndWithCancel();
                    return outcome;
                }
                const auto sheet = WhenOpens<dialogs::CEditFieldSheet>(
                    [&](dialogs::CEditFieldSheet& sheet) { outcome = answer(sheet); });
                userpath::Click(fields->ModifyButton());
                EXPECT_TRUE(sheet.Ran());
                outcome.emptied = outcome.emptied || !dialog.isVisible() || Emptied(dialog);
                dialog.EndWithCancel();
                return outcome;
            });
    }

    // The sheet's page of the class, chosen by a click on its tab; null (with a failure) when none.
    template <class Page> static Page* ClickTabOf(PropertySheet& sheet)
    {
        int at = 0;
        while (at < sheet.PageCount() && !qobject_cast<Page*>(sheet.Page(at)))
            ++at;
        if (at == sheet.PageCount()) {
            ADD_FAILURE() << "the sheet has no such page";
            return nullptr;
        }
        QTabBar* tabs = sheet.TabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(at).center());
        auto* page = qobject_cast<Page*>(sheet.ActivePage());
        EXPECT_NE(page, nullptr) << "the tab's page is shown";
        return page;
    }

    // The field's sheet on its analysis page of the class, ended there.
    template <class Page> Outcome OnAnalysisPage(long series, long group, const std::string& field, Ending ending)
    {
        return OnFieldSheet(series, group, field, [&](dialogs::CEditFieldSheet& sheet) {
            Page* page = ClickTabOf<Page>(sheet);
            if (!page) {
                sheet.done(QDialog::Rejected);
                return Outcome{};
            }
            return End(sheet, page->TabSheet(), sheet.CancelButton(), ending);
        });
    }
};

TEST_F(EscapeEndsEverySheet, EscapeEndsEachSheetAndWizardAsItsCloseOrCancelDoes)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    const long abc = ImportTextSeries("ABC", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n", tech);
    ASSERT_GT(abc, 0);
    const long acme = SeriesId("ACMX");
    const long prediction = FieldId("Close Prediction");
    ASSERT_GT(acme, 0);
    ASSERT_GT(prediction, 0);
    const long predicted =
        ReadNumber("SELECT [Data ID] FROM [Fields] WHERE [Field ID] = ?", std::to_string(prediction));
    const auto groupOf = [this](long series) {
        return ReadNumber("SELECT [Group ID] FROM [Data Groups] WHERE [Data ID] = ?", std::to_string(series));
    };
    const auto suffix = [](Ending ending) { return std::string(ending == Ending::Escape ? "Escaped" : "Closed"); };

    // The series' or group's dialog from the pane's menu, its page as given, ended after the edit.
    const auto group = [this, tech](int command, std::function<void(dialogs::CGroupDialog&, Ending)> edit = {}) {
        return [=, this](Ending ending) {
            return OnOpen<dialogs::CGroupDialog>([&] { return ChoosePaneMenuItem(0, tech, command); },
                                                 [&](dialogs::CGroupDialog& dialog) {
                                                     if (edit)
                                                         edit(dialog, ending);
                                                     return End(dialog, dialog.Sheet(), dialog.CloseButton(), ending);
                                                 });
        };
    };
    const auto series = [this, tech, abc](int command, std::function<void(dialogs::CDataDialog&)> edit = {}) {
        return [=, this](Ending ending) {
            return OnOpen<dialogs::CDataDialog>([&] { return ChoosePaneMenuItem(abc, tech, command); },
                                                [&](dialogs::CDataDialog& dialog) {
                                                    if (edit)
                                                        edit(dialog);
                                                    return End(dialog, dialog.Sheet(), dialog.CloseButton(), ending);
                                                });
        };
    };
    // A sheet or wizard that a command of the frame (or of the pane) opens, ended with Cancel.
    const auto sheet = [this]<class Sheet>(std::function<bool()> command, Sheet*) {
        return [=, this](Ending ending) {
            return OnOpen<Sheet>(command,
                                 [&](Sheet& sheet) { return End(sheet, sheet, sheet.CancelButton(), ending); });
        };
    };

    const std::vector<SheetCase> cases = {
        {"Group Properties...", group(W::kCmdProperties), {}, {}},
        {"Modify Subgroups...", group(W::kCmdModifySubgroups), {}, {}},
        {"Group Properties..., a new name answered No to Changes Pending",
         group(W::kCmdProperties,
               [this](dialogs::CGroupDialog& dialog, Ending) {
                   userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Renamed");
                   Dialogs().QueueAnswer(Answer::No);
               }),
         {"Changes Pending"},
         {}},
        {"Group Properties..., a new name answered Yes to Changes Pending",
         group(W::kCmdProperties,
               [this, suffix](dialogs::CGroupDialog& dialog, Ending ending) {
                   userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), QString::fromStdString(suffix(ending)));
                   Dialogs().QueueAnswer(Answer::Yes);
               }),
         {"Changes Pending"},
         [this, tech, suffix](Ending ending) { EXPECT_EQ(GroupId(suffix(ending)), tech) << "the new name is kept"; }},
        {"Data Properties...", series(W::kCmdProperties), {}, {}},
        {"Data Properties..., a new name answered No to Changes Pending",
         series(W::kCmdProperties,
                [this](dialogs::CDataDialog& dialog) {
                    userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Renamed");
                    Dialogs().QueueAnswer(Answer::No);
                }),
         {"Changes Pending"},
         {}},
        {"Analyze Signals...", series(W::kCmdAnalyzeSignals), {}, {}},
        {"Analyze Predictions...", series(W::kCmdAnalyzePredictions), {}, {}},
        {"a signal's sheet on its signal analysis",
         [this, acme, groupOf](Ending ending) {
             return OnAnalysisPage<dialogs::CFieldSignalAnalysisPage>(acme, groupOf(acme), "MA Crossover 10/30",
                                                                      ending);
         },
         {},
         {}},
        {"a prediction's sheet on its training analysis",
         [this, predicted, groupOf](Ending ending) {
             return OnAnalysisPage<dialogs::CFieldPredictionAnalysisPage>(predicted, groupOf(predicted),
                                                                          "Close Prediction", ending);
         },
         {},
         {}},
        {"a prediction's Advanced Topology Settings, ended as its Done does",
         [this, predicted, groupOf](Ending ending) {
             return OnFieldSheet(
                 predicted, groupOf(predicted), "Close Prediction", [&](dialogs::CEditFieldSheet& sheet) {
                     Outcome outcome;
                     auto* model = ClickTabOf<dialogs::CFieldPredictionModelPage>(sheet);
                     const auto topology = WhenOpens<dialogs::CNeuralDialog>([&](dialogs::CNeuralDialog& dialog) {
                         outcome = End(dialog, *dialog.Sheet(), userpath::ButtonNamed(dialog, "Done"), ending);
                     });
                     if (model)
                         userpath::Click(model->GetControls().advanced);
                     EXPECT_TRUE(topology.Ran());
                     outcome.emptied = outcome.emptied || !sheet.isVisible() || Emptied(sheet);
                     sheet.done(QDialog::Rejected);
                     return outcome;
                 });
         },
         {},
         {}},
        {"Options",
         sheet([this] { return Trigger(app::kCmdOptions); }, static_cast<dialogs::COptionsSheet*>(nullptr)),
         {},
         {}},
        {"Import Data wizard",
         sheet([this] { return Trigger(app::kCmdImportData); }, static_cast<dialogs::CImportSheet*>(nullptr)),
         {},
         {}},
        {"Add Calculation Field wizard",
         sheet([this, abc, tech] { return ClickPortfolioRow(abc, tech) && Trigger(app::kCmdAddCalculationField); },
               static_cast<dialogs::CNewFieldSheet*>(nullptr)),
         {},
         {}},
        {"Adjust For Stock Split wizard",
         sheet([this, abc, tech] { return ChoosePaneMenuItem(abc, tech, W::kCmdSplitAdjust); },
               static_cast<dialogs::CSplitAdjustSheet*>(nullptr)),
         {},
         {}},
    };

    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<Ending, Outcome> outcomes;
        for (Ending ending : {Ending::Button, Ending::Escape}) {
            SCOPED_TRACE(ending == Ending::Escape ? "Escape" : "its button");
            const userpath::PortfolioSnapshot before = SnapshotPortfolio();
            Dialogs().Clear();
            outcomes[ending] = c.run(ending);
            EXPECT_EQ(outcomes[ending], (Outcome{true, false, c.boxes}));
            if (c.after)
                c.after(ending);
            else
                EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
        }
        EXPECT_EQ(outcomes[Ending::Escape], outcomes[Ending::Button]);
    }
}

} // namespace
