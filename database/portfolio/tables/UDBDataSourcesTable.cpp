#include "database/portfolio/tables/UDBDataSourcesTable.h"

#include "database/common/TableNames.h"
#include "foundation/AppServices.h"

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

bool CUDBDataSourcesSet::IsUsableFor(std::int32_t requestKinds, bool allowSolutionService) const
{
    if (m_dataSourceId == kSourceSolutionService && !allowSolutionService)
        return false;
    if (requestKinds == 0)
        return true;
    if ((requestKinds & kRequestIntraday) && (m_flags & (kFlagIntraday | kFlagIntradayAlt)))
        return true;
    return (requestKinds & kRequestEndOfDay) && (m_flags & kFlagEndOfDay);
}

bool CUDBDataSourcesSet::IsConfigured() const
{
    if (m_flags & kFlagNeedsLogin) {
        std::string user, password;
        if (!foundation::App().GetDataSourceAccount(m_dataSourceId, user, password))
            return false;
    }
    return !(m_flags & kFlagNeedsServer) || !m_server.empty();
}
