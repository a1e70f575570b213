#pragma once

#include "fieldmodel/FieldModelServices.h"

#include <functional>
#include <memory>
#include <string>

class CDatabaseManager;

namespace app {

// Puts the field edit model in place at start-up: over the connection pool, behind the
// portfolio's copy of a field and the solution-service groups, and behind the engine's storing of
// optimised inner functions as calculation fields. Destroying it takes the model out again (the
// stand-ins answer once more).
class FieldModelSetup {
public:
    explicit FieldModelSetup(CDatabaseManager& pool);
    ~FieldModelSetup();
    FieldModelSetup(const FieldModelSetup&) = delete;
    FieldModelSetup& operator=(const FieldModelSetup&) = delete;

    // Probes prediction libraries with the prediction layer's loader.
    class LibraryProber : public fieldmodel::PredictionLibraryProber {
    public:
        fieldmodel::LibraryProbe Probe(const std::string& path) override;
    };

    // The processing the model asks for while it saves: signal analysis at once through the engine,
    // and the data manager's pending names through the check the program hands in (none: nothing
    // is pending).
    class ProcessingHooks : public fieldmodel::FieldProcessingServices {
    public:
        using PendingNameCheck = std::function<bool(CUDBDatabase*, const std::string&)>;
        void SetPendingNameCheck(PendingNameCheck check) { m_pendingName = std::move(check); }
        bool IsFieldNamePending(CUDBDatabase* database, const std::string& name) override;
        bool AnalyzeSignalField(CUDBDatabase& database, long fieldId, std::intptr_t task) override;

    private:
        PendingNameCheck m_pendingName;
    };

    ProcessingHooks& Processing() { return m_processing; }

private:
    std::unique_ptr<fieldmodel::DatabaseAccess> m_access;
    LibraryProber m_prober;
    ProcessingHooks m_processing;
};

} // namespace app
