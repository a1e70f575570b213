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
    m_fieldID = 0;
    m_topology = 0x0100;
    m_klvdllPathName = "?";
    m_autosetComponents = 1;
    m_criterionFlags = 0;
    m_weightUpdateSamples = 0;
    m_epochs = 500;
    m_passes = 5;
    m_improvementEpochs = 0;
    m_targetRatio = 10;
    m_seedTraining = 1;
    m_start = DateTime(0.0);
    m_end = DateTime(0.0);
    m_crossValPercent = 0;
    m_testingPercent = 0;
    m_testSetOrder = 0;
    m_fields = 16;
}

void CUDBFieldTrainingSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeShort(fx, T::kTopology, m_topology);
    ExchangeText(fx, T::kKLVDLLPathName, m_klvdllPathName);
    ExchangeBool(fx, T::kAutosetComponents, m_autosetComponents);
    ExchangeShort(fx, T::kCriterionFlags, m_criterionFlags);
    ExchangeShort(fx, T::kWeightUpdateSamples, m_weightUpdateSamples);
    ExchangeLong(fx, T::kEpochs, m_epochs);
    ExchangeShort(fx, T::kPasses, m_passes);
    ExchangeLong(fx, T::kImprovementEpochs, m_improvementEpochs);
    ExchangeShort(fx, T::kTargetRatio, m_targetRatio);
    ExchangeLong(fx, T::kSeedTraining, m_seedTraining);
    ExchangeDateTime(fx, T::kStartDate, m_start);
    ExchangeDateTime(fx, T::kEndDate, m_end);
    ExchangeShort(fx, T::kCrossValPercent, m_crossValPercent);
    ExchangeShort(fx, T::kTestingPercent, m_testingPercent);
    ExchangeShort(fx, T::kTestSetOrder, m_testSetOrder);
}

void CUDBFieldTrainingSet::CopyValues(const CUDBFieldTrainingSet& other)
{
    m_fieldID = other.m_fieldID;
    m_topology = other.m_topology;
    m_klvdllPathName = other.m_klvdllPathName;
    m_autosetComponents = other.m_autosetComponents;
    m_criterionFlags = other.m_criterionFlags;
    m_weightUpdateSamples = other.m_weightUpdateSamples;
    m_epochs = other.m_epochs;
    m_passes = other.m_passes;
    m_improvementEpochs = other.m_improvementEpochs;
    m_targetRatio = other.m_targetRatio;
    m_seedTraining = other.m_seedTraining;
}

bool CUDBFieldTrainingSet::HasExternalLibrary() const
{
    return !m_klvdllPathName.empty() && m_klvdllPathName != "?";
}

std::string CUDBFieldTrainingSet::GetEngineDllPath() const
{
    if (HasExternalLibrary())
        return m_klvdllPathName;
    char name[16];
    std::snprintf(name, sizeof name, "VQB_%04X.so", static_cast<unsigned>(static_cast<unsigned short>(m_topology)));
    return foundation::App().GetTopologyDirectory() + name;
}

void CUDBFieldTrainingSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kTextTopology, static_cast<long long>(m_topology));
    if (HasExternalLibrary())
        WriteTextLine(out, kTextKLVDLL, m_klvdllPathName);
    if (m_autosetComponents)
        out << kTextAutoset << '\n';
    WriteTextLine(out, kTextCriterion, static_cast<long long>(m_criterionFlags));
    WriteTextLine(out, kTextWtUpdate, static_cast<long long>(m_weightUpdateSamples));
    WriteTextLine(out, kTextEpochs, static_cast<long long>(m_epochs));
    WriteTextLine(out, kTextPasses, static_cast<long long>(m_passes));
    WriteTextLine(out, kTextImpEpochs, static_cast<long long>(m_improvementEpochs));
    WriteTextLine(out, kTextTargetRatio, static_cast<long long>(m_targetRatio));
    WriteTextLine(out, kTextSeed, static_cast<long long>(m_seedTraining));
    out << '\n';
}

bool CUDBFieldTrainingSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (!text.hasValue && text.keyword == kTextAutoset) {
        m_autosetComponents = 1;
        return true;
    }
    if (text.keyword == kTextKLVDLL) {
        m_klvdllPathName = std::string(text.value);
        return true;
    }
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextTopology)
        m_topology = static_cast<short>(value);
    else if (text.keyword == kTextCriterion)
        m_criterionFlags = static_cast<short>(value);
    else if (text.keyword == kTextWtUpdate)
        m_weightUpdateSamples = static_cast<short>(value);
    else if (text.keyword == kTextEpochs)
        m_epochs = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextPasses)
        m_passes = static_cast<short>(value);
    else if (text.keyword == kTextImpEpochs)
        m_improvementEpochs = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextTargetRatio)
        m_targetRatio = static_cast<short>(value);
    else if (text.keyword == kTextSeed)
        m_seedTraining = static_cast<std::int32_t>(value);
    else
        return false;
    return true;
}

bool CUDBFieldTrainingSet::ReadText(std::istream& in)
{
    m_autosetComponents = 0;
    m_klvdllPathName = "?";
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}
