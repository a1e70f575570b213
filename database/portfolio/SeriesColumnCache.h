#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace database {

// What a series' bars were read under. Bars stand for their table only while all four are as
// they were: the same run of open connections of the file, no row change to the table begun or
// committed since, no commit of another process to the file since, and the same schema (no column
// renamed, dropped or rebuilt).
struct SeriesBarsStamp {
    std::uint64_t epoch = 0;
    std::uint64_t generation = 0;
    std::int64_t schemaVersion = 0;
    std::uint64_t otherWriters = 0;

    bool operator==(const SeriesBarsStamp&) const = default;
};

using SharedColumn = std::shared_ptr<const std::vector<double>>;
using SharedRowids = std::shared_ptr<const std::vector<std::int64_t>>;

// Every row of a few columns of one series' table, in date order.
struct CachedSeriesBars {
    SharedColumn dates;
    bool numericDates = true;          // no date is a null or a text (a date range can be cut by search)
    std::vector<SharedColumn> columns; // one per asked name, in the order asked
    // The table's rowid of each row, beside the dates (rows of equal dates in rowid order): what
    // lets the bars be patched with the rows written since instead of read again. Null when not read.
    SharedRowids rowids;
};

// The bars of series kept in memory between readings, so that analysing the same series again
// (the optimisation of a signal field analyses its bars many times) reads no table. Keyed by the
// database file and the series; each series is held with the stamp it was read under and is
// served only to a reader that presents the same stamp (a series found under another stamp is
// dropped). Columns are shared read-only: a reader keeps what it was given even when the series
// is dropped meanwhile. Bounded: beyond the capacity the least recently used series go; a series
// larger than the capacity is not kept. Safe for concurrent readers.
class SeriesColumnCache {
public:
    static constexpr std::size_t kDefaultCapacityBytes = std::size_t{256} << 20;

    // The program's one cache.
    static SeriesColumnCache& Instance();

    // The named columns (names as the table's column names, folded to lower case) of the series
    // when it is held under stamp, else false.
    bool Find(const std::string& file, long dataId, const SeriesBarsStamp& stamp, const std::vector<std::string>& names,
              CachedSeriesBars& bars);
    // The positions in names of the columns the series lacks under stamp (every position when it
    // is not held under stamp).
    std::vector<std::size_t> Lacking(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
                                     const std::vector<std::string>& names) const;
    // Every column held of the series under an older generation of the same run of connections,
    // schema and other writers, with their names and the generation, for a reader that learns
    // which rows were written since; false when none is held so, or without rowids.
    bool FindEarlier(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
                     std::vector<std::string>& names, CachedSeriesBars& bars, std::uint64_t& generation) const;
    // Keeps columns read under stamp, beside those held under the same stamp with the same dates.
    void Store(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
               const std::vector<std::string>& names, const CachedSeriesBars& bars);
    void Drop(const std::string& file, long dataId);
    void Clear();

    void SetCapacity(std::size_t bytes);
    std::size_t Capacity() const;
    std::size_t HeldBytes() const;
    std::size_t HeldSeries() const;

private:
    struct Entry {
        SeriesBarsStamp stamp;
        SharedColumn dates;
        bool numericDates = true;
        SharedRowids rowids;
        std::map<std::string, SharedColumn> columns;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    using Key = std::pair<std::string, long>;

    void trim(const Key* keep);

    mutable std::mutex m_mutex;
    std::map<Key, Entry> m_entries;
    std::size_t m_capacity = kDefaultCapacityBytes;
    std::size_t m_bytes = 0;
    std::uint64_t m_uses = 0;
};

} // namespace database
