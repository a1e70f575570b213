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
    m_lDataSourceId = 0;
    m_strName.clear();
    m_strNotes.clear();
    m_lFlags = 0;
    m_strServer.clear();
    m_strLinkForInfo.clear();
    m_strLinkForSignup.clear();
    m_nDelayForEod = 0;
    m_nFields = 8;
}

void CUDBDataSourcesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataSourceId, m_lDataSourceId);
    ExchangeText(fx, kName, m_strName);
    ExchangeText(fx, kNotes, m_strNotes);
    ExchangeLong(fx, kFlags, m_lFlags);
    ExchangeText(fx, kServer, m_strServer);
    ExchangeText(fx, kLinkForInfo, m_strLinkForInfo);
    ExchangeText(fx, kLinkForSignup, m_strLinkForSignup);
    ExchangeShort(fx, kDelayForEod, m_nDelayForEod);
}

bool CUDBDataSourcesSet::IsUsableFor(std::int32_t requestKinds, bool allowSolutionService) const
{
    if (m_lDataSourceId == kSolutionServiceId && !allowSolutionService)
        return false;
    if (requestKinds == 0)
        return true;
    if ((requestKinds & kRequestIntraday) && (m_lFlags & (kFlagIntraday | kFlagIntradayAlt)))
        return true;
    return (requestKinds & kRequestEndOfDay) && (m_lFlags & kFlagEndOfDay);
}

bool CUDBDataSourcesSet::IsConfigured() const
{
    if (m_lFlags & kFlagNeedsLogin) {
        std::string user, password;
        if (!foundation::App().GetDataSourceAccount(m_lDataSourceId, user, password))
            return false;
    }
    return !(m_lFlags & kFlagNeedsServer) || !m_strServer.empty();
}
