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
    m_fieldID = 0;
    m_start = DateTime(0.0);
    m_end = DateTime(0.0);
    m_crossValPercent = 20;
    m_testingPercent = 20;
    m_flags = 0;
    m_fields = 6;
}

void CUDBFieldOptimizationSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBFieldOptimizationTable;
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeDateTime(fx, T::kStartDate, m_start);
    ExchangeDateTime(fx, T::kEndDate, m_end);
    ExchangeShort(fx, T::kCrossValPercent, m_crossValPercent);
    ExchangeShort(fx, T::kTestingPercent, m_testingPercent);
    ExchangeLong(fx, T::kFlags, m_flags);
}

void CUDBFieldOptimizationSet::CopyValues(const CUDBFieldOptimizationSet& other)
{
    m_fieldID = other.m_fieldID;
    m_start = other.m_start;
    m_end = other.m_end;
    m_crossValPercent = other.m_crossValPercent;
    m_testingPercent = other.m_testingPercent;
    m_flags = other.m_flags;
}

void CUDBFieldOptimizationSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    auto isSet = [](const DateTime& d) { return d.GetStatus() != DateTime::Status::Null && d.Value() != 0.0; };
    if (isSet(m_start) && isSet(m_end)) {
        auto hasTime = [](const DateTime& d) { return d.GetHour() > 0 || d.GetMinute() > 0; };
        const char* format = hasTime(m_start) || hasTime(m_end) ? "%m/%d/%Y %#H:%#M:%S" : "%m/%d/%Y";
        out << kTextDates << m_start.Format(format) << " - " << m_end.Format(format) << '\n';
    }
    WriteTextLine(out, kTextCrossVal, static_cast<long long>(m_crossValPercent));
    WriteTextLine(out, kTextTesting, static_cast<long long>(m_testingPercent));
    WriteTextLine(out, kTextOptFlags, static_cast<long long>(m_flags));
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
        m_start = start;
        m_end = end;
        return true;
    }
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextCrossVal)
        m_crossValPercent = static_cast<short>(value);
    else if (text.keyword == kTextTesting)
        m_testingPercent = static_cast<short>(value);
    else if (text.keyword == kTextOptFlags)
        m_flags = static_cast<std::int32_t>(value);
    else
        return false;
    return true;
}

bool CUDBFieldOptimizationSet::ReadText(std::istream& in)
{
    m_start = DateTime(0.0);
    m_end = DateTime(0.0);
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}
