// The model behind the portfolio's copy of a field, the solution-service group's analysis field
// and the engine's storing of optimised inner functions.

#include "FieldModelFixture.h"

#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "fieldmodel/FieldModelInstall.h"

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DbValue;

class InstalledModel : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_previousFactory =
            database::InstallFieldEditFactory([] { return std::make_unique<fieldmodel::PortfolioFieldEdit>(); });
        m_series = AddSeries("S");
        m_close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
    }
    void TearDown() override
    {
        database::InstallFieldEditFactory(m_previousFactory);
        FieldModelTest::TearDown();
    }

    database::FieldEditFactory m_previousFactory;
    long m_series = 0;
    long m_close = 0;
    long m_average = 0;
};

TEST_F(InstalledModel, CopyFieldMakesARealEditOfTheDefinition)
{
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.SetFunctionDefID(m_average, true);
    edit.GetCurrentOutput()->m_name = "Average";
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr));
    const long original = edit.GetPrimaryOutputFieldID(false);

    const long copy = m_db.CopyField(original, 0);
    ASSERT_GT(copy, 0);
    ASSERT_NE(copy, original);
    EXPECT_EQ(m_db.GetFieldName(copy, nullptr, nullptr, true), "Average #2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields] WHERE [Name] IN ('Average', 'Average #2', 'Average #3')"), 2)
        << "no duplicated rows";
    EXPECT_EQ(Value("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 1",
                    {DbValue(copy)}),
              std::to_string(m_close));
    EXPECT_EQ(Value("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(copy)}), "1152");
    EXPECT_EQ(m_db.CopyField(9999, 0), 0) << "a field that cannot be loaded is not copied";

    // Without a pool the copy works on the portfolio object it was handed.
    auto* access = fieldmodel::InstallDatabaseAccess(nullptr);
    const long headless = m_db.CopyField(original, 0);
    fieldmodel::InstallDatabaseAccess(access);
    ASSERT_GT(headless, 0);
    EXPECT_EQ(m_db.GetFieldName(headless, nullptr, nullptr, true), "Average #3");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", {DbValue(headless)}), 2);
}

TEST_F(InstalledModel, ANewActiveSolutionsGroupShowsTheServiceSignalAnalysis)
{
    const long group = m_db.GetServiceGroupId(1, true);
    ASSERT_GT(group, 0);
    CUDBFieldDisplaySet display(&m_db);
    display.SetFilterId("[Group ID]", group);
    display.SetSortOrder("[Order]");
    display.Open(kDaoReadOnly);
    std::vector<std::pair<long, short>> columns;
    for (; !display.IsEOF(); display.MoveNext())
        columns.emplace_back(display.m_fieldID, display.m_width);
    display.Close();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].first, -12);
    const long field = columns[1].first;
    ASSERT_GT(field, 0);
    EXPECT_EQ(columns[1].second, 35);
    long dataId = -1;
    long groupId = -1;
    m_db.GetFieldName(field, &dataId, &groupId, true);
    EXPECT_EQ(dataId, 0);
    EXPECT_EQ(groupId, group);

    CFieldEdit loaded;
    loaded.Load(nullptr, field, 0, 0, 0);
    ASSERT_NE(loaded.GetCurrentOutput(), nullptr);
    EXPECT_EQ(loaded.GetKindCode(), kFieldKindSignalAnalysis);
    EXPECT_EQ(loaded.GetCurrentOutput()->m_definitionFieldId, -12);
    EXPECT_EQ(loaded.GetCurrentOutput()->m_definitionProcessingFlags, 0x00111F05u);
    EXPECT_EQ(loaded.GetCurrentOutput()->m_formatId, m_db.FindFormatId("Percentage"));
    EXPECT_EQ(loaded.m_tradingUsageDates.m_startOffset, 1);
    EXPECT_EQ(loaded.m_tradingUsageDates.m_startOffsetUnits, 7);
    EXPECT_EQ(m_db.GetServiceGroupId(1, false), group) << "found again, nothing added";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Display] WHERE [Group ID] = ?", {DbValue(group)}), 2);
}

TEST_F(InstalledModel, AnOptimisedInnerFunctionIsStoredOnceAsAField)
{
    auto store = [&](double periods) {
        fieldmodel::FunctionEditFacade edit;
        edit.ResetToDefaults();
        EXPECT_TRUE(edit.LoadNew(m_db, m_series));
        edit.ConvertToCalculation();
        edit.SetFunctionDefID(m_average);
        edit.SetCurrentInput(0);
        edit.SetCurrentInputField(m_close);
        edit.SetCurrentInput(1);
        edit.SetCurrentInputConstant(periods, std::to_string(static_cast<int>(periods)));
        if (edit.FindMatchingFieldByName(m_db, edit.GetDefaultName()))
            return edit.GetPrimaryOutputFieldID();
        edit.UpdateDefaultOutputName();
        EXPECT_TRUE(edit.Save(m_db));
        return edit.GetPrimaryOutputFieldID();
    };
    const long first = store(21);
    ASSERT_GT(first, 0);
    EXPECT_EQ(m_db.GetFieldName(first, nullptr, nullptr, true), "Moving Average (C, 21)");
    EXPECT_EQ(store(21), first) << "the same constants find the stored field";
    const long second = store(34);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_db.GetFieldName(second, nullptr, nullptr, true), "Moving Average (C, 34)");
}

} // namespace
