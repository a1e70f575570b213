/*
 * Keeps genetic search settings in a table with one set of columns per field and type, and also
 * converts them to and from lines of text. CreateFields and Upgrade manage the layout, and
 * DoFieldExchange binds the current row to the members. StoreData takes values from the in-memory
 * settings object, while UpgradeFlags rewrites an older flag layout in place. WriteText leaves out
 * certain empty values, and ReadText relies on that by clearing the same members before it reads.
 */
#include "database/portfolio/tables/UDBFieldGeneticTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldsText.h"

using T = CUDBFieldGeneticTable;

namespace {

// Carries 32 unsigned bits through a signed long column. For example 0x80000001 is stored as
// -2147483647 and comes back unchanged. The assignment after the exchange is what delivers a
// loaded value to the member.
void exchangeBits(CDaoRecordset& set, CDaoFieldExchange& fx, std::string_view name, std::uint32_t& value)
{
    auto stored = static_cast<std::int32_t>(value);
    set.ExchangeLongCopy(fx, name, stored);
    value = static_cast<std::uint32_t>(stored);
}

} // namespace

// Index 1 gives "[Topology Flags:1]". Creation, upgrade and exchange all build the name here, so
// they agree on it.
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
    // Adds a short column, which the step for version 71 then converts together with the other two
    // limits. The order therefore matters: a table of version 50 needs both steps, one of version
    // 60 only the later.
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
            // The second column is attempted only when adding the first reports success.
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
    m_fieldID = 0;
    m_type = CUDBFieldGeneticData::kTypeTraining;
    // The flags and limits here repeat what SetDefaultsFor gives a full training search with small
    // limits: 100 generations, time 300 and 25 improvement generations. Keep the two in step.
    m_flags = 0x212010B;
    m_populationSize = 25;
    m_mutation = 0.5;
    m_crossover = 0.9;
    m_maximumGenerations = 100;
    m_maximumTime = 300;
    m_improvementGenerations = 25;
    m_seed = 1;
    m_topologyFlags[0] = 0;
    m_topologyFlags[1] = 0;
    // Ten single columns plus the two topology columns bound by the loop in DoFieldExchange.
    m_fields = 12;
}

void CUDBFieldGeneticSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeShort(fx, T::kType, m_type);
    exchangeBits(*this, fx, T::kFlags, m_flags);
    ExchangeShort(fx, T::kPopulationSize, m_populationSize);
    ExchangeDouble(fx, T::kMutation, m_mutation);
    ExchangeDouble(fx, T::kCrossover, m_crossover);
    ExchangeLong(fx, T::kMaximumGenerations, m_maximumGenerations);
    ExchangeLong(fx, T::kMaximumTime, m_maximumTime);
    ExchangeLong(fx, T::kImprovementGenerations, m_improvementGenerations);
    ExchangeLong(fx, T::kSeed, m_seed);
    for (int i = 0; i < 2; ++i)
        exchangeBits(*this, fx, T::TopologyFlagsColumn(i), m_topologyFlags[i]);
}

// Copies the key members m_fieldID and m_type as well, so a caller making a row for another field
// has to set them afterwards. It changes members only; starting and finishing the database edit is
// left to the caller.
void CUDBFieldGeneticSet::CopyValues(const CUDBFieldGeneticSet& other)
{
    m_fieldID = other.m_fieldID;
    m_type = other.m_type;
    m_flags = other.m_flags;
    m_populationSize = other.m_populationSize;
    m_mutation = other.m_mutation;
    m_crossover = other.m_crossover;
    m_maximumGenerations = other.m_maximumGenerations;
    m_maximumTime = other.m_maximumTime;
    m_improvementGenerations = other.m_improvementGenerations;
    m_seed = other.m_seed;
    m_topologyFlags[0] = other.m_topologyFlags[0];
    m_topologyFlags[1] = other.m_topologyFlags[1];
}

// Leaves m_fieldID and m_type alone, so the caller decides which row the settings belong to. The
// population size is narrowed to the short column and has to fit within 32767.
void CUDBFieldGeneticSet::StoreData(const CUDBFieldGeneticData& data)
{
    m_flags = data.m_flags;
    m_populationSize = static_cast<short>(data.m_populationSize);
    m_mutation = data.m_mutation;
    m_crossover = data.m_crossover;
    m_maximumGenerations = data.m_maximumGenerations;
    m_maximumTime = data.m_maximumTime;
    m_improvementGenerations = data.m_improvementGenerations;
    m_seed = data.m_seed;
    m_topologyFlags[0] = data.m_topologyMask[0];
    m_topologyFlags[1] = data.m_topologyMask[1];
}

bool CUDBFieldGeneticSet::UpgradeFlags()
{
    // Only training rows with none of the mask's bits set are taken to hold the older layout. The
    // default 0x212010B has bits in the mask and is left as it is.
    if (m_type != CUDBFieldGeneticData::kTypeTraining || (m_flags & 0xFFCF0F0))
        return false;
    Edit();
    // Moves the low 12 bits up by 16, keeps 0x10000000 and sets bit value 2: 0x10B becomes
    // 0x010B0002. Other bits are dropped. Edit and Update surround the change, so the set must be
    // on a row.
    m_flags = ((m_flags & 0xFFF) << 16) | (m_flags & 0x10000000) | 2;
    Update();
    return true;
}

// The field ID is not written, so text can be read back for a different field.
void CUDBFieldGeneticSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kTextType, static_cast<long long>(m_type));
    // Written as a signed number; the cast to unsigned in ReadTextLine restores the same 32 bits.
    WriteTextLine(out, kTextFlags, static_cast<long long>(static_cast<std::int32_t>(m_flags)));
    WriteTextLine(out, kTextPopSize, static_cast<long long>(m_populationSize));
    WriteTextLine(out, kTextMutation, m_mutation);
    WriteTextLine(out, kTextCrossover, m_crossover);
    // A limit of zero gets no line. ReadText starts from zero, so the missing line still reads
    // back as zero.
    if (m_maximumGenerations != 0)
        WriteTextLine(out, kTextMaxGen, static_cast<long long>(m_maximumGenerations));
    if (m_maximumTime != 0)
        WriteTextLine(out, kTextMaxTime, static_cast<long long>(m_maximumTime));
    if (m_improvementGenerations != 0)
        WriteTextLine(out, kTextImpGen, static_cast<long long>(m_improvementGenerations));
    WriteTextLine(out, kTextSeed, static_cast<long long>(m_seed));
    // The mask is written only if its flag is set and some bit is on; a mask held without the flag
    // is not carried over by the text.
    if ((m_flags & CUDBFieldGeneticData::kFlagTopologyMask) && (m_topologyFlags[0] || m_topologyFlags[1]))
        out << kTextTopology << static_cast<std::int32_t>(m_topologyFlags[0]) << ','
            << static_cast<std::int32_t>(m_topologyFlags[1]) << '\n';
    out << '\n';
}

bool CUDBFieldGeneticSet::ReadTextLine(std::string_view line)
{
    const database::TextLine text = database::SplitTextLine(line);
    // Mutation, crossover and topology have value formats of their own, so they are handled before
    // the integer parse shared by the remaining keywords.
    if (text.keyword == kTextMutation || text.keyword == kTextCrossover) {
        double value = 0;
        if (!database::ParseTextDouble(text.value, value))
            return false;
        (text.keyword == kTextMutation ? m_mutation : m_crossover) = value;
        return true;
    }
    if (text.keyword == kTextTopology) {
        const auto comma = text.value.find(',');
        long long low = 0;
        long long high = 0;
        // Both halves must parse before either is assigned, so a faulty line leaves the old mask
        // whole. "-1,5" gives 0xFFFFFFFF for the first element and 5 for the second.
        if (comma == std::string_view::npos || !database::ParseTextInt(text.value.substr(0, comma), low) ||
            !database::ParseTextInt(text.value.substr(comma + 1), high))
            return false;
        m_topologyFlags[0] = static_cast<std::uint32_t>(low);
        m_topologyFlags[1] = static_cast<std::uint32_t>(high);
        return true;
    }
    long long value = 0;
    // Parsing comes before the keyword is matched, so false can mean a bad number or an unknown
    // keyword. In both cases no member has changed.
    if (!database::ParseTextInt(text.value, value))
        return false;
    if (text.keyword == kTextType)
        m_type = static_cast<short>(value);
    else if (text.keyword == kTextFlags)
        m_flags = static_cast<std::uint32_t>(value);
    else if (text.keyword == kTextPopSize)
        m_populationSize = static_cast<short>(value);
    else if (text.keyword == kTextMaxGen)
        m_maximumGenerations = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextMaxTime)
        m_maximumTime = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextImpGen)
        m_improvementGenerations = static_cast<std::int32_t>(value);
    else if (text.keyword == kTextSeed)
        m_seed = static_cast<std::int32_t>(value);
    else
        return false;
    return true;
}

bool CUDBFieldGeneticSet::ReadText(std::istream& in)
{
    // Clears just the members whose lines WriteText may omit, as values from an earlier record
    // would otherwise remain. Type, flags, population size, mutation, crossover and seed keep
    // their present values if the text lacks them.
    m_maximumGenerations = 0;
    m_maximumTime = 0;
    m_improvementGenerations = 0;
    m_topologyFlags[0] = 0;
    m_topologyFlags[1] = 0;
    return database::ReadTextRecord(in, [&](std::string_view line) { return ReadTextLine(line); });
}
