// Weight files through the engine libraries' exported interface: the first byte picks the
// topology, the rest is the file. A file the network refuses must leave it usable; one it takes
// must answer a recall.

#include "fuzz/FuzzEntries.h"

#include "network/topologies/EngineInterface.h"
#include "network/topologies/EngineSelection.h"
#include "network/topologies/TopologyTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int createNetwork(void** handle, int type, const char* access);
extern "C" int destroyNetwork(void* handle);
extern "C" int loadWeights(void* handle, const char* path);
extern "C" int getInputOutputInfo(void* handle, int* inputs, int* outputs);
extern "C" int getResponse(void* handle, int exemplars, const float* inputs, float* outputs);

namespace {

const network::TopologyDefinition* selected = nullptr;

std::string WeightPath()
{
    static const std::string path = "/tmp/orvanta-fuzz-weights-" + std::to_string(getpid());
    return path;
}

} // namespace

namespace network {

// Stands in for the per-library selection: the harness holds every topology.
const TopologyDefinition& EngineTopology()
{
    return *selected;
}

} // namespace network

int fuzz::WeightFile(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto rows = network::TopologyRows();
    selected = network::FindTopology(rows[data[0] % rows.size()].code);
    if (!selected)
        return 0;

    const std::string path = WeightPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }

    void* handle = nullptr;
    if (createNetwork(&handle, network::kRecallNetwork, nullptr) != network::kEngineOk) {
        std::remove(path.c_str());
        return 0;
    }
    int inputs = 0;
    int outputs = 0;
    if (loadWeights(handle, path.c_str()) == network::kEngineOk &&
        getInputOutputInfo(handle, &inputs, &outputs) == network::kEngineOk && inputs > 0 && outputs > 0 &&
        inputs < 1 << 20 && outputs < 1 << 20) {
        std::vector<float> in(static_cast<std::size_t>(inputs), 0.5f);
        std::vector<float> out(static_cast<std::size_t>(outputs));
        getResponse(handle, 1, in.data(), out.data());
    }
    destroyNetwork(handle);
    std::remove(path.c_str());
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::WeightFile)
