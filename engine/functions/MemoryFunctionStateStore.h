#pragma once

#include "engine/functions/FunctionStateStore.h"

#include <cstddef>
#include <vector>

namespace engine {

// Saved function state kept in memory, in the same row form as the database keeps it: used by
// tests and by runs that keep a definition's history without a portfolio (the optimiser).
class MemoryFunctionStateStore : public FunctionStateStore {
public:
    struct Row {
        std::int32_t fieldId = 0;
        std::int32_t index = 0;
        double value = 0.0;
    };

    bool WriteValue(std::int32_t fieldId, std::int32_t index, double value, bool overwrite) override;
    double ReadValue(bool& ok) override;

    // Back to the first row, for reading or overwriting.
    void Rewind() { m_position = 0; }
    bool AtEnd() const { return m_position >= m_rows.size(); }
    const std::vector<Row>& Rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
    std::size_t m_position = 0;
};

} // namespace engine
