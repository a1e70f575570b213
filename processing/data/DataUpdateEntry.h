#pragma once

#include "database/common/FieldTypes.h"

#include <string>
#include <vector>

class CDataManager;
class CUDBDatabase;
class CUDBSeriesTable;

// What ReadPendingUpdate answers for a field that is gone or whose update was discarded.
inline constexpr short kPendingNothing = 0x7FFF;

// The structural work the data manager still has to do for one data series or one group: the
// fields whose pending update (a column to add, rename or drop, a group field to instantiate)
// must be carried into the database. An apply that fails for any field answers false and the
// whole entry is applied again later.
class CDataUpdateEntry {
public:
    CDataUpdateEntry(long dataId, long groupId) : m_dataId(dataId), m_groupId(groupId) {}

    long DataId() const { return m_dataId; }
    long GroupId() const { return m_groupId; }
    const std::vector<long>& FieldIds() const { return m_fieldIds; }
    int RetryCount() const { return m_retryCount; }
    // Whether the failed fields were reported as permanent failures already.
    bool FailureReported() const { return m_failureReported; }

    // Appends the field unless listed; whether it was appended. Under lock 8.
    bool AddField(long fieldId);
    int AddRetry() { return ++m_retryCount; }
    void SetFailureReported() { m_failureReported = true; }

    // True when every field was done; changed is set when a column was renamed or dropped.
    // failedFields (when given) receives the fields that were not done.
    bool Apply(CDataManager& manager, bool seriesDeleted, bool& changed, std::vector<long>* failedFields = nullptr);

    // Whether the group has a group-level field of that name listed in this entry.
    bool HasGroupField(CUDBDatabase* database, const std::string& fieldName) const;

    // The row's pending update with its name and the name it had (a rename's old name).
    static short ReadPendingUpdate(CUDBDatabase* database, long fieldId, std::string& name, std::string& oldName);
    // Clears the update applied (a delete drops the row) in one statement, only while the row
    // still carries that update as it was read; false when another replaced it meanwhile.
    static bool ClearPendingUpdate(CUDBDatabase* database, long fieldId, short type, const std::string& name,
                                   const std::string& oldName);
    static bool AddColumn(CUDBSeriesTable& table, const std::string& name);
    static bool RenameColumn(CUDBDatabase* database, long dataId, CUDBSeriesTable& table, const std::string& name,
                             const std::string& oldName);
    static bool RemoveColumn(CUDBSeriesTable& table, const std::string& name, const std::string& oldName);

private:
    void RemoveColumnsTogether(CUDBDatabase* database, CUDBSeriesTable& table);

    long m_dataId;
    long m_groupId;
    std::vector<long> m_fieldIds; // in queuing order, without duplicates
    int m_retryCount = 0;
    bool m_failureReported = false;
};
