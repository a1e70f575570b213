#pragma once

// Test helpers: an engine library loaded with dlopen from the build tree, its exports called by
// name, and a temporary directory per test.

#include "BuildDir.h"
#include "network/topologies/EngineInterface.h"
#include "network/topologies/TopologyDefinition.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace enginetest {

inline std::string TopologyDir()
{
    return (testsupport::BuildDir() / "lib/orvanta/Topology").string();
}

// One code per family and memory kind, with and without the optional synapses: the networks the
// tests that walk every family run over.
inline const std::vector<std::uint16_t> kFamilyCodes{0x0100, 0x0210, 0x1100, 0x1230, 0x2100, 0x2111,
                                                     0x2203, 0x2212, 0x3101, 0x3102, 0x3103, 0x3203,
                                                     0x3212, 0x4100, 0x4111, 0x4202, 0x4213};

// The name of a test run for one code: "Code0210".
inline std::string CodeName(std::uint16_t code)
{
    char name[16];
    std::snprintf(name, sizeof name, "Code%04X", static_cast<unsigned>(code));
    return name;
}

inline std::string LibraryPath(std::uint16_t code)
{
    return TopologyDir() + "/" + network::EngineLibraryName(code);
}

class EngineLibrary {
public:
    explicit EngineLibrary(std::uint16_t code) : m_path(LibraryPath(code))
    {
        m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            throw std::runtime_error(std::string("cannot load ") + m_path + ": " + dlerror());
    }
    ~EngineLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Calls an export with exactly the argument types given.
    template <typename... A> int Call(const char* name, A... args)
    {
        void* symbol = Symbol(name);
        return reinterpret_cast<int (*)(A...)>(symbol)(args...);
    }

    void* Symbol(const char* name)
    {
        auto it = m_symbols.find(name);
        if (it != m_symbols.end())
            return it->second;
        void* symbol = dlsym(m_handle, name);
        if (!symbol)
            throw std::runtime_error(std::string("missing export ") + name);
        m_symbols[name] = symbol;
        return symbol;
    }

    // A network of the given type; throws when the library refuses it.
    void* Create(int type)
    {
        void* handle = nullptr;
        int result = Call("createNetwork", &handle, type, type == 2 ? network::kEngineAccessString : nullptr);
        if (result != 0)
            throw std::runtime_error("createNetwork failed: " + std::to_string(result));
        return handle;
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    void* m_handle = nullptr;
    std::map<std::string, void*> m_symbols;
};

// A network that is destroyed with the scope.
class Network {
public:
    Network(EngineLibrary& library, int type) : m_library(library), m_handle(library.Create(type)) {}
    ~Network() { m_library.Call("destroyNetwork", m_handle); }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;
    void* Handle() const { return m_handle; }
    template <typename... A> int operator()(const char* name, A... args)
    {
        return m_library.Call(name, m_handle, args...);
    }

private:
    EngineLibrary& m_library;
    void* m_handle;
};

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-engine-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Section headers ("#name type") of a weight file, in file order, without the version line.
inline std::vector<std::pair<std::string, std::string>> Sections(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> sections;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '#' || line.rfind("#PQWeightFileVersion", 0) == 0)
            continue;
        std::istringstream words(line.substr(1));
        std::string name, type;
        words >> name >> type;
        sections.emplace_back(name, type);
    }
    return sections;
}

// Rows of a series of inputs and next values: channel i of sample j is sin(0.3 (j + i)), the
// desired value of output o is sin(0.3 (j + inputs + o)).
struct SineData {
    std::vector<float> inputs;
    std::vector<float> desired;
};

inline SineData MakeSine(int samples, int inputs, int outputs, float phase = 0.0f)
{
    SineData data;
    for (int j = 0; j < samples; ++j) {
        for (int i = 0; i < inputs; ++i)
            data.inputs.push_back(std::sin(0.3f * static_cast<float>(j + i) + phase));
        for (int o = 0; o < outputs; ++o)
            data.desired.push_back(std::sin(0.3f * static_cast<float>(j + inputs + o) + phase));
    }
    return data;
}

// No array: the network's optional outputs left out.
inline const float* const kNone = nullptr;

// Equal bit for bit, so that a change in the order of the arithmetic shows.
inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace enginetest
