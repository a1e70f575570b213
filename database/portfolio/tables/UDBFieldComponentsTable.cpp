#include "database/portfolio/tables/UDBFieldComponentsTable.h"

#include "database/common/TableNames.h"
#include "foundation/text/StringHelpers.h"

#include <string>

using S = CUDBFieldComponentsSet;

CUDBFieldComponentsTable::CUDBFieldComponentsTable(CKDBDatabase* database)
    : CUDBTable(database, tables::kFieldComponents)
{
}

void CUDBFieldComponentsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kFieldId);
        AddShortField(S::kDisplayOrder);
        AddShortField(S::kParameterOrder);
        AddShortField(S::kPEs);
        AddShortField(S::kMemoryTaps);
        AddDoubleField(S::kStepSize);
        AddDoubleField(S::kMomentumRate);
        CreateTwoColumnIndex(S::kFieldId, S::kParameterOrder, true);
    });
}

void CUDBFieldComponentsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { RecreateTwoColumnIndex(S::kFieldId, S::kParameterOrder); });
}

CUDBFieldComponentsSet::CUDBFieldComponentsSet(CKDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldComponents)
{
    SetDefaults();
}

void CUDBFieldComponentsSet::SetDefaults()
{
    m_lFieldId = 0;
    m_nDisplayOrder = 0;
    m_nParameterOrder = 0;
    m_nPEs = 0;
    m_nMemoryTaps = 0;
    m_dStepSize = 0.0;
    m_dMomentumRate = 0.0;
    m_nFields = 7;
}

void CUDBFieldComponentsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeShort(fx, kDisplayOrder, m_nDisplayOrder);
    ExchangeShort(fx, kParameterOrder, m_nParameterOrder);
    ExchangeShort(fx, kPEs, m_nPEs);
    ExchangeShort(fx, kMemoryTaps, m_nMemoryTaps);
    ExchangeDouble(fx, kStepSize, m_dStepSize);
    ExchangeDouble(fx, kMomentumRate, m_dMomentumRate);
}

void CUDBFieldComponentsSet::CopyValues(const CUDBFieldComponentsSet& other)
{
    m_lFieldId = other.m_lFieldId;
    m_nDisplayOrder = other.m_nDisplayOrder;
    m_nParameterOrder = other.m_nParameterOrder;
    m_nPEs = other.m_nPEs;
    m_nMemoryTaps = other.m_nMemoryTaps;
    m_dStepSize = other.m_dStepSize;
    m_dMomentumRate = other.m_dMomentumRate;
}

void CUDBFieldComponentsSet::WriteText(std::ostream& out) const
{
    out << kComponentKeyword << m_nDisplayOrder << "," << m_nPEs << "," << m_nMemoryTaps << ","
        << foundation::FormatDouble(m_dStepSize, 15, true) << "," << foundation::FormatDouble(m_dMomentumRate, 15, true)
        << "\n";
}

bool CUDBFieldComponentsSet::ReadTextLine(std::string_view line, TextValues& values)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos || line.substr(0, colon + 2) != kComponentKeyword)
        return false;
    const std::string_view text = line.substr(colon + 2);
    if (foundation::CountTokens(text, ',') != 4) // separators between five values
        return false;
    values.displayOrder = static_cast<short>(foundation::StringToInt(foundation::GetToken(text, ',', 0)));
    values.pes = static_cast<short>(foundation::StringToInt(foundation::GetToken(text, ',', 1)));
    values.memoryTaps = static_cast<short>(foundation::StringToInt(foundation::GetToken(text, ',', 2)));
    values.stepSize = foundation::StringToDouble(foundation::GetToken(text, ',', 3));
    values.momentumRate = foundation::StringToDouble(foundation::GetToken(text, ',', 4));
    return true;
}
