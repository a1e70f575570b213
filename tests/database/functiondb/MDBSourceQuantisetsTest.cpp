// The quantisets the function database knows were made from a series (its ticker and periodicity).

#include "SeededFunctionDatabase.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class MDBSourceQuantisets : public mdbtest::SeededFunctionDatabase {
protected:
    void AddSource(std::int32_t quantiset, const std::string& ticker, std::int32_t periodicity)
    {
        CMDBSolutionInfoSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_functionDefId = quantiset;
        set.m_sourceTicker = ticker;
        set.m_sourcePeriodicity = periodicity;
        set.Update();
    }

};

TEST_F(MDBSourceQuantisets, TheQuantisetsOfOneTickerAndPeriodicity)
{
    AddSource(31, "IBM", 0x20001);
    AddSource(12, "IBM", 0x10005); // the same ticker, intraday
    AddSource(17, "IBM", 0x20001);
    AddSource(40, "IBMX", 0x20001);

    EXPECT_EQ(m_db.GetSourceQuantisetIds("IBM", 0x20001), (std::vector<std::int32_t>{31, 17}));
    EXPECT_EQ(m_db.GetSourceQuantisetIds("IBM", 0x10005), (std::vector<std::int32_t>{12}));
    EXPECT_TRUE(m_db.GetSourceQuantisetIds("MSFT", 0x20001).empty());
    EXPECT_TRUE(foundation::App().Messages().empty());

    // A failure reaches the caller's guard.
    m_db.Execute("DROP TABLE [Solution Info]");
    EXPECT_ANY_THROW((void)m_db.GetSourceQuantisetIds("IBM", 0x20001));
    foundation::App().ClearMessages();
}

} // namespace
