#include "database/portfolio/tables/UDBFieldPerfectTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"
#include "foundation/numeric/MissingValue.h"

using T = CUDBFieldOptimalTable;

CUDBFieldOptimalTable::CUDBFieldOptimalTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldPerfect) {}

void CUDBFieldOptimalTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddShortField(kLeadSize);
        AddDoubleField(kMinimumProfit);
        AddDoubleField(kMaximumDrawdown);
        AddDoubleField(kNoise);
        AddShortField(kType);
        CreateSingleColumnIndex(kFieldID, true, false);
    });
}

void CUDBFieldOptimalTable::Upgrade(int storedVersion)
{
    if (storedVersion < 7)
        Guarded([&] { AddDoubleField(kNoise); });
    if (storedVersion < 35)
        Guarded([&] { RecreatePrimaryIndex(kFieldID); });
    if (storedVersion < 58)
        Guarded([&] { AddDoubleField(kMaximumDrawdown); });
}

CUDBFieldOptimalSet::CUDBFieldOptimalSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFieldPerfect)
{
    SetDefaults();
}

void CUDBFieldOptimalSet::SetDefaults()
{
    m_lFieldID = 0;
    m_nLeadSize = 10;
    m_dMinimumProfit = 5.0;
    m_dMaximumDrawdown = 1.0;
    m_nType = 4;
    m_dNoise = 0.0;
    m_nFields = 6;
}

void CUDBFieldOptimalSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeShort(fx, T::kLeadSize, m_nLeadSize);
    ExchangeDouble(fx, T::kMinimumProfit, m_dMinimumProfit);
    ExchangeDouble(fx, T::kMaximumDrawdown, m_dMaximumDrawdown);
    ExchangeShort(fx, T::kType, m_nType);
    ExchangeDouble(fx, T::kNoise, m_dNoise);
}

void CUDBFieldOptimalSet::CopyValues(const CUDBFieldOptimalSet& other)
{
    m_lFieldID = other.m_lFieldID;
    m_nLeadSize = other.m_nLeadSize;
    m_dMinimumProfit = other.m_dMinimumProfit;
    m_dMaximumDrawdown = other.m_dMaximumDrawdown;
    m_nType = other.m_nType;
    m_dNoise = other.m_dNoise;
}

void CUDBFieldOptimalSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kTextLead, static_cast<long long>(m_nLeadSize));
    WriteTextLine(out, kTextMinProfit, m_dMinimumProfit);
    if (!foundation::IsMissing(m_dMaximumDrawdown))
        WriteTextLine(out, kTextMaxDrawdown, m_dMaximumDrawdown);
    WriteTextLine(out, kTextType, static_cast<long long>(m_nType));
    if (m_dNoise != 0.0)
        WriteTextLine(out, kTextNoise, m_dNoise);
    out << '\n';
}

bool CUDBFieldOptimalSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    double* target = text.keyword == kTextMinProfit     ? &m_dMinimumProfit
                     : text.keyword == kTextMaxDrawdown ? &m_dMaximumDrawdown
                     : text.keyword == kTextNoise       ? &m_dNoise
                                                        : nullptr;
    if (target)
        return database::ParseTextDouble(text.value, *target);
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextLead)
        m_nLeadSize = static_cast<short>(value);
    else if (text.keyword == kTextType)
        m_nType = static_cast<short>(value);
    else
        return false;
    return true;
}

bool CUDBFieldOptimalSet::ReadText(std::istream& in)
{
    m_dMaximumDrawdown = foundation::kMissingValue;
    m_dNoise = 0.0;
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}

CUDBFieldOptimalSet_From_1_1::CUDBFieldOptimalSet_From_1_1(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldPerfect)
{
    SetDefaults();
}

void CUDBFieldOptimalSet_From_1_1::SetDefaults()
{
    m_lFieldID = 0;
    m_nLeadSize = 10;
    m_dMinimumProfit = 5.0;
    m_nType = 4;
    m_dNoise = 0.0;
    m_dInvestment = 0.0;
    m_dCommission = 0.0;
    m_nFields = 7;
}

void CUDBFieldOptimalSet_From_1_1::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeShort(fx, T::kLeadSize, m_nLeadSize);
    ExchangeDouble(fx, T::kMinimumProfit, m_dMinimumProfit);
    ExchangeShort(fx, T::kType, m_nType);
    ExchangeDouble(fx, T::kNoise, m_dNoise);
    ExchangeDouble(fx, T::kInvestment, m_dInvestment);
    ExchangeDouble(fx, T::kCommission, m_dCommission);
}
