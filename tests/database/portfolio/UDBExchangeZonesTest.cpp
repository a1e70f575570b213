// Refreshing the zone rules stored with the exchanges from the system's zones.

#include "UDBGroupsTestFixture.h"

#include "foundation/AppServices.h"
#include "foundation/time/SystemTimeZones.h"

#include <string>
#include <vector>

namespace {

using foundation::TimeZoneInformation;
using groupstest::DateTime;
using groupstest::DbValue;

// Zones as a scripted catalogue: name, standard name and bias.
class Zones : public foundation::TimeZoneCatalogue {
public:
    struct Zone {
        std::string name;
        int bias;
    };
    explicit Zones(std::vector<Zone> zones) : m_zones(std::move(zones)) {}
    // The error number is set to 2 whether or not the catalogue opens, so only the return value
    // tells the two cases apart.
    bool Open(long& errorNumber) const override
    {
        errorNumber = 2;
        return m_opens;
    }
    std::string Location() const override { return "Zones"; }
    // Entries are numbered from 0, and false for an index past the last one ends the enumeration.
    bool EntryName(std::size_t index, std::string& name) const override
    {
        if (index >= m_zones.size())
            return false;
        name = m_zones[index].name;
        return true;
    }
    // The name must match exactly. For an unknown name the three output arguments stay as the
    // caller passed them.
    bool ReadEntry(const std::string& name, std::string& display, TimeZoneInformation& rule,
                   std::string& standardName) const override
    {
        for (const Zone& zone : m_zones)
            if (zone.name == name) {
                display = name;
                standardName = name;
                rule = Rule(zone.bias);
                return true;
            }
        return false;
    }
    // Only the bias is set and the rest keeps its defaults. AddExchange builds its rules here too,
    // so a stored rule and a catalogue rule differ in nothing but their bias.
    static TimeZoneInformation Rule(int bias)
    {
        TimeZoneInformation rule;
        rule.bias = bias;
        return rule;
    }
    bool m_opens = true;

private:
    std::vector<Zone> m_zones;
};

class ExchangeZones : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // Any exchange already in the table would be checked as well and could add messages of its
        // own, so each test starts with none.
        m_db.Execute("DELETE FROM [Exchanges]");
    }
    long AddExchange(const std::string& name, const std::string& zone, int bias)
    {
        return m_db.SaveWeekdayExchange(name, 52, DateTime(0.375), DateTime(0.6875), zone, Zones::Rule(bias));
    }
    // The bias is read straight from the table, so a test sees what was really stored by the
    // refresh.
    long Bias(long exchangeId)
    {
        return ScalarLong("SELECT [TZI Bias] FROM [Exchanges] WHERE [Exchange ID] = ?", {DbValue(exchangeId)});
    }
    // Only messages from the import source are returned, in the order they were reported, so a
    // test can compare the whole list.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& message : m_services.Messages())
            if (message.source == foundation::kSourceImport)
                texts.push_back(message.text);
        return texts;
    }
};

TEST_F(ExchangeZones, StaleRulesAreRefreshedAndUnknownZonesReported)
{
    const Zones zones({{"Alpha Standard Time", 300}, {"Beta Standard Time", 60}});
    // The catalogue has no "Renamed Zone", but the bias of 60 equals that of Beta, which is enough
    // for the rule to count as known.
    const long sameRule = AddExchange("Same", "Renamed Zone", 60);
    // Both stale exchanges store 360 where the catalogue now has 300 for the same zone name. They
    // differ only in the series added below.
    const long staleIntraday = AddExchange("Stale Intraday", "Alpha Standard Time", 360);
    const long staleDaily = AddExchange("Stale Daily", "Alpha Standard Time", 360);
    const long unknown = AddExchange("Unknown", "Nowhere Standard Time", 999);
    AddSeries("I", 0x1000F, staleIntraday);
    AddSeries("D", 0x20001, staleDaily);
    AddSeries("U", 0x20001, unknown);

    ASSERT_TRUE(m_db.UpdateExchangeTimeZones(&zones));
    EXPECT_EQ(Bias(sameRule), 60) << "a matching rule is kept whatever its name";
    EXPECT_EQ(Bias(staleIntraday), 300);
    EXPECT_EQ(Bias(staleDaily), 300);
    EXPECT_EQ(Bias(unknown), 999);
    const std::string lead = "The time zone information for the \"";
    // Two messages for four exchanges: the matching one is silent, and so is "Stale Daily", whose
    // rule was changed from 360 to 300 but which has no intraday series.
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{
                  lead + "Stale Intraday\" exchange has been updated. If any intraday data series using this exchange "
                         "has data that was imported or streamed after a recent daylight savings adjustment, you may "
                         "want to re-import the data from after that adjustment.",
                  lead + "Unknown\" exchange does not match any known time zones defined in Windows. It could not be "
                         "verified as being up-to-date."}));

    m_services.ClearMessages();
    // The first run stored 300 in both stale exchanges, so they match now. "Unknown" still holds
    // 999 and is reported again.
    ASSERT_TRUE(m_db.UpdateExchangeTimeZones(&zones));
    EXPECT_EQ(Texts().size(), 1u) << "only the unknown zone is reported again";

    // A catalogue that cannot be opened makes the whole refresh fail, unlike a single unknown
    // zone, which leaves the result true.
    Zones closed({});
    closed.m_opens = false;
    EXPECT_FALSE(m_db.UpdateExchangeTimeZones(&closed));
}

} // namespace
