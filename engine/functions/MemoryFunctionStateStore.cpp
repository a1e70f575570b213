/*
 * Appends state rows, or overwrites and reads them in order through one shared position; appending
 * does not move it, and Rewind is needed before going over the rows again.
 */
#include "engine/functions/MemoryFunctionStateStore.h"

#include "foundation/numeric/MissingValue.h"

namespace engine {

bool MemoryFunctionStateStore::WriteValue(std::int32_t fieldId, std::int32_t index, double value, bool overwrite)
{
    if (!overwrite) {
        m_rows.push_back({fieldId, index, value});
        return true;
    }
    if (AtEnd() || m_rows[m_position].fieldId != fieldId || m_rows[m_position].index != index)
        return false;
    m_rows[m_position++].value = value;
    return true;
}

double MemoryFunctionStateStore::ReadValue(bool& ok)
{
    if (AtEnd()) {
        ok = false;
        return foundation::kMissingValue;
    }
    return m_rows[m_position++].value;
}

} // namespace engine
