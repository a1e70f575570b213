/*
 * Runs CQuotesPlusSource against a fake installation and library, so no vendor software is needed.
 * TestQuotesPlus builds the FakeInstallation, hands it to the source and leaves the test a raw
 * pointer through which it fills the security and fund maps. Requests then go through a
 * FakeQuotesPlusLibrary that reads those maps by reference, so records added after construction
 * are seen. The fakes note their calls in a Calls object owned by the test, which is declared
 * before the source so that it outlives it.
 */
#include "feeds/quotesplus/QuotesPlusSource.h"
#include "FeedTestSource.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using foundation::DateTime;
using namespace feeds;

namespace {

// Prices hang on the close, so one number gives a whole bar: close 12 means open 11, high 13 and
// low 10.
QuotesPlusRecord Record(int year, int month, int day, float close, std::int8_t flag = 0)
{
    QuotesPlusRecord r;
    r.year = static_cast<std::int16_t>(year);
    r.month = static_cast<std::int8_t>(month);
    r.day = static_cast<std::int8_t>(day);
    r.open = close - 1;
    r.high = close + 1;
    r.low = close - 2;
    r.close = close;
    r.volume = 1000;
    r.flag = flag;
    return r;
}

// What the test's installation did, shared with the fake library it hands out.
struct Calls {
    int loads = 0, done = 0, opened = 0, closed = 0;
    std::string program;
    std::vector<std::string> arguments;
};

class FakeQuotesPlusLibrary : public QuotesPlusLibrary {
public:
    FakeQuotesPlusLibrary(Calls& calls, const std::map<std::string, std::vector<QuotesPlusRecord>>& securities,
                          const std::map<std::string, std::vector<QuotesPlusRecord>>& funds)
        : m_calls(calls), m_securities(securities), m_funds(funds)
    {
    }
    // A source that passes on any folder but the one from ReadFolders gets 1 instead of 0.
    int InitReadStock(const std::string& folder, int, int, int) override { return folder == "/qp/data" ? 0 : 1; }
    int OpenFiles(int, const std::string&) override
    {
        ++m_calls.opened;
        return 0;
    }
    int LoadSymbol(const std::string& s, QuotesPlusRecord* out, int count, int, int, int) override
    {
        return Fill(m_securities, s, out, count);
    }
    int LoadFundSymbol(const std::string& s, QuotesPlusRecord* out, int count, int, int) override
    {
        return Fill(m_funds, s, out, count);
    }
    void CloseFiles(int) override { ++m_calls.closed; }
    void Done() override { ++m_calls.done; }

private:
    // Returns 0 for an unknown symbol too and leaves the buffer as it was, so the source has to
    // tell from the records that nothing came. Records keep the order of the map entry.
    static int Fill(const std::map<std::string, std::vector<QuotesPlusRecord>>& from, const std::string& symbol,
                    QuotesPlusRecord* out, int count)
    {
        const auto found = from.find(symbol);
        // The end check comes first because found->second may not be read without a match; count
        // and the vector's size then both cap the copy.
        for (int i = 0; found != from.end() && i < count && i < static_cast<int>(found->second.size()); ++i)
            out[i] = found->second[static_cast<size_t>(i)];
        return 0;
    }
    Calls& m_calls;
    const std::map<std::string, std::vector<QuotesPlusRecord>>& m_securities;
    const std::map<std::string, std::vector<QuotesPlusRecord>>& m_funds;
};

class FakeInstallation : public QuotesPlusInstallation {
public:
    explicit FakeInstallation(Calls& calls) : m_calls(calls) {}
    bool ReadFolders(std::string& data, std::string& program) override
    {
        data = "/qp/data";
        program = "C:\\QP";
        return true;
    }
    std::unique_ptr<QuotesPlusLibrary> LoadLibrary() override
    {
        ++m_calls.loads;
        // Each load gives a new library on the same maps and counters.
        return std::make_unique<FakeQuotesPlusLibrary>(m_calls, securities, funds);
    }
    bool RunProgram(const std::string& program, const std::vector<std::string>& arguments) override
    {
        m_calls.program = program;
        m_calls.arguments = arguments;
        return true;
    }
    std::map<std::string, std::vector<QuotesPlusRecord>> securities, funds;

private:
    Calls& m_calls;
};

// The source on a clock the test sets; the exchange's zone is the machine's.
class TestQuotesPlus : public CQuotesPlusSource {
public:
    // A reference to the test's pointer, because Make sets it while the base class is still being
    // constructed.
    explicit TestQuotesPlus(FakeInstallation*& installation, Calls& calls)
        : CQuotesPlusSource(Make(installation, calls))
    {
    }
    short Start()
    {
        CDataSourceCallbacks c;
        c.streamUpdate = [](CDataSource*, long) {};
        c.streamingBarDataReady = [](CDataSource*, long) {};
        // The only callback that records anything: ids are appended in the order the source
        // reports them.
        c.historicalBarDataReady = [this](CDataSource*, long id) { ready.push_back(id); };
        c.requestProgress = [](long, float) {};
        c.message = [](short, long, const std::string&, const std::string&) {};
        return Initialise("", "", 1, 1, 1, 2026, c);
    }

    // 18:00 on the last day that Daily asks for, two hours after the 16:00 close.
    DateTime now{2026, 3, 4, 18, 0, 0};
    std::vector<long> ready;

protected:
    bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone) override
    {
        // Any named zone resolves to zeroed data, which is enough because LocalToExchangeTime
        // ignores the zone; an empty name fails.
        zone = {};
        return !name.empty();
    }
    DateTime LocalNow() override { return now; }
    bool LocalToExchangeTime(const DateTime& local, const foundation::TimeZoneInformation&, DateTime& exchange) override
    {
        exchange = local;
        return true;
    }

private:
    // Static because it runs before the base class exists. The raw pointer is taken before
    // ownership moves to the caller and is valid only as long as the installation lives.
    static std::unique_ptr<QuotesPlusInstallation> Make(FakeInstallation*& installation, Calls& calls)
    {
        auto made = std::make_unique<FakeInstallation>(calls);
        installation = made.get();
        return made;
    }
};

// Asks for 2 to 4 March. Kind 3 gets 300-second bars, the other kinds 1.
CHistoryRequestArgs Daily(const std::string& ticker, long id, short periodicity = 0)
{
    CHistoryRequestArgs r = DailyRequest(id, DateTime(2026, 3, 2), DateTime(2026, 3, 4));
    r.ticker = ticker;
    r.periodicityKind = periodicity;
    r.barSeconds = periodicity == 3 ? 300 : 1;
    return r;
}

} // namespace

TEST(QuotesPlusSource, WithoutAnInstallationItIsNotInstalled)
{
    CQuotesPlusSource source;
    EXPECT_FALSE(source.IsInstalled());
    EXPECT_EQ(source.Initialise("", "", 1, 1, 1, 2026, CDataSourceCallbacks{}), kErrQuotesPlusNotInstalled);
    EXPECT_EQ(source.RunDataUpdate(), kErrQuotesPlusNotInstalled);
    // Every backslash is doubled in the result: C:\QP becomes C:\\QP\\qpdl.exe once the literals
    // are unescaped.
    EXPECT_EQ(CQuotesPlusSource::UpdaterPath("C:\\QP"), "C:\\\\QP\\\\qpdl.exe");
}

TEST(QuotesPlusSource, DailyRecordsBecomeTheRequestsBarsOldestFirst)
{
    Calls calls;
    FakeInstallation* installation = nullptr;
    TestQuotesPlus source(installation, calls);
    // Newest first, the reverse of what the request has to deliver; the flag 3 belongs to 4 March.
    installation->securities["ACME"] = {Record(2026, 3, 4, 12, 3), Record(2026, 3, 3, 11), Record(2026, 3, 2, 10)};
    // FUNDX is in the fund map alone, so it can only come from LoadFundSymbol.
    installation->funds["FUNDX"] = {Record(2026, 3, 4, 5)};
    ASSERT_EQ(source.Start(), kOk);
    EXPECT_EQ(source.ProgramPath(), "C:\\\\QP\\\\qpdl.exe");

    ASSERT_EQ(source.RequestHistory(Daily("ACME", 1)), kOk);
    const CHistoryRequest* bars = source.FindHistory(1);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->received, 3);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(bars->bars[0].date, DateTime(2026, 3, 2)));
    EXPECT_DOUBLE_EQ(bars->bars[0].close, 10);
    // The last bar is 4 March: close 12 gives high 12 + 1 = 13, and its flag sits at the same
    // index.
    EXPECT_DOUBLE_EQ(bars->bars[2].high, 13);
    EXPECT_EQ(source.FindRequest(1)->flags[2], 3);
    EXPECT_EQ(source.ready, std::vector<long>{1});

    ASSERT_EQ(source.RequestHistory(Daily("FUNDX", 2)), kOk) << "funds are read with the fund call";
    EXPECT_EQ(source.FindHistory(2)->received, 1);

    struct Refused {
        CHistoryRequestArgs request;
        short code;
    };
    // Periodicity kinds 1 and 3 are refused as unsupported; NONE has a supported kind but no
    // records in either map.
    for (const Refused& r : {Refused{Daily("ACME", 3, 1), kErrQuotesPlusUnsupported},
                             Refused{Daily("ACME", 4, 3), kErrQuotesPlusUnsupported},
                             Refused{Daily("NONE", 5), kErrQuotesPlusUnknownSymbol}})
        EXPECT_EQ(source.RequestHistory(r.request), r.code) << r.request.dataId;
    // Requests 1, 2 and 5 make the three loads; 3 and 4 are refused before the library is loaded.
    EXPECT_EQ(calls.loads, 3) << "the library is loaded around each request that reaches it";
    EXPECT_EQ(calls.done, 3);
    // Holds after the unknown symbol as well, so files that were opened are closed on that path
    // too.
    EXPECT_EQ(calls.opened, calls.closed);
}

TEST(QuotesPlusSource, AnUpdateIsDueAtTheCloseAfterTheLatestBarPlusTheDelay)
{
    Calls calls;
    FakeInstallation* installation = nullptr;
    TestQuotesPlus source(installation, calls);
    installation->securities["ACME"] = {Record(2026, 2, 27, 10)}; // a Friday
    ASSERT_EQ(source.Start(), kOk);
    source.now = DateTime(2026, 3, 2, 16, 29, 59); // Monday
    // The next close after Friday's bar is Monday 16:00, and 30 minutes on top make 16:30:00, so
    // one second earlier is too soon.
    EXPECT_FALSE(source.IsUpdateDue("ACME", StockWeek(), 30));
    source.now = DateTime(2026, 3, 2, 16, 30, 0);
    EXPECT_TRUE(source.IsUpdateDue("ACME", StockWeek(), 30));
    // Without a latest bar there is no close to count from.
    EXPECT_FALSE(source.IsUpdateDue("NONE", StockWeek(), 30));

    EXPECT_EQ(source.RunDataUpdate(), kOk);
    EXPECT_EQ(calls.program, "C:\\\\QP\\\\qpdl.exe");
    EXPECT_EQ(calls.arguments, (std::vector<std::string>{"/go", "/update"}));
}
