#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CUDBDatabase;

// Values of a few columns of one series value table, queued while a computation runs and written
// by [Date] afterwards in short write transactions. The computation reads and computes outside any
// write transaction, so the workers of the program wait for each other only while values are
// written, not while they are computed.
//
// Rows are only updated, never added: a row that is gone by the time of the write stays gone.
class CUDBSeriesValueWriter {
public:
    // names as the series record set selects them ("." stands as "~", enclosing brackets dropped);
    // dataId 0 writes the group's table. Throws CDaoException for a name no column can bear.
    CUDBSeriesValueWriter(CUDBDatabase& database, long dataId, long groupId, const std::vector<std::string>& names);

    // Reads the row ids of the rows dated first to last (one scan of the date index, outside any
    // write transaction): their values are then written by row id, a quarter cheaper than by date
    // and so a shorter hold of the file's single writer. A row whose id no longer carries its date
    // (deleted, or deleted and added again) is written by date as before. False when the read
    // failed: everything is written by date then.
    bool ReadRowIds(double first, double last);
    // Queues value (the missing value stores a null) for column (an index into names) of the row
    // dated date.
    void Queue(double date, int column, double value);
    std::size_t Queued() const { return m_queue.size(); }
    // Room for that many queued values, so that queueing allocates nothing.
    void Reserve(std::size_t values);

    // Writes the queue in the order queued in one write transaction of owner (joining one already
    // open on the connection), one prepared UPDATE per column with the values bound, and empties
    // the queue. The bursts of the process's connections to one file take turns. Answers the cells changed. Throws
    // CDaoException: what was written before the failure stays (the transaction is closed, as the record set's writes
    // were), the rest is dropped.
    long long Flush(const std::string& owner);
    // The same, and then, in the same write transaction and turn, what must be committed together
    // with these values (the state that may never run ahead of them); runs also when the queue is
    // empty.
    long long Flush(const std::string& owner, const std::function<void()>& alsoWrite);

private:
    struct Entry {
        double date;
        int column;
        double value;
    };

    // The row id of date, or 0 when it was not read.
    long long RowIdOf(double date) const;

    CUDBDatabase& m_database;
    std::string m_table;                       // quoted
    std::vector<std::string> m_updates;        // the statement of each column, by date
    std::vector<std::string> m_updatesByRowId; // and by row id and date
    std::vector<double> m_dates;               // the rows read by ReadRowIds, in date order
    std::vector<long long> m_rowIds;
    std::vector<Entry> m_queue;
};
