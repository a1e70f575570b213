#pragma once

#include "database/common/DatabaseBases.h"

#include <string>
#include <vector>

class CUDBDatabase;

// The value table of one data series ("Data Series:<id>") or of one group ("Group Series:<id>"):
// a [Date] key and one column per field, named after the field with "." written as "~". The
// data manager adds, renames and drops those columns as the fields change; imports add them too.
class CUDBSeriesTable : public CUDBTable {
public:
    // The group's table when dataId is 0.
    CUDBSeriesTable(CUDBDatabase* database, long dataId, long groupId);

    // "Data Series:<dataId>", or "Group Series:<groupId>" when dataId is 0.
    static std::string TableNameFor(long dataId, long groupId);

    // Case-insensitive, after "." -> "~"; opens a closed table for the question. Failures are
    // reported and give false.
    bool HasField(const std::string& name) override;
    // [Date] and its primary index.
    void CreateFields() override;

    // Adds the column of a field of type code 20 (text), 30 (value) or 40 (signal); another code
    // adds nothing and gives true. False when the column exists or the addition failed.
    bool AddFieldColumn(const std::string& fieldName, int typeCode);
    // These throw; a closed table is opened for the change and closed again.
    void DeleteColumn(const std::string& name);
    // The columns of fields together: a long table's rows are copied once for all of them.
    void DeleteColumns(const std::vector<std::string>& names);
    void RenameColumn(const std::string& oldName, const std::string& newName);
};
