// Applying a quantiset through the new-field wizard from end to end: "Create a Solution..." on the
// function page builds the quantiset from a field of one series, the wizard applies it to another,
// and the stored rows show the new quantiset and the field it created there.

#include "../FieldDialogFixture.h"

#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/definitions/quantiset/FunctionDefSolutionPage.h"
#include "dialogs/definitions/quantiset/QuantisetSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/NewFieldSolutionEndPage.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace fieldstest {
namespace {

using dialogs::CNewFieldSheet;
using foundation::DbValue;

class SolutionWizardTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
        dialogs::RegisterSignalFieldPages(m_pages);
        m_host.settings["Hide Intro Solution"] = "True";
    }

    // A second daily series with its close, over the same days as "ACME".
    long AddTarget(const std::string& ticker)
    {
        const long target = AddSeries(ticker);
        CUDBSeriesTable table(&m_db, target, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        EXPECT_TRUE(table.AddFieldColumn("Close", kFieldTypeValue));
        table.Close();
        m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                     {DbValue(foundation::DateTime(2020, 1, 6)),
                      DbValue(foundation::DateTime(2020, 1, 6) + static_cast<double>(kBars - 1)),
                      DbValue(static_cast<std::int32_t>(target))});
        AddRawField("Date", target, kFieldTypeMarker);
        m_targetClose = AddRawField("Close", target);
        return target;
    }

    // The quantiset wizard opened by "Create a Solution...": named, built from the field, finished.
    static int CreateQuantiset(CQuantisetSheet& sheet, const char* name, long fieldId)
    {
        auto* first = dynamic_cast<CFunctionDefNewNamePage*>(sheet.ActivePage());
        EXPECT_NE(first, nullptr);
        if (!first)
            return QDialog::Rejected;
        first->DisplayNameEdit()->setText(name);
        EXPECT_TRUE(sheet.PressNext());
        CFunctionDefSolutionPage* source = sheet.SolutionPage();
        EXPECT_EQ(sheet.ActivePage(), source);
        if (sheet.ActivePage() != source)
            return QDialog::Rejected;
        if (!source->NonSignalsBox()->isChecked())
            source->NonSignalsBox()->click(); // the source is a calculation
        source->Tree()->SetSelectedFieldId(fieldId);
        source->Tree()->Reload(true);
        EXPECT_TRUE(source->Tree()->HasValidSelection());
        if (!sheet.PressNext() || !sheet.PressFinish())
            return QDialog::Rejected;
        return QDialog::Accepted;
    }

    // A value of the pool's function database, where the quantiset sheet stores its definition.
    std::string DefinitionValue(const std::string& sql, std::int32_t id)
    {
        CDaoRecordset set(m_poolFunctions);
        set.m_filterParams = {DbValue(id)};
        set.Open(kDaoReadOnly, sql);
        return set.IsEOF() ? "<none>" : set.GetFieldVariantByIndex(0).AsText();
    }

    long m_targetClose = 0;
};

TEST_F(SolutionWizardTest, ASolutionCreatedFromTheFunctionPageIsAppliedToTheSeries)
{
    const long average = UseSeedFunctions();
    // The model's services came in anew: the pool finds the portfolio through their work directory.
    foundation::App().SetWorkDirectory(m_dir.string() + "/");
    const long source = AddMovingAverage(average, 10, "Mean Close");
    ASSERT_NE(source, 0);
    const long target = AddTarget("BETA");
    // The quantiset's source tree lists the portfolio's groups.
    testsupport::PortfolioBuilder(m_db).AddToGroup(m_series, 1);

    CNewFieldSheet wizard(Context(), nullptr, target, 0, dialogs::kWizardQuantiset);
    std::int32_t quantiset = 0;
    std::string summary;
    std::vector<std::string> nested;
    m_runModal = [&](QDialog& dialog) {
        if (auto* sheet = dynamic_cast<CQuantisetSheet*>(&dialog)) {
            nested.push_back(dialog.windowTitle().toStdString());
            return CreateQuantiset(*sheet, "Mean Solution", source);
        }
        if (&dialog != &wizard)
            return int(QDialog::Rejected);
        auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(wizard.ActivePage());
        EXPECT_NE(function, nullptr);
        if (!function)
            return int(QDialog::Rejected);
        EXPECT_EQ(function->CreateButton()->text().toStdString(), "Create a Solution...");
        EXPECT_TRUE(function->CreateButton()->isEnabled());
        function->CreateButton()->click();
        quantiset = function->Chooser().SelectedDefinitionId();
        EXPECT_NE(quantiset, 0) << "the new quantiset is the chosen one";
        EXPECT_TRUE(wizard.PressNext());
        auto* end = dynamic_cast<dialogs::CNewFieldSolutionEndPage*>(wizard.ActivePage());
        EXPECT_NE(end, nullptr);
        if (!end)
            return int(QDialog::Rejected);
        summary = end->Summary();
        EXPECT_TRUE(wizard.PressFinish());
        return wizard.result();
    };
    ASSERT_EQ(wizard.Run(), QDialog::Accepted) << ::testing::PrintToString(m_boxes.Titles());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(m_boxes.Titles());
    EXPECT_EQ(nested.size(), 1u);
    ASSERT_NE(quantiset, 0);
    EXPECT_EQ(DefinitionValue("SELECT [Type] FROM [Function Defs] WHERE [Function Def ID] = ?", quantiset), "5");
    EXPECT_EQ(DefinitionValue("SELECT [Name In Selection] FROM [Function Defs] WHERE [Function Def ID] = ?", quantiset),
              "Mean Solution");
    EXPECT_EQ(summary, "Mean Close");

    // The created field is a moving average of the target's own close.
    const long created = wizard.GetCreatedFieldID();
    ASSERT_NE(created, 0);
    EXPECT_EQ(m_db.FindFieldId("Mean Close", target, 0), created);
    const auto id = static_cast<std::int32_t>(created);
    EXPECT_EQ(Value("SELECT [Function Def ID] FROM [Fields] WHERE [Field ID] = ?", {DbValue(id)}),
              std::to_string(average));
    EXPECT_EQ(Value("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? "
                    "AND [Order] = 1",
                    {DbValue(id)}),
              std::to_string(m_targetClose));
    EXPECT_EQ(std::stod(Value("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? "
                              "AND [Order] = 2",
                              {DbValue(id)})),
              10.0);
    EXPECT_EQ(m_db.FindFieldId("Mean Close", m_series, 0), source) << "the source series keeps its one field";
}

} // namespace
} // namespace fieldstest
