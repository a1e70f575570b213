#include "database/portfolio/tables/UDBFieldGeneticTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldsText.h"

using T = CUDBFieldGeneticTable;

namespace {

void exchangeBits(CDaoRecordset& set, CDaoFieldExchange& fx, std::string_view name, std::uint32_t& value)
{
    auto stored = static_cast<std::int32_t>(value);
    set.ExchangeLongCopy(fx, name, stored);
    value = static_cast<std::uint32_t>(stored);
}

} // namespace

std::string CUDBFieldGeneticTable::TopologyFlagsColumn(int index)
{
    return "[Topology Flags:" + std::to_string(index) + "]";
}

CUDBFieldGeneticTable::CUDBFieldGeneticTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldGenetic) {}

void CUDBFieldGeneticTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddShortField(kType);
        AddLongField(kFlags);
        AddShortField(kPopulationSize);
        AddDoubleField(kMutation);
        AddDoubleField(kCrossover);
        AddLongField(kMaximumGenerations);
        AddLongField(kMaximumTime);
        AddLongField(kImprovementGenerations);
        AddLongField(kSeed);
        AddLongField(TopologyFlagsColumn(0));
        AddLongField(TopologyFlagsColumn(1));
        CreateTwoColumnIndex(kFieldID, kType, true);
    });
}

void CUDBFieldGeneticTable::Upgrade(int storedVersion)
{
    if (storedVersion < 24)
        Guarded([&] { AddLongField(kSeed); });
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(kFieldID, kType, true); });
    if (storedVersion < 59)
        Guarded([&] { AddShortField(kImprovementGenerations); });
    if (storedVersion < 71)
        Guarded([&] {
            ChangeFieldType(kMaximumGenerations);
            ChangeFieldType(kMaximumTime);
            ChangeFieldType(kImprovementGenerations);
        });
    if (storedVersion < 83)
        Guarded([&] {
            if (AddLongField(TopologyFlagsColumn(0)))
                AddLongField(TopologyFlagsColumn(1));
        });
}

CUDBFieldGeneticSet::CUDBFieldGeneticSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFieldGenetic)
{
    SetDefaults();
}

void CUDBFieldGeneticSet::SetDefaults()
{
    m_lFieldID = 0;
    m_nType = CUDBFieldGeneticData::kTypeTraining;
    m_nFlags = 0x212010B;
    m_nPopulationSize = 25;
    m_dMutation = 0.5;
    m_dCrossover = 0.9;
    m_lMaximumGenerations = 100;
    m_lMaximumTime = 300;
    m_lImprovementGenerations = 25;
    m_lSeed = 1;
    m_nTopologyFlags[0] = 0;
    m_nTopologyFlags[1] = 0;
    m_nFields = 12;
}

void CUDBFieldGeneticSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeShort(fx, T::kType, m_nType);
    exchangeBits(*this, fx, T::kFlags, m_nFlags);
    ExchangeShort(fx, T::kPopulationSize, m_nPopulationSize);
    ExchangeDouble(fx, T::kMutation, m_dMutation);
    ExchangeDouble(fx, T::kCrossover, m_dCrossover);
    ExchangeLong(fx, T::kMaximumGenerations, m_lMaximumGenerations);
    ExchangeLong(fx, T::kMaximumTime, m_lMaximumTime);
    ExchangeLong(fx, T::kImprovementGenerations, m_lImprovementGenerations);
    ExchangeLong(fx, T::kSeed, m_lSeed);
    for (int i = 0; i < 2; ++i)
        exchangeBits(*this, fx, T::TopologyFlagsColumn(i), m_nTopologyFlags[i]);
}

void CUDBFieldGeneticSet::CopyValues(const CUDBFieldGeneticSet& other)
{
    m_lFieldID = other.m_lFieldID;
    m_nType = other.m_nType;
    m_nFlags = other.m_nFlags;
    m_nPopulationSize = other.m_nPopulationSize;
    m_dMutation = other.m_dMutation;
    m_dCrossover = other.m_dCrossover;
    m_lMaximumGenerations = other.m_lMaximumGenerations;
    m_lMaximumTime = other.m_lMaximumTime;
    m_lImprovementGenerations = other.m_lImprovementGenerations;
    m_lSeed = other.m_lSeed;
    m_nTopologyFlags[0] = other.m_nTopologyFlags[0];
    m_nTopologyFlags[1] = other.m_nTopologyFlags[1];
}

void CUDBFieldGeneticSet::StoreData(const CUDBFieldGeneticData& data)
{
    m_nFlags = data.m_nFlags;
    m_nPopulationSize = static_cast<short>(data.m_lPopulationSize);
    m_dMutation = data.m_dMutation;
    m_dCrossover = data.m_dCrossover;
    m_lMaximumGenerations = data.m_lMaximumGenerations;
    m_lMaximumTime = data.m_lMaximumTime;
    m_lImprovementGenerations = data.m_lImprovementGenerations;
    m_lSeed = data.m_lSeed;
    m_nTopologyFlags[0] = data.m_nTopologyMask[0];
    m_nTopologyFlags[1] = data.m_nTopologyMask[1];
}

bool CUDBFieldGeneticSet::UpgradeFlags()
{
    if (m_nType != CUDBFieldGeneticData::kTypeTraining || (m_nFlags & 0xFFCF0F0))
        return false;
    Edit();
    m_nFlags = ((m_nFlags & 0xFFF) << 16) | (m_nFlags & 0x10000000) | 2;
    Update();
    return true;
}

void CUDBFieldGeneticSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kTextType, static_cast<long long>(m_nType));
    WriteTextLine(out, kTextFlags, static_cast<long long>(static_cast<std::int32_t>(m_nFlags)));
    WriteTextLine(out, kTextPopSize, static_cast<long long>(m_nPopulationSize));
    WriteTextLine(out, kTextMutation, m_dMutation);
    WriteTextLine(out, kTextCrossover, m_dCrossover);
    if (m_lMaximumGenerations != 0)
        WriteTextLine(out, kTextMaxGen, static_cast<long long>(m_lMaximumGenerations));
    if (m_lMaximumTime != 0)
        WriteTextLine(out, kTextMaxTime, static_cast<long long>(m_lMaximumTime));
    if (m_lImprovementGenerations != 0)
        WriteTextLine(out, kTextImpGen, static_cast<long long>(m_lImprovementGenerations));
    WriteTextLine(out, kTextSeed, static_cast<long long>(m_lSeed));
    if ((m_nFlags & CUDBFieldGeneticData::kFlagTopologyMask) && (m_nTopologyFlags[0] || m_nTopologyFlags[1]))
        out << kTextTopology << static_cast<std::int32_t>(m_nTopologyFlags[0]) << ','
            << static_cast<std::int32_t>(m_nTopologyFlags[1]) << '\n';
    out << '\n';
}

bool CUDBFieldGeneticSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (text.keyword == kTextMutation || text.keyword == kTextCrossover) {
        double value = 0;
        if (!database::ParseTextDouble(text.value, value))
            return false;
        (text.keyword == kTextMutation ? m_dMutation : m_dCrossover) = value;
        return true;
    }
    if (text.keyword == kTextTopology) {
        const auto comma = text.value.find(',');
        long long low = 0;
        long long high = 0;
        if (comma == std::string_view::npos || !database::ParseTextInt(text.value.substr(0, comma), low) ||
            !database::ParseTextInt(text.value.substr(comma + 1), high))
            return false;
        m_nTopologyFlags[0] = static_cast<std::uint32_t>(low);
        m_nTopologyFlags[1] = static_cast<std::uint32_t>(high);
        return true;
    }
    long long value = 0;
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextType)
        m_nType = static_cast<short>(value);
    else if (text.keyword == kTextFlags)
        m_nFlags = static_cast<std::uint32_t>(value);
    else if (text.keyword == kTextPopSize)
        m_nPopulationSize = static_cast<short>(value);
    else if (text.keyword == kTextMaxGen)
        m_lMaximumGenerations = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextMaxTime)
        m_lMaximumTime = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextImpGen)
        m_lImprovementGenerations = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextSeed)
        m_lSeed = static_cast<std::int32_t>(value);
    else
        return false;
    return true;
}

bool CUDBFieldGeneticSet::ReadText(std::istream& in)
{
    m_lMaximumGenerations = 0;
    m_lMaximumTime = 0;
    m_lImprovementGenerations = 0;
    m_nTopologyFlags[0] = 0;
    m_nTopologyFlags[1] = 0;
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}
