#pragma once

#include "database/portfolio/FieldEditModel.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <memory>
#include <string>

class CDatabaseManager;

namespace fieldmodel {

// The field edit model behind the portfolio's own interface (copying a field, the analysis field
// of a new solution-service group).
class PortfolioFieldEdit : public database::FieldEditModel {
public:
    PortfolioFieldEdit() = default;
    PortfolioFieldEdit(std::unique_ptr<CFieldEdit> edit, CUDBDatabase* database)
        : m_edit(std::move(edit)), m_database(database)
    {
    }

    bool Load(CUDBDatabase& database, long fieldId) override;
    std::unique_ptr<database::FieldEditModel> CopyTo(long dataId, long groupId, long fieldId) const override;
    int GetFieldCountOnData(CUDBDatabase& database) override;
    int GetOutputCount() const override;
    bool Save(foundation::TaskHandle task, int options, CUDBDatabase& database) override;
    long GetPrimaryOutputFieldID() const override;
    long CreateServiceSignalAnalysis(CUDBDatabase& database, long groupId) override;

    CFieldEdit& Edit() { return *m_edit; }

private:
    std::unique_ptr<CFieldEdit> m_edit = std::make_unique<CFieldEdit>();
    CUDBDatabase* m_database = nullptr; // the portfolio it was loaded from; borrowed
};

// The field edit as the engine's calculation functions use it to keep what an optimisation found
// for an inner function as a calculation field of its own. The same operations as the engine's
// interface, which the program's start-up wraps around this (the engine and this model are
// neighbours that do not see each other).
class FunctionEditFacade {
public:
    void ResetToDefaults() { m_edit.ResetToDefaults(false); }
    bool LoadNew(CUDBDatabase& database, long dataId);
    void ConvertToCalculation() { m_edit.ConvertToCalculation(); }
    void SetFunctionDefID(long definitionId);
    void SetCurrentInput(int index) { m_edit.SetCurrentInput(index); }
    int GetCurrentInputIndex() const { return m_edit.GetCurrentInputIndex(); }
    void SetCurrentInputField(long fieldId);
    // The current input's value and source; false without a current input.
    bool GetCurrentInput(double& value, long& sourceFieldId) const;
    void SetCurrentInputConstant(double value, const std::string& text);
    std::string GetDefaultName();
    bool FindMatchingFieldByName(CUDBDatabase& database, const std::string& name);
    void UpdateDefaultOutputName();
    bool Save(CUDBDatabase& database);
    long GetPrimaryOutputFieldID() const { return m_edit.GetPrimaryOutputFieldID(false); }

    CFieldEdit& Edit() { return m_edit; }

private:
    CFieldEdit m_edit;
    CUDBDatabase* m_database = nullptr; // the portfolio it was started on; borrowed
};

// Installs the model over the program's connection pool: the pool's database access and the
// portfolio's field edits. The owner keeps the returned access alive until RemoveFieldModel.
std::unique_ptr<DatabaseAccess> InstallFieldModel(CDatabaseManager& pool);
void RemoveFieldModel();

} // namespace fieldmodel
