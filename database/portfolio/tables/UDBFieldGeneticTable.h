#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

class CUDBDatabase;
class CUDBFieldGeneticData;

// The table "Field Genetic": the settings of the genetic optimiser for one field and one purpose
// (at most one row per field and "[Type]").
class CUDBFieldGeneticTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kPopulationSize = "[Population Size]";
    static constexpr const char* kMutation = "[Mutation]";
    static constexpr const char* kCrossover = "[Crossover]";
    static constexpr const char* kMaximumGenerations = "[Maximum Generations]";
    static constexpr const char* kMaximumTime = "[Maximum Time]";
    static constexpr const char* kImprovementGenerations = "[Improvement Generations]";
    static constexpr const char* kSeed = "[Seed]";
    // "[Topology Flags:0]" and "[Topology Flags:1]".
    static std::string TopologyFlagsColumn(int index);

    explicit CUDBFieldGeneticTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Genetic"; it writes the G_ lines of the field definition text.
class CUDBFieldGeneticSet : public CUDBRecordSet {
public:
    explicit CUDBFieldGeneticSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    void CopyValues(const CUDBFieldGeneticSet& other);
    // Everything but field ID and type.
    void StoreData(const CUDBFieldGeneticData& data);
    // The conversion of old training flags that the portfolio upgrade runs over every row: edits
    // and stores a row of type 10 whose flags are in the old form. True when the row changed.
    bool UpgradeFlags();

    void WriteText(std::ostream& out) const;
    // One line into the members; false for a keyword it does not know or a bad number. Limits that
    // are not written are 0: ReadText clears them before the record's lines.
    bool ReadTextLine(std::string_view line);
    bool ReadText(std::istream& in);

    static constexpr const char* kTextType = " G_TYPE: ";
    static constexpr const char* kTextFlags = " G_FLAGS: ";
    static constexpr const char* kTextPopSize = " G_POPSIZE: ";
    static constexpr const char* kTextMutation = " G_MUTATION: ";
    static constexpr const char* kTextCrossover = " G_CROSSOVER: ";
    static constexpr const char* kTextMaxGen = " G_MAXGEN: ";
    static constexpr const char* kTextMaxTime = " G_MAXTIME: ";
    static constexpr const char* kTextImpGen = " G_IMPGEN: ";
    static constexpr const char* kTextSeed = " G_SEED: ";
    static constexpr const char* kTextTopology = " G_TOPOLOGY: ";

    std::int32_t m_fieldID;
    short m_type;
    std::uint32_t m_flags;
    short m_populationSize;
    double m_mutation;
    double m_crossover;
    std::int32_t m_maximumGenerations;
    std::int32_t m_maximumTime;
    std::int32_t m_improvementGenerations;
    std::int32_t m_seed;
    std::uint32_t m_topologyFlags[2];
};
