#pragma once

// What the source files of the portfolio upgrade share: the guard every step runs in, progress
// feedback, borrowed databases, and the least forms of the neighbouring look-ups and services the
// steps call. Internal to the upgrade; nothing else includes it.

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class CUDBDatabase;
class CKDBDatabase;
class CMDBDatabase;
class CTDBDatabase;

namespace database::upgrade {

using foundation::Guarded;

// A progress task of the upgrade's kind (34); without a parent it cannot be cancelled.
class UpgradeTask {
public:
    UpgradeTask(const std::string& name, int steps, foundation::TaskHandle parent = 0);
    ~UpgradeTask();
    UpgradeTask(const UpgradeTask&) = delete;
    UpgradeTask& operator=(const UpgradeTask&) = delete;
    void Step();
    foundation::TaskHandle Handle() const { return m_task; }

private:
    foundation::TaskScope m_task;
};

// The main window's status-bar progress, taken only when nobody else shows progress there.
class StatusProgress {
public:
    static constexpr const char* kAnalyzing = "Analyzing:";
    static constexpr const char* kProcessing = "Processing:";
    StatusProgress(const char* text, int steps);
    ~StatusProgress();
    StatusProgress(const StatusProgress&) = delete;
    StatusProgress& operator=(const StatusProgress&) = delete;
    void Step();

private:
    bool m_active = false;
};

// A database borrowed from the pool through the installed upgrade services for one step; null
// when unavailable. Given back when the step ends, also after a failure.
class BorrowedFunctionDatabase {
public:
    explicit BorrowedFunctionDatabase(const std::string& ownerTag);
    ~BorrowedFunctionDatabase();
    BorrowedFunctionDatabase(const BorrowedFunctionDatabase&) = delete;
    BorrowedFunctionDatabase& operator=(const BorrowedFunctionDatabase&) = delete;
    CMDBDatabase* Get() const { return m_database; }

private:
    std::string m_tag;
    CMDBDatabase* m_database = nullptr;
};

class BorrowedSymbolDatabase {
public:
    explicit BorrowedSymbolDatabase(const std::string& ownerTag);
    ~BorrowedSymbolDatabase();
    BorrowedSymbolDatabase(const BorrowedSymbolDatabase&) = delete;
    BorrowedSymbolDatabase& operator=(const BorrowedSymbolDatabase&) = delete;
    CTDBDatabase* Get() const { return m_database; }

private:
    std::string m_tag;
    CTDBDatabase* m_database = nullptr;
};

// ---- least forms of the neighbouring services ----
// The portfolio object's full versions belong to other topics; these do what the steps rely on.

// Requests the processing for the field over the whole series (the portfolio's own marking, which
// also marks its dependants); for a group-level field, for its instances. False when nothing changed.
bool MarkFieldForProcessing(CUDBDatabase& db, long fieldId, short processingType);
// Recomputes the five dates and the period code of every group from its own series and its child
// groups, highest group id first (children, created later, before their parents).
void UpdateAllGroupDateRanges(CUDBDatabase& db);
// Writes the field's "Field Dependency" rows again (the portfolio's own rebuild).
void RebuildFieldDependencies(CUDBDatabase& db, long fieldId);

} // namespace database::upgrade
