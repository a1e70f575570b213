// Callers of the portfolio object that act on a refused write instead of going on as if it had
// been stored.

#include "UDBMarkingTestFixture.h"

#include "database/portfolio/values/UDBTradingStyleData.h"

using namespace markingtest;

namespace {

class RefusedWrites : public MarkingFixture {
protected:
    void Refuse(const std::string& table)
    {
        m_db.Connection()->Exec("CREATE TRIGGER refuse BEFORE INSERT ON [" + table +
                                "] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
};

TEST_F(RefusedWrites, ASharedStyleWhoseTradingFieldsAreRefusedIsNotHandedOut)
{
    CUDBTradingStyleData style;
    style.m_name = "Half Stored";
    style.m_investment = 4321.0;
    style.AddDefaultEntries();
    std::size_t entries = 0;
    for (const auto& kind : style.m_tradingFields)
        entries += kind.size();
    ASSERT_GT(entries, 0u) << "the style needs trading-field rows for the refusal to bite";
    Refuse("Trading Fields");
    EXPECT_EQ(m_db.FindOrAddSharedTradingStyle(style), 0);
    EXPECT_EQ(style.m_tradingStyleId, 0) << "no id of a style without its trading fields";

    m_db.Connection()->Exec("DROP TRIGGER refuse");
    CUDBTradingStyleData again;
    again.m_name = "Whole";
    again.m_investment = 1234.0;
    again.AddDefaultEntries();
    const long id = m_db.FindOrAddSharedTradingStyle(again);
    EXPECT_GT(id, 0);
    EXPECT_EQ(again.m_tradingStyleId, id);
    EXPECT_EQ(m_db.GetTradingStyleName(id), "Whole");
}

} // namespace
