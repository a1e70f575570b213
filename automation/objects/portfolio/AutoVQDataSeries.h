#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "database/portfolio/AutomationRows.h"
#include "database/portfolio/SeriesSettings.h"
#include "foundation/dao/DbValue.h"

#include <cstdint>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class CUDBDataTradingData;

namespace automation {

class AutomationHost;
class CAutoVQExchange;
class CAutoVQFieldAnalysis;
class CAutoVQGroupCollection;

// The bars GetData reads: their dates in ascending order and, row by row, one value per name asked
// for (the missing value for an empty cell, a text cell or a name that matches no field).
struct SeriesValues {
    std::vector<double> dates;
    std::vector<double> values; // dates.size() rows of `columns` values
    std::size_t columns = 0;
};

// One data series of the portfolio ("Data" row) before automation clients. Holds the row id only:
// every property reads or writes the portfolio database at the moment of the call. An object not
// bound to a series answers E_NOTIMPL, except for its name and ticker (empty) and its id.
class CAutoVQDataSeries : public CAutoVQObject {
public:
    // The small index of the trading-value methods.
    enum TradingValueIndex : int {
        kBidAskSpread = 0,
        kMarginInitial = 1,
        kMinPriceMovement = 2,
        kMinPriceEquivalent = 3,
        kMarginMaint = 4,
    };

    explicit CAutoVQDataSeries(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kDataSeries; }
    long BoundId() const override { return m_dataId; }

    HRESULT get_DataSource(long& id) const;
    HRESULT put_DataSource(long id);
    HRESULT get_Exchange(std::shared_ptr<CAutoVQExchange>& exchange) const;
    // The argument must be an exchange object; its id is written unchecked.
    HRESULT put_Exchange(const CAutoVQObject* exchange);
    HRESULT get_FirstDate(double& date) const;
    HRESULT get_LastDate(double& date) const;
    // The trading values: DBL_MIN when not set; a put stores the whole trading record.
    HRESULT GetTradingValue(TradingValueIndex index, double& value) const;
    HRESULT PutTradingValue(TradingValueIndex index, double value);
    HRESULT get_ForexLocalization(long& value) const;
    HRESULT put_ForexLocalization(long value);
    HRESULT get_MarketType(long& value) const;
    HRESULT put_MarketType(long value);
    // S_OK with an empty text when unbound; 0x800A01A8 for an empty name or no row.
    HRESULT get_Name(std::string& name) const;
    HRESULT put_Name(const std::string& name);
    // 0 intraday, 1 daily, 2 weekly, 3 monthly, 4 other or mixed.
    HRESULT get_PeriodType(long& type) const;
    HRESULT get_PeriodWidth(short& minutes) const;
    HRESULT get_StreamIntradayData(bool& value) const;
    HRESULT put_StreamIntradayData(bool value);
    HRESULT get_Symbol(std::string& symbol) const;
    // E_INVALIDARG for an empty ticker or the ticker of another series of the same period.
    HRESULT put_Symbol(const std::string& symbol);
    HRESULT get_TotalSamples(long& count) const;
    HRESULT get_LastImportFilePath(std::string& path) const;
    HRESULT put_LastImportFilePath(const std::string& path);
    HRESULT get_LastImportFileDate(double& date) const;
    HRESULT put_LastImportFileDate(double date);
    // The groups that hold the series directly.
    HRESULT get_ParentGroups(std::shared_ptr<CAutoVQGroupCollection>& groups) const;
    // Deletes the series with its values, fields and memberships; the object keeps its id.
    HRESULT Delete();
    // Deletes the bars between the dates inclusive (0.0: from the first, to the last bar).
    HRESULT RemoveDateRange(double start, double end);
    HRESULT GetID(long& id) const;
    // Stores the id in every case; E_FAIL for a negative one.
    HRESULT SetID(long id);

    // ---- bars and values ----
    // An empty bar; E_FAIL when the series has a bar at that date.
    HRESULT AddDate(double date);
    // A bar with its values (the missing value leaves a cell empty; open interest stays empty);
    // E_FAIL when the bar exists or a value has no raw data field, the rest being written.
    HRESULT AddDateWithStockData(double date, double open, double high, double low, double close, double volume);
    HRESULT AddDateWithFuturesData(double date, double open, double high, double low, double close, double volume,
                                   double openInterest);
    // The values of the named fields between the dates inclusive (0.0: open end). A name is a
    // field of the series (any case), "<Primary Signal>" and kin, or the column as the client
    // knows it; only columns the value table has are read.
    // More than kMaxNamesPerRead names are refused (E_INVALIDARG) before any is looked up; a read of
    // more values than the value limit answers E_OUTOFMEMORY before any value is read.
    HRESULT GetData(const std::vector<std::string>& names, double start, double end, SeriesValues& values) const;
    // A value table holds at most SQLite's 2,000 columns: no read needs more names.
    static constexpr std::size_t kMaxNamesPerRead = 2000;
    // The most values (dates included) one read hands out; 0: no limit.
    void SetValueLimit(std::size_t values) { m_valueLimit = values; }
    // GetData of every listed field, or of the raw data fields, with their names.
    HRESULT GetAllData(double start, double end, SeriesValues& values, std::vector<std::string>& names) const;
    HRESULT GetRawData(double start, double end, SeriesValues& values, std::vector<std::string>& names) const;
    // One raw value of an existing bar (the missing value empties it); no recalculation is asked.
    HRESULT SetRawFieldValue(const std::string& field, double date, double value);
    // Writes the series' values as text: an absolute path or a bare name in the work directory;
    // never one of the program's own files.
    HRESULT ExportAllData(const std::string& file, double start, double end);
    HRESULT ExportData(const std::string& file, const std::vector<std::string>& names, double start, double end);
    HRESULT ExportRawData(const std::string& file, double start, double end);

    // The signal analysis of the series' "Date" field, kept by the object once made; E_FAIL when
    // the series has no such field (the analysis stays kept, unbound).
    HRESULT get_BuyAndHoldAnalysis(std::shared_ptr<CAutoVQFieldAnalysis>& analysis);

    // Null when the series has no conversion series.
    HRESULT get_ForexConversionDataSeries(std::shared_ptr<CAutoVQDataSeries>& series) const;
    // Null writes 0; the argument must otherwise be a data series object.
    HRESULT SetForexConversionDataSeries(const CAutoVQObject* series);
    // The series' period flags (for the period getters), with the answers of its column reads.
    HRESULT ReadPeriod(const char* tag, std::int32_t& period) const;

private:
    // The Data row's column: S_OK, E_NOTIMPL unbound, E_HANDLE, E_OBJECT_REQUIRED without a row,
    // E_FAIL after a reported failure.
    HRESULT ReadColumn(const char* tag, database::SeriesColumn column, foundation::DbValue& value) const;
    // Stores the settings through the portfolio's one writer of the series' row (its name rule
    // refusing with E_INVALIDARG); announces a new name or ticker with announce.
    HRESULT WriteSettings(const char* tag, const database::SeriesSettings& settings, bool announce = false);
    // The id of the row another column of the series links to (0 for none), for the getters that
    // hand that row's object out: E_FAIL once the exit has begun, then as ReadColumn.
    HRESULT ReadLinkedId(const char* tag, database::SeriesColumn column, long& id) const;
    HRESULT ReadText(database::SeriesColumn column, const char* tag, std::string& text) const;
    // The series' trading record (cleared when it has none).
    HRESULT ReadTrading(const char* tag, CUDBDataTradingData& data) const;
    // A value of the trading record: `empty` until it is read.
    template <typename T, typename Read>
    HRESULT ReadTradingValue(const char* tag, T& value, std::type_identity_t<T> empty, Read read) const;
    template <typename Change> HRESULT ChangeTrading(const char* tag, Change&& change);
    HRESULT AddBar(const char* tag, double date, const double (&values)[6]);
    HRESULT ListedData(bool rawOnly, double start, double end, SeriesValues& values,
                       std::vector<std::string>& names) const;

    AutomationHost& m_host;
    long m_dataId = 0;
    std::size_t m_valueLimit = 0;
    std::shared_ptr<CAutoVQFieldAnalysis> m_buyAndHoldAnalysis;
};

// Data series found by number, ticker or name; a ticker match wins over a name match.
class CAutoVQDataSeriesCollection : public CAutoVQCollection<CAutoVQDataSeries> {
public:
    explicit CAutoVQDataSeriesCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kDataSeriesCollection, Lookup::Name), m_host(host)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;

private:
    AutomationHost& m_host;
};

} // namespace automation
