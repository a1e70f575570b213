/*
 * Gives automation clients the properties of one portfolio series and finds series by ticker or
 * name. An object holds the id of its row, set by SetID, and reads or writes the database at each
 * property call; only the buy-and-hold analysis is kept once made. Row columns go through
 * ReadColumn and WriteSettings, while the trading record goes through ReadTrading and
 * ChangeTrading, which always handle it whole. Getters of stored plain values give their output a
 * neutral value before they read, so a caller that gets an error code still holds a defined value.
 * Setters check their argument first and write last.
 */
#include "automation/objects/portfolio/AutoVQDataSeries.h"

#include "automation/AutomationHost.h"
#include "automation/objects/PortfolioOperation.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "database/common/ChangeFlags.h"
#include "database/common/IDList.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/NumberText.h"
#include "import/ImportServices.h"

#include <cfloat>
#include <cmath>

namespace automation {

namespace {

using Column = database::SeriesColumn;
// Bit 0 of the Data row's flags: the series is streamed from its data source.
constexpr long long kStreamIntraday = 0x1;
// Bit 0 of the trading flags: the user's currency is the second of the pair.
constexpr std::int32_t kForexCurrencySecond = 0x1;

// Returns a reference so that GetTradingValue and PutTradingValue share one mapping from index to
// member. This is why data is not const even for a read.
double& TradingValue(CUDBDataTradingData& data, CAutoVQDataSeries::TradingValueIndex index)
{
    switch (index) {
    case CAutoVQDataSeries::kBidAskSpread:
        return data.m_bidAskSpread;
    case CAutoVQDataSeries::kMarginInitial:
        return data.m_marginInitial;
    case CAutoVQDataSeries::kMinPriceMovement:
        return data.m_minPriceMovement;
    case CAutoVQDataSeries::kMinPriceEquivalent:
        return data.m_minPriceEquivalent;
    // Takes kMarginMaint (4) and also any number outside the enumeration, so the function has a
    // member to refer to for every index.
    default:
        return data.m_marginMaint;
    }
}

} // namespace

// Base of the column getters. S_OK does not promise a value: the row may exist with an empty cell,
// so callers ask HasValue before they convert. A missing row is told apart from that by
// E_OBJECT_REQUIRED.
HRESULT CAutoVQDataSeries::ReadColumn(const char* tag, database::SeriesColumn column, foundation::DbValue& value) const
{
    return RunOnBoundRow(m_host, tag, m_dataId, [&](CUDBDatabase& db) {
        return db.ReadSeriesColumn(m_dataId, column, value) ? S_OK : E_OBJECT_REQUIRED;
    });
}

// Callers fill in just the member they change, for example {.sourceId = 5}. The name and ticker
// are optional values, which is why the refusals below read them with value_or.
HRESULT CAutoVQDataSeries::WriteSettings(const char* tag, const database::SeriesSettings& settings, bool announce)
{
    return RunOnBoundRow(m_host, tag, m_dataId, [&](CUDBDatabase& db) {
        // The last argument of StoreSeriesSettings has the opposite sense of announce, hence the
        // negation. Of the setters here, put_Name and put_Symbol ask for the announcement.
        switch (db.StoreSeriesSettings(m_dataId, settings, !announce)) {
        case database::SeriesSettingsCheck::kStored:
            return S_OK;
        case database::SeriesSettingsCheck::kSeriesMissing:
            return E_OBJECT_REQUIRED;
        case database::SeriesSettingsCheck::kInvalidName:
            return RefuseArgument(
                "value",
                FirstParagraph(database::NameRefusal(database::NameKind::kSeries, settings.name.value_or("")).text));
        case database::SeriesSettingsCheck::kInvalidTicker:
            return RefuseArgument(
                "value",
                FirstParagraph(database::NameRefusal(database::NameKind::kTicker, settings.ticker.value_or("")).text));
        }
        // Reached only by a check result that has no case above, since each case returns.
        return E_INVALIDARG;
    });
}

HRESULT CAutoVQDataSeries::ReadText(database::SeriesColumn column, const char* tag, std::string& text) const
{
    text.clear();
    // An unbound object answers S_OK with an empty text here, before ReadColumn could answer
    // E_NOTIMPL.
    if (m_dataId <= 0)
        return S_OK;
    foundation::DbValue value;
    const HRESULT result = ReadColumn(tag, column, value);
    // E_OBJECT_REQUIRED is let through because it ends the same way: value then gives no text, and
    // the last line returns that code for a missing row, an empty cell and an empty text alike.
    if (result != S_OK && result != E_OBJECT_REQUIRED)
        return result;
    if (value.HasValue())
        text = value.AsText();
    return text.empty() ? E_OBJECT_REQUIRED : S_OK;
}

HRESULT CAutoVQDataSeries::get_DataSource(long& id) const
{
    id = 0;
    foundation::DbValue value;
    const HRESULT result = ReadColumn("VQDS:GDS", Column::kDataSourceId, value);
    // An empty cell leaves id at 0 with S_OK, the same number put_DataSource takes for no source.
    if (result == S_OK && value.HasValue())
        id = static_cast<long>(value.AsInt());
    return result;
}

HRESULT CAutoVQDataSeries::put_DataSource(long id)
{
    // Tested before the argument, so an unbound object answers E_NOTIMPL whatever id it is given.
    if (m_dataId <= 0)
        return E_NOTIMPL;
    // 0 stands for no source; any other id must name one of the portfolio's sources.
    if (id < 0 || (id > 0 && !RowExists(m_host, RowKind::kDataSource, id)))
        return RefuseArgument("value", std::to_string(id) + " names no data source of the portfolio (0 for none)");
    return WriteSettings("VQDS:PDS", {.sourceId = id});
}

HRESULT CAutoVQDataSeries::get_Exchange(std::shared_ptr<CAutoVQExchange>& exchange) const
{
    exchange.reset();
    long id = 0;
    if (const HRESULT result = ReadLinkedId("VQDS:GX", Column::kExchangeId, id); result != S_OK)
        return result;
    // Unlike get_ForexConversionDataSeries, an id of 0 is not handled here but goes on to
    // MakeBoundRow.
    return MakeBoundRow(m_host, id, &CAutoVQExchange::SetID, exchange);
}

HRESULT CAutoVQDataSeries::put_Exchange(const CAutoVQObject* exchange)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    if (!exchange)
        return RefuseArgument("exchange", "no exchange object is given");
    // The parameter is the common base class, and ids are plain numbers. Without this test a group
    // with id 7 could be stored as exchange 7 if the portfolio has an exchange of that number.
    if (exchange->ClassId() != AutoClassId::kExchange)
        return E_FAIL;
    if (!RowExists(m_host, RowKind::kExchange, exchange->BoundId()))
        return RefuseArgument("exchange", "the exchange is not in the portfolio (deleted, or never stored)");
    return WriteSettings("VQDS:PX", {.exchangeId = exchange->BoundId()});
}

HRESULT CAutoVQDataSeries::get_FirstDate(double& date) const
{
    date = 0.0;
    foundation::DbValue value;
    const HRESULT result = ReadColumn("VQDS:GFD", Column::kStartDate, value);
    // The date stays 0.0 with S_OK when the cell is empty, so a caller has to treat 0.0 as no
    // date.
    if (result == S_OK && value.HasValue())
        date = value.AsDouble();
    return result;
}

HRESULT CAutoVQDataSeries::get_LastDate(double& date) const
{
    date = 0.0;
    foundation::DbValue value;
    const HRESULT result = ReadColumn("VQDS:GLD", Column::kEndDate, value);
    if (result == S_OK && value.HasValue())
        date = value.AsDouble();
    return result;
}

HRESULT CAutoVQDataSeries::ReadTrading(const char* tag, CUDBDataTradingData& data) const
{
    // Cleared before any test, so the caller never sees old contents of data, whichever way the
    // method returns.
    data.Clear();
    if (m_dataId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] { (void)db->GetDataTrading(data, m_dataId, 0); });
    return S_OK;
}

// The type_identity_t keeps empty out of template deduction: T comes from value alone. Otherwise a
// call with a long value and the literal 0, an int, would not compile.
template <typename T, typename Read>
HRESULT CAutoVQDataSeries::ReadTradingValue(const char* tag, T& value, std::type_identity_t<T> empty, Read read) const
{
    value = empty;
    CUDBDataTradingData data;
    const HRESULT result = ReadTrading(tag, data);
    // The callback runs only on a record from ReadTrading; for an unbound object or without a
    // hold, value keeps empty.
    if (result == S_OK)
        value = read(data);
    return result;
}

HRESULT CAutoVQDataSeries::GetTradingValue(TradingValueIndex index, double& value) const
{
    // DBL_MIN is the smallest positive normal double, about 2.2e-308, not the most negative
    // number. It marks a value that is not set, so compare with it exactly and not with 0.
    return ReadTradingValue("VQDS:GTV", value, DBL_MIN,
                            [&](CUDBDataTradingData& data) { return TradingValue(data, index); });
}

// Reads the record, lets change edit it and stores it whole, all under one hold. Editing the
// record as read is what keeps the other members: setting the spread must not reset the margins.
// The callback returns false when nothing needs to be stored.
template <typename Change> HRESULT CAutoVQDataSeries::ChangeTrading(const char* tag, Change&& change)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] {
        CUDBDataTradingData data;
        (void)db->GetDataTrading(data, m_dataId, 0);
        if (change(data))
            (void)db->SetSeriesDataTrading(m_dataId, data, false);
    });
    return S_OK;
}

HRESULT CAutoVQDataSeries::PutTradingValue(TradingValueIndex index, double value)
{
    // Refuses NaN and the infinities. The test on m_dataId lets an unbound object pass on to
    // ChangeTrading, which answers E_NOTIMPL rather than blaming the argument; put_MarketType and
    // the import setters do the same.
    if (m_dataId > 0 && !std::isfinite(value))
        return RefuseArgument("value", "is not a finite number");
    return ChangeTrading("VQDS:PTV", [&](CUDBDataTradingData& data) {
        TradingValue(data, index) = value;
        return true;
    });
}

HRESULT CAutoVQDataSeries::get_ForexLocalization(long& value) const
{
    return ReadTradingValue("VQDS:GFL", value, 0, [&](const CUDBDataTradingData& data) {
        return (data.m_flags & kForexCurrencySecond) ? 1 : 0;
    });
}

HRESULT CAutoVQDataSeries::put_ForexLocalization(long value)
{
    return ChangeTrading("VQDS:PFL", [&](CUDBDataTradingData& data) {
        // Touches bit 0 only: flags of 6 become 7 for a nonzero value, and 7 becomes 6 for 0. Any
        // nonzero value counts as set, so a client that puts 5 reads back 1.
        data.m_flags = value != 0 ? (data.m_flags | kForexCurrencySecond) : (data.m_flags & ~kForexCurrencySecond);
        return true;
    });
}

HRESULT CAutoVQDataSeries::get_MarketType(long& value) const
{
    return ReadTradingValue("VQDS:GMT", value, 0, [&](const CUDBDataTradingData& data) { return data.m_marketType; });
}

HRESULT CAutoVQDataSeries::put_MarketType(long value)
{
    if (m_dataId > 0 && (value < kMarketUnknown || value > kHighestMarketType))
        return RefuseArgument("value", std::to_string(value) + " is no market type (" + std::to_string(kMarketUnknown) +
                                           " to " + std::to_string(kHighestMarketType) + ")");
    return ChangeTrading("VQDS:PMT", [&](CUDBDataTradingData& data) {
        // An unchanged type returns false, which spares the write of the whole record.
        if (data.m_marketType == value)
            return false;
        // The narrowing loses nothing: for a bound object the range was checked above, and for an
        // unbound one ChangeTrading returns before it calls this lambda.
        data.m_marketType = static_cast<std::int16_t>(value & 0xFFFF);
        return true;
    });
}

HRESULT CAutoVQDataSeries::get_Name(std::string& name) const
{
    return ReadText(Column::kName, "VQDS:GN", name);
}

HRESULT CAutoVQDataSeries::put_Name(const std::string& name)
{
    if (const HRESULT checked = CheckRowName(m_dataId, name, kMaxSeriesNameLength, "value"); Failed(checked))
        return checked;
    // The true announces the change, since others may show the series by its name.
    return WriteSettings("VQDS:PN", {.name = name}, true);
}

HRESULT CAutoVQDataSeries::ReadLinkedId(const char* tag, database::SeriesColumn column, long& id) const
{
    // Tested before the database is touched, because the callers go on to create a new object for
    // the linked row.
    if (m_host.IsExiting())
        return E_FAIL;
    foundation::DbValue value;
    const HRESULT result = ReadColumn(tag, column, value);
    // On failure id is left alone; the callers start it at 0. An empty cell and a stored 0 both
    // come out as 0, no link.
    if (result == S_OK)
        id = value.HasValue() ? static_cast<long>(value.AsInt()) : 0;
    return result;
}

HRESULT CAutoVQDataSeries::ReadPeriod(const char* tag, std::int32_t& period) const
{
    foundation::DbValue value;
    const HRESULT result = ReadColumn(tag, Column::kPeriodFlags, value);
    if (result == S_OK)
        period = static_cast<std::int32_t>(value.AsInt());
    return result;
}

HRESULT CAutoVQDataSeries::get_PeriodType(long& type) const
{
    // 1 is the daily type. It is set first so that type is defined even when the flags cannot be
    // read.
    type = 1;
    return ReadPeriodFigure(*this, m_host, "VQDS:GPT", &CUDBDatabase::GetPeriodType, type);
}

HRESULT CAutoVQDataSeries::get_PeriodWidth(short& minutes) const
{
    minutes = 0;
    return ReadPeriodFigure(*this, m_host, "VQDS:GPW", &CUDBDatabase::GetPeriodMinutes, minutes);
}

HRESULT CAutoVQDataSeries::get_StreamIntradayData(bool& value) const
{
    value = false;
    foundation::DbValue flags;
    const HRESULT result = ReadColumn("VQDS:GSID", Column::kFlags, flags);
    if (result == S_OK && flags.HasValue())
        value = (flags.AsInt() & kStreamIntraday) != 0;
    return result;
}

HRESULT CAutoVQDataSeries::put_StreamIntradayData(bool value)
{
    // The flags column holds other bits too, so it is read first and only bit 0 is changed: stored
    // flags of 4 become 5 for true, and 5 becomes 4 for false. If the read fails nothing is
    // written, as the other bits would be lost.
    foundation::DbValue flags;
    const HRESULT read = ReadColumn("VQDS:PSID", Column::kFlags, flags);
    if (read != S_OK)
        return read;
    const long long stored = flags.HasValue() ? flags.AsInt() : 0;
    return WriteSettings("VQDS:PSID", {.flags = static_cast<std::int32_t>(value ? (stored | kStreamIntraday)
                                                                                : (stored & ~kStreamIntraday))});
}

HRESULT CAutoVQDataSeries::get_Symbol(std::string& symbol) const
{
    return ReadText(Column::kTicker, "VQDS:GS", symbol);
}

// A ticker has to be unique among series of the same period, so the series' own period is read and
// the pair looked up before the write. The same ticker on a series of another period is accepted.
HRESULT CAutoVQDataSeries::put_Symbol(const std::string& symbol)
{
    if (const HRESULT checked = CheckRowName(m_dataId, symbol, kMaxSymbolLength, "value"); Failed(checked))
        return checked;
    // Declared outside the block so that the answer outlives the hold, which ends before
    // WriteSettings starts its own database work.
    long found = 0;
    {
        database::PortfolioHold db(m_host.Databases(), "VQDS:PS");
        if (!db)
            return E_HANDLE;
        const bool read = foundation::Guarded([&] {
            const std::int32_t period = db->GetPeriodFlags(m_dataId, 0);
            found = db->FindOrAddSeries(symbol, period, false);
        });
        // A failed look-up must stop here: found would still be 0 and read as a free ticker.
        if (!read)
            return E_FAIL;
    }
    // Finding the series itself means that it already has this ticker, so the call succeeds
    // without a write or an announcement.
    if (found > 0)
        return found == m_dataId
                   ? S_OK
                   : RefuseArgument("value", "another series of the same period has the ticker " + symbol);
    return WriteSettings("VQDS:PS", {.ticker = symbol}, true);
}

HRESULT CAutoVQDataSeries::get_TotalSamples(long& count) const
{
    count = -1;
    if (m_dataId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQDS:GTS");
    if (!db)
        return E_HANDLE;
    // The fallback of -1 keeps a failed count apart from an empty series, which gives 0. Both
    // answer E_FAIL below, so only count tells them apart.
    count = foundation::GuardedOr(-1L, [&] {
        CUDBSeriesSet set(db.get(), m_dataId, 0);
        return static_cast<long>(set.GetRowCount());
    });
    return count > 0 ? S_OK : E_FAIL;
}

HRESULT CAutoVQDataSeries::get_LastImportFilePath(std::string& path) const
{
    path.clear();
    foundation::DbValue value;
    const HRESULT result = ReadColumn("VQDS:GLIFP", Column::kLastFilePath, value);
    if (result == S_OK && value.HasValue())
        path = value.AsText();
    return result;
}

HRESULT CAutoVQDataSeries::put_LastImportFilePath(const std::string& path)
{
    // Only the length is checked; whether the path names an existing file is not asked here.
    if (m_dataId > 0 && !FitsColumn(path, kMaxFilePathLength))
        return RefuseArgument("value", "is longer than " + std::to_string(kMaxFilePathLength) + " characters");
    return WriteSettings("VQDS:PLIFP", {.lastFilePath = path});
}

HRESULT CAutoVQDataSeries::get_LastImportFileDate(double& date) const
{
    date = 0.0;
    foundation::DbValue value;
    const HRESULT result = ReadColumn("VQDS:GLIFD", Column::kLastFileTime, value);
    if (result == S_OK && value.HasValue())
        date = value.AsDouble();
    return result;
}

HRESULT CAutoVQDataSeries::put_LastImportFileDate(double date)
{
    if (m_dataId > 0 && !foundation::DateTime(date).IsValid())
        return RefuseArgument("date", foundation::FormatRoundTrip(date) + " is no valid date");
    return WriteSettings("VQDS:PLIFD", {.lastFileTime = foundation::DateTime(date)});
}

HRESULT CAutoVQDataSeries::get_ParentGroups(std::shared_ptr<CAutoVQGroupCollection>& groups) const
{
    // The lambda only collects group ids; the group objects are bound to them through
    // CAutoVQGroup::SetID.
    return BuildListedCollection(
        m_host, "VQDS:GPG", m_dataId,
        [&](CUDBDatabase& db, CIDList& ids) { db.GetSeriesGroupIds(m_dataId, ids, false); }, &CAutoVQGroup::SetID,
        groups);
}

HRESULT CAutoVQDataSeries::Delete()
{
    // The id stays in the object after the row is gone, so a later column read finds no row and
    // answers E_OBJECT_REQUIRED, not E_NOTIMPL.
    return DeleteBoundRow(m_host, "VQDS:DEL", RowKind::kSeries, m_dataId,
                          [&](CUDBDatabase& db) { return db.DeleteSeries(m_dataId, 0, true); });
}

HRESULT CAutoVQDataSeries::RemoveDateRange(double start, double end)
{
    return RemoveValuesInRange(m_host, "VQDS:RDR", RowKind::kSeries, m_dataId, start, end);
}

HRESULT CAutoVQDataSeries::GetID(long& id) const
{
    id = m_dataId;
    return S_OK;
}

HRESULT CAutoVQDataSeries::SetID(long id)
{
    m_dataId = id;
    // An id of 0 is accepted and leaves the object unbound. A negative one is reported but stored
    // all the same, and the tests for m_dataId <= 0 then treat it as unbound too.
    return id < 0 ? E_FAIL : S_OK;
}

HRESULT CAutoVQDataSeries::get_BuyAndHoldAnalysis(std::shared_ptr<CAutoVQFieldAnalysis>& analysis)
{
    analysis.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    if (m_dataId <= 0)
        return E_NOTIMPL;
    // Later calls hand out the same object, so clients share one analysis and any state they give
    // it.
    if (m_buyAndHoldAnalysis) {
        analysis = m_buyAndHoldAnalysis;
        return S_OK;
    }
    // Stays 0 when the series has no such field or the look-up fails. The hold covers only this
    // look-up and is released before the analysis object is made and bound.
    long dateField = 0;
    {
        database::PortfolioHold db(m_host.Databases(), "VQDS:GBHA");
        if (!db)
            return E_HANDLE;
        dateField = foundation::GuardedOr(0L, [&] { return db->FindSeriesFieldId(m_dataId, "Date", true); });
    }
    m_buyAndHoldAnalysis = MakeSignalAnalysisObject(m_host);
    if (!m_buyAndHoldAnalysis || Failed(m_buyAndHoldAnalysis->SetFieldID(dateField)))
        return E_FAIL;
    analysis = m_buyAndHoldAnalysis;
    return S_OK;
}

HRESULT CAutoVQDataSeries::get_ForexConversionDataSeries(std::shared_ptr<CAutoVQDataSeries>& series) const
{
    series.reset();
    long id = 0;
    if (const HRESULT result = ReadLinkedId("VQDS:GFCDS", Column::kBaseConversionDataId, id); result != S_OK)
        return result;
    // No conversion series is a normal answer: S_OK with a null pointer, so clients must test the
    // pointer as well as the code.
    if (id == 0)
        return S_OK;
    return MakeBoundRow(m_host, id, &CAutoVQDataSeries::SetID, series);
}

HRESULT CAutoVQDataSeries::SetForexConversionDataSeries(const CAutoVQObject* series)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    if (series && series->ClassId() != AutoClassId::kDataSeries)
        return E_FAIL;
    // A series converts through another one that exists, never through itself.
    const long other = series ? series->BoundId() : 0;
    // A null argument gives 0, which cannot equal m_dataId because that is above 0 here. It also
    // skips the existence test below, and the 0 written removes the link.
    if (other == m_dataId)
        return RefuseArgument("series", "a series cannot convert through itself");
    if (other != 0 && !RowExists(m_host, RowKind::kSeries, other))
        return RefuseArgument("series", "the series is not in the portfolio (deleted, or never stored)");
    return WriteSettings("VQDS:SFCDS", {.baseConversionDataId = series ? series->BoundId() : 0L});
}

HRESULT CAutoVQDataSeriesCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    if (name.empty())
        return RefuseArgument("name", "is empty");
    if (!FitsColumn(name, kMaxSoughtNameLength))
        return RefuseArgument("name", "is longer than " + std::to_string(kMaxSoughtNameLength) +
                                          " characters, which no series has");
    std::vector<long> tickerIds;
    std::vector<long> nameIds;
    {
        database::PortfolioHold db(m_host.Databases(), "VQDSC:F");
        if (!db)
            return E_HANDLE;
        // Guarded one by one, so that a failure of the ticker look-up still leaves the name
        // look-up its chance.
        foundation::Guarded([&] { tickerIds = db->FindSeriesIdsByTicker(name); });
        foundation::Guarded([&] { nameIds = db->FindSeriesIdsByName(name); });
    }
    // A series an import is still writing is found once it is whole; until then the answer says
    // that it waits.
    bool pending = false;
    // Goes through pointers so that both lists are trimmed in place. With ticker ids 12 and 15,
    // where 15 is still being written, 12 remains and pending becomes true; the |= keeps that when
    // the name list loses nothing.
    for (std::vector<long>* ids : {&tickerIds, &nameIds})
        pending |= std::erase_if(*ids, [](long id) { return import::IsSeriesBeingCreated(id); }) > 0;
    // A ticker match ends the search even when pending is set. If FindItemByIds gives no item for
    // these ids, the names are tried next.
    if (!tickerIds.empty() && FindItemByIds(tickerIds, item) == S_OK)
        return S_OK;
    if (!nameIds.empty() && FindItemByIds(nameIds, item) == S_OK)
        return S_OK;
    // Reached when neither list gave an item. E_PENDING tells the client to ask again later, while
    // E_SUBSCRIPT_OUT_OF_RANGE means that no series matches.
    return pending ? E_PENDING : E_SUBSCRIPT_OUT_OF_RANGE;
}

} // namespace automation
