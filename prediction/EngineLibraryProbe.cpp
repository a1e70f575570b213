#include "prediction/EngineLibraryProbe.h"

#include "network/topologies/EngineInterface.h"
#include "prediction/PQNetwork.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace prediction {

namespace {

// Without these a library answers nothing.
constexpr std::array<std::string_view, 5> kRequired = {"createNetwork", "destroyNetwork", "getInputOutputInfo",
                                                       "loadWeights", "getResponse"};
// Training with the control over best weights and cross-validation that prediction fields use.
constexpr std::array<std::string_view, 4> kLearningExports = {"train", "setBestWeightsPathName",
                                                              "setSaveBestWeightsEnabled", "setCrossValidationEnabled"};

enum Status : int {
    kStatusOk = 0,
    kStatusNotLoaded = 1,
    kStatusBindingFailed = 2,
};

enum Capability : int {
    kMissingRequired = -1,
    kRecallOnly = 0,
    kLearning = 1,
    kFullSet = 2,
};

using CreateNetwork = int (*)(void**, int, const char*);
using DestroyNetwork = int (*)(void*);
using InputOutputInfo = int (*)(void*, int*, int*);

// The library as the one safe loader opens it: only from the topology folder under an engine
// library's name, or after the user confirmed the path. The probe reads exports by name and runs
// its calls guarded; the library is freed when the probe ends.
class Library : public PQNetwork {
public:
    explicit Library(const std::string& path) : PQNetwork(path, 0, true) {}

    void* Find(std::string_view name) const { return FindExport(std::string(name).c_str()); }
    template <typename Call> int Run(Call&& call, const char* label)
    {
        return Guard(kFailed, std::forward<Call>(call), [label] { return std::string(label); });
    }

private:
    static constexpr int kFailed = -1;
};

template <typename Names> bool hasAll(const Library& library, const Names& names)
{
    for (std::string_view name : names)
        if (!library.Find(name))
            return false;
    return true;
}

} // namespace

EngineLibraryProbe ProbeEngineLibrary(const std::string& path)
{
    EngineLibraryProbe probe;
    Library library(path);
    if (!library.IsLoaded())
        return probe;
    probe.loaded = true;
    if (!hasAll(library, kRequired)) {
        probe.status = kStatusBindingFailed;
        probe.capability = kMissingRequired;
        return probe;
    }
    if (hasAll(library, network::kEngineExportNames))
        probe.capability = kFullSet;
    else if (hasAll(library, kLearningExports))
        probe.capability = kLearning;
    else
        probe.capability = kRecallOnly;
    const int type = probe.capability == kFullSet    ? network::kExtendedLearningNetwork
                     : probe.capability == kLearning ? network::kLearningNetwork
                                                     : network::kRecallNetwork;
    auto create = reinterpret_cast<CreateNetwork>(library.Find("createNetwork"));
    auto destroy = reinterpret_cast<DestroyNetwork>(library.Find("destroyNetwork"));
    auto sizes = reinterpret_cast<InputOutputInfo>(library.Find("getInputOutputInfo"));
    void* handle = nullptr;
    const int created =
        library.Run([&] { return create(&handle, type, network::kEngineAccessString); }, "PQCreateNetwork");
    if (created != network::kEngineOk || !handle) {
        probe.status = kStatusBindingFailed;
        return probe;
    }
    probe.hasNetwork = true;
    probe.status = kStatusOk;
    library.Run([&] { return sizes(handle, &probe.inputs, &probe.outputs); }, "PQGetInputOutputInfo");
    library.Run([&] { return destroy(handle); }, "PQDestroyNetwork");
    return probe;
}

} // namespace prediction
