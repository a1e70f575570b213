// MetaStock folders made by the test: listing, import into series, re-import from the last date,
// and damaged files that must be refused without reading past their end.

#include "ImportFixture.h"

#include "foundation/text/NumberText.h"
#include "import/metastock/MetaStockFolder.h"
#include "import/request/ImportRequest.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using foundation::DateTime;
using import::metastock::Folder;
using importtest::PortfolioFixture;

// IEEE single to the Microsoft binary format the data files use.
void toMbf(float value, unsigned char out[4])
{
    unsigned char ieee[4];
    std::memcpy(ieee, &value, 4);
    if (value == 0.0F) {
        std::memset(out, 0, 4);
        return;
    }
    const unsigned sign = ieee[3] & 0x80;
    const unsigned exponent = static_cast<unsigned>(((ieee[3] & 0x7F) << 1) | (ieee[2] >> 7)) + 2;
    out[0] = ieee[0];
    out[1] = ieee[1];
    out[2] = static_cast<unsigned char>((ieee[2] & 0x7F) | sign);
    out[3] = static_cast<unsigned char>(exponent);
}

struct FakeSecurity {
    int number;
    std::string name;
    std::string symbol;
    char frame;
    unsigned minutes;
    int fields;                           // 7 daily with open interest, 8 with time
    std::vector<std::vector<float>> rows; // date (yymmdd from 1900), [time], open, high, low, close, volume, [oi]
};

class MetaStockTest : public PortfolioFixture {
protected:
    std::string makeFolder(const std::vector<FakeSecurity>& securities, const std::string& name = "ms")
    {
        const auto folder = m_dir / name;
        std::filesystem::create_directories(folder);
        std::vector<unsigned char> master(53 * (securities.size() + 1), 0);
        master[0] = static_cast<unsigned char>(securities.size());
        for (size_t i = 0; i < securities.size(); ++i) {
            const FakeSecurity& s = securities[i];
            unsigned char* r = master.data() + 53 * (i + 1);
            r[0] = static_cast<unsigned char>(s.number);
            r[3] = static_cast<unsigned char>(s.fields * 4);
            r[4] = static_cast<unsigned char>(s.fields);
            std::memset(r + 7, ' ', 16);
            std::memcpy(r + 7, s.name.data(), std::min<size_t>(16, s.name.size()));
            r[33] = static_cast<unsigned char>(s.frame);
            r[34] = static_cast<unsigned char>(s.minutes & 0xFF);
            r[35] = static_cast<unsigned char>(s.minutes >> 8);
            std::memset(r + 36, ' ', 14);
            std::memcpy(r + 36, s.symbol.data(), std::min<size_t>(14, s.symbol.size()));
            writeData(folder, s);
        }
        std::ofstream(folder / "MASTER", std::ios::binary)
            .write(reinterpret_cast<const char*>(master.data()), static_cast<std::streamsize>(master.size()));
        return (folder / "MASTER").string();
    }
    static void writeData(const std::filesystem::path& folder, const FakeSecurity& s)
    {
        const size_t length = static_cast<size_t>(s.fields) * 4;
        std::vector<unsigned char> data(length * (s.rows.size() + 1), 0);
        data[2] = static_cast<unsigned char>((s.rows.size() + 1) & 0xFF);
        for (size_t i = 0; i < s.rows.size(); ++i)
            for (size_t f = 0; f < s.rows[i].size() && f < static_cast<size_t>(s.fields); ++f)
                toMbf(s.rows[i][f], data.data() + length * (i + 1) + 4 * f);
        std::ofstream(folder / ("F" + std::to_string(s.number) + ".DAT"), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    std::unique_ptr<CImportRequest> importFolder(const std::string& master, bool overwrite = false, bool opens = true)
    {
        auto request = std::make_unique<CImportRequest>(1, &m_db);
        EXPECT_EQ(request->CreateForFiles({master}, overwrite, 0), opens);
        request->SetState(kRequestReady);
        request->Run(0);
        return request;
    }
    std::string bars(const std::string& ticker, std::int32_t period = 0x20001)
    {
        const long id = m_db.FindOrAddSeries(ticker, period, false);
        return id < 1 ? "<no series>"
                      : rows("SELECT round([Date]), [Open], [Close], [Open Interest] FROM [Data Series:" +
                             std::to_string(id) + "] ORDER BY [Date]");
    }
};

const FakeSecurity kIbm = {1,
                           "INTL BUSINESS",
                           "IBM",
                           'D',
                           0,
                           7,
                           {{1030102, 10.3F, 11, 10, 10.5F, 100, 7}, {1030103, 10.5F, 11, 10, 10.75F, 200, 8}}};

TEST_F(MetaStockTest, FolderIsListedWithPeriodsAndUnsupportedSecurities)
{
    const std::string master = makeFolder({kIbm,
                                           {2, "MINUTES CO", "MIN", 'I', 5, 8, {}},
                                           {3, "TICKS CO", "TCK", 'I', 0, 8, {}},
                                           {4, "MONTHLY CO", "MON", 'M', 0, 7, {}}});
    CImportRequest request(1, &m_db);
    request.InitializeTree();
    request.AddFileToList(master, DateTime(0.0), 0);
    ASSERT_TRUE(request.GeneralFile_CreateFileNodesFromList(true));
    const CImportDataTreeNode* folder = request.GetTree()->GetFirstChild();
    EXPECT_EQ(folder->GetDisplayName(), "MetaStock File");
    ASSERT_EQ(folder->GetChildCount(), 4);
    const struct {
        const char* display;
        std::int32_t period;
        int state;
    } expected[] = {{"Intl Business [IBM]", 0x20001, kStateChecked},
                    {"Minutes Co (5 Minute Bars) [MIN]", 0x10005, kStateChecked},
                    {"Ticks Co [Tick data not supported]", 0, kStateNotSupported},
                    {"Monthly Co (Monthly) [MON]", 0x2001E, kStateChecked}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(folder->GetChild(i)->GetDisplayName(), expected[i].display);
        EXPECT_EQ(folder->GetChild(i)->data().periodicity, expected[i].period);
        EXPECT_EQ(folder->GetChild(i)->GetState(), expected[i].state);
    }
    request.SetState(kRequestFinished);
}

TEST_F(MetaStockTest, SecuritiesAreImportedAndReimportedFromTheLastDate)
{
    FakeSecurity ibm = kIbm;
    FakeSecurity msft = {2, "MICROSOFT", "MSFT", 'D', 0, 7, {{1030102, 20, 21, 19, 20, 100, 0}}};
    const std::string master = makeFolder({ibm, msft});
    importFolder(master);
    EXPECT_EQ(bars("IBM"), "37623.0|10.3|10.5|7.0\n37624.0|10.5|10.75|8.0\n") << ::testing::PrintToString(messages());
    EXPECT_EQ(bars("MSFT"), "37623.0|20.0|20.0|0.0\n");

    // IBM gains a bar; MSFT has nothing new, which must not stop IBM's import.
    ibm.rows.push_back({1030106, 11, 12, 10, 11.25F, 300, 9});
    writeData(m_dir / "ms", ibm);
    const auto request = importFolder(master);
    EXPECT_EQ(bars("IBM"), "37623.0|10.3|10.5|7.0\n37624.0|10.5|10.75|8.0\n37627.0|11.0|11.25|9.0\n");
    const CImportDataTreeNode* folder = request->GetTree()->GetFirstChild();
    EXPECT_EQ(folder->GetChild(1)->GetState(), kStateNoNewData);
    EXPECT_EQ(rows("SELECT [Last File Type] FROM [Data] WHERE [Ticker] = 'IBM'"), "256\n");
}

// A damaged first date left out leaves the series' dates on the good records: the file mended and
// imported again without overwrite brings the record in.
TEST_F(MetaStockTest, ARecordMendedAfterADamagedDateComesInOnTheNextImport)
{
    for (const float damaged : {1040102.0F, 1990102.0F}) { // a year late, in the future
        SCOPED_TRACE(damaged);
        FakeSecurity acme = kIbm;
        acme.symbol = damaged < 1500000 ? "LATE" : "AHEAD";
        acme.rows.push_back({1030106, 11, 12, 10, 11.25F, 300, 9});
        FakeSecurity broken = acme;
        broken.rows[0][0] = damaged;
        const std::string master = makeFolder({broken}, acme.symbol);
        importFolder(master);
        EXPECT_EQ(bars(acme.symbol), "37624.0|10.5|10.75|8.0\n37627.0|11.0|11.25|9.0\n");
        writeData(m_dir / acme.symbol, acme);
        importFolder(master);
        EXPECT_EQ(bars(acme.symbol), "37623.0|10.3|10.5|7.0\n37624.0|10.5|10.75|8.0\n37627.0|11.0|11.25|9.0\n");
    }
}

TEST_F(MetaStockTest, DamagedFilesAreRefused)
{
    const std::string master = makeFolder({kIbm});
    Folder folder;
    ASSERT_EQ(folder.Open(master), import::metastock::kOk);
    // A data file cut inside its header record.
    std::filesystem::resize_file(m_dir / "ms" / "F1.DAT", 10);
    long count = 1;
    EXPECT_EQ(folder.CountRecords(1, count), import::metastock::kDamaged);
    std::vector<import::metastock::PriceRecord> records;
    EXPECT_EQ(folder.ReadRecords(1, 0, 0, records), import::metastock::kDamaged);
    EXPECT_TRUE(records.empty());
    // A MASTER record that claims more fields than its records hold.
    std::fstream file(master, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(53 + 3);
    file.put(static_cast<char>(8));
    file.close();
    EXPECT_EQ(folder.Open(master), import::metastock::kBadMaster);
    std::filesystem::resize_file(master, 20);
    EXPECT_EQ(folder.Open(master), import::metastock::kDamaged);
    EXPECT_EQ(folder.Open((m_dir / "none" / "MASTER").string()), import::metastock::kNotFound);
}

// The time field of an intraday record is read only when it is a time of day: a large or
// negative value used to overflow the scaling into the record's time.
TEST_F(MetaStockTest, ATimeFieldThatIsNoTimeOfDayRefusesTheRecords)
{
    struct Case {
        float time;
        import::metastock::Result result;
        std::int32_t readTime;
    };
    const Case cases[] = {{93500, import::metastock::kOk, 935000},  {235959, import::metastock::kOk, 2359000},
                          {3.0e9F, import::metastock::kBadDate, 0}, {-2.5e9F, import::metastock::kBadDate, 0},
                          {-1, import::metastock::kBadDate, 0},     {240000, import::metastock::kBadDate, 0},
                          {126000, import::metastock::kBadDate, 0}, {93575, import::metastock::kBadDate, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const FakeSecurity acme = {1, "ACME", "ACME", 'I', 5, 8, {{1030102, c.time, 10, 11, 9, 10.5F, 100, 0}}};
        Folder folder;
        ASSERT_EQ(folder.Open(makeFolder({acme})), import::metastock::kOk);
        std::vector<import::metastock::PriceRecord> records;
        EXPECT_EQ(folder.ReadRecords(1, 0, 0, records), c.result);
        if (c.result == import::metastock::kOk) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].time, c.readTime);
        }
    }
}

// Records that break the date order of those around them are left out of every read, from the
// first record or from a date on (the read of a re-import), and counted with the first of them
// named between the records kept around it.
TEST_F(MetaStockTest, RecordsBreakingTheDateOrderAreLeftOutOfEveryRead)
{
    FakeSecurity acme = kIbm;
    acme.rows = {{1030102, 10, 11, 9, 10, 100, 0},
                 {1030103, 10, 11, 9, 10, 100, 0},
                 {1020106, 10, 11, 9, 10, 100, 0}, // a year early
                 {1020107, 10, 11, 9, 10, 100, 0}, // and the next one too
                 {1030108, 10, 11, 9, 10, 100, 0}};
    Folder folder;
    ASSERT_EQ(folder.Open(makeFolder({acme})), import::metastock::kOk);
    for (const std::int32_t from : {0, 20030103}) {
        SCOPED_TRACE(from);
        std::vector<import::metastock::PriceRecord> records;
        import::metastock::ReadReport report;
        ASSERT_EQ(folder.ReadRecords(1, from, 0, records, &report), import::metastock::kOk);
        std::vector<std::int32_t> dates;
        for (const auto& record : records)
            dates.push_back(record.date);
        const std::vector<std::int32_t> expected = from == 0 ? std::vector<std::int32_t>{20030102, 20030103, 20030108}
                                                             : std::vector<std::int32_t>{20030103, 20030108};
        EXPECT_EQ(dates, expected);
        EXPECT_EQ(report.unordered, 2);
        EXPECT_EQ(report.firstUnordered, 3);
        EXPECT_EQ(report.unorderedDate, 20020106);
        EXPECT_EQ(report.previousDate, 20030103);
        EXPECT_EQ(report.nextDate, 20030108);
    }
}

// Records out of place: the fewest are set aside so that the rest keep date order, and of those
// the ones whose dates fit between the kept records around them are put back at their dates. Each
// case is held against an exhaustive check of every subset of its records: what is read holds a
// largest subset in date order, and exactly the records outside it were set aside.
TEST_F(MetaStockTest, RecordsOutOfPlaceArePutBackWhereTheirDatesFit)
{
    constexpr float kYearLate = 10000; // yymmdd: a year later
    struct Case {
        const char* name;
        std::vector<float> days; // per record, the day after 2 January 2003 (kYearLate + day: a year later)
        std::vector<int> read;   // the records read (from 0), in the order read
        long leftOut = 0;        // the first of them named (from 1, 0: none), between these days
        long firstLeftOut = 0;
        std::pair<float, float> around = {0, 0};
        long farPast = 0; // the last record named as far past the rest (from 1)
    };
    const Case cases[] = {
        {"in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"two swapped", {0, 1, 3, 2, 4, 5, 6, 7, 8, 9}, {0, 1, 3, 2, 4, 5, 6, 7, 8, 9}},
        {"three rotated", {0, 1, 2, 3, 6, 4, 5, 7, 8, 9}, {0, 1, 2, 3, 5, 6, 4, 7, 8, 9}},
        {"three rotated the other way", {0, 1, 2, 3, 5, 6, 4, 7, 8, 9}, {0, 1, 2, 3, 6, 4, 5, 7, 8, 9}},
        {"the first three rotated", {2, 0, 1, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 0, 3, 4, 5, 6, 7, 8, 9}},
        {"the last three rotated", {0, 1, 2, 3, 4, 5, 6, 9, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 8, 9, 7}},
        {"the last two swapped", {0, 1, 2, 3, 4, 5, 6, 7, 9, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 8}},
        {"one moved three places", {0, 1, 5, 2, 3, 4, 6, 7, 8, 9}, {0, 1, 3, 4, 5, 6, 7, 8, 9}, 1, 3, {1, 2}},
        {"one moved far ahead", {0, 8, 1, 2, 3, 4, 5, 6, 7, 9}, {0, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, {0, 1}},
        {"one moved far back", {0, 2, 3, 4, 5, 6, 7, 8, 1, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 9}, 1, 9, {8, 9}},
        // A date twice: both are read, the one earlier in the file first (the import keeps it).
        {"a date twice, side by side", {0, 1, 2, 2, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a date twice, the second one place late", {0, 1, 2, 4, 2, 5, 6, 7, 8, 9}, {0, 1, 2, 4, 3, 5, 6, 7, 8, 9}},
        {"a date twice, the second far late",
         {0, 1, 2, 3, 4, 5, 6, 7, 1, 9},
         {0, 1, 2, 3, 4, 5, 6, 7, 9},
         1,
         9,
         {7, 9}},
        {"a damaged date a year late",
         {0, 1, 2, 3, kYearLate + 4, 5, 6, 7, 8, 9},
         {0, 1, 2, 3, 5, 6, 7, 8, 9},
         1,
         5,
         {3, 5}},
        {"three rotated beside a damaged date",
         {0, 1, kYearLate + 2, 3, 6, 4, 5, 7, 8, 9},
         {0, 1, 3, 5, 6, 4, 7, 8, 9},
         1,
         3,
         {1, 3}},
        {"the last one a year late",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, kYearLate + 9},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         0,
         0,
         {0, 0},
         10},
        {"the last one a year late, two before it swapped",
         {0, 1, 2, 3, 4, 5, 6, 8, 7, kYearLate + 9},
         {0, 1, 2, 3, 4, 5, 6, 8, 7, 9},
         0,
         0,
         {0, 0},
         10},
    };
    const auto dateOf = [](float day) { return static_cast<std::int32_t>(day) + 20030102; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecurity acme = {1, "ACME", "ACME", 'D', 0, 7, {}};
        for (size_t i = 0; i < c.days.size(); ++i) // the close names the record
            acme.rows.push_back({1030102 + c.days[i], 10, 11, 9, static_cast<float>(i), 100, 0});
        Folder folder;
        ASSERT_EQ(folder.Open(makeFolder({acme}, "order")), import::metastock::kOk);
        std::vector<import::metastock::PriceRecord> records;
        import::metastock::ReadReport report;
        ASSERT_EQ(folder.ReadRecords(1, 0, 0, records, &report), import::metastock::kOk);
        std::vector<int> read;
        for (const auto& record : records)
            read.push_back(static_cast<int>(record.close));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(report.unordered, c.leftOut);
        EXPECT_EQ(report.firstUnordered, c.firstLeftOut);
        if (c.leftOut > 0) {
            EXPECT_EQ(report.previousDate, dateOf(c.around.first));
            EXPECT_EQ(report.nextDate, dateOf(c.around.second));
        }
        EXPECT_EQ(report.farPast, c.farPast);
        if (c.farPast > 0) {
            EXPECT_EQ(report.farPastDate, dateOf(c.days.back()));
        }
        for (size_t k = 1; k < records.size(); ++k)
            EXPECT_LE(records[k - 1].date, records[k].date) << k;
        // Every subset of the records: the largest in date order, and whether what was read holds one.
        const size_t n = c.days.size();
        size_t largest = 0;
        bool held = false;
        for (unsigned mask = 1; mask < (1u << n); ++mask) {
            float lastDay = -1;
            bool ordered = true;
            bool inRead = true;
            for (size_t i = 0; i < n && ordered; ++i) {
                if ((mask & (1u << i)) == 0)
                    continue;
                ordered = c.days[i] >= lastDay;
                lastDay = c.days[i];
                inRead = inRead && std::find(read.begin(), read.end(), static_cast<int>(i)) != read.end();
            }
            const auto size = static_cast<size_t>(__builtin_popcount(mask));
            if (!ordered || size < largest)
                continue;
            held = (size > largest ? false : held) || inRead;
            largest = size;
        }
        EXPECT_TRUE(held);
        EXPECT_EQ(static_cast<size_t>(report.placed + report.unordered), n - largest);
    }
}

TEST_F(MetaStockTest, DatesAndPricesConvert)
{
    EXPECT_EQ(CUDBImportDataTable::DateFromMetaStock(20030102, 0), DateTime(2003, 1, 2));
    EXPECT_EQ(CUDBImportDataTable::DateFromMetaStock(20030102, 9 * 100000 + 35 * 1000), DateTime(2003, 1, 2, 9, 35, 0));
    std::int32_t date = 0, time = 0;
    CUDBImportDataTable::DateToMetaStock(DateTime(2003, 1, 2, 9, 35, 0), date, time);
    EXPECT_EQ(date, 20030102);
    EXPECT_EQ(time, 935000);
    EXPECT_EQ(MetaStockFloatToDouble(10.3F), 10.3);
    EXPECT_EQ(MetaStockFloatToDouble(1.1F), 1.1);
    EXPECT_EQ(MetaStockFloatToDouble(-2.5F), -2.5);
}

// Thirty daily bars of ACME (7 fields) from 2 January 2003, closes 10.25, 10.5, ...
FakeSecurity ThirtyBars(const std::string& symbol)
{
    FakeSecurity s = {1, symbol, symbol, 'D', 0, 7, {}};
    for (int i = 0; i < 30; ++i)
        s.rows.push_back(
            {static_cast<float>(1030102 + i), 10, 11, 9, 10.25F + 0.25F * static_cast<float>(i % 4), 100, 0});
    return s;
}

// The security with a time field (records of 32 bytes), each bar at midnight.
FakeSecurity WithTimeField(FakeSecurity s)
{
    s.fields = 8;
    for (auto& row : s.rows)
        row.insert(row.begin() + 1, 0.0F);
    return s;
}

using Securities = std::function<std::vector<FakeSecurity>()>;

// The folder of one security of thirty bars, the records at the given places (from 0) dated anew.
Securities OnlySecurity(const std::string& symbol, const std::vector<std::pair<size_t, float>>& dates = {})
{
    return [symbol, dates] {
        FakeSecurity s = ThirtyBars(symbol);
        for (const auto& [row, date] : dates)
            s.rows[row][0] = date;
        return std::vector<FakeSecurity>{s};
    };
}

// The folder of one security of thirty bars whose records at first and first + 1 trade dates.
Securities Swapped(const std::string& symbol, size_t first)
{
    return [symbol, first] {
        FakeSecurity s = ThirtyBars(symbol);
        std::swap(s.rows[first][0], s.rows[first + 1][0]);
        return std::vector<FakeSecurity>{s};
    };
}

// The folder of two securities of thirty bars, the first in F1.DAT, the second in the data file
// numbered secondNumber (1: the same file listed twice).
Securities TwoSecurities(const std::string& first, const std::string& second, int secondNumber = 2)
{
    return [first, second, secondNumber] {
        FakeSecurity other = ThirtyBars(second);
        other.number = secondNumber;
        return std::vector<FakeSecurity>{ThirtyBars(first), other};
    };
}

// Writes the 16-bit count at offset of the file's header.
void setHeaderCount(const std::filesystem::path& file, std::streamoff offset, int count)
{
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.put(static_cast<char>(count & 0xFF));
    out.put(static_cast<char>(count >> 8));
}

// Folders the way users meet them: what each stores and what the messages say of it.
TEST_F(MetaStockTest, DamagedAndUnusualFoldersStoreWhatIsGoodAndSayWhatIsNot)
{
    struct Case {
        const char* name;
        Securities securities;
        std::function<void(const std::filesystem::path& folder)> damage; // after the folder is written
        const char* ticker;
        long bars; // stored in the ticker's series (-1: no series, -2: none as the folder does not open)
        std::vector<std::string> messages; // the request's messages, in order
        const char* absent = nullptr;      // a ticker of the folder that gets no series
        // When given, the series holds exactly the first security's records (date and close) less
        // these (numbered from 1), in date order.
        std::optional<std::vector<size_t>> leftOut = std::nullopt;
    };
    const std::string cutFile = "F1.DAT is cut short: it ends inside record 10 of the 30 its header lists. The 9 "
                                "whole records before the cut were read.";
    const std::string remainder = "MetaStock File - The remainder of the import was successful.";
    const Case cases[] = {
        {"cut",
         OnlySecurity("CUT"),
         [](const std::filesystem::path& folder) { std::filesystem::resize_file(folder / "F1.DAT", 28 * 10 + 5); },
         "CUT",
         9,
         {cutFile, remainder}},
        {"cut on a record boundary",
         OnlySecurity("EVEN"),
         [](const std::filesystem::path& folder) { std::filesystem::resize_file(folder / "F1.DAT", 28 * 21); },
         "EVEN",
         20,
         {"F1.DAT is cut short: it ends after record 20 of the 30 its header lists. The 20 records before the cut "
          "were read.",
          remainder}},
        {"stray bytes after the last record",
         OnlySecurity("STRAY"),
         [](const std::filesystem::path& folder) {
             std::ofstream(folder / "F1.DAT", std::ios::binary | std::ios::app).write("\x01\x02\x03\x04\x05", 5);
         },
         "STRAY",
         30,
         {"F1.DAT holds 5 stray bytes after the 30 records its header lists. The records were read, the stray "
          "bytes left out.",
          remainder}},
        // A damaged data file of one security says nothing about the others of the folder.
        {"cut inside the header record",
         TwoSecurities("HEAD", "WHOLE"),
         [](const std::filesystem::path& folder) { std::filesystem::resize_file(folder / "F1.DAT", 10); },
         "WHOLE",
         30,
         {"MetaStock File - Head [HEAD] (HEAD) - The data file F1.DAT of this security is cut short inside its header "
          "record: nothing of it was imported.",
          remainder}},
        {"empty data file",
         TwoSecurities("NONE", "FULL"),
         [](const std::filesystem::path& folder) { std::filesystem::resize_file(folder / "F1.DAT", 0); },
         "FULL",
         30,
         {"MetaStock File - None [NONE] (NONE) - The data file F1.DAT of this security is empty: nothing of it was "
          "imported.",
          remainder}},
        {"cut after the header record",
         TwoSecurities("BARE", "ALSO"),
         [](const std::filesystem::path& folder) { std::filesystem::resize_file(folder / "F1.DAT", 28); },
         "ALSO",
         30,
         {"MetaStock File - Bare [BARE] (BARE) - The data file F1.DAT of this security is cut short after its header "
          "record: none of the 30 records the header lists is in it, and nothing of it was imported.",
          remainder}},
        {"five fields",
         [] {
             FakeSecurity s = {1, "FIVE", "FIVE", 'D', 0, 5, {}};
             for (int i = 0; i < 12; ++i)
                 s.rows.push_back({static_cast<float>(1030102 + i), 11, 9, 10.5F - 0.25F * static_cast<float>(i % 3),
                                   static_cast<float>(100 + i)});
             return std::vector<FakeSecurity>{s};
         },
         {},
         "FIVE",
         12,
         {"MetaStock File - Import successful."}},
        {"bad date",
         OnlySecurity("BADD", {{3, 1030231}}), // 31 February
         {},
         "BADD",
         -1,
         {"MetaStock File - Badd [BADD] (BADD) - The MetaStock file library returned invalid date information for this "
          "stock. Record 4 of F1.DAT holds no valid date (1030231)."}},
        {"short master record",
         [] {
             FakeSecurity s = ThirtyBars("SHORT");
             s.fields = 3;
             return std::vector<FakeSecurity>{s};
         },
         {},
         "SHORT",
         -2,
         {"MetaStock File - MetaStock directory could not be opened.  Reason: The MASTER record of F1.DAT (SHORT) "
          "lists 3 fields; a security has 5 to 8."}},
        {"missing data file",
         TwoSecurities("HERE", "GONE"),
         [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "F2.DAT"); },
         "HERE",
         30,
         {"MetaStock File - Gone [GONE] (GONE) - The data file F2.DAT of this security is missing from the MetaStock "
          "folder: nothing of it was imported.",
          remainder}},
        // What no header lists is no one's data: it is left out, and said.
        {"data file holding more records than its header lists",
         OnlySecurity("MORE"),
         [](const std::filesystem::path& folder) { setHeaderCount(folder / "F1.DAT", 2, 11); },
         "MORE",
         10,
         {"F1.DAT holds 20 records after the 10 records its header lists. The listed records were read; the rest, "
          "which the header does not list, was left out.",
          remainder}},
        {"data file listed twice",
         TwoSecurities("ONCE", "TWICE", 1),
         {},
         "ONCE",
         30,
         {"MetaStock File - The MASTER file lists F1.DAT a second time, in record 2 as TWICE (first as ONCE); the "
          "second listing was left out.",
          remainder},
         "TWICE"},
        {"one data file listed with records of 32 and of 20 bytes",
         [] {
             return std::vector<FakeSecurity>{WithTimeField(ThirtyBars("LONGREC")),
                                              {1, "SHORTREC", "SHORTREC", 'D', 0, 5, {}}};
         },
         // The listings wrote the file in turn: it is the first one's.
         [](const std::filesystem::path& folder) { writeData(folder, WithTimeField(ThirtyBars("LONGREC"))); },
         "LONGREC",
         30,
         {"MetaStock File - The MASTER file lists F1.DAT a second time, in record 2 as SHORTREC (first as LONGREC); "
          "the second listing was left out.",
          remainder},
         "SHORTREC"},
        {"MASTER header listing 5 securities of 2",
         TwoSecurities("FIVEA", "FIVEB"),
         [](const std::filesystem::path& folder) { setHeaderCount(folder / "MASTER", 0, 5); },
         "FIVEA",
         30,
         {"MetaStock File - The MASTER file is cut short: it ends after record 2 of the 5 its header lists. The 2 "
          "securities before the cut were read.",
          remainder}},
        {"MASTER header listing 1 security of 2",
         TwoSecurities("ONLY", "LEFT"),
         [](const std::filesystem::path& folder) { setHeaderCount(folder / "MASTER", 0, 1); },
         "ONLY",
         30,
         {"MetaStock File - The MASTER file holds 1 security after the 1 its header lists; it was left out: F2.DAT "
          "(LEFT).",
          remainder},
         "LEFT"},
        {"stray bytes after the MASTER records",
         OnlySecurity("MSTRAY"),
         [](const std::filesystem::path& folder) {
             std::ofstream(folder / "MASTER", std::ios::binary | std::ios::app)
                 .write("\x01\x02\x03\x04\x05\x06\x07", 7);
         },
         "MSTRAY",
         30,
         {"MetaStock File - The MASTER file holds 7 stray bytes after its 1 record; they were left out.", remainder}},
        // One damaged date costs its own record, wherever it lies: not those after it.
        {"record dated a year early",
         OnlySecurity("EARLY", {{10, 1020112}}), // 2002-01-12 among the days of January 2003
         {},
         "EARLY",
         29,
         {"In F1.DAT, record 11 is dated 2002-01-12, out of order between 2003-01-11 and 2003-01-13 of the records "
          "around it; it was left out, as the file keeps its records in date order.",
          remainder},
         nullptr,
         std::vector<size_t>{11}},
        {"first record dated a year late",
         OnlySecurity("LATE1", {{0, 1040102}}),
         {},
         "LATE1",
         29,
         {"In F1.DAT, record 1 is dated 2004-01-02, after 2003-01-03 of the record that follows it; it was left out, "
          "as the file keeps its records in date order.",
          remainder},
         nullptr,
         std::vector<size_t>{1}},
        {"middle record dated a year late",
         OnlySecurity("LATE20", {{19, 1040121}}),
         {},
         "LATE20",
         29,
         {"In F1.DAT, record 20 is dated 2004-01-21, out of order between 2003-01-20 and 2003-01-22 of the records "
          "around it; it was left out, as the file keeps its records in date order.",
          remainder},
         nullptr,
         std::vector<size_t>{20}},
        {"last record dated years early",
         OnlySecurity("EARLY30", {{29, 980615}}),
         {},
         "EARLY30",
         29,
         {"In F1.DAT, record 30 is dated 1998-06-15, before 2003-01-30 of the record ahead of it; it was left out, "
          "as the file keeps its records in date order.",
          remainder},
         nullptr,
         std::vector<size_t>{30}},
        // Neighbours that only trade places are put back in order, each bar on its own date.
        {"neighbours swapped",
         Swapped("SWAP", 9),
         {},
         "SWAP",
         30,
         {"MetaStock File - Import successful."},
         nullptr,
         std::vector<size_t>{}},
        {"last two records swapped",
         Swapped("SWAPEND", 28),
         {},
         "SWAPEND",
         30,
         {"MetaStock File - Import successful."},
         nullptr,
         std::vector<size_t>{}},
        // Records 10 to 12 written as 12, 10, 11: each is put back at its date.
        {"three records rotated",
         [] {
             FakeSecurity s = ThirtyBars("ROTATE");
             std::rotate(s.rows.begin() + 9, s.rows.begin() + 11, s.rows.begin() + 12);
             return std::vector<FakeSecurity>{s};
         },
         {},
         "ROTATE",
         30,
         {"MetaStock File - Import successful."},
         nullptr,
         std::vector<size_t>{}},
        {"three records rotated the other way",
         [] {
             FakeSecurity s = ThirtyBars("ROTATEB");
             std::rotate(s.rows.begin() + 9, s.rows.begin() + 10, s.rows.begin() + 12);
             return std::vector<FakeSecurity>{s};
         },
         {},
         "ROTATEB",
         30,
         {"MetaStock File - Import successful."},
         nullptr,
         std::vector<size_t>{}},
        // A last record a year past the rest is kept (its date may be true), and named.
        {"last record dated a year late",
         OnlySecurity("LATE30", {{29, 1040131}}),
         {},
         "LATE30",
         30,
         {"In F1.DAT, the last record, record 30, is dated 2004-01-31, far past 2003-01-30 of the record before it; "
          "it was kept. If its date is wrong, mend the file and import it with overwrite: an import without "
          "overwrite reads on from the series' last date.",
          remainder},
         nullptr,
         std::vector<size_t>{}},
        // Next to the last record a late date would pass for a swap but for its distance.
        {"last but one record dated a year late",
         OnlySecurity("LATE29", {{28, 1040130}}),
         {},
         "LATE29",
         29,
         {"In F1.DAT, record 29 is dated 2004-01-30, out of order between 2003-01-29 and 2003-01-31 of the records "
          "around it; it was left out, as the file keeps its records in date order.",
          remainder},
         nullptr,
         std::vector<size_t>{29}},
        // A day still to come would become the series' last update, from which the next import reads.
        {"record dated in the future",
         OnlySecurity("FUTURE", {{29, 1990102}}), // 2099-01-02
         {},
         "FUTURE",
         29,
         {"In F1.DAT, record 30 is dated 2099-01-02, later than today; it was left out.", remainder},
         nullptr,
         std::vector<size_t>{30}},
        {"two records far from their neighbours",
         OnlySecurity("TWOFAR", {{4, 1040107}, {14, 1010117}}),
         {},
         "TWOFAR",
         28,
         {"2 records of F1.DAT break the date order of the records around them and were left out (the first: "
          "record 5 is dated 2004-01-07, out of order between 2003-01-05 and 2003-01-07 of the records around it), "
          "as the file keeps its records in date order.",
          remainder},
         nullptr,
         std::vector<size_t>{5, 15}},
        {"two records dated in the future",
         OnlySecurity("FUTURES", {{0, 1990102}, {29, 1990103}}),
         {},
         "FUTURES",
         28,
         {"2 records of F1.DAT are dated later than today and were left out (the first: record 1 is dated "
          "2099-01-02).",
          remainder},
         nullptr,
         std::vector<size_t>{1, 30}},
        {"prices no market has",
         [] {
             FakeSecurity s = ThirtyBars("NEG");
             s.rows[5][4] = -10.5F;
             s.rows[6][2] = -1;
             return std::vector<FakeSecurity>{s};
         },
         {},
         "NEG",
         28,
         {"2 bars of NEG held a price or volume no market can have and were not imported.",
          "MetaStock File - Import successful."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string master = makeFolder(c.securities(), c.ticker);
        if (c.damage)
            c.damage(m_dir / c.ticker);
        const size_t before = messages().size();
        importFolder(master, false, c.bars != -2);
        const std::vector<std::string> all = messages();
        const std::vector<std::string> shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(shown, c.messages) << testing::PrintToString(shown);
        if (c.absent) {
            EXPECT_LT(m_db.FindOrAddSeries(c.absent, 0x20001, false), 1) << c.absent;
        }
        const long id = m_db.FindOrAddSeries(c.ticker, 0x20001, false);
        if (c.bars < 0) {
            EXPECT_LT(id, 1) << "no series";
            continue;
        }
        ASSERT_GT(id, 0);
        EXPECT_EQ(rows("SELECT count(*) FROM [Data Series:" + std::to_string(id) + "]"), std::to_string(c.bars) + "\n");
        if (c.leftOut) {
            std::vector<std::pair<long, std::string>> kept;
            const FakeSecurity first = c.securities().front();
            for (size_t i = 0; i < first.rows.size(); ++i) {
                if (std::find(c.leftOut->begin(), c.leftOut->end(), i + 1) != c.leftOut->end())
                    continue;
                const auto date = static_cast<std::int32_t>(first.rows[i][0]) + 19000000;
                const auto day =
                    static_cast<long>(std::lround(CUDBImportDataTable::DateFromMetaStock(date, 0).Value()));
                kept.emplace_back(day, rows("SELECT round(" + foundation::FormatRoundTrip(first.rows[i][4]) + ", 2)"));
            }
            std::sort(kept.begin(), kept.end());
            std::string expected;
            for (const auto& [day, close] : kept)
                expected += std::to_string(day) + "|" + close;
            EXPECT_EQ(rows("SELECT CAST(round([Date]) AS INTEGER), round([Close], 2) FROM [Data Series:" +
                           std::to_string(id) + "] ORDER BY [Date]"),
                      expected);
            continue;
        }
        EXPECT_EQ(
            rows("SELECT round([Close], 2) FROM [Data Series:" + std::to_string(id) + "] ORDER BY [Date] LIMIT 2"),
            c.bars == 12 ? "10.5\n10.25\n" : "10.25\n10.5\n");
    }
}

} // namespace
