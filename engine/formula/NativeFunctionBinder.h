#pragma once

#include "engine/formula/ExternalFunctionLibrary.h"

#include <mutex>
#include <set>
#include <string>

namespace foundation {
class UserQuestions;
}

namespace engine {

// Binds external-function libraries as shared objects (dlopen RTLD_NOW | RTLD_LOCAL) and calls
// their C entry points (prefix + "_Perform", "_CreateMemory", ...), every call guarded.
//
// A library is named by a bare file name: it is found in the program's own library folder (the
// topology folder), or in the user's function-library folder of the work directory. A name with a
// folder is taken only when that folder is one of the two, or the "Release" or "Debug" folder of
// a generated project inside the user's folder; ".." or a file that resolves outside its folder
// is refused. The first load of a library from the user's folder (one the program did not
// install) asks the user once per run and file version; without questions it is refused.
class NativeFunctionBinder : public ExternalFunctionBinder {
public:
    explicit NativeFunctionBinder(foundation::UserQuestions* questions = nullptr) : m_questions(questions) {}

    std::unique_ptr<ExternalFunctionLibrary> Bind(const std::string& fileName, const std::string& prefix,
                                                  std::string& error) override;

    // The path to load for a library name, or empty with a reason in error (no question asked).
    // installed tells whether it lies in the program's own folder.
    static std::string ResolveLibraryPath(const std::string& fileName, bool& installed, std::string& error);

private:
    bool mayLoad(const std::string& path, bool installed, std::string& error);

    foundation::UserQuestions* m_questions;
    std::mutex m_mutex;
    std::set<std::string> m_allowed; // libraries of the user's folder allowed this run (path, time, size)
};

} // namespace engine
