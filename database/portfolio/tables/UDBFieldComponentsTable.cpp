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
    m_fieldId = 0;
    m_displayOrder = 0;
    m_parameterOrder = 0;
    m_pes = 0;
    m_memoryTaps = 0;
    m_stepSize = 0.0;
    m_momentumRate = 0.0;
    m_fields = 7;
}

void CUDBFieldComponentsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeShort(fx, kDisplayOrder, m_displayOrder);
    ExchangeShort(fx, kParameterOrder, m_parameterOrder);
    ExchangeShort(fx, kPEs, m_pes);
    ExchangeShort(fx, kMemoryTaps, m_memoryTaps);
    ExchangeDouble(fx, kStepSize, m_stepSize);
    ExchangeDouble(fx, kMomentumRate, m_momentumRate);
}

void CUDBFieldComponentsSet::CopyValues(const CUDBFieldComponentsSet& other)
{
    m_fieldId = other.m_fieldId;
    m_displayOrder = other.m_displayOrder;
    m_parameterOrder = other.m_parameterOrder;
    m_pes = other.m_pes;
    m_memoryTaps = other.m_memoryTaps;
    m_stepSize = other.m_stepSize;
    m_momentumRate = other.m_momentumRate;
}

void CUDBFieldComponentsSet::WriteText(std::ostream& out) const
{
    out << kComponentKeyword << m_displayOrder << "," << m_pes << "," << m_memoryTaps << ","
        << foundation::FormatDoubleFull(m_stepSize) << "," << foundation::FormatDoubleFull(m_momentumRate) << "\n";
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
