/*
 * Tests the life of a general field object against a real test database: binding, naming, saving,
 * loading again, reading values, deleting and listing. Initialize decides what the object stands
 * for; a new field then lives in its edit until Save stores it and gives the object the new id.
 * Most outcomes are checked twice, through the object and by asking m_db directly, so an object
 * that merely claims success is noticed. Refused saves are also checked for the reason they give,
 * read from the application's messages or from TakeCallRefusal.
 */
#include "FieldFixture.h"

#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/numeric/MissingValue.h"
#include "platform/SqliteConnection.h"
#include "platform/WriteGate.h"

#include <functional>
#include <memory>

namespace automationtest {
namespace {

using namespace automation;

TEST_F(FieldTest, InitializeBindsByIdKindOrPseudoCode)
{
    struct Case {
        long fieldId, dataId, groupId, kind;
        HRESULT result;
        long boundId;
        bool holdsEdit;
    };
    const long group = AddGroup("Metals");
    // A pseudo field's id is its kind code negated, so kind 11 and id -11 name the same field. The
    // id given stays bound even when it is refused, as the -5 row shows. Raw data on a group fails
    // with the edit already made, so holding an edit does not prove that Initialize succeeded.
    const Case cases[] = {
        {0, 0, 0, 0, S_OK, 0, false},                                  // unbound
        {0, 0, 0, 11, S_OK, -11, false},                               // pseudo by kind code
        {-12, 0, 0, 0, S_OK, -12, false},                              // pseudo by id
        {-5, 0, 0, 0, E_INVALIDARG, -5, false},                        // no such pseudo field
        {0, 0, 0, 3, E_INVALIDARG, 0, false},                          // a kind needs a series or group
        {0, 0, group, CAutoVQField::kKindRawData, E_NOTIMPL, 0, true}, // raw data only on a series
        {0, m_series, 0, 13, E_INVALIDARG, 0, false},                  // no such kind
        {0, m_series, 0, CAutoVQField::kKindAlert, S_OK, 0, true},     // the class does not restrict the kind
    };
    for (const Case& c : cases) {
        CAutoVQField field(m_host, AutoClassId::kCalculationField);
        EXPECT_EQ(field.Initialize(c.fieldId, c.dataId, c.groupId, c.kind), c.result) << c.fieldId << "/" << c.kind;
        // 99 is an id no row expects, so a getter that leaves its argument alone is caught.
        long id = 99;
        EXPECT_EQ(field.get_FieldID(id), S_OK);
        EXPECT_EQ(id, c.boundId) << c.fieldId << "/" << c.kind;
        EXPECT_EQ(field.Edit() != nullptr, c.holdsEdit) << c.fieldId << "/" << c.kind;
    }

    CAutoVQField alert(m_host, AutoClassId::kCalculationField);
    // The object was made with the calculation class id, yet the kind passed here decides what the
    // edit is: IsAlert() is true below.
    ASSERT_EQ(alert.Initialize(0, m_series, 0, CAutoVQField::kKindAlert), S_OK);
    long status = -1;
    EXPECT_EQ(alert.get_Status(status), S_OK);
    EXPECT_EQ(status, CAutoVQField::kStatusNew);
    EXPECT_TRUE(alert.Edit()->IsAlert());
    double value = 1.0;
    // The out value is set to 0 even though the call fails; it held 1.0 before.
    EXPECT_EQ(alert.get_MostRecentValue(value), E_OBJECT_REQUIRED) << "a new field has no values yet";
    EXPECT_EQ(value, 0.0);

    CAutoVQField unbound(m_host);
    // An unbound object answers differently by call: Save is not supported, Delete misses its
    // object, and reading the name succeeds with an empty string that overwrites the stale one.
    EXPECT_EQ(unbound.Save(), E_NOTIMPL);
    EXPECT_EQ(unbound.Delete(), E_OBJECT_REQUIRED);
    std::string name = "stale";
    EXPECT_EQ(unbound.get_Name(name), S_OK);
    EXPECT_EQ(name, "");
}

TEST_F(FieldTest, PseudoFieldsAnswerWithoutTheDatabase)
{
    const std::pair<long, const char*> pseudo[] = {
        {10, "Primary Signal"}, {11, "Secondary Signal"}, {12, "Service Signal"}};
    for (const auto& [code, expected] : pseudo) {
        CAutoVQField field(m_host);
        ASSERT_EQ(field.Initialize(0, 0, 0, code), S_OK);
        // Cleared after the ASSERT on Initialize, so that an early return cannot leave the host
        // without its database. The checks from here to the restoring line are EXPECTs, which do
        // not leave the loop.
        m_host.m_access = nullptr; // no database may be asked
        std::string name;
        EXPECT_EQ(field.get_Name(name), S_OK);
        EXPECT_EQ(name, expected);
        bool flag = false;
        EXPECT_EQ(field.get_IsSignal(flag), S_OK);
        EXPECT_TRUE(flag);
        EXPECT_EQ(field.get_IsPseudoField(flag), S_OK);
        EXPECT_TRUE(flag);
        long kind = 0;
        EXPECT_EQ(field.get_Kind(kind), S_OK);
        EXPECT_EQ(kind, code);
        // A pseudo field has an id but no stored row, so there is nothing to delete: E_NOTIMPL,
        // where an unbound object gives E_OBJECT_REQUIRED.
        EXPECT_EQ(field.Delete(), E_NOTIMPL);
        m_host.m_access = &m_access;
    }
}

TEST_F(FieldTest, SaveStoresTheNewFieldAndBindsTheObjectToIt)
{
    auto field = NewAddField(5.0, "Close Plus Five");
    bool flag = false;
    EXPECT_EQ(field->put_SaveAsNew(false), E_NOTIMPL) << "a field never saved cannot be saved in place";
    ASSERT_EQ(field->Save(), S_OK);
    long id = 0;
    // The same object changes from id 0 to the stored id through Save, and the lookup by name in
    // the database must find that very id.
    field->get_FieldID(id);
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_db.FindFieldId("Close Plus Five", m_series, 0), id);

    // Another object for the stored field reads it back from the database.
    CAutoVQField stored(m_host);
    ASSERT_EQ(stored.Initialize(id, 0, 0, 0), S_OK);
    std::string name;
    EXPECT_EQ(stored.get_Name(name), S_OK);
    EXPECT_EQ(name, "Close Plus Five");
    long kind = 0;
    EXPECT_EQ(stored.get_Kind(kind), S_OK);
    EXPECT_EQ(kind, CAutoVQField::kKindCalculation);
    EXPECT_EQ(stored.get_HasInputs(flag), S_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(stored.get_HasChanged(flag), S_OK);
    EXPECT_FALSE(flag);
    double value = 1.0;
    // Saved but not yet computed is E_PENDING, which tells a client to ask again later. A field
    // that was never saved answers E_OBJECT_REQUIRED instead.
    EXPECT_EQ(stored.get_MostRecentValue(value), E_PENDING) << "the field waits for its computation";
    EXPECT_EQ(value, 0.0);
    std::shared_ptr<CAutoVQDataSeries> series;
    EXPECT_EQ(stored.get_ParentDataSeries(series), S_OK);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->BoundId(), m_series);
    std::shared_ptr<CAutoVQGroup> group;
    // A field on a series has no group. That is answered with S_OK and a null pointer, not with an
    // error.
    EXPECT_EQ(stored.get_ParentGroup(group), S_OK);
    EXPECT_EQ(group, nullptr);

    // Saved as new, the same definition becomes a second field.
    ASSERT_EQ(stored.put_SaveAsNew(true), S_OK);
    ASSERT_EQ(stored.put_Name("Close Plus Five Again"), S_OK);
    ASSERT_EQ(stored.Save(), S_OK);
    long second = 0;
    stored.get_FieldID(second);
    EXPECT_GT(second, id);
    EXPECT_EQ(m_db.FindFieldId("Close Plus Five", m_series, 0), id) << "the first one stays";

    // SaveUnique of an equal new field adopts the stored one and stores nothing.
    auto equal = NewAddField(5.0, "Same Sum");
    ASSERT_EQ(equal->SaveUnique(), S_OK);
    long adopted = 0;
    equal->get_FieldID(adopted);
    // Two equal fields are stored by now, and either is a correct match, so the test does not fix
    // which one is found. The 0 in the next check means that no field of the new name exists.
    EXPECT_TRUE(adopted == id || adopted == second) << adopted;
    EXPECT_EQ(m_db.FindFieldId("Same Sum", m_series, 0), 0);

    std::shared_ptr<CAutoVQField> found;
    auto probe = NewAddField(5.0, "Probe");
    EXPECT_EQ(probe->FindEqualField(found), S_OK);
    ASSERT_NE(found, nullptr);
    // The object handed out has the class that fits the stored field's kind, so a client can use
    // its calculation calls directly.
    EXPECT_EQ(found->ClassId(), AutoClassId::kCalculationField);
    EXPECT_EQ(probe->IsEqualTo(&stored, flag), S_OK);
    EXPECT_TRUE(flag);
    // Differs by the constant, 6.0 against 5.0, so nothing matches. found still holds the earlier
    // result, and the call must clear it while returning S_OK.
    auto other = NewAddField(6.0, "Other Sum");
    EXPECT_EQ(other->FindEqualField(found), S_OK);
    EXPECT_EQ(found, nullptr);
}

TEST_F(FieldTest, RefusedInputAndRenameRules)
{
    auto field = NewAddField(1.0, "Sum One");
    // The limit is 64 characters: 65 are refused and 64 are accepted and read back uncut.
    EXPECT_EQ(field->put_Name(std::string(65, 'x')), E_INVALIDARG);
    EXPECT_EQ(field->put_Name(""), E_INVALIDARG);
    EXPECT_EQ(field->put_Name("Close"), E_INVALIDARG) << "the series has a field of that name";
    EXPECT_EQ(field->put_Name(std::string(64, 'y')), S_OK);
    std::string name;
    EXPECT_EQ(field->get_Name(name), S_OK);
    EXPECT_EQ(name, std::string(64, 'y'));

    // Not ready (an input marked invalid): refused, nothing stored.
    auto invalid = NewAddField(4.0, "Sum Four");
    // Spoils one input directly in the edit. The ASSERT on IsReadyToSave makes sure that this is
    // the reason Save refuses, before the result is looked at.
    invalid->Edit()->GetInputs()[0]->m_valid = false;
    ASSERT_FALSE(invalid->Edit()->IsReadyToSave());
    EXPECT_EQ(invalid->Save(), E_INVALIDARG);
    long id = 7;
    invalid->get_FieldID(id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_db.FindFieldId("Sum Four", m_series, 0), 0);
}

TEST_F(FieldTest, DeleteRemovesTheFieldAndAGoneEditIsSeenByItsViews)
{
    auto field = NewAddField(2.0, "Doomed");
    ASSERT_EQ(field->Save(), S_OK);
    long id = 0;
    field->get_FieldID(id);
    // This view does not keep the edit alive. It tests true while the object holds the edit and
    // false once Unload lets it go, so whoever keeps one has to test it before each use.
    const FieldEditShare view = field->EditShare();
    ASSERT_TRUE(view);
    EXPECT_EQ(field->Unload(), S_OK);
    EXPECT_FALSE(view) << "a view of an unloaded edit sees it gone";
    EXPECT_EQ(field->Edit(), nullptr);

    std::string name;
    EXPECT_EQ(field->get_Name(name), S_OK) << "the cached name needs no edit";
    EXPECT_EQ(name, "Doomed");
    // Deleting works after Unload too: the object still has its id and needs no loaded edit for
    // this.
    EXPECT_EQ(field->Delete(), S_OK);
    // Both outcomes count as deleted: the field may be marked for a pending delete or may already
    // be gone from the database.
    EXPECT_EQ(m_db.GetFieldPendingUpdateType(id) == kPendingDelete || !m_db.FieldExists(id, false), true);
    long kept = 0;
    field->get_FieldID(kept);
    EXPECT_EQ(kept, id) << "the object keeps its id";
}

TEST_F(FieldTest, RawFieldReadsItsLastValueAndDate)
{
    CAutoVQField close(m_host, AutoClassId::kRawDataField);
    ASSERT_EQ(close.Initialize(m_close, 0, 0, 0), S_OK);
    double value = 0.0;
    ASSERT_EQ(close.get_MostRecentValue(value), S_OK);
    // The newest value belongs to the last bar, index kBars - 1, and the date below to the same
    // bar.
    EXPECT_DOUBLE_EQ(value, Close(kBars - 1));
    double date = 0.0;
    ASSERT_EQ(close.get_MostRecentValueDate(date), S_OK);
    EXPECT_DOUBLE_EQ(date, Day(kBars - 1).Value());
    long kind = 0;
    EXPECT_EQ(close.get_Kind(kind), S_OK);
    EXPECT_EQ(kind, CAutoVQField::kKindRawData);
    long position = 5;
    EXPECT_EQ(close.get_SignalPosition(position), E_NOTIMPL) << "a value field gives no signal";
    EXPECT_EQ(position, 0);

    CAutoVQField missing(m_host);
    // An unknown positive id is accepted here, since Initialize does not check that the field
    // exists. The error comes with the first call that needs the stored field.
    ASSERT_EQ(missing.Initialize(987654, 0, 0, 0), S_OK);
    EXPECT_EQ(missing.get_MostRecentValue(value), E_OBJECT_REQUIRED);
    EXPECT_EQ(missing.get_Status(kind), E_OBJECT_REQUIRED);
}

TEST_F(FieldTest, SignalPositionFollowsTheNewestEntryAndItsExits)
{
    // Position is 1 for long, -1 for short and 0 for neither. The action flag is true when the
    // last bar itself changes the position held before it.
    struct Case {
        std::vector<double> signal; // oldest first
        long position;
        bool action;
    };
    const double none = foundation::kMissingValue;
    // In the fifth row the position before the last bar is -1 and the last bar enters long, so the
    // position is 1 and action is needed. In the sixth row the position was already 1, so the same
    // last bar changes nothing. In the second row the 0.3 after the short entry closes it and
    // leaves 0.
    const Case cases[] = {
        {{0.0, -1.0, 0.0, 0.0}, -1, false}, // a short entry, still short
        {{0.0, -1.0, 0.3, 0.0}, 0, false},  // covered by an exit short
        {{1.0, 0.0, none, 0.0}, 1, false},  // long, missing values passed over
        {{0.0, 0.0, 0.0, 0.0}, 0, false},   // no entry at all
        {{-1.0, 0.0, 0.0, 1.0}, 1, true},   // the last bar reverses a short
        {{1.0, 0.0, 0.0, 1.0}, 1, false},   // the last bar repeats a long
    };
    const long signal =
        AddField("Signal", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, m_series, 0, kFieldTypeSignal);
    // The field's definition alone gives no place for values, so its column is added to the series
    // table here. The table is closed again before the plain SQL below writes to it.
    CUDBSeriesTable table(&m_db, m_series, 0);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    ASSERT_TRUE(table.AddFieldColumn("Signal", kFieldTypeSignal));
    table.Close();
    const std::string tableName = kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0));
    for (const Case& c : cases) {
        // Clears the whole column first, so values from the row before cannot count as an older
        // entry. Bars before the short signal are then missing.
        m_db.Execute("UPDATE " + tableName + " SET [Signal] = NULL");
        for (std::size_t i = 0; i < c.signal.size(); ++i) {
            // Places the values on the newest bars: with four of them, the first goes to bar kBars
            // - 4 and the last to kBars - 1. A missing value is written as NULL.
            const int bar = kBars - static_cast<int>(c.signal.size()) + static_cast<int>(i);
            m_db.Execute("UPDATE " + tableName + " SET [Signal] = ? WHERE [Date] = ?",
                         {foundation::IsMissing(c.signal[i]) ? foundation::DbValue() : foundation::DbValue(c.signal[i]),
                          foundation::DbValue(Day(bar))});
        }
        CAutoVQField field(m_host);
        ASSERT_EQ(field.Initialize(signal, 0, 0, 0), S_OK);
        long position = 9;
        ASSERT_EQ(field.get_SignalPosition(position), S_OK);
        EXPECT_EQ(position, c.position) << ::testing::PrintToString(c.signal);
        // Starts as the opposite of what is expected, so the check fails if the getter does not
        // write.
        bool action = !c.action;
        ASSERT_EQ(field.get_SignalRequiresAction(action), S_OK);
        EXPECT_EQ(action, c.action) << ::testing::PrintToString(c.signal);
    }
}

TEST_F(FieldTest, CollectionListsTheSeriesFieldsAndFindsThemByNameInAnyCase)
{
    auto sum = NewAddField(3.0, "Sum Three");
    ASSERT_EQ(sum->Save(), S_OK);
    // Marked kOriginFixed, which keeps it out of the list although it belongs to the same series.
    AddField("Hidden", kOriginFunction | kOriginFixed | kOriginPrimaryOutput, m_series);
    const std::vector<long> ids = ListedFieldIds(m_db, m_series, 0, false);
    std::shared_ptr<CAutoVQFieldCollection> fields;
    ASSERT_EQ(BuildFieldCollection(m_host, m_db, ids, fields), S_OK);
    std::vector<std::string> names;
    ASSERT_EQ(fields->get_Names(names), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"Open", "High", "Low", "Close", "Sum Three"}))
        << "no marker column, no fixed field";
    CAutoVQFieldCollection::ItemPtr item;
    // The letter case differs from the stored name on purpose. An unknown name and an empty one
    // get different errors below: not in the collection, and not a usable argument.
    ASSERT_EQ(fields->FindByName("sum THREE", item), S_OK);
    EXPECT_EQ(item->ClassId(), AutoClassId::kCalculationField);
    EXPECT_EQ(fields->FindByName("CLOSE", item), S_OK);
    EXPECT_EQ(item->ClassId(), AutoClassId::kRawDataField);
    EXPECT_EQ(fields->FindByName("Nothing", item), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(fields->FindByName("", item), E_INVALIDARG);
    EXPECT_EQ(ListedFieldIds(m_db, m_series, 0, true).size(), 4U) << "raw data only";
}

TEST_F(FieldTest, ASaveTheEditModelRefusesIsAnErrorForTheClient)
{
    // The series is full: the edit model refuses the new field and says why in the messages.
    for (int i = 0;
         static_cast<int>(ListedFieldIds(m_db, m_series, 0, false).size()) + 1 <= CFieldEdit::kMaxFieldsOnData; ++i)
        AddField("Filler " + std::to_string(i), kOriginRawData | kOriginPrimaryOutput, m_series);
    auto field = NewAddField(9.0, "One Too Many");
    // Messages from the setup are dropped, so the text found below must come from this Save.
    foundation::App().ClearMessages();
    EXPECT_EQ(field->Save(), E_FAIL);
    long id = 5;
    field->get_FieldID(id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_db.FindFieldId("One Too Many", m_series, 0), 0);
    bool told = false;
    for (const auto& message : foundation::App().Messages())
        told = told || message.text.find("Maximum number of fields") != std::string::npos;
    EXPECT_TRUE(told);
}

// A refused Save tells the client why, for each reason the edit model refuses it: nothing is stored.
TEST_F(FieldTest, ASaveTheEditModelRefusesSaysWhyToTheClient)
{
    // The hold's refusal comes after a short patience, not the default's seconds.
    const platform::ScopedWritePatience refusing(std::chrono::milliseconds(200));
    struct Row {
        const char* refusal;
        // Returns whatever has to stay alive during Save, here the connection that holds the lock,
        // or null when the arrangement lies in the database itself.
        std::function<std::unique_ptr<platform::SqliteConnection>()> arrange; // what stays while Save runs
        std::string why;
    };
    const Row rows[] = {
        {"another program's hold",
         [&] {
             auto hold =
                 std::make_unique<platform::SqliteConnection>(m_db.GetName(), platform::SqliteConnection::Options{});
             // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Save
             // runs on another connection to the same database and cannot write until this
             // transaction ends.
             hold->Exec("BEGIN IMMEDIATE");
             return hold;
         },
         "the portfolio is in use by another program"},
        {"the series' field limit",
         [&] {
             // The fillers remain for the rest of the test, so a row placed after this one would
             // start with a full series.
             for (int i = 0; m_db.CountSeriesFields(m_series, 0) < CFieldEdit::kMaxFieldsOnData; ++i)
                 AddField("Filler " + std::to_string(i), kOriginRawData | kOriginPrimaryOutput, m_series);
             return std::unique_ptr<platform::SqliteConnection>();
         },
         "the data series holds 245 fields and can hold at most 245"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.refusal);
        // Built before the refusal is arranged, so that Save is the call that meets it and not the
        // preparation of the field.
        auto field = NewAddField(9.0, "Refused");
        const auto held = row.arrange();
        (void)TakeCallRefusal();
        // The text left by earlier calls was taken just before, so what is read next belongs to
        // this Save. The wording is compared in full, because the client is shown the reason and
        // not just E_FAIL.
        EXPECT_EQ(field->Save(), E_FAIL);
        EXPECT_EQ(TakeCallRefusal(), row.why);
        // Ends the hold before the database is asked and before the next row adds fields, which
        // would otherwise meet the lock themselves.
        if (held)
            held->Exec("ROLLBACK");
        EXPECT_EQ(m_db.FindFieldId("Refused", m_series, 0), 0);
    }
}

} // namespace
} // namespace automationtest
