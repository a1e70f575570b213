#pragma once

#include <cstddef>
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

    // Queues value (the missing value stores a null) for column (an index into names) of the row
    // dated date.
    void Queue(double date, int column, double value);
    std::size_t Queued() const { return m_queue.size(); }
    // Room for that many queued values, so that queueing allocates nothing.
    void Reserve(std::size_t values);

    // Writes the queue in the order queued in one write transaction of owner (joining one already
    // open on the connection), one prepared UPDATE per column with the values bound, and empties
    // the queue. The bursts of the process's connections to one file take turns. Answers the cells changed. Throws CDaoException: what was written before the
    // failure stays (the transaction is closed, as the record set's writes were), the rest is
    // dropped.
    long long Flush(const std::string& owner);

private:
    struct Entry {
        double date;
        int column;
        double value;
    };

    CUDBDatabase& m_database;
    std::vector<std::string> m_updates; // the statement of each column
    std::vector<Entry> m_queue;
};
