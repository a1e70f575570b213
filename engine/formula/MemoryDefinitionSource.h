#pragma once

#include "engine/formula/FunctionDefinitionSource.h"

#include <map>

namespace engine {

// Definitions held in memory: how tests and tools build formulas without a function database.
// Step IDs are given out as the steps are added.
class MemoryDefinitionSource : public FunctionDefinitionSource {
public:
    struct Step {
        std::int32_t performId = 0;
        std::vector<FunctionStepInputRow> inputs;
        std::int32_t flags = 0;
    };

    // Adds or replaces a definition; its steps get the orders 1, 2, ... in the order given.
    void AddDefinition(const FunctionDefRow& row, const std::vector<Step>& steps = {},
                       const std::vector<FunctionDefInputRow>& inputs = {});
    void SetExternalLibrary(std::int32_t definitionId, const std::string& fileName, const std::string& prefix);

    bool ReadDefinition(std::int32_t definitionId, FunctionDefRow& row) override;
    std::vector<FunctionStepRow> ReadSteps(std::int32_t definitionId) override;
    std::vector<FunctionStepInputRow> ReadStepInputs(std::int32_t stepId) override;
    std::vector<FunctionDefInputRow> ReadDefinitionInputs(std::int32_t definitionId) override;
    bool ReadExternalLibrary(std::int32_t definitionId, std::string& fileName, std::string& prefix) override;

private:
    struct Definition {
        FunctionDefRow row;
        std::vector<FunctionStepRow> steps;
        std::vector<FunctionDefInputRow> inputs;
        std::string libraryFile;
        std::string libraryPrefix;
        bool hasLibrary = false;
    };
    std::map<std::int32_t, Definition> m_definitions;
    std::map<std::int32_t, std::vector<FunctionStepInputRow>> m_stepInputs;
    std::int32_t m_nextStepId = 1;
};

} // namespace engine
