#pragma once

#include "database/portfolio/FieldEditModel.h"
#include "foundation/dao/DbValue.h"

#include <string>
#include <utility>
#include <vector>

namespace database {

// The stand-in field edit until the program's field edit model is installed: the rows of a field's
// definition as they are stored (the "Fields" rows of its outputs, its inputs, each output's
// settings rows and the trading styles private to an output), written again as new fields on a
// data series or group. A name the target already has gets " #2", " #3", ... in its place. The
// new fields wait for their column (a series) or their instances (a group) and for processing.
class FieldRowsEdit : public FieldEditModel {
public:
    // A stored row: column names (without brackets) and values.
    using Row = std::vector<std::pair<std::string, foundation::DbValue>>;

    bool Load(CUDBDatabase& database, long fieldId) override;
    std::unique_ptr<FieldEditModel> CopyTo(long dataId, long groupId, long fieldId) const override;
    int GetFieldCountOnData(CUDBDatabase& database) override;
    int GetOutputCount() const override { return static_cast<int>(m_outputs.size()); }
    bool Save(foundation::TaskHandle task, int options, CUDBDatabase& database) override;
    long GetPrimaryOutputFieldID() const override;

private:
    struct StyleRows {
        Row style;
        std::vector<Row> fields;
        std::vector<Row> fitness;
    };
    struct Output {
        long fieldId = 0;
        Row row;
        std::vector<std::pair<const char*, std::vector<Row>>> settings; // by table
        std::vector<StyleRows> styles;
    };

    bool SaveCopy(CUDBDatabase& database);

    long m_dataId = 0;
    long m_groupId = 0;
    std::vector<Output> m_outputs; // the primary output first
    std::vector<Row> m_inputs;
    bool m_isCopy = false;
    long m_savedPrimary = 0;
};

} // namespace database
