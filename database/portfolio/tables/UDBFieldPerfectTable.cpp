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
    m_fieldID = 0;
    m_leadSize = 10;
    m_minimumProfit = 5.0;
    m_maximumDrawdown = 1.0;
    m_type = 4;
    m_noise = 0.0;
    m_fields = 6;
}

void CUDBFieldOptimalSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeShort(fx, T::kLeadSize, m_leadSize);
    ExchangeDouble(fx, T::kMinimumProfit, m_minimumProfit);
    ExchangeDouble(fx, T::kMaximumDrawdown, m_maximumDrawdown);
    ExchangeShort(fx, T::kType, m_type);
    ExchangeDouble(fx, T::kNoise, m_noise);
}

void CUDBFieldOptimalSet::CopyValues(const CUDBFieldOptimalSet& other)
{
    m_fieldID = other.m_fieldID;
    m_leadSize = other.m_leadSize;
    m_minimumProfit = other.m_minimumProfit;
    m_maximumDrawdown = other.m_maximumDrawdown;
    m_type = other.m_type;
    m_noise = other.m_noise;
}

void CUDBFieldOptimalSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kTextLead, static_cast<long long>(m_leadSize));
    WriteTextLine(out, kTextMinProfit, m_minimumProfit);
    if (!foundation::IsMissing(m_maximumDrawdown))
        WriteTextLine(out, kTextMaxDrawdown, m_maximumDrawdown);
    WriteTextLine(out, kTextType, static_cast<long long>(m_type));
    if (m_noise != 0.0)
        WriteTextLine(out, kTextNoise, m_noise);
    out << '\n';
}

bool CUDBFieldOptimalSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    double* target = text.keyword == kTextMinProfit     ? &m_minimumProfit
                     : text.keyword == kTextMaxDrawdown ? &m_maximumDrawdown
                     : text.keyword == kTextNoise       ? &m_noise
                                                        : nullptr;
    if (target)
        return database::ParseTextDouble(text.value, *target);
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextLead)
        m_leadSize = static_cast<short>(value);
    else if (text.keyword == kTextType)
        m_type = static_cast<short>(value);
    else
        return false;
    return true;
}

bool CUDBFieldOptimalSet::ReadText(std::istream& in)
{
    m_maximumDrawdown = foundation::kMissingValue;
    m_noise = 0.0;
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}

CUDBFieldOptimalSet_From_1_1::CUDBFieldOptimalSet_From_1_1(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldPerfect)
{
    SetDefaults();
}

void CUDBFieldOptimalSet_From_1_1::SetDefaults()
{
    m_fieldID = 0;
    m_leadSize = 10;
    m_minimumProfit = 5.0;
    m_type = 4;
    m_noise = 0.0;
    m_investment = 0.0;
    m_commission = 0.0;
    m_fields = 7;
}

void CUDBFieldOptimalSet_From_1_1::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeShort(fx, T::kLeadSize, m_leadSize);
    ExchangeDouble(fx, T::kMinimumProfit, m_minimumProfit);
    ExchangeShort(fx, T::kType, m_type);
    ExchangeDouble(fx, T::kNoise, m_noise);
    ExchangeDouble(fx, T::kInvestment, m_investment);
    ExchangeDouble(fx, T::kCommission, m_commission);
}
