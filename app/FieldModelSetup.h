#pragma once

#include "fieldmodel/FieldModelServices.h"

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

private:
    std::unique_ptr<fieldmodel::DatabaseAccess> m_access;
    LibraryProber m_prober;
};

} // namespace app
