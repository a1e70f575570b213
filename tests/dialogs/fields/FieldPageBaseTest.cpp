/*
 * Exercises the behaviour that field pages share through their base class: registry creation, name
 * checks, the output limit, wizard titles and format selection. A minimal page is registered under
 * the name page's id, so nothing from a real page can influence the results. The sheet obtains its
 * pages from the registry inside the fixture's context, which is why registration has to happen
 * before a sheet is asked for one. Messages land in the scripted boxes, where the tests count them
 * and compare titles.
 */
#include "FieldDialogFixture.h"

#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldPageRegistry.h"

#include <QComboBox>

namespace fieldstest {
namespace {

using dialogs::CFieldPage;
using dialogs::FieldPageId;

// Adds nothing to the base class but a title built from the shared prefix, so a title test sees
// the prefix logic by itself.
class PlainPage : public CFieldPage {
public:
    explicit PlainPage(const dialogs::FieldContext& context) : CFieldPage(FieldPageId::EditName, "Plain", context) {}
    void SetWizardTitle() override { SetTitleText(QString::fromStdString(GetWizardTitlePrefix() + "Plain")); }
};

class FieldPageBaseTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        m_pages.Register(FieldPageId::EditName,
                         [](const dialogs::FieldContext& context) { return std::make_unique<PlainPage>(context); });
    }
};

TEST_F(FieldPageBaseTest, RegistryMakesOnlyRegisteredPagesAndTheSheetOwnsOnePerId)
{
    TestFieldSheet sheet(dialogs::PropertySheet::Mode::Tabbed, Context(), nullptr, m_close, 0, 0, 0);
    // An id without a factory yields a null page, which callers must be ready for.
    EXPECT_FALSE(m_pages.Has(FieldPageId::Committee));
    EXPECT_EQ(sheet.Page(FieldPageId::Committee), nullptr);
    CFieldPage* page = sheet.Page(FieldPageId::EditName);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet.Page(FieldPageId::EditName), page);
    EXPECT_EQ(page->Edit(), sheet.GetFieldEdit());
    EXPECT_EQ(page->FieldSheet(), &sheet);
    EXPECT_TRUE(sheet.AddFieldPage(FieldPageId::EditName));
    EXPECT_TRUE(sheet.HoldsPage(FieldPageId::EditName));
    EXPECT_TRUE(page->IsVisited()); // the first page added becomes the active one
    // The page pointer is read again below, so the test relies on removal leaving the page object
    // alive.
    sheet.RemoveFieldPage(page);
    EXPECT_FALSE(sheet.HoldsPage(FieldPageId::EditName));
    EXPECT_FALSE(page->IsVisited()) << "a removed page sets itself up again when added back";
}

TEST_F(FieldPageBaseTest, NameChecksGiveTheirMessages)
{
    // Stored on the same series as the close, this field is the one the "Average" cases collide
    // with.
    const long other = testsupport::PortfolioBuilder(m_db).AddField(
        {.name = "Average", .dataId = m_series, .origin = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput});
    TestFieldSheet sheet(dialogs::PropertySheet::Mode::Tabbed, Context(), nullptr, m_close, 0, 0, 0);
    CFieldPage* page = sheet.Page(FieldPageId::EditName);
    struct Case {
        std::string name;
        long ownId;
        bool ok;
        std::string title;
    };
    // The own id exempts just that one field from the duplicate check: "Average" is refused for
    // the close but accepted for the field already holding it.
    const std::vector<Case> cases = {
        {"", 0, false, "Field Name Error"},
        {"Bad|Name", 0, false, "Field Name Error"},
        {"Average", m_close, false, "Duplicate Field Name"},
        {"Average", other, true, ""},                  // the field's own name on its own series
        {"average", 0, false, "Duplicate Field Name"}, // names compare without case
        {"Fresh", 0, true, ""},
    };
    for (const Case& c : cases) {
        // Boxes pile up over the loop, so each case is measured against the count just before it.
        const std::size_t before = m_boxes.Boxes().size();
        EXPECT_EQ(page->CheckFieldName(c.name, c.ownId, 0, 0), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(m_boxes.Boxes().size(), before) << c.name;
        } else {
            ASSERT_EQ(m_boxes.Boxes().size(), before + 1) << c.name;
            EXPECT_EQ(m_boxes.Boxes().back().title, c.title) << c.name;
        }
    }
    // Index 2 is the third refusal: the empty name and "Bad|Name" left boxes 0 and 1.
    EXPECT_NE(m_boxes.Boxes()[2].text.find("\"Average\" is already in use for this data series."), std::string::npos);
}

TEST_F(FieldPageBaseTest, OutputCapacityFollowsTheFieldModelLimit)
{
    // Field id 0 with a series id starts a new field; the other tabbed tests pass the close's id
    // and edit that field.
    TestFieldSheet sheet(dialogs::PropertySheet::Mode::Tabbed, Context(), nullptr, 0, m_series, 0, 0);
    CFieldPage* page = sheet.Page(FieldPageId::EditName);
    // Five price fields exist; fill up to one below the limit with the new field's one output.
    for (int i = 5; i < dialogs::kMaxOtherFieldsOnData - 2; ++i)
        AddRawField("F" + std::to_string(i), m_series);
    sheet.GetFieldEdit()->m_fieldCountOnData = 0; // counted afresh
    EXPECT_TRUE(page->CheckOutputCapacity());
    AddRawField("Last", m_series);
    // Cleared again after "Last" is stored, so that the second check counts it. With a limit of L,
    // the first check saw L - 2 stored fields and the second sees L - 1.
    sheet.GetFieldEdit()->m_fieldCountOnData = 0;
    EXPECT_FALSE(page->CheckOutputCapacity());
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().title, "Cannot Add Additional Output");
}

TEST_F(FieldPageBaseTest, WizardTitleNamesTheKindAndTheSeries)
{
    TestFieldSheet sheet(dialogs::PropertySheet::Mode::Wizard, Context(), nullptr, 0, m_series, 0, 0);
    auto page = std::make_unique<PlainPage>(Context());
    // Attached by hand instead of through the registry; attaching is what sets the title.
    page->Attach(&sheet, sheet.GetFieldEdit(), true);
    EXPECT_EQ(page->Title().toStdString(),
              "Calculate a Value for " + sheet.GetFieldEdit()->GetParentName(true) + ": Plain");
    EXPECT_NE(page->Title().toStdString().find("ACME"), std::string::npos);
    sheet.GetFieldEdit()->ConvertToCommittee();
    // The title does not have to follow the change of kind by itself here: attaching again
    // rebuilds it. The compared prefix "Create a Committee" is 18 characters long.
    page->Attach(&sheet, sheet.GetFieldEdit(), true);
    EXPECT_EQ(page->Title().left(18), "Create a Committee");
}

TEST_F(FieldPageBaseTest, FormatChoiceTurnsSignalsIntoValuesAndWarnsOnRawPrices)
{
    TestFieldSheet sheet(dialogs::PropertySheet::Mode::Tabbed, Context(), nullptr, m_close, 0, 0, 0);
    CFieldPage* page = sheet.Page(FieldPageId::EditName);
    CFieldEdit& edit = *sheet.GetFieldEdit();
    // The close is raw data, so making it a signal succeeds but raises one warning.
    page->ApplyFormatSelection("Signal");
    EXPECT_TRUE(edit.GetCurrentOutput()->IsSignal());
    ASSERT_EQ(m_boxes.Titles(), std::vector<std::string>{"Formatting Raw Data as a Signal"});
    page->ApplyFormatSelection("Price");
    EXPECT_EQ(edit.GetCurrentOutput()->m_type, kFieldTypeValue);
    EXPECT_GE(edit.m_changeLevel, kChangeAnalyze);
    // Still the one box from the signal step: going back to a price format warns about nothing.
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

} // namespace
} // namespace fieldstest
