#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class FunctionStateStore;

// One bound external-function library as a compiled definition drives it: the value of a bar,
// the extents at set-up, and the library's own memory (cleared, saved and restored between runs).
// The binding layer implements it over the library's exports; it owns the library and its
// memory block and releases both when destroyed.
class ExternalFunctionLibrary {
public:
    virtual ~ExternalFunctionLibrary() = default;

    // The bar's value from the input values (inputs, then the date when the definition reads it);
    // the missing value when the library gives none or fails.
    virtual double Perform(const double* inputs, int count) = 0;
    // The values of bars consecutive bars at once, input by input as
    // CFunctionDefinition::EvaluateColumns gets them (runs[i][bar], or values[i] when runs[i] is
    // null; count inputs given): the same values and memory as bars calls of Perform. False (and
    // nothing evaluated) when the library has no block form; the caller then goes bar by bar.
    virtual bool PerformBlock(const double* const* runs, const double* values, int count, int bars, double* out)
    {
        (void)runs, (void)values, (void)count, (void)bars, (void)out;
        return false;
    }
    // Replaces the library's memory for the set-up values and reads its lag and lead (left at 0
    // when the library does not tell). False when the memory cannot be created.
    virtual bool ComputeExtents(const double* setup, int count, short& lag, short& lead) = 0;
    virtual void ClearMemory() = 0;
    // True when the library reads its own earlier outputs.
    virtual bool UsesOwnPreviousValues() = 0;
    // Saves the memory as consecutive values, advancing index per value written.
    virtual bool SaveState(FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) = 0;
    virtual bool RestoreState(FunctionStateStore& store) = 0;
};

// Binds external-function libraries for compiled definitions. The layer that loads native
// libraries installs one at start-up; until then no library can be bound.
class ExternalFunctionBinder {
public:
    virtual ~ExternalFunctionBinder() = default;
    // The bound library, or null with a reason in error.
    virtual std::unique_ptr<ExternalFunctionLibrary> Bind(const std::string& fileName, const std::string& prefix,
                                                          std::string& error) = 0;
};

// The installed binder (not owned), or null.
ExternalFunctionBinder* GetExternalFunctionBinder();
// Installs a binder (not owned; null removes it); returns the previous one.
ExternalFunctionBinder* InstallExternalFunctionBinder(ExternalFunctionBinder* binder);

} // namespace engine
