// What saving and naming a field sets off in the rest of the portfolio: groups learning of a new
// field, a signal switch reaching the same-named fields, the immediate signal analysis and the data
// manager's pending names.

#include "FieldModelFixture.h"

#include <algorithm>
#include <set>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DbValue;

// Processing services that record what the model asks of them.
class RecordingProcessing : public fieldmodel::FieldProcessingServices {
public:
    RecordingProcessing() { m_previous = fieldmodel::InstallProcessingServices(this); }
    ~RecordingProcessing() override { fieldmodel::InstallProcessingServices(m_previous); }

    bool IsFieldNamePending(CUDBDatabase*, const std::string& name) override { return m_pending.count(name) != 0; }
    bool AnalyzeSignalField(CUDBDatabase&, long fieldId, std::intptr_t) override
    {
        m_analysed.push_back(fieldId);
        return m_analysisRuns;
    }

    std::set<std::string> m_pending;
    std::vector<long> m_analysed;
    bool m_analysisRuns = true;

private:
    fieldmodel::FieldProcessingServices* m_previous;
};

class ServicesTest : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_series = AddSeries("S");
        m_group = AddGroup("G");
        AddMember(m_series, m_group);
        AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
    }

    long SaveNew(const std::string& name, short type, int options = kSaveAlways)
    {
        CFieldEdit edit;
        edit.SetDataIDAndGroupID(m_series, 0, &m_db);
        edit.SetFunctionDefID(m_average, true);
        edit.GetCurrentOutput()->m_name = name;
        edit.GetCurrentOutput()->m_type = type;
        EXPECT_TRUE(edit.Save(0, options, nullptr)) << edit.m_errorText;
        return edit.GetPrimaryOutputFieldID(false);
    }

    std::string FieldColumn(const std::string& column, long fieldId)
    {
        return Value("SELECT [" + column + "] FROM [Fields] WHERE [Field ID] = ?", {DbValue(fieldId)});
    }
    std::string PrimarySignal()
    {
        return Value("SELECT [Signal Primary] FROM [Data] WHERE [Data ID] = ?", {DbValue(m_series)});
    }

    long m_series = 0;
    long m_group = 0;
    long m_average = 0;
};

TEST_F(ServicesTest, ANewFieldIsSharedWithTheGroupsOfItsSeries)
{
    const long id = SaveNew("Average", kFieldTypeValue);
    ASSERT_GT(id, 0);
    const long shared = m_db.FindFieldId("Average", 0, m_group);
    EXPECT_GT(shared, 0) << "the group holding the series knows the field";
    EXPECT_NE(shared, id);
}

TEST_F(ServicesTest, ANewSignalBecomesTheSeriesSignalUnlessTheSaveSaysOtherwise)
{
    const long kept = SaveNew("Quiet", kFieldTypeSignal, kSaveAlways | kSaveNoSeriesSignal);
    ASSERT_GT(kept, 0);
    EXPECT_NE(PrimarySignal(), std::to_string(kept));
    const long signal = SaveNew("Signal", kFieldTypeSignal);
    ASSERT_GT(signal, 0);
    EXPECT_EQ(PrimarySignal(), std::to_string(signal));
    EXPECT_GT(m_db.FindFieldId("Signal", 0, m_group), 0);
}

TEST_F(ServicesTest, ASwitchToSignalsReachesTheSameNamedFieldsAndIsAnalysedAtOnce)
{
    const long id = SaveNew("Average", kFieldTypeValue);
    const long shared = m_db.FindFieldId("Average", 0, m_group);
    ASSERT_GT(shared, 0);
    RecordingProcessing processing;
    CFieldEdit edit;
    ASSERT_TRUE(edit.Load(nullptr, id, 0, 0, 0)) << edit.m_errorText;
    edit.GetCurrentOutput()->m_type = kFieldTypeSignal;
    edit.SetChangeLevel(kChangeAnalyzeNow);
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr)) << edit.m_errorText;
    EXPECT_EQ(FieldColumn("Type", id), "40");
    EXPECT_EQ(FieldColumn("Type", shared), "40") << "the group's field follows";
    EXPECT_EQ(processing.m_analysed, std::vector<long>{id});
    EXPECT_NE(FieldColumn("Processing Type", id), "576") << "analysed, not queued";
}

TEST_F(ServicesTest, WithoutTheEngineTheSignalIsMarkedForItsAnalysis)
{
    const long id = SaveNew("Signal", kFieldTypeSignal);
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0 WHERE [Field ID] = ?", {DbValue(id)});
    for (bool engineInstalled : {false, true}) {
        SCOPED_TRACE(engineInstalled ? "engine refuses" : "no engine");
        std::unique_ptr<RecordingProcessing> processing;
        if (engineInstalled) {
            processing = std::make_unique<RecordingProcessing>();
            processing->m_analysisRuns = false;
        }
        CFieldEdit edit;
        ASSERT_TRUE(edit.Load(nullptr, id, 0, 0, 0)) << edit.m_errorText;
        edit.SetChangeLevel(kChangeAnalyzeNow);
        ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr)) << edit.m_errorText;
        EXPECT_EQ(FieldColumn("Processing Type", id), "576");
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0 WHERE [Field ID] = ?", {DbValue(id)});
    }
}

TEST_F(ServicesTest, ANameTheDataManagerIsAboutToCreateIsTaken)
{
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    EXPECT_TRUE(edit.IsNameUnique(&m_db, "Queued", nullptr)) << "nothing installed: nothing pending";
    RecordingProcessing processing;
    processing.m_pending.insert("Queued");
    EXPECT_FALSE(edit.IsNameUnique(&m_db, "Queued", nullptr));
    EXPECT_TRUE(edit.IsNameUnique(&m_db, "Free", nullptr));
    EXPECT_FALSE(edit.IsNameUnique(&m_db, "Close", nullptr)) << "stored names still count";
}

} // namespace

namespace {

// A former input that only this field needed may go with it; a signal stays whoever needs it.
TEST_F(ServicesTest, FormerInputsGoWhenThePortfolioAllowsIt)
{
    struct Case {
        const char* name;
        short type;
        bool removable;
    };
    for (const Case& c : {Case{"Inner value", kFieldTypeValue, true}, Case{"Inner signal", kFieldTypeSignal, false}}) {
        SCOPED_TRACE(c.name);
        const long inner = SaveNew(c.name, c.type, kSaveAlways | kSaveNoSeriesSignal);
        ASSERT_GT(inner, 0);
        CFieldEdit outer;
        outer.SetDataIDAndGroupID(m_series, 0, &m_db);
        outer.SetFunctionDefID(m_average, true);
        outer.GetInputs()[0]->SetSourceFieldID(&m_db, inner, m_series, 0, c.name);
        outer.GetCurrentOutput()->m_name = std::string("Outer of ") + c.name;
        ASSERT_TRUE(outer.Save(0, kSaveAlways, nullptr)) << outer.m_errorText;

        CFieldEdit edit;
        ASSERT_TRUE(edit.Load(nullptr, outer.GetPrimaryOutputFieldID(false), 0, 0, 0)) << edit.m_errorText;
        edit.GetInputs()[0]->SetSourceFieldID(&m_db, m_db.FindSeriesFieldId(m_series, "Close", true), m_series, 0, "Close");
        CIDList former;
        edit.GetUnreferencedFormerInputs(m_db, former);
        EXPECT_EQ(std::find(former.begin(), former.end(), inner) != former.end(), c.removable);
    }
}

} // namespace
