#include "database/portfolio/SeriesColumnCache.h"

namespace database {

namespace {

std::size_t bytesOf(const SharedColumn& column)
{
    return column ? column->size() * sizeof(double) : 0;
}

} // namespace

SeriesColumnCache& SeriesColumnCache::Instance()
{
    static SeriesColumnCache cache;
    return cache;
}

bool SeriesColumnCache::Find(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
                             const std::vector<std::string>& names, CachedSeriesBars& bars)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(Key(file, dataId));
    if (found == m_entries.end())
        return false;
    Entry& entry = found->second;
    if (!(entry.stamp == stamp)) {
        // Read under another stamp: either stale or older than what the reader sees.
        m_bytes -= entry.bytes;
        m_entries.erase(found);
        return false;
    }
    CachedSeriesBars answer;
    for (const std::string& name : names) {
        const auto column = entry.columns.find(name);
        if (column == entry.columns.end())
            return false;
        answer.columns.push_back(column->second);
    }
    answer.dates = entry.dates;
    answer.numericDates = entry.numericDates;
    answer.rowids = entry.rowids;
    entry.lastUse = ++m_uses;
    bars = std::move(answer);
    return true;
}

bool SeriesColumnCache::FindEarlier(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
                                    std::vector<std::string>& names, CachedSeriesBars& bars,
                                    std::uint64_t& generation) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(Key(file, dataId));
    if (found == m_entries.end())
        return false;
    const Entry& entry = found->second;
    if (!entry.rowids || !entry.dates || entry.stamp.epoch != stamp.epoch ||
        entry.stamp.schemaVersion != stamp.schemaVersion || entry.stamp.otherWriters != stamp.otherWriters ||
        entry.stamp.generation >= stamp.generation)
        return false;
    names.clear();
    bars = CachedSeriesBars();
    for (const auto& [name, column] : entry.columns) {
        names.push_back(name);
        bars.columns.push_back(column);
    }
    bars.dates = entry.dates;
    bars.numericDates = entry.numericDates;
    bars.rowids = entry.rowids;
    generation = entry.stamp.generation;
    return true;
}

std::vector<std::size_t> SeriesColumnCache::Lacking(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
                                                    const std::vector<std::string>& names) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(Key(file, dataId));
    const bool held = found != m_entries.end() && found->second.stamp == stamp;
    std::vector<std::size_t> lacking;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!held || found->second.columns.count(names[i]) == 0)
            lacking.push_back(i);
    return lacking;
}

void SeriesColumnCache::Store(const std::string& file, long dataId, const SeriesBarsStamp& stamp,
                              const std::vector<std::string>& names, const CachedSeriesBars& bars)
{
    if (!bars.dates || bars.columns.size() != names.size())
        return;
    const std::lock_guard lock(m_mutex);
    const Key key(file, dataId);
    Entry& entry = m_entries[key];
    const bool sameBars =
        entry.dates && entry.stamp == stamp && (entry.dates == bars.dates || *entry.dates == *bars.dates);
    if (!sameBars) {
        m_bytes -= entry.bytes;
        entry = Entry();
        entry.stamp = stamp;
        entry.dates = bars.dates;
        entry.numericDates = bars.numericDates;
        entry.rowids = bars.rowids && bars.rowids->size() == bars.dates->size() ? bars.rowids : nullptr;
        entry.bytes = bytesOf(bars.dates) + (entry.rowids ? entry.rowids->size() * sizeof(std::int64_t) : 0);
        m_bytes += entry.bytes;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SharedColumn& held = entry.columns[names[i]];
        const std::size_t before = bytesOf(held);
        held = bars.columns[i];
        entry.bytes += bytesOf(held) - before;
        m_bytes += bytesOf(held) - before;
    }
    entry.lastUse = ++m_uses;
    trim(&key);
}

void SeriesColumnCache::Drop(const std::string& file, long dataId)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(Key(file, dataId));
    if (found == m_entries.end())
        return;
    m_bytes -= found->second.bytes;
    m_entries.erase(found);
}

void SeriesColumnCache::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

void SeriesColumnCache::SetCapacity(std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    m_capacity = bytes;
    trim(nullptr);
}

std::size_t SeriesColumnCache::Capacity() const
{
    const std::lock_guard lock(m_mutex);
    return m_capacity;
}

std::size_t SeriesColumnCache::HeldBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::size_t SeriesColumnCache::HeldSeries() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// Drops the least recently used series until the held bytes fit; the series just stored (keep)
// goes last, and goes too when it alone is larger than the capacity.
void SeriesColumnCache::trim(const Key* keep)
{
    while (m_bytes > m_capacity && !m_entries.empty()) {
        auto victim = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (keep && it->first == *keep && m_entries.size() > 1)
                continue;
            if (victim == m_entries.end() || it->second.lastUse < victim->second.lastUse)
                victim = it;
        }
        m_bytes -= victim->second.bytes;
        m_entries.erase(victim);
    }
}

} // namespace database
