#pragma once

#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "engine/functions/FunctionStateStore.h"

namespace engine {

// A field's saved function state in the portfolio's "Field Function State" rows, through a record
// set the caller has opened on the field's rows (CUDBFieldFunctionStateSet::OpenForField).
class FieldFunctionStateStore : public FunctionStateStore {
public:
    explicit FieldFunctionStateStore(CUDBFieldFunctionStateSet& set) : m_set(set) {}

    bool WriteValue(std::int32_t fieldId, std::int32_t index, double value, bool overwrite) override
    {
        return m_set.WriteValue(fieldId, index, value, overwrite);
    }
    double ReadValue(bool& ok) override { return m_set.ReadValue(ok); }

private:
    CUDBFieldFunctionStateSet& m_set;
};

} // namespace engine
