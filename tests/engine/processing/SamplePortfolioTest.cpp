// The sample portfolio the build makes: a new work directory, made the way the first start makes
// the default one, receives it; its series are the fictitious ones of "Sample Data", noted as
// sample data, and its computed fields (moving average, RSI, crossover system) compute from the
// seed's library without an error message.

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "engine/EngineServices.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "support/FakeServices.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The application of a first start in its default work directory: series locks granted only for
// a real series.
class FirstStartApp : public testsupport::FakeServices {
public:
    // Takes over as the application's services for as long as the object lives and remembers
    // whichever were there before, so that the destructor can put them back.
    FirstStartApp() { m_previous = foundation::InstallAppServices(this); }
    ~FirstStartApp() override { foundation::InstallAppServices(m_previous); }
    // SetUp gives this the same path as the work directory, which makes the test's directory count
    // as the default one.
    std::string GetDefaultWorkDirectory() const override { return m_defaultWork; }
    // Answers 0 for a lock that is granted and 1 for one refused, so an id of zero or below gets
    // no lock.
    int LockSeriesForRead(long long dataId) override { return dataId > 0 ? 0 : 1; }
    int LockSeriesForWrite(long long dataId) override { return dataId > 0 ? 0 : 1; }

    std::string m_defaultWork;

private:
    foundation::AppServices* m_previous = nullptr;
};

// A copy of the columns the test needs, so that the fields can be processed after the record set
// is closed, while their rows are being rewritten.
struct FieldRow {
    long id = 0;
    long dataId = 0;
    std::string name;
    long definition = 0;
    short processing = 0;
};

// Lays out an installation and an empty work directory under a temporary root, then opens the
// function database through a pool as a first start would. The portfolio is left for the test to
// open, after it has checked that the file arrived.
class SamplePortfolio : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path data = testsupport::BuildDataDir();
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's directories.
        m_root = fs::temp_directory_path() / ("orvanta-sample-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_root / "install/Seed");
        fs::create_directories(m_root / "work");
        // The sample goes into the installation's seed directory and not into the work directory,
        // where it has to appear by the program's own doing.
        for (const char* file : {CMDBDatabase::kSeedFileName, CMDBDatabase::kSamplePortfolioFileName})
            fs::copy_file(data / "Seed" / file, m_root / "install/Seed" / file);
        fs::copy_file(data / "BWVQSym.mdb", m_root / "install/BWVQSym.mdb");
        m_app.SetInstallDirectory((m_root / "install").string() + "/");
        m_app.SetWorkDirectory((m_root / "work").string() + "/");
        m_app.m_defaultWork = (m_root / "work").string() + "/";
        // The directories are set before the pool exists and before the first database is opened,
        // because that is when the work directory is filled.
        m_pool = std::make_unique<CDatabaseManager>();
        m_functions = m_pool->AcquireFunctionDatabase("T", kAcquireValidate | kMDBOpenCreate);
        ASSERT_NE(m_functions, nullptr);
        // The services receive the pool by reference, so TearDown removes them before it destroys
        // the pool.
        engine::InstallEngineServices(*m_pool);
    }
    void TearDown() override
    {
        // The order matters: the services go first, the databases are returned while the pool is
        // still there, and the files are deleted once the pool is gone. The null checks cover a
        // SetUp or a test that stopped before a database was opened.
        engine::RemoveEngineServices();
        if (m_portfolio)
            m_pool->ReleaseDatabase("T", m_portfolio);
        if (m_functions)
            m_pool->ReleaseDatabase("T", m_functions);
        m_pool.reset();
        fs::remove_all(m_root);
    }

    std::string Messages() const
    {
        std::string text;
        for (const auto& m : m_app.Messages())
            text += m.text + "\n";
        return text;
    }

    // Fields without a function definition or without a series are left out. Sorting by id gives
    // the same order on each call, and calling again after processing reads the new codes.
    std::vector<FieldRow> ComputedFields()
    {
        std::vector<FieldRow> rows;
        CUDBFieldsSet set(m_portfolio);
        set.SetSortOrder(CUDBFieldsTable::kFieldID);
        set.Open(kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_functionDefID != 0 && set.m_dataID != 0)
                rows.push_back({set.m_fieldID, set.m_dataID, set.m_name, set.m_functionDefID, set.m_processingType});
        return rows;
    }

    // The values of a series column, oldest first; missing cells left out.
    std::vector<double> Column(long dataId, const std::string& column)
    {
        // Reads the series table by plain SQL, past the record sets under test. The names are
        // quoted because they contain spaces and a colon, as in "SMA 20".
        std::vector<double> values;
        platform::SqliteStatement statement(m_portfolio->Connection()->Handle(),
                                            "SELECT \"" + column + "\" FROM \"Data Series:" + std::to_string(dataId) +
                                                "\" ORDER BY \"Date\"");
        // A cell counts as missing when it is NULL or holds the missing marker. Dropping both
        // makes the size of the result the number of bars that have a value, which the warm-up
        // checks rely on.
        while (statement.Step())
            if (statement.ColumnType(0) != SQLITE_NULL && !foundation::IsMissing(statement.ColumnDouble(0)))
                values.push_back(statement.ColumnDouble(0));
        return values;
    }

    // Declared first, so it is built before the pool and destroyed after it, and the services stay
    // installed for the pool's whole life.
    FirstStartApp m_app;
    fs::path m_root;
    std::unique_ptr<CDatabaseManager> m_pool;
    // Both databases are borrowed from the pool and go back to it in TearDown.
    CMDBDatabase* m_functions = nullptr;
    CUDBDatabase* m_portfolio = nullptr;
};

} // namespace

TEST_F(SamplePortfolio, TheFirstStartPreloadsItAndItsFieldsCompute)
{
    // Checked before the portfolio is opened, so the file can only have come from SetUp's first
    // start.
    ASSERT_TRUE(fs::exists(m_root / "work" / CMDBDatabase::kSamplePortfolioFileName)) << "preloaded";
    m_portfolio = m_pool->AcquirePortfolioDatabase("T", kAcquireValidate | CUDBDatabase::kOpenAllowUpgrade);
    ASSERT_NE(m_portfolio, nullptr) << Messages();

    // The groups and their series.
    std::map<std::string, long> groups;
    {
        CUDBGroupsSet set(m_portfolio);
        set.Open(kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            groups[set.m_name] = set.m_groupID;
    }
    for (const char* name : {"Stocks", "Indices", "FX"})
        EXPECT_TRUE(groups.count(name)) << name;
    std::map<long, std::string> series;
    {
        CUDBDataSet set(m_portfolio);
        set.Open(kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            series[set.m_dataId] = set.m_name;
    }
    // Fatal, because the number of computed fields expected further down is worked out from six
    // series.
    ASSERT_EQ(series.size(), 6u);
    std::set<long> noted;
    {
        CUDBNotesSet set(m_portfolio);
        set.Open(kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_text.find("Sample data") != std::string::npos)
                noted.insert(set.m_dataId);
    }
    for (const auto& [id, name] : series) {
        SCOPED_TRACE(name);
        EXPECT_NE(name.find("(sample data)"), std::string::npos);
        EXPECT_TRUE(noted.count(id)) << "its notes say it is sample data";
        // Around 250 trading days a year make some 750 bars in three years; 700 leaves room for
        // holidays.
        EXPECT_GT(Column(id, "Close").size(), 700u) << "three years of daily bars";
    }

    // One small prediction waits for its training (which needs the engine libraries of the
    // installation; the program's run under Xvfb trains it).
    {
        CUDBFieldsSet set(m_portfolio);
        set.SetFilterEquals(CUDBFieldsTable::kName, foundation::DbValue(std::string("Close Prediction")));
        set.Open(kDaoReadOnly);
        ASSERT_FALSE(set.IsEOF()) << "a prediction";
        EXPECT_NE(set.m_originFlags & kOriginPrediction, 0u);
        EXPECT_EQ(set.m_processingType, kProcessTrain);
        // An unknown id would add an empty name to the map, which fails the comparison.
        EXPECT_EQ(series[set.m_dataID], "Sample Composite Index (sample data)");
    }

    // Every computed field is waiting for its first computation, which succeeds.
    const std::vector<FieldRow> fields = ComputedFields();
    ASSERT_EQ(fields.size(), 6u * 2 + 3) << "an average and an RSI per series, a system per stock";
    // Drops whatever the opening posted, so the check after the loop is about the computations
    // alone.
    m_app.ClearMessages();
    for (const FieldRow& field : fields) {
        SCOPED_TRACE(series[field.dataId] + ": " + field.name);
        EXPECT_NE(field.processing, 0) << "pending";
        std::int32_t wait = 0;
        EXPECT_EQ(engine::ProcessField(*m_portfolio, static_cast<std::int32_t>(field.id), 7, wait),
                  engine::kProcessDone);
    }
    EXPECT_EQ(Messages(), "") << "no message";

    // The list is read again, since the copies above still hold the codes from before the
    // processing.
    for (const FieldRow& field : ComputedFields()) {
        SCOPED_TRACE(series[field.dataId] + ": " + field.name);
        EXPECT_EQ(field.processing, 0) << "nothing left pending";
        const std::vector<double> closes = Column(field.dataId, "Close");
        const std::vector<double> values = Column(field.dataId, field.name);
        if (field.name == "SMA 20") {
            // An average of 20 has no value for the first 19 bars: 750 closes would give 731
            // values.
            ASSERT_EQ(values.size(), closes.size() - 19) << "from the 20th bar";
            double sum = 0;
            for (std::size_t i = closes.size() - 20; i < closes.size(); ++i)
                sum += closes[i];
            // The tolerance grows with the prices: twenty closes near 100 sum to 2000 and allow
            // 0.000002.
            EXPECT_NEAR(values.back(), sum / 20, 1e-9 * sum);
        } else if (field.name == "RSI 14") {
            // Fourteen changes need fifteen closes, which leaves the first 14 bars empty.
            EXPECT_EQ(values.size(), closes.size() - 14) << "from the 15th bar";
            for (double v : values)
                EXPECT_TRUE(v >= 0 && v <= 100) << v;
        } else {
            // The system's signals: entries and exits, and holding between them.
            std::set<double> signals(values.begin(), values.end());
            EXPECT_TRUE(signals.count(1.0) && signals.count(-1.0)) << "it trades both ways";
            for (double v : signals)
                EXPECT_TRUE(v == 1.0 || v == -1.0 || v == 0.3 || v == -0.3 || v == 0.0) << v;
            // Its signal analysis (the trades it would have made) is done with it.
            platform::SqliteStatement analysis(m_portfolio->Connection()->Handle(),
                                               "SELECT count(*) FROM \"Field Signal Analysis\" WHERE \"Field ID\" = " +
                                                   std::to_string(field.id));
            // A count gives one row even when nothing matches, so the step succeeds either way and
            // the number tells whether the analysis was stored.
            ASSERT_TRUE(analysis.Step());
            EXPECT_GT(analysis.ColumnInt64(0), 0);
        }
    }
}
