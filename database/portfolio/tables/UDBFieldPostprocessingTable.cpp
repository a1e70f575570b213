#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"

using T = CUDBFieldPostprocessingTable;

std::string CUDBFieldPostprocessingTable::ValueColumn(int index)
{
    return "[Value:" + std::to_string(index) + "]";
}

CUDBFieldPostprocessingTable::CUDBFieldPostprocessingTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldPostprocessing)
{
}

void CUDBFieldPostprocessingTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        for (int i = 0; i < kValueCount; ++i)
            AddDoubleField(ValueColumn(i));
        CreateSingleColumnIndex(kFieldID, true, false);
    });
}

void CUDBFieldPostprocessingTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { RecreatePrimaryIndex(kFieldID); });
}

CUDBFieldPostprocessingSet::CUDBFieldPostprocessingSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldPostprocessing)
{
    SetDefaults();
}

void CUDBFieldPostprocessingSet::SetDefaults()
{
    m_fieldID = 0;
    for (double& value : m_values)
        value = 0.0;
    m_fields = 1 + T::kValueCount;
}

void CUDBFieldPostprocessingSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    for (int i = 0; i < T::kValueCount; ++i)
        ExchangeDouble(fx, T::ValueColumn(i), m_values[i]);
}

void CUDBFieldPostprocessingSet::WriteText(std::ostream& out) const
{
    out << kTextPostproc;
    for (int i = 0; i < T::kValueCount; ++i)
        out << (i ? "," : "") << database::FormatTextDouble(m_values[i]);
    out << '\n';
}

bool CUDBFieldPostprocessingSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (text.keyword != kTextPostproc)
        return false;
    double values[T::kValueCount];
    std::string_view rest = text.value;
    for (int i = 0; i < T::kValueCount; ++i) {
        const auto comma = rest.find(',');
        const bool last = i == T::kValueCount - 1;
        if ((comma == std::string_view::npos) != last)
            return false;
        if (!database::ParseTextDouble(rest.substr(0, comma), values[i]))
            return false;
        if (!last)
            rest = rest.substr(comma + 1);
    }
    for (int i = 0; i < T::kValueCount; ++i)
        m_values[i] = values[i];
    return true;
}
