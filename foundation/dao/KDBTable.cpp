#include "foundation/dao/KDBTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/KDBDatabase.h"

CKDBTable::CKDBTable(CKDBDatabase* database, std::string tableName)
    : CDaoTableDef(database), m_kdbDatabase(database), m_tableName(std::move(tableName))
{
}

CKDBTable::~CKDBTable()
{
    if (m_tableState != kClosed)
        Close();
}

void CKDBTable::Close()
{
    foundation::Guarded([&] { CDaoTableDef::Close(); });
    m_tableState = kClosed;
}

void CKDBTable::ReportAndFail(const std::exception& e)
{
    foundation::App().ReportAnyException(e);
    m_tableState = kFailed;
}

bool CKDBTable::OpenOrCreate(bool create, int storedVersion)
{
    if (m_tableName.empty())
        return false;

    m_tableState = kOpen;
    try {
        CDaoTableDef::Open(m_tableName);
    } catch (const CDaoException& e) {
        m_tableState = e.GetErrorCode() == foundation::jet::kItemNotFound ? kNotFound : kFailed;
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e, false);
    }

    bool attempted = false;
    if (m_tableState == kNotFound && create) {
        attempted = true;
        m_tableState = kCreating;
        bool made = false;
        Guarded([&] {
            CDaoTableDef::Create(m_tableName);
            made = true;
        });
        if (made) {
            CreateKeyFields();
            if (m_tableState == kCreating)
                Guarded([&] { Append(); });
            if (m_tableState == kCreating)
                CreateFields();
            if (m_tableState == kCreating) {
                m_tableState = kOpen;
            } else {
                // No half-built table stays behind.
                foundation::Guarded([&] {
                    CDaoTableDef::Close();
                    m_database->DeleteTableDef(m_tableName);
                });
                m_tableState = kFailed;
            }
        }
    }

    if (!attempted && m_tableState != kFailed && storedVersion != 0) {
        // Each step's columns and indexes are made in their own statements and the version is
        // stamped only after the whole conversion: a conversion that was interrupted runs again
        // over what it had already made, which then counts as made.
        m_upgrading = true;
        try {
            Upgrade(storedVersion);
        } catch (...) {
            m_upgrading = false;
            throw;
        }
        m_upgrading = false;
    }
    return m_tableState == kOpen;
}

bool CKDBTable::AddedBefore(const std::string& name)
{
    return m_upgrading && foundation::GuardedOr(false, [&] { return HasField(StripColumnBrackets(name)); });
}

bool CKDBTable::AddField(const std::string& name, short type, long size, long attributes)
{
    if (AddedBefore(name))
        return true;
    bool rebuild = false;
    try {
        CreateField(name, type, size, attributes, false);
        return true;
    } catch (const CDaoException& e) {
        if (!e.HasErrorInfo())
            return false;
        switch (e.GetErrorCode()) {
        case 0:
        case foundation::jet::kTooManyFields:
            rebuild = true;
            break;
        case foundation::jet::kTableInUse:
        case foundation::jet::kItemNotFound:
            break;
        default:
            // Another program's hold passes: the caller adds the column again later, untold.
            if (!foundation::IsPassingRefusal(e))
                foundation::App().ReportDaoException(&e);
        }
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
    }
    if (!rebuild)
        return false;

    if (!foundation::GuardedOr(false, [&] { return GetFieldCount() < 255; }))
        return false;
    if (!RebuildTable())
        return false;
    return foundation::Guarded([&] { CreateField(name, type, size, attributes, false); });
}

bool CKDBTable::RebuildTable()
{
    // Copying the table out and back frees the column slots that dropped columns still hold.
    // The copy made by SELECT INTO has none of the table's indexes.
    const double start = foundation::GetCurrentTimeSeconds();
    const std::string copy = m_tableName + " COPY";
    const bool ok = foundation::Guarded([&] {
        Close();
        m_database->Execute("SELECT * INTO " + kdb::Bracketed(copy) + " FROM " + kdb::Bracketed(m_tableName));
        m_database->DeleteTableDef(m_tableName);
        m_database->RefreshTableDefs();
        m_database->Execute("SELECT * INTO " + kdb::Bracketed(m_tableName) + " FROM " + kdb::Bracketed(copy));
        m_database->RefreshTableDefs();
        m_database->DeleteTableDef(copy);
        m_database->RefreshTableDefs();
        CDaoTableDef::Open(m_tableName);
        m_tableState = kOpen;
    });
    foundation::App().ReportSlowProcessing(start, "SCF-TMF");
    return ok;
}

bool CKDBTable::AddMemoField(const std::string& name)
{
    if (AddedBefore(name))
        return true;
    CDaoFieldInfo info;
    info.name = StripColumnBrackets(name);
    info.type = kColumnMemo;
    info.attributes = kColumnVariableLength;
    info.allowZeroLength = true;
    return foundation::Guarded([&] { CreateFieldFromInfo(info); });
}

std::string CKDBTable::StripColumnBrackets(const std::string& name)
{
    if (!name.empty() && name.front() == '[')
        return name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    return name;
}

void CKDBTable::CreateIndexOn(const std::string& indexName, std::initializer_list<std::string> columns, bool primary,
                              bool ignoreNulls, bool required)
{
    CDaoIndexInfo info;
    info.name = indexName;
    for (const auto& column : columns)
        info.fields.push_back({StripColumnBrackets(column), false});
    info.primary = primary;
    info.unique = primary;
    info.ignoreNulls = ignoreNulls;
    info.required = required;
    try {
        CreateIndex(info);
    } catch (const CDaoException& e) {
        if (!(m_upgrading && e.HasErrorInfo() && e.GetErrorCode() == foundation::jet::kIndexExists))
            throw;
    }
}

void CKDBTable::CreateSingleColumnIndex(const std::string& column, bool primary, bool ignoreNulls)
{
    CreateIndexOn(StripColumnBrackets(column), {column}, primary, ignoreNulls, !ignoreNulls);
}

void CKDBTable::CreateTwoColumnIndex(const std::string& column1, const std::string& column2, bool primary)
{
    CreateIndexOn(StripColumnBrackets(column1) + "_" + StripColumnBrackets(column2), {column1, column2}, primary, false,
                  true);
}

void CKDBTable::CreateFourColumnIndex(const std::string& column1, const std::string& column2,
                                      const std::string& column3, const std::string& column4, bool primary)
{
    CreateIndexOn(StripColumnBrackets(column1) + "_4", {column1, column2, column3, column4}, primary, false, true);
}

bool CKDBTable::DropIndexForRecreate(const std::string& indexName)
{
    // An index that is already gone (never made, or dropped by a conversion killed before it made
    // the new one) is made all the same: stopping would leave the table without its key for good.
    try {
        DeleteIndex(indexName);
        return true;
    } catch (const CDaoException& e) {
        if (e.HasErrorInfo() && e.GetErrorCode() == foundation::jet::kItemNotFound)
            return true;
        foundation::App().ReportDaoException(&e);
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
    }
    return false;
}

void CKDBTable::RecreatePrimaryIndex(const std::string& column)
{
    if (!DropIndexForRecreate(StripColumnBrackets(column)))
        return;
    foundation::Guarded([&] { CreateSingleColumnIndex(column, true, false); });
}

void CKDBTable::RecreateTwoColumnIndex(const std::string& column1, const std::string& column2)
{
    if (!DropIndexForRecreate(StripColumnBrackets(column1) + "_" + StripColumnBrackets(column2)))
        return;
    foundation::Guarded([&] { CreateTwoColumnIndex(column1, column2, true); });
}
