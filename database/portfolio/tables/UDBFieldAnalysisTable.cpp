#include "database/portfolio/tables/UDBFieldAnalysisTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBFieldAnalysisData.h"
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
    m_lFieldId = 0;
    m_nSubset = 0;
    m_lDesiredFieldId = 0;
    m_nOffset = 0;
    m_lPreprocessing = 0;
    m_dtStartDate = foundation::DateTime(0.0);
    m_dtEndDate = foundation::DateTime(0.0);
    m_nStateFlags = 0;
    m_nPassesCompleted = 0;
    m_lSamples.fill(0);
    m_dError.fill(foundation::kMissingValue);
    m_dChangeError.fill(foundation::kMissingValue);
    m_dCorrelation.fill(foundation::kMissingValue);
    m_dChangeCorrelation.fill(foundation::kMissingValue);
    m_dCorrectDirection.fill(foundation::kMissingValue);
    m_lConfusionCounts.fill(0);
    m_nFields = 52;
}

void CUDBFieldAnalysisSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeShort(fx, kSubset, m_nSubset);
    ExchangeLong(fx, kDesiredFieldId, m_lDesiredFieldId);
    ExchangeShort(fx, kOffset, m_nOffset);
    ExchangeLong(fx, kPreprocessing, m_lPreprocessing);
    ExchangeDateTime(fx, kStartDate, m_dtStartDate);
    ExchangeDateTime(fx, kEndDate, m_dtEndDate);
    ExchangeShort(fx, kStateFlags, m_nStateFlags);
    ExchangeShort(fx, kPassesCompleted, m_nPassesCompleted);
    for (int k = 0; k < 3; ++k) {
        const StatisticColumns& names = m_statColumns[k];
        ExchangeLong(fx, names.samples, m_lSamples[k]);
        ExchangeDouble(fx, names.error, m_dError[k]);
        ExchangeDouble(fx, names.changeError, m_dChangeError[k]);
        ExchangeDouble(fx, names.correlation, m_dCorrelation[k]);
        ExchangeDouble(fx, names.changeCorrelation, m_dChangeCorrelation[k]);
        ExchangeDouble(fx, names.correctDirection, m_dCorrectDirection[k]);
    }
    for (int c = 0; c < 25; ++c)
        ExchangeLong(fx, m_confusionColumns[c], m_lConfusionCounts[c]);
}

void CUDBFieldAnalysisSet::GetAnalysisData(CUDBFieldAnalysisData& data) const
{
    data.m_lPreprocessing = m_lPreprocessing;
    data.m_dtStartDate = m_dtStartDate;
    data.m_dtEndDate = m_dtEndDate;
    data.m_nStateFlags = m_nStateFlags;
    data.m_nPassesCompleted = m_nPassesCompleted;
    data.m_lSamples = m_lSamples;
    data.m_dError = m_dError;
    data.m_dChangeError = m_dChangeError;
    data.m_dCorrelation = m_dCorrelation;
    data.m_dChangeCorrelation = m_dChangeCorrelation;
    data.m_dCorrectDirection = m_dCorrectDirection;
    data.m_lConfusionCounts = m_lConfusionCounts;
}

void CUDBFieldAnalysisSet::StoreAnalysisData(const CUDBFieldAnalysisData& data)
{
    m_lPreprocessing = data.m_lPreprocessing;
    m_dtStartDate = data.m_dtStartDate;
    m_dtEndDate = data.m_dtEndDate;
    m_nStateFlags = data.m_nStateFlags;
    m_nPassesCompleted = data.m_nPassesCompleted;
    m_lSamples = data.m_lSamples;
    m_dError = data.m_dError;
    m_dChangeError = data.m_dChangeError;
    m_dCorrelation = data.m_dCorrelation;
    m_dChangeCorrelation = data.m_dChangeCorrelation;
    m_dCorrectDirection = data.m_dCorrectDirection;
    m_lConfusionCounts = data.m_lConfusionCounts;
}
