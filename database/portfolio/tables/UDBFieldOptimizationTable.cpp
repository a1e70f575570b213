#include "database/portfolio/tables/UDBFieldOptimizationTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"

#include <string>

using foundation::DateTime;

CUDBFieldOptimizationTable::CUDBFieldOptimizationTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldOptimization)
{
}

void CUDBFieldOptimizationTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddDateField(kStartDate);
        AddDateField(kEndDate);
        AddShortField(kCrossValPercent);
        AddShortField(kTestingPercent);
        AddLongField(kFlags);
        CreateSingleColumnIndex(kFieldID, true, false);
    });
}

CUDBFieldOptimizationSet::CUDBFieldOptimizationSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldOptimization)
{
    SetDefaults();
}

void CUDBFieldOptimizationSet::SetDefaults()
{
    m_lFieldID = 0;
    m_dtStart = DateTime(0.0);
    m_dtEnd = DateTime(0.0);
    m_nCrossValPercent = 20;
    m_nTestingPercent = 20;
    m_lFlags = 0;
    m_nFields = 6;
}

void CUDBFieldOptimizationSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBFieldOptimizationTable;
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeDateTime(fx, T::kStartDate, m_dtStart);
    ExchangeDateTime(fx, T::kEndDate, m_dtEnd);
    ExchangeShort(fx, T::kCrossValPercent, m_nCrossValPercent);
    ExchangeShort(fx, T::kTestingPercent, m_nTestingPercent);
    ExchangeLong(fx, T::kFlags, m_lFlags);
}

void CUDBFieldOptimizationSet::CopyValues(const CUDBFieldOptimizationSet& other)
{
    m_lFieldID = other.m_lFieldID;
    m_dtStart = other.m_dtStart;
    m_dtEnd = other.m_dtEnd;
    m_nCrossValPercent = other.m_nCrossValPercent;
    m_nTestingPercent = other.m_nTestingPercent;
    m_lFlags = other.m_lFlags;
}

void CUDBFieldOptimizationSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    auto isSet = [](const DateTime& d) { return d.GetStatus() != DateTime::Status::Null && d.Value() != 0.0; };
    if (isSet(m_dtStart) && isSet(m_dtEnd)) {
        auto hasTime = [](const DateTime& d) { return d.GetHour() > 0 || d.GetMinute() > 0; };
        const char* format = hasTime(m_dtStart) || hasTime(m_dtEnd) ? "%m/%d/%Y %#H:%#M:%S" : "%m/%d/%Y";
        out << kTextDates << m_dtStart.Format(format) << " - " << m_dtEnd.Format(format) << '\n';
    }
    WriteTextLine(out, kTextCrossVal, static_cast<long long>(m_nCrossValPercent));
    WriteTextLine(out, kTextTesting, static_cast<long long>(m_nTestingPercent));
    WriteTextLine(out, kTextOptFlags, static_cast<long long>(m_lFlags));
    out << '\n';
}

bool CUDBFieldOptimizationSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (text.keyword == kTextDates) {
        const auto dash = text.value.find(" - ");
        if (dash == std::string_view::npos)
            return false;
        DateTime start;
        DateTime end;
        if (!start.ParseDateTime(text.value.substr(0, dash)) || !end.ParseDateTime(text.value.substr(dash + 3)))
            return false;
        m_dtStart = start;
        m_dtEnd = end;
        return true;
    }
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextCrossVal)
        m_nCrossValPercent = static_cast<short>(value);
    else if (text.keyword == kTextTesting)
        m_nTestingPercent = static_cast<short>(value);
    else if (text.keyword == kTextOptFlags)
        m_lFlags = static_cast<std::int32_t>(value);
    else
        return false;
    return true;
}

bool CUDBFieldOptimizationSet::ReadText(std::istream& in)
{
    m_dtStart = DateTime(0.0);
    m_dtEnd = DateTime(0.0);
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}
