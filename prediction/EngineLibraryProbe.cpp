#include "prediction/EngineLibraryProbe.h"

#include "network/topologies/EngineInterface.h"

#include <dlfcn.h>

#include <array>
#include <string_view>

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

// Closes the library when the probe ends.
class Library {
public:
    explicit Library(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    void* Find(std::string_view name) const { return dlsym(m_handle, std::string(name).c_str()); }

private:
    void* m_handle;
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
    if (create(&handle, type, network::kEngineAccessString) != network::kEngineOk || !handle) {
        probe.status = kStatusBindingFailed;
        return probe;
    }
    probe.hasNetwork = true;
    probe.status = kStatusOk;
    sizes(handle, &probe.inputs, &probe.outputs);
    destroy(handle);
    return probe;
}

} // namespace prediction
