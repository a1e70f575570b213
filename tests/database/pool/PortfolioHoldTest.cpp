// A portfolio hold gives back exactly what it acquired, under the tag it acquired it with.

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "support/RecordingPortfolioAccess.h"

#include <gtest/gtest.h>

namespace {

TEST(PortfolioHold, GivesBackWhatItAcquiredAndLeavesAGivenDatabaseAlone)
{
    CUDBDatabase pooled;
    CUDBDatabase handed;
    struct Case {
        const char* name;
        bool accessHasPortfolio;
        CUDBDatabase* given;
        CUDBDatabase* expected;
        int heldInside; // acquisitions under the tag while the hold lives
    };
    const Case cases[] = {
        {"acquired from the access", true, nullptr, &pooled, 1},
        {"the given one, nothing acquired", true, &handed, &handed, 0},
        {"the access refuses", false, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingPortfolioAccess access(c.accessHasPortfolio ? &pooled : nullptr);
        {
            database::PortfolioHold hold(&access, "T:X", c.given);
            EXPECT_EQ(hold.get(), c.expected);
            EXPECT_EQ(static_cast<bool>(hold), c.expected != nullptr);
            EXPECT_EQ(access.held["T:X"], c.heldInside);
        }
        EXPECT_TRUE(access.AllReleased());
        EXPECT_EQ(access.strayReleases, 0);
    }
}

TEST(PortfolioHold, ReleasedEarlyGivesBackOnceAndHoldsNothing)
{
    CUDBDatabase pooled;
    testsupport::RecordingPortfolioAccess access(&pooled);
    {
        database::PortfolioHold hold(access, "T:R");
        ASSERT_EQ(access.held["T:R"], 1);
        hold.Release();
        EXPECT_EQ(hold.get(), nullptr);
        EXPECT_EQ(access.held["T:R"], 0);
    }
    EXPECT_EQ(access.held["T:R"], 0) << "the end of the scope gives back nothing more";
}

TEST(PortfolioHold, WithoutAccessOrPoolHoldsNothing)
{
    database::PortfolioHold fromAccess(static_cast<database::PortfolioAccess*>(nullptr), "T:N");
    database::PortfolioHold fromPool(static_cast<CDatabaseManager*>(nullptr), nullptr, "T:N");
    EXPECT_FALSE(fromAccess);
    EXPECT_FALSE(fromPool);
}

} // namespace
