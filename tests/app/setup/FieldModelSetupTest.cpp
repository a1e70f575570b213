// The field edit model is put in place for the portfolio and the engine, and taken out again.

#include "app/setup/FieldModelSetup.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/FieldEditModel.h"
#include "engine/functions/FieldFunctionEdit.h"
#include "fieldmodel/FieldModelInstall.h"
#include "prediction/PQNetwork.h"

#include "BuildDir.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldModelSetup, InstallsTheModelForThePortfolioAndTheEngineAndRemovesIt)
{
    CDatabaseManager pool;
    {
        // The inner scope is what is tested: the constructor installs the factories and accessors,
        // the destructor at the closing brace takes them out. The pool is declared outside it and
        // so outlives the setup that refers to it.
        app::FieldModelSetup setup(pool);
        auto edit = database::CreateFieldEdit();
        EXPECT_NE(dynamic_cast<fieldmodel::PortfolioFieldEdit*>(edit.get()), nullptr);
        auto function = engine::CreateFieldFunctionEdit();
        ASSERT_NE(function, nullptr);
        function->ResetToDefaults();
        EXPECT_EQ(function->GetCurrentInput(), nullptr) << "a fresh edit has no inputs";
        EXPECT_EQ(function->GetPrimaryOutputFieldID(), 0);
        EXPECT_NE(fieldmodel::GetDatabaseAccess(), nullptr);
        ASSERT_NE(fieldmodel::GetLibraryProber(), nullptr);
        // A path without a file is reported through the result's loaded flag.
        EXPECT_FALSE(fieldmodel::GetLibraryProber()->Probe("/no/such/library.so").loaded);
    }
    // The temporary returned by the factory lives until the end of the whole expression, so
    // casting its raw pointer is valid here. The cast also gives null when the factory returns
    // nothing, while the engine's factory below must return null itself.
    EXPECT_EQ(dynamic_cast<fieldmodel::PortfolioFieldEdit*>(database::CreateFieldEdit().get()), nullptr);
    EXPECT_EQ(engine::CreateFieldFunctionEdit(), nullptr);
    EXPECT_EQ(fieldmodel::GetDatabaseAccess(), nullptr);
    EXPECT_EQ(fieldmodel::GetLibraryProber(), nullptr);
}

// The user agrees to every library outside the topology folder (the loader asks for those).
class AgreeingConfirmation : public prediction::LibraryLoadConfirmation {
public:
    bool ConfirmLibraryLoad(const std::string&) override { return true; }
};

TEST(FieldModelSetup, PredictionLibrariesGetTheirStatusFromTheProbe)
{
    AgreeingConfirmation agree;
    // The confirmation is a global pointer to a local object, so the previous one is put back
    // before this function returns.
    prediction::LibraryLoadConfirmation* previous = prediction::InstallLibraryLoadConfirmation(&agree);
    CDatabaseManager pool;
    app::FieldModelSetup setup(pool);
    const auto probes = testsupport::BuildDir() / "tests/probe";
    struct Case {
        std::string path;
        int status;
    };
    // Two different probes share status 2, so the path is added to the failure text to tell which
    // case broke.
    const Case cases[] = {
        {(probes / "NoSuchLibrary.so").string(), 1},
        {(probes / "Probe_noresponse.so").string(), 2},
        {(probes / "Probe_refuse.so").string(), 2},
        {(probes / "Probe_recall.so").string(), 3},
        {(probes / "Probe_learning.so").string(), 5},
        {(testsupport::BuildDir() / "lib/orvanta/Topology/VQB_0100.so").string(), 6},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh edit, so no status or count carries over from the library before.
        CFieldEdit edit;
        edit.m_predictionDllPath = c.path;
        edit.CheckPredictionDll();
        EXPECT_EQ(edit.m_dllStatus, c.status) << c.path;
    }
    CFieldEdit learning;
    learning.m_predictionDllPath = (probes / "Probe_learning.so").string();
    // The check fills in the counts along with the status: this probe reports three inputs and one
    // output.
    learning.CheckPredictionDll();
    EXPECT_EQ(learning.m_dllInputCount, 3);
    EXPECT_EQ(learning.m_dllOutputCount, 1);
    prediction::InstallLibraryLoadConfirmation(previous);
}

} // namespace
