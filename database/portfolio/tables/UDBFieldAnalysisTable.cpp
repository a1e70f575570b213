#include "database/portfolio/tables/UDBFieldAnalysisTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "foundation/numeric/MissingValue.h"

using S = CUDBFieldAnalysisSet;

std::string CUDBFieldAnalysisSet::NumberedColumn(const char* prefix, int index)
{
    return "[" + std::string(prefix) + std::to_string(index) + "]";
}

CUDBFieldAnalysisTable::CUDBFieldAnalysisTable(CKDBDatabase* database) : CUDBTable(database, tables::kFieldAnalysis) {}

void CUDBFieldAnalysisTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kFieldId);
        AddShortField(S::kSubset);
        AddLongField(S::kDesiredFieldId);
        AddShortField(S::kOffset);
        AddLongField(S::kPreprocessing);
        AddDateField(S::kStartDate);
        AddDateField(S::kEndDate);
        AddShortField(S::kStateFlags);
        AddShortField(S::kPassesCompleted);
        for (int k = 0; k < 3; ++k) {
            AddLongField(S::NumberedColumn(S::kSamplesPrefix, k));
            AddDoubleField(S::NumberedColumn(S::kErrorPrefix, k));
            AddDoubleField(S::NumberedColumn(S::kChangeErrorPrefix, k));
            AddDoubleField(S::NumberedColumn(S::kCorrelationPrefix, k));
            AddDoubleField(S::NumberedColumn(S::kChangeCorrelationPrefix, k));
            AddDoubleField(S::NumberedColumn(S::kCorrectDirectionPrefix, k));
        }
        for (int c = 0; c < 25; ++c)
            AddLongField(S::NumberedColumn(S::kConfusionCountPrefix, c));
        CreateTwoColumnIndex(S::kFieldId, S::kSubset, true);
    });
}

void CUDBFieldAnalysisTable::Upgrade(int storedVersion)
{
    if (storedVersion < 5)
        Guarded([&] {
            AddShortField(S::kPreprocessing);
            for (int k = 0; k < 3; ++k) {
                AddDoubleField(S::NumberedColumn(S::kChangeErrorPrefix, k));
                AddDoubleField(S::NumberedColumn(S::kChangeCorrelationPrefix, k));
            }
        });
    if (storedVersion < 10)
        Guarded([&] {
            for (int c = 0; c < 25; ++c)
                if (!AddLongField(S::NumberedColumn(S::kConfusionCountPrefix, c)))
                    break;
        });
    if (storedVersion < 17)
        Guarded([&] { AddShortField(S::kPassesCompleted); });
    if (storedVersion < 35)
        Guarded([&] { RecreateTwoColumnIndex(S::kFieldId, S::kSubset); });
    if (storedVersion < 40)
        Guarded([&] { ChangeFieldType(S::kPreprocessing); });
}

CUDBFieldAnalysisSet::CUDBFieldAnalysisSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kFieldAnalysis)
{
    for (int k = 0; k < 3; ++k)
        m_statColumns[k] = {NumberedColumn(kSamplesPrefix, k),           NumberedColumn(kErrorPrefix, k),
                            NumberedColumn(kChangeErrorPrefix, k),       NumberedColumn(kCorrelationPrefix, k),
                            NumberedColumn(kChangeCorrelationPrefix, k), NumberedColumn(kCorrectDirectionPrefix, k)};
    for (int c = 0; c < 25; ++c)
        m_confusionColumns[c] = NumberedColumn(kConfusionCountPrefix, c);
    SetDefaults();
}

void CUDBFieldAnalysisSet::SetDefaults()
{
    m_fieldId = 0;
    m_subset = 0;
    m_desiredFieldId = 0;
    m_offset = 0;
    m_preprocessing = 0;
    m_startDate = foundation::DateTime(0.0);
    m_endDate = foundation::DateTime(0.0);
    m_stateFlags = 0;
    m_passesCompleted = 0;
    m_samples.fill(0);
    m_error.fill(foundation::kMissingValue);
    m_changeError.fill(foundation::kMissingValue);
    m_correlation.fill(foundation::kMissingValue);
    m_changeCorrelation.fill(foundation::kMissingValue);
    m_correctDirection.fill(foundation::kMissingValue);
    m_confusionCounts.fill(0);
    m_fields = 52;
}

void CUDBFieldAnalysisSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeShort(fx, kSubset, m_subset);
    ExchangeLong(fx, kDesiredFieldId, m_desiredFieldId);
    ExchangeShort(fx, kOffset, m_offset);
    ExchangeLong(fx, kPreprocessing, m_preprocessing);
    ExchangeDateTime(fx, kStartDate, m_startDate);
    ExchangeDateTime(fx, kEndDate, m_endDate);
    ExchangeShort(fx, kStateFlags, m_stateFlags);
    ExchangeShort(fx, kPassesCompleted, m_passesCompleted);
    for (int k = 0; k < 3; ++k) {
        const StatisticColumns& names = m_statColumns[k];
        ExchangeLong(fx, names.samples, m_samples[k]);
        ExchangeDouble(fx, names.error, m_error[k]);
        ExchangeDouble(fx, names.changeError, m_changeError[k]);
        ExchangeDouble(fx, names.correlation, m_correlation[k]);
        ExchangeDouble(fx, names.changeCorrelation, m_changeCorrelation[k]);
        ExchangeDouble(fx, names.correctDirection, m_correctDirection[k]);
    }
    for (int c = 0; c < 25; ++c)
        ExchangeLong(fx, m_confusionColumns[c], m_confusionCounts[c]);
}

void CUDBFieldAnalysisSet::GetAnalysisData(CUDBFieldAnalysisData& data) const
{
    data.m_preprocessing = m_preprocessing;
    data.m_startDate = m_startDate;
    data.m_endDate = m_endDate;
    data.m_stateFlags = m_stateFlags;
    data.m_passesCompleted = m_passesCompleted;
    data.m_samples = m_samples;
    data.m_error = m_error;
    data.m_changeError = m_changeError;
    data.m_correlation = m_correlation;
    data.m_changeCorrelation = m_changeCorrelation;
    data.m_correctDirection = m_correctDirection;
    data.m_confusionCounts = m_confusionCounts;
}

void CUDBFieldAnalysisSet::StoreAnalysisData(const CUDBFieldAnalysisData& data)
{
    m_preprocessing = data.m_preprocessing;
    m_startDate = data.m_startDate;
    m_endDate = data.m_endDate;
    m_stateFlags = data.m_stateFlags;
    m_passesCompleted = data.m_passesCompleted;
    m_samples = data.m_samples;
    m_error = data.m_error;
    m_changeError = data.m_changeError;
    m_correlation = data.m_correlation;
    m_changeCorrelation = data.m_changeCorrelation;
    m_correctDirection = data.m_correctDirection;
    m_confusionCounts = data.m_confusionCounts;
}
