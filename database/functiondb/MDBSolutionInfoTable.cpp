#include "database/functiondb/MDBSolutionInfoTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/common/TableNames.h"
#include "foundation/dao/DaoException.h"

#include <exception>

namespace {
using Table = CMDBSolutionInfoTable;
}

CMDBSolutionInfoTable::CMDBSolutionInfoTable(CKDBDatabase* database) : CMDBTable(database, tables::kSolutionInfo) {}

void CMDBSolutionInfoTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionDefId, kColumnLong);
        AddTextColumn(*this, kSourceTicker, kColumnAllowZeroLength);
        AddColumn(*this, kSourcePeriodicity, kColumnLong);
        CreateSingleColumnIndex(kFunctionDefId, true, false);
    });
}

void CMDBSolutionInfoTable::Upgrade(int storedVersion)
{
    // Each step reports its own failure; the next one runs regardless.
    if (storedVersion < 4) {
        try {
            CreateSingleColumnIndex(kFunctionDefId, true, false);
        } catch (const CDaoException& e) {
            // An upgrade that was interrupted before the version was stored may have made it.
            if (e.GetErrorCode() != foundation::jet::kIndexExists)
                ReportAndFail(e);
        } catch (const std::exception& e) {
            ReportAndFail(e);
        }
    }
    if (storedVersion < 7)
        Guarded([&] { SetFieldAllowZeroLength(StripColumnBrackets(kSourceTicker), true); });
}

CMDBSolutionInfoSet::CMDBSolutionInfoSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kSolutionInfo)
{
    SetDefaults();
}

void CMDBSolutionInfoSet::SetDefaults()
{
    m_functionDefId = 0;
    m_sourceTicker.clear();
    m_sourcePeriodicity = 0;
    m_fields = 3;
}

void CMDBSolutionInfoSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kFunctionDefId, m_functionDefId);
    ExchangeText(fx, Table::kSourceTicker, m_sourceTicker);
    ExchangeLong(fx, Table::kSourcePeriodicity, m_sourcePeriodicity);
}
