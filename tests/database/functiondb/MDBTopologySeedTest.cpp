// The generated seed's "Topologies" and "Components" rows against the engine's own topologies: the
// program walks a topology's components in parameter order and numbers the hidden layers, memories
// and learning components it meets; those numbers must be the engine's indices.

#include "BuildDir.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBTopologiesTable.h"
#include "network/topologies/TopologyDefinition.h"
#include "network/topologies/TopologyTable.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SeedFile : public CMDBDatabase {
public:
    explicit SeedFile(const fs::path& path)
    {
        Open(path.string(), false, true);
        m_status = kKDBOpen;
    }
};

struct Row {
    short parameterOrder, displayOrder, type, hiddenLayer;
    std::string name;
    short inputs[CMDBComponentsTable::kInputCount];
    double defaultStepSize;
};

struct Walk {
    std::vector<int> hidden; // component indices, in the program's numbering
    std::vector<int> memories;
    std::vector<int> learning;
    std::vector<double> stepSizes;
};

// The program's classification of a component row while it sets up a network.
Walk walk(const std::vector<Row>& rows)
{
    Walk w;
    for (const auto& row : rows) {
        const int type = static_cast<std::uint16_t>(row.type);
        const int index = row.displayOrder - 1;
        const bool element = (type & 0xF000) == 0x1000;
        const int group = type & 0x0F00;
        if (element && group == 0x100 && row.hiddenLayer != 0)
            w.hidden.push_back(index);
        if (element && group == 0x200)
            w.memories.push_back(index);
        const bool learns = (type & 0xF000) == 0x2000 ||
                            (element && (group == 0x100 || group == 0x600 ||
                                         (group == 0x200 && ((type & 0xF0) == 0x20 || (type & 0xF0) == 0x30))));
        if (learns) {
            w.learning.push_back(index);
            w.stepSizes.push_back(row.defaultStepSize);
        }
    }
    return w;
}

class TopologySeed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path seed = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
        ASSERT_TRUE(fs::exists(seed)) << "the build makes the seed";
        SeedFile db(seed);

        CMDBTopologiesSet topologies(&db);
        topologies.m_sort = CMDBTopologiesTable::kTopologyId;
        topologies.Open(kDaoReadOnly);
        for (; !topologies.IsEOF(); topologies.MoveNext())
            names()[static_cast<std::uint16_t>(topologies.m_flags)] = {topologies.m_name, topologies.m_topologyId};
        topologies.Close();

        CMDBComponentsSet components(&db);
        components.m_sort = std::string(CMDBComponentsTable::kTopology) + ", " + CMDBComponentsTable::kParameterOrder;
        components.Open(kDaoReadOnly);
        for (; !components.IsEOF(); components.MoveNext()) {
            Row row{components.m_parameterOrder, components.m_displayOrder, components.m_type,
                    components.m_hiddenLayer,    components.m_name,         {},
                    components.m_defaultStepSize};
            std::copy(components.m_inputs, components.m_inputs + CMDBComponentsTable::kInputCount, row.inputs);
            rows()[static_cast<std::uint16_t>(components.m_topology)].push_back(row);
        }
        components.Close();
        db.Close();
    }

    // code ("[Flags]") -> name and bit number ("[TopologyID]")
    static std::map<int, std::pair<std::string, std::int32_t>>& names()
    {
        static std::map<int, std::pair<std::string, std::int32_t>> value;
        return value;
    }
    static std::map<int, std::vector<Row>>& rows()
    {
        static std::map<int, std::vector<Row>> value;
        return value;
    }
};

// The engine topologies take the bits 1 to 51 in code order: the default full search (bits 1 to
// 52) offers every one, the brief search (1, 2, 5, 6, 25 to 30) the one-hidden-layer networks.
TEST_F(TopologySeed, OneTopologyRowPerEngineCodeWithItsBitNumber)
{
    const auto engine = network::TopologyRows();
    ASSERT_EQ(engine.size(), 51u);
    ASSERT_EQ(names().size(), engine.size());
    std::int32_t bit = 1;
    for (const auto& entry : engine) {
        auto it = names().find(entry.code);
        ASSERT_NE(it, names().end()) << network::EngineLibraryName(entry.code);
        EXPECT_EQ(it->second.first, entry.description);
        EXPECT_EQ(it->second.second, bit++) << network::EngineLibraryName(entry.code);
    }
    std::map<std::int32_t, int> codeOfBit;
    for (const auto& [code, row] : names())
        codeOfBit[row.second] = code;
    const std::vector<int> brief = {0x0100, 0x0110, 0x1100, 0x1110, 0x3101, 0x3102, 0x3103, 0x3111, 0x3112, 0x3113};
    std::vector<int> briefCodes;
    for (std::int32_t b : {1, 2, 5, 6, 25, 26, 27, 28, 29, 30})
        briefCodes.push_back(codeOfBit[b]);
    EXPECT_EQ(briefCodes, brief);
}

TEST_F(TopologySeed, ComponentRowsDescribeTheEngineComponents)
{
    for (const auto& entry : network::TopologyRows()) {
        SCOPED_TRACE(network::EngineLibraryName(entry.code));
        const network::TopologyDefinition* t = network::FindTopology(entry.code);
        ASSERT_NE(t, nullptr);
        const auto& list = rows()[entry.code];
        ASSERT_EQ(list.size(), t->components.size());
        std::vector<bool> seen(list.size(), false);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const auto& row = list[k];
            EXPECT_EQ(row.parameterOrder, static_cast<short>(k + 1));
            const int index = row.displayOrder - 1;
            ASSERT_TRUE(index >= 0 && index < static_cast<int>(list.size()) && !seen[static_cast<std::size_t>(index)]);
            seen[static_cast<std::size_t>(index)] = true;
            EXPECT_EQ(row.name, t->components[static_cast<std::size_t>(index)].name);
            std::vector<short> inputs;
            for (const auto& arrow : t->arrows)
                if (arrow.receiver == index)
                    inputs.push_back(static_cast<short>(arrow.sender + 1));
            inputs.resize(CMDBComponentsTable::kInputCount, 0);
            EXPECT_EQ(std::vector<short>(row.inputs, row.inputs + CMDBComponentsTable::kInputCount), inputs)
                << row.name;
        }
    }
}

TEST_F(TopologySeed, TheProgramsWalkLandsOnTheEngineIndices)
{
    for (const auto& entry : network::TopologyRows()) {
        SCOPED_TRACE(network::EngineLibraryName(entry.code));
        const network::TopologyDefinition* t = network::FindTopology(entry.code);
        ASSERT_NE(t, nullptr);
        const Walk w = walk(rows()[entry.code]);

        ASSERT_EQ(w.learning.size(), t->stepSizes.size());
        for (std::size_t k = 0; k < w.learning.size(); ++k) {
            EXPECT_EQ(w.learning[k], t->stepSizes[k].component) << "step size " << k + 1;
            EXPECT_EQ(static_cast<float>(w.stepSizes[k]), t->stepSizes[k].stepSize) << "step size " << k + 1;
        }
        // Every layer the program numbers is the engine's layer of that number; the upper hidden
        // layers are always among them.
        ASSERT_GE(w.hidden.size(), static_cast<std::size_t>(t->hiddenLayers));
        ASSERT_LE(w.hidden.size(), t->layers.size());
        for (std::size_t k = 0; k < w.hidden.size(); ++k)
            EXPECT_EQ(w.hidden[k], t->layers[k].axons.front()) << "hidden layer " << k + 1;
        ASSERT_LE(w.memories.size(), t->memoryAxons.size());
        EXPECT_EQ(w.memories.empty(), t->memoryAxons.empty());
        for (std::size_t k = 0; k < w.memories.size(); ++k)
            EXPECT_EQ(w.memories[k], t->memoryAxons[k]) << "memory " << k + 1;
    }
}

// How far the program's numbering reaches where the engine's index orders cross: the lower branch of
// a modular network and the memories behind gamma or Laguerre hidden layers keep their defaults.
TEST_F(TopologySeed, AddressedLayersAndMemories)
{
    struct Case {
        std::uint16_t code;
        std::size_t hidden, memories, learning;
    };
    for (const Case& c : {Case{0x0210, 2, 0, 9}, Case{0x1100, 1, 0, 7}, Case{0x1230, 2, 0, 14}, Case{0x2202, 2, 0, 7},
                          Case{0x3101, 1, 2, 4}, Case{0x3102, 1, 1, 6}, Case{0x3201, 2, 3, 6}, Case{0x3203, 2, 1, 9},
                          Case{0x3213, 2, 1, 7}, Case{0x4100, 1, 0, 6}, Case{0x4213, 2, 1, 8}}) {
        SCOPED_TRACE(network::EngineLibraryName(c.code));
        const Walk w = walk(rows()[c.code]);
        EXPECT_EQ(w.hidden.size(), c.hidden);
        EXPECT_EQ(w.memories.size(), c.memories);
        EXPECT_EQ(w.learning.size(), c.learning);
    }
    // Memories behind hidden layers divide their default taps by the layer they follow.
    std::map<std::string, short> divisors;
    for (const auto& row : rows()[0x3201])
        if ((row.type & 0xFF00) == 0x1200)
            divisors[row.name] = row.hiddenLayer;
    EXPECT_EQ(divisors, (std::map<std::string, short>{{"inputAxon", 0}, {"memory1Axon", 1}, {"memory2Axon", 2}}));
}

} // namespace
