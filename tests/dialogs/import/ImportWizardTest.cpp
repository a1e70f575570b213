// The import wizard over a real portfolio: a file import from the first page to Finish, queued and
// run by the import manager; the text-format page shown for a file that does not validate; the
// tree page's checks; the update options and their stored flags.

#include "ScriptedDialogs.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSelectPage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportSourcePage.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTextPage.h"
#include "dialogs/import/ImportTreePage.h"
#include "dialogs/import/ImportTypePage.h"
#include "import/ImportFixture.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"
#include "support/FixedGroupChooser.h"
#include "support/RecordingSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <map>

namespace {

using dialogs::CImportSheet;
using dialogs::PropertySheet;
using dialogs::test::ScriptedDialogs;

// Adds no members of its own: the settings map and the chosenGroup that the tests reach into come
// from its bases. Each instance starts its own store, so a test that needs clean settings makes a
// new one.
class MemoryWizardServices : public dialogs::ImportWizardServices,
                             public testsupport::RecordingSettings,
                             public testsupport::FixedGroupChooser {};

// The program's side of the import manager: the wizard, driven by the test's script.
class ScriptedHost : public ImportManagerHost {
public:
    // The sheet lives on the stack for this one call, so drive must finish all its work with the
    // pages before it returns. True from drive becomes 1, which the manager takes as finished;
    // false becomes 2, and its RunImportWizard then returns false.
    int RunImportWizard(CImportRequest& request) override
    {
        CImportSheet sheet(nullptr, &request, boxes, &services);
        sheet.show();
        // drive has to be set before the manager runs the wizard, since calling an empty
        // std::function throws.
        return drive(sheet) ? 1 : 2;
    }

    // The sheet asks through these boxes, so a script queues its answers here and not in the
    // m_boxes of the test class.
    ScriptedDialogs boxes;
    MemoryWizardServices services;
    std::function<bool(CImportSheet&)> drive;
};

class ImportWizardTest : public importtest::PortfolioFixture {
protected:
    // Gives the closes of a ticker as one string in date order, one value to a line, so a whole
    // import is checked with one comparison. An id below 1 gives a marker text instead of a query
    // on a table that does not exist, and the failed comparison then names the cause.
    std::string closes(const std::string& ticker)
    {
        const long id = m_db.FindOrAddSeries(ticker, 0x20001, false);
        return id < 1 ? "<no series>"
                      : rows("SELECT [Close] FROM [Data Series:" + std::to_string(id) + "] ORDER BY [Date]");
    }
    // The request goes to a sheet as a raw pointer. The tests hold it in a variable declared
    // before the sheet, so that it is destroyed after the sheet.
    std::unique_ptr<CImportRequest> newRequest() { return std::make_unique<CImportRequest>(1, &m_db); }

    // For the tests that build their sheet themselves; those that go through the manager use the
    // boxes of their ScriptedHost.
    ScriptedDialogs m_boxes;
    MemoryWizardServices m_wizardServices;
};

// The script runs inside the manager's RunImportWizard call, so its captured references stay
// valid. It must return a bool, which rules out the ASSERT macros with their plain return; every
// check in it is an EXPECT and the steps go on after a failure.
TEST_F(ImportWizardTest, AFileImportGoesFromTheFirstPageToFinishAndIsQueued)
{
    const std::string file = writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n01/03/2003,2\n");
    ScriptedHost host;
    host.drive = [&](CImportSheet& sheet) {
        dialogs::CImportTypePage* type = sheet.TypePage();
        EXPECT_EQ(sheet.ActivePage(), type);
        // An empty group and no data source leave only the files.
        EXPECT_FALSE(type->UpdateRadio()->isEnabled());
        // Compare the update test below, where a series imported into the group first makes the
        // update choice available.
        EXPECT_FALSE(type->DownloadRadio()->isEnabled());
        EXPECT_TRUE(type->FilesRadio()->isChecked());
        EXPECT_FALSE(type->NoteLabel()->text().isEmpty());
        EXPECT_TRUE(sheet.PressNext());

        dialogs::CImportFilePage* files = sheet.FilePage();
        EXPECT_EQ(sheet.ActivePage(), files);
        EXPECT_EQ(sheet.WizardButtons(), PropertySheet::WizardBack) << "no file, no Next";
        // The answer has to be queued before the handler runs, because the handler asks for the
        // file and uses the reply within the same call.
        host.boxes.QueueChoice(file);
        files->OnSelectNewFiles();
        EXPECT_FALSE(files->AddFile(QString::fromStdString(file).toUpper().toStdString(), foundation::DateTime(0.0), 0))
            << "the same file in other letters is listed once";
        EXPECT_EQ(files->FileList()->count(), 1);
        EXPECT_EQ(sheet.WizardButtons(), PropertySheet::WizardBack | PropertySheet::WizardNext);

        // The text file validates and the choice needs no tree: both pages pass themselves over.
        EXPECT_TRUE(sheet.PressNext());
        EXPECT_EQ(sheet.ActivePage(), sheet.StartPage());
        QTreeWidget* summary = sheet.StartPage()->Summary();
        EXPECT_EQ(summary->topLevelItemCount(), 1);
        // The count was checked with EXPECT, which does not stop the script, so the row is guarded
        // here before it is dereferenced.
        if (summary->topLevelItemCount() == 1) {
            // The ticker comes from the file name: aaa.txt has no symbol column and is listed as
            // AAA, the name the closes are looked up by later.
            EXPECT_EQ(summary->topLevelItem(0)->text(0), "AAA");
            EXPECT_EQ(summary->topLevelItem(0)->text(2), "aaa.txt");
        }
        EXPECT_EQ(sheet.WizardButtons(), PropertySheet::WizardBack | PropertySheet::WizardFinish);
        // The result of Finish becomes the result of the script, so a refused Finish reaches the
        // manager as a cancelled wizard.
        return sheet.PressFinish();
    };
    CImportManager manager(nullptr, &m_db, &host);
    ASSERT_TRUE(manager.RunImportWizard(1)) << ::testing::PrintToString(host.boxes.Titles());
    // RunImportWizard returns once the import is queued. The series and the messages are complete
    // only after the worker has run, so this wait must come before the checks that read them.
    manager.WaitForWorker();
    EXPECT_EQ(closes("AAA"), "1.0\n2.0\n") << ::testing::PrintToString(messages());
    EXPECT_EQ(messages(foundation::kMessageInfo), std::vector<std::string>{"aaa.txt - Import successful."});
    // One box is allowed for the whole run; a warning raised by some page on the way would make it
    // two. The titles are printed to show which one it was.
    EXPECT_TRUE(host.boxes.Boxes().size() == 1) << ::testing::PrintToString(host.boxes.Titles());

    // The same manager calls the same host again with a new script. A successful Cancel is turned
    // into false, so the host returns 2.
    host.drive = [](CImportSheet& sheet) { return !sheet.PressCancel(); };
    EXPECT_FALSE(manager.RunImportWizard(1)) << "Cancel queues nothing";
    EXPECT_TRUE(manager.Shutdown(0, false));
}

// One visit to the file dialog returns both paths. Each file becomes its own series, named after
// its file, and one Finish queues them both.
TEST_F(ImportWizardTest, SeveralFilesChosenAtOnceAreAllImported)
{
    const std::string first = writeFile("ddd.txt", "Date,Close\n01/02/2003,4\n01/03/2003,5\n");
    const std::string second = writeFile("eee.txt", "Date,Close\n01/02/2003,6\n");
    ScriptedHost host;
    // Filled inside the script and compared after the run, because the sheet and its list are gone
    // by then.
    std::vector<std::string> listed;
    host.drive = [&](CImportSheet& sheet) {
        EXPECT_TRUE(sheet.PressNext());
        dialogs::CImportFilePage* files = sheet.FilePage();
        EXPECT_EQ(sheet.ActivePage(), files);
        host.boxes.QueueChoice(first + "\n" + second); // both picked in the one open-file dialog
        // A real click, where the test above calls the handler directly, so the connection from
        // the button to the handler is covered too.
        QTest::mouseClick(files->SelectNewButton(), Qt::LeftButton);
        for (int i = 0; i < files->FileList()->count(); ++i)
            listed.push_back(files->FileList()->item(i)->text().toStdString());
        EXPECT_TRUE(sheet.PressNext());
        EXPECT_EQ(sheet.ActivePage(), sheet.StartPage());
        return sheet.PressFinish();
    };
    CImportManager manager(nullptr, &m_db, &host);
    ASSERT_TRUE(manager.RunImportWizard(1)) << ::testing::PrintToString(host.boxes.Titles());
    manager.WaitForWorker();
    // The list keeps the order in which the dialog returned the files.
    EXPECT_EQ(listed, (std::vector<std::string>{first, second}));
    EXPECT_EQ(closes("DDD"), "4.0\n5.0\n");
    EXPECT_EQ(closes("EEE"), "6.0\n");
    EXPECT_TRUE(manager.Shutdown(0, false));
}

// The good file is listed first and is passed over; the page stops at the second one, which fails.
// The pages are driven directly here, without a manager, so nothing is imported.
TEST_F(ImportWizardTest, TheTextPageShowsAFileThatDoesNotValidateAndTakesCorrections)
{
    // Semicolons the analysis cannot see past a header of one word: the user sets them.
    const std::string good = writeFile("bbb.txt", "Date,Close\n01/02/2003,3\n");
    const std::string bad = writeFile("ccc.txt", "Date;Close\nx;y\n");
    auto request = newRequest();
    CImportSheet sheet(nullptr, request.get(), m_boxes, &m_wizardServices);
    sheet.show();
    sheet.TypePage()->SetImportKind(CImportSheet::kKindFiles);
    ASSERT_TRUE(sheet.PressNext());
    sheet.FilePage()->AddFile(good, foundation::DateTime(0.0), 0);
    sheet.FilePage()->AddFile(bad, foundation::DateTime(0.0), 0);
    // AddFile is called without the page's own file selection, so the controls are brought up to
    // date by hand before Next is pressed.
    sheet.FilePage()->UpdateControls();
    ASSERT_TRUE(sheet.PressNext());

    dialogs::CImportTextPage* text = sheet.TextPage();
    // An ASSERT, because the lines below work on the text page's current file and mean nothing if
    // another page is active.
    ASSERT_EQ(sheet.ActivePage(), text) << "the failing file is shown";
    ASSERT_NE(text->CurrentFile(), nullptr);
    EXPECT_EQ(text->CurrentFile()->GetText(), bad);
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_NE(m_boxes.Boxes().back().text.find("will be displayed"), std::string::npos) << m_boxes.Boxes().back().text;
    EXPECT_NE(text->Title().toStdString().find("ccc.txt"), std::string::npos);

    // A typed word applies its first letter; the fixed-width choice empties the delimiter.
    text->OnFieldDelimiterText("tab");
    // The word is not understood as a name: "tab" gives the letter t and not a tab character.
    EXPECT_EQ(text->Validator().GetFieldDelimiter(), "t");
    text->OnFixedWidth();
    EXPECT_TRUE(text->Validator().GetFieldDelimiter().empty());
    EXPECT_TRUE(text->FixedRadio()->isChecked());
    // A delimiter chosen after fixed width takes effect again. The validator gets just the ";" of
    // the entry, while the combo box keeps the full entry text.
    text->OnFieldDelimiterText("; <semi>");
    EXPECT_EQ(text->Validator().GetFieldDelimiter(), ";");
    EXPECT_EQ(text->DelimiterCombo()->currentText(), "; <semi>");
    text->OnLinesToSkip(-3);
    EXPECT_EQ(text->Validator().GetLinesToSkip(), 0) << "a negative count becomes 0";
}

// The user's wizard reads the whole file when the text page is left, as before: a fault far
// below the first lines (that a client's queued import finds only on the worker) keeps the user
// on the page with its reason at once.
TEST_F(ImportWizardTest, TheWizardFindsAFaultFarDownTheFileBeforeItQueuesTheImport)
{
    std::string text = "Date,Time,Close\n";
    char line[32];
    // Writes 390 one-minute rows to a day, from 0900 to 1529. Row 1999 has i / 390 = 5 and minute
    // 49, so it reads 01/07/2003,0949. Each row is 21 characters and fits the 32-byte buffer with
    // its terminator.
    for (int i = 0; i < 2000; ++i) {
        const int minute = i % 390;
        std::snprintf(line, sizeof line, "01/%02d/2003,%02d%02d,10.5\n", 2 + i / 390, 9 + minute / 60, minute % 60);
        text += line;
    }
    // The last row is the bad one. Its date still follows the others, so the order is right, but
    // its time is the single digit 9 where the other rows have four digits.
    const std::string file = writeFile("far.csv", text + "02/01/2003,9,10.5\n");
    auto request = newRequest();
    CImportSheet sheet(nullptr, request.get(), m_boxes, &m_wizardServices);
    sheet.show();
    sheet.TypePage()->SetImportKind(CImportSheet::kKindFiles);
    ASSERT_TRUE(sheet.PressNext());
    sheet.FilePage()->AddFile(file, foundation::DateTime(0.0), 0);
    sheet.FilePage()->UpdateControls();
    // Next succeeds, since it does leave the file page; the fault shows in where it lands, on the
    // text page and not on the start page.
    ASSERT_TRUE(sheet.PressNext());
    ASSERT_EQ(sheet.ActivePage(), sheet.TextPage()) << "the file is shown with its fault";
    ASSERT_FALSE(m_boxes.Boxes().empty());
    // rfind with position 0 can match only at the start, so this is a "begins with" test. The
    // detailed reason that follows in the message is left open.
    EXPECT_EQ(m_boxes.Boxes().back().text.rfind("An error occurred processing \"far.csv\".\n\nA working copy of the "
                                                "file could not be created.",
                                                0),
              0u)
        << m_boxes.Boxes().back().text;
}

// Both files are called ddd.txt, in different folders, so they are two entries in the file list
// but lead to the same series name. The test goes from both checked, to none, to one, and only the
// last lets Next through.
TEST_F(ImportWizardTest, TheTreePageRefusesDuplicatesAndAnEmptyChoice)
{
    const std::string first = writeFile("one/ddd.txt", "Date,Close\n01/02/2003,1\n");
    const std::string second = writeFile("two/ddd.txt", "Date,Close\n01/03/2003,2\n");
    auto request = newRequest();
    // Held by pointer so that the test can destroy the sheet at a chosen moment and count the
    // boxes afterwards. The request is declared earlier and outlives it.
    auto owned = std::make_unique<CImportSheet>(nullptr, request.get(), m_boxes, &m_wizardServices);
    CImportSheet& sheet = *owned;
    sheet.show();
    sheet.TypePage()->SetImportKind(CImportSheet::kKindFiles);
    ASSERT_TRUE(sheet.PressNext());
    sheet.FilePage()->AddFile(first, foundation::DateTime(0.0), 0);
    sheet.FilePage()->AddFile(second, foundation::DateTime(0.0), 0);
    // This box is what brings up the tree page; without it the wizard passes the page over when
    // the files validate, as in the first test.
    sheet.FilePage()->SelectItemsBox()->setChecked(true);
    sheet.FilePage()->UpdateControls();
    ASSERT_TRUE(sheet.PressNext());
    ASSERT_EQ(sheet.ActivePage(), sheet.TreePage());

    EXPECT_FALSE(sheet.PressNext());
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().title, "Duplicate Names");

    // With nothing checked there is no duplicate left to report, so the second refusal has to come
    // from the check for an empty choice.
    sheet.TreePage()->OnUncheckAll();
    EXPECT_FALSE(sheet.PressNext());
    EXPECT_EQ(m_boxes.Boxes().back().title, "No Data Selected");
    EXPECT_NE(m_boxes.Boxes().back().text.find("at least one item is selected"), std::string::npos);

    // One of the two chosen: the start page lists it.
    CImportDataTreeNode* firstFile = request->GetTree()->GetFirstChild();
    // The check is set on the widget item that belongs to the node, as a user would do it. The
    // second ddd.txt stays unchecked, so the name occurs once.
    sheet.TreePage()->SetItemCheck(dialogs::CCheckTreeHandler::ItemOf(firstFile), dialogs::kImageChecked);
    EXPECT_TRUE(sheet.PressNext()) << m_boxes.Boxes().back().title;
    EXPECT_EQ(sheet.ActivePage(), sheet.StartPage());
    EXPECT_EQ(sheet.StartPage()->Summary()->topLevelItemCount(), 1);

    // Taking the sheet down enters no other page: no check runs, no box appears.
    const size_t boxes = m_boxes.Boxes().size();
    // Clearing the checks prepares the trap: if destroying the sheet ran the tree page's check, it
    // would raise "No Data Selected" and the count would grow.
    sheet.TreePage()->OnUncheckAll();
    // The reference named sheet is dead from here on; the last check uses m_boxes alone.
    owned.reset();
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
}

// The parts depend on their order: first how stored options load, then a real import that makes an
// update possible, then the options dialog, where each step starts from the state and settings the
// step before it left behind.
TEST_F(ImportWizardTest, UpdateOptionsAreSummarisedAndKeptOnlyWithTheirKeepBit)
{
    struct Stored {
        const char* flags;
        const char* overwrite;
        bool include;
        long bars;
    };
    // The first two rows differ by 268435456 in the flags and in nothing else. With that bit the
    // stored options are used, here include and 20 bars; without it the 20 is ignored and both
    // start switched off.
    for (const Stored& s :
         {Stored{"268435459", "20", true, 20}, Stored{"3", "20", false, 0}, Stored{"", "", false, 0}}) {
        MemoryWizardServices services;
        // A key is written only for a text that is not empty, so a row can also stand for a
        // setting that was never stored.
        if (*s.flags)
            services.settings[CImportSheet::kUpdateFlagsKey] = s.flags;
        if (*s.overwrite)
            services.settings[CImportSheet::kOverwriteKey] = s.overwrite;
        auto request = newRequest();
        CImportSheet sheet(nullptr, request.get(), m_boxes, &services);
        // The state is read before show() is called, so the options must already be loaded when
        // the sheet is constructed.
        EXPECT_EQ(sheet.State().includeUnmarked, s.include) << s.flags;
        EXPECT_EQ(sheet.State().overwriteBars, s.bars) << s.flags;
    }

    // A series imported into the group makes an update possible.
    {
        // Imports straight from code, with no host and no wizard. The manager is finished and shut
        // down inside this block, so the series is in the group before the sheet below looks at
        // it.
        CImportManager manager(nullptr, &m_db);
        ASSERT_TRUE(manager.ImportDataFromFile(1, {writeFile("xyz.txt", "Date,Close\n01/02/2003,1\n")}, false, 0));
        manager.WaitForWorker();
        EXPECT_TRUE(manager.Shutdown(0, false));
    }
    auto request = newRequest();
    CImportSheet sheet(nullptr, request.get(), m_boxes, &m_wizardServices);
    sheet.show();
    dialogs::CImportTypePage* type = sheet.TypePage();
    ASSERT_TRUE(type->UpdateRadio()->isEnabled());
    type->UpdateRadio()->setChecked(true);
    struct Summary {
        bool include;
        long bars;
        const char* text;
    };
    // A single bar takes the singular "Bar", and -1 stands for all bars.
    for (const Summary& s : {Summary{false, 1, "Update Options\n---------------------------\nOverwrite 1 Bar\n"},
                             Summary{true, -1,
                                     "Update Options\n---------------------------\nInclude All Data\n"
                                     "Overwrite All Bars\n"},
                             Summary{false, 0, ""}}) {
        type->SetUpdateOptions(s.include, s.bars, false);
        EXPECT_EQ(type->SummaryLabel()->text().toStdString(), s.text);
    }

    struct Preselect {
        const char* stored;
        const char* chosen;
    };
    // The stored count is rounded up to the next entry on offer: 3 selects 5 bars, and the 7 used
    // below selects 10. A count above the entries, such as 2000, and the negative -1 select all
    // data; text that is no number selects the last bar.
    for (const Preselect& p : {Preselect{"abc", "Last Bar"}, Preselect{"3", "Last 5 Bars"},
                               Preselect{"2000", "All Data"}, Preselect{"-1", "All Data"}}) {
        m_wizardServices.settings[CImportSheet::kOverwriteKey] = p.stored;
        dialogs::CImportUpdateDialog dialog(type);
        EXPECT_EQ(dialog.BarsCombo()->currentText().toStdString(), p.chosen) << p.stored;
        EXPECT_FALSE(dialog.BarsCombo()->isEnabled());
    }
    m_wizardServices.settings[CImportSheet::kOverwriteKey] = "7";
    {
        // The stored 7 preselects 10 bars. Accepting with both boxes ticked puts 10 into the
        // sheet's state and, because of the keep box, writes 10 back over the stored 7.
        dialogs::CImportUpdateDialog dialog(type);
        dialog.OverwriteBox()->setChecked(true);
        dialog.KeepBox()->setChecked(true);
        dialog.accept();
    }
    EXPECT_EQ(sheet.State().overwriteBars, 10);
    EXPECT_EQ(m_wizardServices.settings[CImportSheet::kOverwriteKey], "10");
    EXPECT_EQ(sheet.UpdateFlags(), CImportSheet::kUpdateOverwrite | CImportSheet::kUpdateKeepSettings);
    {
        // Starts from the options accepted just above. Switching overwrite off clears the count in
        // the state to 0, but the stored 10 stays for the next time the dialog preselects.
        dialogs::CImportUpdateDialog dialog(type);
        dialog.OverwriteBox()->setChecked(false);
        dialog.accept();
    }
    EXPECT_EQ(sheet.State().overwriteBars, 0);
    EXPECT_EQ(m_wizardServices.settings[CImportSheet::kOverwriteKey], "10")
        << "an unchecked overwrite keeps the setting";

    // The imported series is not marked to update with its group, and its file has not changed
    // since: the update finds nothing to do and keeps the user on the type page, saying why.
    EXPECT_FALSE(sheet.SetImportType(CImportSheet::kKindUpdate));
    // The refused update is undone completely: no choice is left in the request and the type page
    // is the only page.
    EXPECT_EQ(request->GetWizardChoice(), CImportSheet::kKindNone);
    EXPECT_EQ(sheet.PageCount(), 1);
    EXPECT_EQ(m_boxes.Boxes().back().title, "Selected Data is Up-to-Date");
    EXPECT_NE(m_boxes.Boxes().back().text.find("marked to not be updated"), std::string::npos);
    // With unmarked series included, the mark is no longer the obstacle. The update is refused
    // again, and now the text goes on to speak of the series that came from files.
    type->SetUpdateOptions(true, 0, false);
    EXPECT_FALSE(sheet.SetImportType(CImportSheet::kKindUpdate));
    EXPECT_NE(m_boxes.Boxes().back().text.find("\n\nSome data series in this group were imported from files"),
              std::string::npos)
        << m_boxes.Boxes().back().text;
}

// Goes through the source and select pages by activating them directly, because with no source
// configured the Next button would not lead there.
TEST_F(ImportWizardTest, ADownloadNeedsAUsableSourceAndTypedSymbols)
{
    auto request = newRequest();
    CImportSheet sheet(nullptr, request.get(), m_boxes, &m_wizardServices);
    sheet.show();
    ASSERT_TRUE(sheet.SetImportType(CImportSheet::kKindDownload));
    EXPECT_TRUE(request->GetOverwrite()) << "a download always overwrites";
    ASSERT_EQ(sheet.PageCount(), 4);

    // No data-source client is installed here: nothing to choose, no Next.
    ASSERT_TRUE(sheet.SetActivePage(sheet.SourcePage()));
    EXPECT_EQ(sheet.SourcePage()->SourceCombo()->currentText(), "None Configured");
    EXPECT_FALSE(sheet.SourcePage()->SourceCombo()->isEnabled());
    EXPECT_FALSE(sheet.SourcePage()->AmountEdit()->isEnabled()) << "no periodicity, no amount of data";
    EXPECT_EQ(sheet.WizardButtons(), PropertySheet::WizardBack);

    // Typed symbols split at the first separator found; a symbol added again keeps one row.
    dialogs::CImportSelectPage* select = sheet.SelectPage();
    // The comma wins although the semicolon stands earlier in the text, so "msft;x" stays one
    // symbol. The pieces are trimmed and put in capitals, and the empty piece after the last comma
    // is dropped.
    select->SymbolsEdit()->setText(" msft;x, ibm ,");
    select->OnAddSymbols();
    select->SymbolsEdit()->setText("ibm");
    select->OnAddSymbols();
    QTreeWidget* chosen = select->ChosenList();
    ASSERT_EQ(chosen->topLevelItemCount(), 2);
    EXPECT_EQ(chosen->topLevelItem(0)->text(0), "MSFT;X");
    EXPECT_EQ(chosen->topLevelItem(1)->text(0), "IBM");
    EXPECT_EQ(chosen->topLevelItem(1)->text(1), "IBM") << "an unknown symbol is named by itself";
    EXPECT_TRUE(select->SymbolsEdit()->text().isEmpty());

    // The default exchange keeps stock hours: a futures symbol asks first, and No adds nothing.
    ASSERT_TRUE(sheet.SetActivePage(select));
    EXPECT_TRUE(select->ExchangeHoursWarning(1).empty());
    // No answer is queued, and the scripted box then counts as a No.
    EXPECT_FALSE(select->AddChosenSymbol("ESH4", "E-mini", 5));
    ASSERT_EQ(m_boxes.Boxes().back().title, "Use Current Exchange Selection?");
    EXPECT_NE(
        m_boxes.Boxes().back().text.find("You are adding the Futures symbol ESH4 with the exchange selection\n\""),
        std::string::npos)
        << m_boxes.Boxes().back().text;
    EXPECT_EQ(chosen->topLevelItemCount(), 2);
    // The Yes has to be queued before the call, which asks and adds the symbol in one go.
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    EXPECT_TRUE(select->AddChosenSymbol("EURUSD", "Euro", 4));
    EXPECT_EQ(chosen->topLevelItemCount(), 3);

    // The rows are selected out of order, 2, 0, 1, so the removal must cope with row numbers that
    // shift while it works.
    chosen->clearSelection();
    chosen->topLevelItem(2)->setSelected(true);
    chosen->topLevelItem(0)->setSelected(true);
    chosen->topLevelItem(1)->setSelected(true);
    select->OnRemove();
    EXPECT_EQ(chosen->topLevelItemCount(), 0);
    // The page's handler is called directly, and its result says that the wizard has to stay where
    // it is.
    EXPECT_EQ(select->OnWizardNext().kind, dialogs::PropertyPage::WizardMove::Kind::Stay);
    EXPECT_EQ(m_boxes.Boxes().back().title, "No Symbols Selected");
}

// Group 0 has no name to show, so the sheet falls back to a marker text. Choosing a group on the
// type page must then update both the request and the label.
TEST_F(ImportWizardTest, ARequestWithoutATargetGroupNamesItsGroupAsAnError)
{
    CImportRequest request(0, &m_db);
    CImportSheet sheet(nullptr, &request, m_boxes, &m_wizardServices);
    EXPECT_EQ(sheet.GetTargetGroupName(), "~error~");
    // The chooser answers with this id without asking, so it is set before OnSelectGroup runs.
    m_wizardServices.chosenGroup = 1;
    sheet.show();
    sheet.TypePage()->OnSelectGroup();
    EXPECT_EQ(request.GetGroupId(), 1);
    EXPECT_NE(sheet.TypePage()->TargetGroupLabel()->text().toStdString(), "~error~");
}

} // namespace

namespace {

// Builds the node tree by hand, with no portfolio and no files. It checks that the texts made up
// for display stay in the widget: OK must bring back checks without writing the shown texts into
// the nodes.
TEST(ImportTreeDisplay, TheCheckTreeShowsARequest)
{
    CImportDataTreeNode root(kNodeRoot);
    // AddChild takes ownership and returns a plain pointer, so the pointers kept here are valid as
    // long as root is, and root outlives the dialog.
    auto* metaStock = root.AddChild(std::make_unique<CImportDataTreeNode>(kNodeTop));
    metaStock->data().kind = kSourceKindMetaStock;
    metaStock->SetState(kStateChecked);
    metaStock->SetName("MetaStock");
    auto* series = metaStock->AddChild(std::make_unique<CImportDataTreeNode>(kNodeRequest));
    series->SetName("Apple");
    series->SetSymbol("AAPL");
    series->SetState(kStateChecked);
    CImportDataTreeNode* column = series->AddImportDataNode("Close~Adj", 30, true);
    CImportDataTreeNode* ticker = series->AddImportDataNode("Ticker", 20, true);

    dialogs::test::ScriptedDialogs boxes;
    dialogs::CCheckTreeDialog dialog("Import", "Select", &root, dialogs::CheckTreeMenu::Import, boxes);
    dialog.show();
    using dialogs::CCheckTreeHandler;
    EXPECT_EQ(CCheckTreeHandler::Icon(CCheckTreeHandler::ItemOf(column)), 9);
    EXPECT_EQ(CCheckTreeHandler::Icon(CCheckTreeHandler::ItemOf(ticker)), 11);
    // The "~" in the name is shown as a dot, and a series is shown with its symbol in brackets.
    // Both forms differ from the stored names, which is what makes the checks after OK meaningful.
    EXPECT_EQ(CCheckTreeHandler::ItemOf(column)->text(0), "Close.Adj");
    EXPECT_EQ(CCheckTreeHandler::ItemOf(series)->text(0), "Apple [AAPL]");
    EXPECT_EQ(CCheckTreeHandler::ItemOf(series)->text(1), "AAPL");
    EXPECT_FALSE(CCheckTreeHandler::ItemOf(series)->isExpanded()) << "series stay collapsed";
    dialog.accept();
    EXPECT_EQ(column->GetLabel(), "Close~Adj") << "the shown form does not become the name";
    EXPECT_EQ(series->GetLabel(), "Apple");
    EXPECT_EQ(series->GetSymbol(), "AAPL");
}

} // namespace
