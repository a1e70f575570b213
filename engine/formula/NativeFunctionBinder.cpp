/*
 * Finds, loads and wraps shared libraries that supply formula functions through C entry points.
 * Bind drives the sequence: ResolveLibraryPath turns the stored name into a file in a permitted
 * folder, mayLoad asks the user about files from outside the program's own folder, and only then
 * is the library opened, checked for its main export and set up. The resulting wrapper owns the
 * library handle and passes the library's memory block to its entry points. State is saved and
 * restored through callbacks that connect the library to a FunctionStateStore.
 */
#include "engine/formula/NativeFunctionBinder.h"

#include "engine/functions/FunctionStateStore.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/UserQuestions.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLibrarySuffix = ".so";
// _GetLag's answer for a function that reads its own earlier outputs.
constexpr int kReadsOwnOutputs = -1;

// The library's entry points, C calling convention.
using PerformFn = double (*)(const double* inputs, void* memory);
using PerformBlockFn = int (*)(const double* const* runs, const double* values, int count, int bars, double* out,
                               void* memory);
using CreateMemoryFn = unsigned char (*)(const double* inputs, void** memory);
using MemoryFn = void (*)(void* memory);
using ExtentFn = int (*)(void* memory);
using ReadValueFn = unsigned char (*)(void* context, double* value);
using WriteValueFn = unsigned char (*)(void* context, double value);
using SaveMemoryFn = void (*)(void* memory, WriteValueFn write, void* context);
using RestoreMemoryFn = unsigned char (*)(void* memory, ReadValueFn read, void* context);
using InitializeFn = unsigned char (*)();
using FreeFn = void (*)();

struct ReadContext {
    FunctionStateStore* store = nullptr;
};

// Lives for one SaveState call. The index runs on from the caller's value, so that the library's
// values get consecutive places under the field.
struct WriteContext {
    FunctionStateStore* store = nullptr;
    std::int32_t fieldId = 0;
    std::int32_t index = 0;
    bool overwrite = false;
};

// Reads the next saved value for the library; false (and the missing value) at the end.
unsigned char ReadStateValueCallback(void* context, double* value)
{
    auto* read = static_cast<ReadContext*>(context);
    if (!read || !read->store || !value)
        return 0;
    // The callback is entered from library code with a C interface, so a failure in the store has
    // to come back as 0 rather than as an exception.
    return foundation::GuardedAllOr(false, [&] {
        bool ok = true;
        *value = read->store->ReadValue(ok);
        return ok;
    });
}

// Writes the library's next value under the running index.
unsigned char WriteStateValueCallback(void* context, double value)
{
    auto* write = static_cast<WriteContext*>(context);
    if (!write || !write->store || write->fieldId == 0)
        return 0;
    // The index moves on even when the write fails, so later values keep their places. Starting
    // from 5, three calls use 5, 6 and 7 and leave 8.
    const std::int32_t index = write->index++;
    return foundation::GuardedAllOr(
        false, [&] { return write->store->WriteValue(write->fieldId, index, value, write->overwrite); });
}

bool IsBareName(const std::string& name)
{
    // A leading dot is refused, which covers hidden files and a bare ".so"; "a.so" passes.
    if (name.empty() || name == "." || name == ".." || name.front() == '.')
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c)))
            return false;
    return name.size() > std::string(kLibrarySuffix).size() && name.ends_with(kLibrarySuffix);
}

fs::path CanonicalFolder(const std::string& folder)
{
    // The weak form accepts a path whose last parts do not exist. If resolving fails, the path is
    // at least normalized as text, so that two spellings of a folder can still compare equal.
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::path(folder), error);
    if (error)
        path = fs::path(folder).lexically_normal();
    // Folders are given with a trailing "/", which leaves an empty last element.
    if (!path.has_filename())
        path = path.parent_path();
    return path;
}

// The file in folder when it is a regular file that resolves inside that folder.
std::string FileIn(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return {};
    const fs::path dir = CanonicalFolder(folder);
    std::error_code error;
    // The canonical path has its links resolved, so a link in the folder that points elsewhere
    // ends up with a different parent and counts as not found. A file that does not exist sets the
    // error.
    const fs::path file = fs::canonical(dir / name, error);
    if (error || !fs::is_regular_file(file, error) || file.parent_path() != dir)
        return {};
    return file.string();
}

// The "Release" or "Debug" folder of a project folder right inside the user's folder, after
// every link is resolved (a link that leads elsewhere does not count).
bool IsProjectBuildFolder(const std::string& folder, const std::string& userFolder)
{
    std::error_code error;
    const fs::path build = fs::canonical(fs::path(folder), error);
    if (error || !fs::is_directory(build, error))
        return false;
    const std::string last = build.filename().string();
    // The user's folder must lie exactly two levels up. With a user folder of /u/lib,
    // /u/lib/Demo/Release qualifies, while /u/lib/Release does not, because two levels above it is
    // /u.
    return (last == "Release" || last == "Debug") && build.parent_path().parent_path() == CanonicalFolder(userFolder);
}

// Wraps one opened library and the memory block it creates. Entry points that the library does not
// export stay null and are tested before use, so each method has its own answer for a missing one.
class NativeFunctionLibrary : public ExternalFunctionLibrary {
public:
    NativeFunctionLibrary(void* handle, const std::string& prefix) : m_handle(handle)
    {
        // The export name is the prefix followed by the suffix, so prefix "Demo" looks up
        // "Demo_Perform". dlsym gives null for a name that is not there.
        auto bind = [&](const char* suffix) { return dlsym(m_handle, (prefix + suffix).c_str()); };
        m_perform = reinterpret_cast<PerformFn>(bind("_Perform"));
        m_performBlock = reinterpret_cast<PerformBlockFn>(bind("_PerformBlock"));
        m_clearMemory = reinterpret_cast<MemoryFn>(bind("_ClearMemory"));
        m_createMemory = reinterpret_cast<CreateMemoryFn>(bind("_CreateMemory"));
        m_releaseMemory = reinterpret_cast<MemoryFn>(bind("_ReleaseMemory"));
        m_restoreMemory = reinterpret_cast<RestoreMemoryFn>(bind("_RestoreMemory"));
        m_saveMemory = reinterpret_cast<SaveMemoryFn>(bind("_SaveMemory"));
        m_getLag = reinterpret_cast<ExtentFn>(bind("_GetLag"));
        m_getLead = reinterpret_cast<ExtentFn>(bind("_GetLead"));
        m_initialize = reinterpret_cast<InitializeFn>(bind("_InitializeDLL"));
        m_free = reinterpret_cast<FreeFn>(bind("_FreeDLL"));
    }
    ~NativeFunctionLibrary() override
    {
        // The memory block is the library's; it goes with the library's own clean-up. The clean-up
        // undoes the set-up, so a library that was refused, or whose set-up failed, never sees it.
        if (m_free && m_initialized)
            foundation::GuardedAll([&] { m_free(); });
        // Closing has to come last, since m_free points into the library's own code.
        dlclose(m_handle);
    }
    NativeFunctionLibrary(const NativeFunctionLibrary&) = delete;
    NativeFunctionLibrary& operator=(const NativeFunctionLibrary&) = delete;

    bool HasPerform() const { return m_perform != nullptr; }
    // Without a set-up export the library counts as set up.
    bool Initialize()
    {
        // The outcome is kept because the destructor runs the clean-up only after a successful
        // set-up.
        m_initialized = !m_initialize || foundation::GuardedAllOr(false, [&] { return m_initialize() != 0; });
        return m_initialized;
    }

    double Perform(const double* inputs, int) override
    {
        if (!m_perform)
            return foundation::kMissingValue;
        return foundation::GuardedAllOr(foundation::kMissingValue, [&] { return m_perform(inputs, m_memory); });
    }
    bool PerformBlock(const double* const* runs, const double* values, int count, int bars, double* out) override
    {
        // A library that throws part way leaves the block's values unknown: all are missing.
        if (!m_performBlock)
            return false;
        const bool done = foundation::GuardedAllOr(
            false, [&] { return m_performBlock(runs, values, count, bars, out, m_memory) != 0; });
        // An answer of 0 from the library is treated like a throw. The method still returns true,
        // so false tells the caller just one thing: that there is no block entry point.
        if (!done)
            std::fill_n(out, bars, foundation::kMissingValue);
        return true;
    }
    bool ComputeExtents(const double* setup, int, short& lag, short& lead) override
    {
        // Both extents are cleared first, so a caller that gets false finds zeros and not old
        // values.
        lag = 0;
        lead = 0;
        if (!m_createMemory)
            return false;
        // The set-up values may differ from those of the previous call, so the old block is given
        // back before a new one is made.
        if (m_memory && m_releaseMemory)
            foundation::GuardedAll([&] { m_releaseMemory(m_memory); });
        // A library without a release export gets its old pointer back through &m_memory in the
        // next call; otherwise it starts from null.
        if (m_releaseMemory)
            m_memory = nullptr;
        const bool created = foundation::GuardedAllOr(false, [&] { return m_createMemory(setup, &m_memory) != 0; });
        if (!created)
            return false;
        // An answer of -1 goes into lag unchanged; UsesOwnPreviousValues is where it gets its
        // special meaning.
        if (m_getLag)
            lag = static_cast<short>(foundation::GuardedAllOr(0, [&] { return m_getLag(m_memory); }));
        if (m_getLead)
            lead = static_cast<short>(foundation::GuardedAllOr(0, [&] { return m_getLead(m_memory); }));
        return true;
    }
    void ClearMemory() override
    {
        if (m_clearMemory && m_memory)
            foundation::GuardedAll([&] { m_clearMemory(m_memory); });
    }
    bool UsesOwnPreviousValues() override
    {
        // The library is asked again at each call. Until ComputeExtents has made a memory block
        // the answer is false.
        return m_memory && m_getLag &&
               foundation::GuardedAllOr(0, [&] { return m_getLag(m_memory); }) == kReadsOwnOutputs;
    }
    bool SaveState(FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) override
    {
        // Without a block or a save export there is nothing to write; that counts as success and
        // leaves index alone.
        if (!m_memory || !m_saveMemory)
            return true;
        // The context is on the stack, so the library may use it only until m_saveMemory returns.
        WriteContext context{&store, fieldId, index, overwrite};
        foundation::GuardedAll([&] { m_saveMemory(m_memory, &WriteStateValueCallback, &context); });
        // Handing the running index back lets the caller continue after the last value written
        // here.
        index = context.index;
        return true;
    }
    bool RestoreState(FunctionStateStore& store) override
    {
        // No memory block means no state to bring back, which is a success. A block without a
        // restore export is a failure, because its saved state cannot be put back.
        if (!m_memory)
            return true;
        if (!m_restoreMemory)
            return false;
        ReadContext context{&store};
        return foundation::GuardedAllOr(
            false, [&] { return m_restoreMemory(m_memory, &ReadStateValueCallback, &context) != 0; });
    }

private:
    // Comes from dlopen and belongs to this object, which is why copying is disabled: two copies
    // would close it twice.
    void* m_handle;
    void* m_memory = nullptr; // the library's own block
    PerformFn m_perform = nullptr;
    PerformBlockFn m_performBlock = nullptr; // optional: older libraries have only _Perform
    MemoryFn m_clearMemory = nullptr;
    CreateMemoryFn m_createMemory = nullptr;
    MemoryFn m_releaseMemory = nullptr;
    RestoreMemoryFn m_restoreMemory = nullptr;
    SaveMemoryFn m_saveMemory = nullptr;
    ExtentFn m_getLag = nullptr;
    ExtentFn m_getLead = nullptr;
    InitializeFn m_initialize = nullptr;
    FreeFn m_free = nullptr;
    bool m_initialized = false; // the set-up ran and succeeded
};

} // namespace

std::string NativeFunctionBinder::ResolveLibraryPath(const std::string& fileName, bool& installed, std::string& error)
{
    // Only a file found in the program's own folder sets this to true, and mayLoad lets such a
    // file through without a question.
    installed = false;
    const auto& app = foundation::App();
    const std::string ownFolder = app.GetTopologyDirectory();
    const std::string userFolder = app.GetUserFunctionDllDirectory();
    const auto slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (!IsBareName(name)) {
        error = "the library name " + foundation::QuoteText(name) + " is not a plain library file name";
        return {};
    }
    // A name without a folder is looked for in both places; a stored folder narrows the search
    // below.
    bool inOwn = true;
    bool inUser = true;
    if (slash != std::string::npos) {
        // A stored folder must be one of the two library folders, or the build folder of a
        // generated project in the user's folder, named without "..".
        const std::string folder = fileName.substr(0, slash + 1);
        const bool upwards = folder.find("..") != std::string::npos;
        inOwn = !upwards && CanonicalFolder(folder) == CanonicalFolder(ownFolder);
        inUser = !upwards && !userFolder.empty() && CanonicalFolder(folder) == CanonicalFolder(userFolder);
        // A build folder is decided here alone: if the file is missing, the search does not go on
        // to a library of the same name elsewhere. installed stays false, so the user is asked.
        if (!upwards && !userFolder.empty() && IsProjectBuildFolder(folder, userFolder)) {
            if (std::string path = FileIn(folder, name); !path.empty())
                return path;
            error = "the library " + foundation::QuoteText(fileName) + " was not found";
            return {};
        }
        if (!inOwn && !inUser) {
            error = "the library " + foundation::QuoteText(fileName) + " is not in a function-library folder";
            return {};
        }
    }
    // The program's own folder comes first, so its copy wins when both folders hold a file of that
    // name.
    if (inOwn) {
        if (std::string path = FileIn(ownFolder, name); !path.empty()) {
            installed = true;
            return path;
        }
    }
    if (inUser) {
        if (std::string path = FileIn(userFolder, name); !path.empty())
            return path;
    }
    error = "the library " + foundation::QuoteText(name) + " was not found";
    return {};
}

bool NativeFunctionBinder::mayLoad(const std::string& path, bool installed, std::string& error)
{
    if (installed)
        return true;
    // Consent covers the file as it was: a rebuilt library is other code and is asked about again.
    std::error_code stamp;
    const auto written = fs::last_write_time(path, stamp);
    const std::string version = path + "\n" + std::to_string(written.time_since_epoch().count()) + "\n" +
                                std::to_string(fs::file_size(path, stamp));
    // The lock is held while the question is open. A second thread that wants the same library
    // waits and then finds the answer in m_allowed instead of asking again.
    std::lock_guard lock(m_mutex);
    if (m_allowed.count(version))
        return true;
    // With nobody to ask, the answer is no.
    if (!m_questions) {
        error = "the library " + foundation::QuoteText(path) + " was not installed by the program";
        return false;
    }
    const auto answer = m_questions->Ask(
        "Load Function Library",
        "The function library " + foundation::QuoteText(path) +
            " was not installed by this program.\n\nLoading it runs its code inside the program with your "
            "rights. Load it only when you trust where it came from.\n\nLoad this library?",
        foundation::UserQuestions::Icon::Warning, foundation::UserQuestions::Buttons::YesNo);
    // A refusal is not recorded, so the next attempt to bind the library asks again.
    if (answer != foundation::UserQuestions::Answer::Yes) {
        error = "loading the library " + foundation::QuoteText(path) + " was not allowed";
        return false;
    }
    m_allowed.insert(version);
    return true;
}

std::unique_ptr<ExternalFunctionLibrary> NativeFunctionBinder::Bind(const std::string& fileName,
                                                                    const std::string& prefix, std::string& error)
{
    bool installed = false;
    const std::string path = ResolveLibraryPath(fileName, installed, error);
    if (path.empty() || !mayLoad(path, installed, error))
        return nullptr;
    // Opening a library already runs its static initializers, so the consent check must come
    // before this call. RTLD_NOW makes an unresolved symbol fail here and not in the middle of a
    // calculation, and RTLD_LOCAL keeps the library's symbols out of the lookups of libraries
    // loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : "the library could not be loaded";
        return nullptr;
    }
    // From here on the wrapper owns the handle, so the early returns below close the library
    // through its destructor.
    auto library = std::make_unique<NativeFunctionLibrary>(handle, prefix);
    // Checked before the set-up, so a library without the main export is closed again with neither
    // its set-up nor its clean-up having run.
    if (!library->HasPerform()) {
        error = "the library does not export " + prefix + "_Perform";
        return nullptr;
    }
    if (!library->Initialize()) {
        error = "the library's " + prefix + "_InitializeDLL failed";
        return nullptr;
    }
    return library;
}

} // namespace engine
