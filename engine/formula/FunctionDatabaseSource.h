#pragma once

#include "engine/formula/FunctionDefinitionSource.h"

class CKDBDatabase;

namespace engine {

// The rows of definitions as the function database keeps them ("Function Defs", "Function
// Steps", "Function Step Inputs", "Function Def Inputs", "Function DLLs"). Database failures are
// thrown as CDaoException.
class FunctionDatabaseSource : public FunctionDefinitionSource {
public:
    // The function database (not owned), open on the calling thread.
    explicit FunctionDatabaseSource(CKDBDatabase* database) : m_database(database) {}

    bool ReadDefinition(std::int32_t definitionId, FunctionDefRow& row) override;
    std::vector<FunctionStepRow> ReadSteps(std::int32_t definitionId) override;
    std::vector<FunctionStepInputRow> ReadStepInputs(std::int32_t stepId) override;
    std::vector<FunctionDefInputRow> ReadDefinitionInputs(std::int32_t definitionId) override;
    bool ReadExternalLibrary(std::int32_t definitionId, std::string& fileName, std::string& prefix) override;

private:
    CKDBDatabase* m_database;
};

} // namespace engine
