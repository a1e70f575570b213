// The portfolio file's size check and compact reminder that the pool's portfolio opener answers.

#include "database/pool/DatabaseManagerPortfolioOpener.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "foundation/AppServices.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// A portfolio whose space usage the test chooses; its settings are real rows.
class SizedPortfolio : public CUDBDatabase {
public:
    // Answers from the two fields without measuring a file, so a case can claim nearly 2GB without
    // writing it. The reclaimable bytes come back both through reclaim and as the return value.
    std::uint64_t GetSpaceUsage(std::uint64_t& reclaim, std::uint64_t& size, double& ratio) override
    {
        reclaim = m_reclaimable;
        size = m_fileSize;
        ratio = 0;
        return reclaim;
    }
    std::uint64_t m_reclaimable = 0;
    std::uint64_t m_fileSize = 0;
};

class PortfolioSize : public ::testing::Test {
protected:
    // Two random numbers name the folder, so runs side by side do not share a file. The settings
    // table is made here because every case stores and reads the reminder date as a row.
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-udbsize-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
        m_db.Create((m_dir / "BWVQPort.mdb").string());
        CUDBSettingsTable settings(&m_db);
        ASSERT_TRUE(settings.OpenOrCreate(true, 0));
        settings.Close();
    }
    void TearDown() override
    {
        m_db.Close();
        fs::remove_all(m_dir);
    }

    // Declared before m_db, so the services are installed before the database is built and are
    // removed only after it is gone.
    testsupport::InstalledFakeServices m_app;
    fs::path m_dir;
    SizedPortfolio m_db;
};

// The clock passed to the check. The stored dates in the cases count back from it: 1,800,000,000
// less 1,799,999,990 is a reminder 10 seconds old.
constexpr double kNow = 1'800'000'000;
constexpr const char* kKey = "Remind Compact Last Date";

TEST_F(PortfolioSize, CompactIsAdvisedByReclaimableSpaceFileSizeAndInterval)
{
    const std::string warn15 =
        "The portfolio database is larger than 1.5GB. The largest it can be is 2GB. Please compact the portfolio soon.";
    const std::string warn2 =
        "The portfolio database is about to reach the 2GB size limit. Please compact the portfolio now.";
    const std::string remind = "Compacting the portfolio files will reclaim unused disk space.";
    struct Case {
        std::uint64_t reclaimable;
        std::uint64_t size;
        bool post;
        bool ignoreInterval;
        const char* last; // stored before the check; null: none
        bool advised;
        std::string message; // empty: nothing posted or stored
        int type;
    };
    // The first row stays unadvised at 1.9 billion bytes because it has one byte too little to
    // reclaim. The later rows sit on either side of the size limits and of the interval. With post
    // false the advice is still returned, but no message appears and no date is stored.
    const Case cases[] = {
        {9'999'999, 1'900'000'000, true, false, nullptr, false, {}, 0},
        {10'000'000, 1'500'000'000, true, false, "1799999990", true, warn15, 1}, // whatever the interval
        {10'000'000, 1'750'000'000, true, false, "1799999990", true, warn2, 1},
        {10'000'000, 1'499'999'999, true, false, "1799827202", false, {}, 0},    // 172,798 s ago
        {10'000'000, 1'499'999'999, true, false, "1799827201", true, remind, 2}, // 172,799 s ago
        {10'000'000, 1'000'000, true, false, nullptr, true, remind, 2},          // never reminded
        {10'000'000, 1'000'000, true, true, "1799999990", true, remind, 2},
        {10'000'000, 1'000'000, false, false, "1799999990", true, {}, 0},
        {10'000'000, 1'900'000'000, false, false, nullptr, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.last ? std::string(" last ") + c.last : std::string()));
        // Written anew for each case, so the 1800000000 that a posted message stored cannot hold
        // back the reminder of a later case.
        m_db.SetSetting(kKey, c.last ? c.last : "");
        m_db.m_reclaimable = c.reclaimable;
        m_db.m_fileSize = c.size;
        m_app.ClearMessages();
        m_app.processingStates.clear();

        EXPECT_EQ(database::CheckPortfolioSizeAndRemindCompact(m_db, c.post, c.ignoreInterval, kNow), c.advised);

        const auto messages = m_app.Messages();
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(m_db.GetSetting(kKey, "none"), c.last ? c.last : "none");
            EXPECT_TRUE(m_app.processingStates.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].type, c.type);
            EXPECT_EQ(messages[0].source, -3);
            // Any posted message, the two size warnings included, moves the stored date to kNow,
            // from which the next interval counts.
            EXPECT_EQ(m_db.GetSetting(kKey, "none"), "1800000000");
            EXPECT_EQ(m_app.processingStates, std::vector<int>{2});
        }
    }
}

TEST_F(PortfolioSize, NearTheLimitFromOneBillionSevenHundredFiftyMillionBytes)
{
    CDatabaseManager pool;
    database::DatabaseManagerPortfolioOpener opener(pool);
    // With nothing to reclaim the two answers differ at 1,750,000,000 bytes: the limit check looks
    // at the size alone, while the compact check also wants 10,000,000 reclaimable bytes.
    m_db.m_reclaimable = 0;
    m_db.m_fileSize = 1'749'999'999;
    EXPECT_FALSE(opener.IsNearSizeLimit(m_db));
    m_db.m_fileSize = 1'750'000'000;
    EXPECT_TRUE(opener.IsNearSizeLimit(m_db));
    EXPECT_FALSE(opener.CheckSizeAndRemindCompact(m_db, false, false)) << "nothing to reclaim";
    m_db.m_reclaimable = 10'000'000;
    EXPECT_TRUE(opener.CheckSizeAndRemindCompact(m_db, false, false));
}

} // namespace
