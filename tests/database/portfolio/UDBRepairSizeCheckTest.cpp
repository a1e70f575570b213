// The repair ends with the file-size check, reminding however recently the last reminder came.

#include "PortfolioRows.h"

#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

class SizedPortfolio : public CUDBDatabase {
public:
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

constexpr int kCompactSource = -3;
constexpr int kReminderType = 2;
constexpr std::uint64_t kSmallFile = 50'000'000;

TEST(RepairSizeCheck, RemindsToCompactOnlyWhenSpaceCanBeReclaimed)
{
    foundation::AppServices app;
    foundation::AppServices* previous = foundation::InstallAppServices(&app);
    const auto dir = portfoliorows::MakeTempDir("orvanta-repair-size-");
    app.SetWorkDirectory(dir.string() + "/");
    {
        SizedPortfolio db;
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(db.GetStatus(), kKDBOpen) << db.GetFailureReason();
        db.m_fileSize = kSmallFile;
        // A reminder a moment ago would hold back an ordinary check.
        db.SetSetting("Remind Compact Last Date", std::to_string(std::time(nullptr)));
        struct Case {
            std::uint64_t reclaimable;
            bool reminded;
        };
        for (const Case c : {Case{9'999'999, false}, Case{10'000'000, true}}) {
            db.m_reclaimable = c.reclaimable;
            app.ClearMessages();
            std::string report;
            db.VerifyAndRepair(true, report);
            EXPECT_EQ(report, "Repair completed without locating any problems.");
            int reminders = 0;
            for (const foundation::RecordedMessage& m : app.Messages())
                reminders += m.source == kCompactSource && m.type == kReminderType &&
                             m.text == "Compacting the portfolio files will reclaim unused disk space.";
            EXPECT_EQ(reminders, c.reminded ? 1 : 0) << c.reclaimable;
        }
        db.Close();
    }
    foundation::InstallAppServices(previous);
    std::filesystem::remove_all(dir);
}

} // namespace
