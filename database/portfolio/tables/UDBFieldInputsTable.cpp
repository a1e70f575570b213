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
    : CUDBRecordSet(database, tables::kFieldInputs), m_udbDatabase(database)
{
    SetDefaults();
}

void CUDBFieldInputsSet::SetDefaults()
{
    m_primaryOutputFieldID = 0;
    m_order = 0;
    m_inputFieldID = 0;
    m_numericValue = 0.0;
    m_optimizationMinimum = 0.0;
    m_optimizationMaximum = 0.0;
    m_leadSize = 0;
    m_processing = 0;
    m_processingSize = 0;
    m_samples = 0;
    m_fields = 10;
}

void CUDBFieldInputsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kPrimaryOutputFieldID, m_primaryOutputFieldID);
    ExchangeShort(fx, T::kOrder, m_order);
    ExchangeLong(fx, T::kInputFieldID, m_inputFieldID);
    ExchangeDouble(fx, T::kNumericValue, m_numericValue);
    ExchangeDouble(fx, T::kOptimizationMinimum, m_optimizationMinimum);
    ExchangeDouble(fx, T::kOptimizationMaximum, m_optimizationMaximum);
    ExchangeShort(fx, T::kLeadSize, m_leadSize);
    ExchangeLong(fx, T::kProcessing, m_processing);
    ExchangeShort(fx, T::kProcessingSize, m_processingSize);
    ExchangeShort(fx, T::kSamples, m_samples);
}

void CUDBFieldInputsSet::CopyValues(const CUDBFieldInputsSet& other)
{
    m_primaryOutputFieldID = other.m_primaryOutputFieldID;
    m_order = other.m_order;
    m_inputFieldID = other.m_inputFieldID;
    m_numericValue = other.m_numericValue;
    m_optimizationMinimum = other.m_optimizationMinimum;
    m_optimizationMaximum = other.m_optimizationMaximum;
    m_leadSize = other.m_leadSize;
    m_processing = other.m_processing;
    m_processingSize = other.m_processingSize;
    m_samples = other.m_samples;
}

bool CUDBFieldInputsSet::WriteText(std::ostream& out, bool alwaysWriteSeries, long fallbackDataId,
                                   const std::vector<long>& exported, int orderBase)
{
    using database::WriteTextLine;
    bool complete = true;
    WriteTextLine(out, kTextInput, static_cast<long long>(m_order) + orderBase);
    if (m_inputFieldID != 0) {
        long ownerDataId = 0;
        long inputDataId = 0;
        m_udbDatabase->GetFieldName(m_primaryOutputFieldID, &ownerDataId);
        const std::string name = m_udbDatabase->GetFieldName(m_inputFieldID, &inputDataId);
        const long seriesId = inputDataId != 0 ? inputDataId : fallbackDataId;
        out << kTextField;
        if (alwaysWriteSeries || (inputDataId != 0 && inputDataId != ownerDataId)) {
            if (seriesId != 0)
                out << m_udbDatabase->GetSeriesKey(seriesId) << '\t';
            else
                complete = false;
        }
        out << name << '\n';
        if (m_leadSize != 0)
            WriteTextLine(out, kTextLead, static_cast<long long>(m_leadSize));
        if (m_processing != 0 || m_order < 0)
            WriteTextLine(out, kTextProcessing, static_cast<long long>(m_processing));
        if (m_processingSize != 0)
            WriteTextLine(out, kTextProcSize, static_cast<long long>(m_processingSize));
        if (m_samples != 0)
            WriteTextLine(out, kTextSamples, static_cast<long long>(m_samples));

        // The export is complete only when it carries the input's field too.
        const long found = m_udbDatabase->FindSeriesFieldId(seriesId, name, true);
        if (found == 0) {
            complete = false;
        } else {
            auto listed = [&](long id) { return std::find(exported.begin(), exported.end(), id) != exported.end(); };
            complete = complete && (listed(found) || listed(m_udbDatabase->GetDefinitionFieldId(found, true, true)));
        }
    } else {
        WriteTextLine(out, kTextValue, m_numericValue);
        if (m_processing != 0)
            WriteTextLine(out, kTextProcessing, static_cast<long long>(m_processing));
        if (m_optimizationMinimum != m_optimizationMaximum) {
            WriteTextLine(out, kTextOptMin, m_optimizationMinimum);
            WriteTextLine(out, kTextOptMax, m_optimizationMaximum);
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
    double* doubleTarget = text.keyword == kTextValue    ? &m_numericValue
                           : text.keyword == kTextOptMin ? &m_optimizationMinimum
                           : text.keyword == kTextOptMax ? &m_optimizationMaximum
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
        m_order = static_cast<short>(value);
    else if (text.keyword == kTextLead)
        m_leadSize = static_cast<short>(value);
    else if (text.keyword == kTextProcessing)
        m_processing = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextProcSize)
        m_processingSize = static_cast<short>(value);
    else if (text.keyword == kTextSamples)
        m_samples = static_cast<short>(value);
    else
        return false;
    return true;
}
