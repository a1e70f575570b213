// Every write that stores a reference to a field refuses one whose [Fields] row is gone (deleted
// by a client after a window chose it, or marked for deletion), inside the write's own lock, and
// stores nothing of that write; a write naming fields that are there stores as before.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldReferences.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "foundation/dao/DaoException.h"

#include <functional>
#include <string>

namespace {

using foundation::DbValue;

class FieldReferences : public groupstest::PortfolioFixture {
public:
    CUDBDatabase& Db() { return m_db; }

protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_series = AddSeries("REF");
        m_owner = AddField(m_series, 0, "Average", kOriginFunction | kOriginPrimaryOutput);
    }

public:
    // What a write answered: the id its refusal named (0: none), the refusal's text, and whether
    // the write said it stored.
    struct Answer {
        long refused = 0;
        std::string text;
        bool stored = false;
    };

    // A row written through the table's record set: the way every function input, correlation
    // field and trading style field is stored.
    template <typename Set> Answer ThroughRecordSet(const std::function<void(Set&)>& fill)
    {
        Answer answer;
        try {
            Set set(&m_db);
            set.Open();
            set.AddNew();
            fill(set);
            set.Update();
            answer.stored = true;
        } catch (const CDaoException& e) {
            answer.text = e.GetDescription();
            answer.refused = e.GetErrorCode() == database::kFieldRowRequired ? -1 : 0;
        }
        return answer;
    }

protected:
    long m_series = 0;
    long m_owner = 0;
};

struct Operation {
    const char* what;
    const char* table; // where it writes the field's id
    const char* column;
    std::function<FieldReferences::Answer(FieldReferences&, long series, long owner, long field)> write;
};

const Operation kOperations[] = {
    {"a chart's or spreadsheet's view (SaveDataView)", "Data View Fields", "Field ID",
     [](FieldReferences& t, long series, long, long field) {
         FieldReferences::Answer a;
         const long id = t.Db().SaveDataView({.dataId = series,
                                              .name = "Mine",
                                              .source = CUDBDataViewsSet::kSourceChart,
                                              .fields = {{.fieldId = field}}},
                                             &a.refused);
         a.stored = id > 0;
         if (a.refused)
             a.text = database::FieldDeletedRefusal(a.refused);
         return a;
     }},
    {"a group's display columns (StoreGroupDisplayFields)", "Field Display", "Field ID",
     [](FieldReferences& t, long, long, long field) {
         FieldReferences::Answer a;
         a.stored = t.Db().StoreGroupDisplayFields(1, {{field, 60}}, 0, &a.refused);
         if (a.refused)
             a.text = database::FieldDeletedRefusal(a.refused);
         return a;
     }},
    {"a function's input (Field Inputs)", "Field Inputs", "Input Field ID",
     [](FieldReferences& t, long, long owner, long field) {
         return t.ThroughRecordSet<CUDBFieldInputsSet>([&](CUDBFieldInputsSet& set) {
             set.m_primaryOutputFieldID = static_cast<std::int32_t>(owner);
             set.m_order = 1;
             set.m_inputFieldID = static_cast<std::int32_t>(field);
         });
     }},
    {"a correlation analysis' fields (Field Correlation Fields)", "Field Correlation Fields", "Corr Field ID",
     [](FieldReferences& t, long, long owner, long field) {
         return t.ThroughRecordSet<CUDBFieldCorrelationFieldsSet>([&](CUDBFieldCorrelationFieldsSet& set) {
             set.m_defFieldID = static_cast<std::int32_t>(owner);
             set.m_corrFieldID = static_cast<std::int32_t>(field);
         });
     }},
    {"a trading style's fields (Trading Fields)", "Trading Fields", "Field ID",
     [](FieldReferences& t, long, long, long field) {
         return t.ThroughRecordSet<CUDBTradingFieldsSet>([&](CUDBTradingFieldsSet& set) {
             set.m_tradingStyleId = 9999;
             set.m_order = 1;
             set.m_fieldId = static_cast<std::int32_t>(field);
         });
     }},
};

TEST_F(FieldReferences, EveryWriteOfAFieldReferenceRefusesAFieldThatIsGoneAndStoresNothing)
{
    enum class Chosen { There, DeletedByAClient, MarkedForDeletion };
    for (const Operation& op : kOperations) {
        for (const Chosen chosen : {Chosen::There, Chosen::DeletedByAClient, Chosen::MarkedForDeletion}) {
            const char* const how[] = {"there", "deleted", "marked for deletion"};
            SCOPED_TRACE(std::string(op.what) + ", the field " + how[static_cast<int>(chosen)]);
            const long field = AddField(m_series, 0, "Chosen", kOriginFunction | kOriginPrimaryOutput);
            if (chosen == Chosen::DeletedByAClient)
                m_db.DeleteField(field, true);
            else if (chosen == Chosen::MarkedForDeletion)
                m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = ? WHERE [Field ID] = ?",
                             {DbValue(static_cast<long>(kPendingDelete)), DbValue(field)});
            const std::string naming =
                "SELECT count(*) FROM [" + std::string(op.table) + "] WHERE [" + op.column + "] = ?";
            const Answer answer = op.write(*this, m_series, m_owner, field);
            if (chosen == Chosen::There) {
                EXPECT_TRUE(answer.stored) << answer.text;
                EXPECT_EQ(answer.refused, 0);
                EXPECT_EQ(ScalarLong(naming, {DbValue(field)}), 1);
            } else {
                EXPECT_FALSE(answer.stored);
                EXPECT_NE(answer.refused, 0);
                EXPECT_EQ(answer.text, database::FieldDeletedRefusal(field));
                EXPECT_EQ(ScalarLong(naming, {DbValue(field)}), 0) << "nothing that names the field is stored";
            }
            // The next case writes the same keys again.
            m_db.Execute("DELETE FROM [" + std::string(op.table) + "] WHERE [" + op.column + "] = ?", {DbValue(field)});
            m_db.Execute("DELETE FROM [Data Views] WHERE [Name] = 'Mine'");
        }
    }
}

// A row read with a reference to a field that is gone (stored before this rule, or left by an old
// version) can still be edited: only a reference the write makes anew is checked.
TEST_F(FieldReferences, AnEditThatKeepsAReferenceItReadIsNoNewReference)
{
    const long gone = AddField(m_series, 0, "Gone", kOriginFunction | kOriginPrimaryOutput);
    const long kept = AddField(m_series, 0, "Kept", kOriginFunction | kOriginPrimaryOutput);
    AddInput(m_owner, gone);
    m_db.Execute("DELETE FROM [Fields] WHERE [Field ID] = ?", {DbValue(gone)});

    CUDBFieldInputsSet set(&m_db);
    set.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, m_owner);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    set.Edit();
    set.m_leadSize = 2;
    EXPECT_NO_THROW(set.Update());
    EXPECT_EQ(ScalarLong("SELECT [Lead Size] FROM [Field Inputs] WHERE [Input Field ID] = ?", {DbValue(gone)}), 2);

    set.Edit();
    set.m_inputFieldID = static_cast<std::int32_t>(kept);
    EXPECT_NO_THROW(set.Update()) << "a field that is there";
    set.Edit();
    set.m_inputFieldID = static_cast<std::int32_t>(gone);
    EXPECT_THROW(set.Update(), CDaoException) << "the gone field named anew";
    EXPECT_EQ(ScalarLong("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ?",
                         {DbValue(m_owner)}),
              kept);
}

} // namespace
