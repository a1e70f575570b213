#include "database/portfolio/tables/UDBFieldTrainingTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"
#include "foundation/AppServices.h"

#include <cstdio>

using foundation::DateTime;
using T = CUDBFieldTrainingTable;

CUDBFieldTrainingTable::CUDBFieldTrainingTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldTraining) {}

void CUDBFieldTrainingTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddShortField(kTopology);
        AddField(StripColumnBrackets(kKLVDLLPathName), kColumnText, 255,
                 kColumnVariableLength | kColumnAllowZeroLength);
        AddField(StripColumnBrackets(kAutosetComponents), kColumnBool);
        AddShortField(kCriterionFlags);
        AddShortField(kWeightUpdateSamples);
        AddDateField(kStartDate);
        AddDateField(kEndDate);
        AddShortField(kCrossValPercent);
        AddShortField(kTestingPercent);
        AddShortField(kTestSetOrder);
        AddLongField(kEpochs);
        AddShortField(kPasses);
        AddLongField(kImprovementEpochs);
        AddShortField(kTargetRatio);
        AddLongField(kSeedTraining);
        CreateSingleColumnIndex(kFieldID, true, false);
    });
}

void CUDBFieldTrainingTable::Upgrade(int storedVersion)
{
    if (storedVersion < 3)
        Guarded([&] { AddField(StripColumnBrackets(kKLVDLLPathName), kColumnText, 255, kColumnVariableLength); });
    if (storedVersion < 4)
        Guarded([&] { AddShortField(kWeightUpdateSamples); });
    if (storedVersion < 6)
        Guarded([&] { AddShortField(kPasses); });
    if (storedVersion < 11)
        Guarded([&] { AddLongField(kImprovementEpochs); });
    if (storedVersion < 15)
        Guarded([&] { AddLongField(kSeedTraining); });
    if (storedVersion < 35)
        Guarded([&] { RecreatePrimaryIndex(kFieldID); });
    if (storedVersion < 38)
        Guarded([&] { SetFieldAllowZeroLength(StripColumnBrackets(kKLVDLLPathName), true); });
    if (storedVersion < 60)
        Guarded([&] { AddShortField(kTargetRatio); });
}

CUDBFieldTrainingSet::CUDBFieldTrainingSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFieldTraining)
{
    SetDefaults();
}

CUDBFieldTrainingSet::~CUDBFieldTrainingSet() = default;

void CUDBFieldTrainingSet::SetDefaults()
{
    m_lFieldID = 0;
    m_nTopology = 0x0100;
    m_strKLVDLLPathName = "?";
    m_bAutosetComponents = 1;
    m_nCriterionFlags = 0;
    m_nWeightUpdateSamples = 0;
    m_lEpochs = 500;
    m_nPasses = 5;
    m_lImprovementEpochs = 0;
    m_nTargetRatio = 10;
    m_lSeedTraining = 1;
    m_dtStart = DateTime(0.0);
    m_dtEnd = DateTime(0.0);
    m_nCrossValPercent = 0;
    m_nTestingPercent = 0;
    m_nTestSetOrder = 0;
    m_nFields = 16;
}

void CUDBFieldTrainingSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeShort(fx, T::kTopology, m_nTopology);
    ExchangeText(fx, T::kKLVDLLPathName, m_strKLVDLLPathName);
    ExchangeBool(fx, T::kAutosetComponents, m_bAutosetComponents);
    ExchangeShort(fx, T::kCriterionFlags, m_nCriterionFlags);
    ExchangeShort(fx, T::kWeightUpdateSamples, m_nWeightUpdateSamples);
    ExchangeLong(fx, T::kEpochs, m_lEpochs);
    ExchangeShort(fx, T::kPasses, m_nPasses);
    ExchangeLong(fx, T::kImprovementEpochs, m_lImprovementEpochs);
    ExchangeShort(fx, T::kTargetRatio, m_nTargetRatio);
    ExchangeLong(fx, T::kSeedTraining, m_lSeedTraining);
    ExchangeDateTime(fx, T::kStartDate, m_dtStart);
    ExchangeDateTime(fx, T::kEndDate, m_dtEnd);
    ExchangeShort(fx, T::kCrossValPercent, m_nCrossValPercent);
    ExchangeShort(fx, T::kTestingPercent, m_nTestingPercent);
    ExchangeShort(fx, T::kTestSetOrder, m_nTestSetOrder);
}

void CUDBFieldTrainingSet::CopyValues(const CUDBFieldTrainingSet& other)
{
    m_lFieldID = other.m_lFieldID;
    m_nTopology = other.m_nTopology;
    m_strKLVDLLPathName = other.m_strKLVDLLPathName;
    m_bAutosetComponents = other.m_bAutosetComponents;
    m_nCriterionFlags = other.m_nCriterionFlags;
    m_nWeightUpdateSamples = other.m_nWeightUpdateSamples;
    m_lEpochs = other.m_lEpochs;
    m_nPasses = other.m_nPasses;
    m_lImprovementEpochs = other.m_lImprovementEpochs;
    m_nTargetRatio = other.m_nTargetRatio;
    m_lSeedTraining = other.m_lSeedTraining;
}

bool CUDBFieldTrainingSet::HasExternalLibrary() const
{
    return !m_strKLVDLLPathName.empty() && m_strKLVDLLPathName != "?";
}

std::string CUDBFieldTrainingSet::GetEngineDllPath() const
{
    if (HasExternalLibrary())
        return m_strKLVDLLPathName;
    char name[16];
    std::snprintf(name, sizeof name, "VQB_%04X.so", static_cast<unsigned>(static_cast<unsigned short>(m_nTopology)));
    return foundation::App().GetTopologyDirectory() + name;
}

void CUDBFieldTrainingSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kTextTopology, static_cast<long long>(m_nTopology));
    if (HasExternalLibrary())
        WriteTextLine(out, kTextKLVDLL, m_strKLVDLLPathName);
    if (m_bAutosetComponents)
        out << kTextAutoset << '\n';
    WriteTextLine(out, kTextCriterion, static_cast<long long>(m_nCriterionFlags));
    WriteTextLine(out, kTextWtUpdate, static_cast<long long>(m_nWeightUpdateSamples));
    WriteTextLine(out, kTextEpochs, static_cast<long long>(m_lEpochs));
    WriteTextLine(out, kTextPasses, static_cast<long long>(m_nPasses));
    WriteTextLine(out, kTextImpEpochs, static_cast<long long>(m_lImprovementEpochs));
    WriteTextLine(out, kTextTargetRatio, static_cast<long long>(m_nTargetRatio));
    WriteTextLine(out, kTextSeed, static_cast<long long>(m_lSeedTraining));
    out << '\n';
}

bool CUDBFieldTrainingSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (!text.hasValue && text.keyword == kTextAutoset) {
        m_bAutosetComponents = 1;
        return true;
    }
    if (text.keyword == kTextKLVDLL) {
        m_strKLVDLLPathName = std::string(text.value);
        return true;
    }
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextTopology)
        m_nTopology = static_cast<short>(value);
    else if (text.keyword == kTextCriterion)
        m_nCriterionFlags = static_cast<short>(value);
    else if (text.keyword == kTextWtUpdate)
        m_nWeightUpdateSamples = static_cast<short>(value);
    else if (text.keyword == kTextEpochs)
        m_lEpochs = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextPasses)
        m_nPasses = static_cast<short>(value);
    else if (text.keyword == kTextImpEpochs)
        m_lImprovementEpochs = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextTargetRatio)
        m_nTargetRatio = static_cast<short>(value);
    else if (text.keyword == kTextSeed)
        m_lSeedTraining = static_cast<std::int32_t>(value);
    else
        return false;
    return true;
}

bool CUDBFieldTrainingSet::ReadText(std::istream& in)
{
    m_bAutosetComponents = 0;
    m_strKLVDLLPathName = "?";
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}
