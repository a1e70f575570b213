#include "database/portfolio/tables/UDBDataSourcesTable.h"

#include "database/common/TableNames.h"

using S = CUDBDataSourcesSet;

CUDBDataSourcesTable::CUDBDataSourcesTable(CKDBDatabase* database) : CUDBTable(database, tables::kDataSources) {}

void CUDBDataSourcesTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataSourceId);
        AddField(S::kName, kColumnText, 255, kColumnVariableLength);
        AddMemoField(S::kNotes);
        AddLongField(S::kFlags);
        AddField(S::kServer, kColumnText, 255, kColumnVariableLength);
        AddField(S::kLinkForInfo, kColumnText, 255, kColumnVariableLength);
        AddField(S::kLinkForSignup, kColumnText, 255, kColumnVariableLength);
        AddShortField(S::kDelayForEod);
        CreateSingleColumnIndex(S::kDataSourceId, true, false);
    });
}

CUDBDataSourcesSet::CUDBDataSourcesSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kDataSources)
{
    SetDefaults();
}

void CUDBDataSourcesSet::SetDefaults()
{
    m_dataSourceId = 0;
    m_name.clear();
    m_notes.clear();
    m_flags = 0;
    m_server.clear();
    m_linkForInfo.clear();
    m_linkForSignup.clear();
    m_delayForEod = 0;
    m_fields = 8;
}

void CUDBDataSourcesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataSourceId, m_dataSourceId);
    ExchangeText(fx, kName, m_name);
    ExchangeText(fx, kNotes, m_notes);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeText(fx, kServer, m_server);
    ExchangeText(fx, kLinkForInfo, m_linkForInfo);
    ExchangeText(fx, kLinkForSignup, m_linkForSignup);
    ExchangeShort(fx, kDelayForEod, m_delayForEod);
}

database::DataSourceRow CUDBDataSourcesSet::GetRow() const
{
    database::DataSourceRow row;
    row.dataSourceId = m_dataSourceId;
    row.name = m_name;
    row.notes = m_notes;
    row.flags = m_flags;
    row.server = m_server;
    row.linkForInfo = m_linkForInfo;
    row.linkForSignup = m_linkForSignup;
    row.delayForEod = m_delayForEod;
    return row;
}

bool CUDBDataSourcesSet::IsUsableFor(std::int32_t requestKinds, bool allowSolutionService) const
{
    return database::IsUsableFor(GetRow(), requestKinds, allowSolutionService);
}

bool CUDBDataSourcesSet::IsConfigured() const
{
    return database::IsConfigured(GetRow());
}
