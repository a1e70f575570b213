// The quantiset application object's options and its data entries, on a small hand-made entry.
#include "FieldFixture.h"
#include "foundation/time/Period.h"

#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/solutions/AutoVQSolutionApplier.h"
#include "automation/objects/solutions/AutoVQSolutionData.h"
#include "fieldmodel/edit/SolutionEdit.h"

namespace automationtest {
namespace {

using namespace automation;

// Appliers come from the field factory, as a client's would, and are bound to the fixture's host
// and stored series.
class SolutionApplierTest : public FieldTest {
protected:
    // The kind decides whether the quantiset options apply at all; a calculation answers E_NOTIMPL
    // to them.
    std::shared_ptr<CAutoVQSolutionApplier> NewApplier(long kind = CAutoVQField::kKindQuantiset)
    {
        auto applier =
            std::dynamic_pointer_cast<CAutoVQSolutionApplier>(MakeFieldObject(m_host, AutoClassId::kSolutionApplier));
        EXPECT_NE(applier, nullptr);
        EXPECT_EQ(applier->Initialize(0, m_series, 0, kind), S_OK);
        return applier;
    }
    // Only sets the id and does not ask whether such a series is stored, so a test can also make
    // one with id 0 or an unknown id.
    std::shared_ptr<CAutoVQDataSeries> Series(long id)
    {
        auto series = std::make_shared<CAutoVQDataSeries>(m_host);
        series->SetID(id);
        return series;
    }
};

TEST_F(SolutionApplierTest, SavedWeightsTurnReoptimisingOff)
{
    auto applier = NewApplier();
    bool value = true;
    ASSERT_EQ(applier->put_ReoptimizeFields(true), S_OK);
    // Order matters: re-optimising is on at this point, so the false read below can only come from
    // this call switching it off.
    ASSERT_EQ(applier->put_UseSavedWeights(true), S_OK);
    EXPECT_EQ(applier->get_ReoptimizeFields(value), S_OK);
    EXPECT_FALSE(value);
    // The dependency runs one way, so after this call both options are on together.
    ASSERT_EQ(applier->put_ReoptimizeFields(true), S_OK);
    EXPECT_EQ(applier->get_UseSavedWeights(value), S_OK);
    EXPECT_TRUE(value) << "re-optimising again leaves the weights option alone";
    // Nothing applied yet: no fields to name.
    std::shared_ptr<CAutoVQField> primary;
    std::shared_ptr<CAutoVQFieldCollection> fields;
    EXPECT_EQ(applier->get_PrimaryField(primary), E_NOTIMPL);
    EXPECT_EQ(applier->get_ResultingFields(fields), E_NOTIMPL);

    // An edit without an application answers that the options do not apply.
    auto calculation = NewApplier(CAutoVQField::kKindCalculation);
    // Set to true so that the check for false proves the getter clears its output even when it
    // answers E_NOTIMPL.
    value = true;
    EXPECT_EQ(calculation->get_CreateRedundantFields(value), E_NOTIMPL);
    EXPECT_FALSE(value);
}

TEST_F(SolutionApplierTest, DataEntriesTellTheirDataAndTakeOnlyStoredSeries)
{
    auto applier = NewApplier();
    // Refers into the edit the applier holds, so the entry added here is the one that
    // get_SolutionData hands out below. The reference must not be used after Unload.
    CSolutionEdit& solution = *applier->Edit()->GetSolutionEdit();
    auto entry = std::make_unique<CSolutionDataEdit>();
    entry->m_name = "BETA";
    // The one period number feeds both period getters: daily reads back as type 1 and as 24 * 60 =
    // 1440 minutes.
    entry->m_number = foundation::kPeriodDaily;
    solution.m_data.push_back(std::move(entry));

    std::shared_ptr<CAutoVQSolutionDataCollection> entries;
    ASSERT_EQ(applier->get_SolutionData(entries), S_OK);
    ASSERT_EQ(entries->Items().size(), 1U);
    CAutoVQSolutionData& data = *entries->Items().front();
    std::string name;
    long type = 0;
    short minutes = 0;
    EXPECT_EQ(data.get_Name(name), S_OK);
    EXPECT_EQ(name, "BETA");
    EXPECT_EQ(data.get_PeriodType(type), S_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(data.get_PeriodMinutes(minutes), S_OK);
    EXPECT_EQ(minutes, 1440);
    std::shared_ptr<CAutoVQDataSeries> bound;
    // An unbound entry is not an error: the call succeeds and gives a null series, so callers must
    // test the pointer as well as the status.
    EXPECT_EQ(data.get_DataSeries(bound), S_OK);
    EXPECT_EQ(bound, nullptr) << "not bound yet";

    // A zero or unknown series leaves the entry as it was.
    EXPECT_EQ(data.put_DataSeries(nullptr), E_INVALIDARG);
    EXPECT_EQ(data.put_DataSeries(Series(0).get()), E_INVALIDARG);
    EXPECT_EQ(data.put_DataSeries(Series(987654).get()), E_INVALIDARG);
    // Still 0 after all three refusals, so a rejected series never reaches the entry.
    EXPECT_EQ(solution.m_data.front()->m_dataId, 0);
    ASSERT_EQ(data.put_DataSeries(Series(m_series).get()), S_OK);
    ASSERT_EQ(data.get_DataSeries(bound), S_OK);
    ASSERT_NE(bound, nullptr);
    // Compared by id because the series passed in was a temporary of the previous call; what
    // counts is which stored series the entry names.
    EXPECT_EQ(bound->BoundId(), m_series);

    // Once the application lets go of its edit, the entry answers that it is gone.
    ASSERT_EQ(applier->Unload(), S_OK);
    // The collection still keeps the entry object alive, so the call itself is valid; it is the
    // edit behind it that has gone, and the entry has to notice that.
    EXPECT_EQ(data.get_Name(name), E_OBJECT_REQUIRED);
}

} // namespace
} // namespace automationtest
