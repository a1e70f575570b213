// What an automation client finds in a new work directory: the entry/exit systems, alerts and
// indicators the program is delivered with.

#include "AutomationFixture.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/objects/portfolio/AutoVQFunction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace automationtest {
namespace {

using namespace automation;

using SeedLibraryTest = AutomationTest;

// Gathers the names into a set, so order and duplicates play no part in the comparisons. The
// result of get_Name is ignored: a name that could not be read would appear as an extra entry,
// usually the empty string, and break an exact match.
std::set<std::string> NamesIn(const std::shared_ptr<CAutoVQFunctionCollection>& collection)
{
    std::set<std::string> names;
    for (const auto& item : collection->Items()) {
        std::string name;
        item->get_Name(name);
        names.insert(name);
    }
    return names;
}

} // namespace

TEST_F(SeedLibraryTest, TheDeliveredSystemsAlertsAndIndicatorsAreListed)
{
    std::shared_ptr<CAutoVQFunctionCollection> systems, alerts, functions;
    ASSERT_EQ(m_application.get_EntryExitSystems(systems), S_OK);
    ASSERT_EQ(m_application.get_Alerts(alerts), S_OK);
    ASSERT_EQ(m_application.get_Functions(functions), S_OK);
    // Systems and alerts are compared as whole sets, so adding, renaming or removing a delivered
    // one requires a change here.
    EXPECT_EQ(NamesIn(systems), (std::set<std::string>{"Moving Average Crossover", "Channel Breakout", "RSI Reversal",
                                                       "MACD Signal Cross", "Bollinger Band Reversion"}));
    EXPECT_EQ(NamesIn(alerts), (std::set<std::string>{"Price Crosses Moving Average", "RSI Above Level",
                                                      "RSI Below Level", "New 52-Week High", "New 52-Week Low"}));
    const std::set<std::string> indicators = NamesIn(functions);
    // For indicators only these four must be present; others may be added freely.
    for (const char* name : {"Simple Moving Average", "Relative Strength Index", "MACD Line", "Average True Range"})
        EXPECT_TRUE(indicators.count(name)) << name;
    CAutoVQFunctionCollection::ItemPtr item;
    // This name is not among the display names listed above, so the lookup depends on the
    // definition's other name.
    ASSERT_EQ(systems->FindByName("MACrossoverSystem", item), S_OK);
    long type = -1;
    item->get_Type(type);
    EXPECT_EQ(type, 1L);
}

} // namespace automationtest
