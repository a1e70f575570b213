#include "foundation/dao/KDBTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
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

    if (!attempted && m_tableState != kFailed && storedVersion != 0)
        Upgrade(storedVersion);
    return m_tableState == kOpen;
}

bool CKDBTable::AddField(const std::string& name, short type, long size, long attributes)
{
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
    CreateIndex(info);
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

void CKDBTable::RecreatePrimaryIndex(const std::string& column)
{
    if (!foundation::Guarded([&] { DeleteIndex(StripColumnBrackets(column)); }))
        return;
    foundation::Guarded([&] { CreateSingleColumnIndex(column, true, false); });
}

void CKDBTable::RecreateTwoColumnIndex(const std::string& column1, const std::string& column2)
{
    if (!foundation::Guarded([&] { DeleteIndex(StripColumnBrackets(column1) + "_" + StripColumnBrackets(column2)); }))
        return;
    foundation::Guarded([&] { CreateTwoColumnIndex(column1, column2, true); });
}
