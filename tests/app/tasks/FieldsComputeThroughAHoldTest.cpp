// Fields computing while another program holds the portfolio longer than the write patience: the
// worker's write is refused, which is a passing conflict. The field goes back in line and is
// computed whole once the portfolio is free: every value, no error mark, no "Internal Error".

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "database/common/FieldTypes.h"
#include "platform/WriteGate.h"
#include "platform/WriteScopeMark.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr long kAverageFunction = 200;
// The worker's write of a burst of values (an owner transaction of the recalculation).
constexpr const char* kRecalculationBurst = "BeginTrans:PDF";

class FieldsComputeThroughAHold : public userpath::UserPathTest {
protected:
    void TearDown() override
    {
        platform::SetWriteScopeFault({});
        platform::SetWritePatience(platform::kDefaultWritePatience);
        UserPathTest::TearDown();
    }
    std::string Column(long series) const { return "[Data Series:" + std::to_string(series) + "]"; }
};

// Two moving averages start computing; at the first burst another program takes the portfolio for
// five times the patience. Afterwards each field holds the average of every bar from its period on,
// as computed here from the closes imported, is marked neither failed nor held back, and nothing
// was reported as an internal error.
TEST_F(FieldsComputeThroughAHold, EveryFieldIsWholeAfterAHoldLongerThanThePatience)
{
    const userpath::UserProgram::ImportedWave wave = ImportWaveSeries("WAVE", 600);
    ASSERT_NE(wave.id, 0);
    ASSERT_TRUE(WaitUntilIdle());
    // With processing stopped the fields wait until the hold is arranged.
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    struct Field {
        int period;
        std::string name;
    };
    std::vector<Field> fields = {{3, {}}, {10, {}}};
    for (Field& field : fields) {
        field.name =
            AddFunctionField(wave.id, app::kCmdAddCalculationField, kAverageFunction, {std::to_string(field.period)});
        ASSERT_FALSE(field.name.empty());
    }

    const auto patience = 200ms;
    platform::SetWritePatience(patience);
    std::mutex holdMutex;
    std::optional<userpath::OutsideWriteHold> hold;
    std::atomic<int> bursts{0};
    platform::SetWriteScopeFault([&](std::string_view scope) {
        if (scope == kRecalculationBurst && bursts++ == 0) {
            std::lock_guard lock(holdMutex);
            hold.emplace(PortfolioFile(), patience * 5);
        }
        return platform::InjectedRefusal::kNone; // the hold refuses the write, as another program's does
    });
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    ASSERT_TRUE(userpath::WaitFor([&] { return bursts > 0; })) << "the fields began to write";
    {
        std::lock_guard lock(holdMutex);
        ASSERT_TRUE(hold.has_value());
    }
    ASSERT_TRUE(userpath::WaitFor([&] { return !hold->Held(); })) << "the other program let go";
    ASSERT_TRUE(WaitUntilIdle());
    platform::SetWriteScopeFault({});
    platform::SetWritePatience(platform::kDefaultWritePatience);
    EXPECT_GT(bursts.load(), static_cast<int>(fields.size())) << "a burst was refused and written again";

    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        const long id = FieldId(field.name);
        ASSERT_NE(id, 0);
        const std::string row = std::to_string(id);
        EXPECT_EQ(ReadNumber("SELECT [Processing Type] FROM Fields WHERE [Field ID] = CAST(? AS INTEGER)", row), 0);
        EXPECT_EQ(ReadNumber("SELECT [Origin Flags] & " + std::to_string(kOriginNotProcessed) +
                                 " FROM Fields WHERE [Field ID] = CAST(? AS INTEGER)",
                             row),
                  0)
            << "neither stopped by error nor held back";
        const std::string column = "[" + field.name + "]";
        const std::size_t period = static_cast<std::size_t>(field.period);
        EXPECT_EQ(
            ReadNumber("SELECT count(" + column + ") FROM " + Column(wave.id) + " WHERE [Date] > CAST(? AS REAL)", "0"),
            static_cast<long>(wave.closes.size() - period + 1))
            << "a value on every bar from the period on";
        // Every value against the average of the closes it stands on.
        const std::string stored =
            ReadRow("SELECT group_concat(ifnull(v, 'NULL'), ',') FROM (SELECT " + column + " AS v FROM " +
                        Column(wave.id) + " WHERE [Date] > CAST(? AS REAL) ORDER BY [Date])",
                    "0");
        std::vector<std::string> values;
        for (std::size_t start = 0; start <= stored.size();) {
            const std::size_t end = std::min(stored.find(',', start), stored.size());
            values.push_back(stored.substr(start, end - start));
            start = end + 1;
        }
        ASSERT_EQ(values.size(), wave.closes.size());
        double worst = 0;
        for (std::size_t bar = period - 1; bar < wave.closes.size(); ++bar) {
            double sum = 0;
            for (std::size_t k = bar + 1 - period; k <= bar; ++k)
                sum += wave.closes[k];
            const double value = values[bar] == "NULL" ? std::nan("") : std::stod(values[bar]);
            worst = std::isnan(value) ? HUGE_VAL : std::max(worst, std::abs(value - sum / field.period));
        }
        EXPECT_LT(worst, 1e-6);
    }
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%Internal Error%"), 0)
        << ReadRow("SELECT group_concat([Text], ' | ') FROM [Messages] WHERE [Text] LIKE ?", "%Internal Error%");
}

// A write of a computation refused for what waiting cannot mend (a full disk): the field stops with
// its error, and the user reads why in words, once, not an internal error.
TEST_F(FieldsComputeThroughAHold, AWriteThatWaitingCannotMendIsToldInWords)
{
    const userpath::UserProgram::ImportedWave wave = ImportWaveSeries("WAVE", 60);
    ASSERT_NE(wave.id, 0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    const std::string name = AddFunctionField(wave.id, app::kCmdAddCalculationField, kAverageFunction, {"3"});
    ASSERT_FALSE(name.empty());
    std::atomic<int> bursts{0};
    platform::SetWriteScopeFault([&](std::string_view scope) {
        return scope == kRecalculationBurst && bursts++ == 0 ? platform::InjectedRefusal::kDiskFull
                                                             : platform::InjectedRefusal::kNone;
    });
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    ASSERT_TRUE(WaitUntilIdle());
    platform::SetWriteScopeFault({});
    ASSERT_GT(bursts.load(), 0);
    const std::string said = ReadRow("SELECT group_concat([Text], ' | ') FROM [Messages] WHERE [Field ID] = "
                                     "CAST(? AS INTEGER)",
                                     std::to_string(FieldId(name)));
    EXPECT_NE(said.find("could not store its results: the disk is full."), std::string::npos) << said;
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ? OR [Text] LIKE '%Database Exception%'",
                         "%Internal Error%"),
              0)
        << ReadRow("SELECT group_concat([Text], ' | ') FROM [Messages]", "");
}

} // namespace
