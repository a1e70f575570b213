// Quantisets through their sheet: the wizard builds one from a portfolio field, the modify sheet
// rebuilds it on "Update", and the export dialog creates one and exports it at once.

#include "DefinitionDialogFixture.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/QuantisetEdit.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/definitions/quantiset/FunctionDefSolutionPage.h"
#include "dialogs/definitions/quantiset/QuantisetExportDialog.h"
#include "dialogs/definitions/quantiset/QuantisetSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "support/PortfolioBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace definitions_dialogs_test;
using Answer = dialogs::DialogServices::Answer;

namespace {

// Runs quantisets through creation, modification, export and the guards around them, with a real
// portfolio behind the field tree. SetUp stores a raw field, Close, and a signal, Cross, that
// depends on it; the tests use one or the other as the source. The wizard builds on Next, the
// modify sheet on its Update button, and the export dialog opens the wizard as a nested dialog.
// Results are read back from the sheets, the function database and the solution file.
class QuantisetSheetTest : public DefinitionDialogTest {
protected:
    void SetUp() override
    {
        DefinitionDialogTest::SetUp();
        m_portfolio = m_pool->AcquirePortfolioDatabase("TESTP", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                                    CUDBDatabase::kOpenCheckSchema);
        ASSERT_NE(m_portfolio, nullptr);
        testsupport::PortfolioBuilder build(*m_portfolio);
        const long series = build.AddSeries("MSFT");
        build.AddToGroup(series, 1); // the portfolio's top group
        // Raw data, and so not a signal: the tree lists it only when non-signals are asked for.
        m_close = build.AddField({.name = "Close", .dataId = series, .origin = kOriginRawData | kOriginPrimaryOutput});
        // A signal on the close: the kind of field the tree offers first. Its definition id and
        // input row are more than the facade's field description carries.
        m_cross =
            AddField("Cross", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, series, kFieldTypeSignal, 2);
        // This row makes Close the first input of Cross. The wizard later derives the quantiset's
        // single input, "Close", from that link.
        CUDBFieldInputsSet row(m_portfolio);
        row.Open();
        row.AddNew();
        row.m_primaryOutputFieldID = static_cast<std::int32_t>(m_cross);
        row.m_order = 1;
        row.m_inputFieldID = static_cast<std::int32_t>(m_close);
        row.Update();
        row.Close();
        (void)m_portfolio->RebuildFieldDependencies(m_cross, false);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the pointer can still
        // be null here. The release precedes the base class teardown because the pool comes from
        // there.
        if (m_portfolio)
            m_pool->ReleaseDatabase("TESTP", m_portfolio);
        DefinitionDialogTest::TearDown();
    }

    // Writes the row and then finds its id with a second query, since the insert itself is not
    // asked for one.
    long AddField(const std::string& name, std::uint32_t origin, long series, short type, std::int32_t defId = 0)
    {
        CUDBFieldsSet set(m_portfolio);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_originFlags = origin;
        set.m_dataID = static_cast<std::int32_t>(series);
        set.m_type = type;
        set.m_functionDefID = defId;
        set.Update();
        set.Close();
        CUDBFieldsSet last(m_portfolio);
        // Sorted on the id so that the first record read is the newest. This relies on ids growing
        // with each insert.
        last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
        last.Open(kDaoReadOnly);
        return last.m_fieldID;
    }

    // The id is set before the reload, so that the rebuilt tree comes up with that field selected.
    static void Select(CFunctionDefSolutionPage& page, long fieldId)
    {
        page.Tree()->SetSelectedFieldId(fieldId);
        page.Tree()->Reload(true);
    }

    // Runs a creation wizard to its end on the given field; answers the sheet's result.
    static int CreateThroughWizard(CQuantisetSheet& sheet, const char* name, long fieldId)
    {
        dynamic_cast<CFunctionDefNewNamePage&>(*sheet.ActivePage()).DisplayNameEdit()->setText(name);
        // Reports a page that will not advance as a rejected dialog instead of asserting, because
        // the function also serves as the body of a queued dialog, where its return value stands
        // for the dialog's result.
        if (!sheet.PressNext() || sheet.ActivePage() != sheet.SolutionPage())
            return QDialog::Rejected;
        Select(*sheet.SolutionPage(), fieldId);
        if (!sheet.PressNext() || !sheet.PressFinish())
            return QDialog::Rejected;
        return QDialog::Accepted;
    }

    // Borrowed from the pool, which gets it back in TearDown.
    CUDBDatabase* m_portfolio = nullptr;
    long m_close = 0;
    long m_cross = 0;
};

TEST_F(QuantisetSheetTest, TheWizardBuildsAQuantisetFromTheChosenField)
{
    // The returned owner must stay alive for the whole test, as the sheet pointer below merely
    // looks into it.
    auto made = CreateDefinitionSheet(kFunctionDefSolution, nullptr, 0, 0, false, false, m_context);
    auto* sheet = dynamic_cast<CQuantisetSheet*>(made.get());
    ASSERT_NE(sheet, nullptr) << "the browser has a sheet for quantisets";
    dynamic_cast<CFunctionDefNewNamePage&>(*sheet->ActivePage()).DisplayNameEdit()->setText("Cross Solution");
    ASSERT_TRUE(sheet->PressNext());
    auto* page = sheet->SolutionPage();
    ASSERT_EQ(sheet->ActivePage(), page);
    EXPECT_EQ(page->Title().toStdString(), "Create a Quantiset: Select Source Field");
    EXPECT_TRUE(page->UpdateButton()->isHidden()) << "the wizard builds on Next";
    EXPECT_TRUE(page->UpdateBox()->isHidden());
    EXPECT_TRUE(page->WeightsBox()->isChecked());

    // Without a chosen field, Next has to stay on the page and say why.
    EXPECT_FALSE(sheet->PressNext());
    EXPECT_EQ(m_dialogs.Titles().back(), "Source Field Required");

    Select(*page, m_cross);
    ASSERT_TRUE(page->Tree()->HasValidSelection());
    ASSERT_TRUE(sheet->PressNext());
    ASSERT_EQ(sheet->ActivePage(), sheet->InputPage());
    const auto& inputs = sheet->Edit()->GetInputs();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->GetName(), "Close");
    ASSERT_TRUE(sheet->PressFinish());
    const std::int32_t id = sheet->GetDefinitionId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(Value("SELECT [Type] FROM [Function Defs] WHERE [Function Def ID] = ?", {id}), kFunctionDefSolution);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Solution Info] WHERE [Function Def ID] = ?", {id}), 1);
    // A quantiset lives in two places, its database rows and a solution file, and finishing the
    // wizard must produce both.
    EXPECT_TRUE(fs::exists(CQuantisetEdit::GetSolutionFilePath(id)));
    // The name asked for here is that of the source, series and field parted by a tab, and not the
    // "Cross Solution" typed into the wizard.
    EXPECT_EQ(m_db->GetFunctionDefName(id, true), "MSFT\tCross");
}

TEST_F(QuantisetSheetTest, TheModifySheetRebuildsOnUpdateAndAsksWhenTheUpdateWasLeftOut)
{
    std::int32_t id = 0;
    {
        // The inner scope destroys the wizard before the modify sheet opens the same definition.
        CQuantisetSheet wizard(nullptr, 0, 0, false, false, m_context);
        ASSERT_EQ(CreateThroughWizard(wizard, "Cross Solution", m_cross), QDialog::Accepted);
        id = wizard.GetDefinitionId();
    }
    CQuantisetSheet sheet(nullptr, id, 0, false, false, m_context);
    EXPECT_EQ(sheet.windowTitle().toStdString(), "Modify Quantiset: Cross Solution");
    ASSERT_TRUE(sheet.SetActivePage(sheet.SolutionPage()));
    auto* page = sheet.SolutionPage();
    EXPECT_EQ(page->SourceName()->text().toStdString(), "MSFT:Cross");
    EXPECT_FALSE(page->NonSignalsBox()->isChecked()) << "the source is a signal";
    EXPECT_FALSE(page->Tree()->isEnabled()) << "rebuilding is off until asked for";
    EXPECT_EQ(page->Tree()->GetSelectedFieldId(), m_cross);

    // Ticking the box unlocks the tree and also marks an update as pending. Leaving the page now
    // raises a question, and No keeps the user there.
    page->UpdateBox()->click();
    EXPECT_TRUE(page->Tree()->isEnabled());
    m_dialogs.QueueAnswer(Answer::No);
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(m_dialogs.Titles().back(), "Continue Without Update?");

    // Rebuilt from the raw close instead.
    page->NonSignalsBox()->click();
    Select(*page, m_close);
    page->UpdateButton()->click();
    EXPECT_EQ(m_dialogs.Titles().back(), "Update Successful");
    EXPECT_EQ(page->SourceName()->text().toStdString(), "MSFT:Close");
    // The number of boxes is noted so that the next page change can be shown to add none.
    const std::size_t boxes = m_dialogs.Boxes().size();
    EXPECT_TRUE(sheet.SetActivePage(0)) << "no question once updated";
    EXPECT_EQ(m_dialogs.Boxes().size(), boxes);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_FALSE(sheet.IsProcessingChanged()) << "the browser marks no fields after a quantiset";
    // Read after OK, when the stored source has changed from Cross to Close under the same id.
    EXPECT_EQ(m_db->GetFunctionDefName(id, true), "MSFT\tClose");

    // Opened again, the non-signal source shows with non-signals listed.
    CQuantisetSheet again(nullptr, id, 0, false, false, m_context);
    ASSERT_TRUE(again.SetActivePage(again.SolutionPage()));
    EXPECT_TRUE(again.SolutionPage()->NonSignalsBox()->isChecked());
    EXPECT_EQ(again.SolutionPage()->Tree()->GetSelectedFieldId(), m_close);
}

// Covers three outcomes of the Create button: stopped by the guard, cancelled in the wizard, and
// completed.
TEST_F(QuantisetSheetTest, TheExportDialogCreatesAQuantisetAndExportsItAtOnce)
{
    const int group = definitions::DefinitionCatalog(*m_db).SaveGroup(0, kFunctionDefSolution, "Mine", "", false);
    ASSERT_NE(group, 0);
    CQuantisetExportDialog dialog(m_context);
    EXPECT_EQ(dialog.CreateButton()->text().toStdString(), "Create a New Quantiset...");

    // In screen-shot mode a refusal opens nothing.
    m_context.confirmScreenshotChange = [] { return false; };
    {
        CQuantisetExportDialog guarded(m_context);
        guarded.CreateButton()->click();
        EXPECT_TRUE(m_nested.empty());
    }
    // Cleared again, as otherwise the guard would also stop the creations that follow.
    m_context.confirmScreenshotChange = nullptr;

    // A cancelled wizard keeps the dialog open.
    QueueDialog([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    dialog.CreateButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.SelectedQuantisetId(), 0);

    // Starts at -1, which is no group, so the comparison fails if the nested sheet never opens.
    std::int32_t groupOfNew = -1;
    QueueDialog([&](QDialog& nested) {
        auto& sheet = dynamic_cast<CQuantisetSheet&>(nested);
        groupOfNew = sheet.Edit()->GetGroupID();
        return CreateThroughWizard(sheet, "Exported", m_cross);
    });
    // The group is selected before the click, because the nested sheet takes its group when it is
    // created.
    dialog.Handler()->SetSelectedGroupId(group);
    dialog.CreateButton()->click();
    EXPECT_EQ(groupOfNew, group) << "the new quantiset starts in the selected group";
    // Nobody presses OK: the finished wizard alone accepts the dialog, with the version left at
    // its preset 5.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FormatVersion(), 5);
    EXPECT_EQ(dialog.SelectedQuantisetId(),
              Value("SELECT [Function Def ID] FROM [Function Defs] WHERE [Name In Selection] = 'Exported'"));
    EXPECT_NE(dialog.SelectedQuantisetId(), 0);
}

} // namespace

namespace {

TEST_F(QuantisetSheetTest, HelpOpensTheKindsTopicAndTheScreenShotGuardStopsChanges)
{
    {
        CFunctionDefSelectDialog plain(kFunctionDefSolution, m_context);
        EXPECT_EQ(plain.Button("video"), nullptr) << "no help, no video button";
    }
    std::vector<std::string> topics;
    // Both callbacks are in place before the browser is built, since its video button exists only
    // when help is available.
    m_context.showHelp = [&](const std::string& topic) { topics.push_back(topic); };
    m_context.hasHelp = [](const std::string&) { return true; };
    CFunctionDefSelectDialog browser(kFunctionDefSolution, m_context);
    ASSERT_NE(browser.Button("video"), nullptr);
    browser.Button("video")->click();
    CQuantisetSheet wizard(nullptr, 0, 0, false, false, m_context);
    auto& first = dynamic_cast<CFunctionDefNewNamePage&>(*wizard.ActivePage());
    first.VideoButton()->click();
    // Two clicks, one in the browser and one on the wizard's first page, lead to the same topic.
    EXPECT_EQ(topics, (std::vector<std::string>{"DefineSolutions", "DefineSolutions"}));

    // Declined in screen-shot mode: neither a new group nor a new quantiset is begun.
    int asked = 0;
    // Counting the calls shows that each of the two actions asked once; the false it returns must
    // stop them before a dialog opens.
    m_context.confirmScreenshotChange = [&] {
        ++asked;
        return false;
    };
    CFunctionDefSelectDialog guarded(kFunctionDefSolution, m_context);
    guarded.NewGroup();
    guarded.NewDefinition();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(m_nested.empty());
}

} // namespace
