// Every wizard of the program, walked with Back and Next as the user presses them and ended with
// Cancel or Escape on each page it reaches: the program keeps running, the wizard ends and nothing
// is stored. A Back that makes a page rebuild what another page still points at (the request's
// tree of the import wizard) is reached again by the ending, so every page is ended on both with
// and without a Back before it.

#include "SheetFocus.h"
#include "app/frame/FrameCommands.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/correlation/CorrFieldsPage.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/DefinitionSheet.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/NewFieldTypePage.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTextPage.h"
#include "dialogs/import/ImportTreePage.h"
#include "dialogs/import/ImportTypePage.h"
#include "dialogs/service/ServiceSheet.h"
#include "dialogs/service/ServiceTermsPage.h"
#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

namespace everywizardpath {

using dialogs::PropertySheet;
using namespace std::chrono_literals;

enum class Ending { Cancel, Escape };

using sheettest::FocusInto;

// Ends the wizard as the user does: its Cancel button, or Escape in the focused control of the
// page. Whether it closed.
bool End(PropertySheet& sheet, Ending ending)
{
    if (ending == Ending::Escape) {
        FocusInto(sheet.ActivePage());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && sheet.isAncestorOf(focus) ? focus : &sheet, Qt::Key_Escape);
    } else {
        EXPECT_TRUE(userpath::Click(sheet.CancelButton()));
    }
    const bool closed = !sheet.isVisible();
    if (!closed)
        sheet.done(QDialog::Rejected);
    return closed;
}

// Nothing stored by the wizard that was ended, beyond the choices the import wizard's pages remember
// on their Next whatever comes after: the exchange for new symbols (file page), the data source,
// periodicity and range of a download (source page), all "Last Import ..." settings.
testing::AssertionResult NothingStored(const userpath::PortfolioSnapshot& before,
                                       const userpath::PortfolioSnapshot& after)
{
    const auto kept = [](const userpath::PortfolioSnapshot& snapshot) {
        auto tables = snapshot.Tables();
        auto& settings = tables["UDB Settings"];
        std::erase_if(settings, [](const std::string& row) { return row.starts_with("Last Import "); });
        return tables;
    };
    if (!before.Error().empty() || !after.Error().empty())
        return testing::AssertionFailure() << before.Error() << after.Error();
    if (kept(before) == kept(after))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << userpath::PortfolioSnapshot::Diff(before, after);
}

// The user's presses on the way through a wizard: Next ('N') and Back ('B').
using Moves = std::string;

// Every practical order of the pages, given how many Next presses take the wizard to its last
// page: each page reached by Next from the first, each reached by Back from the last, each reached
// by Next after one Back, and each reached again after going back all the way to the first.
std::vector<Moves> PathsOver(int nexts)
{
    std::vector<Moves> paths;
    const Moves out(static_cast<std::size_t>(nexts), 'N');
    for (int k = 0; k <= nexts; ++k)
        paths.push_back(Moves(static_cast<std::size_t>(k), 'N'));
    for (int k = 0; k < nexts; ++k)
        paths.push_back(out + Moves(static_cast<std::size_t>(nexts - k), 'B'));
    for (int k = 1; k <= nexts; ++k)
        paths.push_back(out + Moves(static_cast<std::size_t>(nexts - k + 1), 'B') + "N");
    for (int k = 2; k <= nexts; ++k)
        paths.push_back(out + Moves(static_cast<std::size_t>(nexts), 'B') + Moves(static_cast<std::size_t>(k), 'N'));
    return paths;
}

// The page as the user sees it: its class and its title.
std::string Describe(const PropertySheet& sheet)
{
    const dialogs::PropertyPage* page = sheet.ActivePage();
    if (!page)
        return "<no page>";
    return std::string(page->metaObject()->className()) + " \"" + page->Title().toStdString() + "\"";
}

// Whether the sheet offers the button (shown and enabled), as the user can press it.
bool Offered(const QPushButton* button)
{
    return button && button->isVisible() && button->isEnabled();
}

// Answers the wizard as it opens.
using Walk = std::function<void(PropertySheet&)>;

// One wizard as the user's command opens it.
struct WizardCase {
    std::string name;
    // Runs the command with `walk` waiting for the wizard; whether the wizard opened.
    std::function<bool(const Walk&)> open;
    // What the user enters on the active page before pressing Next there (`backs`: the Backs
    // pressed so far on this run).
    std::function<void(PropertySheet&, int backs)> fill;
    // The wizard asks before it is cancelled ("Cancel New Field Creation"): the user answers Yes.
    bool asksBeforeCancel = false;
};

// What one run along a path came to.
struct RunResult {
    bool opened = false;
    bool closed = false;
    int nexts = 0;                  // the Next presses that moved the wizard on
    std::vector<std::string> pages; // the page after each press, the first page first
    std::string problem;            // a press that was not offered or did not move without a word
    std::string refusal;            // a press that a page refused with a box
};

std::string Trail(const RunResult& result)
{
    std::ostringstream out;
    for (const std::string& page : result.pages)
        out << "\n  " << page;
    return out.str();
}

class EveryWizardPath : public userpath::UserPathTest {
protected:
    // Opens the wizard and presses the moves (each Next after the case's entries), then ends it.
    // probe: press Next until it is no longer offered or does not move on, and end there.
    RunResult RunPath(const WizardCase& c, const Moves& moves, Ending ending, bool probe = false)
    {
        RunResult result;
        const Walk walk = [&](PropertySheet& sheet) {
            result.opened = true;
            result.pages.push_back(Describe(sheet));
            int backs = 0;
            const auto press = [&](char move) {
                const dialogs::PropertyPage* from = sheet.ActivePage();
                if (move == 'N' && c.fill)
                    c.fill(sheet, backs);
                QPushButton* button = move == 'N' ? sheet.NextButton() : sheet.BackButton();
                if (!Offered(button)) {
                    // After a Back the user may have chosen what has fewer pages: the path ends there.
                    const std::string what =
                        std::string(move == 'N' ? "Next" : "Back") + " not offered on " + Describe(sheet);
                    if (!probe && backs > 0)
                        result.refusal = what + " after the choice made on the way back";
                    else if (!probe)
                        result.problem = what;
                    return false;
                }
                const std::size_t boxes = Dialogs().Boxes().size();
                userpath::Click(button);
                result.pages.push_back(Describe(sheet));
                if (sheet.ActivePage() == from && !probe) {
                    // A page that refuses to be left says why; the path ends there.
                    const std::string what =
                        std::string(move == 'N' ? "Next" : "Back") + " stayed on " + Describe(sheet);
                    if (Dialogs().Boxes().size() > boxes)
                        result.refusal = what + " with \"" + Dialogs().Boxes().back().title + "\"";
                    else
                        result.problem = what + " without a word";
                    return false;
                }
                if (sheet.ActivePage() == from)
                    return false;
                if (move == 'B')
                    ++backs;
                else
                    ++result.nexts;
                return true;
            };
            if (probe) {
                constexpr int kMostPages = 20;
                for (int i = 0; i < kMostPages && press('N'); ++i) {
                }
            } else {
                for (char move : moves)
                    if (!press(move))
                        break;
            }
            if (c.asksBeforeCancel)
                Dialogs().QueueAnswer(dialogs::DialogServices::Answer::Yes);
            result.closed = End(sheet, ending);
        };
        EXPECT_TRUE(c.open(walk));
        EXPECT_TRUE(WaitUntilIdle());
        return result;
    }

    // The case's wizard over every path, ended with Cancel and with Escape on the page each reaches.
    void WalkEveryPath(const WizardCase& c, int leastPages = 2)
    {
        SCOPED_TRACE(c.name);
        const userpath::PortfolioSnapshot first = SnapshotPortfolio();
        Dialogs().Clear();
        const RunResult probe = RunPath(c, {}, Ending::Cancel, true);
        ASSERT_TRUE(probe.opened);
        ASSERT_GE(probe.nexts + 1, leastPages) << "the pages reached:" << Trail(probe) << Boxes();
        EXPECT_TRUE(probe.closed);
        EXPECT_TRUE(NothingStored(first, SnapshotPortfolio()));
        m_log << c.name << ": " << (probe.nexts + 1) << " pages:" << Trail(probe) << "\n";
        for (const Moves& path : PathsOver(probe.nexts)) {
            for (Ending ending : {Ending::Cancel, Ending::Escape}) {
                SCOPED_TRACE("path \"" + path + "\", then " + (ending == Ending::Cancel ? "Cancel" : "Escape"));
                const userpath::PortfolioSnapshot before = SnapshotPortfolio();
                Dialogs().Clear();
                const RunResult result = RunPath(c, path, ending);
                ASSERT_TRUE(result.opened);
                EXPECT_TRUE(result.problem.empty()) << result.problem << "; the pages:" << Trail(result);
                EXPECT_TRUE(result.closed) << "the wizard stayed open on" << Trail(result) << Boxes();
                EXPECT_TRUE(NothingStored(before, SnapshotPortfolio()));
                if (!result.refusal.empty())
                    m_log << "  path " << path << ": " << result.refusal << "\n";
                ++m_runs;
            }
        }
    }

    // The boxes shown since the run began.
    std::string Boxes()
    {
        std::string shown = "\nboxes:";
        for (const auto& box : Dialogs().Boxes())
            shown += "\n  " + box.title + ": " + box.text;
        return shown;
    }

    void TearDown() override
    {
        if (!m_log.str().empty())
            std::cout << m_log.str() << m_runs << " runs\n";
        UserPathTest::TearDown();
    }

    // A wizard that the command opens directly.
    template <class Sheet> static std::function<bool(const Walk&)> Opens(std::function<bool()> command)
    {
        return [command](const Walk& walk) { return OpensWith<Sheet>(command, walk); };
    }
    template <class Sheet> static bool OpensWith(const std::function<bool()>& command, const Walk& walk)
    {
        const userpath::DialogWatch watch = Watch<Sheet>(walk);
        return command() && watch.Ran();
    }
    template <class Sheet> static userpath::DialogWatch Watch(const Walk& walk)
    {
        return userpath::WatchForWindow([](QWidget* candidate) -> QWidget* { return dynamic_cast<Sheet*>(candidate); },
                                        [walk](QWidget& window) { walk(dynamic_cast<Sheet&>(window)); });
    }

    // The frame's Add New Field on the series clicked in the pane, as each new-field row opens it.
    std::function<bool(const Walk&)> AddNewFieldOn(long series, long group)
    {
        return Opens<dialogs::CNewFieldSheet>(
            [this, series, group] { return ClickPortfolioRow(series, group) && Trigger(app::kCmdAddNewField); });
    }
    // Every kind of the new-field wizard's first page, with the name its rows take.
    static const std::vector<std::pair<int, const char*>>& NewFieldKinds()
    {
        static const std::vector<std::pair<int, const char*>> kinds = {
            {dialogs::kWizardAlert, "alert"},
            {dialogs::kWizardCalculation, "calculation"},
            {dialogs::kWizardCommittee, "committee"},
            {dialogs::kWizardManual, "manual data"},
            {dialogs::kWizardOptimalSignal, "optimal signal"},
            {dialogs::kWizardPrediction, "prediction"},
            {dialogs::kWizardSignalAnalysis, "signal analysis"},
            {dialogs::kWizardQuantiset, "quantiset"},
            {dialogs::kWizardEntryExit, "entry/exit system"},
        };
        return kinds;
    }

    std::ostringstream m_log;
    int m_runs = 0;

    std::string WriteTextFile(const std::string& name, const std::string& text)
    {
        const userpath::fs::path folder = Scratch() / "wizard-files";
        userpath::fs::create_directories(folder);
        const userpath::fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
};

// The user's report: a file chosen, on to Start Import, Back to the files, "View text file import
// options" ticked, Next to the file's Verify page, then Cancel or Escape.
TEST_F(EveryWizardPath, TheImportWizardEndsOnItsVerifyPageReachedAgainAfterBack)
{
    const std::string file = WriteTextFile("ABC.csv", "Date,Close\n01/06/2025,10\n01/07/2025,11\n");
    for (Ending ending : {Ending::Cancel, Ending::Escape}) {
        SCOPED_TRACE(ending == Ending::Cancel ? "Cancel" : "Escape");
        const userpath::PortfolioSnapshot before = SnapshotPortfolio();
        bool closed = false;
        QString verifyTitle;
        const auto watch = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
            ASSERT_TRUE(userpath::Click(sheet.TypePage()->FilesRadio()));
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.FilePage());
            Dialogs().QueueChoice(file);
            ASSERT_TRUE(userpath::Click(sheet.FilePage()->SelectNewButton()));
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.StartPage());
            ASSERT_TRUE(userpath::Click(sheet.BackButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.FilePage());
            ASSERT_TRUE(userpath::Click(sheet.FilePage()->ViewOptionsBox()));
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.TextPage());
            verifyTitle = sheet.windowTitle();
            closed = End(sheet, ending);
        });
        ASSERT_TRUE(Trigger(app::kCmdImportData));
        ASSERT_TRUE(watch.Ran());
        EXPECT_EQ(verifyTitle, "Import Data Wizard: Verify Text File Format: ABC.csv");
        EXPECT_TRUE(closed);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_TRUE(NothingStored(before, SnapshotPortfolio()));
    }
}

using W = views::CPortfolioTreeWindow;

// The import wizard's branches: files (with the file page's two options as given, or "View text
// file import options" ticked only once the user has come back to the page), a group update of a
// group imported from a text file, and a download.
TEST_F(EveryWizardPath, TheImportWizardOnEveryPathOfEachBranch)
{
    const std::string file = WriteTextFile("ABC.csv", "Date,Close\n01/06/2025,10\n01/07/2025,11\n");
    const auto files = [this, file](bool viewText, bool selectItems, bool viewTextAfterBack) {
        return [=, this](PropertySheet& s, int backs) {
            auto& sheet = dynamic_cast<dialogs::CImportSheet&>(s);
            if (sheet.ActivePage() == sheet.TypePage()) {
                userpath::Click(sheet.TypePage()->FilesRadio());
            } else if (sheet.ActivePage() == sheet.FilePage()) {
                dialogs::CImportFilePage& page = *sheet.FilePage();
                if (page.FileList()->count() == 0) {
                    Dialogs().QueueChoice(file);
                    userpath::Click(page.SelectNewButton());
                }
                if (page.ViewOptionsBox()->isChecked() != (viewText || (viewTextAfterBack && backs > 0)))
                    userpath::Click(page.ViewOptionsBox());
                if (page.SelectItemsBox()->isChecked() != selectItems)
                    userpath::Click(page.SelectItemsBox());
            }
        };
    };
    const auto import = Opens<dialogs::CImportSheet>([this] { return Trigger(app::kCmdImportData); });
    WalkEveryPath({"files", import, files(false, false, false)}, 3);
    WalkEveryPath({"files, the text options ticked after a Back", import, files(false, false, true)}, 3);
    WalkEveryPath({"files, the text options ticked", import, files(true, false, false)}, 4);
    WalkEveryPath({"files, individual items ticked", import, files(false, true, false)}, 4);
    WalkEveryPath({"files, both options ticked", import, files(true, true, false)}, 5);

    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    ASSERT_GT(ImportTextSeries("ABC", "Date,Close\n01/06/2025,10\n01/07/2025,11\n", tech), 0);
    {
        // A bar more in the file the series came from, written later: the group has an update.
        const userpath::fs::path source = Scratch() / "import" / "ABC.csv";
        const auto written = userpath::fs::last_write_time(source);
        std::ofstream(source, std::ios::binary) << "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n";
        userpath::fs::last_write_time(source, written + std::chrono::hours(1));
    }
    const auto updateTech = Opens<dialogs::CImportSheet>(
        [this, tech] { return ClickPortfolioRow(0, tech) && Trigger(app::kCmdImportData); });
    const auto kind = [](QRadioButton* (dialogs::CImportTypePage::*radio)() const) {
        return [radio](PropertySheet& s, int) {
            auto& sheet = dynamic_cast<dialogs::CImportSheet&>(s);
            if (sheet.ActivePage() == sheet.TypePage())
                userpath::Click((sheet.TypePage()->*radio)());
        };
    };
    // The series is not marked to update with its group: the update includes it (Update Options...).
    const auto update = [this](PropertySheet& s, int) {
        auto& sheet = dynamic_cast<dialogs::CImportSheet&>(s);
        if (sheet.ActivePage() != sheet.TypePage())
            return;
        userpath::Click(sheet.TypePage()->UpdateRadio());
        const userpath::DialogWatch options =
            WhenOpens<dialogs::CImportUpdateDialog>([](dialogs::CImportUpdateDialog& d) {
                if (!d.IncludeBox()->isChecked())
                    userpath::Click(d.IncludeBox());
                d.accept();
            });
        userpath::Click(sheet.TypePage()->UpdateOptionsButton());
        EXPECT_TRUE(options.Ran());
    };
    WalkEveryPath({"an update of a group imported from a text file", updateTech, update}, 2);
    WalkEveryPath({"a download", import, kind(&dialogs::CImportTypePage::DownloadRadio)}, 2);
}

// The new-field wizard of each kind, chosen on its first page as the frame's Add New Field opens it.
TEST_F(EveryWizardPath, TheNewFieldWizardOnEveryPathOfEachKind)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    const long abc = ImportTextSeries("ABC", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n", tech);
    ASSERT_GT(abc, 0);
    const auto open = AddNewFieldOn(abc, tech);
    const auto& kinds = NewFieldKinds();
    for (const auto& [kind, name] : kinds) {
        WalkEveryPath({std::string("Add New Field, ") + name, open,
                       [kind](PropertySheet& sheet, int) {
                           if (auto* type = dynamic_cast<dialogs::CNewFieldTypePage*>(sheet.ActivePage()))
                               userpath::Click(type->Option(kind));
                       },
                       true});
    }
}

// The same wizard with another kind chosen once the user has come back to the first page: the pages
// of the first kind, kept by the sheet, must not reach what the first kind's edit held.
TEST_F(EveryWizardPath, TheNewFieldWizardOnEveryPathWithAnotherKindAfterBack)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    const long abc = ImportTextSeries("ABC", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n", tech);
    ASSERT_GT(abc, 0);
    const auto open = AddNewFieldOn(abc, tech);
    // Each kind, then the next one in the first page's list after a Back.
    const auto& kinds = NewFieldKinds();
    std::vector<std::pair<std::pair<int, const char*>, std::pair<int, const char*>>> switches;
    for (std::size_t at = 0; at < kinds.size(); ++at)
        switches.push_back({kinds[at], kinds[(at + 1) % kinds.size()]});
    for (const auto& [firstKind, thenKind] : switches) {
        const int first = firstKind.first;
        const int then = thenKind.first;
        WalkEveryPath(
            {std::string("Add New Field, ") + firstKind.second + ", then " + thenKind.second + " after a Back", open,
             [first, then](PropertySheet& sheet, int backs) {
                 if (auto* type = dynamic_cast<dialogs::CNewFieldTypePage*>(sheet.ActivePage()))
                     userpath::Click(type->Option(backs > 0 ? then : first));
             },
             true});
    }
}

// The split wizard, the Solution Service's registration, the correlation wizard of a field without
// an analysis, and the wizard of a new definition of each kind from its Define browser.
TEST_F(EveryWizardPath, TheOtherWizardsOnEveryPath)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    const long abc =
        ImportTextSeries("ABC", "Date,Close,Volume\n01/06/2025,10,100\n01/07/2025,11,110\n01/08/2025,12,120\n", tech);
    ASSERT_GT(abc, 0);

    WalkEveryPath({"Adjust For Stock Split",
                   Opens<dialogs::CSplitAdjustSheet>(
                       [this, abc, tech] { return ChoosePaneMenuItem(abc, tech, W::kCmdSplitAdjust); }),
                   {}});

    WalkEveryPath({"Register for the Solution Service",
                   Opens<dialogs::CServiceSheet>([this] { return Trigger(app::kCmdUpdateSolutionService); }),
                   [](PropertySheet& sheet, int) {
                       if (auto* terms = dynamic_cast<dialogs::CServiceTermsPage*>(sheet.ActivePage());
                           terms && !terms->AcceptBox()->isChecked())
                           userpath::Click(terms->AcceptBox());
                   },
                   true},
                  2);

    userpath::DialogWatch fieldSheet;
    const auto correlation = [this, abc, tech, &fieldSheet](const Walk& walk) {
        userpath::DialogWatch sheet;
        const userpath::DialogWatch chooser =
            WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
                QTreeWidgetItem* close = dialog.Tree()->FindItem("Close");
                if (!close) {
                    ADD_FAILURE() << "no Close to analyse";
                    dialog.reject();
                    return;
                }
                dialog.Tree()->setCurrentItem(close);
                sheet = Watch<dialogs::CCorrAnalysisSheet>(walk);
                // A field's sheet that follows the analysis is closed as it opens.
                fieldSheet = WhenOpens<dialogs::CEditFieldSheet>(
                    [](dialogs::CEditFieldSheet& edit) { static_cast<QDialog&>(edit).reject(); }, 5s);
                dialog.OkButton()->click();
            });
        const bool chosen = ChoosePaneMenuItem(abc, tech, W::kCmdAnalyzeCorrelations);
        return chosen && chooser.Ran() && sheet.Ran();
    };
    WalkEveryPath({"Analyze Correlations of a field without an analysis", correlation,
                   [](PropertySheet& sheet, int) {
                       auto* fields = dynamic_cast<dialogs::CCorrFieldsPage*>(sheet.ActivePage());
                       if (!fields || fields->List()->count() > 0)
                           return;
                       if (QTreeWidgetItem* volume = fields->Tree()->FindItem("Volume")) {
                           fields->Tree()->setCurrentItem(volume);
                           userpath::ChooseItem(fields->Preprocessing(), "None");
                           userpath::Click(fields->AddButton());
                       }
                   }},
                  2);

    const auto definition = [this](int command) {
        return [this, command](const Walk& walk) {
            bool opened = false;
            const userpath::DialogWatch browser =
                WhenOpens<CFunctionDefSelectDialog>([&](CFunctionDefSelectDialog& dialog) {
                    QTreeWidget* groups = dialog.Handler()->GroupList();
                    if (groups->topLevelItemCount() > 0 && !groups->currentItem()) {
                        QTreeWidgetItem* first = groups->topLevelItem(0);
                        QTest::mouseClick(groups->viewport(), Qt::LeftButton, Qt::NoModifier,
                                          groups->visualItemRect(first).center());
                    }
                    const userpath::DialogWatch sheet = Watch<CDefinitionSheet>(walk);
                    userpath::Click(dialog.Button("newDefinition"));
                    opened = sheet.Ran();
                    userpath::Click(userpath::ButtonNamed(dialog, "Close"));
                });
            return Trigger(command) && browser.Ran() && opened;
        };
    };
    const auto names = [](PropertySheet& sheet, int) {
        auto* page = dynamic_cast<CFunctionDefNamePage*>(sheet.ActivePage());
        if (page && page->DisplayNameEdit()->text().isEmpty()) {
            userpath::TypeInto(page->DisplayNameEdit(), "Walked");
            userpath::TypeInto(page->ShortNameEdit(), "Walked");
        }
    };
    for (const auto& [command, name] : std::vector<std::pair<int, const char*>>{
             {app::kCmdDefineFunctions, "Define Functions, New..."},
             {app::kCmdDefineEntryExitSystems, "Define Entry/Exit Systems, New..."},
             {app::kCmdDefineAlertDefinitions, "Define Alerts, New..."},
             {app::kCmdDefineQuantisets, "Define Quantisets, New..."}})
        WalkEveryPath({name, definition(command), names, true});
}

} // namespace everywizardpath
