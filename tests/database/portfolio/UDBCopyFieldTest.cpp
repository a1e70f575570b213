// Copying a field onto its own data series or group.

#include "UDBLookupsFixture.h"

#include "SchemaDump.h"
#include "database/portfolio/FieldEditModel.h"
#include "support/FakeServices.h"

#include <string>
#include <vector>

namespace {

using foundation::DbValue;
using lookuptest::LookupsTest;

// The tests build rows with the base fixture's helpers and plain SQL, run CopyField on m_db, and
// read the outcome back from the tables and from the recorded task steps. The first three let the
// installed edit model do the work on real rows. The last puts a recording model in its place, to
// show what CopyField itself decides: which field is loaded, where the copy goes and what is
// returned.
class CopyField : public LookupsTest {
protected:
    std::string Value(const std::string& sql, const std::vector<DbValue>& params = {})
    {
        std::string text = sql;
        for (const auto& p : params)
            text.replace(text.find('?'), 1, std::to_string(p.AsInt()));
        const auto rows = schemadump::detail::Query(m_db, text);
        return rows.empty() ? "<none>" : rows[0][0];
    }
    long Count(const std::string& sql) { return std::stol(Value(sql)); }

    // Made anew with the fixture object of each test, so the step counts start at zero and do not
    // carry over.
    testsupport::InstalledFakeServices m_services;
    static constexpr foundation::TaskHandle kTask = 7;
};

TEST_F(CopyField, CopyOfASeriesFieldWithOutputsInputsAndSettings)
{
    const long series = AddSeries("S");
    const long close = AddField({"Close", kOriginRawData | kOriginPrimaryOutput, series});
    // The definition has two outputs: this primary one and "Upper", which names it as its primary
    // in the last initializer.
    const long bands = AddField({"Bands", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, series});
    const long upper = AddField({"Upper", kOriginFunction | kOriginHasInputs, series, 0, 0, kFieldTypeValue, bands});
    // The primary output refers to itself, and its ID is known only after the insert, hence the
    // separate update.
    m_db.Execute("UPDATE [Fields] SET [Primary Output Field ID] = ?, [Function Def ID] = 57, [Processing Type] = 1152 "
                 "WHERE [Field ID] = ?",
                 {DbValue(bands), DbValue(bands)});
    // One input of each kind: order 0 names a field, order 1 has field 0 and carries the number
    // 2.5.
    m_db.Execute("INSERT INTO [Field Inputs] ([Primary Output Field ID], [Order], [Input Field ID], [Numeric Value]) "
                 "VALUES (?, 0, ?, 0)",
                 {DbValue(bands), DbValue(close)});
    m_db.Execute("INSERT INTO [Field Inputs] ([Primary Output Field ID], [Order], [Input Field ID], [Numeric Value]) "
                 "VALUES (?, 1, 0, 2.5)",
                 {DbValue(bands)});
    // The trading row hangs on the second output, to show that settings follow the output they
    // belong to and do not all land on the primary.
    m_db.Execute("INSERT INTO [Data Trading] ([Data ID], [Field ID], [Market Type]) VALUES (0, ?, 5)",
                 {DbValue(upper)});
    // Takes the next free name of the primary output, so its copy must go on to "Bands #3" while
    // "Upper" still gets "#2": outputs are numbered independently.
    AddField({"Bands #2", kOriginFunction, series});
    // A trading style private to the field, in use by it.
    if (!m_db.TableExists("Trading Styles"))
        m_db.Execute("CREATE TABLE [Trading Styles] ([Trading Style ID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "[Name] TEXT, [Parent Field ID] INTEGER)");
    m_db.Execute("INSERT INTO [Trading Styles] ([Name], [Parent Field ID]) VALUES ('Private', ?)", {DbValue(bands)});
    const long style = std::stol(Value("SELECT MAX([Trading Style ID]) FROM [Trading Styles]"));
    m_db.Execute(
        "INSERT INTO [Trading Usage] ([Data ID], [Group ID], [Field ID], [Trading Style ID]) VALUES (0, 0, ?, ?)",
        {DbValue(bands), DbValue(style)});

    // The copy is asked of the second output, yet the whole definition is copied and the ID
    // returned is that of the new primary output.
    const long copy = m_db.CopyField(upper, kTask);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(m_db.GetFieldName(copy), "Bands #3") << "the copy of the definition's primary output, named anew";
    const long copiedUpper = m_db.FindSeriesFieldId(series, "Upper #2", true);
    ASSERT_GT(copiedUpper, 0);
    EXPECT_EQ(Value("SELECT [Primary Output Field ID] FROM [Fields] WHERE [Field ID] = ?", {DbValue(copiedUpper)}),
              std::to_string(copy));
    // The new primary must refer to itself; a value carried over unchanged would still tie it to
    // the original "Bands".
    EXPECT_EQ(Value("SELECT [Primary Output Field ID] FROM [Fields] WHERE [Field ID] = ?", {DbValue(copy)}),
              std::to_string(copy));
    EXPECT_EQ(Value("SELECT [Function Def ID] FROM [Fields] WHERE [Field ID] = ?", {DbValue(copy)}), "57");
    EXPECT_EQ(Value("SELECT [Pending Update Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(copy)}), "1")
        << "its column is still to be made";
    EXPECT_EQ(Value("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(copy)}), "1152");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = " + std::to_string(copy)),
              2);
    // Inputs are copied as rows but still point at the original "Close", which is read by the
    // definition and is not part of it.
    EXPECT_EQ(Value("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Order] = 0 AND [Primary Output Field ID] = ?",
                    {DbValue(copy)}),
              std::to_string(close));
    EXPECT_EQ(Value("SELECT [Market Type] FROM [Data Trading] WHERE [Field ID] = ?", {DbValue(copiedUpper)}), "5");
    const std::string copiedStyle =
        Value("SELECT [Trading Style ID] FROM [Trading Usage] WHERE [Field ID] = ?", {DbValue(copy)});
    EXPECT_NE(copiedStyle, std::to_string(style)) << "the copy has a private style of its own";
    EXPECT_EQ(Value("SELECT [Parent Field ID] FROM [Trading Styles] WHERE [Trading Style ID] = " + copiedStyle),
              std::to_string(copy));
    // The names are compared whole, so "Bands #2", "Bands #3" and "Upper #2" are not counted.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields] WHERE [Name] IN ('Bands', 'Upper')"), 2) << "the original stays";
    // Two fields were made, but the call counts as a single step of the task.
    EXPECT_EQ(m_services.progress[kTask], 1);
    EXPECT_FALSE(m_services.queuedFields.empty()) << "the data manager is told about the new columns";
}

TEST_F(CopyField, GroupFieldsAreCopiedOnTheirGroupAndInstancesFromTheirDefinition)
{
    const long group = AddGroup("G");
    const long series = AddSeries("S");
    AddMember(series, group);
    const long groupAvg = AddField({"Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 0, group});
    // The instance lacks kOriginHasInputs; its definition has to be found by name in a group the
    // series belongs to.
    const long instance = AddField({"Avg", kOriginFunction | kOriginPrimaryOutput, series});

    const long groupCopy = m_db.CopyField(groupAvg, kTask);
    // Both start at -1, so the 0 expected for the data ID shows that the call really wrote it.
    long dataId = -1, groupId = -1;
    EXPECT_EQ(m_db.GetFieldName(groupCopy, &dataId, &groupId), "Avg #2");
    EXPECT_EQ(dataId, 0);
    EXPECT_EQ(groupId, group);
    EXPECT_EQ(m_db.GetFieldPendingUpdateType(groupCopy), kPendingGroupUpdate) << "its instances are still to be made";

    const long seriesCopy = m_db.CopyField(instance, kTask);
    EXPECT_EQ(m_db.GetFieldName(seriesCopy, &dataId, &groupId), "Avg #2");
    EXPECT_EQ(dataId, series) << "an instance is copied onto its series, with the group's definition";
    CUDBFieldTypeInfo info;
    m_db.GetFieldNameAndTypeInfo(seriesCopy, info);
    // The instance copied from does not have this flag, so it can only have come from the group's
    // field.
    EXPECT_TRUE(info.originFlags & kOriginHasInputs);
    EXPECT_EQ(m_services.progress[kTask], 2);
}

TEST_F(CopyField, NothingIsCopiedWithoutOwnerDefinitionOrRoom)
{
    const long group = AddGroup("G");
    const long series = AddSeries("S");
    AddMember(series, group);
    // The series is a member of G, but G holds no field named "Orphan" to take a definition from.
    const long orphan = AddField({"Orphan", kOriginFunction | kOriginPrimaryOutput, series});
    EXPECT_EQ(m_db.CopyField(9999, kTask), 0) << "no such field";
    EXPECT_EQ(m_db.CopyField(orphan, kTask), 0) << "no definition in its groups";
    EXPECT_EQ(m_services.progress[kTask], 2) << "each refusal is one step of the task";

    // Room for 245 fields: a copy that reaches it is made, one more output is refused.
    const long single = AddField({"One", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, series});
    // With "Orphan" and "One" before them and the two outputs after, the fillers give 1 + 1 + 241
    // + 2 = 245 fields.
    for (int i = 0; i < 241; ++i)
        AddField({"F" + std::to_string(i), kOriginRawData, series});
    const long pair = AddField({"Two", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, series});
    AddField({"Second", kOriginFunction | kOriginHasInputs, series, 0, 0, kFieldTypeValue, pair});
    ASSERT_EQ(m_db.CountSeriesFields(series, 0), 245);
    // Fields with this pending type drop out of the room check: 245 - 3 = 242. The pair then
    // brings it to 244 and the single field to 245, which is still allowed.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Name] IN ('F0', 'F1', 'F2')");
    EXPECT_NE(m_db.CopyField(pair, kTask), 0) << "242 + 2";
    EXPECT_NE(m_db.CopyField(single, kTask), 0) << "244 + 1";
    EXPECT_EQ(m_db.CountSeriesFields(series, 0), 245);
    EXPECT_EQ(m_db.CopyField(single, kTask), 0) << "245 + 1";
    // Two refusals at the start, two copies made and one refusal for lack of room: a step is taken
    // whatever the outcome.
    EXPECT_EQ(m_services.progress[kTask], 2 + 1 + 1 + 1);
}

// A field edit model that records what the copy asks of it.
class RecordingEdit : public database::FieldEditModel {
public:
    // Kept outside the model because CopyTo makes a second one; both write here, so the test sees
    // the load and the save in one place.
    struct Log {
        long loaded = 0, copiedFrom = 0, dataId = -1, groupId = -1;
        int saves = 0;
        bool saveResult = true;
    };
    explicit RecordingEdit(Log& log) : m_log(log) {}
    bool Load(CUDBDatabase&, long fieldId) override
    {
        m_log.loaded = fieldId;
        return true;
    }
    // Hands the same log to the new model, so a save made on the copy is counted too.
    std::unique_ptr<FieldEditModel> CopyTo(long dataId, long groupId, long fieldId) const override
    {
        m_log.dataId = dataId;
        m_log.groupId = groupId;
        m_log.copiedFrom = fieldId;
        return std::make_unique<RecordingEdit>(m_log);
    }
    // Ten fields plus the one output below stay far under the limit of 245, so room is no reason
    // for a refusal here.
    int GetFieldCountOnData(CUDBDatabase&) override { return 10; }
    int GetOutputCount() const override { return 1; }
    // Leaves the task's progress alone, which lets the test see whether CopyField takes a step of
    // its own.
    bool Save(foundation::TaskHandle, int, CUDBDatabase&) override
    {
        ++m_log.saves;
        return m_log.saveResult;
    }
    // A fixed number that the test expects back from CopyField, proving the result is taken from
    // the model and not from a row.
    long GetPrimaryOutputFieldID() const override { return 4242; }

private:
    // A reference, so the log has to outlive each model made on it.
    Log& m_log;
};

TEST_F(CopyField, TheInstalledFieldEditModelDoesTheCopy)
{
    RecordingEdit::Log log;
    // The factory captures the local log by reference and stays installed beyond this call, so the
    // previous one is put back before the test ends. The checks in between are EXPECT, which carry
    // on after a failure and so still reach that line.
    auto previous = database::InstallFieldEditFactory([&] { return std::make_unique<RecordingEdit>(log); });
    const long group = AddGroup("G");
    const long series = AddSeries("S");
    AddMember(series, group);
    const long groupAvg = AddField({"Avg", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 0, group});
    const long instance = AddField({"Avg", kOriginFunction | kOriginPrimaryOutput, series});

    EXPECT_EQ(m_db.CopyField(instance, kTask), 4242);
    EXPECT_EQ(log.loaded, groupAvg) << "the field holding the definition is loaded";
    // Loading uses the group's definition, but the copy is told the field the caller asked for.
    EXPECT_EQ(log.copiedFrom, instance);
    EXPECT_EQ(log.dataId, series);
    EXPECT_EQ(log.groupId, 0);
    // With a failing save the call answers 0 and not the model's 4242; the count of two saves
    // shows that the second was really tried.
    log.saveResult = false;
    EXPECT_EQ(m_db.CopyField(instance, kTask), 0);
    EXPECT_EQ(log.saves, 2);
    EXPECT_EQ(m_services.progress[kTask], 0) << "the save owns the task's step";
    database::InstallFieldEditFactory(previous);
}

} // namespace
