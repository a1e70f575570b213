#include "database/portfolio/tables/UDBFieldInputsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"

#include <algorithm>

using T = CUDBFieldInputsTable;

CUDBFieldInputsTable::CUDBFieldInputsTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldInputs) {}

void CUDBFieldInputsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kPrimaryOutputFieldID);
        AddShortField(kOrder);
        AddLongField(kInputFieldID);
        AddDoubleField(kNumericValue);
        AddDoubleField(kOptimizationMinimum);
        AddDoubleField(kOptimizationMaximum);
        AddShortField(kLeadSize);
        AddLongField(kProcessing);
        AddShortField(kProcessingSize);
        AddShortField(kSamples);
        CreateTwoColumnIndex(kPrimaryOutputFieldID, kOrder, true);
    });
}

void CUDBFieldInputsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        RecreateTwoColumnIndex(kPrimaryOutputFieldID, kOrder);
    if (storedVersion < 58)
        Guarded([&] {
            AddDoubleField(kOptimizationMinimum);
            AddDoubleField(kOptimizationMaximum);
        });
}

CUDBFieldInputsSet::CUDBFieldInputsSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldInputs), m_pUDBDatabase(database)
{
    SetDefaults();
}

void CUDBFieldInputsSet::SetDefaults()
{
    m_lPrimaryOutputFieldID = 0;
    m_nOrder = 0;
    m_lInputFieldID = 0;
    m_dNumericValue = 0.0;
    m_dOptimizationMinimum = 0.0;
    m_dOptimizationMaximum = 0.0;
    m_nLeadSize = 0;
    m_lProcessing = 0;
    m_nProcessingSize = 0;
    m_nSamples = 0;
    m_nFields = 10;
}

void CUDBFieldInputsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kPrimaryOutputFieldID, m_lPrimaryOutputFieldID);
    ExchangeShort(fx, T::kOrder, m_nOrder);
    ExchangeLong(fx, T::kInputFieldID, m_lInputFieldID);
    ExchangeDouble(fx, T::kNumericValue, m_dNumericValue);
    ExchangeDouble(fx, T::kOptimizationMinimum, m_dOptimizationMinimum);
    ExchangeDouble(fx, T::kOptimizationMaximum, m_dOptimizationMaximum);
    ExchangeShort(fx, T::kLeadSize, m_nLeadSize);
    ExchangeLong(fx, T::kProcessing, m_lProcessing);
    ExchangeShort(fx, T::kProcessingSize, m_nProcessingSize);
    ExchangeShort(fx, T::kSamples, m_nSamples);
}

void CUDBFieldInputsSet::CopyValues(const CUDBFieldInputsSet& other)
{
    m_lPrimaryOutputFieldID = other.m_lPrimaryOutputFieldID;
    m_nOrder = other.m_nOrder;
    m_lInputFieldID = other.m_lInputFieldID;
    m_dNumericValue = other.m_dNumericValue;
    m_dOptimizationMinimum = other.m_dOptimizationMinimum;
    m_dOptimizationMaximum = other.m_dOptimizationMaximum;
    m_nLeadSize = other.m_nLeadSize;
    m_lProcessing = other.m_lProcessing;
    m_nProcessingSize = other.m_nProcessingSize;
    m_nSamples = other.m_nSamples;
}

bool CUDBFieldInputsSet::WriteText(std::ostream& out, bool alwaysWriteSeries, long fallbackDataId,
                                   const std::vector<long>& exported, int orderBase)
{
    using database::WriteTextLine;
    bool complete = true;
    WriteTextLine(out, kTextInput, static_cast<long long>(m_nOrder) + orderBase);
    if (m_lInputFieldID != 0) {
        long ownerDataId = 0;
        long inputDataId = 0;
        m_pUDBDatabase->GetFieldName(m_lPrimaryOutputFieldID, &ownerDataId);
        const std::string name = m_pUDBDatabase->GetFieldName(m_lInputFieldID, &inputDataId);
        const long seriesId = inputDataId != 0 ? inputDataId : fallbackDataId;
        out << kTextField;
        if (alwaysWriteSeries || (inputDataId != 0 && inputDataId != ownerDataId)) {
            if (seriesId != 0)
                out << m_pUDBDatabase->GetSeriesKey(seriesId) << '\t';
            else
                complete = false;
        }
        out << name << '\n';
        if (m_nLeadSize != 0)
            WriteTextLine(out, kTextLead, static_cast<long long>(m_nLeadSize));
        if (m_lProcessing != 0 || m_nOrder < 0)
            WriteTextLine(out, kTextProcessing, static_cast<long long>(m_lProcessing));
        if (m_nProcessingSize != 0)
            WriteTextLine(out, kTextProcSize, static_cast<long long>(m_nProcessingSize));
        if (m_nSamples != 0)
            WriteTextLine(out, kTextSamples, static_cast<long long>(m_nSamples));

        // The export is complete only when it carries the input's field too.
        const long found = m_pUDBDatabase->FindSeriesFieldId(seriesId, name, true);
        if (found == 0) {
            complete = false;
        } else {
            auto listed = [&](long id) { return std::find(exported.begin(), exported.end(), id) != exported.end(); };
            complete = complete && (listed(found) || listed(m_pUDBDatabase->GetDefinitionFieldId(found, true, true)));
        }
    } else {
        WriteTextLine(out, kTextValue, m_dNumericValue);
        if (m_lProcessing != 0)
            WriteTextLine(out, kTextProcessing, static_cast<long long>(m_lProcessing));
        if (m_dOptimizationMinimum != m_dOptimizationMaximum) {
            WriteTextLine(out, kTextOptMin, m_dOptimizationMinimum);
            WriteTextLine(out, kTextOptMax, m_dOptimizationMaximum);
        }
    }
    out << '\n';
    return complete;
}

bool CUDBFieldInputsSet::ReadTextLine(std::string_view line, InputText& input)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (text.keyword == kTextField) {
        const auto tab = text.value.rfind('\t');
        input.seriesKey = tab == std::string_view::npos ? std::string() : std::string(text.value.substr(0, tab));
        input.fieldName = std::string(tab == std::string_view::npos ? text.value : text.value.substr(tab + 1));
        return true;
    }
    double number = 0;
    double* doubleTarget = text.keyword == kTextValue    ? &m_dNumericValue
                           : text.keyword == kTextOptMin ? &m_dOptimizationMinimum
                           : text.keyword == kTextOptMax ? &m_dOptimizationMaximum
                                                         : nullptr;
    if (doubleTarget) {
        if (!database::ParseTextDouble(text.value, number))
            return false;
        *doubleTarget = number;
        return true;
    }
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextInput)
        m_nOrder = static_cast<short>(value);
    else if (text.keyword == kTextLead)
        m_nLeadSize = static_cast<short>(value);
    else if (text.keyword == kTextProcessing)
        m_lProcessing = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextProcSize)
        m_nProcessingSize = static_cast<short>(value);
    else if (text.keyword == kTextSamples)
        m_nSamples = static_cast<short>(value);
    else
        return false;
    return true;
}
