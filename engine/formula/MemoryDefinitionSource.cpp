/*
 * Holds formula definitions in one map and the inputs of their steps in a second one, keyed by
 * step ID. A reader gets from a definition ID to its steps, and from each step's ID to that step's
 * inputs. The read methods hand out copies, and an unknown ID gives an empty list or false.
 */
#include "engine/formula/MemoryDefinitionSource.h"

namespace engine {

void MemoryDefinitionSource::AddDefinition(const FunctionDefRow& row, const std::vector<Step>& steps,
                                           const std::vector<FunctionDefInputRow>& inputs)
{
    Definition& d = m_definitions[row.id];
    // Replacing a definition gives its steps new IDs, so the inputs stored under the old IDs would
    // stay behind unreachable if they were not erased here.
    for (const FunctionStepRow& old : d.steps)
        m_stepInputs.erase(old.stepId);
    d.row = row;
    d.inputs = inputs;
    d.steps.clear();
    short order = 0;
    for (const Step& s : steps) {
        const std::int32_t stepId = m_nextStepId++;
        d.steps.push_back({stepId, ++order, s.performId, s.flags});
        m_stepInputs[stepId] = s.inputs;
    }
}

void MemoryDefinitionSource::SetExternalLibrary(std::int32_t definitionId, const std::string& fileName,
                                                const std::string& prefix)
{
    // This may run before AddDefinition, which leaves the library fields as they are.
    Definition& d = m_definitions[definitionId];
    d.libraryFile = fileName;
    d.libraryPrefix = prefix;
    d.hasLibrary = true;
}

bool MemoryDefinitionSource::ReadDefinition(std::int32_t definitionId, FunctionDefRow& row)
{
    auto it = m_definitions.find(definitionId);
    // An entry created by SetExternalLibrary alone has no row filled in; comparing the IDs tells
    // it from an added definition.
    if (it == m_definitions.end() || it->second.row.id != definitionId)
        return false;
    row = it->second.row;
    return true;
}

std::vector<FunctionStepRow> MemoryDefinitionSource::ReadSteps(std::int32_t definitionId)
{
    auto it = m_definitions.find(definitionId);
    return it == m_definitions.end() ? std::vector<FunctionStepRow>{} : it->second.steps;
}

std::vector<FunctionStepInputRow> MemoryDefinitionSource::ReadStepInputs(std::int32_t stepId)
{
    auto it = m_stepInputs.find(stepId);
    return it == m_stepInputs.end() ? std::vector<FunctionStepInputRow>{} : it->second;
}

std::vector<FunctionDefInputRow> MemoryDefinitionSource::ReadDefinitionInputs(std::int32_t definitionId)
{
    auto it = m_definitions.find(definitionId);
    return it == m_definitions.end() ? std::vector<FunctionDefInputRow>{} : it->second.inputs;
}

bool MemoryDefinitionSource::ReadExternalLibrary(std::int32_t definitionId, std::string& fileName, std::string& prefix)
{
    auto it = m_definitions.find(definitionId);
    // On false both output strings keep their contents.
    if (it == m_definitions.end() || !it->second.hasLibrary)
        return false;
    fileName = it->second.libraryFile;
    prefix = it->second.libraryPrefix;
    return true;
}

} // namespace engine
