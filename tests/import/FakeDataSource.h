/*
 * Scripted answers go in through the factory's fields, which must be set before Create copies them
 * into a new source. The test then finds that source in m_made, reads what was asked of it in
 * m_requests and calls Deliver to hand over bars.
 */
#pragma once

// A data source that answers as the test says and delivers the bars the test hands it, and the
// factory that makes it for the import manager.

#include "foundation/time/DateTime.h"
#include "import/source/DataSource.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace importtest {

class FakeSource : public CDataSource {
public:
    bool IsInstalled() override { return true; }
    short Initialise(const std::string&, const std::string&, int, int, int, int,
                     const CDataSourceCallbacks& callbacks) override
    {
        m_callbacks = callbacks;
        return m_initialiseCode;
    }
    short Disconnect() override { return 0; }
    short RequestHistory(const CHistoryRequestArgs& request) override
    {
        m_requests.push_back(request);
        // The nth request gets the nth code, and requests past the end of the list get 0: with
        // m_codes {5}, the first returns 5 and the second 0.
        const size_t index = m_requests.size() - 1;
        return index < m_codes.size() ? m_codes[index] : 0;
    }
    const CHistoryRequest* FindHistory(long dataId) override
    {
        const auto it = m_history.find(dataId);
        return it == m_history.end() ? nullptr : &it->second;
    }
    // Ends the life of the entry FindHistory pointed to, so that pointer must not be used
    // afterwards.
    void ProcessGapFill(long dataId) override { m_history.erase(dataId); }
    bool IsUpdateDue(const std::string&, const CExchangeWeek&, int) override { return false; }
    short RunDataUpdate() override { return 0; }
    std::string ServerAddress() const override { return m_server; }

    // Delivers daily bars for the data id as the source's thread would.
    void Deliver(long dataId, const std::vector<std::pair<foundation::DateTime, double>>& closes)
    {
        CHistoryRequest history;
        // A close of 10 gives the prices 10, 11, 9 and 10.
        for (const auto& [date, close] : closes)
            history.bars.push_back({date, close, close + 1, close - 1, close, 100, 0, true});
        history.received = static_cast<long>(history.bars.size());
        // Stored before the callback, so that its receiver can already call FindHistory; an
        // earlier delivery for the same id is replaced.
        m_history[dataId] = history;
        // Needs Initialise to have run, which supplies the callback.
        m_callbacks.historicalBarDataReady(this, dataId);
    }

    short m_initialiseCode = 0;
    std::string m_server;
    std::vector<short> m_codes;
    std::vector<CHistoryRequestArgs> m_requests;
    std::map<long, CHistoryRequest> m_history;
    CDataSourceCallbacks m_callbacks;
};

class FakeFactory : public DataSourceFactory {
public:
    std::unique_ptr<CDataSource> Create(long type) override
    {
        auto source = std::make_unique<FakeSource>();
        source->m_codes = m_codes;
        source->m_initialiseCode = m_initialiseCode;
        source->m_server = m_server;
        // Not owned: the pointer dangles once the caller destroys the source, and a second Create
        // of the same type overwrites it.
        m_made[type] = source.get();
        return source;
    }
    std::vector<short> m_codes;
    short m_initialiseCode = 0;
    std::string m_server;
    std::map<long, FakeSource*> m_made;
};

} // namespace importtest
