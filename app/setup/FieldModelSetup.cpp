/*
 * Joins the engine, the field model and the prediction loader through adapters that forward calls
 * and translate answers. The constructor puts the field model in first, then a factory for
 * function edits, the library prober and the processing services. The prober and the services are
 * members handed over by address, so the setup object has to outlive their use. The destructor
 * clears the factory, withdraws the two members if they are still the installed ones, and removes
 * the model last.
 */
#include "app/setup/FieldModelSetup.h"

#include "engine/functions/FieldFunctionEdit.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "fieldmodel/FieldModelInstall.h"
#include "prediction/EngineLibraryProbe.h"

namespace app {

namespace {

// The engine's view of one input of the edit.
class FunctionInputEdit : public engine::FieldFunctionInputEdit {
public:
    explicit FunctionInputEdit(fieldmodel::FunctionEditFacade& edit) : m_edit(edit) {}
    double GetValue() const override
    {
        // The facade hands out value and source together; the one not wanted is dropped, and zero
        // is returned if the call writes nothing.
        double value = 0.0;
        long source = 0;
        m_edit.GetCurrentInput(value, source);
        return value;
    }
    long GetSourceFieldId() const override
    {
        double value = 0.0;
        long source = 0;
        m_edit.GetCurrentInput(value, source);
        return source;
    }
    void SetConstant(double value, const std::string& text) override { m_edit.SetCurrentInputConstant(value, text); }

private:
    fieldmodel::FunctionEditFacade& m_edit;
};

// The engine's field-function edit over the field edit model.
class FunctionEdit : public engine::FieldFunctionEdit {
public:
    void ResetToDefaults() override { m_edit.ResetToDefaults(); }
    bool LoadNew(CUDBDatabase& database, long dataId) override { return m_edit.LoadNew(database, dataId); }
    void ConvertToCalculation() override { m_edit.ConvertToCalculation(); }
    void SetFunctionDefID(long definitionId) override { m_edit.SetFunctionDefID(definitionId); }
    void SetCurrentInput(int index) override { m_edit.SetCurrentInput(index); }
    int GetCurrentInputIndex() const override { return m_edit.GetCurrentInputIndex(); }
    void SetCurrentInputField(long fieldId) override { m_edit.SetCurrentInputField(fieldId); }
    // The same view object is returned each time and reads whichever input is current: a pointer
    // taken at input 1 shows input 2 after SetCurrentInput(2).
    engine::FieldFunctionInputEdit* GetCurrentInput() override
    {
        double value = 0.0;
        long source = 0;
        return m_edit.GetCurrentInput(value, source) ? &m_input : nullptr;
    }
    std::string GetDefaultName() override { return m_edit.GetDefaultName(); }
    bool FindMatchingFieldByName(CUDBDatabase& database, const std::string& name) override
    {
        return m_edit.FindMatchingFieldByName(database, name);
    }
    void UpdateDefaultOutputName() override { m_edit.UpdateDefaultOutputName(); }
    bool Save(CUDBDatabase& database) override { return m_edit.Save(database); }
    long GetPrimaryOutputFieldID() const override { return m_edit.GetPrimaryOutputFieldID(); }

private:
    fieldmodel::FunctionEditFacade m_edit;
    // Refers to the m_edit above, so a member-wise copy of this class would still edit the
    // original's input.
    FunctionInputEdit m_input{m_edit};
};

} // namespace

fieldmodel::LibraryProbe FieldModelSetup::LibraryProber::Probe(const std::string& path)
{
    const prediction::EngineLibraryProbe found = prediction::ProbeEngineLibrary(path);
    fieldmodel::LibraryProbe probe;
    // Set whatever the probe found; a library that failed to load shows in loaded instead.
    probe.created = true;
    probe.loaded = found.loaded;
    probe.hasNetwork = found.hasNetwork;
    probe.status = found.status;
    probe.capability = found.capability;
    probe.inputs = found.inputs;
    probe.outputs = found.outputs;
    return probe;
}

bool FieldModelSetup::ProcessingHooks::IsFieldNamePending(CUDBDatabase* database, const std::string& name)
{
    return m_pendingName && m_pendingName(database, name);
}

bool FieldModelSetup::ProcessingHooks::AnalyzeSignalField(CUDBDatabase& database, long fieldId, std::intptr_t task)
{
    // 0 is done and 1 nothing left to do; any other answer leaves the field marked for processing.
    constexpr int kAnalysisDone = 0;
    constexpr int kAnalysisNothingToDo = 1;
    const int result = engine::AnalyzeSignalField(database, fieldId, task);
    return result == kAnalysisDone || result == kAnalysisNothingToDo;
}

FieldModelSetup::FieldModelSetup(CDatabaseManager& pool) : m_access(fieldmodel::InstallFieldModel(pool))
{
    // Each call makes an edit of its own, so two edits share no current input.
    engine::InstallFieldFunctionEditFactory([] { return std::make_unique<FunctionEdit>(); });
    fieldmodel::InstallLibraryProber(&m_prober);
    fieldmodel::InstallProcessingServices(&m_processing);
}

FieldModelSetup::~FieldModelSetup()
{
    engine::InstallFieldFunctionEditFactory({});
    // A prober that someone else installed meanwhile is left in place.
    if (fieldmodel::GetLibraryProber() == &m_prober)
        fieldmodel::InstallLibraryProber(nullptr);
    if (fieldmodel::GetProcessingServices() == &m_processing)
        fieldmodel::InstallProcessingServices(nullptr);
    // Runs while m_access is still alive, since members are destroyed only after this body ends.
    fieldmodel::RemoveFieldModel();
}

} // namespace app
